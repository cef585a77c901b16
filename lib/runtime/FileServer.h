// The file-push server: receives the files an IDE pushes and writes them under the write
// directory, answering one result per file.
#pragma once

#include "lib/runtime/Protos.pb.h"

#include <rapidjson/document.h>

#include <atomic>
#include <cstdint>
#include <list>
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
// The folder under a project's writable folder that its pushed files go to.
inline constexpr char kPushFolderName[] = "debugruntime/";

// True for a pushed name that stays inside the write directory by its text: relative, not empty,
// and without a ".." segment ('/' and '\' both count as separators). Where the name resolves on
// the disk is checked again when it is written or removed.
bool isSafeRelativeName(const std::string& name);

// Creates every missing directory of the path (which names a directory); false with "mkdir error"
// on standard error when one cannot be created.
bool makeDirectories(const std::string& path);

// How a push is bounded: the size of one file (as sent and as decompressed), the files and the
// bytes one connection may push, the connections served at once, and how long a client may stop
// in the middle of a packet or of reading its results.
struct PushLimits {
    uint64_t fileBytes = 256ull << 20;
    uint64_t pushBytes = 1ull << 30;
    uint64_t pushFiles = 16384;
    size_t connections = 8;
    int stallSeconds = 30;
};

// Every upload connection is served by a thread of its own, which reads its packets, writes them
// to disk as they arrive (a file's first packet into a new file that replaces the old one once it
// is whole; a later packet appended, and taken back should it fail) and sends each file's result.
// So a slow or idle client holds up no other. When every connection slot is taken, a new
// connection takes the place of the one that has waited longest between packets; a client that
// stops in the middle of a packet is disconnected after the stall limit. The file-info list
// (pushed name -> modified time) is shared with the main thread under a lock.
class FileServer {
public:
    // The process-wide server, writing under the engine's writable path + "debugruntime/". Until
    // it listens, it follows the writable path (the project's writable folder, set by the shell
    // before the runtime asks); while it listens, its write directory stays.
    static FileServer* getInstance();
    // Stops and deletes the process-wide server.
    static void destroyInstance();

    // A server writing under `writePath` (a "/" is appended when missing).
    explicit FileServer(const std::string& writePath);
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    // The write directory, ending with "/".
    std::string getWritePath() const { return writePath; }

    // Listens on the port (0: any free port) at the runtime's bind address (the configured listen
    // address, else the loopback address) and starts accepting. False when nothing could be bound.
    bool listenOnPort(int port);
    bool isListening() const { return listenSocket != -1; }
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

    // Removes a pushed file: 0 when it was removed, 1 when there is no such file, 2 when it
    // cannot be removed or the name leads out of the write directory (by its text, or through a
    // link on the way). A link that the name itself names is removed, not what it points to.
    int removePushedFile(const std::string& name);

    // The name of the file last started on.
    std::string getCurrentFile();

    // Reads the packets of one connected socket, which the server takes, in the calling thread
    // until it closes: what an accepted upload connection gets on its thread.
    void serveSocket(int fd);

    // Stops accepting, disconnects every client, waits for their threads and closes the sockets;
    // the server can listen again afterwards.
    void stop();

    // Set before listening.
    void setLimits(const PushLimits& limits) { this->limits = limits; }
    const PushLimits& getLimits() const { return limits; }

private:
    struct Session;
    struct Push;

    void acceptLoop();
    // True when the connection may be served: a slot is free, or one is freed for it.
    bool makeRoom();
    void serveConnection(Session& session);
    bool servePacket(Session& session, Push& push);
    bool sendResult(Session& session, const std::string& name, int result, int errorNumber);
    void setFileInfo(const std::string& name, uint64_t time);
    std::string fileInfoPath() const { return writePath + "/" + kFileInfoName; }

    std::string writePath;
    PushLimits limits;
    int listenSocket = -1;
    int boundPort = 0;
    std::thread acceptThread;
    std::atomic<bool> stopping{false};

    // The connections served, each with its thread; finished ones are joined by the next accept
    // and by stop.
    std::mutex sessionsLock;
    std::list<std::unique_ptr<Session>> sessions;
    bool fullLogged = false;  // under sessionsLock: the bound was logged since it was last free

    std::mutex fileInfoLock;
    rapidjson::Document fileInfo;

    std::mutex currentFileLock;
    std::string currentFile;
};
