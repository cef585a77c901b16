// Test host of the debugger: Lua states with the socket library, a debuggee thread, a fake IDE.
#pragma once

#include <lua.hpp>

#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dbgtest {

// A state with the standard libraries, "socket.core" preloaded, package.path on the socket
// library's Lua files and the test helpers, and the debugger preload registered.
lua_State* newDebuggeeState();

// Runs Lua text (or a file) in a protected call; "" on success, else the error message.
// Leaves the stack as it found it.
std::string runChunk(lua_State* L, const std::string& text, const std::string& chunkName);
std::string runFile(lua_State* L, const std::string& path);

std::string fixturePath(const std::string& name);
std::string fileUri(const std::string& path);
// The number of the line of a fixture that carries the mark "-- @<mark>".
int lineOf(const std::string& fixture, const std::string& mark);

std::string base64Encode(const std::string& data);
std::string base64Decode(const std::string& text);

// One element of a message: its attributes and the text right after its start tag.
struct XmlElement {
    std::map<std::string, std::string> attributes;
    std::string text;
    std::string operator[](const std::string& name) const;
};
// Every element named tag, in document order.
std::vector<XmlElement> elements(const std::string& xml, const std::string& tag);
// The attribute of the first element named tag ("" when there is none).
std::string attribute(const std::string& xml, const std::string& tag, const std::string& name);

// Runs a start text and then a program file in a Lua state of its own thread, then closes the
// state. The program may call host_released(), which turns true once the test lets it go.
class Debuggee {
public:
    // With a chunk name the program's text is loaded under that name (as the script loader
    // names what it finds: the relative path, no "@"); else as the file itself.
    Debuggee(std::string startText, std::string programPath, std::string chunkName = "");
    ~Debuggee();
    // Lets the program go, waits for the thread; the results are valid afterwards.
    void join();
    const std::string& startError() { join(); return startError_; }
    const std::string& programError() { join(); return programError_; }
    // tostring of each field of the global table `finished` that the program leaves.
    const std::map<std::string, std::string>& finished() { join(); return finished_; }

private:
    void run(const std::string& startText, const std::string& programPath, const std::string& chunkName);

    std::atomic<bool> released_{false};
    std::string startError_, programError_;
    std::map<std::string, std::string> finished_;
    std::thread thread_;  // last: it starts once the other members exist
};

// The IDE's side of a session: listens on 127.0.0.1 (port 0), takes the debugger's connection,
// sends commands and reads the engine's messages. Every wait ends after a timeout.
class FakeIde {
public:
    FakeIde();
    ~FakeIde();
    int port() const { return port_; }
    bool accept();
    // The next message's XML (checked: length prefix, NUL, XML declaration, NUL); nullopt when the
    // connection ends, the wait times out or the framing is wrong (see framingError).
    std::optional<std::string> readMessage();
    // Sends "<command> -i <id> <arguments>" (with "-- <base64 data>" when data is given) and
    // returns the response carrying that id ("" when none came). Streams met on the way are kept.
    std::string command(const std::string& nameAndArguments,
                        const std::optional<std::string>& data = std::nullopt);
    // Sends a command without waiting; returns its transaction id.
    std::string send(const std::string& nameAndArguments,
                     const std::optional<std::string>& data = std::nullopt);
    // The response with the given transaction id, reading further messages as needed.
    std::string response(const std::string& id);
    // Whether the debugger closes the connection (after any messages still queued).
    bool waitForClose();
    const std::vector<std::string>& streams() const { return streams_; }
    const std::string& framingError() const { return framingError_; }
    void close();

private:
    int listener_ = -1;
    int connection_ = -1;
    int port_ = 0;
    int nextId_ = 1;
    std::string buffer_;
    std::deque<std::string> unread_;
    std::vector<std::string> streams_;
    std::string framingError_;
};

} // namespace dbgtest
