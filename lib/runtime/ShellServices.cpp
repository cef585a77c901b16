// What the runtime needs of the application shell: the executable's folder and closing the main
// window.
#include "lib/runtime/ShellServices.h"

#include "engine/app/Director.h"

#include <climits>
#include <unistd.h>

namespace {

std::function<void()>& closeHandler() {
    static std::function<void()> handler;
    return handler;
}

} // namespace

std::string getExecutableDirFullPath() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string text(path, static_cast<size_t>(length));
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? "" : text.substr(0, slash);
}

void closeMainWindow() {
    if (closeHandler()) closeHandler()();
    else tavik2d::Director::getInstance()->end();
}

void setCloseMainWindowHandler(std::function<void()> handler) { closeHandler() = std::move(handler); }
