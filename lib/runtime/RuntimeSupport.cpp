// Helpers the runtime's parts share: whole-buffer socket transfers, text replace, version and
// local address.
#include "lib/runtime/RuntimeSupport.h"

#include "engine/base/Version.h"
#include "lib/ConfigJsonReader.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Keeps calling recv until nothing is missing, since a stream socket may hand over fewer bytes
// than asked. A length of 0 returns true without touching the socket.
bool recvAll(int socket, void* buffer, size_t length) {
    auto* bytes = static_cast<char*>(buffer);
    size_t missing = length;
    while (missing != 0) {
        // The write position follows from what is still missing: with length 10 and 4 bytes
        // received, missing is 6 and the next bytes land at offset 4.
        const ssize_t n = ::recv(socket, bytes + (length - missing), missing, 0);
        if (n > 0) {
            missing -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            // A signal interrupted the wait before any data arrived, so nothing is lost by asking
            // again.
            continue;
        } else {
            return false;  // closed by the peer, or failed: never counted as data
        }
    }
    return true;
}

bool sendAll(int socket, const void* buffer, size_t length) {
    const auto* bytes = static_cast<const char*>(buffer);
    size_t missing = length;
    while (missing != 0) {
        // MSG_NOSIGNAL makes a send to a closed connection fail with an error; without it the
        // process would get SIGPIPE, which ends it by default.
        const ssize_t n = ::send(socket, bytes + (length - missing), missing, MSG_NOSIGNAL);
        if (n > 0) {
            missing -= static_cast<size_t>(n);
        } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

std::string& replaceEachOccurrence(std::string& text, const std::string& from, const std::string& to) {
    // An empty text matches at every position, so the loop below would never end.
    if (from.empty()) return text;
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Stepping over the inserted text keeps it from being matched again: replacing "." by ".."
        // in "a.b" gives "a..b" and resumes at index 3, where searching from index 1 would go on
        // forever.
        at += to.size();
    }
    return text;
}

const char* getRuntimeVersion() { return "2.0"; }

namespace {

// The address must be an AF_INET one, because the cast is unchecked; both callers test the family
// first.
std::string formatIPv4(const sockaddr* address) {
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) return "";
    return text;
}

bool isLoopback(const sockaddr* address) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
}

// What the resolver gives for this machine's own name.
std::string resolvedHostAddress() {
    char host[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte still ends a name that was
    // cut short.
    if (gethostname(host, sizeof host - 1) != 0) return "";
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0) return "";
    std::string found;
    for (addrinfo* p = list; p && found.empty(); p = p->ai_next)
        if (p->ai_family == AF_INET && !isLoopback(p->ai_addr)) found = formatIPv4(p->ai_addr);
    freeaddrinfo(list);
    return found;
}

// The first interface that is up with an IPv4 address (hosts files often map the machine's name
// to a loopback address).
std::string interfaceAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "";
    std::string found;
    for (ifaddrs* p = list; p && found.empty(); p = p->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET) continue;
        if (!(p->ifa_flags & IFF_UP) || isLoopback(p->ifa_addr)) continue;
        found = formatIPv4(p->ifa_addr);
    }
    freeifaddrs(list);
    return found;
}

} // namespace

std::string runtimeBindAddress() {
    const std::string& listen = ConfigJsonReader::getInstance()->getListenAddress();
    return listen.empty() ? kLoopbackAddress : listen;
}

// The resolver is asked first and the interfaces only when it yields nothing, for example when the
// machine's name maps just to 127.0.1.1.
std::string getLocalIPAddress() {
    const std::string bound = runtimeBindAddress();
    if (bound != "0.0.0.0") return bound;
    std::string address = resolvedHostAddress();
    if (address.empty()) address = interfaceAddress();
    return address;
}

std::string engineVersionText() { return tavik2d::tavik2dVersion(); }
