// A web-socket client: ws:// and wss:// connections on a network thread of their own, with the
// delegate's notifications delivered on the main thread through the scheduler's main-thread queue.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavik2d {

class Scheduler;

namespace network {

// One connection. init starts it; from then on every notification arrives on the main thread,
// at the end of a frame, in this order: onOpen once the opening handshake succeeded, onMessage
// per message, then onError when the connection failed or broke the protocol, and onClose last,
// exactly once. Nothing is delivered after the socket is destroyed; destroying an open socket
// closes the connection without waiting for the server.
//
// wss:// connections check the server's certificate and name against the trusted certificates
// (the file SSL_CERT_FILE names, else the system's bundle); a server that fails the check, and
// any URL that is not a web-socket URL, fail with an error and a close notification.
class WebSocket {
public:
    enum class State : int { CONNECTING = 0, OPEN = 1, CLOSING = 2, CLOSED = 3 };
    enum class ErrorCode : int { TIME_OUT = 0, CONNECTION_FAILURE = 1, UNKNOWN = 2 };

    // One received message: its bytes (valid during the onMessage call), their count, and
    // whether it came as a binary message.
    struct Data {
        const char* bytes = nullptr;
        size_t len = 0;
        bool isBinary = false;
    };

    class Delegate {
    public:
        virtual ~Delegate();
        virtual void onOpen(WebSocket* socket) = 0;
        virtual void onMessage(WebSocket* socket, const Data& data) = 0;
        virtual void onClose(WebSocket* socket) = 0;
        virtual void onError(WebSocket* socket, const ErrorCode& error) = 0;
    };

    WebSocket();
    virtual ~WebSocket();

    // Starts connecting to the URL, offering the protocols in their order (none when null).
    // Returns false, and delivers an error and a close notification, when the URL or a protocol
    // cannot be used or the socket was started before. The delegate must outlive the socket.
    bool init(Delegate& delegate, const std::string& url,
              const std::vector<std::string>* protocols = nullptr);

    // A text message; ignored unless the socket is open.
    void send(const std::string& message);
    // A binary message of length bytes; ignored unless the socket is open.
    void send(const unsigned char* bytes, size_t length);
    // Starts the closing handshake (or abandons the connection attempt); onClose follows.
    void close();

    State getReadyState() const { return _readyState; }
    const std::string& getUrl() const { return _url; }
    // The sub-protocol the server chose, once open ("" when none).
    const std::string& getProtocol() const { return _protocol; }

    // How long connecting (address, connection and opening handshake) and the closing
    // handshake may take before the socket gives up, in seconds. Set before init.
    void setConnectTimeout(float seconds) { _connectTimeout = seconds; }
    void setCloseTimeout(float seconds) { _closeTimeout = seconds; }

    // What the network thread hands to the main thread, and what the two threads share.
    struct Event;
    struct Connection;

private:
    void post(Event event);
    void deliver(Event& event);

    Delegate* _delegate = nullptr;
    State _readyState = State::CONNECTING;
    std::string _url;
    std::string _protocol;
    float _connectTimeout = 30;
    float _closeTimeout = 5;
    bool _started = false;
    bool _closeNotified = false;
    Scheduler* _scheduler = nullptr;  // retained while the socket lives
    // Queued deliveries hold a weak reference: once the socket is gone they do nothing.
    std::shared_ptr<int> _alive;

    std::shared_ptr<Connection> _connection;
    std::thread _thread;
};

} // namespace network
} // namespace tavik2d
