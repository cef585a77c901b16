// The engine's debug console: named commands run from text lines received on a TCP port.
#include "engine/base/Console.h"

#include "engine/base/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace tavik2d {

namespace {

// A line longer than this without a newline closes its connection.
constexpr size_t kMaxLineLength = 1 << 20;

void sendText(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else return;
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
    // A port outside 0 to 65535 would be cut to another one (-1 to 65535); 0 lets the system choose.
    if (port < 0 || port > 65535) {
        tavik2d::log("Console: %d is no port; nothing is listened on", port);
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // An address that does not parse opens nothing rather than every interface.
    if (!_bindAddress.empty() && inet_pton(AF_INET, _bindAddress.c_str(), &address.sin_addr) != 1) {
        tavik2d::log("Console: invalid bind address %s", _bindAddress.c_str());
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        tavik2d::log("Console: cannot listen on port %d: %s", port, std::strerror(errno));
        ::close(fd);
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    if (!listenOnFileDescriptor(fd)) return false;
    _port = ntohs(address.sin_port);
    tavik2d::log("Console: listening on %s : %d", text, _port);
    return true;
}

bool Console::listenOnFileDescriptor(int fd) {
    if (_listening || fd < 0) return false;
    if (::pipe2(_wakeFds, O_CLOEXEC) != 0) {
        ::close(fd);
        return false;
    }
    _listenFd = fd;
    _listening = true;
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
    const char wake = 1;
    while (::write(_wakeFds[1], &wake, 1) < 0 && errno == EINTR) {
    }
    if (_thread.joinable()) _thread.join();
    ::close(_wakeFds[0]);
    ::close(_wakeFds[1]);
    _wakeFds[0] = _wakeFds[1] = -1;
    ::close(_listenFd);
    _listenFd = -1;
    _listening = false;
    // Connections whose input ended and whose answers are still held.
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    for (const auto& entry : _connections) ::close(entry.first);
    _connections.clear();
}

bool Console::handleLine(int fd, const std::string& line) {
    if (runCommandLine(fd, line)) return true;
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos) return true;
    const std::string name = line.substr(start, line.find_first_of(" \t\r", start) - start);
    if (name == "exit") return false;
    if (name == "help") {
        std::string text = "Available commands:\n";
        std::lock_guard<std::mutex> lock(_commandsMutex);
        for (const auto& entry : _commands) text += "\t" + entry.first + "\t" + entry.second.help + "\n";
        sendText(fd, text);
        return true;
    }
    sendText(fd, "Unknown command " + name + ". Type 'help' for options\n");
    return true;
}

// The console thread: one poll over the wake pipe, the listening socket and every connection.
void Console::serve() {
    struct Client {
        int fd;
        std::string pending;  // received text after the last newline
    };
    std::vector<Client> clients;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({_wakeFds[0], POLLIN, 0});
        fds.push_back({_listenFd, POLLIN, 0});
        for (const Client& client : clients) fds.push_back({client.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        std::vector<Client> open;
        for (size_t i = 0; i + 2 < fds.size(); ++i) {
            Client& client = clients[i];
            bool keep = true;
            if (fds[i + 2].revents) {
                char buffer[4096];
                const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
                if (n < 0 && errno == EINTR) {
                    // read again on the next turn
                } else if (n <= 0) {
                    // The end of the input is not the end of the answers still on their way.
                    endInput(client.fd);
                    continue;
                } else {
                    client.pending.append(buffer, static_cast<size_t>(n));
                    size_t newline;
                    while (keep && (newline = client.pending.find('\n')) != std::string::npos) {
                        std::string line = client.pending.substr(0, newline);
                        client.pending.erase(0, newline + 1);
                        if (!line.empty() && line.back() == '\r') line.pop_back();
                        keep = handleLine(client.fd, line);
                    }
                    if (client.pending.size() > kMaxLineLength) keep = false;
                }
            }
            if (keep) open.push_back(std::move(client));
            else closeConnection(client.fd);
        }
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                std::lock_guard<std::mutex> lock(_connectionsMutex);
                _connections[fd] = Connection{++_lastSerial};
                open.push_back({fd, {}});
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

void Console::endInput(int fd) {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto found = _connections.find(fd);
    if (found == _connections.end()) return;
    if (found->second.holds > 0) {
        found->second.inputEnded = true;
        return;
    }
    _connections.erase(found);
    ::close(fd);
}

unsigned long long Console::connectionSerial(int fd) const {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto found = _connections.find(fd);
    return found == _connections.end() ? 0 : found->second.serial;
}

bool Console::sendToConnection(int fd, unsigned long long serial, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto found = _connections.find(fd);
    if (serial == 0 || found == _connections.end() || found->second.serial != serial) return false;
    sendText(fd, bytes);
    return true;
}

unsigned long long Console::holdConnection(int fd) {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto found = _connections.find(fd);
    if (found == _connections.end()) return 0;
    ++found->second.holds;
    return found->second.serial;
}

void Console::releaseConnection(int fd, unsigned long long serial) {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto found = _connections.find(fd);
    if (serial == 0 || found == _connections.end() || found->second.serial != serial) return;
    if (--found->second.holds > 0 || !found->second.inputEnded) return;
    _connections.erase(found);
    ::close(fd);
}

void Console::log(const char* buf) {
    tavik2d::log("%s", buf ? buf : "");
}

} // namespace tavik2d
