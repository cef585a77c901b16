// The file-push server: receives the files an IDE pushes and writes them under the write
// directory, answering one result per file.
#include "lib/runtime/FileServer.h"

#include "engine/app/Director.h"
#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "lib/runtime/RuntimeSupport.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Content arrives through one staging buffer of this size per connection.
constexpr size_t kStagingSize = 1 << 20;
// Decompressed content is written in pieces of this size.
constexpr size_t kInflatePiece = 256 << 10;
// Deflate never expands data by more than this factor (plus a few bytes of framing), so a
// declared decoded size beyond it cannot be true.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr char kFileInfoKey[] = "fileinfo";

uint16_t readLittle16(const unsigned char* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

void writeLittle16(char* bytes, uint16_t value) {
    bytes[0] = static_cast<char>(value & 0xff);
    bytes[1] = static_cast<char>(value >> 8);
}

int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int pollMilliseconds(int seconds) { return seconds <= 0 || seconds > INT_MAX / 1000 ? -1 : seconds * 1000; }

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// Writes all the bytes; false (errno set) when the file takes them not.
bool writeWhole(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A pushed name on the disk: the folder that holds it, reached from the write directory one name
// at a time without following a link (a link on the way, to wherever it points, ends the walk),
// and the last name in that folder.
struct PushedPath {
    int folder = -1;
    std::string leaf;
    PushedPath() = default;
    PushedPath(const PushedPath&) = delete;
    PushedPath& operator=(const PushedPath&) = delete;
    ~PushedPath() {
        if (folder >= 0) ::close(folder);
    }
};

// 0, or the error that ends the walk (EACCES for a name that leaves by its text). With
// `makeFolders`, the missing folders on the way are made, the write directory too.
int reachPushedPath(const std::string& writePath, const std::string& name, bool makeFolders, PushedPath& out) {
    if (!isSafeRelativeName(name)) return EACCES;
    if (makeFolders) makeDirectories(writePath);  // a failure shows at the open
    int folder = ::open(writePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return errno;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    if (parts.empty()) {
        ::close(folder);
        return EISDIR;
    }
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const char* part = parts[i].c_str();
        int next = ::openat(folder, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && makeFolders) {
            if (::mkdirat(folder, part, 0755) == 0 || errno == EEXIST)
                next = ::openat(folder, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        const int error = errno;
        ::close(folder);
        if (next < 0) return error;
        folder = next;
    }
    out.folder = folder;
    out.leaf = parts.back();
    return 0;
}

// Inflates one zlib stream into at most `room` bytes, piece by piece, as zlib's uncompress does
// into a buffer of that size: its status is then Z_OK, Z_BUF_ERROR (the stream holds more) or
// Z_DATA_ERROR (a damaged or incomplete stream). Bytes after the stream's end are ignored.
class Inflater {
public:
    explicit Inflater(uint64_t room) : room(room), piece(kInflatePiece) {
        if (inflateInit(&stream) != Z_OK) status = Z_MEM_ERROR;
    }
    ~Inflater() { inflateEnd(&stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    void feed(const char* data, size_t size, const std::function<void(const char*, size_t)>& out) {
        if (status != Z_OK || ended) return;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = static_cast<uInt>(size);
        while (stream.avail_in > 0) {
            const uInt give = static_cast<uInt>(std::min<uint64_t>(piece.size(), room));
            stream.next_out = reinterpret_cast<Bytef*>(piece.data());
            stream.avail_out = give;
            const int result = inflate(&stream, Z_NO_FLUSH);
            const uInt made = give - stream.avail_out;
            room -= made;
            if (made) out(piece.data(), made);
            if (result == Z_STREAM_END) {
                ended = true;
                return;
            }
            if (result == Z_BUF_ERROR) {  // no progress: no room left, or the input is used up
                if (room == 0) status = Z_BUF_ERROR;
                return;
            }
            if (result != Z_OK) {
                status = result == Z_NEED_DICT ? Z_DATA_ERROR : result;
                return;
            }
        }
    }
    int finish() const {
        if (status != Z_OK || ended) return status;
        return room == 0 ? Z_BUF_ERROR : Z_DATA_ERROR;
    }

private:
    z_stream stream{};
    uint64_t room;
    int status = Z_OK;
    bool ended = false;
    std::vector<char> piece;
};

enum class Wait { ready, closed, stalled };

// Waits for the socket to be readable (or writable): without end when `seconds` is not positive.
Wait waitFor(int fd, short events, int seconds) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, pollMilliseconds(seconds));
        if (n > 0) return Wait::ready;
        if (n == 0) return Wait::stalled;
        if (errno != EINTR) return Wait::closed;
    }
}

} // namespace

bool isSafeRelativeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // a drive path
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

bool makeDirectories(const std::string& path) {
    std::string text = path;
    if (text.empty() || text.back() != '/') text += '/';
    for (size_t at = 1; at < text.size(); ++at) {
        if (text[at] != '/') continue;
        const std::string prefix = text.substr(0, at);
        struct stat info {};
        if (::stat(prefix.c_str(), &info) == 0) continue;
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
            std::perror("mkdir error");
            return false;
        }
    }
    return true;
}

// One upload connection: its socket, closed by its own thread when it ends (under the sessions'
// lock, so that making room never shuts down a descriptor given to someone else).
struct FileServer::Session {
    explicit Session(int fd) : socket(fd) {}
    int socket;
    std::thread thread;
    std::atomic<bool> busy{false};  // in the middle of a packet or of sending a result
    std::atomic<int64_t> idleSince{nowMilliseconds()};
    std::atomic<bool> finished{false};
    bool dropped = false;  // under sessionsLock: shut down by the server
    std::vector<char> staging;
};

// What one connection has pushed, against the push's bounds.
struct FileServer::Push {
    uint64_t files = 0;
    uint64_t bytes = 0;
    std::string skipName;  // the file whose further packets are dropped after a failure
};

namespace {

FileServer* sharedServer = nullptr;

} // namespace

FileServer* FileServer::getInstance() {
    std::string path = tavik2d::FileUtils::getInstance()->getWritablePath() + kPushFolderName;
    replaceEachOccurrence(path, "\\", "/");
    if (!sharedServer) {
        sharedServer = new FileServer(path);
    } else if (!sharedServer->isListening() && sharedServer->writePath != withSlash(path)) {
        // Another project's writable folder: its pushed files and their list are its own.
        tavik2d::Director::getInstance()->getScheduler()->unschedule(kFileInfoKey, sharedServer);
        sharedServer->writePath = withSlash(path);
        std::lock_guard<std::mutex> lock(sharedServer->fileInfoLock);
        sharedServer->fileInfo.SetObject();
    }
    return sharedServer;
}

void FileServer::destroyInstance() {
    delete sharedServer;
    sharedServer = nullptr;
}

FileServer::FileServer(const std::string& path) : writePath(withSlash(path)) { fileInfo.SetObject(); }

FileServer::~FileServer() {
    stop();
    tavik2d::Director::getInstance()->getScheduler()->unschedule(kFileInfoKey, this);
}

// ---------------------------------------------------------------------------------------------
// Listening, accepting and stopping

bool FileServer::listenOnPort(int port) {
    if (listenSocket != -1) return false;
    const std::string bindAddress = runtimeBindAddress();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // An address that does not parse binds nothing rather than every interface.
    if (port < 0 || port > 65535 || inet_pton(AF_INET, bindAddress.c_str(), &address.sin_addr) != 1) {
        std::fprintf(stderr, "net_listen error for %s:%d: not an IPv4 address and port\n", bindAddress.c_str(), port);
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("net_listen:");
        return false;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        std::perror("net_listen:");
        ::close(fd);
        return false;
    }

    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort = ntohs(address.sin_port);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof text))
        tavik2d::log("Console: listening on  %s : %d", text, boundPort);
    else
        std::perror("inet_ntop");

    listenSocket = fd;
    stopping = false;
    try {
        acceptThread = std::thread(&FileServer::acceptLoop, this);
    } catch (const std::system_error& error) {
        tavik2d::log("FileServer: no thread to accept with: %s", error.what());
        ::close(listenSocket);
        listenSocket = -1;
        boundPort = 0;
        return false;
    }
    return true;
}

void FileServer::acceptLoop() {
    while (!stopping) {
        const int fd = ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (stopping) break;
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors or memory for now: the connection waits in the backlog.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            break;  // the listening socket was shut down, or fails for good
        }
        std::lock_guard<std::mutex> lock(sessionsLock);
        for (auto it = sessions.begin(); it != sessions.end();) {
            if ((*it)->finished) {
                (*it)->thread.join();
                it = sessions.erase(it);
            } else {
                ++it;
            }
        }
        if (stopping || !makeRoom()) {
            ::close(fd);
            continue;
        }
        auto session = std::make_unique<Session>(fd);
        Session* served = session.get();
        try {
            served->thread = std::thread([this, served] { serveConnection(*served); });
        } catch (const std::system_error& error) {
            tavik2d::log("FileServer: no thread to serve a connection with: %s", error.what());
            ::close(fd);
            continue;
        }
        sessions.push_back(std::move(session));
    }
}

bool FileServer::makeRoom() {
    size_t open = 0;
    Session* idlest = nullptr;
    for (const auto& session : sessions) {
        if (session->dropped || session->socket < 0) continue;
        ++open;
        // Bytes waiting unread begin a packet the thread has yet to see.
        int waiting = 0;
        if (session->busy || (::ioctl(session->socket, FIONREAD, &waiting) == 0 && waiting > 0)) continue;
        if (!idlest || session->idleSince < idlest->idleSince) idlest = session.get();
    }
    if (open < limits.connections) {
        fullLogged = false;
        return true;
    }
    if (!fullLogged) {
        tavik2d::log("FileServer: %zu upload connections are open, the most served at once; a new one takes the "
                     "place of the one that waited longest between packets, or is refused while all are busy",
                     open);
        fullLogged = true;
    }
    if (!idlest) return false;
    idlest->dropped = true;
    ::shutdown(idlest->socket, SHUT_RDWR);
    return true;
}

void FileServer::stop() {
    stopping = true;
    // Wakes the accepting thread; then every connection's thread, blocked in a receive or a send.
    if (listenSocket != -1) ::shutdown(listenSocket, SHUT_RDWR);
    if (acceptThread.joinable()) acceptThread.join();
    std::list<std::unique_ptr<Session>> ending;
    {
        std::lock_guard<std::mutex> lock(sessionsLock);
        for (const auto& session : sessions) {
            session->dropped = true;
            if (session->socket >= 0) ::shutdown(session->socket, SHUT_RDWR);
        }
        ending.swap(sessions);
        fullLogged = false;
    }
    for (const auto& session : ending) session->thread.join();
    if (listenSocket != -1) ::close(listenSocket);
    listenSocket = -1;
    boundPort = 0;
    stopping = false;
}

// ---------------------------------------------------------------------------------------------
// A connection's thread

void FileServer::serveSocket(int fd) {
    Session session(fd);
    serveConnection(session);
}

void FileServer::serveConnection(Session& session) {
    session.staging.resize(kStagingSize);
    Push push;
    while (!stopping && servePacket(session, push)) {
    }
    session.staging = std::vector<char>();
    {
        std::lock_guard<std::mutex> lock(sessionsLock);
        ::close(session.socket);
        session.socket = -1;
    }
    session.finished = true;
}

// Reads and writes one packet; false when the connection is to end.
bool FileServer::servePacket(Session& session, Push& push) {
    const int fd = session.socket;
    char* const staging = session.staging.data();
    const int stall = limits.stallSeconds;

    // Between packets a client may wait as long as it likes (while no other needs its place);
    // once a packet has begun, it may stop for the stall limit at most.
    session.busy = false;
    session.idleSince = nowMilliseconds();
    if (waitFor(fd, POLLIN, 0) != Wait::ready) return false;
    session.busy = true;
    bool stalled = false;
    auto receive = [&](void* into, size_t length) {
        auto* bytes = static_cast<char*>(into);
        while (length > 0) {
            const Wait wait = waitFor(fd, POLLIN, stall);
            if (wait == Wait::stalled) stalled = true;
            if (wait != Wait::ready) return false;
            const ssize_t n = ::recv(fd, bytes, length, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;  // closed by the peer, or failed: never counted as data
            bytes += n;
            length -= static_cast<size_t>(n);
        }
        return true;
    };
    auto ended = [&] {
        if (stalled)
            tavik2d::log("FileServer: a client stopped for %d s in the middle of a packet; its connection is closed",
                         stall);
        return false;
    };
    // Receives `length` content bytes into the staging buffer piece by piece and hands each on.
    auto receiveContent = [&](uint64_t length, const std::function<void(const char*, size_t)>& take) {
        while (length != 0) {
            const size_t step = static_cast<size_t>(std::min<uint64_t>(length, kStagingSize));
            if (!receive(staging, step)) return false;
            if (take) take(staging, step);
            length -= step;
        }
        return true;
    };

    char marker[kRuntimeSendMarkerLength];
    if (!receive(marker, sizeof marker)) return ended();
    if (std::memcmp(marker, kRuntimeSendMarker, kRuntimeSendMarkerLength) != 0) return true;

    unsigned char prefix[4];
    if (!receive(prefix, sizeof prefix)) return ended();
    const uint16_t headerLength = readLittle16(prefix + 2);  // the protocol number is ignored
    if (!receive(staging, headerLength)) return ended();

    runtime::FileSendProtos header;
    header.ParsePartialFromString(std::string(staging, headerLength));  // missing fields keep their defaults
    const std::string name = header.filename();
    const bool first = header.packetindex() == 1;
    const uint64_t contentLength = header.contentlength();
    const bool compressed = header.compresstype() == runtime::FileSendProtos::ZLIB_COMPRESS;
    const uint64_t declared = header.decodedlength();

    if (contentLength > limits.fileBytes) {
        // Refused at its header: the declared length cannot be trusted to find the next packet,
        // and a sender that declares more than it sends would wait for an answer forever. The
        // answer goes out first; then the connection closes.
        tavik2d::log("FileServer: a packet of %s declares %llu bytes, more than a file may hold (%llu); its "
                     "connection is closed",
                     name.c_str(), static_cast<unsigned long long>(contentLength),
                     static_cast<unsigned long long>(limits.fileBytes));
        sendResult(session, name, runtime::FileSendComplete::RECV_ERROR, EFBIG);
        return false;
    }
    if (first) {
        push.skipName.clear();
    } else if (name == push.skipName) {
        return receiveContent(contentLength, nullptr) || ended();
    }
    // The packet's content is read (and dropped) before its result goes out.
    auto refuse = [&](int result, int errorNumber) {
        push.skipName = name;
        if (!receiveContent(contentLength, nullptr)) return ended();
        return sendResult(session, name, result, errorNumber);
    };

    if (compressed) {
        // The declared size bounds what the content may decompress to; one above the file's
        // bound, or one no zlib stream of this length can reach, is refused unread.
        if (declared > limits.fileBytes) {
            tavik2d::log("FileServer: %s declares %llu decompressed bytes, more than a file may hold (%llu)",
                         name.c_str(), static_cast<unsigned long long>(declared),
                         static_cast<unsigned long long>(limits.fileBytes));
            return refuse(runtime::FileSendComplete::UNCOMPRESS_ERROR, Z_MEM_ERROR);
        }
        if (declared > contentLength * kMaxInflateRatio + kMaxInflateRatio)
            return refuse(runtime::FileSendComplete::UNCOMPRESS_ERROR, Z_DATA_ERROR);
    }
    // What one connection may push: so many files, so many bytes. A push past either ends.
    const uint64_t incoming = compressed ? declared : contentLength;
    if ((first && push.files >= limits.pushFiles) || incoming > limits.pushBytes - std::min(push.bytes, limits.pushBytes)) {
        tavik2d::log("FileServer: a push may bring at most %llu files and %llu bytes; %s is refused and the "
                     "connection closed",
                     static_cast<unsigned long long>(limits.pushFiles), static_cast<unsigned long long>(limits.pushBytes),
                     name.c_str());
        sendResult(session, name, runtime::FileSendComplete::RECV_ERROR, EDQUOT);
        return false;
    }
    if (first) ++push.files;

    if (!isSafeRelativeName(name)) return refuse(runtime::FileSendComplete::FOPEN_ERROR, EACCES);

    {
        std::lock_guard<std::mutex> lock(currentFileLock);
        currentFile = name;
    }
    PushedPath path;
    if (const int error = reachPushedPath(writePath, name, true, path))
        return refuse(runtime::FileSendComplete::FOPEN_ERROR, error);

    // A first packet goes into a new file of its own, which replaces the old one once it is
    // whole; a later packet is appended, and what it added is taken back should it fail.
    std::string staged;
    int file = -1;
    uint64_t before = 0;
    if (first) {
        static thread_local std::mt19937 random{std::random_device{}()};
        for (int tries = 0; file < 0 && tries < 16; ++tries) {
            char text[32];
            std::snprintf(text, sizeof text, ".push-%08x", static_cast<unsigned>(random()));
            staged = text;
            file = ::openat(path.folder, staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (file < 0 && errno != EEXIST) break;
        }
    } else {
        file = ::openat(path.folder, path.leaf.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        struct stat info {};
        if (file >= 0 && ::fstat(file, &info) == 0) before = static_cast<uint64_t>(info.st_size);
    }
    if (file < 0) return refuse(runtime::FileSendComplete::FOPEN_ERROR, errno);
    bool open = true;
    auto discard = [&] {
        if (!first && open && ::ftruncate(file, static_cast<off_t>(before)) != 0)
            tavik2d::log("FileServer: what a failed packet added to %s cannot be taken back", name.c_str());
        if (open) ::close(file);
        open = false;
        if (first) ::unlinkat(path.folder, staged.c_str(), 0);
    };
    if (incoming > limits.fileBytes - std::min(before, limits.fileBytes)) {
        tavik2d::log("FileServer: %s would grow past %llu bytes, the most a file may hold; it is refused", name.c_str(),
                     static_cast<unsigned long long>(limits.fileBytes));
        discard();
        return refuse(runtime::FileSendComplete::FWRITE_ERROR, EFBIG);
    }

    int writeError = 0;
    uint64_t written = 0;
    auto put = [&](const char* data, size_t size) {
        if (writeError) return;
        if (writeWhole(file, data, size)) written += size;
        else writeError = errno;
    };
    Inflater inflater(declared);
    const bool received = receiveContent(contentLength, [&](const char* data, size_t size) {
        if (!compressed) put(data, size);
        else if (!writeError) inflater.feed(data, size, put);
    });
    if (!received) {
        discard();
        return ended();
    }
    const int status = compressed ? inflater.finish() : Z_OK;
    if (!writeError && status == Z_OK) {
        open = false;
        if (::close(file) != 0) writeError = errno;
    }
    if (writeError || status != Z_OK) {
        discard();
        push.skipName = name;
        if (writeError) return sendResult(session, name, runtime::FileSendComplete::FWRITE_ERROR, writeError);
        return sendResult(session, name, runtime::FileSendComplete::UNCOMPRESS_ERROR, status);
    }
    push.bytes += written;
    if (!first) return true;
    if (::renameat(path.folder, staged.c_str(), path.folder, path.leaf.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(path.folder, staged.c_str(), 0);
        push.skipName = name;
        return sendResult(session, name, runtime::FileSendComplete::FOPEN_ERROR, error);
    }
    setFileInfo(name, header.modifiedtime());
    return sendResult(session, name, runtime::FileSendComplete::SUCCESS, 0);
}

bool FileServer::sendResult(Session& session, const std::string& name, int result, int errorNumber) {
    runtime::FileSendComplete message;
    message.set_filename(name);
    message.set_result(static_cast<runtime::FileSendComplete::RESULTTYPE>(result));
    message.set_errornumber(errorNumber);
    std::string bytes;
    message.SerializeToString(&bytes);
    if (bytes.size() > 0xffff) return true;  // cannot be framed: its length has 16 bits
    std::string frame(16, '\0');
    std::memcpy(frame.data(), kRuntimeSendMarker, kRuntimeSendMarkerLength);
    writeLittle16(&frame[12], kFileResponseProtocol);
    writeLittle16(&frame[14], static_cast<uint16_t>(bytes.size()));
    frame += bytes;
    // A client that does not read its results holds only its own connection, for the stall limit.
    size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(session.socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Wait wait = waitFor(session.socket, POLLOUT, limits.stallSeconds);
            if (wait == Wait::ready) continue;
            if (wait == Wait::stalled)
                tavik2d::log("FileServer: a client read no result for %d s; its connection is closed",
                             limits.stallSeconds);
        }
        return false;
    }
    tavik2d::log("responseFile:%s,result:%d", name.c_str(), result);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Removing a pushed file

int FileServer::removePushedFile(const std::string& name) {
    PushedPath path;
    const int error = reachPushedPath(writePath, name, false, path);
    if (error == ENOENT) return 1;
    if (error) return 2;
    struct stat info {};
    if (::fstatat(path.folder, path.leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode)) return 1;
    return ::unlinkat(path.folder, path.leaf.c_str(), 0) == 0 ? 0 : 2;
}

// ---------------------------------------------------------------------------------------------
// File-info list

void FileServer::setFileInfo(const std::string& name, uint64_t time) {
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(time));
    std::lock_guard<std::mutex> lock(fileInfoLock);
    auto& allocator = fileInfo.GetAllocator();
    // Erasing keeps the order of the others; the re-pushed file moves to the end.
    fileInfo.EraseMember(name.c_str());
    fileInfo.AddMember(rapidjson::Value(name.c_str(), allocator), rapidjson::Value(text, allocator), allocator);
}

void FileServer::removeFileInfo(const std::string& name) {
    std::lock_guard<std::mutex> lock(fileInfoLock);
    fileInfo.EraseMember(name.c_str());
}

void FileServer::copyFileInfo(rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator) {
    std::lock_guard<std::mutex> lock(fileInfoLock);
    for (const auto& member : fileInfo.GetObject())
        object.AddMember(rapidjson::Value(member.name, allocator), rapidjson::Value(member.value, allocator), allocator);
}

void FileServer::readFileInfo() {
    {
        std::lock_guard<std::mutex> lock(fileInfoLock);
        if (FILE* file = std::fopen(fileInfoPath().c_str(), "rb")) {
            std::string text;
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
            std::fclose(file);
            tavik2d::parseJson(fileInfo, text);
        }
        if (fileInfo.HasParseError() || !fileInfo.IsObject()) fileInfo.SetObject();
    }
    tavik2d::Director::getInstance()->getScheduler()->schedule(
        [this](float) { writeFileInfo(); }, this, 5.0f, false, kFileInfoKey);
}

void FileServer::writeFileInfo() {
    rapidjson::StringBuffer buffer;
    {
        std::lock_guard<std::mutex> lock(fileInfoLock);
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        fileInfo.Accept(writer);
    }
    FILE* file = std::fopen(fileInfoPath().c_str(), "w");
    if (!file) return;
    std::fwrite(buffer.GetString(), 1, buffer.GetSize(), file);
    std::fclose(file);
}

std::string FileServer::getCurrentFile() {
    std::lock_guard<std::mutex> lock(currentFileLock);
    return currentFile;
}
