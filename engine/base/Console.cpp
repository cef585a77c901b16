// The engine's debug console.
#include "engine/base/Console.h"

#include "engine/base/Log.h"

namespace tavik2d {

void Console::addCommand(const Command& cmd) {
    if (cmd.name.empty()) {
        tavik2d::log("Console::addCommand: a command needs a name");
        return;
    }
    _commands[cmd.name] = cmd;
}

void Console::delCommand(const std::string& cmdName) {
    _commands.erase(cmdName);
}

bool Console::runCommandLine(int fd, const std::string& line) {
    const char* blanks = " \t\r\n";
    size_t start = line.find_first_not_of(blanks);
    if (start == std::string::npos) return false;
    size_t end = line.find_first_of(blanks, start);
    std::string name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    auto it = _commands.find(name);
    if (it == _commands.end()) return false;
    std::string args;
    if (end != std::string::npos) {
        size_t argsStart = line.find_first_not_of(blanks, end);
        if (argsStart != std::string::npos) {
            size_t argsEnd = line.find_last_not_of(blanks);
            args = line.substr(argsStart, argsEnd - argsStart + 1);
        }
    }
    // A copy: the command may replace or delete itself.
    Command command = it->second;
    if (command.callback) command.callback(fd, args);
    return true;
}

bool Console::listenOnTCP(int port) {
    _port = port;
    tavik2d::log("Console: no TCP service in this engine (port %d not opened)", port);
    return false;
}

bool Console::listenOnFileDescriptor(int fd) {
    tavik2d::log("Console: no descriptor service in this engine (descriptor %d not read)", fd);
    return false;
}

void Console::log(const char* buf) {
    tavik2d::log("%s", buf ? buf : "");
}

} // namespace tavik2d
