// The engine's debug console: named commands run from text lines.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tavik2d {

// Holds the console commands. The stand-in opens no network service of its own: listenOnTCP and
// listenOnFileDescriptor report false; a line received elsewhere is run with runCommandLine.
class Console : public Ref {
public:
    // A command receives the connection's descriptor and the text after the command name.
    struct Command {
        std::string name;
        std::string help;
        std::function<void(int fd, const std::string& args)> callback;
    };

    TV_CREATE_PLAIN(Console)
    Console() = default;

    // A command of an existing name replaces it.
    void addCommand(const Command& cmd);
    void delCommand(const std::string& cmdName);
    bool hasCommand(const std::string& cmdName) const { return _commands.count(cmdName) != 0; }
    // Runs the command named by the line's first word with the rest of the line; false when
    // there is none of that name.
    bool runCommandLine(int fd, const std::string& line);

    virtual bool listenOnTCP(int port);
    virtual bool listenOnFileDescriptor(int fd);
    virtual void stop() { _listening = false; }
    bool isListening() const { return _listening; }
    void setBindAddress(const std::string& address) { _bindAddress = address; }
    const std::string& getBindAddress() const { return _bindAddress; }
    int getPort() const { return _port; }

    // Writes the text to the engine log.
    void log(const char* buf);

protected:
    std::map<std::string, Command> _commands;
    std::string _bindAddress;
    int _port = 0;
    bool _listening = false;
};

} // namespace tavik2d
