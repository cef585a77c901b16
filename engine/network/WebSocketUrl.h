// Web-socket URLs taken apart and checked before anything goes on the wire.
#pragma once

#include <string>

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

} // namespace websocket
} // namespace network
} // namespace tavik2d
