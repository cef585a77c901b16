// Fuzz target: console requests, lines of the debug console whose "sendrequest" command carries a
// JSON request to the runtime's command handler.
#include "engine/base/Console.h"
#include "engine/platform/FileUtils.h"
#include "lib/runtime/ConsoleCommand.h"
#include "lib/runtime/FileServer.h"
#include "lib/runtime/ShellServices.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

namespace {

// The console's own line handling (help, exit, unknown names) is protected.
class LineConsole : public Console {
public:
    using Console::handleLine;
};

void pointFilesAtScratch() {
    FileUtils* files = FileUtils::getInstance();
    files->setDefaultResourceRootPath(fuzz::Scratch::get().folder());
    files->setWritablePath(fuzz::Scratch::get().folder());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    // Requests can remove pushed files: only ever under the scratch folder.
    pointFilesAtScratch();
    FileServer::getInstance();
    setCloseMainWindowHandler([] {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    // Replies go to a descriptor that takes nothing: only the handling is under test.
    const int noPeer = -1;
    auto* console = new LineConsole();
    console->autorelease();
    console->addCommand({"sendrequest", "send command to runtime.Args[json format]",
                         [](int fd, const std::string& args) { ConsoleCommand::getInstance()->handleRequest(args, fd); }});
    const std::string input = fuzz::text(data, size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        if (!console->handleLine(noPeer, input.substr(start, end - start))) break;
        start = end + 1;
    }
    pointFilesAtScratch();
    return 0;
}
