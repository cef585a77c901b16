// The file-push server: receives the files an IDE pushes and writes them under the write
// directory, answering one result per file.
#pragma once

#include "lib/runtime/Protos.pb.h"

#include <rapidjson/document.h>

#include <atomic>
#include <condition_variable>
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
// The folder under the writable folder that holds the pushed folders, one per project.
inline constexpr char kPushFolderName[] = "debugruntime/";

// The pushed folder of the project in `projectPath`, relative to the writable folder:
// "debugruntime/<the project folder's name>-<a hash of its whole path>/". Projects that share a
// writable folder never share pushed files; the name keeps the folder recognisable.
std::string pushFolderOfProject(const std::string& projectPath);

// True for a pushed name that stays inside the write directory by its text: relative, not empty,
// and without a ".." segment ('/' and '\' both count as separators). Where the name resolves on
// the disk is checked again when it is written or removed.
bool isSafeRelativeName(const std::string& name);

// Creates every missing directory of the path (which names a directory); false with "mkdir error"
// on standard error when one cannot be created.
bool makeDirectories(const std::string& path);

// How a push is bounded: the size of one file (as sent and as decompressed), the files and the
// bytes the write directory may hold, whatever the connections that pushed them, the connections
// served at once, and how long one packet may take from its first byte to its last: the packet
// seconds, and a second more for every so many bytes of content it declares (a slow link still
// brings a large packet whole; a trickle of bytes holds a connection no longer). A result that
// the client does not take within the packet seconds ends its connection too.
struct PushLimits {
    uint64_t fileBytes = 256ull << 20;
    uint64_t folderBytes = 1ull << 30;
    uint64_t folderFiles = 16384;
    size_t connections = 8;
    int packetSeconds = 30;
    uint64_t bytesPerSecond = 256u << 10;
};

// Every upload connection is served by a thread of its own, which reads its packets, writes them
// to disk as they arrive (a file's first packet into a new file that replaces the old one once it
// is whole; a later packet appended, and taken back should it fail) and sends each file's result.
// So a slow or idle client holds up no other. When every connection slot is taken, a new
// connection takes the place of the one that has waited longest between packets; while every one
// is in the middle of a packet, it waits (unread) until one finishes its packet or is
// disconnected for taking too long over it. The file-info list (pushed name -> modified time) is
// shared with the main thread under a lock.
//
// Nothing the server writes, replaces or removes is reached through a link: the folders below
// the writable folder (the pushed folder's own and those of pushed names) are entered one at a
// time without following one, and a file that has other names (hard links) is never written
// into: a packet appended to one makes it a fresh file of its own.
class FileServer {
public:
    // The process-wide server, writing into the project's pushed folder under the engine's
    // writable path (pushFolderOfProject of the default resource root, the project's folder).
    // Until it listens, it follows the writable path and the project (both set by the shell
    // before the runtime asks); while it listens, its write directory stays.
    static FileServer* getInstance();
    // Stops and deletes the process-wide server.
    static void destroyInstance();

    // A server writing under `root` + `folder` (each given a "/" when missing): the folders of
    // `folder`, made by the server, are entered without following a link; those of `root`, the
    // user's, are taken as they are.
    explicit FileServer(const std::string& root, const std::string& folder = "");
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    // The write directory, ending with "/".
    std::string getWritePath() const { return writePath; }

    // Listens on the port (0: any free port) at the runtime's bind address (the configured listen
    // address, else the loopback address) and starts accepting. False when nothing could be
    // bound; getListenError then says why.
    bool listenOnPort(int port);
    const std::string& getListenError() const { return listenError; }
    bool isListening() const { return listenSocket != -1; }
    // The port actually bound, 0 before listenOnPort succeeded.
    int getListenPort() const { return boundPort; }

    // Loads the file-info list from the write directory and rewrites it every 5 seconds on the
    // director's scheduler (a list that is no plain file of a sensible size is not read).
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
    // Under sessionsLock: the connection to end so that a new one is served (null when a slot
    // is free); `full` tells whether every slot is taken; `waiting` whether none can be freed.
    Session* placeToFree(bool& full, bool& waiting);
    void serveConnection(Session& session);
    // The session waits between packets; a connection waiting for room may take its place.
    void markIdle(Session& session);
    bool servePacket(Session& session, Push& push);
    bool sendResult(Session& session, const std::string& name, int result, int errorNumber);
    void setFileInfo(const std::string& name, uint64_t time);
    // Under useLock: what the write directory holds, counted once when first needed.
    void countUse();

    std::string rootPath;    // the user's folder, ending with "/"
    std::string folderPath;  // the server's own folders below it, "" or ending with "/"
    std::string writePath;   // the two together
    PushLimits limits;
    std::string listenError;
    int listenSocket = -1;
    int boundPort = 0;
    std::thread acceptThread;
    std::atomic<bool> stopping{false};

    // The connections served, each with its thread; finished ones are joined by the next accept
    // and by stop.
    std::mutex sessionsLock;
    std::list<std::unique_ptr<Session>> sessions;
    std::condition_variable roomChanged;  // a session finished or waits between packets
    bool fullLogged = false;  // under sessionsLock: the bound was logged since it was last free

    // What the write directory holds, and what the packets being written may add to it.
    std::mutex useLock;
    bool useCounted = false;
    uint64_t usedBytes = 0, usedFiles = 0;
    uint64_t reservedBytes = 0, reservedFiles = 0;

    std::mutex fileInfoLock;
    rapidjson::Document fileInfo;

    std::mutex currentFileLock;
    std::string currentFile;
};
