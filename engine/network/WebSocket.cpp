// A web-socket client on libwebsockets: the network thread (address look-up, then one library
// context that connects, shakes hands, speaks TLS for wss:// and frames the messages) and the
// main-thread side that hands its notifications to the delegate.
#include "engine/network/WebSocket.h"

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Stage.h"
#include "engine/base/Timer.h"
#include "engine/network/WebSocketUrl.h"

#include <libwebsockets.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>

namespace tavik2d {
namespace network {

using Clock = std::chrono::steady_clock;

namespace {

// The largest message the socket takes; a bigger one closes the connection.
constexpr size_t kMaxMessage = 64u << 20;
// The room the library keeps for a handshake's header lines, and how much of it the URL's host and
// target and the offered protocols may take (the other lines are short). The library gives up on
// a handshake that runs out of room without freeing what the connection made, so a longer one
// is refused before it starts.
constexpr unsigned short kHandshakeHeaderSpace = 16384;
constexpr size_t kMaxHandshakeText = 8192;
// The name of the socket's one local protocol handler; the protocols offered to the server are
// sent apart from it.
const char* const kHandlerName = "tavik-websocket";

// Trusted certificates for wss://: the file OpenSSL's own variable names, else Debian's bundle
// of the system's trusted certificates.
const char* trustedCertificates() {
    const char* file = std::getenv("SSL_CERT_FILE");
    return file && *file ? file : "/etc/ssl/certs/ca-certificates.crt";
}

void logLibraryLine(int, const char* line) {
    std::string text(line ? line : "");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    log("[WebSocket] %s", text.c_str());
}

// The library logs its own errors through ours and keeps quiet otherwise.
void routeLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { lws_set_log_level(LLL_ERR, logLibraryLine); });
}

lws_usec_t microseconds(float seconds) {
    return static_cast<lws_usec_t>(std::max(0.f, seconds) * 1e6f);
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
    websocket::Url url;
    std::vector<std::string> protocols;
    float connectTimeout = 30;
    float closeTimeout = 5;
    std::function<void(Event)> post;

    // Shared with the main thread (and the address look-up) under the mutex.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<bool, std::string>> outgoing;  // (binary, bytes)
    bool closeRequested = false;
    bool stop = false;
    lws_context* context = nullptr;  // while the network thread runs one
    bool resolved = false;
    std::string address;  // numeric, once resolved
    std::string resolveError;

    // Tells the network thread that something above changed. Call with the mutex held.
    void wakeLocked() {
        if (context) lws_cancel_service(context);
        changed.notify_all();
    }
};

namespace {

// The network side of one connection, run on the socket's thread.
class Session {
public:
    explicit Session(WebSocket::Connection& c) : c(c) {
        _connectTimer.session = this;
        _closeTimer.session = this;
    }

    void run() {
        const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(c.connectTimeout * 1000));
        if (!resolve(deadline)) return;
        routeLibraryLog();

        lws_protocols protocols[2];
        std::memset(protocols, 0, sizeof protocols);
        protocols[0].name = kHandlerName;
        protocols[0].callback = &Session::callback;
        protocols[0].rx_buffer_size = 65536;

        lws_context_creation_info info;
        std::memset(&info, 0, sizeof info);
        info.port = CONTEXT_PORT_NO_LISTEN;
        info.protocols = protocols;
        info.gid = -1;
        info.uid = -1;
        info.user = this;
        info.fd_limit_per_thread = 16;
        info.max_http_header_data = kHandshakeHeaderSpace;
        // Our own timers decide; the library's must not come first.
        info.timeout_secs = static_cast<unsigned>(std::max(c.connectTimeout, c.closeTimeout)) + 30;
        info.connect_timeout_secs = info.timeout_secs;
        if (c.url.secure) {
            info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
            info.client_ssl_ca_filepath = trustedCertificates();
        }
        lws_context* context = lws_create_context(&info);
        if (!context) {
            fail(WebSocket::ErrorCode::CONNECTION_FAILURE, "cannot start the connection");
            return;
        }
        {
            std::lock_guard<std::mutex> lock(c.mutex);
            c.context = context;
        }

        const std::string hostHeader = c.url.hostHeader();
        std::string offered;
        for (size_t i = 0; i < c.protocols.size(); ++i) offered += (i ? ", " : "") + c.protocols[i];
        lws_client_connect_info ci;
        std::memset(&ci, 0, sizeof ci);
        ci.context = context;
        ci.address = c.address.c_str();
        ci.port = c.url.port;
        ci.path = c.url.target.c_str();
        ci.host = hostHeader.c_str();
        ci.protocol = offered.empty() ? nullptr : offered.c_str();
        ci.local_protocol_name = kHandlerName;
        ci.ietf_version_or_minus_one = -1;
        ci.ssl_connection = c.url.secure ? LCCSCF_USE_SSL : 0;
        ci.pwsi = &_wsi;

        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        lws_sul_schedule(context, 0, &_connectTimer.sul, &Session::onConnectDeadline, std::max<lws_usec_t>(left, 0));
        requests();  // a close or stop that came during the look-up
        if (!_ended && !lws_client_connect_via_info(&ci) && !_ended)
            fail(WebSocket::ErrorCode::CONNECTION_FAILURE, "cannot connect to the server");
        while (!_ended)
            if (lws_service(context, 0) < 0 && !_ended) fail(WebSocket::ErrorCode::UNKNOWN, "the connection broke");

        lws_sul_cancel(&_connectTimer.sul);
        lws_sul_cancel(&_closeTimer.sul);
        {
            std::lock_guard<std::mutex> lock(c.mutex);
            c.context = nullptr;
        }
        lws_context_destroy(context);  // closes what is still open; its callbacks see _ended
    }

private:
    // A timer of the library's that knows its session.
    struct Timer {
        lws_sorted_usec_list_t sul{};  // first: the library hands back a pointer to it
        Session* session = nullptr;
    };

    // The address look-up runs on a thread of its own that nobody waits for, so that a slow name
    // server never holds up closing or destroying a socket. False when the session ends here.
    bool resolve(Clock::time_point deadline) {
        const std::string port = std::to_string(c.url.port);
        if (numericAddress(c.url.host, port, AI_NUMERICHOST | AI_NUMERICSERV, c.address)) return true;
        auto* connection = &c;
        auto keep = std::make_shared<std::pair<std::mutex, bool>>();  // (guard, session gone)
        std::thread([connection, keep, host = c.url.host, port] {
            std::string address, error;
            if (!numericAddress(host, port, AI_NUMERICSERV | AI_ADDRCONFIG, address, &error)) address.clear();
            std::lock_guard<std::mutex> gone(keep->first);
            if (keep->second) return;
            std::lock_guard<std::mutex> lock(connection->mutex);
            connection->address = address;
            connection->resolveError = error;
            connection->resolved = true;
            connection->wakeLocked();
        }).detach();

        std::unique_lock<std::mutex> lock(c.mutex);
        const bool ready = c.changed.wait_until(lock, deadline, [&] { return c.resolved || c.stop || c.closeRequested; });
        const bool stop = c.stop, abandoned = c.closeRequested, resolved = c.resolved;
        const std::string error = c.resolveError;
        lock.unlock();
        {
            // From here on the look-up no longer writes into the connection.
            std::lock_guard<std::mutex> gone(keep->first);
            keep->second = true;
        }
        if (stop) return false;
        if (abandoned) {
            post({WebSocket::Event::Close});
            return false;
        }
        if (!ready) {
            fail(WebSocket::ErrorCode::TIME_OUT, "timed out while connecting");
            return false;
        }
        if (!resolved || c.address.empty()) {
            fail(WebSocket::ErrorCode::CONNECTION_FAILURE, "cannot resolve the host: " + error);
            return false;
        }
        return true;
    }

    static bool numericAddress(const std::string& host, const std::string& port, int flags, std::string& out,
                               std::string* error = nullptr) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = flags;
        addrinfo* list = nullptr;
        const int failed = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
        if (failed || !list) {
            if (error) *error = ::gai_strerror(failed);
            if (list) ::freeaddrinfo(list);
            return false;
        }
        char text[NI_MAXHOST];
        const bool ok = ::getnameinfo(list->ai_addr, list->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0;
        ::freeaddrinfo(list);
        if (ok) out = text;
        return ok;
    }

    void post(WebSocket::Event event) {
        if (event.kind == WebSocket::Event::Close) {
            if (_closePosted) return;
            _closePosted = true;
        }
        c.post(std::move(event));
    }

    void end() { _ended = true; }

    void fail(WebSocket::ErrorCode code, const std::string& reason) {
        if (_ended) return;
        WebSocket::Event error{WebSocket::Event::Error};
        error.error = code;
        error.data = reason;
        post(error);
        post({WebSocket::Event::Close});
        end();
    }

    // What the main thread asked for since the last look.
    void requests() {
        bool stop, close, sending;
        {
            std::lock_guard<std::mutex> lock(c.mutex);
            stop = c.stop;
            close = c.closeRequested;
            sending = !c.outgoing.empty();
        }
        if (_ended) return;
        if (stop) {
            // An open connection tells the server it is going away; anything else just ends.
            if (_open && _wsi) lws_callback_on_writable(_wsi);
            else end();
            return;
        }
        if (!_open) {
            if (close) {  // abandoned while connecting: only the close is told
                post({WebSocket::Event::Close});
                end();
            }
            return;
        }
        if ((close && !_closeSent) || sending) lws_callback_on_writable(_wsi);
    }

    void established(lws* wsi) {
        _wsi = wsi;
        char chosen[256];
        const int n = lws_hdr_copy(wsi, chosen, sizeof chosen, WSI_TOKEN_PROTOCOL);
        const std::string protocol = n > 0 ? std::string(chosen, static_cast<size_t>(n)) : "";
        if (!protocol.empty() && std::find(c.protocols.begin(), c.protocols.end(), protocol) == c.protocols.end()) {
            fail(WebSocket::ErrorCode::CONNECTION_FAILURE, "the server chose a protocol that was not offered");
            return;
        }
        lws_sul_cancel(&_connectTimer.sul);
        _open = true;
        WebSocket::Event open{WebSocket::Event::Open};
        open.data = protocol;
        post(open);
        requests();
    }

    int receive(lws* wsi, const void* in, size_t len) {
        if (!_inMessage) {
            _message.clear();
            _binary = lws_frame_is_binary(wsi);
            _inMessage = true;
        }
        if (_message.size() + len > kMaxMessage) {
            fail(WebSocket::ErrorCode::UNKNOWN, "the server sent a message that is too big");
            lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, nullptr, 0);
            return -1;
        }
        _message.append(static_cast<const char*>(in), len);
        if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) {
            WebSocket::Event message{WebSocket::Event::Message};
            message.data.swap(_message);
            message.binary = _binary;
            _inMessage = false;
            post(std::move(message));
        }
        return 0;
    }

    int writeable(lws* wsi) {
        std::unique_lock<std::mutex> lock(c.mutex);
        if (c.stop) {
            lock.unlock();
            lws_close_reason(wsi, LWS_CLOSE_STATUS_GOINGAWAY, nullptr, 0);
            end();
            return -1;  // the library sends the close frame as it drops the connection
        }
        if (_closeSent) return 0;
        if (!c.outgoing.empty()) {
            std::pair<bool, std::string> message = std::move(c.outgoing.front());
            c.outgoing.pop_front();
            const bool more = !c.outgoing.empty() || c.closeRequested;
            lock.unlock();
            std::vector<unsigned char> buffer(LWS_PRE + message.second.size());
            std::memcpy(buffer.data() + LWS_PRE, message.second.data(), message.second.size());
            const int written = lws_write(wsi, buffer.data() + LWS_PRE, message.second.size(),
                                          message.first ? LWS_WRITE_BINARY : LWS_WRITE_TEXT);
            if (written < static_cast<int>(message.second.size())) {
                fail(WebSocket::ErrorCode::CONNECTION_FAILURE, "the connection broke");
                return -1;
            }
            if (more) lws_callback_on_writable(wsi);
            return 0;
        }
        if (c.closeRequested) {
            lock.unlock();
            _closeSent = true;
            lws_sul_schedule(lws_get_context(wsi), 0, &_closeTimer.sul, &Session::onCloseDeadline,
                             microseconds(c.closeTimeout));
            lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
            return -1;  // the library sends the close frame and waits for the server's
        }
        return 0;
    }

    static Session* of(lws* wsi) { return static_cast<Session*>(lws_context_user(lws_get_context(wsi))); }

    static int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
        Session* s = of(wsi);
        if (!s) return 0;
        switch (reason) {
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            s->fail(WebSocket::ErrorCode::CONNECTION_FAILURE,
                    in ? std::string("cannot connect: ") + static_cast<const char*>(in) : "cannot connect");
            return 0;
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            if (!s->_ended) s->established(wsi);
            return s->_ended ? -1 : 0;
        case LWS_CALLBACK_CLIENT_RECEIVE:
            return s->_ended ? -1 : s->receive(wsi, in, len);
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            return s->_ended ? -1 : s->writeable(wsi);
        case LWS_CALLBACK_CLIENT_CLOSED:
            if (!s->_ended) {
                s->post({WebSocket::Event::Close});  // the server closed, with or without a handshake
                s->end();
            }
            return 0;
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
            s->requests();
            return 0;
        default:
            return lws_callback_http_dummy(wsi, reason, user, in, len);
        }
    }

    static void onConnectDeadline(lws_sorted_usec_list_t* sul) {
        Session* s = reinterpret_cast<Timer*>(sul)->session;
        if (!s->_open) s->fail(WebSocket::ErrorCode::TIME_OUT, "timed out while connecting");
    }

    static void onCloseDeadline(lws_sorted_usec_list_t* sul) {
        Session* s = reinterpret_cast<Timer*>(sul)->session;
        if (s->_ended) return;
        s->post({WebSocket::Event::Close});  // the server never answered our close
        s->end();
    }

    WebSocket::Connection& c;
    lws* _wsi = nullptr;
    Timer _connectTimer;
    Timer _closeTimer;
    bool _open = false;
    bool _closeSent = false;
    bool _closePosted = false;
    bool _ended = false;
    bool _inMessage = false;
    bool _binary = false;
    std::string _message;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The main-thread side

WebSocket::WebSocket() : _alive(std::make_shared<int>(0)) {}

WebSocket::~WebSocket() {
    _alive.reset();
    if (_connection) {
        std::lock_guard<std::mutex> lock(_connection->mutex);
        _connection->stop = true;
        _connection->wakeLocked();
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
    _scheduler = Stage::get()->getScheduler();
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
    if (!websocket::parseUrl(url, connection->url)) return failNow("the URL is not a ws:// or wss:// URL");
    if (protocols) {
        for (const std::string& protocol : *protocols) {
            if (!websocket::isToken(protocol)) return failNow("a protocol name is not a valid token");
            connection->protocols.push_back(protocol);
        }
    }
    size_t handshakeText = connection->url.hostHeader().size() + connection->url.target.size();
    for (const std::string& protocol : connection->protocols) handshakeText += protocol.size() + 2;
    if (handshakeText > kMaxHandshakeText) return failNow("the URL and protocols are too long for a handshake");
    connection->connectTimeout = _connectTimeout;
    connection->closeTimeout = _closeTimeout;
    // The thread ends before the socket releases the scheduler, so it may post to it.
    Scheduler* scheduler = _scheduler;
    std::weak_ptr<int> alive = _alive;
    connection->post = [scheduler, alive, this](Event event) {
        // Shared, not copied: the queue copies its functions, and a message may be large.
        auto shared = std::make_shared<Event>(std::move(event));
        scheduler->performFunctionInTavikThread([alive, this, shared]() {
            if (alive.lock()) deliver(*shared);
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
    std::lock_guard<std::mutex> lock(_connection->mutex);
    _connection->outgoing.emplace_back(false, message);
    _connection->wakeLocked();
}

void WebSocket::send(const unsigned char* bytes, size_t length) {
    if (_readyState != State::OPEN || !_connection || (!bytes && length)) return;
    std::lock_guard<std::mutex> lock(_connection->mutex);
    _connection->outgoing.emplace_back(true, std::string(reinterpret_cast<const char*>(bytes), length));
    _connection->wakeLocked();
}

void WebSocket::close() {
    if (_readyState != State::CONNECTING && _readyState != State::OPEN) return;
    _readyState = State::CLOSING;
    if (!_connection) return;  // a failed start already has its close notification queued
    std::lock_guard<std::mutex> lock(_connection->mutex);
    _connection->closeRequested = true;
    _connection->wakeLocked();
}

} // namespace network
} // namespace tavik2d
