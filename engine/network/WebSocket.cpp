// A web-socket client: the network thread (resolve, connect, handshake, frames) and the
// main-thread side that hands its notifications to the delegate.
#include "engine/network/WebSocket.h"

#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/network/WebSocketFrames.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <random>

namespace tavik2d {
namespace network {

using namespace websocket;
using Clock = std::chrono::steady_clock;

namespace {

// The largest message (and frame) the socket takes; a bigger one closes the connection.
constexpr size_t kMaxMessage = 64u << 20;
// The largest handshake response the socket reads.
constexpr size_t kMaxHandshake = 16384;

void fillRandom(unsigned char* bytes, size_t length) {
    if (getrandom(bytes, length, 0) == static_cast<ssize_t>(length)) return;
    static thread_local std::random_device device;
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(device());
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// Whether the comma-separated header value holds the token (compared without case).
bool hasToken(const std::string& value, const std::string& token) {
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        if (lower(trim(value.substr(start, end - start))) == token) return true;
        start = end + 1;
    }
    return false;
}

} // namespace

WebSocket::Delegate::~Delegate() = default;

// ---------------------------------------------------------------------------------------------
// What crosses between the threads

struct WebSocket::Event {
    enum Kind { Open, Message, Error, Close };
    Event(Kind kind) : kind(kind) {}  // NOLINT: implicit, so that {Kind} makes one

    Kind kind;
    std::string data;  // message bytes, the protocol for Open, the reason for Error
    bool binary = false;
    ErrorCode error = ErrorCode::UNKNOWN;
};

struct WebSocket::Connection {
    Url url;
    std::vector<std::string> protocols;
    float connectTimeout = 30;
    float closeTimeout = 5;
    std::function<void(Event)> post;

    // Shared with the main thread under the mutex.
    std::mutex mutex;
    std::deque<std::pair<Opcode, std::string>> outgoing;
    bool closeRequested = false;
    bool stop = false;

    int wake[2] = {-1, -1};

    Connection() {
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
    }
    ~Connection() {
        for (int fd : wake)
            if (fd >= 0) ::close(fd);
    }
    void wakeUp() {
        if (wake[1] >= 0) {
            const ssize_t written = ::write(wake[1], "x", 1);
            (void)written;  // a full pipe is already a wake-up
        }
    }
    void drainWake() {
        char buffer[64];
        while (wake[0] >= 0 && ::read(wake[0], buffer, sizeof buffer) > 0) {}
    }
    bool stopped() {
        std::lock_guard<std::mutex> lock(mutex);
        return stop;
    }
};

namespace {

// The address look-up runs on a thread of its own that nobody waits for, so that a slow name
// server never holds up closing or destroying a socket. It keeps its result alive by itself.
struct Resolution {
    std::mutex mutex;
    bool done = false;
    int error = 0;
    addrinfo* result = nullptr;
    int ready[2] = {-1, -1};

    Resolution() {
        if (::pipe2(ready, O_CLOEXEC | O_NONBLOCK) != 0) ready[0] = ready[1] = -1;
    }
    ~Resolution() {
        if (result) ::freeaddrinfo(result);
        for (int fd : ready)
            if (fd >= 0) ::close(fd);
    }
};

// The network side of one connection, run on the socket's thread.
class Session {
public:
    explicit Session(WebSocket::Connection& c) : c(c), reader(kMaxMessage), assembler(kMaxMessage) {}
    ~Session() {
        if (fd >= 0) ::close(fd);
    }

    void run() {
        const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(c.connectTimeout * 1000));
        std::string failure;
        Outcome outcome = connect(deadline, failure);
        if (outcome == Outcome::Done) outcome = handshake(deadline, failure);
        switch (outcome) {
        case Outcome::Done:
            break;
        case Outcome::Stopped:
            return;
        case Outcome::Abandoned:
            c.post({WebSocket::Event::Close});
            return;
        case Outcome::TimedOut:
            fail(WebSocket::ErrorCode::TIME_OUT, "timed out while connecting");
            return;
        case Outcome::Failed:
            fail(WebSocket::ErrorCode::CONNECTION_FAILURE, failure);
            return;
        }
        WebSocket::Event open{WebSocket::Event::Open};
        open.data = protocol;
        c.post(open);
        exchange();
    }

private:
    enum class Outcome { Done, Stopped, Abandoned, TimedOut, Failed };

    void fail(WebSocket::ErrorCode code, const std::string& reason) {
        WebSocket::Event error{WebSocket::Event::Error};
        error.error = code;
        error.data = reason;
        c.post(error);
        c.post({WebSocket::Event::Close});
    }

    // Stopped when the socket is being destroyed, Abandoned when close() came first.
    Outcome interrupted() {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.stop) return Outcome::Stopped;
        if (c.closeRequested) return Outcome::Abandoned;
        return Outcome::Done;
    }

    // Waits until `other` (or the socket) is ready for `events`, the wake pipe rings, or the
    // deadline passes. 1 ready, 0 woken, -1 timed out, -2 failed.
    int waitFor(int other, short events, Clock::time_point deadline) {
        pollfd fds[2] = {{other, events, 0}, {c.wake[0], POLLIN, 0}};
        for (;;) {
            int timeout = -1;
            if (deadline != Clock::time_point::max()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0) return -1;
                timeout = static_cast<int>(std::min<long long>(left, 60000));
            }
            const int n = ::poll(fds, 2, timeout);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -2;
            if (n == 0) continue;  // the loop checks the deadline
            if (fds[1].revents) {
                c.drainWake();
                return 0;
            }
            return 1;
        }
    }

    Outcome resolve(Clock::time_point deadline, addrinfo*& list, std::shared_ptr<Resolution>& keep,
                    std::string& failure) {
        const std::string port = std::to_string(c.url.port);
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        auto resolution = std::make_shared<Resolution>();
        if (::getaddrinfo(c.url.host.c_str(), port.c_str(), &hints, &resolution->result) == 0) {
            list = resolution->result;
            keep = resolution;
            return Outcome::Done;
        }
        resolution->result = nullptr;
        std::thread([resolution, host = c.url.host, port] {
            addrinfo hints{};
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo* result = nullptr;
            const int error = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &result);
            {
                std::lock_guard<std::mutex> lock(resolution->mutex);
                resolution->result = result;
                resolution->error = error;
                resolution->done = true;
            }
            if (resolution->ready[1] >= 0) {
                const ssize_t written = ::write(resolution->ready[1], "x", 1);
                (void)written;
            }
        }).detach();
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(resolution->mutex);
                if (resolution->done) {
                    if (resolution->error != 0 || !resolution->result) {
                        failure = std::string("cannot resolve the host: ") + ::gai_strerror(resolution->error);
                        return Outcome::Failed;
                    }
                    list = resolution->result;
                    keep = resolution;
                    return Outcome::Done;
                }
            }
            const int ready = waitFor(resolution->ready[0], POLLIN, deadline);
            if (ready == -1) return Outcome::TimedOut;
            if (ready == -2) return Outcome::Failed;
            const Outcome stop = interrupted();
            if (stop != Outcome::Done) return stop;
        }
    }

    Outcome connect(Clock::time_point deadline, std::string& failure) {
        addrinfo* list = nullptr;
        std::shared_ptr<Resolution> keep;
        Outcome outcome = resolve(deadline, list, keep, failure);
        if (outcome != Outcome::Done) return outcome;
        failure = "cannot connect to the server";
        for (addrinfo* a = list; a; a = a->ai_next) {
            fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) continue;
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return Outcome::Done;
            if (errno == EINPROGRESS) {
                for (;;) {
                    const int ready = waitFor(fd, POLLOUT, deadline);
                    if (ready == -1) return Outcome::TimedOut;
                    if (ready == 0) {
                        outcome = interrupted();
                        if (outcome != Outcome::Done) return outcome;
                        continue;
                    }
                    break;
                }
                int error = 0;
                socklen_t length = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return Outcome::Done;
            }
            ::close(fd);
            fd = -1;
        }
        return Outcome::Failed;
    }

    // Writes all of the bytes before the deadline, unless interrupted.
    Outcome writeAll(const std::string& bytes, Clock::time_point deadline) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return Outcome::Failed;
            const int ready = waitFor(fd, POLLOUT, deadline);
            if (ready == -1) return Outcome::TimedOut;
            if (ready == -2) return Outcome::Failed;
            if (ready == 0) {
                const Outcome stop = interrupted();
                if (stop != Outcome::Done) return stop;
            }
        }
        return Outcome::Done;
    }

    Outcome handshake(Clock::time_point deadline, std::string& failure) {
        unsigned char nonce[16];
        fillRandom(nonce, sizeof nonce);
        const std::string key = base64Encode(nonce, sizeof nonce);
        std::string request = "GET " + c.url.target + " HTTP/1.1\r\nHost: " + c.url.hostHeader() +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                              "\r\nSec-WebSocket-Version: 13\r\n";
        if (!c.protocols.empty()) {
            request += "Sec-WebSocket-Protocol: ";
            for (size_t i = 0; i < c.protocols.size(); ++i) request += (i ? ", " : "") + c.protocols[i];
            request += "\r\n";
        }
        request += "\r\n";
        failure = "the connection broke during the handshake";
        Outcome outcome = writeAll(request, deadline);
        if (outcome != Outcome::Done) return outcome;

        std::string response;
        size_t end;
        while ((end = response.find("\r\n\r\n")) == std::string::npos) {
            if (response.size() > kMaxHandshake) {
                failure = "the handshake response is too long";
                return Outcome::Failed;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                response.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return Outcome::Failed;
            const int ready = waitFor(fd, POLLIN, deadline);
            if (ready == -1) return Outcome::TimedOut;
            if (ready == -2) return Outcome::Failed;
            if (ready == 0) {
                outcome = interrupted();
                if (outcome != Outcome::Done) return outcome;
            }
        }
        reader.feed(response.data() + end + 4, response.size() - end - 4);
        return checkResponse(response.substr(0, end), key, failure) ? Outcome::Done : Outcome::Failed;
    }

    bool checkResponse(const std::string& head, const std::string& key, std::string& failure) {
        size_t lineEnd = head.find("\r\n");
        const std::string statusLine = head.substr(0, lineEnd);
        if (statusLine.compare(0, 5, "HTTP/") != 0 || statusLine.find(' ') == std::string::npos ||
            statusLine.compare(statusLine.find(' ') + 1, 3, "101") != 0) {
            failure = "the server refused the upgrade: " + statusLine;
            return false;
        }
        std::string upgrade, connection, accept, extensions;
        bool hasProtocol = false;
        while (lineEnd != std::string::npos) {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::string name = lower(trim(line.substr(0, colon)));
            const std::string value = trim(line.substr(colon + 1));
            if (name == "upgrade") upgrade = value;
            else if (name == "connection") connection = value;
            else if (name == "sec-websocket-accept") accept = value;
            else if (name == "sec-websocket-extensions") extensions = value;
            else if (name == "sec-websocket-protocol") {
                hasProtocol = true;
                protocol = value;
            }
        }
        if (lower(upgrade) != "websocket" || !hasToken(connection, "upgrade")) {
            failure = "the server's answer is not a web-socket upgrade";
            return false;
        }
        if (accept != acceptFor(key)) {
            failure = "the server's accept key is wrong";
            return false;
        }
        if (!extensions.empty()) {
            failure = "the server chose an extension that was not offered";
            return false;
        }
        if (hasProtocol && std::find(c.protocols.begin(), c.protocols.end(), protocol) == c.protocols.end()) {
            failure = "the server chose a protocol that was not offered";
            return false;
        }
        return true;
    }

    void queueFrame(Opcode opcode, const std::string& payload) {
        unsigned char mask[4];
        fillRandom(mask, sizeof mask);
        pending += encodeClientFrame(opcode, payload.data(), payload.size(), mask);
    }

    // Sends what is pending without waiting; false when the connection broke.
    bool flushSome() {
        while (!pending.empty()) {
            const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
            if (n > 0) {
                pending.erase(0, static_cast<size_t>(n));
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        }
        return true;
    }

    // The open connection: messages both ways until either side closes.
    void exchange() {
        bool closeSent = false;
        auto closeDeadline = Clock::time_point::max();
        for (;;) {
            // Frames already read.
            Frame frame;
            FrameReader::Result result;
            while ((result = reader.next(frame)) == FrameReader::Result::Frame) {
                if (frame.opcode == kPing) {
                    queueFrame(kPong, frame.payload);
                } else if (frame.opcode == kPong) {
                    // Unsolicited pongs are allowed and mean nothing.
                } else if (frame.opcode == kClose) {
                    if (frame.payload.size() == 1) {
                        protocolError(kProtocolError, closeSent);
                        return;
                    }
                    if (!closeSent) queueFrame(kClose, frame.payload.substr(0, 2));
                    finish(Clock::now() + std::chrono::milliseconds(static_cast<long>(c.closeTimeout * 1000)));
                    c.post({WebSocket::Event::Close});
                    return;
                } else {
                    bool binary = false;
                    std::string message;
                    const MessageAssembler::Result joined = assembler.add(frame, binary, message);
                    if (joined == MessageAssembler::Result::Error) {
                        protocolError(assembler.errorCode(), closeSent);
                        return;
                    }
                    if (joined == MessageAssembler::Result::Message) {
                        WebSocket::Event event{WebSocket::Event::Message};
                        event.data.swap(message);
                        event.binary = binary;
                        c.post(std::move(event));
                    }
                }
            }
            if (result == FrameReader::Result::Error) {
                protocolError(reader.errorCode(), closeSent);
                return;
            }

            // What the main thread asked for.
            {
                std::lock_guard<std::mutex> lock(c.mutex);
                if (c.stop) {
                    if (!closeSent) queueFrame(kClose, closePayload(kGoingAway));
                    flushSome();
                    return;
                }
                for (auto& message : c.outgoing)
                    if (!closeSent) queueFrame(message.first, message.second);
                c.outgoing.clear();
                if (c.closeRequested && !closeSent) {
                    queueFrame(kClose, closePayload(kNormalClosure));
                    closeSent = true;
                    closeDeadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(c.closeTimeout * 1000));
                }
            }
            if (!flushSome()) {
                broken(closeSent);
                return;
            }

            const short events = static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT));
            const int ready = waitFor(fd, events, closeDeadline);
            if (ready == -1) {  // the server never answered our close
                c.post({WebSocket::Event::Close});
                return;
            }
            if (ready == -2) {
                broken(closeSent);
                return;
            }
            if (ready == 0) continue;
            char buffer[16384];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                reader.feed(buffer, static_cast<size_t>(n));
            } else if (n == 0) {
                c.post({WebSocket::Event::Close});  // closed without a closing handshake
                return;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                broken(closeSent);
                return;
            }
        }
    }

    void broken(bool closing) {
        if (closing) {
            c.post({WebSocket::Event::Close});
            return;
        }
        fail(WebSocket::ErrorCode::CONNECTION_FAILURE, "the connection broke");
    }

    void protocolError(uint16_t code, bool closeSent) {
        if (!closeSent) queueFrame(kClose, closePayload(code));
        finish(Clock::now() + std::chrono::milliseconds(static_cast<long>(c.closeTimeout * 1000)));
        fail(WebSocket::ErrorCode::UNKNOWN,
             code == kMessageTooBig ? "the server sent a message that is too big" : "the server broke the protocol");
    }

    // Sends what is pending (the last close frame), then ends the connection.
    void finish(Clock::time_point deadline) {
        if (!pending.empty()) {
            writeAll(pending, deadline);
            pending.clear();
        }
        ::shutdown(fd, SHUT_RDWR);
    }

    WebSocket::Connection& c;
    int fd = -1;
    std::string protocol;
    std::string pending;  // encoded frames not yet written
    FrameReader reader;
    MessageAssembler assembler;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The main-thread side

WebSocket::WebSocket() : _alive(std::make_shared<int>(0)) {}

WebSocket::~WebSocket() {
    _alive.reset();
    if (_connection) {
        {
            std::lock_guard<std::mutex> lock(_connection->mutex);
            _connection->stop = true;
        }
        _connection->wakeUp();
    }
    if (_thread.joinable()) _thread.join();
    if (_scheduler) _scheduler->release();
}

void WebSocket::post(Event event) {
    std::weak_ptr<int> alive = _alive;
    _scheduler->performFunctionInTavikThread([alive, this, event]() mutable {
        if (alive.lock()) deliver(event);
    });
}

bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols) {
    if (_started) {
        log("[WebSocket] init: the socket was started before");
        return false;
    }
    _started = true;
    _delegate = &delegate;
    _url = url;
    _scheduler = Director::getInstance()->getScheduler();
    _scheduler->retain();

    auto failNow = [&](const char* reason) {
        Event error{Event::Error};
        error.error = ErrorCode::CONNECTION_FAILURE;
        error.data = reason;
        post(error);
        post({Event::Close});
        return false;
    };
    auto connection = std::make_shared<Connection>();
    if (!parseUrl(url, connection->url)) return failNow("the URL is not a ws:// or wss:// URL");
    if (connection->url.secure) return failNow("wss:// connections are not supported");
    if (protocols) {
        for (const std::string& protocol : *protocols) {
            if (!isToken(protocol)) return failNow("a protocol name is not a valid token");
            connection->protocols.push_back(protocol);
        }
    }
    if (connection->wake[0] < 0) return failNow("cannot create the wake-up pipe");
    connection->connectTimeout = _connectTimeout;
    connection->closeTimeout = _closeTimeout;
    // The thread ends before the socket releases the scheduler, so it may post to it.
    Scheduler* scheduler = _scheduler;
    std::weak_ptr<int> alive = _alive;
    connection->post = [scheduler, alive, this](Event event) {
        scheduler->performFunctionInTavikThread([alive, this, event]() mutable {
            if (alive.lock()) deliver(event);
        });
    };
    _connection = connection;
    _thread = std::thread([connection] { Session(*connection).run(); });
    return true;
}

void WebSocket::deliver(Event& event) {
    // The delegate call comes last: a handler may destroy the socket.
    switch (event.kind) {
    case Event::Open:
        if (_readyState != State::CONNECTING) return;
        _readyState = State::OPEN;
        _protocol = event.data;
        _delegate->onOpen(this);
        return;
    case Event::Message: {
        if (_closeNotified) return;
        Data data;
        data.bytes = event.data.data();
        data.len = event.data.size();
        data.isBinary = event.binary;
        _delegate->onMessage(this, data);
        return;
    }
    case Event::Error:
        if (_closeNotified) return;
        log("[WebSocket] %s", event.data.c_str());
        _delegate->onError(this, event.error);
        return;
    case Event::Close:
        if (_closeNotified) return;
        _closeNotified = true;
        _readyState = State::CLOSED;
        _delegate->onClose(this);
        return;
    }
}

void WebSocket::send(const std::string& message) {
    if (_readyState != State::OPEN || !_connection) return;
    {
        std::lock_guard<std::mutex> lock(_connection->mutex);
        _connection->outgoing.emplace_back(kText, message);
    }
    _connection->wakeUp();
}

void WebSocket::send(const unsigned char* bytes, size_t length) {
    if (_readyState != State::OPEN || !_connection || (!bytes && length)) return;
    {
        std::lock_guard<std::mutex> lock(_connection->mutex);
        _connection->outgoing.emplace_back(kBinary, std::string(reinterpret_cast<const char*>(bytes), length));
    }
    _connection->wakeUp();
}

void WebSocket::close() {
    if (_readyState != State::CONNECTING && _readyState != State::OPEN) return;
    _readyState = State::CLOSING;
    if (!_connection) return;  // a failed start already has its close notification queued
    {
        std::lock_guard<std::mutex> lock(_connection->mutex);
        _connection->closeRequested = true;
    }
    _connection->wakeUp();
}

} // namespace network
} // namespace tavik2d
