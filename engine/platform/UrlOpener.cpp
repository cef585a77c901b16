// Opening addresses through the desktop's URL handler.
#include "engine/platform/UrlOpener.h"

#include "engine/base/Log.h"

#include <cctype>
#include <chrono>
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

// How long the opener may take before it counts as busy showing the address.
constexpr std::chrono::seconds kOpenerPatience{5};

std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Waits for the opener to end; -1 while it is still running when the patience runs out.
int waitForOpener(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + kOpenerPatience;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0) return 127;
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// An opener still running later: reaped in the background so it leaves no zombie.
void reapLater(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            ::waitpid(pid, &status, 0);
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
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        log("Application::openURL: cannot start %s: %s", program.c_str(), std::strerror(error));
        return false;
    }
    const int code = waitForOpener(pid);
    if (code < 0) {
        reapLater(pid);
        return true;
    }
    if (code != 0) log("Application::openURL: %s could not open \"%s\" (exit %d)", program.c_str(), url.c_str(), code);
    return code == 0;
}

} // namespace tavik2d
