// The engine's debug console: named commands run from text lines.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavik2d {

// Holds the console commands and serves them on a TCP port: a console thread accepts connections
// and runs each received line ("name arguments", ended by a newline) as a command on that
// thread, with the connection's descriptor; a command answers through sendToConnection. Lines
// naming no command get a short notice; "help" lists the commands and "exit" closes the connection
// (once what was answered before went out) unless commands of those names were added. A client
// that ends its input (shuts its writing side) is still a reader: its connection closes once the
// answers held for it (holdConnection) and owed to it (releaseConnection) went out, or once it
// has closed both ways. Answers never wait for their client: what its socket does not take at
// once waits in the console, which the console thread writes as the client reads; a client that
// leaves more than kMaxUnread bytes unread is cut off. The console serves at most so many
// connections at once (kMaxConnections unless set): a new one takes the place of the connection
// that has been idle longest (nothing unfinished received, nothing answered or to answer), or
// waits (unread, and those behind it) while none is idle. A line has a deadline as a whole: a
// client that takes longer than the line limit from a line's first byte to its newline (however
// the bytes trickle in), or sends a line longer than kMaxLineLength, is disconnected, and a
// waiting client takes its place. Each is logged.
class Console : public Ref {
public:
    // A command receives the connection's descriptor and the text after the command name.
    struct Command {
        std::string name;
        std::string help;
        std::function<void(int fd, const std::string& args)> callback;
    };

    // The answers a client may leave unread, beyond what its socket holds, before its connection
    // is closed.
    static constexpr size_t kMaxUnread = 16u << 20;
    // The longest line a client may send.
    static constexpr size_t kMaxLineLength = 1u << 20;
    static constexpr size_t kMaxConnections = 16;
    // How long a client may take over one line, from its first byte to its newline.
    static constexpr int kLineSeconds = 30;

    TV_CREATE_PLAIN(Console)
    Console() = default;
    ~Console() override;

    // A command of an existing name replaces it.
    void addCommand(const Command& cmd);
    void delCommand(const std::string& cmdName);
    bool hasCommand(const std::string& cmdName) const;
    // Runs the command named by the line's first word with the rest of the line; false when
    // there is none of that name.
    bool runCommandLine(int fd, const std::string& line);

    // Listens on the port (0: any free port) at the bind address (every interface when it is
    // empty) and starts the console thread; false when the port cannot be opened or the console
    // already listens. getPort() then gives the port bound.
    virtual bool listenOnTCP(int port);
    // Serves an already listening socket, which the console then owns; false for a descriptor
    // that is no listening socket. Serving ends when the socket is closed under the console.
    virtual bool listenOnFileDescriptor(int fd);
    // Ends the console thread and closes the listening socket and every connection.
    virtual void stop();
    bool isListening() const { return _listening; }
    void setBindAddress(const std::string& address) { _bindAddress = address; }
    const std::string& getBindAddress() const { return _bindAddress; }
    int getPort() const { return _port; }
    // Set before listening: the connections served at once (at least 1) and the seconds a client
    // may take over one line (at least 1).
    void setConnectionLimit(size_t connections) { _maxConnections = connections > 0 ? connections : 1; }
    void setLineLimit(int seconds) { _lineSeconds = seconds > 0 ? seconds : 1; }
    // Why the last listenOnTCP failed ("" after one that succeeded).
    const std::string& getListenError() const { return _listenError; }

    // Writes the text to the engine log.
    void log(const char* buf);

    // Connections are named by their descriptor and a serial number: a descriptor is reused by
    // the next connection once its own closes, the serial never. connectionSerial gives the
    // serial of the open connection on fd (0 when none is open there); a command that answers
    // later (from another thread) keeps it and answers through sendToConnection, which writes
    // only while that same connection is open, keeps it open until the bytes went out and never
    // waits for the client to read them.
    unsigned long long connectionSerial(int fd) const;
    // True while fd is the descriptor of one of the console's connections, also one that takes
    // no more answers but still writes what it was answered: nothing else may write to it.
    bool ownsDescriptor(int fd) const;
    bool sendToConnection(int fd, unsigned long long serial, const std::string& bytes);
    // How many times sendToConnection wrote to the connection (0 when it is not open).
    unsigned long long answersSent(int fd, unsigned long long serial) const;
    // A command that answers later holds its connection while its answer is on the way: a
    // client that ends its input after asking ("cmd\n", then its writing side shut) keeps the
    // connection open until every hold on it is released. holdConnection gives the serial held
    // (0 when no connection is open on fd: nothing is held); releaseConnection takes that serial
    // back. A command released with answerOwed (its handler ran without answering, and answers
    // later with the descriptor it kept) keeps the connection, and so its descriptor, open after
    // its input ended until one more answer went out on it, or until the client closed both
    // ways. "exit", a line past the limit and stop() close a connection whether or not it is held
    // or owed.
    unsigned long long holdConnection(int fd);
    void releaseConnection(int fd, unsigned long long serial, bool answerOwed = false);

protected:
    struct Connection {
        unsigned long long serial = 0;
        int holds = 0;
        int owed = 0;                 // answers owed by commands whose handlers did not answer
        unsigned long long sent = 0;  // answers written through sendToConnection
        bool inputEnded = false;      // no longer read: closed once nothing is held or owed
        bool retired = false;         // no answer reaches it any more: closed once unread is out
        bool failed = false;          // a write failed: what comes next is dropped
        std::string unread;           // answered bytes the socket has not taken yet, from unreadFrom on
        size_t unreadFrom = 0;        // (empty once all went out)
        bool done() const { return inputEnded && holds == 0 && owed == 0; }
    };

    void serve();
    // Runs one received line; false when the connection is to be closed.
    bool handleLine(int fd, const std::string& line);
    // Console thread: the console's own answer to the open connection on fd.
    void answer(int fd, const std::string& text);
    // Under _connectionsMutex: the bytes go out after the connection's unread ones, what the
    // socket takes now at once, the rest by the console thread.
    void queue(int fd, Connection& connection, const std::string& bytes);
    // Console thread, under _connectionsMutex: writes what the socket takes of the unread bytes.
    void flush(int fd, Connection& connection);
    // Console thread: the connection ends once its unread bytes went out ("exit"). True when it
    // closed at once.
    bool finish(int fd);
    // Console thread: forgets the connection and closes its descriptor.
    void closeConnection(int fd);
    // Console thread: the client's input ended. True when its connection closed; false when it
    // stays open for the answers still held or owed.
    bool endInput(int fd);
    // Under _connectionsMutex, from any thread: the connection is done with. No answer reaches it
    // any more; the console thread, once woken, writes what is left unread and closes its
    // descriptor, which it may still be polling.
    void retire(std::map<int, Connection>::iterator connection);
    void wake();

    // Commands are added on the main thread and run on the console thread.
    mutable std::mutex _commandsMutex;
    std::map<std::string, Command> _commands;
    std::string _bindAddress;
    size_t _maxConnections = kMaxConnections;
    int _lineSeconds = kLineSeconds;
    std::string _listenError;
    int _port = 0;
    bool _listening = false;
    int _listenFd = -1;
    int _wakeFds[2] = {-1, -1};  // written to wake the console thread (stop, a retired connection)
    std::atomic<bool> _stopping{false};
    std::thread _thread;
    // The open connections by descriptor (retired ones too, until their unread bytes went out); a
    // connection leaves it before it is closed.
    mutable std::mutex _connectionsMutex;
    std::map<int, Connection> _connections;
    unsigned long long _lastSerial = 0;
};

} // namespace tavik2d
