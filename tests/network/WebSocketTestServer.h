// A web-socket echo server on 127.0.0.1 for tests: answers the opening handshake, echoes every
// message as it came, and acts on a few command messages; it records what it saw.
#pragma once

#include "tests/network/LoopbackSupport.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

namespace wstest {

// The Sec-WebSocket-Accept value a server answers to the client's key.
inline std::string acceptFor(const std::string& key) {
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
    EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
    return reinterpret_cast<const char*>(encoded);
}

// One frame as the server received it.
struct SeenFrame {
    int opcode = 0;
    bool final = true;
    bool masked = false;
    std::string payload;  // unmasked
};

// Serves each connection on a thread of its own. Commands (text messages):
//   "ping-me"      sends a ping "hb" (the client's pong is recorded like any frame)
//   "close-me"     starts the closing handshake with code 1000
//   "fragment-me"  sends the text "fragmented" in three frames with a ping between them
//   "binary-me"    sends the binary message 00 41 FF
//   "zero-me"      sends the text "a\0b"
//   "bad-opcode-me" sends a frame with a reserved opcode, which breaks the protocol
//   "drop-me"      closes the connection without a closing handshake
//   "big-me"       sends a 70000-byte binary message of 0x5A bytes
// Anything else is echoed with its opcode. A close frame is answered with the same code.
class EchoServer {
public:
    // With `acceptOverride` set the handshake answers that accept key; with `protocolAnswer`
    // set it names that protocol, else the first one the client offered.
    explicit EchoServer(std::string acceptOverride = "", std::string protocolAnswer = "")
        : acceptOverride(std::move(acceptOverride)), protocolAnswer(std::move(protocolAnswer)) {
        listenFd = loopback::listenOnFreePort(&port);
        acceptor = std::thread([this] { acceptLoop(); });
    }

    ~EchoServer() {
        stopping = true;
        ::shutdown(listenFd, SHUT_RDWR);
        acceptor.join();
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (int fd : connections) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : workers) t.join();
        ::close(listenFd);
    }

    std::string url(const std::string& path = "/echo") const {
        return "ws://127.0.0.1:" + std::to_string(port) + path;
    }

    // Waits until the predicate holds over the server's records (under its lock).
    bool waitFor(const std::function<bool(const EchoServer&)>& done,
                 std::chrono::milliseconds timeout = loopback::kTimeout) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return done(*this); });
    }

    // Records, read under waitFor or after the connections ended.
    std::vector<std::string> requestHeads;
    std::vector<SeenFrame> frames;
    int connectionsEnded = 0;

    // The first frame of the opcode, or null.
    const SeenFrame* firstOf(int opcode) const {
        for (const SeenFrame& frame : frames)
            if (frame.opcode == opcode) return &frame;
        return nullptr;
    }

    // The value of a header of the n-th (0-based) handshake request, "" when absent.
    std::string requestHeader(size_t n, const std::string& name) const {
        if (n >= requestHeads.size()) return "";
        return headerValue(requestHeads[n], name);
    }

    static std::string headerValue(const std::string& head, const std::string& name) {
        std::string lowerHead = head, lowerName = name + ":";
        std::transform(lowerHead.begin(), lowerHead.end(), lowerHead.begin(), ::tolower);
        std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(), ::tolower);
        const size_t at = lowerHead.find("\r\n" + lowerName);
        if (at == std::string::npos) return "";
        const size_t start = head.find_first_not_of(' ', at + 2 + lowerName.size());
        return head.substr(start, head.find("\r\n", start) - start);
    }

private:
    void acceptLoop() {
        while (!stopping) {
            const int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) return;
            std::lock_guard<std::mutex> lock(mutex);
            connections.push_back(fd);
            workers.emplace_back([this, fd] { serve(fd); });
        }
    }

    static std::string frame(int opcode, const std::string& payload, bool final = true, bool masked = false) {
        std::string out;
        out += static_cast<char>((final ? 0x80 : 0) | opcode);
        const char maskBit = masked ? static_cast<char>(0x80) : 0;
        if (payload.size() < 126) {
            out += static_cast<char>(maskBit | static_cast<char>(payload.size()));
        } else if (payload.size() <= 0xffff) {
            out += static_cast<char>(maskBit | 126);
            out += static_cast<char>(payload.size() >> 8);
            out += static_cast<char>(payload.size() & 0xff);
        } else {
            out += static_cast<char>(maskBit | 127);
            for (int i = 7; i >= 0; --i) out += static_cast<char>((uint64_t(payload.size()) >> (8 * i)) & 0xff);
        }
        if (masked) out += std::string("\1\2\3\4", 4);
        for (size_t i = 0; i < payload.size(); ++i)
            out += masked ? static_cast<char>(payload[i] ^ "\1\2\3\4"[i % 4]) : payload[i];
        return out;
    }

    // Reads one client frame; false when the connection ended.
    static bool readFrame(int fd, std::string& buffer, SeenFrame& out) {
        auto need = [&](size_t n) {
            while (buffer.size() < n) {
                char chunk[4096];
                const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                if (got <= 0) return false;
                buffer.append(chunk, static_cast<size_t>(got));
            }
            return true;
        };
        if (!need(2)) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(buffer.data());
        out.final = p[0] & 0x80;
        out.opcode = p[0] & 0x0f;
        out.masked = p[1] & 0x80;
        uint64_t length = p[1] & 0x7f;
        size_t header = 2;
        if (length == 126) {
            if (!need(4)) return false;
            p = reinterpret_cast<const unsigned char*>(buffer.data());
            length = (uint64_t(p[2]) << 8) | p[3];
            header = 4;
        } else if (length == 127) {
            if (!need(10)) return false;
            p = reinterpret_cast<const unsigned char*>(buffer.data());
            length = 0;
            for (int i = 0; i < 8; ++i) length = (length << 8) | p[2 + i];
            header = 10;
        }
        const size_t maskAt = header;
        if (out.masked) header += 4;
        if (!need(header + length)) return false;
        out.payload = buffer.substr(header, static_cast<size_t>(length));
        if (out.masked)
            for (size_t i = 0; i < out.payload.size(); ++i) out.payload[i] ^= buffer[maskAt + i % 4];
        buffer.erase(0, header + static_cast<size_t>(length));
        return true;
    }

    void record(const SeenFrame& seen) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(seen);
        }
        changed.notify_all();
    }

    void serve(int fd) {
        std::string buffer;
        size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            char chunk[4096];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) return finish(fd);
            buffer.append(chunk, static_cast<size_t>(got));
        }
        const std::string head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        {
            std::lock_guard<std::mutex> lock(mutex);
            requestHeads.push_back(head);
        }
        changed.notify_all();
        const std::string key = headerValue(head, "Sec-WebSocket-Key");
        std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Accept: " +
                            (acceptOverride.empty() ? acceptFor(key) : acceptOverride) + "\r\n";
        std::string offered = headerValue(head, "Sec-WebSocket-Protocol");
        std::string chosen = protocolAnswer.empty() ? offered.substr(0, offered.find(',')) : protocolAnswer;
        if (!chosen.empty()) reply += "Sec-WebSocket-Protocol: " + chosen + "\r\n";
        loopback::sendText(fd, reply + "\r\n");

        SeenFrame seen;
        bool closing = false;
        while (readFrame(fd, buffer, seen)) {
            record(seen);
            if (seen.opcode == 0x8) {
                if (!closing) loopback::sendText(fd, frame(0x8, seen.payload.substr(0, 2)));
                break;
            }
            if (seen.opcode == 0x1 && seen.payload == "close-me") {
                closing = true;
                loopback::sendText(fd, frame(0x8, std::string("\x03\xe8", 2)));
                continue;
            }
            if (seen.opcode == 0x9) {
                loopback::sendText(fd, frame(0xA, seen.payload));
                continue;
            }
            if (seen.opcode == 0xA) continue;
            if (seen.opcode == 0x1 && act(fd, seen.payload)) continue;
            if (seen.opcode == 0x1 && seen.payload == "drop-me") break;
            loopback::sendText(fd, frame(seen.opcode, seen.payload));
        }
        finish(fd);
    }

    // Carries out a command message; false when the message is no command.
    bool act(int fd, const std::string& command) {
        if (command == "ping-me") return loopback::sendText(fd, frame(0x9, "hb")), true;
        if (command == "fragment-me")
            return loopback::sendText(fd, frame(0x1, "frag", false) + frame(0x9, "in-between") + frame(0x0, "men", false) +
                                              frame(0x0, "ted")),
                   true;
        if (command == "binary-me") return loopback::sendText(fd, frame(0x2, std::string("\x00\x41\xff", 3))), true;
        if (command == "zero-me") return loopback::sendText(fd, frame(0x1, std::string("a\0b", 3))), true;
        if (command == "bad-opcode-me") return loopback::sendText(fd, frame(0x3, "hidden")), true;
        if (command == "big-me") return loopback::sendText(fd, frame(0x2, std::string(70000, '\x5a'))), true;
        return false;
    }

    void finish(int fd) {
        ::shutdown(fd, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> lock(mutex);
            connections.erase(std::remove(connections.begin(), connections.end(), fd), connections.end());
            ::close(fd);
            ++connectionsEnded;
        }
        changed.notify_all();
    }

    std::string acceptOverride;
    std::string protocolAnswer;
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::vector<std::thread> workers;
    std::vector<int> connections;
    std::mutex mutex;
    std::condition_variable changed;
};

} // namespace wstest
