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
#include <xxhash.h>
#include <zlib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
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
// The names of the files being written, until they take their own.
constexpr char kStagedPrefix[] = ".push-";
// A file-info list larger than this is no list the server wrote: it is not read.
constexpr uint64_t kMaxFileInfoBytes = 16u << 20;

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

// The names of a relative path, "" and "." left out.
void splitNames(const std::string& path, std::vector<std::string>& names) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") names.push_back(part);
        start = end + 1;
    }
}

// A name on the disk: the folder that holds it, reached from the write directory's root one name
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

// 0, or the error that ends the walk from `root` through the server's own `folder` to `name`
// (EISDIR when `name` names no file). With `makeFolders`, the missing folders on the way are made,
// the root too.
int reachPath(const std::string& root, const std::string& folder, const std::string& name, bool makeFolders,
              PushedPath& out) {
    if (makeFolders) makeDirectories(root);  // a failure shows at the open
    std::vector<std::string> parts;
    splitNames(folder, parts);
    const size_t own = parts.size();
    splitNames(name, parts);
    if (parts.size() == own) return EISDIR;
    int at = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return errno;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const char* part = parts[i].c_str();
        int next = ::openat(at, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && makeFolders) {
            if (::mkdirat(at, part, 0755) == 0 || errno == EEXIST)
                next = ::openat(at, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        const int error = errno;
        ::close(at);
        if (next < 0) return error == ELOOP ? ENOTDIR : error;  // a link where a folder should be
        at = next;
    }
    out.folder = at;
    out.leaf = parts.back();
    return 0;
}

// A new file of a name of its own in the folder ("" when none could be made, errno set).
std::string makeStagedFile(int folder, int& file) {
    static thread_local std::mt19937 random{std::random_device{}()};
    file = -1;
    for (int tries = 0; tries < 16; ++tries) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%08x", kStagedPrefix, static_cast<unsigned>(random()));
        file = ::openat(folder, text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (file >= 0) return text;
        if (errno != EEXIST) break;
    }
    return "";
}

// Copies what the file holds, from its start, to the other one; false (errno set) on a failure.
bool copyWhole(int from, int to, std::vector<char>& buffer) {
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeWhole(to, buffer.data(), static_cast<size_t>(n))) return false;
    }
}

// The size a name takes in the write directory's count: a plain file's bytes; 0 for anything
// else, and for no file.
uint64_t plainFileSize(int folder, const std::string& leaf, bool* exists = nullptr) {
    struct stat info {};
    const bool found = ::fstatat(folder, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists) *exists = found;
    return found && S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
}

// The walk over a write directory (nftw keeps no state of the caller's): one at a time.
std::mutex walkLock;
uint64_t walkBytes = 0, walkFiles = 0;

int countEntry(const char* path, const struct stat* info, int kind, struct FTW* at) {
    // The server's own list, and files on their way in (counted as they are reserved).
    if (at->level == 1 && std::strcmp(path + at->base, kFileInfoName) == 0) return 0;
    if (std::strncmp(path + at->base, kStagedPrefix, sizeof kStagedPrefix - 1) == 0) return 0;
    if (kind == FTW_F && S_ISREG(info->st_mode) && at->level > 0) {
        walkBytes += static_cast<uint64_t>(info->st_size);
        ++walkFiles;
    }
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

enum class Wait { ready, closed, late };

// Waits for the socket to be readable (or writable) until the deadline (steady milliseconds;
// without end when it is negative).
Wait waitUntil(int fd, short events, int64_t deadline) {
    pollfd p{fd, events, 0};
    for (;;) {
        int timeout = -1;
        if (deadline >= 0) timeout = static_cast<int>(std::clamp<int64_t>(deadline - nowMilliseconds(), 0, INT_MAX));
        const int n = ::poll(&p, 1, timeout);
        if (n > 0) return Wait::ready;
        if (n == 0) return Wait::late;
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

// What a connection remembers between its packets.
struct FileServer::Push {
    std::string skipName;  // the file whose further packets are dropped after a failure
};

namespace {

FileServer* sharedServer = nullptr;

} // namespace

std::string pushFolderOfProject(const std::string& projectPath) {
    std::string path = projectPath;
    if (path.empty()) {
        char here[PATH_MAX];
        if (::getcwd(here, sizeof here)) path = here;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    std::string name;
    for (const char c : slash == std::string::npos ? path : path.substr(slash + 1)) {
        if (name.size() == 48) break;
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || (c == '.' && !name.empty());
        name += plain ? c : '_';
    }
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(XXH32(path.data(), path.size(), 0)));
    return std::string(kPushFolderName) + (name.empty() ? "project" : name) + "-" + hash + "/";
}

FileServer* FileServer::getInstance() {
    tavik2d::FileUtils* files = tavik2d::FileUtils::getInstance();
    std::string root = files->getWritablePath();
    replaceEachOccurrence(root, "\\", "/");
    root = withSlash(root);
    const std::string folder = pushFolderOfProject(files->getDefaultResourceRootPath());
    if (!sharedServer) {
        sharedServer = new FileServer(root, folder);
    } else if (!sharedServer->isListening() && (sharedServer->rootPath != root || sharedServer->folderPath != folder)) {
        // Another project, or another writable folder: its pushed files and their list are its own.
        tavik2d::Director::getInstance()->getScheduler()->unschedule(kFileInfoKey, sharedServer);
        sharedServer->rootPath = root;
        sharedServer->folderPath = folder;
        sharedServer->writePath = root + folder;
        {
            std::lock_guard<std::mutex> lock(sharedServer->useLock);
            sharedServer->useCounted = false;
        }
        std::lock_guard<std::mutex> lock(sharedServer->fileInfoLock);
        sharedServer->fileInfo.SetObject();
    }
    return sharedServer;
}

void FileServer::destroyInstance() {
    delete sharedServer;
    sharedServer = nullptr;
}

FileServer::FileServer(const std::string& root, const std::string& folder)
    : rootPath(withSlash(root)), folderPath(folder.empty() ? "" : withSlash(folder)), writePath(rootPath + folderPath) {
    fileInfo.SetObject();
}

FileServer::~FileServer() {
    stop();
    tavik2d::Director::getInstance()->getScheduler()->unschedule(kFileInfoKey, this);
}

// ---------------------------------------------------------------------------------------------
// Listening, accepting and stopping

bool FileServer::listenOnPort(int port) {
    if (listenSocket != -1) return false;
    listenError.clear();
    const std::string bindAddress = runtimeBindAddress();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // An address that does not parse binds nothing rather than every interface.
    if (port < 0 || port > 65535) {
        listenError = std::to_string(port) + " is no port";
    } else if (inet_pton(AF_INET, bindAddress.c_str(), &address.sin_addr) != 1) {
        listenError = bindAddress + " is not an IPv4 address";
    }
    if (!listenError.empty()) {
        std::fprintf(stderr, "net_listen error for %s:%d: not an IPv4 address and port\n", bindAddress.c_str(), port);
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        listenError = std::strerror(errno);
        std::perror("net_listen:");
        return false;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        listenError = std::strerror(errno);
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
        listenError = error.what();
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
        std::unique_lock<std::mutex> lock(sessionsLock);
        // While every place is taken by a connection in the middle of a packet, the new one waits
        // (and those behind it, in the backlog) until one finishes its packet or is dropped for
        // taking too long over it.
        Session* freed = nullptr;
        roomChanged.wait(lock, [&] {
            for (auto it = sessions.begin(); it != sessions.end();) {
                if ((*it)->finished) {
                    (*it)->thread.join();
                    it = sessions.erase(it);
                } else {
                    ++it;
                }
            }
            bool full = false, waiting = false;
            freed = placeToFree(full, waiting);
            return stopping || !waiting;
        });
        if (stopping) {
            ::close(fd);
            break;
        }
        if (freed) {
            freed->dropped = true;
            ::shutdown(freed->socket, SHUT_RDWR);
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

FileServer::Session* FileServer::placeToFree(bool& full, bool& waiting) {
    size_t open = 0;
    Session* idlest = nullptr;
    for (const auto& session : sessions) {
        if (session->dropped || session->socket < 0) continue;
        ++open;
        // Bytes waiting unread begin a packet the thread has yet to see.
        int unread = 0;
        if (session->busy || (::ioctl(session->socket, FIONREAD, &unread) == 0 && unread > 0)) continue;
        if (!idlest || session->idleSince < idlest->idleSince) idlest = session.get();
    }
    full = open >= limits.connections;
    waiting = full && !idlest;
    if (!full) {
        fullLogged = false;
        return nullptr;
    }
    if (!fullLogged) {
        tavik2d::log("FileServer: %zu upload connections are open, the most served at once; a new one takes the "
                     "place of the one that waited longest between packets, or waits while all are in the middle "
                     "of one",
                     open);
        fullLogged = true;
    }
    return idlest;
}

void FileServer::markIdle(Session& session) {
    {
        std::lock_guard<std::mutex> lock(sessionsLock);
        session.busy = false;
        session.idleSince = nowMilliseconds();
    }
    roomChanged.notify_all();
}

void FileServer::stop() {
    {
        std::lock_guard<std::mutex> lock(sessionsLock);
        stopping = true;
    }
    roomChanged.notify_all();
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
        session.finished = true;
    }
    roomChanged.notify_all();
}

// Reads and writes one packet; false when the connection is to end.
bool FileServer::servePacket(Session& session, Push& push) {
    const int fd = session.socket;
    char* const staging = session.staging.data();

    // Between packets a client may wait as long as it likes (while no other needs its place);
    // a packet, once begun, has a deadline as a whole.
    markIdle(session);
    if (waitUntil(fd, POLLIN, -1) != Wait::ready) return false;
    session.busy = true;
    const int64_t started = nowMilliseconds();
    int64_t deadline = limits.packetSeconds > 0 ? started + int64_t(limits.packetSeconds) * 1000 : -1;
    bool late = false;
    auto receive = [&](void* into, size_t length) {
        auto* bytes = static_cast<char*>(into);
        while (length > 0) {
            const Wait wait = waitUntil(fd, POLLIN, deadline);
            if (wait == Wait::late) late = true;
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
        if (late)
            tavik2d::log("FileServer: a client took more than %lld s over one packet; its connection is closed",
                         static_cast<long long>((deadline - started + 999) / 1000));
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
    // The content may take a second longer for every so many of its bytes.
    if (deadline >= 0 && limits.bytesPerSecond > 0) {
        const uint64_t pace = limits.bytesPerSecond;
        deadline += static_cast<int64_t>(contentLength / pace * 1000 + contentLength % pace * 1000 / pace);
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
    const uint64_t incoming = compressed ? declared : contentLength;

    if (!isSafeRelativeName(name)) return refuse(runtime::FileSendComplete::FOPEN_ERROR, EACCES);

    {
        std::lock_guard<std::mutex> lock(currentFileLock);
        currentFile = name;
    }
    PushedPath path;
    if (const int error = reachPath(rootPath, folderPath, name, true, path))
        return refuse(runtime::FileSendComplete::FOPEN_ERROR, error);

    // A first packet goes into a new file of its own, which replaces the old one once it is
    // whole; a later packet is appended, and what it added is taken back should it fail. A file
    // that has other names is never written into: a packet appended to it goes, after what it
    // held, into a fresh file that replaces this name alone.
    bool existed = false;
    const uint64_t old = plainFileSize(path.folder, path.leaf, &existed);
    bool replace = first;
    std::string staged;
    int file = -1;
    uint64_t before = 0;
    if (first) {
        staged = makeStagedFile(path.folder, file);
    } else {
        // Without blocking: a pipe put in the file's place would hold the thread for good.
        file = ::openat(path.folder, path.leaf.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        0644);
        struct stat info {};
        if (file >= 0 && (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(file);
            file = -1;
            errno = EINVAL;
        }
        if (file >= 0) before = static_cast<uint64_t>(info.st_size);
        if (file >= 0 && before > limits.fileBytes) {
            ::close(file);
            file = -1;
            errno = EFBIG;
        }
        if (file >= 0 && info.st_nlink > 1) {
            const int linked = ::openat(path.folder, path.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            int error = linked < 0 ? errno : 0;
            ::close(file);
            replace = true;
            file = -1;
            if (!error) staged = makeStagedFile(path.folder, file);
            if (!error && file < 0) error = errno;
            if (!error && !copyWhole(linked, file, session.staging)) {
                error = errno;
                ::close(file);
                ::unlinkat(path.folder, staged.c_str(), 0);
                file = -1;
            }
            if (linked >= 0) ::close(linked);
            if (error) errno = error;
        }
    }
    if (file < 0) return refuse(runtime::FileSendComplete::FOPEN_ERROR, errno);
    bool open = true;
    auto discard = [&] {
        if (!replace && open && ::ftruncate(file, static_cast<off_t>(before)) != 0)
            tavik2d::log("FileServer: what a failed packet added to %s cannot be taken back", name.c_str());
        if (open) ::close(file);
        open = false;
        if (replace) ::unlinkat(path.folder, staged.c_str(), 0);
    };
    if (incoming > limits.fileBytes - std::min(before, limits.fileBytes)) {
        tavik2d::log("FileServer: %s would grow past %llu bytes, the most a file may hold; it is refused", name.c_str(),
                     static_cast<unsigned long long>(limits.fileBytes));
        discard();
        return refuse(runtime::FileSendComplete::FWRITE_ERROR, EFBIG);
    }

    // What the write directory holds, whichever connections pushed it, stays within its bounds:
    // the packet's bytes (and a new file) are counted in before it is written. A push past either
    // bound ends its connection.
    const bool newFile = !existed;
    const uint64_t freed = first ? old : 0;
    {
        std::lock_guard<std::mutex> lock(useLock);
        countUse();
        const bool bytesOver = usedBytes + reservedBytes + incoming > limits.folderBytes + freed;
        const bool filesOver = newFile && usedFiles + reservedFiles + 1 > limits.folderFiles;
        if (!bytesOver && !filesOver) {
            reservedBytes += incoming;
            reservedFiles += newFile ? 1 : 0;
        } else {
            tavik2d::log("FileServer: the pushed files may hold at most %llu files and %llu bytes; %s is refused and "
                         "the connection closed",
                         static_cast<unsigned long long>(limits.folderFiles),
                         static_cast<unsigned long long>(limits.folderBytes), name.c_str());
            discard();
            sendResult(session, name, runtime::FileSendComplete::RECV_ERROR, EDQUOT);
            return false;
        }
    }
    auto release = [&] {
        std::lock_guard<std::mutex> lock(useLock);
        reservedBytes -= incoming;
        reservedFiles -= newFile ? 1 : 0;
    };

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
        release();
        return ended();
    }
    const int status = compressed ? inflater.finish() : Z_OK;
    if (!writeError && status == Z_OK) {
        open = false;
        if (::close(file) != 0) writeError = errno;
    }
    if (writeError || status != Z_OK) {
        discard();
        release();
        push.skipName = name;
        if (writeError) return sendResult(session, name, runtime::FileSendComplete::FWRITE_ERROR, writeError);
        return sendResult(session, name, runtime::FileSendComplete::UNCOMPRESS_ERROR, status);
    }
    int renameError = 0;
    {
        std::lock_guard<std::mutex> lock(useLock);
        reservedBytes -= incoming;
        reservedFiles -= newFile ? 1 : 0;
        if (!replace) {
            usedBytes += written;
            usedFiles += newFile ? 1 : 0;
        } else {
            bool there = false;
            const uint64_t replaced = plainFileSize(path.folder, path.leaf, &there);
            if (::renameat(path.folder, staged.c_str(), path.folder, path.leaf.c_str()) == 0) {
                usedBytes = usedBytes - std::min(usedBytes, replaced) + before + written;
                usedFiles += there ? 0 : 1;
            } else {
                renameError = errno;
                ::unlinkat(path.folder, staged.c_str(), 0);
            }
        }
    }
    if (renameError) {
        push.skipName = name;
        return sendResult(session, name, runtime::FileSendComplete::FOPEN_ERROR, renameError);
    }
    if (!first) return true;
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
    // A client that does not read its results holds only its own connection, for the packet
    // seconds at most.
    const int64_t deadline = limits.packetSeconds > 0 ? nowMilliseconds() + int64_t(limits.packetSeconds) * 1000 : -1;
    size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(session.socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Wait wait = waitUntil(session.socket, POLLOUT, deadline);
            if (wait == Wait::ready) continue;
            if (wait == Wait::late)
                tavik2d::log("FileServer: a client read no result for %d s; its connection is closed",
                             limits.packetSeconds);
        }
        return false;
    }
    tavik2d::log("responseFile:%s,result:%d", name.c_str(), result);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Removing a pushed file, and what the write directory holds

int FileServer::removePushedFile(const std::string& name) {
    if (!isSafeRelativeName(name)) return 2;
    PushedPath path;
    const int error = reachPath(rootPath, folderPath, name, false, path);
    if (error == ENOENT) return 1;
    if (error) return 2;
    std::lock_guard<std::mutex> lock(useLock);
    struct stat info {};
    if (::fstatat(path.folder, path.leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode)) return 1;
    if (::unlinkat(path.folder, path.leaf.c_str(), 0) != 0) return 2;
    if (useCounted && S_ISREG(info.st_mode)) {
        usedBytes -= std::min(usedBytes, static_cast<uint64_t>(info.st_size));
        if (usedFiles > 0) --usedFiles;
    }
    return 0;
}

void FileServer::countUse() {
    if (useCounted) return;
    useCounted = true;
    usedBytes = usedFiles = 0;
    // The folder is walked by its name once it is known to be reached without a link.
    PushedPath folder;
    if (reachPath(rootPath, folderPath, kFileInfoName, false, folder) != 0) return;
    std::lock_guard<std::mutex> walking(walkLock);
    walkBytes = walkFiles = 0;
    ::nftw(writePath.c_str(), countEntry, 16, FTW_PHYS | FTW_MOUNT);
    usedBytes = walkBytes;
    usedFiles = walkFiles;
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
        std::string text;
        PushedPath path;
        if (reachPath(rootPath, folderPath, kFileInfoName, false, path) == 0) {
            const int file = ::openat(path.folder, path.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat info {};
            if (file >= 0 && ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<uint64_t>(info.st_size) <= kMaxFileInfoBytes) {
                char buffer[4096];
                ssize_t n;
                while (text.size() <= kMaxFileInfoBytes && (n = ::read(file, buffer, sizeof buffer)) > 0)
                    text.append(buffer, static_cast<size_t>(n));
                if (text.size() > kMaxFileInfoBytes) text.clear();
            }
            if (file >= 0) ::close(file);
        }
        tavik2d::parseJson(fileInfo, text);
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
    // Written whole into a new file that takes the list's name: a link in the list's place is
    // replaced, never followed.
    PushedPath path;
    if (reachPath(rootPath, folderPath, kFileInfoName, false, path) != 0) return;
    int file = -1;
    const std::string staged = makeStagedFile(path.folder, file);
    if (file < 0) return;
    const bool whole = writeWhole(file, buffer.GetString(), buffer.GetSize());
    if (::close(file) != 0 || !whole || ::renameat(path.folder, staged.c_str(), path.folder, path.leaf.c_str()) != 0)
        ::unlinkat(path.folder, staged.c_str(), 0);
}

std::string FileServer::getCurrentFile() {
    std::lock_guard<std::mutex> lock(currentFileLock);
    return currentFile;
}
