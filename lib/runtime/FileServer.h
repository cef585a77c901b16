// The file-push server: receives the files an IDE pushes and writes them under the write
// directory, answering one result per file.
#pragma once

#include "lib/runtime/Protos.pb.h"

#include <rapidjson/document.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The marker that begins every packet in both directions.
inline constexpr char kRuntimeSendMarker[] = "RuntimeSend:";
inline constexpr size_t kRuntimeSendMarkerLength = 12;
// The protocol number the server writes into its responses.
inline constexpr uint16_t kFileResponseProtocol = 2;
// The name of the file-info list inside the write directory.
inline constexpr char kFileInfoName[] = "fileinfo_debug.json";

// True for a pushed name that stays inside the write directory: relative, not empty, and without
// a ".." segment ('/' and '\' both count as separators).
bool isSafeRelativeName(const std::string& name);

// Creates every missing directory of the path (which names a directory); false with "mkdir error"
// on standard error when one cannot be created.
bool makeDirectories(const std::string& path);

// Three threads serve one upload connection at a time: the receive thread reads and decompresses
// packets, the write thread writes them to disk, the response thread sends the results. The
// file-info list (pushed name -> modified time) is shared with the main thread under a lock.
class FileServer {
public:
    // The process-wide server, created on first use with the write directory under the engine's
    // writable path; it listens only once listenOnPort is called.
    static FileServer* getInstance();
    // Stops and deletes the process-wide server; the next getInstance makes a new one under the
    // writable path of that moment.
    static void destroyInstance();

    // A server writing under `writePath` (a "/" is appended when missing).
    explicit FileServer(const std::string& writePath);
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    // The write directory, ending with "/".
    std::string getWritePath() const { return writePath; }

    // Listens on the port (0: any free port) at the configured listen address (all interfaces
    // when none is configured) and starts the three threads. False when nothing could be bound.
    bool listenOnPort(int port);
    // The port actually bound, 0 before listenOnPort succeeded.
    int getListenPort() const { return boundPort; }

    // Loads the file-info list from the write directory and rewrites it every 5 seconds on the
    // director's scheduler.
    void readFileInfo();
    // Writes the file-info list to the write directory now.
    void writeFileInfo();
    void removeFileInfo(const std::string& name);
    // Copies every member of the file-info list, in its order, into the object.
    void copyFileInfo(rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator);

    // The name of the file the write thread last started on.
    std::string getCurrentFile();

    // Reads the packets of one connected socket, which the server takes, in the calling thread
    // until it closes: what an accepted upload connection gets on the receive thread.
    void serveSocket(int fd);

    // Stops the three threads and closes the sockets; the server can listen again afterwards.
    void stop();

    // The largest content or decompressed size one packet may declare. A packet that declares
    // larger content is refused at its header: its sender gets the error result, and then the
    // connection is closed. 256 MiB unless changed.
    void setPacketSizeLimit(uint64_t bytes) { packetSizeLimit = bytes; }

private:
    // One accepted upload connection; the socket is closed when the last packet or result that
    // refers to it is gone, so a result is never sent to a later connection on a reused number.
    struct Connection {
        explicit Connection(int fd) : socket(fd) {}
        ~Connection();
        int socket;
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    struct Packet {
        runtime::FileSendProtos header;
        std::string content;
        ConnectionPtr connection;
    };
    struct Result {
        runtime::FileSendComplete message;
        ConnectionPtr connection;
    };

    void receiveLoop();
    void serveConnection(const ConnectionPtr& connection, char* staging);
    void writeLoop();
    void responseLoop();
    void writePacket(Packet& packet);
    void queueResult(const ConnectionPtr& connection, const std::string& name, int result,
                     int errorNumber);
    void setFileInfo(const std::string& name, uint64_t time);
    std::string fileInfoPath() const { return writePath + "/" + kFileInfoName; }

    const std::string writePath;
    int listenSocket = -1;
    int boundPort = 0;
    std::thread responseThread;
    std::thread receiveThread;
    std::thread writeThread;
    std::atomic<bool> stopReceive{false};
    std::atomic<bool> stopWrite{false};
    std::atomic<bool> stopResponse{false};
    std::atomic<uint64_t> packetSizeLimit{256ull << 20};

    std::mutex receiveQueueLock;
    std::condition_variable receiveQueueChanged;
    std::deque<Packet> receiveQueue;

    std::mutex responseQueueLock;
    std::condition_variable responseQueueChanged;
    std::deque<Result> responseQueue;

    std::mutex fileInfoLock;
    rapidjson::Document fileInfo;

    std::mutex currentFileLock;
    std::string currentFile;

    // The connection the receive thread serves, so stop can wake it.
    std::mutex connectionLock;
    int activeSocket = -1;

    std::string skipReceiveName;  // receive thread only
    std::string skipWriteName;    // write thread only
};
