// The console's lines about failed requests: a server that is down is
// reported once per outage and once when it answers again, per server and
// per kind of failure, without the user name or password of a URL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/platform/http/HttpOutages.h"
#include "runtime/platform/http/HttpRequestHandler.h"

namespace {

std::vector<std::string> g_lines;
void Capture(const char* text) { g_lines.emplace_back(text); }

class HttpOutages : public ::testing::Test {
protected:
    void SetUp() override {
        HTTP_ForgetOutages();
        g_lines.clear();
        g_pOutputFunc = Capture;
    }
    void TearDown() override {
        g_pOutputFunc = nullptr;
        HTTP_ForgetOutages();
    }
    // The handler's callbacks as the client makes them (no record has the
    // tag, so only the console sees them).
    static void Fail(const char* url, const char* description = "Couldn't connect to server") {
        HttpClientReply reply;
        reply.tag = -77;
        reply.finalUrl = url;
        reply.errorDescription = description;
        HTTPRequestHandler::getInstance()->RequestFailed(reply);
    }
    static void Answer(const char* url, int status = 200) {
        HttpClientReply reply;
        reply.tag = -77;
        reply.status = status;
        reply.finalUrl = url;
        HTTPRequestHandler::getInstance()->RequestFinished(reply);
    }
};

TEST_F(HttpOutages, AServerThatIsDownIsReportedOnceAndOnceWhenItIsBack) {
    for (int i = 0; i < 20; ++i) Fail("http://127.0.0.1:8471/php/sync.php?");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0],
              "Download Error : Couldn't connect to server (http://127.0.0.1:8471; said once until it answers)\n");
    Answer("http://127.0.0.1:8471/php/sync.php?", 500);  // any answer: the server is there
    Answer("http://127.0.0.1:8471/php/login.php?");
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[1], "Download: http://127.0.0.1:8471 answers again\n");
    // The next outage is a new one.
    Fail("http://127.0.0.1:8471/php/sync.php?");
    EXPECT_EQ(g_lines.size(), 3u);
}

TEST_F(HttpOutages, ServersAndKindsOfFailureAreToldApart) {
    Fail("http://127.0.0.1:8471/a");
    Fail("http://127.0.0.1:9000/a");    // another port, another server
    Fail("https://example.org/x?q=1");  // and another host
    Fail("http://127.0.0.1:8471/b", "Timeout was reached");
    Fail("http://127.0.0.1:8471/c", "Timeout was reached");
    Answer("https://example.org/y");
    Answer("https://example.org/z");  // was not failing any more
    EXPECT_EQ(g_lines.size(), 5u);
}

TEST_F(HttpOutages, TheOriginKeepsNoCredentials) {
    struct Case {
        const char* url;
        const char* origin;
    } const cases[] = {
        {"http://127.0.0.1:8471/php/sync.php?action=x", "http://127.0.0.1:8471"},
        {"https://ann:secret@school.example/p", "https://school.example"},
        {"https://school.example?x=a@b", "https://school.example"},
        {"https://school.example", "https://school.example"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HTTP_Origin(c.url), c.origin) << c.url;
    Fail("https://ann:secret@school.example/p");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].find("secret"), std::string::npos);
}

}  // namespace
