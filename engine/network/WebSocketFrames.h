// The web-socket wire format: URL parsing, the opening handshake's key and accept values, and
// encoding and reading of frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavik2d {
namespace network {
namespace websocket {

// A ws:// or wss:// URL taken apart. The host keeps no brackets ("::1"); the target is the path
// and query sent in the request line ("/" when the URL has none).
struct Url {
    bool secure = false;
    std::string host;
    int port = 0;
    std::string target;
    // The Host header's value: the host (bracketed when it is an IPv6 address) and a port other
    // than the scheme's default.
    std::string hostHeader() const;
};

// False for anything but ws:// or wss:// with a host, a port within 1..65535, no fragment and
// no control characters, blanks or non-ASCII bytes (they would change the request's lines).
bool parseUrl(const std::string& text, Url& out);

// True when the text can stand as a sub-protocol token of the handshake's header.
bool isToken(const std::string& text);

std::string base64Encode(const unsigned char* bytes, size_t length);
// The 20-byte SHA-1 digest.
std::vector<unsigned char> sha1(const std::string& bytes);
// The Sec-WebSocket-Accept value a server must answer to the key.
std::string acceptFor(const std::string& key);

enum Opcode : uint8_t {
    kContinuation = 0x0,
    kText = 0x1,
    kBinary = 0x2,
    kClose = 0x8,
    kPing = 0x9,
    kPong = 0xA,
};

// Close status codes the client sends.
enum CloseCode : uint16_t {
    kNormalClosure = 1000,
    kGoingAway = 1001,
    kProtocolError = 1002,
    kMessageTooBig = 1009,
};

// One frame as a client sends it: final, with the payload masked by the 4-byte mask.
std::string encodeClientFrame(Opcode opcode, const char* payload, size_t length,
                              const unsigned char mask[4]);
// The payload of a close frame: the code in network order, then the reason.
std::string closePayload(uint16_t code, const std::string& reason = "");

struct Frame {
    bool final = true;
    Opcode opcode = kText;
    std::string payload;  // unmasked
};

// Reads the frames a server sends from the bytes as they arrive.
class FrameReader {
public:
    enum class Result { NeedMore, Frame, Error };

    // Frames whose payload is larger than this are refused as too big.
    explicit FrameReader(size_t maxPayload) : _maxPayload(maxPayload) {}

    void feed(const char* bytes, size_t length) { _buffer.append(bytes, length); }
    // The next whole frame; Error with the close code to send (and no more frames) when the
    // stream breaks the protocol: reserved bits, unknown opcodes, a masked frame (servers never
    // mask), a fragmented or oversized control frame, a payload above the limit.
    Result next(Frame& frame);
    uint16_t errorCode() const { return _errorCode; }

private:
    std::string _buffer;
    size_t _offset = 0;
    size_t _maxPayload;
    uint16_t _errorCode = 0;
};

// Joins data frames into messages: continuation frames must follow a first text or binary
// frame, and the joined message may not pass the limit.
class MessageAssembler {
public:
    enum class Result { Partial, Message, Error };

    explicit MessageAssembler(size_t maxMessage) : _maxMessage(maxMessage) {}

    // For text, binary and continuation frames only. On Message, `binary` and `message` hold
    // the whole message; on Error, errorCode() gives the close code.
    Result add(Frame& frame, bool& binary, std::string& message);
    uint16_t errorCode() const { return _errorCode; }

private:
    bool _inMessage = false;
    bool _binary = false;
    std::string _message;
    size_t _maxMessage;
    uint16_t _errorCode = 0;
};

} // namespace websocket
} // namespace network
} // namespace tavik2d
