// The web-socket wire format: handshake values, URLs, frames read from a server.
#include "engine/network/WebSocketFrames.h"

#include <gtest/gtest.h>

namespace {

using namespace tavik2d::network::websocket;

// Checks the web-socket wire format on bytes built in memory, with no socket involved. On the
// receiving side FrameReader cuts a byte stream into frames and MessageAssembler joins fragments
// into messages, each with its own size limit and error code. On the sending side the encoders are
// compared byte for byte with results worked out by hand. serverFrame() builds the unmasked frames
// a server sends: the first byte holds the final bit and the opcode, and the payload may have up
// to 65535 bytes.
std::string serverFrame(int firstByte, const std::string& payload) {
    std::string frame(1, static_cast<char>(firstByte));
    if (payload.size() < 126) {
        frame += static_cast<char>(payload.size());
    } else {
        // The value 126 announces a two-byte length, high byte first: 300 is 0x012C and goes out
        // as 01 2C.
        frame += static_cast<char>(126);
        frame += static_cast<char>(payload.size() >> 8);
        frame += static_cast<char>(payload.size() & 0xff);
    }
    return frame + payload;
}

TEST(WebSocketFrames, HandshakeValuesMatchTheProtocolsExamples) {
    // This key and its answer are the sample handshake from RFC 6455.
    EXPECT_EQ(acceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    const auto digest = sha1("abc");
    EXPECT_EQ(base64Encode(digest.data(), digest.size()), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
    // Lengths 1, 2 and 3 cover the three padding cases: two equals signs, one and none.
    const unsigned char bytes[] = {'t', 'a', 'v'};
    EXPECT_EQ(base64Encode(bytes, 1), "dA==");
    EXPECT_EQ(base64Encode(bytes, 2), "dGE=");
    EXPECT_EQ(base64Encode(bytes, 3), "dGF2");
}

TEST(WebSocketFrames, UrlsAreTakenApartOrRefused) {
    struct Case {
        const char* text;
        bool ok;
        bool secure;
        const char* host;
        int port;
        const char* target;
        const char* hostHeader;
    };
    // Accepted URLs get port 80 or 443 when none is given, and the host header names only a port
    // that differs from the default. An IPv6 address loses its brackets in host but keeps them in
    // the header, and a query without a path gets a slash in front.
    const Case cases[] = {
        {"ws://example.org", true, false, "example.org", 80, "/", "example.org"},
        {"WS://example.org:8080/chat?room=1", true, false, "example.org", 8080, "/chat?room=1", "example.org:8080"},
        {"wss://example.org/a", true, true, "example.org", 443, "/a", "example.org"},
        {"ws://[::1]:9000?x", true, false, "::1", 9000, "/?x", "[::1]:9000"},
        {"http://example.org/", false, false, "", 0, "", ""},
        {"ws://", false, false, "", 0, "", ""},
        {"ws://host:0/", false, false, "", 0, "", ""},
        {"ws://host:65536/", false, false, "", 0, "", ""},
        {"ws://host:12ab/", false, false, "", 0, "", ""},
        {"ws://user@host/", false, false, "", 0, "", ""},
        {"ws://host/a#fragment", false, false, "", 0, "", ""},
        {"ws://host/a b", false, false, "", 0, "", ""},
        {"ws://host/a\r\nX-Injected: 1", false, false, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        Url url;
        ASSERT_EQ(parseUrl(c.text, url), c.ok) << c.text;
        // A refused URL has no parts to compare, so only the refusal itself is checked.
        if (!c.ok) continue;
        EXPECT_EQ(url.secure, c.secure) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.target, c.target) << c.text;
        EXPECT_EQ(url.hostHeader(), c.hostHeader) << c.text;
    }
    // A token can't be empty or hold separators or line breaks.
    EXPECT_TRUE(isToken("chat.v2"));
    EXPECT_FALSE(isToken(""));
    EXPECT_FALSE(isToken("a b"));
    EXPECT_FALSE(isToken("a,b"));
    EXPECT_FALSE(isToken("a\r\nb"));
}

TEST(WebSocketFrames, ClientFramesAreMaskedWithTheLengthInTheRightForm) {
    // A fixed mask makes the output predictable: 'a', 'b' and 'c' are 61, 62 and 63 in hex, and
    // XOR with 1, 2 and 3 turns each into 60. The second byte, 83, is the mask bit 80 plus length
    // 3.
    const unsigned char mask[4] = {1, 2, 3, 4};
    const std::string small = encodeClientFrame(kText, "abc", 3, mask);
    EXPECT_EQ(small, std::string("\x81\x83\x01\x02\x03\x04\x60\x60\x60", 9));
    // 200 no longer fits the short form, which ends at 125, so the second byte is FE (mask bit
    // plus 126) and the length follows as 00 C8. The header takes 2 + 2 + 4 bytes, hence the 8
    // below.
    const std::string medium(200, 'x');
    const std::string frame = encodeClientFrame(kBinary, medium.data(), medium.size(), mask);
    EXPECT_EQ(frame.substr(0, 4), std::string("\x82\xfe\x00\xc8", 4));
    EXPECT_EQ(frame.size(), 8 + medium.size());
    // 70000 exceeds 65535 and needs the eight-byte form, marked by FF (mask bit plus 127); in hex
    // it is 11170.
    const std::string large(70000, 'y');
    EXPECT_EQ(encodeClientFrame(kBinary, large.data(), large.size(), mask).substr(0, 10),
              std::string("\x82\xff\x00\x00\x00\x00\x00\x01\x11\x70", 10));
    // The code 1000 is 03 E8 with the high byte first. The literal is split because the b of "bye"
    // would otherwise be read as part of the hex escape.
    EXPECT_EQ(closePayload(kNormalClosure, "bye"), std::string("\x03\xe8" "bye", 5));
}

TEST(WebSocketFrames, ReaderWaitsForWholeFramesAcrossFeeds) {
    FrameReader reader(1000);
    const std::string bytes = serverFrame(0x81, "hello") + serverFrame(0x82, std::string(300, 'z'));
    Frame frame;
    // The first frame is 2 + 5 = 7 bytes long. The reader is asked before each byte is fed, so it
    // has to report NeedMore with 0 to 6 bytes in hand.
    for (char c : bytes.substr(0, 7)) {
        EXPECT_EQ(reader.next(frame), FrameReader::Result::NeedMore);
        reader.feed(&c, 1);
    }
    ASSERT_EQ(reader.next(frame), FrameReader::Result::Frame);
    EXPECT_EQ(frame.opcode, kText);
    EXPECT_EQ(frame.payload, "hello");
    // The remaining 304 bytes are the second frame, with a two-byte length after its first two
    // bytes.
    reader.feed(bytes.data() + 7, bytes.size() - 7);
    ASSERT_EQ(reader.next(frame), FrameReader::Result::Frame);
    EXPECT_EQ(frame.opcode, kBinary);
    EXPECT_EQ(frame.payload, std::string(300, 'z'));
    EXPECT_EQ(reader.next(frame), FrameReader::Result::NeedMore);
}

TEST(WebSocketFrames, ReaderRefusesFramesThatBreakTheProtocol) {
    struct Case {
        const char* what;
        std::string bytes;
        uint16_t code;
    };
    // C1 sets a bit reserved for extensions, 83 uses the undefined opcode 3, and 09 is a ping
    // without the final bit. Control frames such as close may carry at most 125 bytes, so 126 is
    // one too many.
    const Case cases[] = {
        {"reserved bit", serverFrame(0xC1, "x"), kProtocolError},
        {"unknown opcode", serverFrame(0x83, "x"), kProtocolError},
        {"masked by the server", std::string("\x81\x81\x00\x00\x00\x00x", 7), kProtocolError},
        {"fragmented ping", serverFrame(0x09, "x"), kProtocolError},
        {"long close", serverFrame(0x88, std::string(126, 'c')), kProtocolError},
        {"above the limit", serverFrame(0x82, std::string(200, 'b')), kMessageTooBig},
    };
    for (const Case& c : cases) {
        // A limit of 150 lets the 126-byte close pass the size check, so its error must come from
        // the rule for control frames; only the 200-byte frame is too big.
        FrameReader reader(150);
        reader.feed(c.bytes.data(), c.bytes.size());
        Frame frame;
        EXPECT_EQ(reader.next(frame), FrameReader::Result::Error) << c.what;
        EXPECT_EQ(reader.errorCode(), c.code) << c.what;
    }
}

TEST(WebSocketFrames, AssemblerJoinsFragmentsAndRefusesStrayOnes) {
    // The joined text has 4 + 3 + 3 = 10 bytes, so a message exactly at the limit is still
    // accepted.
    MessageAssembler assembler(10);
    // Starts as true so that the false expected later must have been written by the assembler,
    // taken from the first frame's text opcode; continuations carry no type.
    bool binary = true;
    std::string message;
    Frame first{false, kText, "frag"}, middle{false, kContinuation, "men"}, last{true, kContinuation, "ted"};
    EXPECT_EQ(assembler.add(first, binary, message), MessageAssembler::Result::Partial);
    EXPECT_EQ(assembler.add(middle, binary, message), MessageAssembler::Result::Partial);
    EXPECT_EQ(assembler.add(last, binary, message), MessageAssembler::Result::Message);
    EXPECT_EQ(message, "fragmented");
    EXPECT_FALSE(binary);

    Frame stray{true, kContinuation, "x"};
    EXPECT_EQ(MessageAssembler(10).add(stray, binary, message), MessageAssembler::Result::Error);

    MessageAssembler nested(10);
    // A new data frame may not start while a fragmented message is still open.
    Frame open{false, kBinary, "a"}, another{true, kText, "b"};
    nested.add(open, binary, message);
    EXPECT_EQ(nested.add(another, binary, message), MessageAssembler::Result::Error);
    EXPECT_EQ(nested.errorCode(), kProtocolError);

    // Both parts fit the limit of 4 on their own, but together they make 5 bytes, so the limit has
    // to apply to the joined message.
    MessageAssembler small(4);
    Frame part{false, kBinary, "abc"}, rest{true, kContinuation, "de"};
    small.add(part, binary, message);
    EXPECT_EQ(small.add(rest, binary, message), MessageAssembler::Result::Error);
    EXPECT_EQ(small.errorCode(), kMessageTooBig);
}

} // namespace
