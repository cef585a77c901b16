// Web-socket URLs: what the client takes apart and what it refuses before connecting.
#include "engine/network/WebSocketUrl.h"

#include <gtest/gtest.h>

namespace {

using namespace tavik2d::network::websocket;

TEST(WebSocketUrl, UrlsAreTakenApartOrRefused) {
    struct Case {
        const char* text;
        bool ok;
        bool secure;
        const char* host;
        int port;
        // Path and query together; an empty path becomes "/".
        const char* target;
        const char* hostHeader;
    };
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
        // For a refused URL only the return value is checked; the remaining fields of its row are
        // fillers.
        if (!c.ok) continue;
        EXPECT_EQ(url.secure, c.secure) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.target, c.target) << c.text;
        EXPECT_EQ(url.hostHeader(), c.hostHeader) << c.text;
    }
    // A token must be non-empty and free of separators, since a space, comma or line break would
    // change the meaning of the header carrying it.
    EXPECT_TRUE(isToken("chat.v2"));
    EXPECT_FALSE(isToken(""));
    EXPECT_FALSE(isToken("a b"));
    EXPECT_FALSE(isToken("a,b"));
    EXPECT_FALSE(isToken("a\r\nb"));
}

} // namespace
