// Opening addresses through the desktop's URL handler.
#include "engine/platform/UrlOpener.h"

#include "engine/base/Log.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tavik2d {

namespace {

std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The opener runs on its own: reaped by a thread of its own so it leaves no zombie, and its
// failure to show the address is logged when it ends.
void reapLater(pid_t pid, const std::string& program, const std::string& url) {
    try {
        std::thread([pid, program, url] {
            int status = 0;
            if (::waitpid(pid, &status, 0) != pid) return;
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            if (code != 0) log("Application::openURL: %s could not open \"%s\" (exit %d)", program.c_str(), url.c_str(), code);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child is reaped when the process ends.
    }
}

} // namespace

std::string urlOpenerProgram() {
    const char* configured = std::getenv("SIM_URL_OPENER");
    return configured && *configured ? configured : "xdg-open";
}

bool isOpenableUrl(const std::string& url) {
    // Control characters have no place in an address.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    const size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    const std::string scheme = lowercase(url.substr(0, colon));
    const std::string rest = url.substr(colon + 1);
    if (scheme != "http" && scheme != "https" && scheme != "file") return false;
    // A web address names a host; a file address is an absolute path.
    if (scheme == "file") return rest.rfind("/", 0) == 0;
    return rest.size() > 2 && rest.compare(0, 2, "//") == 0;
}

bool openUrlWithDesktop(const std::string& url) {
    if (!isOpenableUrl(url)) {
        log("Application::openURL: refused \"%s\": only http, https and file addresses are opened", url.c_str());
        return false;
    }
    const std::string program = urlOpenerProgram();
    std::string programArg = program;
    std::string urlArg = url;
    char* argv[] = {programArg.data(), urlArg.data(), nullptr};
    // Its own session: the opener outlives a player that is closed or relaunched meanwhile,
    // and the terminal's interrupt for the player is not its.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        log("Application::openURL: cannot start %s: %s", program.c_str(), std::strerror(error));
        return false;
    }
    reapLater(pid, program, url);
    return true;
}

} // namespace tavik2d
