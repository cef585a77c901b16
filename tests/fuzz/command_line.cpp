// Fuzz target: the command line, as one text split into arguments and as the arguments themselves
// (separated by zero bytes), read into a project configuration that is then written back.
#include "lib/ProjectConfig.h"
#include "tests/fuzz/FuzzSupport.h"

#include <vector>

namespace {

void readAndWrite(const std::vector<std::string>& args) {
    ProjectConfig config;
    config.parseCommandLine(args);
    config.isProjectValid();
    config.getResolvedEntryPath();
    config.getResolvedWritablePath();
    config.getResolvedDebugLogPath();
    config.getSearchPathTextList();
    config.dump();
    // What the shell hands a relaunched player must read back.
    ProjectConfig again;
    again.parseCommandLine(splitCommandLine(config.makeCommandLine()));
    again.makeCommandLineArgs();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::text(data, size);
    std::vector<std::string> args{"simulator"};
    size_t start = 0;
    for (size_t end; (end = input.find('\0', start)) != std::string::npos; start = end + 1)
        args.push_back(input.substr(start, end - start));
    args.push_back(input.substr(start));
    readAndWrite(args);
    readAndWrite(splitCommandLine(input));
    return 0;
}
