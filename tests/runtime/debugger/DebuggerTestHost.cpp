// Test host of the debugger: Lua states with the socket library, a debuggee thread, a fake IDE.
#include "tests/runtime/debugger/DebuggerTestHost.h"

#include "lib/runtime/debugger/DebuggerPreload.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

// Provides both ends of a debugger test: a Lua program under the debugger on a thread of its own,
// and a small IDE that talks to it over a loopback socket. The debuggee builds a Lua state, runs
// the start text and then the program, and stores errors and results as strings that are read
// after the thread is joined. The IDE cuts the byte stream into messages, matches answers to
// commands by transaction id and sets aside whatever arrives in between. The text helpers pick
// attributes and decoded values out of those messages, and serve the debugger's simple XML rather
// than XML in general.
extern "C" int luaopen_socket_core(lua_State* L);

namespace dbgtest {

namespace {

constexpr int kTimeoutMs = 20000;  // a generous bound for every wait on the debugger

// The closure's upvalue is a bare pointer to the debuggee's flag, which the test thread sets while
// the script polls it, hence the atomic. The pointer stays valid because the Lua state is closed
// before the thread ends, and the destructor joins that thread.
int hostReleased(lua_State* L) {
    auto* released = static_cast<std::atomic<bool>*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushboolean(L, released->load());
    return 1;
}

std::string popError(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    // lua_tostring gives null for an error value that is neither a string nor a number, such as a
    // table. The text is copied before the pop, since Lua may collect the string once it is off
    // the stack.
    std::string text = message ? message : "(error without a message)";
    lua_pop(L, 1);
    return text;
}

std::string unescapeXml(std::string text) {
    // The ampersand must come last. "&amp;lt;" stands for the text "&lt;"; decoding "&amp;" first
    // would create a new entity that the later passes turn into "<".
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        for (size_t at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at + 1))
            text.replace(at, std::char_traits<char>::length(entity), character);
    }
    return text;
}

} // namespace

lua_State* newDebuggeeState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_getglobal(L, "package");                                  // [-1] package
    lua_getfield(L, -1, "preload");                               // [-1] preload
    // Preloading makes require("socket.core") call the linked-in opener, so no shared library has
    // to be found on disk.
    lua_pushcfunction(L, luaopen_socket_core);
    lua_setfield(L, -2, "socket.core");
    lua_pop(L, 1);                                                // [-1] package
    // Replaces the default path instead of extending it, so Lua modules installed on the machine
    // are not picked up through it.
    lua_pushstring(L, LUA_SOCKET_MODULE_DIR "/?.lua;" LUA_TEST_LIB_DIR "/?.lua");
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);                                                // [0]
    register_debugger_modules(L);
    return L;
}

// The length is passed along, so the text may contain NUL bytes. Lua reads the first character of
// the chunk name: "=start" is shown as start, while a name without "=" or "@" marks the chunk as
// source text.
std::string runChunk(lua_State* L, const std::string& text, const std::string& chunkName) {
    if (luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) != 0) return popError(L);
    if (lua_pcall(L, 0, 0, 0) != 0) return popError(L);
    return "";
}

std::string runFile(lua_State* L, const std::string& path) {
    // Loading by file names the chunk "@" plus the path, the usual form for a file. Debuggee::run
    // uses runChunk when a test wants another name.
    if (luaL_loadfile(L, path.c_str()) != 0) return popError(L);
    if (lua_pcall(L, 0, 0, 0) != 0) return popError(L);
    return "";
}

std::string fixturePath(const std::string& name) {
    return std::string(DEBUGGER_TEST_DIR) + "/fixtures/" + name;
}

std::string fileUri(const std::string& path) { return "file://" + path; }

// Returns the first line that contains the mark, counting from 1, or -1 if there is none or the
// file cannot be read. The match is by prefix: looking for "resume" would also accept "--
// @resume2", so a mark should not begin like one further up.
int lineOf(const std::string& fixture, const std::string& mark) {
    std::ifstream file(fixturePath(fixture));
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.find("-- @" + mark) != std::string::npos) return number;
    }
    return -1;
}

std::string base64Encode(const std::string& data) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for data shorter than two bytes.
    for (; i + 2 < data.size(); i += 3) {
        // The casts keep bytes of 128 and above from being sign-extended, which would overwrite
        // the other bits of the group.
        unsigned value = (unsigned char)data[i] << 16 | (unsigned char)data[i + 1] << 8 |
                         (unsigned char)data[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(value >> shift) & 63];
    }
    // One or two bytes are left over and are padded to four characters: "A" gives "QQ==" and "AB"
    // gives "QUI=".
    if (i < data.size()) {
        unsigned value = (unsigned char)data[i] << 16;
        if (i + 1 < data.size()) value |= (unsigned char)data[i + 1] << 8;
        out += alphabet[(value >> 18) & 63];
        out += alphabet[(value >> 12) & 63];
        out += i + 1 < data.size() ? alphabet[(value >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string base64Decode(const std::string& text) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        int digit;
        if (c >= 'A' && c <= 'Z') digit = c - 'A';
        else if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9') digit = c - '0' + 52;
        else if (c == '+') digit = 62;
        else if (c == '/') digit = 63;
        else continue;
        // Collects six bits per character and emits a byte once eight are there. For "QQ==" each Q
        // is 16: after two of them bits is 1040 and count is 12, so the byte is 1040 >> 4 = 65,
        // "A". The padding is skipped as a non-digit and the four spare bits are dropped.
        bits = (bits << 6 | digit) & 0xffffff;
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return out;
}

std::string XmlElement::operator[](const std::string& name) const {
    auto found = attributes.find(name);
    // Unlike the map's own [], this adds nothing, and a missing attribute reads like an empty one.
    return found == attributes.end() ? "" : found->second;
}

std::vector<XmlElement> elements(const std::string& xml, const std::string& tag) {
    std::vector<XmlElement> found;
    const std::string open = "<" + tag;
    // Continues one character after the last match instead of after the element's end, so elements
    // nested in one of the same name are found as well.
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        size_t pos = at + open.size();
        // Keeps a search for "stack" from matching a tag such as "<stacks".
        if (pos < xml.size() && xml[pos] != ' ' && xml[pos] != '>' && xml[pos] != '/')
            continue;                                             // a longer tag name
        XmlElement item;
        while (true) {                                            // name="value" pairs
            while (pos < xml.size() && xml[pos] == ' ') ++pos;
            size_t equals = xml.find("=\"", pos);
            size_t end = xml.find_first_of("/>", pos);
            if (equals == std::string::npos || equals > end) break;
            size_t close = xml.find('"', equals + 2);
            item.attributes[xml.substr(pos, equals - pos)] =
                unescapeXml(xml.substr(equals + 2, close - equals - 2));
            pos = close + 1;
        }
        // Only a start tag that ends in ">" has text; a self-closing one keeps it empty. The text
        // stops at the next "<", so an element that opens with a child has none either.
        if (xml.compare(pos, 1, ">") == 0)
            item.text = unescapeXml(xml.substr(pos + 1, xml.find('<', pos) - pos - 1));
        found.push_back(item);
    }
    return found;
}

std::string attribute(const std::string& xml, const std::string& tag, const std::string& name) {
    auto found = elements(xml, tag);
    return found.empty() ? "" : found.front()[name];
}

// ------------------------------------------------------------------------------------------------
// Debuggee
// ------------------------------------------------------------------------------------------------

Debuggee::Debuggee(std::string startText, std::string programPath, std::string chunkName)
    : thread_([this, startText, programPath, chunkName] { run(startText, programPath, chunkName); }) {}

Debuggee::~Debuggee() { join(); }

void Debuggee::join() {
    // Set before the wait, so that a program looping until host_released() turns true can finish.
    // The wait itself has no timeout. Repeated calls are fine, as the thread is no longer joinable
    // after the first, and the result getters depend on that.
    released_ = true;
    if (thread_.joinable()) thread_.join();
}

void Debuggee::run(const std::string& startText, const std::string& programPath, const std::string& chunkName) {
    lua_State* L = newDebuggeeState();
    lua_pushlightuserdata(L, &released_);
    lua_pushcclosure(L, hostReleased, 1);
    lua_setglobal(L, "host_released");
    // A failed start is recorded but does not keep the program from running, so both errors can be
    // examined separately.
    startError_ = runChunk(L, startText, "=start");
    if (chunkName.empty()) {
        programError_ = runFile(L, programPath);
    } else {
        std::ifstream file(programPath, std::ios::binary);
        programError_ = runChunk(L, std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
                                 chunkName);
    }
    lua_getglobal(L, "finished");                                 // [-1] finished
    // A program that ended in an error may not have set the table; the results then stay empty.
    if (lua_istable(L, -1)) {
        lua_getglobal(L, "tostring");                             // [-1] tostring
        lua_pushnil(L);
        // Between rounds the stack holds finished, tostring and the key, which puts the table at
        // -3. The loop body must leave just the key on top, because lua_next continues from it.
        while (lua_next(L, -3) != 0) {                            // [-1] value, [-2] key
            lua_pushvalue(L, -3);
            lua_insert(L, -2);                                    // [-1] value, [-2] tostring
            lua_call(L, 1, 1);                                    // [-1] text, [-2] key
            // Keys are expected to be strings. lua_tostring converts a number key in place, and
            // lua_next could not continue from the changed key.
            finished_[lua_tostring(L, -2)] = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_close(L);
}

// ------------------------------------------------------------------------------------------------
// FakeIde
// ------------------------------------------------------------------------------------------------

FakeIde::FakeIde() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, so test processes running side by side do not
    // collide; getsockname then reveals the number.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

FakeIde::~FakeIde() { close(); }

void FakeIde::close() {
    if (connection_ >= 0) ::close(connection_);
    if (listener_ >= 0) ::close(listener_);
    // Marking both as closed makes a second call harmless. TearDown and the destructor both call
    // this, and by then the system may have given the old numbers to other files.
    connection_ = listener_ = -1;
}

bool FakeIde::accept() {
    pollfd waiting{listener_, POLLIN, 0};
    // Polling first puts a bound on the wait; a bare accept would block forever if the debugger
    // failed before it connected.
    if (::poll(&waiting, 1, kTimeoutMs) != 1) return false;
    connection_ = ::accept(listener_, nullptr, nullptr);
    return connection_ >= 0;
}

std::optional<std::string> FakeIde::readMessage() {
    // Messages that response() passed over while looking for another id are delivered first, in
    // the order they came.
    if (!unread_.empty()) {
        std::string message = unread_.front();
        unread_.pop_front();
        return message;
    }
    while (true) {
        size_t nul = buffer_.find('\0');
        if (nul != std::string::npos) {
            size_t length = std::stoul(buffer_.substr(0, nul));
            // Waits for the whole message and its closing NUL. For "5", NUL, "hello", NUL the
            // first NUL is at 1, so 1 + 1 + 5 + 1 = 8 bytes are needed and the document starts at
            // index 2. With fewer, the loop receives more.
            if (buffer_.size() >= nul + 1 + length + 1) {
                std::string document = buffer_.substr(nul + 1, length);
                bool terminated = buffer_[nul + 1 + length] == '\0';
                // Removes just this message, as one receive may have brought the start of the
                // next.
                buffer_.erase(0, nul + 1 + length + 1);
                const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
                // A wrong length prefix shows up here: the byte after the document is then not a
                // NUL, or the document contains one.
                if (!terminated || document.find('\0') != std::string::npos ||
                    document.compare(0, declaration.size(), declaration) != 0) {
                    framingError_ = "badly framed message: " + document;
                    return std::nullopt;
                }
                return document.substr(declaration.size());
            }
        }
        if (connection_ < 0) return std::nullopt;
        pollfd waiting{connection_, POLLIN, 0};
        if (::poll(&waiting, 1, kTimeoutMs) != 1) return std::nullopt;
        char chunk[4096];
        ssize_t received = ::recv(connection_, chunk, sizeof chunk, 0);
        // 0 means the debugger closed the connection and a negative value means an error; both end
        // the reading.
        if (received <= 0) return std::nullopt;
        buffer_.append(chunk, static_cast<size_t>(received));
    }
}

std::string FakeIde::send(const std::string& nameAndArguments,
                          const std::optional<std::string>& data) {
    std::string id = std::to_string(nextId_++);
    size_t space = nameAndArguments.find(' ');
    // The id goes between the name and the arguments: "run" becomes "run -i 7", and "stack_get -d
    // 0" becomes "stack_get -i 7 -d 0".
    std::string line = nameAndArguments.substr(0, space) + " -i " + id;
    if (space != std::string::npos) line += nameAndArguments.substr(space);
    if (data) line += " -- " + base64Encode(*data);
    line += '\0';
    ::send(connection_, line.data(), line.size(), MSG_NOSIGNAL);
    return id;
}

std::string FakeIde::response(const std::string& id) {
    // Passed-over messages are held here until the search ends. Put straight back into unread_,
    // they would be returned by the next readMessage and the loop would go round on them.
    std::deque<std::string> skipped;
    std::string found;
    while (auto message = readMessage()) {
        if (message->rfind("<stream", 0) == 0) {
            streams_.push_back(*message);
        } else if (attribute(*message, "response", "transaction_id") == id) {
            found = *message;
            break;
        } else {
            skipped.push_back(*message);
        }
    }
    // They go in front of what is still queued, because they arrived earlier.
    unread_.insert(unread_.begin(), skipped.begin(), skipped.end());
    return found;
}

std::string FakeIde::command(const std::string& nameAndArguments,
                             const std::optional<std::string>& data) {
    return response(send(nameAndArguments, data));
}

bool FakeIde::waitForClose() {
    while (auto message = readMessage()) {
        // A leftover answer or notice counts as a failure, so a test has to collect its responses
        // before it waits for the close.
        if (message->rfind("<stream", 0) == 0) streams_.push_back(*message);
        else return false;
    }
    if (!framingError_.empty() || connection_ < 0) return false;
    // readMessage also gives up on a timeout: tell the two apart.
    pollfd waiting{connection_, POLLIN, 0};
    if (::poll(&waiting, 1, 0) != 1) return false;
    char byte;
    // At the end of a connection the socket is readable and recv returns 0. Peeking leaves any
    // data in place, and a reset gives -1, which does not count as an orderly close.
    return ::recv(connection_, &byte, 1, MSG_PEEK) == 0;
}

} // namespace dbgtest
