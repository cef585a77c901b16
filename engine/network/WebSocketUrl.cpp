// Web-socket URLs: parsing and the checks that keep them from changing the request.
#include "engine/network/WebSocketUrl.h"

#include <cctype>
#include <cstring>

namespace tavik2d {
namespace network {
namespace websocket {

// ---------------------------------------------------------------------------------------------
// URL

namespace {

// Takes web-socket URLs and sub-protocol names apart and refuses what could not stand in an HTTP
// request. parseUrl first rejects unsuitable bytes in the whole text, then splits scheme,
// authority and target, and leaves host and port ready for hostHeader. The functions share no
// state, and a failed parse leaves the caller's Url untouched.
bool safeUrlByte(unsigned char c) { return c > 0x20 && c < 0x7f; }

bool parsePort(const std::string& text, int& port) {
    // The length limit bounds the value at 99999, well inside an int, before the range is tested.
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

std::string Url::hostHeader() const {
    // The host is stored without brackets, so they are put back here: "::1" on port 9000 becomes
    // "[::1]:9000".
    std::string header = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != (secure ? 443 : 80)) header += ":" + std::to_string(port);
    return header;
}

bool parseUrl(const std::string& text, Url& out) {
    for (unsigned char c : text)
        if (!safeUrlByte(c)) return false;
    std::string rest;
    Url url;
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
    if (url.target[0] == '?') url.target = "/" + url.target;
    // Only the part before the path is searched, so an '@' in the path or query is still accepted.
    if (authority.find('@') != std::string::npos) return false;  // no credentials in the URL

    url.port = url.secure ? 443 : 80;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        url.host = authority.substr(1, close - 1);
        // After the closing bracket there may be nothing or a colon and a port; "[::1]x" is
        // refused.
        const std::string after = authority.substr(close + 1);
        if (!after.empty() && (after[0] != ':' || !parsePort(after.substr(1), url.port))) return false;
    } else {
        const size_t colon = authority.find(':');
        url.host = authority.substr(0, colon);
        if (colon != std::string::npos && !parsePort(authority.substr(colon + 1), url.port)) return false;
    }
    // Catches an empty authority, "[]" and a lone ":81" alike.
    if (url.host.empty()) return false;
    out = url;
    return true;
}

bool isToken(const std::string& text) {
    if (text.empty()) return false;
    static const char* separators = "()<>@,;:\\\"/[]?={}";
    // Control characters, blanks and non-ASCII bytes fail the first test; the second refuses the
    // separators that would end or split a header value, such as the comma between two protocols.
    for (unsigned char c : text)
        if (!safeUrlByte(c) || std::strchr(separators, c)) return false;
    return true;
}

} // namespace websocket
} // namespace network
} // namespace tavik2d
