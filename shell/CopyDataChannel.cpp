// The local socket that carries (kind, bytes) messages from other processes to the window.
#include "shell/CopyDataChannel.h"

#include "engine/base/Log.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

uint32_t littleEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The folder must be the user's own and closed to everybody else.
bool isPrivateFolder(const std::string& dir, std::string& why) {
    struct stat info;
    if (dir.empty() || dir[0] != '/') {
        why = "no runtime folder (XDG_RUNTIME_DIR)";
        return false;
    }
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        why = "the runtime folder " + dir + " is missing";
        return false;
    }
    if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        why = "the runtime folder " + dir + " is not private to the user";
        return false;
    }
    return true;
}

// A termination signal would end the process without the destructor: the handler removes the
// socket file first. Only what is async-signal-safe happens in it.
char signalSocketPath[sizeof(sockaddr_un::sun_path)];
volatile sig_atomic_t signalSocketSet = 0;
const int kCleanedSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previousActions[sizeof kCleanedSignals / sizeof kCleanedSignals[0]];

void removeSocketOnSignal(int signal) {
    if (signalSocketSet) ::unlink(signalSocketPath);
    for (size_t i = 0; i < sizeof kCleanedSignals / sizeof kCleanedSignals[0]; ++i) {
        if (kCleanedSignals[i] != signal) continue;
        // Then whatever the signal did before: an earlier handler, or the default end.
        const struct sigaction& previous = previousActions[i];
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signal);
            return;
        }
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Sockets of this kind that nobody listens on any more: left by players that were killed (a
// SIGKILL leaves no chance to clean up). A socket someone still answers on is left alone, as is
// anything not a socket or not the user's own.
void removeAbandonedSockets(const std::string& dir) {
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    const std::string prefix = "tavik-simulator-";
    const std::string suffix = ".sock";
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string path = dir + "/" + name;
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid()) continue;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) continue;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        const bool abandoned = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                               errno == ECONNREFUSED;
        ::close(fd);
        if (abandoned && ::unlink(path.c_str()) == 0) tavik2d::log("SimulatorWin: removed the abandoned socket %s", path.c_str());
    }
    ::closedir(folder);
}

void installSignalCleanup(const std::string& path) {
    std::memcpy(signalSocketPath, path.c_str(), path.size() + 1);
    signalSocketSet = 1;
    for (size_t i = 0; i < sizeof kCleanedSignals / sizeof kCleanedSignals[0]; ++i) {
        ::sigaction(kCleanedSignals[i], nullptr, &previousActions[i]);
        // A signal the process ignores stays ignored.
        if (previousActions[i].sa_handler == SIG_IGN && !(previousActions[i].sa_flags & SA_SIGINFO)) continue;
        struct sigaction action {};
        action.sa_handler = removeSocketOnSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(kCleanedSignals[i], &action, nullptr);
    }
}

void removeSignalCleanup() {
    if (!signalSocketSet) return;
    for (size_t i = 0; i < sizeof kCleanedSignals / sizeof kCleanedSignals[0]; ++i)
        ::sigaction(kCleanedSignals[i], &previousActions[i], nullptr);
    signalSocketSet = 0;
}

} // namespace

std::string CopyDataChannel::socketPathFor(const std::string& runtimeDir, long pid) {
    return runtimeDir + "/tavik-simulator-" + std::to_string(pid) + ".sock";
}

CopyDataChannel::CopyDataChannel(Handler handler) : handler(std::move(handler)) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string dir = runtime ? runtime : "";
    std::string why;
    if (!isPrivateFolder(dir, why)) {
        tavik2d::log("SimulatorWin: no copy-data channel: %s", why.c_str());
        return;
    }
    removeAbandonedSockets(dir);
    const std::string path = socketPathFor(dir, ::getpid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        tavik2d::log("SimulatorWin: no copy-data channel: the path %s is too long", path.c_str());
        return;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        tavik2d::log("SimulatorWin: no copy-data channel: %s", std::strerror(errno));
        return;
    }
    ::unlink(path.c_str());  // a socket left behind by an earlier process of this pid
    // Created with mode 0600 from the start: no moment in which another user could connect.
    const mode_t previous = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::umask(previous);
    if (bound != 0 || ::listen(fd, 8) != 0) {
        tavik2d::log("SimulatorWin: no copy-data channel at %s: %s", path.c_str(), std::strerror(errno));
        ::close(fd);
        return;
    }
    listenFd = fd;
    socketPath = path;
    installSignalCleanup(path);
    listenNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(listenNotifier.get(), &QSocketNotifier::activated, [this]() { accept(); });
    tavik2d::log("SimulatorWin: copy-data channel at %s", path.c_str());
}

CopyDataChannel::~CopyDataChannel() {
    while (!clients.empty()) drop(clients.begin()->first);
    listenNotifier.reset();
    if (listenFd >= 0) {
        removeSignalCleanup();
        ::close(listenFd);
        ::unlink(socketPath.c_str());
    }
}

void CopyDataChannel::accept() {
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        Client& client = clients[fd];
        client.fd = fd;
        client.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(client.notifier.get(), &QSocketNotifier::activated, [this, fd]() { read(fd); });
    }
}

bool CopyDataChannel::takeMessages(std::string& received, const Deliver& deliver) {
    while (received.size() >= 8) {
        const uint32_t kind = littleEndian32(received.data());
        const uint32_t size = littleEndian32(received.data() + 4);
        if (size > kMaxMessageBytes) {
            tavik2d::log("SimulatorWin: a copy-data message of %u bytes is larger than %zu bytes, the most one may "
                         "hold; its connection is closed",
                         static_cast<unsigned>(size), kMaxMessageBytes);
            return false;
        }
        if (received.size() < 8 + size_t(size)) break;
        std::string bytes = received.substr(8, size);
        received.erase(0, 8 + size_t(size));
        if (!deliver(kind, std::move(bytes))) return false;
    }
    return true;
}

void CopyDataChannel::read(int fd) {
    auto found = clients.find(fd);
    if (found == clients.end()) return;
    auto deliver = [this, fd](unsigned kind, std::string bytes) {
        handler(kind, std::move(bytes));
        const char done = 1;
        return ::send(fd, &done, 1, MSG_NOSIGNAL) == 1;
    };
    // Messages are taken as they complete, so what waits is never more than one message: a
    // sender that keeps writing cannot grow it past the bound.
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
        if (count > 0) {
            found->second.buffer.append(chunk, static_cast<size_t>(count));
            if (!takeMessages(found->second.buffer, deliver)) {
                drop(fd);
                return;
            }
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (count < 0 && errno == EINTR) continue;
        // The peer is done; messages already complete were handled.
        break;
    }

    // Nothing more can come from a peer that closed its end.
    char probe;
    const ssize_t peek = ::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peek == 0 || (peek < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) drop(fd);
}

void CopyDataChannel::drop(int fd) {
    auto found = clients.find(fd);
    if (found == clients.end()) return;
    found->second.notifier.reset();
    ::close(fd);
    clients.erase(found);
}
