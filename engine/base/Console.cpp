// The engine's debug console: named commands run from text lines received on a TCP port.
#include "engine/base/Console.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace tavik2d {

namespace {

int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Writes what the socket takes now, without waiting: the count written, or -1 when the
// connection failed (the client is gone).
ssize_t sendSome(int fd, const char* bytes, size_t size) {
    for (;;) {
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

} // namespace

Console::~Console() { stop(); }

void Console::addCommand(const Command& cmd) {
    if (cmd.name.empty()) {
        tavik2d::log("Console::addCommand: a command needs a name");
        return;
    }
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands[cmd.name] = cmd;
}

void Console::delCommand(const std::string& cmdName) {
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands.erase(cmdName);
}

bool Console::hasCommand(const std::string& cmdName) const {
    std::lock_guard<std::mutex> lock(_commandsMutex);
    return _commands.count(cmdName) != 0;
}

bool Console::runCommandLine(int fd, const std::string& line) {
    const char* blanks = " \t\r\n";
    size_t start = line.find_first_not_of(blanks);
    if (start == std::string::npos) return false;
    size_t end = line.find_first_of(blanks, start);
    std::string name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    Command command;
    {
        // A copy: the command may replace or delete itself.
        std::lock_guard<std::mutex> lock(_commandsMutex);
        auto it = _commands.find(name);
        if (it == _commands.end()) return false;
        command = it->second;
    }
    std::string args;
    if (end != std::string::npos) {
        size_t argsStart = line.find_first_not_of(blanks, end);
        if (argsStart != std::string::npos) {
            size_t argsEnd = line.find_last_not_of(blanks);
            args = line.substr(argsStart, argsEnd - argsStart + 1);
        }
    }
    if (command.callback) command.callback(fd, args);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The TCP service

bool Console::listenOnTCP(int port) {
    if (_listening) return false;
    _listenError.clear();
    // A port outside 0 to 65535 would be cut to another one (-1 to 65535); 0 lets the system choose.
    if (port < 0 || port > 65535) {
        tavik2d::log("Console: %d is no port; nothing is listened on", port);
        _listenError = std::to_string(port) + " is no port";
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // An address that does not parse opens nothing rather than every interface.
    if (!_bindAddress.empty() && inet_pton(AF_INET, _bindAddress.c_str(), &address.sin_addr) != 1) {
        tavik2d::log("Console: invalid bind address %s", _bindAddress.c_str());
        _listenError = _bindAddress + " is not an IPv4 address";
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        _listenError = std::strerror(errno);
        return false;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        _listenError = std::strerror(errno);
        tavik2d::log("Console: cannot listen on port %d: %s", port, _listenError.c_str());
        ::close(fd);
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    if (!listenOnFileDescriptor(fd)) {
        _listenError = "no thread to serve with";
        return false;
    }
    _port = ntohs(address.sin_port);
    tavik2d::log("Console: listening on %s : %d", text, _port);
    return true;
}

bool Console::listenOnFileDescriptor(int fd) {
    if (_listening || fd < 0) return false;
    // Only a socket that listens has connections to serve: anything else (a closed descriptor, a
    // file, a socket that does not listen) would have the console thread spin on it.
    int accepting = 0;
    socklen_t length = sizeof accepting;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &length) != 0 || !accepting) {
        tavik2d::log("Console: descriptor %d is no listening socket; nothing is served", fd);
        return false;
    }
    // Non-blocking: a wake never waits for the console thread, which may be waiting for the lock
    // the waker holds.
    if (::pipe2(_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    _listenFd = fd;
    _listening = true;
    _stopping = false;
    try {
        _thread = std::thread(&Console::serve, this);
    } catch (const std::system_error& error) {
        tavik2d::log("Console: no thread to serve with: %s", error.what());
        _listening = false;
        ::close(_listenFd);
        ::close(_wakeFds[0]);
        ::close(_wakeFds[1]);
        _listenFd = _wakeFds[0] = _wakeFds[1] = -1;
        return false;
    }
    return true;
}

void Console::stop() {
    if (!_listening) return;
    _stopping = true;
    {
        std::lock_guard<std::mutex> lock(_connectionsMutex);
        wake();
    }
    if (_thread.joinable()) _thread.join();
    ::close(_listenFd);
    _listenFd = -1;
    _listening = false;
    // The console thread closed every connection it served; the pipe goes under the lock, as
    // other threads wake through it.
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    for (const auto& entry : _connections) ::close(entry.first);
    _connections.clear();
    ::close(_wakeFds[0]);
    ::close(_wakeFds[1]);
    _wakeFds[0] = _wakeFds[1] = -1;
}

void Console::wake() {
    if (_wakeFds[1] < 0) return;
    const char byte = 1;
    while (::write(_wakeFds[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

bool Console::handleLine(int fd, const std::string& line) {
    if (runCommandLine(fd, line)) return true;
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos) return true;
    const std::string name = line.substr(start, line.find_first_of(" \t\r", start) - start);
    if (name == "exit") return false;
    if (name == "help") {
        std::string text = "Available commands:\n";
        {
            std::lock_guard<std::mutex> lock(_commandsMutex);
            for (const auto& entry : _commands) text += "\t" + entry.first + "\t" + entry.second.help + "\n";
        }
        answer(fd, text);
        return true;
    }
    answer(fd, "Unknown command " + name + ". Type 'help' for options\n");
    return true;
}

void Console::answer(int fd, const std::string& text) {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto found = _connections.find(fd);
    if (found != _connections.end() && !found->second.retired) queue(fd, found->second, text);
}

void Console::queue(int fd, Connection& connection, const std::string& bytes) {
    if (connection.failed) return;
    size_t taken = 0;
    if (connection.unread.empty()) {
        const ssize_t n = sendSome(fd, bytes.data(), bytes.size());
        if (n < 0) {
            connection.failed = connection.retired = true;
            wake();
            return;
        }
        taken = static_cast<size_t>(n);
    }
    if (taken == bytes.size()) return;
    const size_t left = bytes.size() - taken;
    if (connection.unread.size() - connection.unreadFrom + left > kMaxUnread) {
        tavik2d::log("Console: the client on descriptor %d leaves more than %zu bytes of answers unread; its "
                     "connection is closed",
                     fd, kMaxUnread);
        connection.unread.clear();
        connection.unread.shrink_to_fit();
        connection.unreadFrom = 0;
        connection.failed = connection.retired = true;
    } else {
        connection.unread.append(bytes, taken, left);
    }
    // The console thread writes the rest as the client reads (or closes the connection).
    wake();
}

void Console::flush(int fd, Connection& connection) {
    if (connection.unread.empty() || connection.failed) return;
    const ssize_t n = sendSome(fd, connection.unread.data() + connection.unreadFrom,
                               connection.unread.size() - connection.unreadFrom);
    if (n >= 0) connection.unreadFrom += static_cast<size_t>(n);
    if (n < 0 || connection.unreadFrom == connection.unread.size()) {
        connection.unread.clear();
        connection.unreadFrom = 0;
        if (n < 0) connection.failed = connection.retired = true;
    } else if (connection.unreadFrom >= (1u << 20) && connection.unreadFrom * 2 >= connection.unread.size()) {
        // What went out is dropped now and then, not at every write: a slow reader of much
        // would otherwise have the rest moved again and again.
        connection.unread.erase(0, connection.unreadFrom);
        connection.unreadFrom = 0;
    }
}

bool Console::finish(int fd) {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto found = _connections.find(fd);
    if (found != _connections.end() && !found->second.unread.empty() && !found->second.failed) {
        found->second.retired = true;
        return false;
    }
    if (found != _connections.end()) _connections.erase(found);
    ::close(fd);
    return true;
}

// The console thread: one poll over the wake pipe, the listening socket and every connection.
// A connection whose input ended is no longer read (it would read as ended again and again) but
// stays polled: an error or a hang-up there means its client has closed both ways. Keep-alive
// probes find a client that went away without a word. A connection with answers its socket has
// not taken yet is polled for room too, and written as the client reads. The poll wakes when the
// first client in the middle of a line reaches the line limit. While every place is taken and
// none idle, the listening socket is not polled: new clients wait in its backlog.
void Console::serve() {
    struct Client {
        int fd;
        unsigned long long serial;
        std::string pending;  // received text after the last newline
        bool reading = true;
        bool writing = false;  // answers wait for room in the socket
        int64_t lastReceived = nowMilliseconds();
        int64_t lineBegan = 0;  // when the first byte of the pending text arrived
    };
    const int64_t lineMilliseconds = int64_t(_lineSeconds) * 1000;
    bool fullLogged = false;  // the bound was logged since a slot was last free
    // The connection idle longest (nothing of a line received, nothing answered unread, no
    // answer on its way), which gives up its place to a new one; open.size() when none is idle.
    auto idlest = [&](const std::vector<Client>& open) {
        size_t idlest = open.size();
        {
            std::lock_guard<std::mutex> lock(_connectionsMutex);
            for (size_t i = 0; i < open.size(); ++i) {
                const Client& client = open[i];
                int waiting = 0;  // received by the system, not yet read here
                if (!client.reading || !client.pending.empty() ||
                    (::ioctl(client.fd, FIONREAD, &waiting) == 0 && waiting > 0))
                    continue;
                const auto found = _connections.find(client.fd);
                if (found == _connections.end() || found->second.serial != client.serial) continue;
                const Connection& connection = found->second;
                if (connection.holds || connection.owed || !connection.unread.empty() || connection.retired) continue;
                if (idlest == open.size() || client.lastReceived < open[idlest].lastReceived) idlest = i;
            }
        }
        return idlest;
    };
    // Whether a new connection can be served: a slot is free, or one is idle.
    auto hasRoom = [&](const std::vector<Client>& open) {
        if (open.size() < _maxConnections) {
            fullLogged = false;
            return true;
        }
        if (!fullLogged) {
            tavik2d::log("Console: %zu connections are open, the most it serves at once; a new one takes the place "
                         "of the one idle longest, or waits while none is idle",
                         open.size());
            fullLogged = true;
        }
        return idlest(open) < open.size();
    };
    // Room for one more connection: a slot is free, or the connection idle longest gives up its own.
    auto makeRoom = [&](std::vector<Client>& open) {
        if (open.size() < _maxConnections) return true;
        const size_t place = idlest(open);
        if (place == open.size()) return false;
        closeConnection(open[place].fd);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(place));
        return true;
    };
    std::vector<Client> clients;
    for (;;) {
        {
            // Connections retired by other threads: their descriptors are closed here, where
            // they were polled, once what was answered on them went out, so no poll ever looks
            // at a descriptor that was given away.
            std::lock_guard<std::mutex> lock(_connectionsMutex);
            std::vector<Client> open;
            for (Client& client : clients) {
                const auto found = _connections.find(client.fd);
                const bool same = found != _connections.end() && found->second.serial == client.serial;
                if (same && !(found->second.retired && (found->second.unread.empty() || found->second.failed))) {
                    client.writing = !found->second.unread.empty() && !found->second.failed;
                    open.push_back(std::move(client));
                    continue;
                }
                if (same) _connections.erase(found);
                ::close(client.fd);
            }
            clients = std::move(open);
        }
        std::vector<pollfd> fds;
        fds.push_back({_wakeFds[0], POLLIN, 0});
        // A negative descriptor is left out of the poll.
        fds.push_back({hasRoom(clients) ? _listenFd : -1, POLLIN, 0});
        for (const Client& client : clients)
            fds.push_back({client.fd, short((client.reading ? POLLIN : 0) | (client.writing ? POLLOUT : 0)), 0});
        int64_t wake = -1;
        for (const Client& client : clients) {
            if (client.reading && !client.pending.empty() && (wake < 0 || client.lineBegan + lineMilliseconds < wake))
                wake = client.lineBegan + lineMilliseconds;
        }
        const int timeout = wake < 0 ? -1 : static_cast<int>(std::clamp<int64_t>(wake - nowMilliseconds(), 0, 1 << 30));
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) {
            char drained[64];
            while (::read(_wakeFds[0], drained, sizeof drained) > 0) {
            }
            if (_stopping) break;
        }
        // The listening socket was closed under the console (or went wrong): nothing more can
        // arrive on it, and poll would report it at once for ever.
        if (fds[1].revents & (POLLNVAL | POLLERR | POLLHUP)) {
            tavik2d::log("Console: the listening socket is closed; the console stops serving");
            // A descriptor closed by its other owner is not closed again: its number may be
            // another file's by then. stop() reads this after joining the thread.
            if (fds[1].revents & POLLNVAL) _listenFd = -1;
            break;
        }
        std::vector<Client> open;
        for (size_t i = 0; i + 2 < fds.size(); ++i) {
            Client& client = clients[i];
            bool keep = true;
            bool exited = false;
            const short events = fds[i + 2].revents;
            const short closed = POLLERR | POLLHUP | POLLNVAL;
            if (events & POLLOUT) {
                std::lock_guard<std::mutex> lock(_connectionsMutex);
                const auto found = _connections.find(client.fd);
                if (found != _connections.end() && found->second.serial == client.serial) flush(client.fd, found->second);
            }
            if (!client.reading) {
                if (events & closed) keep = false;  // closed both ways (or gone): nothing can reach it any more
            } else if (events & (POLLIN | closed)) {
                char buffer[4096];
                const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                    // read again on the next turn
                } else if (n < 0) {
                    keep = false;  // reset by the client
                } else if (n == 0) {
                    // The end of the input is not the end of the answers still on their way.
                    if (endInput(client.fd)) continue;
                    client.reading = false;
                    const int on = 1, idle = 10, interval = 5, count = 3;
                    setsockopt(client.fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
                    setsockopt(client.fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
                    setsockopt(client.fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
                    setsockopt(client.fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
                } else {
                    client.lastReceived = nowMilliseconds();
                    // A line begins with the first byte after a newline, whenever the rest comes.
                    if (client.pending.empty()) client.lineBegan = client.lastReceived;
                    client.pending.append(buffer, static_cast<size_t>(n));
                    size_t newline;
                    while (keep && (newline = client.pending.find('\n')) != std::string::npos) {
                        std::string line = client.pending.substr(0, newline);
                        client.pending.erase(0, newline + 1);
                        client.lineBegan = client.lastReceived;
                        if (!line.empty() && line.back() == '\r') line.pop_back();
                        keep = handleLine(client.fd, line);
                        exited = !keep;
                    }
                    if (client.pending.size() > kMaxLineLength) {
                        tavik2d::log("Console: a client sent more than %zu bytes without a newline; its connection is "
                                     "closed",
                                     kMaxLineLength);
                        keep = exited = false;
                    }
                }
            }
            if (keep && !exited && client.reading && !client.pending.empty() &&
                nowMilliseconds() - client.lineBegan >= lineMilliseconds) {
                tavik2d::log("Console: a client took more than %d s over one line; its connection is closed",
                             _lineSeconds);
                keep = false;
            }
            if (exited) {
                // "exit": what was answered before it still goes out, nothing more is read.
                if (finish(client.fd)) continue;
                client.reading = false;
                client.pending.clear();
                keep = true;
            }
            if (keep) open.push_back(std::move(client));
            else closeConnection(client.fd);
        }
        if ((fds[1].revents & POLLIN) && (open.size() < _maxConnections || idlest(open) < open.size())) {
            const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0 && makeRoom(open)) {
                std::lock_guard<std::mutex> lock(_connectionsMutex);
                Connection connection;
                connection.serial = ++_lastSerial;
                _connections[fd] = std::move(connection);
                open.push_back({fd, _lastSerial, {}});
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
        clients = std::move(open);
    }
    for (const Client& client : clients) closeConnection(client.fd);
}

void Console::closeConnection(int fd) {
    // Under the lock: a late answer is either written before the close or finds the
    // connection gone, never a later connection on the same descriptor.
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    _connections.erase(fd);
    ::close(fd);
}

bool Console::endInput(int fd) {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto found = _connections.find(fd);
    if (found == _connections.end()) {
        ::close(fd);
        return true;
    }
    found->second.inputEnded = true;
    if (!found->second.done()) return false;
    // What was answered goes out before the close.
    if (!found->second.unread.empty() && !found->second.failed) {
        found->second.retired = true;
        return false;
    }
    _connections.erase(found);
    ::close(fd);
    return true;
}

void Console::retire(std::map<int, Connection>::iterator connection) {
    connection->second.retired = true;
    wake();
}

unsigned long long Console::connectionSerial(int fd) const {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto found = _connections.find(fd);
    return found == _connections.end() || found->second.retired ? 0 : found->second.serial;
}

bool Console::ownsDescriptor(int fd) const {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    return _connections.count(fd) != 0;
}

bool Console::sendToConnection(int fd, unsigned long long serial, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto found = _connections.find(fd);
    if (serial == 0 || found == _connections.end() || found->second.serial != serial || found->second.retired)
        return false;
    Connection& connection = found->second;
    queue(fd, connection, bytes);
    ++connection.sent;
    if (connection.owed > 0) --connection.owed;
    if (connection.done()) retire(found);
    else wake();  // answered, it may be idle now: a client waiting for a place may take its own
    return true;
}

unsigned long long Console::answersSent(int fd, unsigned long long serial) const {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto found = _connections.find(fd);
    return found == _connections.end() || found->second.serial != serial || found->second.retired ? 0 : found->second.sent;
}

unsigned long long Console::holdConnection(int fd) {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto found = _connections.find(fd);
    if (found == _connections.end() || found->second.retired) return 0;
    ++found->second.holds;
    return found->second.serial;
}

void Console::releaseConnection(int fd, unsigned long long serial, bool answerOwed) {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto found = _connections.find(fd);
    if (serial == 0 || found == _connections.end() || found->second.serial != serial || found->second.retired) return;
    Connection& connection = found->second;
    if (connection.holds > 0) --connection.holds;
    if (answerOwed) ++connection.owed;
    if (connection.done()) retire(found);
    else wake();  // see sendToConnection
}

void Console::log(const char* buf) {
    tavik2d::log("%s", buf ? buf : "");
}

} // namespace tavik2d
