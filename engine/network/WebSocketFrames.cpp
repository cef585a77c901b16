// The web-socket wire format: URL parsing, handshake values, frame encoding and reading.
#include "engine/network/WebSocketFrames.h"

#include <cctype>
#include <cstring>

namespace tavik2d {
namespace network {
namespace websocket {

// ---------------------------------------------------------------------------------------------
// URL

namespace {

// Turns URLs, handshake values and frames into bytes and back, working on memory alone and leaving
// the socket to its callers. A client parses the URL first, sends a key and compares the server's
// answer with acceptFor, then masks what it sends with encodeClientFrame. Incoming bytes go
// through FrameReader::feed and next, which cut them into frames; data frames go on to
// MessageAssembler::add, while control frames must be kept away from it. Both readers hold state
// between calls, so a connection needs its own pair, and each reports the close code to send
// through errorCode() after an Error.
bool safeUrlByte(unsigned char c) { return c > 0x20 && c < 0x7f; }

// Five digits at most keep the value at 99999 or below, so the sum cannot overflow before the
// range check. Leading zeros pass: "00080" gives 80. The port is written on success only, so a
// caller's default survives a failure.
bool parsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = value;
    return true;
}

} // namespace

// A colon inside the host can only mean an IPv6 address, because parseUrl cuts other hosts at
// their first colon. Host "::1" with port 8080 gives "[::1]:8080"; a secure URL on 443 gets no
// port at all.
std::string Url::hostHeader() const {
    std::string header = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != (secure ? 443 : 80)) header += ":" + std::to_string(port);
    return header;
}

// Works on a local Url and copies it to `out` at the very end, so a refused URL leaves the
// caller's value as it was.
bool parseUrl(const std::string& text, Url& out) {
    for (unsigned char c : text)
        if (!safeUrlByte(c)) return false;
    std::string rest;
    Url url;
    // Matches the scheme without regard to case and, on a match, leaves what follows it in `rest`.
    // The prefix itself must be given in lower case, since only the text is lowered.
    auto startsWith = [&](const char* prefix) {
        const size_t n = std::strlen(prefix);
        if (text.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
        rest = text.substr(n);
        return true;
    };
    if (startsWith("ws://")) {
        url.secure = false;
    } else if (startsWith("wss://")) {
        url.secure = true;
    } else {
        return false;
    }
    if (rest.find('#') != std::string::npos) return false;
    const size_t targetAt = rest.find_first_of("/?");
    std::string authority = rest.substr(0, targetAt);
    url.target = targetAt == std::string::npos ? "/" : rest.substr(targetAt);
    // A request line's target has to begin with a slash, so "host:81?a=1" yields the target
    // "/?a=1".
    if (url.target[0] == '?') url.target = "/" + url.target;
    if (authority.find('@') != std::string::npos) return false;  // no credentials in the URL

    // The scheme's default goes in first; parsePort replaces it only when the URL carries a port.
    url.port = url.secure ? 443 : 80;
    // Brackets must be handled before looking for a port, or the first colon of "[::1]:81" would
    // be taken for the port's.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        url.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty() && (after[0] != ':' || !parsePort(after.substr(1), url.port))) return false;
    } else {
        const size_t colon = authority.find(':');
        url.host = authority.substr(0, colon);
        if (colon != std::string::npos && !parsePort(authority.substr(colon + 1), url.port)) return false;
    }
    if (url.host.empty()) return false;
    out = url;
    return true;
}

bool isToken(const std::string& text) {
    if (text.empty()) return false;
    static const char* separators = "()<>@,;:\\\"/[]?={}";
    for (unsigned char c : text)
        if (!safeUrlByte(c) || std::strchr(separators, c)) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Handshake values

std::string base64Encode(const unsigned char* bytes, size_t length) {
    // Takes three bytes as 24 bits and writes them as four 6-bit digits, padding a short last
    // group with '='. The single byte 0x4D becomes 0x4D0000, whose digits 19 and 16 give "TQ",
    // then "==".
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        const uint32_t chunk = (uint32_t(bytes[i]) << 16) | (i + 1 < length ? uint32_t(bytes[i + 1]) << 8 : 0) |
                               (i + 2 < length ? uint32_t(bytes[i + 2]) : 0);
        out += alphabet[(chunk >> 18) & 63];
        out += alphabet[(chunk >> 12) & 63];
        out += i + 1 < length ? alphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < length ? alphabet[chunk & 63] : '=';
    }
    return out;
}

std::vector<unsigned char> sha1(const std::string& bytes) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string data = bytes;
    const uint64_t bitLength = static_cast<uint64_t>(bytes.size()) * 8;
    // Padding: a 0x80 byte, zeros up to 56 modulo 64, then the bit length in 8 big-endian bytes,
    // so the data ends on a block boundary. A 60-byte input grows to 61, then 120, then 128 bytes,
    // which makes two blocks.
    data += static_cast<char>(0x80);
    while (data.size() % 64 != 56) data += '\0';
    for (int i = 7; i >= 0; --i) data += static_cast<char>((bitLength >> (i * 8)) & 0xff);

    auto rotl = [](uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
    for (size_t block = 0; block < data.size(); block += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(data.data() + block + i * 4);
            w[i] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        }
        for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const uint32_t t = rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::vector<unsigned char> digest(20);
    // Writes the five words out high byte first whatever the machine's byte order: byte 5 is h[1]
    // shifted right by 16.
    for (int i = 0; i < 20; ++i) digest[i] = static_cast<unsigned char>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

std::string acceptFor(const std::string& key) {
    // The GUID is fixed by the web-socket protocol. The raw 20 digest bytes are encoded, not their
    // hex form, which gives 28 characters.
    const std::vector<unsigned char> digest = sha1(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
    return base64Encode(digest.data(), digest.size());
}

// ---------------------------------------------------------------------------------------------
// Frames

std::string encodeClientFrame(Opcode opcode, const char* payload, size_t length,
                              const unsigned char mask[4]) {
    std::string frame;
    // 14 is the largest header: 2 bytes, 8 of extended length and 4 of mask.
    frame.reserve(length + 14);
    frame += static_cast<char>(0x80 | opcode);
    // The length takes the shortest of three forms. 125 fits the second byte itself; 300 is
    // written as 126 followed by 0x01 0x2C; 65536 and more as 127 followed by 8 bytes. The 0x80
    // beside it marks the payload as masked.
    if (length < 126) {
        frame += static_cast<char>(0x80 | length);
    } else if (length <= 0xffff) {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>((length >> 8) & 0xff);
        frame += static_cast<char>(length & 0xff);
    } else {
        frame += static_cast<char>(0x80 | 127);
        for (int i = 7; i >= 0; --i) frame += static_cast<char>((static_cast<uint64_t>(length) >> (i * 8)) & 0xff);
    }
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (size_t i = 0; i < length; ++i) frame += static_cast<char>(payload[i] ^ mask[i % 4]);
    return frame;
}

std::string closePayload(uint16_t code, const std::string& reason) {
    std::string payload;
    // High byte first: 1000 is 0x03E8 and goes out as 0x03, 0xE8.
    payload += static_cast<char>(code >> 8);
    payload += static_cast<char>(code & 0xff);
    return payload + reason;
}

FrameReader::Result FrameReader::next(Frame& frame) {
    // An error is final: after it the place where the next frame starts can no longer be relied
    // on, so later calls repeat it whatever was fed since.
    if (_errorCode) return Result::Error;
    auto fail = [&](uint16_t code) {
        _errorCode = code;
        return Result::Error;
    };
    const size_t available = _buffer.size() - _offset;
    // A NeedMore return moves nothing, here or further down, so the next call reads the same
    // header again from its first byte once more data was fed.
    if (available < 2) return Result::NeedMore;
    const auto* p = reinterpret_cast<const unsigned char*>(_buffer.data() + _offset);
    const bool final = p[0] & 0x80;
    if (p[0] & 0x70) return fail(kProtocolError);  // no extension was agreed
    const uint8_t opcode = p[0] & 0x0f;
    const bool control = opcode & 0x08;
    if (opcode != kContinuation && opcode != kText && opcode != kBinary && opcode != kClose &&
        opcode != kPing && opcode != kPong)
        return fail(kProtocolError);
    if (p[1] & 0x80) return fail(kProtocolError);
    uint64_t length = p[1] & 0x7f;
    size_t header = 2;
    if (length == 126) {
        if (available < 4) return Result::NeedMore;
        length = (uint64_t(p[2]) << 8) | p[3];
        header = 4;
    } else if (length == 127) {
        if (available < 10) return Result::NeedMore;
        length = 0;
        for (int i = 0; i < 8; ++i) length = (length << 8) | p[2 + i];
        header = 10;
    }
    if (control && (!final || length > 125)) return fail(kProtocolError);
    // Checked before the payload is waited for, so a frame announcing a huge length is refused
    // from its header instead of filling the buffer. It also comes before the length is added to
    // the header size below.
    if (length > _maxPayload) return fail(kMessageTooBig);
    if (available < header + length) return Result::NeedMore;

    frame.final = final;
    frame.opcode = static_cast<Opcode>(opcode);
    frame.payload.assign(reinterpret_cast<const char*>(p + header), static_cast<size_t>(length));
    _offset += header + static_cast<size_t>(length);
    // Drop what was read once it outweighs what is left, so the buffer does not grow forever.
    if (_offset > 65536 && _offset * 2 > _buffer.size()) {
        _buffer.erase(0, _offset);
        _offset = 0;
    }
    return Result::Frame;
}

MessageAssembler::Result MessageAssembler::add(Frame& frame, bool& binary, std::string& message) {
    auto fail = [&](uint16_t code) {
        _errorCode = code;
        return Result::Error;
    };
    if (frame.opcode == kContinuation) {
        if (!_inMessage) return fail(kProtocolError);
        // The sum is tested before appending, so the joined message does not grow past the limit.
        if (_message.size() + frame.payload.size() > _maxMessage) return fail(kMessageTooBig);
        _message += frame.payload;
    } else {
        if (_inMessage) return fail(kProtocolError);  // a new message inside a fragmented one
        // Kept from the first frame, because continuation frames carry an opcode of their own that
        // does not tell text from binary.
        _binary = frame.opcode == kBinary;
        _message.swap(frame.payload);
        _inMessage = true;
    }
    if (!frame.final) return Result::Partial;
    _inMessage = false;
    binary = _binary;
    // The swap hands the message over without copying but leaves the caller's old string in
    // _message, hence the clear after it.
    message.swap(_message);
    _message.clear();
    return Result::Message;
}

} // namespace websocket
} // namespace network
} // namespace tavik2d
