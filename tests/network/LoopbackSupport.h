// Loopback helpers for network tests: a client connection with time-limited reads and a tiny HTTP
// server that records what it receives.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

using Clock = std::chrono::steady_clock;
// A bound on a wait that guards against a hang, never on speed: a loaded machine may take seconds.
constexpr std::chrono::milliseconds kTimeout{60000};

// A connected socket to 127.0.0.1:port, -1 on failure.
inline int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool sendText(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Waits up to `wait` for the socket to become readable.
inline bool readable(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

// Reads exactly n bytes, calling `idle` between waits (to drive a main-thread queue, say);
// false when the deadline passes or the peer closes first.
inline bool readExactly(int fd, size_t n, std::string& out, const std::function<void()>& idle = {},
                        std::chrono::milliseconds timeout = kTimeout) {
    out.clear();
    const auto deadline = Clock::now() + timeout;
    while (out.size() < n) {
        if (idle) idle();
        if (Clock::now() > deadline) return false;
        if (!readable(fd, std::chrono::milliseconds(idle ? 10 : 100))) continue;
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
        if (got <= 0) return false;
        out.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

// Polls `done` (calling `step` between tries) until it holds or the deadline passes.
inline bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step = {},
                      std::chrono::milliseconds timeout = kTimeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        if (step) step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A socket listening on 127.0.0.1 at a free port (the port goes to *port); -1 on failure.
inline int listenOnFreePort(int* port, int backlog = 8) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// One HTTP request as the server saw it.
struct HttpRequestSeen {
    std::string method;
    std::string target;
    std::string head;  // request line and header lines
    std::string body;
};

// Serves HTTP/1.1 on 127.0.0.1 at a free port, one request per connection, answering each with
// the configured status and body; with `hold` set it answers nothing and keeps the connection
// open until the server stops.
class TinyHttpServer {
public:
    explicit TinyHttpServer(int status = 200, std::string body = "ok", std::string extraHeaders = "")
        : status(status), responseBody(std::move(body)), extraHeaders(std::move(extraHeaders)) {
        listenFd = listenOnFreePort(&port);
        thread = std::thread([this] { serve(); });
    }
    ~TinyHttpServer() {
        stopping = true;
        ::shutdown(listenFd, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (int fd : held) ::shutdown(fd, SHUT_RDWR);
        }
        thread.join();
        ::close(listenFd);
        for (int fd : held) ::close(fd);
    }

    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    void setHold(bool value) { hold = value; }

    // Waits for the n-th request (1-based) and returns a copy of it.
    bool waitForRequest(size_t n, HttpRequestSeen& out, std::chrono::milliseconds timeout = kTimeout) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, timeout, [&] { return requests.size() >= n; })) return false;
        out = requests[n - 1];
        return true;
    }

private:
    void serve() {
        while (!stopping) {
            const int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) return;
            HttpRequestSeen seen;
            if (!readRequest(fd, seen)) {
                ::close(fd);
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                requests.push_back(seen);
                if (hold) held.push_back(fd);
            }
            changed.notify_all();
            if (hold) continue;
            const std::string reply = "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Length: " +
                                      std::to_string(responseBody.size()) + "\r\nConnection: close\r\n" +
                                      extraHeaders + "\r\n" + responseBody;
            sendText(fd, reply);
            ::close(fd);
        }
    }

    static bool readRequest(int fd, HttpRequestSeen& seen) {
        std::string data;
        size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            data.append(buffer, static_cast<size_t>(n));
        }
        seen.head = data.substr(0, headEnd);
        seen.method = seen.head.substr(0, seen.head.find(' '));
        const size_t targetStart = seen.method.size() + 1;
        seen.target = seen.head.substr(targetStart, seen.head.find(' ', targetStart) - targetStart);
        size_t contentLength = 0;
        const size_t at = seen.head.find("Content-Length: ");
        if (at != std::string::npos) contentLength = std::stoul(seen.head.substr(at + 16));
        seen.body = data.substr(headEnd + 4);
        while (seen.body.size() < contentLength) {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            seen.body.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    int status;
    std::string responseBody;
    std::string extraHeaders;
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> hold{false};
    std::atomic<bool> stopping{false};
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<HttpRequestSeen> requests;
    std::vector<int> held;
};

} // namespace loopback
