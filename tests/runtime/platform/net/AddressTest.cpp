// Name resolution, address texts and WebSocket URLs.
#include <arpa/inet.h>

#include <cstdlib>
#include <string>

#include "runtime/platform/net/Socket.h"
#include "runtime/platform/net/WebSocketClient.h"
#include "tests/runtime/platform/net/NetTestSupport.h"

TEST(SocketAddress, LocalhostResolvesToTheMappedIPv4Loopback) {
    sockaddr_in6* a = zvSocket::Resolve("localhost");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sin6_family, AF_INET6);
    char text[64];
    inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof(text));
    EXPECT_STREQ(text, "::ffff:127.0.0.1");
    std::free(a);
    char* shown = zvSocket::ResolveToString("LocalHost");
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown, "127.0.0.1");
    std::free(shown);
}

TEST(SocketAddress, UnknownNamePrintsTheResolverFailure) {
    ConsoleCapture capture;
    zvSocket::m_LastError = 0;
    const std::string host = UnresolvableHost();
    EXPECT_EQ(zvSocket::Resolve(host.c_str()), nullptr);
    EXPECT_NE(zvSocket::m_LastError, 0);
    char expected[256];
    std::snprintf(expected, sizeof(expected), "getaddrinfo(%s) - failed with error %d (", host.c_str(),
                  zvSocket::m_LastError);
    EXPECT_TRUE(capture.Contains(expected)) << capture.Text();
}

TEST(SocketAddress, AddressTexts) {
    struct Case {
        const char* address;
        uint32_t scope;
        const char* text;
    };
    const Case cases[] = {
        {"fe80::1", 3, "fe80::1%3"},
        {"::ffff:10.1.2.3", 0, "10.1.2.3"},
        {"2001:db8::5", 7, "2001:db8::5"},
        {"::1", 0, "::1"},
    };
    for (const Case& c : cases) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        inet_pton(AF_INET6, c.address, &a.sin6_addr);
        a.sin6_scope_id = c.scope;
        char text[64];
        EXPECT_TRUE(zvSocket::SockaddrGetIP(reinterpret_cast<sockaddr*>(&a), text, sizeof(text))) << c.address;
        EXPECT_STREQ(text, c.text);
    }
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "192.168.0.9", &v4.sin_addr);
    char text[64];
    EXPECT_TRUE(zvSocket::SockaddrGetIP(reinterpret_cast<sockaddr*>(&v4), text, sizeof(text)));
    EXPECT_STREQ(text, "192.168.0.9");
    sockaddr unknown{};
    unknown.sa_family = AF_UNIX;
    EXPECT_FALSE(zvSocket::SockaddrGetIP(&unknown, text, sizeof(text)));
    EXPECT_STREQ(text, "");
}

TEST(WebSocketUrl, ParsesTargets) {
    struct Case {
        const char* text;
        bool secureDefault;
        int secure;
        const char* host;
        bool literal;
        int port;
        const char* path;
        const char* printed;
    };
    const Case cases[] = {
        {"wss://example.org:8443/a?b", false, 1, "example.org", false, 8443, "/a?b", "wss://example.org:8443/a?b"},
        {"ws://[::1]", false, 0, "::1", true, 80, "/", "ws://[::1]/"},
        {"ws://[::1]:9000/", false, 0, "::1", true, 9000, "/", "ws://[::1]:9000/"},
        {"ws://host:8080/chat?room=1", false, 0, "host", false, 8080, "/chat?room=1", "ws://host:8080/chat?room=1"},
        {"wss://host", false, 1, "host", false, 443, "/", "wss://host/"},
        {"host:9000", true, 1, "host", false, 9000, "/", "wss://host:9000/"},
        {"plain", false, 0, "plain", false, 80, "/", "ws://plain/"},
    };
    for (const Case& c : cases) {
        WebSocketURL url(c.text, c.secureDefault);
        EXPECT_EQ(url.secure, c.secure) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.ipv6Literal, c.literal) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.path, c.path) << c.text;
        EXPECT_EQ(url.to_string(), c.printed) << c.text;
    }
}

TEST(WebSocketUrl, RejectsWhatIsNotAWebSocketUrl) {
    for (const char* text : {"WS://h", "ws://h:65536/", "http://h/", "ws://:80/", "ws://h:99999/", "ws://h:80x",
                             "ws://h:/", "", "ws://"}) {
        try {
            WebSocketURL url(text, false);
            ADD_FAILURE() << "accepted " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Invalid WebSocket URL '") + text + "'");
        }
    }
}
