// File-push server: packets framed by a real client on 127.0.0.1, files landing under the write
// directory, per-file results, refused names and sizes, and the file-info list.
#include "lib/runtime/FileServer.h"

#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "lib/ConfigJsonReader.h"
#include "tests/lib/TempFolder.h"
#include "tests/network/LoopbackSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

// A file that can't be opened also reads as an empty string, so a test that expects an empty file
// has to check separately that it exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the low byte first, whatever the byte order of the machine: 18 becomes 12 00.
std::string little16(uint16_t value) {
    return std::string{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}

// The defaults describe the smallest useful packet: a first packet, uncompressed, without content
// or modification time. A test names only what it cares about, and {"x"} alone pushes an empty
// file.
struct PacketSpec {
    PacketSpec(std::string name, int index = 1, std::string content = "", uint64_t modifiedTime = 0,
               bool compressed = false, uint64_t decodedLength = 0)
        : name(std::move(name)), index(index), content(std::move(content)), modifiedTime(modifiedTime),
          compressed(compressed), decodedLength(decodedLength) {}
    std::string name;
    int index;
    std::string content;
    uint64_t modifiedTime;
    bool compressed;
    uint64_t decodedLength;
    // Zero stands for the true size of the content. Any other value goes into the header while the
    // content stays as it is, so a test can state a length that its bytes don't have.
    uint64_t declaredLength = 0;  // the content length the header states, when not the content's own
};

// One request packet as the IDE frames it.
std::string frame(const PacketSpec& spec) {
    // The packet is a 12-byte marker, two 16-bit numbers (1 for a request, then the header's
    // length), the serialized header and the content. The fixed part is therefore 16 bytes, which
    // the tests that cut a packet short count from.
    runtime::FileSendProtos header;
    header.set_filename(spec.name);
    header.set_packetindex(spec.index);
    // The count is 3 however many packets a test sends. Pushes of one packet still get their
    // result, so these tests don't depend on the count being true.
    header.set_packetcount(3);
    header.set_contentlength(spec.declaredLength ? spec.declaredLength : spec.content.size());
    header.set_compresstype(spec.compressed ? runtime::FileSendProtos::ZLIB_COMPRESS : runtime::FileSendProtos::NO_COMPRESS);
    // A zero time leaves the field out of the header altogether. The server then lists the file
    // with the time "0".
    if (spec.modifiedTime) header.set_modifiedtime(spec.modifiedTime);
    if (spec.compressed) header.set_decodedlength(spec.decodedLength);
    std::string bytes;
    header.SerializeToString(&bytes);
    return std::string("RuntimeSend:") + little16(1) + little16(static_cast<uint16_t>(bytes.size())) + bytes + spec.content;
}

std::string zlibCompress(const std::string& text) {
    // compressBound gives the largest size the output can take. compress then stores the real size
    // in length, and the resize cuts off the unused tail, which would otherwise be sent as
    // content.
    uLongf length = compressBound(text.size());
    std::string out(length, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(text.data()), text.size());
    out.resize(length);
    return out;
}

class FileServerTest : public ::testing::Test {
protected:
    // The address has to be in the configuration reader before listenOnPort, and port 0 lets the
    // system pick a free one, which getListenPort then reports. A failed assertion here keeps the
    // test body from running.
    void SetUp() override {
        ConfigJsonReader::getInstance()->setListenAddress("127.0.0.1");
        writeDir = temp.path("debugruntime");
        server = std::make_unique<FileServer>(writeDir);
        ASSERT_TRUE(server->listenOnPort(0));
        client = loopback::connectTo(server->getListenPort());
        ASSERT_GE(client, 0);
    }
    // Listens again under other bounds, with a new client.
    void restart(const PushLimits& limits) {
        ::close(client);
        // The limits are changed between stop and the next listen, so no connection is open under
        // the old ones. The server object stays the same and keeps its write directory; the port
        // may be another, so it is asked for again.
        server->stop();
        server->setLimits(limits);
        ASSERT_TRUE(server->listenOnPort(0));
        client = loopback::connectTo(server->getListenPort());
        ASSERT_GE(client, 0);
    }
    // This also runs after a failed SetUp, when client may still be -1. The server goes before the
    // temporary folder it writes into, and the configuration reader is destroyed so that its
    // listen address doesn't reach the next test.
    void TearDown() override {
        if (client >= 0) ::close(client);
        server.reset();
        ConfigJsonReader::destroyInstance();
    }

    // The assertion ends only this helper, not the test that calls it. The test then fails, but
    // its body goes on.
    void send(const PacketSpec& spec) { ASSERT_TRUE(loopback::sendText(client, frame(spec))); }

    // The next response packet: its raw bytes and the parsed result.
    std::string nextResponse(runtime::FileSendComplete* result = nullptr) {
        // On a failed read the result is left untouched, so a fresh one shows an empty file name
        // and the caller's comparison fails.
        std::string head, message;
        if (!loopback::readExactly(client, 16, head)) return "";
        // Bytes 14 and 15 hold the message length, low byte first: 12 00 gives 18. Without the
        // casts to unsigned char, a byte of 0x80 or more could become negative and spoil the sum.
        const size_t length = static_cast<unsigned char>(head[14]) | (static_cast<unsigned char>(head[15]) << 8);
        if (!loopback::readExactly(client, length, message)) return "";
        if (result) result->ParseFromString(message);
        return head + message;
    }

    // Pushes a one-packet file and waits for its result, so everything sent before it was handled.
    void barrier(const std::string& name = "barrier") {
        // Packets of one connection are handled in order, so this result comes after the work of
        // the earlier ones. An unexpected result still waiting to be read would arrive first under
        // another name and fail the comparison, so a barrier also shows that dropped packets were
        // not answered.
        send({name});
        runtime::FileSendComplete result;
        nextResponse(&result);
        ASSERT_EQ(result.filename(), name);
    }

    // Reads straight from the write directory without waiting. Call it only after a result or a
    // barrier, or the content may not have been written yet.
    std::string landed(const std::string& name) const { return readFile(writeDir + "/" + name); }

    TempFolder temp;
    std::string writeDir;
    std::unique_ptr<FileServer> server;
    int client = -1;
};

} // namespace

// A ".." segment is refused wherever it stands, even in "a/..", which would not leave the folder.
// A segment that merely begins with two dots, as in "dir/..hidden", is accepted. The backslash
// counts as a separator too, and a drive prefix or an empty name is refused.
TEST(PushedNames, OnlyRelativeNamesWithoutParentSegmentsAreSafe) {
    const std::pair<const char*, bool> cases[] = {
        {"src/main.lua", true},      {"a/b/c.txt", true},      {"dir/..hidden", true},
        {"./x", true},               {"..", false},            {"../escape", false},
        {"a/../../escape", false},   {"a/..", false},          {"..\\escape", false},
        {"/etc/passwd", false},      {"\\abs", false},         {"C:/x.txt", false},
        {"", false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(isSafeRelativeName(name), safe) << name;
}

// The server answers the first packet of a file and stays silent about later ones that succeed.
// The test therefore reads one result for three packets, then pushes a second file and checks that
// its result is the very next thing on the connection.
TEST_F(FileServerTest, AFileInThreePacketsIsWrittenInOrderWithOneResultAfterItsFirstPacket) {
    ASSERT_TRUE(loopback::sendText(client, "NotAMarker!!"));  // twelve bytes that are skipped
    // Only the first packet carries the modification time. The list written at the end still has
    // 1234, so the packets without a time did not overwrite it.
    send({"src/main.lua", 1, "print(1)\n", 1234});
    send({"src/main.lua", 2, "print(2)\n"});
    send({"src/main.lua", 3, "print(3)\n"});

    runtime::FileSendComplete result;
    const std::string first = nextResponse(&result);
    EXPECT_EQ(result.filename(), "src/main.lua");
    EXPECT_EQ(result.result(), runtime::FileSendComplete::SUCCESS);
    // The message length 0x12 is 18: two bytes before the 12-byte name, the name itself, and two
    // bytes each for the result and the error number. The explicit 16 is needed because the
    // literal contains zero bytes, at which a plain C string would end.
    EXPECT_EQ(first.substr(0, 16), std::string("RuntimeSend:\x02\x00\x12\x00", 16));

    // The response to the first packet of "x", byte for byte; no result came for packets 2 and 3.
    send({"x"});
    // The total of 23 is the 16-byte head plus a 7-byte message: 0A 01 x for the name, 10 00 for
    // the result and 18 00 for the error number. Fields that are zero are still sent.
    EXPECT_EQ(nextResponse(), std::string("RuntimeSend:\x02\x00\x07\x00\x0A\x01x\x10\x00\x18\x00", 23));
    EXPECT_EQ(landed("src/main.lua"), "print(1)\nprint(2)\nprint(3)\n");
    EXPECT_EQ(server->getCurrentFile(), "x");

    server->writeFileInfo();
    // The list keeps the order in which the files were pushed and holds the times as strings, not
    // numbers.
    EXPECT_EQ(readFile(writeDir + "/fileinfo_debug.json"), R"({"src/main.lua":"1234","x":"0"})");
}

TEST_F(FileServerTest, AnEmptyFirstPacketCreatesTheFileAndItsFolders) {
    send({"a/b/c.txt", 1, "", 77});
    runtime::FileSendComplete result;
    nextResponse(&result);
    EXPECT_EQ(result.result(), runtime::FileSendComplete::SUCCESS);
    EXPECT_TRUE(std::filesystem::is_directory(writeDir + "/a/b"));
    // The content check below can't tell an empty file from a missing one, so the file's existence
    // is checked here.
    EXPECT_TRUE(std::filesystem::is_regular_file(writeDir + "/a/b/c.txt"));
    EXPECT_EQ(landed("a/b/c.txt"), "");
}

TEST_F(FileServerTest, ARepushedFirstPacketTruncatesTheFile) {
    send({"f.txt", 1, "long old content"});
    nextResponse();
    // The second content is shorter than the first on purpose. Overwriting without truncation
    // would leave "newg old content".
    send({"f.txt", 1, "new"});
    nextResponse();
    EXPECT_EQ(landed("f.txt"), "new");
}

// Each packet holds a complete zlib stream and states its own decompressed length, here 5000 and
// 16. The server can't treat the packets as pieces of one long stream.
TEST_F(FileServerTest, CompressedPacketsAreDecompressedOneByOne) {
    const std::string part1(5000, 'a'), part2 = "tail of the file";
    const std::string z1 = zlibCompress(part1), z2 = zlibCompress(part2);
    send({"big.bin", 1, z1, 9, true, part1.size()});
    send({"big.bin", 2, z2, 0, true, part2.size()});
    runtime::FileSendComplete result;
    nextResponse(&result);
    EXPECT_EQ(result.result(), runtime::FileSendComplete::SUCCESS);
    // The second packet gives no result when it succeeds, so only the barrier tells that its bytes
    // have been written.
    barrier();
    EXPECT_EQ(landed("big.bin"), part1 + part2);
}

// A later packet does get a result when it fails. From then on packets of that file are read off
// the connection and dropped, until a packet with index 1 starts the file again.
TEST_F(FileServerTest, AfterADecompressionFailureTheRestOfThatFileIsDroppedUntilItsNextFirstPacket) {
    const std::string good = zlibCompress("first;");
    send({"s.txt", 1, good, 0, true, 6});
    nextResponse();
    send({"s.txt", 2, "not a zlib stream", 0, true, 100});
    runtime::FileSendComplete result;
    nextResponse(&result);
    EXPECT_EQ(result.result(), runtime::FileSendComplete::UNCOMPRESS_ERROR);
    // For decompression failures the error number is zlib's own code, not an errno value.
    EXPECT_EQ(result.errornumber(), Z_DATA_ERROR);
    send({"s.txt", 3, zlibCompress("third;"), 0, true, 6});  // consumed and dropped
    // Packet 3 is valid by itself and would have made the file "first;third;". The barrier shows
    // that it was neither written nor answered, while another file goes through on the same
    // connection.
    barrier("other.txt");
    EXPECT_EQ(landed("s.txt"), "first;");
    EXPECT_EQ(landed("other.txt"), "");

    send({"s.txt", 1, "again"});
    nextResponse(&result);
    EXPECT_EQ(result.result(), runtime::FileSendComplete::SUCCESS);
    EXPECT_EQ(landed("s.txt"), "again");
}

TEST_F(FileServerTest, DeclaredSizesThatCannotBeTrueAreRefusedBeforeAnythingIsAllocated) {
    PushLimits limits;
    // The bound is 1048576 bytes. Each of the three cases meets a different check: the first is
    // over the bound, the second is one byte under it but far too large for a stream of about
    // twenty bytes, and the third is below the 12 bytes the stream really holds.
    limits.fileBytes = 1 << 20;
    restart(limits);
    const std::string z = zlibCompress("twelve bytes");
    struct Case {
        uint64_t decodedLength;
        int status;
    } cases[] = {
        {uint64_t(1) << 40, Z_MEM_ERROR},      // above the limit
        {(1 << 20) - 1, Z_DATA_ERROR},         // more than deflate can expand this stream to
        {5, Z_BUF_ERROR},                      // the stream holds more than declared
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has a name of its own, so a file left by one case could not be taken for
        // another's.
        const std::string name = "z" + std::to_string(n++);
        send({name, 1, z, 0, true, c.decodedLength});
        runtime::FileSendComplete result;
        nextResponse(&result);
        EXPECT_EQ(result.filename(), name);
        EXPECT_EQ(result.result(), runtime::FileSendComplete::UNCOMPRESS_ERROR) << c.decodedLength;
        EXPECT_EQ(result.errornumber(), c.status) << c.decodedLength;
        // A first packet that fails to decompress leaves no file behind, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(writeDir + "/" + name));
    }
}

// The declared length is an upper bound, not an exact size: 12 bytes under a declared 4096 are a
// success, whereas in the test above 12 bytes over a declared 5 are an error. 4096 is still within
// what deflate can reach from a stream this small.
TEST_F(FileServerTest, AStreamShorterThanItsDeclaredLengthLandsWithTheBytesItHolds) {
    send({"short.txt", 1, zlibCompress("twelve bytes"), 0, true, 4096});
    runtime::FileSendComplete result;
    nextResponse(&result);
    EXPECT_EQ(result.result(), runtime::FileSendComplete::SUCCESS);
    EXPECT_EQ(result.errornumber(), 0);
    EXPECT_EQ(landed("short.txt"), "twelve bytes");
}

// A length above the limit is refused as soon as its header is read, whatever follows it: the
// sender gets the error result at once (not after the bytes it declared, which it may never send)
// and the connection closes, so that nothing it sends later is taken for a packet.
TEST_F(FileServerTest, APacketDeclaringMoreThanTheLimitIsRefusedAtItsHeaderAndItsConnectionClosed) {
    PushLimits limits;
    limits.fileBytes = 16;
    restart(limits);
    // 17 is the first length past the bound of 16. 1 << 40 has only zeros in its low 32 bits, so a
    // length cut to 32 bits would look like an empty packet and be let through.
    for (const uint64_t declared : {uint64_t(17), uint64_t(1) << 40}) {
        // The content has exactly 16 bytes, which the bound would allow. The refusal can only come
        // from the declared length, and a server that waited for the rest would not answer at all.
        PacketSpec huge("huge.bin", 1, "only these bytes");
        huge.declaredLength = declared;
        send(huge);
        runtime::FileSendComplete result;
        nextResponse(&result);
        EXPECT_EQ(result.filename(), "huge.bin") << declared;
        EXPECT_EQ(result.result(), runtime::FileSendComplete::RECV_ERROR) << declared;
        EXPECT_EQ(result.errornumber(), EFBIG) << declared;
        char byte;
        // A closed connection counts as readable, so this waits for the end instead of guessing
        // how long it takes.
        ASSERT_TRUE(loopback::readable(client, loopback::kTimeout)) << "the connection is closed after the answer";
        // recv gives 0 for an orderly close and -1 for a reset, which can happen when the server
        // closes with content still unread. Both mean that no further bytes came.
        EXPECT_LE(::recv(client, &byte, 1, 0), 0) << "nothing follows the answer";
        ::close(client);
        client = loopback::connectTo(server->getListenPort());
        ASSERT_GE(client, 0);
        barrier("small.txt");  // a new connection is served
    }
    EXPECT_FALSE(std::filesystem::exists(writeDir + "/huge.bin"));
    EXPECT_EQ(landed("small.txt"), "");
}

// The refusal is reported like a failed open, with EACCES, and carries the name as it was sent.
// Both names with a ".." segment and forward slashes would end at escape.txt beside the write
// directory, which is where the test looks afterwards.
TEST_F(FileServerTest, NamesThatWouldLeaveTheWriteDirectoryAreRefusedAsOpenFailures) {
    for (const std::string name : {"../escape.txt", "a/../../escape.txt", "/tmp/escape-abs.txt", "..\\escape.txt"}) {
        send({name, 1, "evil"});
        runtime::FileSendComplete result;
        nextResponse(&result);
        EXPECT_EQ(result.filename(), name);
        EXPECT_EQ(result.result(), runtime::FileSendComplete::FOPEN_ERROR);
        EXPECT_EQ(result.errornumber(), EACCES);
        // An answer to this packet would be read as the next name's result and fail its file name
        // check. For the last name the barrier does the same.
        send({name, 2, "more"});  // dropped: no result, nothing written
    }
    barrier();
    EXPECT_FALSE(std::filesystem::exists(temp.path("escape.txt")));
    EXPECT_FALSE(std::filesystem::exists("/tmp/escape-abs.txt"));
    EXPECT_EQ(server->getCurrentFile(), "barrier");
    server->writeFileInfo();
    // Refused names don't enter the list; only the barrier's file is in it.
    EXPECT_EQ(readFile(writeDir + "/fileinfo_debug.json"), R"({"barrier":"0"})");
}

TEST_F(FileServerTest, AFileThatCannotBeOpenedReportsItsErrorNumber) {
    // A regular file stands where the path needs a folder. The name itself is acceptable, so the
    // failure comes from the file system and its ENOTDIR is passed on, unlike the EACCES of a
    // refused name.
    temp.write("debugruntime/blocker", "a file where a folder is needed");
    send({"blocker/x.txt", 1, "x"});
    runtime::FileSendComplete result;
    nextResponse(&result);
    EXPECT_EQ(result.result(), runtime::FileSendComplete::FOPEN_ERROR);
    EXPECT_EQ(result.errornumber(), ENOTDIR);
}

TEST_F(FileServerTest, TheServerAcceptsANewConnectionAfterTheIDEDisconnects) {
    ::close(client);
    // Nothing is pushed on the first connection, so the server has to cope with a client that
    // leaves without sending a byte.
    client = loopback::connectTo(server->getListenPort());
    ASSERT_GE(client, 0);
    barrier("after-reconnect");
}

// A link already in the write folder leads nothing out of it: no write through a linked folder
// on the way, no packet appended to a linked file, no removal through a link. A first packet of a
// linked name replaces the link itself, and removing a linked name removes the link.
TEST_F(FileServerTest, LinksInTheWriteFolderLeadNoWriteOrRemovalOutOfIt) {
    // The target lies beside the write directory, and the links cover three places: a folder at
    // the top, a folder one level down and a file. The victim's content is compared after the
    // refused packets and again at the end.
    const std::string outside = temp.folder("outside");
    temp.write("outside/victim.txt", "keep me");
    std::filesystem::create_directories(writeDir + "/deep");
    std::filesystem::create_directory_symlink(outside, writeDir + "/link");
    std::filesystem::create_directory_symlink(outside, writeDir + "/deep/link");
    std::filesystem::create_symlink(outside + "/victim.txt", writeDir + "/alias.txt");

    // A linked folder on the way is no folder to the walk; a linked file is not opened.
    const std::pair<PacketSpec, int> refused[] = {
        {{"link/victim.txt", 1, "evil"}, ENOTDIR},
        {{"link/new/x.txt", 1, "evil"}, ENOTDIR},
        {{"deep/link/victim.txt", 1, "evil"}, ENOTDIR},
        {{"alias.txt", 2, "evil"}, ELOOP},
    };
    for (const auto& [packet, error] : refused) {
        // The packet for alias.txt has index 2 because a first packet would replace the link, as
        // the second half of the test shows. A later packet would append through it, and gets
        // ELOOP instead.
        send(packet);
        runtime::FileSendComplete result;
        nextResponse(&result);
        EXPECT_EQ(result.filename(), packet.name);
        EXPECT_EQ(result.result(), runtime::FileSendComplete::FOPEN_ERROR) << packet.name;
        EXPECT_EQ(result.errornumber(), error) << packet.name;
    }
    // The return values seen in this test are 0 for a removed name, 1 when nothing has that name
    // and 2 when the path leads through a linked folder.
    EXPECT_EQ(server->removePushedFile("link/victim.txt"), 2);
    EXPECT_EQ(server->removePushedFile("deep/link/victim.txt"), 2);
    EXPECT_EQ(readFile(outside + "/victim.txt"), "keep me");
    // The packet for link/new/x.txt would have made this folder outside if folders were created
    // through the link.
    EXPECT_FALSE(std::filesystem::exists(outside + "/new"));

    send({"alias.txt", 1, "own"});
    runtime::FileSendComplete result;
    nextResponse(&result);
    EXPECT_EQ(result.result(), runtime::FileSendComplete::SUCCESS);
    // The link has become a regular file. The content check alone would also pass if the bytes had
    // been written through the link into the victim.
    EXPECT_FALSE(std::filesystem::is_symlink(writeDir + "/alias.txt"));
    EXPECT_EQ(landed("alias.txt"), "own");
    std::filesystem::create_symlink(outside + "/victim.txt", writeDir + "/alias2.txt");
    EXPECT_EQ(server->removePushedFile("alias2.txt"), 0);
    // symlink_status looks at the link itself. A plain exists follows it, and would report a link
    // whose target is gone as absent.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(writeDir + "/alias2.txt")));
    EXPECT_EQ(server->removePushedFile("alias2.txt"), 1);
    EXPECT_EQ(readFile(outside + "/victim.txt"), "keep me");
}

// A file may grow to the file bound, sent or decompressed: the packet that would take it past is
// refused and the file keeps what it had. A connection may push so many files and bytes: the
// packet past either is refused and the connection ends.
TEST_F(FileServerTest, AFileAndAPushAreBoundedAndEachBoundIsLogged) {
    // The numbers let each bound be met separately. 60 + 41 is 101, one past the file bound.
    // grow.txt and third.txt together hold 150 bytes, so fourth.txt breaks the bound of two files
    // while the 250 bytes are far from used up.
    PushLimits limits;
    limits.fileBytes = 100;
    limits.folderFiles = 2;
    limits.folderBytes = 250;
    restart(limits);
    tavik2d::LogCapture log;
    struct Case {
        PacketSpec packet;
        int result;  // -1: no result
        int error;
    } cases[] = {
        {{"grow.txt", 1, std::string(60, 'a')}, runtime::FileSendComplete::SUCCESS, 0},
        {{"grow.txt", 2, std::string(41, 'b')}, runtime::FileSendComplete::FWRITE_ERROR, EFBIG},
        {{"grow.txt", 3, "c"}, -1, 0},  // dropped after the failure
        {{"z.bin", 1, zlibCompress(std::string(101, 'z')), 0, true, 101}, runtime::FileSendComplete::UNCOMPRESS_ERROR,
         Z_MEM_ERROR},
        {{"third.txt", 1, std::string(90, 'c')}, runtime::FileSendComplete::SUCCESS, 0},
        {{"fourth.txt", 1, "d"}, runtime::FileSendComplete::RECV_ERROR, EDQUOT},
    };
    for (const Case& c : cases) {
        send(c.packet);
        // No result is read for the dropped packet. If one came, the next case would read it and
        // fail on the file name.
        if (c.result < 0) continue;
        runtime::FileSendComplete result;
        nextResponse(&result);
        EXPECT_EQ(result.filename(), c.packet.name);
        EXPECT_EQ(result.result(), c.result) << c.packet.name;
        EXPECT_EQ(result.errornumber(), c.error) << c.packet.name;
    }
    ASSERT_TRUE(loopback::readable(client, loopback::kTimeout));
    char byte;
    EXPECT_LE(::recv(client, &byte, 1, 0), 0) << "the push past its bound ends";
    // The refused packet left nothing behind: the file was not filled up to 100 with part of the
    // 41 bytes.
    EXPECT_EQ(landed("grow.txt"), std::string(60, 'a'));
    // The refused z.bin also doesn't count as a file, or third.txt would already have been the
    // third.
    EXPECT_FALSE(std::filesystem::exists(writeDir + "/z.bin"));
    EXPECT_FALSE(std::filesystem::exists(writeDir + "/fourth.txt"));
    EXPECT_TRUE(log.contains("grow.txt would grow past 100 bytes"));
    EXPECT_TRUE(log.contains("z.bin declares 101 decompressed bytes"));
    EXPECT_TRUE(log.contains("the pushed files may hold at most 2 files and 250 bytes; fourth.txt is refused"));

    // The bytes the folder holds, whichever connection pushed them.
    for (const char* name : {"grow.txt", "third.txt"}) EXPECT_EQ(server->removePushedFile(name), 0);
    // With room for ten files only the byte bound can be reached. b1 and b2 bring the folder to
    // 180 bytes, and b3 would make it 270, past 250.
    limits.folderFiles = 10;
    restart(limits);
    for (const char* name : {"b1", "b2", "b3"}) {
        send({name, 1, std::string(90, 'x')});
        runtime::FileSendComplete result;
        nextResponse(&result);
        EXPECT_EQ(result.result(), name == std::string("b3") ? runtime::FileSendComplete::RECV_ERROR
                                                            : runtime::FileSendComplete::SUCCESS)
            << name;
        // Each file that is accepted is followed by a new connection, so b3 is refused for what
        // earlier connections left in the folder. After b3 the loop is over and TearDown closes
        // the client.
        if (name != std::string("b3")) {
            ::close(client);  // a connection of its own for each
            client = loopback::connectTo(server->getListenPort());
        }
    }
    EXPECT_FALSE(std::filesystem::exists(writeDir + "/b3"));
}

// Every connection has a thread of its own. At the bound, a new connection takes the place of the
// one idle longest; while every one is in the middle of a packet, it waits, those go on, and it
// is served once one of them has finished its packet.
TEST_F(FileServerTest, ANewConnectionTakesTheIdlestPlaceOrWaitsWhileAllAreBusy) {
    PushLimits limits;
    // The fixture's own client takes the first of the two places, and the barrier makes it the one
    // that has been idle longest once the second has pushed.
    limits.connections = 2;
    restart(limits);
    tavik2d::LogCapture log;
    barrier("first");
    // The helpers talk to the member client, so the other descriptor is swapped in for the barrier
    // and out again. fd is a copy, and a failed assertion returns only from barrier, so the second
    // swap still restores the client.
    auto pushOn = [&](int fd, const std::string& name) {
        std::swap(client, fd);
        barrier(name);
        std::swap(client, fd);
    };
    const int second = loopback::connectTo(server->getListenPort());
    pushOn(second, "second");
    const int third = loopback::connectTo(server->getListenPort());
    // The first connection sends nothing more. It becomes readable only because the server has
    // closed it to make room for the third.
    ASSERT_TRUE(loopback::readable(client, loopback::kTimeout));
    char byte;
    EXPECT_LE(::recv(client, &byte, 1, 0), 0) << "the connection idle longest gave its place";
    pushOn(third, "third");

    // Both in the middle of a packet: a fourth waits, and they finish theirs.
    const std::string secondPacket = frame({"s.txt", 1, "from second"}), thirdPacket = frame({"t.txt", 1, "from third"});
    // 20 bytes are the fixed 16 and the first 4 of the header; the 5 bytes of the other packet end
    // inside the marker. Both count as being in the middle of a packet, so neither may be closed
    // for the fourth.
    ASSERT_TRUE(loopback::sendText(second, secondPacket.substr(0, 20)));
    ASSERT_TRUE(loopback::sendText(third, thirdPacket.substr(0, 5)));
    const int fourth = loopback::connectTo(server->getListenPort());
    // The fourth client can connect and send before it is served, because the system holds the
    // connection and its bytes until the server takes them.
    ASSERT_TRUE(loopback::sendText(fourth, frame({"f.txt", 1, "from fourth"})));
    EXPECT_FALSE(loopback::readable(fourth, std::chrono::milliseconds(300))) << "served while all are busy";
    // The remainders start exactly where the first parts ended. The complete contents checked
    // below show that the interrupted packets went on undisturbed.
    ASSERT_TRUE(loopback::sendText(second, secondPacket.substr(20)));
    ASSERT_TRUE(loopback::sendText(third, thirdPacket.substr(5)));
    for (const int fd : {second, third, fourth}) {
        std::swap(client, const_cast<int&>(fd));
        runtime::FileSendComplete result;
        nextResponse(&result);
        EXPECT_EQ(result.result(), runtime::FileSendComplete::SUCCESS);
        std::swap(client, const_cast<int&>(fd));
    }
    EXPECT_EQ(landed("s.txt"), "from second");
    EXPECT_EQ(landed("t.txt"), "from third");
    EXPECT_EQ(landed("f.txt"), "from fourth");
    EXPECT_TRUE(log.contains("FileServer: 2 upload connections are open"));
    for (const int fd : {second, third, fourth}) ::close(fd);
}

TEST_F(FileServerTest, AClientThatStopsInTheMiddleOfAPacketIsDisconnectedAfterThePacketLimit) {
    PushLimits limits;
    limits.packetSeconds = 1;
    restart(limits);
    tavik2d::LogCapture log;
    // The cut at 30 bytes falls inside the header: 16 fixed bytes and 14 of the header's 18. The
    // server is left waiting for the rest of a packet it has begun.
    ASSERT_TRUE(loopback::sendText(client, frame({"half.txt", 1, "0123456789"}).substr(0, 30)));
    // The wait may last a minute although the limit is one second, so a slow machine doesn't fail
    // the test. It ends as soon as the connection closes.
    ASSERT_TRUE(loopback::readable(client, std::chrono::minutes(1)));
    char byte;
    EXPECT_LE(::recv(client, &byte, 1, 0), 0);
    EXPECT_TRUE(log.contains("a client took more than 1 s over one packet"));
    EXPECT_FALSE(std::filesystem::exists(writeDir + "/half.txt"));
}

TEST(FileInfoList, IsReadBackReorderedOnRepushAndRewrittenEveryFiveSeconds) {
    TempFolder temp;
    temp.write("debugruntime/fileinfo_debug.json", R"({"a.lua":"1","b.lua":"2"})");
    FileServer server(temp.path("debugruntime"));
    server.readFileInfo();

    rapidjson::Document copy(rapidjson::kObjectType);
    // The copy is made with the allocator of the receiving document, which the caller passes in.
    server.copyFileInfo(copy, copy.GetAllocator());
    ASSERT_EQ(copy.MemberCount(), 2u);
    EXPECT_STREQ(copy["b.lua"].GetString(), "2");

    server.removeFileInfo("a.lua");
    // Removing a name that isn't listed changes nothing.
    server.removeFileInfo("missing.lua");
    // Replaces the file behind the server's back, so that the next rewrite can be seen. After 4
    // seconds of frame time the text is still there; one more second completes the five and the
    // list replaces it. The time is that given to stepFrame, so the test doesn't wait.
    temp.write("debugruntime/fileinfo_debug.json", "stale");
    tavik2d::Director::getInstance()->stepFrame(4.0f);
    EXPECT_EQ(readFile(temp.path("debugruntime/fileinfo_debug.json")), "stale");
    tavik2d::Director::getInstance()->stepFrame(1.0f);
    EXPECT_EQ(readFile(temp.path("debugruntime/fileinfo_debug.json")), R"({"b.lua":"2"})");
}

TEST(FileInfoList, AnUnreadableListStartsEmpty) {
    TempFolder temp;
    // This is valid JSON but an array, not an object of names and times. The list then starts
    // empty and is written as an empty object.
    temp.write("debugruntime/fileinfo_debug.json", "[1,2,3]");
    FileServer server(temp.path("debugruntime"));
    server.readFileInfo();
    server.writeFileInfo();
    EXPECT_EQ(readFile(temp.path("debugruntime/fileinfo_debug.json")), "{}");
}

TEST(FileServerListen, AListenAddressThatDoesNotParseBindsNothing) {
    TempFolder temp;
    // The address is read from the configuration when listening starts, so it has to be set first.
    // A bad address makes listenOnPort return false instead of falling back to another one.
    ConfigJsonReader::getInstance()->setListenAddress("not-an-address");
    FileServer server(temp.path("debugruntime"));
    EXPECT_FALSE(server.listenOnPort(0));
    // This test doesn't use the fixture, so it drops the reader with the bad address itself.
    ConfigJsonReader::destroyInstance();
}
