// The file-push server: receives the files an IDE pushes and writes them under the write
// directory, answering one result per file.
#include "lib/runtime/FileServer.h"

#include "engine/app/Director.h"
#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "lib/ConfigJsonReader.h"
#include "lib/runtime/RuntimeSupport.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Content arrives through one staging buffer of this size per receive thread.
constexpr size_t kStagingSize = 1 << 20;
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

// Waits until the queue has an entry (moved into `out`) or the stop flag is set (false).
template <class T>
bool takeFirst(std::mutex& lock, std::condition_variable& changed, std::deque<T>& queue,
               const std::atomic<bool>& stop, T& out) {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return stop || !queue.empty(); });
    if (stop) return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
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

FileServer::Connection::~Connection() { ::close(socket); }

namespace {

FileServer* sharedServer = nullptr;

} // namespace

FileServer* FileServer::getInstance() {
    if (!sharedServer) {
        std::string path = tavik2d::FileUtils::getInstance()->getWritablePath() + "debugruntime/";
        replaceEachOccurrence(path, "\\", "/");
        sharedServer = new FileServer(path);
    }
    return sharedServer;
}

void FileServer::destroyInstance() {
    delete sharedServer;
    sharedServer = nullptr;
}

FileServer::FileServer(const std::string& path)
    : writePath(!path.empty() && path.back() == '/' ? path : path + "/") {
    fileInfo.SetObject();
}

FileServer::~FileServer() {
    stop();
    tavik2d::Director::getInstance()->getScheduler()->unschedule(kFileInfoKey, this);
}

// ---------------------------------------------------------------------------------------------
// Listening and stopping

bool FileServer::listenOnPort(int port) {
    if (listenSocket != -1) return false;
    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (const int status = getaddrinfo(nullptr, service.c_str(), &hints, &list); status != 0) {
        std::fprintf(stderr, "net_listen error for %s: %s\n", service.c_str(), gai_strerror(status));
        return false;
    }

    const std::string& bindAddress = ConfigJsonReader::getInstance()->getListenAddress();
    int bound = -1;
    sockaddr_in address{};
    for (addrinfo* p = list; p && bound == -1; p = p->ai_next) {
        const int fd = ::socket(p->ai_family, p->ai_socktype | SOCK_CLOEXEC, p->ai_protocol);
        if (fd < 0) continue;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        std::memcpy(&address, p->ai_addr, sizeof address);
        // A listen address that does not parse binds nothing rather than every interface.
        if (!bindAddress.empty() && inet_pton(AF_INET, bindAddress.c_str(), &address.sin_addr) != 1) {
            ::close(fd);
            continue;
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0) {
            bound = fd;
        } else {
            ::close(fd);
        }
    }
    freeaddrinfo(list);
    if (bound == -1) {
        std::perror("net_listen:");
        return false;
    }

    socklen_t length = sizeof address;
    getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort = ntohs(address.sin_port);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof text))
        tavik2d::log("Console: listening on  %s : %d", text, boundPort);
    else
        std::perror("inet_ntop");

    listenSocket = bound;
    stopReceive = stopWrite = stopResponse = false;
    receiveThread = std::thread(&FileServer::receiveLoop, this);
    writeThread = std::thread(&FileServer::writeLoop, this);
    responseThread = std::thread(&FileServer::responseLoop, this);
    return true;
}

void FileServer::stop() {
    stopReceive = stopWrite = stopResponse = true;
    {
        std::lock_guard<std::mutex> lock(connectionLock);
        // Wakes a receive thread blocked in accept or in a receive.
        if (listenSocket != -1) ::shutdown(listenSocket, SHUT_RDWR);
        if (activeSocket != -1) ::shutdown(activeSocket, SHUT_RDWR);
    }
    { std::lock_guard<std::mutex> lock(receiveQueueLock); }
    receiveQueueChanged.notify_all();
    { std::lock_guard<std::mutex> lock(responseQueueLock); }
    responseQueueChanged.notify_all();
    if (receiveThread.joinable()) receiveThread.join();
    if (writeThread.joinable()) writeThread.join();
    if (responseThread.joinable()) responseThread.join();
    if (listenSocket != -1) ::close(listenSocket);
    listenSocket = -1;
    boundPort = 0;
    std::lock_guard<std::mutex> receiveLock(receiveQueueLock);
    receiveQueue.clear();
    std::lock_guard<std::mutex> responseLock(responseQueueLock);
    responseQueue.clear();
}

// ---------------------------------------------------------------------------------------------
// Receive thread

void FileServer::receiveLoop() {
    std::vector<char> staging(kStagingSize);
    while (!stopReceive) {
        const int fd = ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
            break;  // the listening socket was shut down, or fails for good
        }
        auto connection = std::make_shared<Connection>(fd);
        {
            std::lock_guard<std::mutex> lock(connectionLock);
            if (stopReceive) break;
            activeSocket = fd;
        }
        serveConnection(connection, staging.data());
        std::lock_guard<std::mutex> lock(connectionLock);
        activeSocket = -1;
    }
}

void FileServer::serveSocket(int fd) {
    // Kept for the calling thread's later sockets: the buffer is large.
    thread_local std::vector<char> staging(kStagingSize);
    serveConnection(std::make_shared<Connection>(fd), staging.data());
}

// Reads packets until the connection closes or fails, or the server stops.
void FileServer::serveConnection(const ConnectionPtr& connection, char* staging) {
    const int fd = connection->socket;
    // Receives `length` bytes into the staging buffer piece by piece and hands each piece on.
    auto receiveContent = [&](uint64_t length, std::string* into) {
        while (length != 0) {
            const size_t step = static_cast<size_t>(std::min<uint64_t>(length, kStagingSize));
            std::memset(staging, 0, step);
            if (!recvAll(fd, staging, step)) return false;
            if (into) into->append(staging, step);
            length -= step;
        }
        return true;
    };

    while (!stopReceive) {
        char marker[kRuntimeSendMarkerLength];
        if (!recvAll(fd, marker, sizeof marker)) return;
        if (std::memcmp(marker, kRuntimeSendMarker, kRuntimeSendMarkerLength) != 0) continue;

        unsigned char prefix[4];
        if (!recvAll(fd, prefix, sizeof prefix)) return;
        const uint16_t headerLength = readLittle16(prefix + 2);  // the protocol number is ignored
        std::memset(staging, 0, headerLength);
        if (!recvAll(fd, staging, headerLength)) return;

        Packet packet;
        packet.connection = connection;
        runtime::FileSendProtos& header = packet.header;
        header.ParsePartialFromString(std::string(staging, headerLength));  // missing fields keep their defaults
        const std::string& name = header.filename();
        const uint64_t contentLength = header.contentlength();

        if (header.packetindex() == 1) {
            skipReceiveName.clear();
        } else if (name == skipReceiveName) {
            if (!receiveContent(contentLength, nullptr)) return;
            continue;
        }

        const uint64_t limit = packetSizeLimit;
        if (contentLength > limit) {
            // Refused at its header: the declared length cannot be trusted to find the next
            // packet, and a sender that declares more than it sends would wait for an answer
            // forever. The answer goes out first; the connection closes when it has.
            queueResult(connection, name, runtime::FileSendComplete::RECV_ERROR, EFBIG);
            return;
        }
        packet.content.reserve(static_cast<size_t>(contentLength));
        if (!receiveContent(contentLength, &packet.content)) return;

        if (header.compresstype() == runtime::FileSendProtos::ZLIB_COMPRESS) {
            const uint64_t declared = header.decodedlength();
            // The decoded size bounds the allocation; one no zlib stream of this length can
            // reach, or one above the limit, is refused before anything is allocated.
            if (declared > limit) {
                queueResult(connection, name, runtime::FileSendComplete::UNCOMPRESS_ERROR, Z_MEM_ERROR);
                continue;
            }
            if (declared > contentLength * kMaxInflateRatio + kMaxInflateRatio) {
                queueResult(connection, name, runtime::FileSendComplete::UNCOMPRESS_ERROR, Z_DATA_ERROR);
                continue;
            }
            std::string decoded(static_cast<size_t>(declared), '\0');
            uLongf decodedLength = static_cast<uLongf>(declared);
            int status = uncompress(reinterpret_cast<Bytef*>(decoded.data()), &decodedLength,
                                    reinterpret_cast<const Bytef*>(packet.content.data()),
                                    static_cast<uLong>(packet.content.size()));
            if (status != Z_OK) {
                queueResult(connection, name, runtime::FileSendComplete::UNCOMPRESS_ERROR, status);
                continue;
            }
            // The declared length is room, not a promise: a shorter stream gives what it holds.
            decoded.resize(decodedLength);
            packet.content = std::move(decoded);
        }

        {
            std::lock_guard<std::mutex> lock(receiveQueueLock);
            receiveQueue.push_back(std::move(packet));
        }
        receiveQueueChanged.notify_one();
    }
}

// ---------------------------------------------------------------------------------------------
// Write thread

void FileServer::writeLoop() {
    Packet packet;
    while (takeFirst(receiveQueueLock, receiveQueueChanged, receiveQueue, stopWrite, packet)) {
        writePacket(packet);
        packet = Packet();  // lets go of the connection
    }
}

void FileServer::writePacket(Packet& packet) {
    const runtime::FileSendProtos& header = packet.header;
    const std::string& name = header.filename();
    const bool first = header.packetindex() == 1;
    if (first) {
        skipWriteName.clear();
    } else if (name == skipWriteName) {
        return;
    }
    // A pushed name never leaves the write directory.
    if (!isSafeRelativeName(name)) {
        queueResult(packet.connection, name, runtime::FileSendComplete::FOPEN_ERROR, EACCES);
        return;
    }

    const std::string path = writePath + name;
    {
        std::lock_guard<std::mutex> lock(currentFileLock);
        currentFile = name;
    }
    makeDirectories(path.substr(0, path.rfind('/')));  // a failure shows at the open

    errno = 0;
    FILE* file = std::fopen(path.c_str(), first ? "wb" : "ab");
    if (!file) {
        queueResult(packet.connection, name, runtime::FileSendComplete::FOPEN_ERROR, errno);
        return;
    }
    const std::string& content = packet.content;
    bool written = content.empty() || std::fwrite(content.data(), 1, content.size(), file) == content.size();
    int error = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        queueResult(packet.connection, name, runtime::FileSendComplete::FWRITE_ERROR, error ? error : EIO);
        return;
    }
    if (first) {
        setFileInfo(name, header.modifiedtime());
        queueResult(packet.connection, name, runtime::FileSendComplete::SUCCESS, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Results and the response thread

void FileServer::queueResult(const ConnectionPtr& connection, const std::string& name, int result,
                             int errorNumber) {
    if (result == runtime::FileSendComplete::RECV_ERROR || result == runtime::FileSendComplete::UNCOMPRESS_ERROR)
        skipReceiveName = name;
    else if (result == runtime::FileSendComplete::FOPEN_ERROR || result == runtime::FileSendComplete::FWRITE_ERROR)
        skipWriteName = name;

    Result entry;
    entry.connection = connection;
    entry.message.set_filename(name);
    entry.message.set_result(static_cast<runtime::FileSendComplete::RESULTTYPE>(result));
    entry.message.set_errornumber(errorNumber);
    {
        std::lock_guard<std::mutex> lock(responseQueueLock);
        responseQueue.push_back(std::move(entry));
    }
    responseQueueChanged.notify_one();
}

void FileServer::responseLoop() {
    Result result;
    while (takeFirst(responseQueueLock, responseQueueChanged, responseQueue, stopResponse, result)) {
        std::string message;
        result.message.SerializeToString(&message);
        if (message.size() > 0xffff) continue;  // cannot be framed: its length has 16 bits
        std::string frame(16, '\0');
        std::memcpy(frame.data(), kRuntimeSendMarker, kRuntimeSendMarkerLength);
        writeLittle16(&frame[12], kFileResponseProtocol);
        writeLittle16(&frame[14], static_cast<uint16_t>(message.size()));
        frame += message;
        sendAll(result.connection->socket, frame.data(), frame.size());
        tavik2d::log("responseFile:%s,result:%d", result.message.filename().c_str(),
                     static_cast<int>(result.message.result()));
        result = Result();
    }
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
