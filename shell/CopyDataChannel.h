// The channel through which other processes of the same user send the simulator log lines: a
// local stream socket in the user's runtime folder, the counterpart of a window's copy-data
// message.
//
// A message is an 8-byte header -- the kind and the byte count, each a little-endian 32-bit
// unsigned integer -- followed by that many bytes. Every message is answered with one byte (1)
// once the window has handled it, so a sender can wait for it as it would for a sent message.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <functional>
#include <map>
#include <memory>
#include <string>

class CopyDataChannel {
public:
    // Messages larger than this end their connection.
    static constexpr size_t kMaxMessageBytes = 1 << 20;

    using Handler = std::function<void(unsigned kind, std::string bytes)>;

    // Listens at "<runtime folder>/tavik-simulator-<pid>.sock" with mode 0600. The runtime folder
    // is XDG_RUNTIME_DIR; a missing one, one owned by another user or one open to others leaves
    // the channel closed (logged). Connections of other users are refused.
    explicit CopyDataChannel(Handler handler);
    ~CopyDataChannel();
    CopyDataChannel(const CopyDataChannel&) = delete;
    CopyDataChannel& operator=(const CopyDataChannel&) = delete;

    bool isOpen() const { return listenFd >= 0; }
    const std::string& path() const { return socketPath; }

    // The socket path the channel of a process uses in a runtime folder.
    static std::string socketPathFor(const std::string& runtimeDir, long pid);

    // Takes every complete message off the front of a connection's received bytes and hands it
    // to deliver, which answers whether the connection is still there. False when the connection
    // is to end: a message too large, or deliver answered false.
    using Deliver = std::function<bool(unsigned kind, std::string bytes)>;
    static bool takeMessages(std::string& received, const Deliver& deliver);

private:
    struct Client {
        int fd = -1;
        std::string buffer;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    void accept();
    void read(int fd);
    void drop(int fd);

    Handler handler;
    std::string socketPath;
    int listenFd = -1;
    std::unique_ptr<QSocketNotifier> listenNotifier;
    std::map<int, Client> clients;
};
