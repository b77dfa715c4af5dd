// The live-wallpaper link end to end: definitions fill wallpaper_config and
// raise Other 79, and in wallpaper mode a host on loopback receives framed
// JSON, sends updates, resets and subscription data that arrive in whole
// messages (split or joined across reads), and is reconnected after it drops.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <json-c/json.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtins/platform/WallpaperFunctions.h"
#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/platform/net/WallpaperLink.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/world/Event.h"
#include "tests/runtime/run/events/EventsFixture.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

int64_t g_now = 0;
int64_t FakeClock() { return g_now; }

std::string g_console;

// A value from JSON text, through the runtime's own reader.
RValue FromJson(const char* json) {
    RValue v = Undef();
    EXPECT_TRUE(JsonParse(&v, json)) << json;
    return v;
}

// A host: listens on 127.0.0.1, accepts the link and reads framed messages.
class TestHost {
public:
    TestHost() {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_listen, 4);
        socklen_t n = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &n);
        m_port = ntohs(a.sin_port);
    }
    ~TestHost() {
        if (m_conn >= 0) close(m_conn);
        close(m_listen);
    }
    int port() const { return m_port; }
    bool Accept() {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, 3000) <= 0) return false;
        if (m_conn >= 0) close(m_conn);
        m_conn = accept(m_listen, nullptr, nullptr);
        return m_conn >= 0;
    }
    // The next whole message, "" after three seconds without one.
    std::string Next() {
        for (;;) {
            if (m_buffer.size() >= 4) {
                uint32_t n;
                std::memcpy(&n, m_buffer.data(), 4);
                if (m_buffer.size() >= 4 + size_t(n)) {
                    std::string text(m_buffer.begin() + 4, m_buffer.begin() + 4 + n);
                    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + 4 + n);
                    return text;
                }
            }
            pollfd p{m_conn, POLLIN, 0};
            if (poll(&p, 1, 3000) <= 0) return "";
            char chunk[4096];
            const ssize_t r = recv(m_conn, chunk, sizeof chunk, 0);
            if (r <= 0) return "";
            m_buffer.insert(m_buffer.end(), chunk, chunk + r);
        }
    }
    // The next message that is not a ping.
    std::string NextNotPing() {
        std::string m;
        do m = Next();
        while (m.find("\"ping\"") != std::string::npos);
        return m;
    }
    static std::string Framed(const std::string& text) {
        std::string out(4, '\0');
        const uint32_t n = uint32_t(text.size());
        std::memcpy(out.data(), &n, 4);
        return out + text;
    }
    void SendRaw(const std::string& bytes) { send(m_conn, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void Send(const std::string& text) { SendRaw(Framed(text)); }
    void Hangup() {
        close(m_conn);
        m_conn = -1;
    }

private:
    int m_listen = -1;
    int m_conn = -1;
    int m_port = 0;
    std::vector<char> m_buffer;
};

// The member path of a JSON text ("value.colours.speed"), as text.
std::string Member(const std::string& json, const std::vector<const char*>& path) {
    json_object* root = json_tokener_parse(json.c_str());
    json_object* at = root;
    for (const char* key : path)
        if (!at || !json_object_object_get_ex(at, key, &at)) at = nullptr;
    std::string out = at ? json_object_to_json_string_ext(at, JSON_C_TO_STRING_PLAIN) : "<missing>";
    if (root) json_object_put(root);
    return out;
}

class WallpaperTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        g_pOutputFunc = [](const char* text) { g_console += text; };
        g_console.clear();
        g_now = 0;
        Wallpaper::SetClock(FakeClock);
        Wallpaper::WallpaperFunctions_Reset();
        const std::string events = R"({"type": 7, "number": 79, "code": "ktl_Object_ev_Record_0"},
                                       {"type": 7, "number": 81, "code": "ktl_Object_ev_Record_0"})";
        StartGameFrom(std::string("{") + kEventsCode + R"(, "objects": [{"name": "ob_paper", "events": [)" + events +
                      R"(]}], "rooms": [{"name": "rm", "instances": [{"object": "ob_paper"}]}]})");
        // The variable table with every module's rows, the wallpaper's among them.
        INITIALIZE_Variable_BuiltIn();
        g_eventRuns.clear();
    }
    void TearDown() override {
        Variable_BuiltIn_Clear();
        Wallpaper::FreeNetworkManager();
        Wallpaper::WallpaperFunctions_Reset();
        Wallpaper::SetClock(nullptr);
        g_fDoWallpaper = false;
        g_pOutputFunc = nullptr;
        EventsTest::TearDown();
    }
    // Wallpaper mode with the link connected to the test host.
    void Connect(TestHost& host) {
        g_fDoWallpaper = true;
        Wallpaper::InitNetworkManager();
        Wallpaper::NetworkManager* m = Wallpaper::GetNetworkManager();
        m->DropSocket();
        m->m_host = "127.0.0.1";
        m->m_port = host.port();
        m->InitSocket();
        ASSERT_TRUE(host.Accept());
        ASSERT_NE(m->m_socket, nullptr);
    }
    static std::string SetConfig(const char* definitionJson) {
        RValue definition = FromJson(definitionJson);
        RValue result = Undef();
        std::string error;
        try {
            Wallpaper::wallpaper_set_config(result, nullptr, nullptr, 1, &definition);
        } catch (const ZVKTLException& e) {
            error = e.message();
        }
        FREE_RValue(&definition);
        return error;
    }
    static RValue Config() {
        RValue v = Undef();
        const int id = Variable_BuiltIn_Find("wallpaper_config");
        if (id >= 0) builtin_variables[id].f_getroutine(nullptr, ARRAY_INDEX_NONE, &v);
        return v;
    }
    static std::string ConfigMember(const char* section, const char* name) {
        RValue c = Config();
        std::string out = "<none>";
        ZVObjectBase* obj = KIND_OF(&c) == KIND_STRUCT ? c.pObj : nullptr;
        if (obj && section) {
            RValue* s = obj->FindValue(section);
            obj = s && KIND_OF(s) == KIND_STRUCT ? s->pObj : nullptr;
        }
        RValue* v = obj ? obj->FindValue(name) : nullptr;
        if (v && KIND_OF(v) == KIND_STRING) out = RValueStringText(v);
        if (v && KIND_OF(v) == KIND_NUMBER) out = std::to_string(int(v->val));
        if (v && KIND_OF(v) == KIND_BOOL) out = v->val != 0 ? "bool:true" : "bool:false";
        FREE_RValue(&c);
        return out;
    }
};

constexpr const char* kDefinition =
    R"([{"type": "section", "name": "colours", "children": [{"name": "speed", "value": 3}]},
        {"name": "title", "value": "x"}, {"name": "on", "value": true}])";

}  // namespace

TEST_F(WallpaperTest, ADefinitionFillsTheConfigurationAndRaisesOtherSeventyNine) {
    EXPECT_EQ(SetConfig(kDefinition), "");
    EXPECT_EQ(ConfigMember("colours", "speed"), "3");
    EXPECT_EQ(ConfigMember(nullptr, "title"), "x");
    EXPECT_EQ(ConfigMember(nullptr, "on"), "bool:true") << "a bool stays a bool";
    EXPECT_EQ(SelvesOf(EVENT_OTHER, 79).size(), 1u);
    // Without "-wallpaper" nothing is sent and subscriptions do nothing.
    EXPECT_EQ(Wallpaper::GetNetworkManager(), nullptr);
    RValue names = FromJson(R"(["weather"])");
    RValue result = Undef();
    Wallpaper::wallpaper_set_subscriptions(result, nullptr, nullptr, 1, &names);
    FREE_RValue(&names);
    EXPECT_EQ(Wallpaper::SubscriptionsJson(), "");
    RValue data = Undef();
    const int id = Variable_BuiltIn_Find("wallpaper_subscription_data");
    ASSERT_GE(id, 0);
    EXPECT_FALSE(builtin_variables[id].f_getroutine(nullptr, ARRAY_INDEX_NONE, &data)) << "no value yet";
}

TEST_F(WallpaperTest, BadDefinitionsRaiseTheirTexts) {
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({"name": "a"})", "Error in Dranvik config definition. Expected array."},
        {R"([3])", "Error in Dranvik config definition. Array members should be objects."},
        {R"([{"name": "p", "value": [1, 2]}])",
         "Error in Dranvik config definition. Unsupported value of property 'p' of kind '2'."},
        {R"([{"type": "section", "name": "s", "children": 4}])",
         "Error in Dranvik config definition. Expected array in children property in section."},
    };
    for (const Case& c : cases) EXPECT_NE(SetConfig(c.json).find(c.error), std::string::npos) << c.json;
    EXPECT_TRUE(SelvesOf(EVENT_OTHER, 79).empty()) << "nothing was applied";
    RValue c = Config();
    EXPECT_NE(KIND_OF(&c), uint32_t(KIND_STRUCT));
    FREE_RValue(&c);
}

TEST_F(WallpaperTest, TheHostReceivesTheDefinitionThenTheConfiguration) {
    TestHost host;
    Connect(host);
    EXPECT_EQ(SetConfig(kDefinition), "");
    const std::string definition = host.NextNotPing();
    EXPECT_EQ(Member(definition, {"type"}), "\"config_definition\"");
    EXPECT_EQ(Member(definition, {"value"}).substr(0, 1), "[");
    const std::string config = host.NextNotPing();
    EXPECT_EQ(Member(config, {"type"}), "\"config\"");
    EXPECT_EQ(std::stod(Member(config, {"value", "colours", "speed"})), 3.0);
    EXPECT_EQ(Member(config, {"value", "title"}), "\"x\"");

    // Subscriptions go out framed too, with the subscriber's name.
    RValue names = FromJson(R"(["weather", "time"])");
    RValue result = Undef();
    Wallpaper::wallpaper_set_subscriptions(result, nullptr, nullptr, 1, &names);
    FREE_RValue(&names);
    const std::string subs = host.NextNotPing();
    EXPECT_EQ(Member(subs, {"type"}), "\"subscriptions\"");
    EXPECT_EQ(Member(subs, {"value", "subscriber"}), "\"win_runner\"");
    EXPECT_EQ(Member(subs, {"value", "subscriptions"}), "[\"weather\",\"time\"]");

    // "connected" makes the game send its whole state again.
    host.Send(R"({"type": "connected"})");
    Frame();
    EXPECT_EQ(Member(host.NextNotPing(), {"type"}), "\"config_definition\"");
    EXPECT_EQ(Member(host.NextNotPing(), {"type"}), "\"config\"");
    EXPECT_EQ(Member(host.NextNotPing(), {"type"}), "\"subscriptions\"");
}

TEST_F(WallpaperTest, MessagesAreHandledWholeWhetherJoinedOrSplit) {
    TestHost host;
    Connect(host);
    ASSERT_EQ(SetConfig(kDefinition), "");
    g_eventRuns.clear();
    // Two messages in one read: both handled in that frame.
    host.SendRaw(TestHost::Framed(R"({"type": "config_update", "value": {"title": "y"}})") +
                 TestHost::Framed(R"({"type": "subscription_data", "value": {"weather": "rain"}})"));
    usleep(50000);
    Frame();
    EXPECT_EQ(ConfigMember(nullptr, "title"), "y");
    EXPECT_EQ(SelvesOf(EVENT_OTHER, 79).size(), 1u);
    // Subscription data needs subscriptions first: none were made, so no data.
    EXPECT_EQ(SelvesOf(EVENT_OTHER, 81).size(), 0u);

    // A message split over two frames is handled once, whole.
    const std::string whole = TestHost::Framed(R"({"type": "config_update", "value": {"title": "z"}})");
    g_eventRuns.clear();
    host.SendRaw(whole.substr(0, 10));
    usleep(50000);
    Frame();
    EXPECT_EQ(ConfigMember(nullptr, "title"), "y");
    host.SendRaw(whole.substr(10));
    usleep(50000);
    Frame();
    EXPECT_EQ(ConfigMember(nullptr, "title"), "z");
    EXPECT_EQ(SelvesOf(EVENT_OTHER, 79).size(), 1u);

    // A reset restores the definition's values, raises the event and resends them.
    g_eventRuns.clear();
    host.Send(R"({"type": "config_reset"})");
    usleep(50000);
    Frame();
    EXPECT_EQ(ConfigMember(nullptr, "title"), "x");
    EXPECT_EQ(SelvesOf(EVENT_OTHER, 79).size(), 1u);
    std::string resent;
    do resent = host.NextNotPing();
    while (!resent.empty() && Member(resent, {"type"}) != "\"config\"");
    EXPECT_EQ(Member(resent, {"value", "title"}), "\"x\"");
}

TEST_F(WallpaperTest, SubscriptionDataRaisesEightyOneAndIsReadable) {
    TestHost host;
    Connect(host);
    ASSERT_EQ(SetConfig(kDefinition), "");
    RValue names = FromJson(R"(["weather"])");
    RValue result = Undef();
    Wallpaper::wallpaper_set_subscriptions(result, nullptr, nullptr, 1, &names);
    FREE_RValue(&names);
    g_eventRuns.clear();
    host.Send(R"({"type": "subscription_data", "value": {"weather": "rain"}})");
    usleep(50000);
    Frame();
    EXPECT_EQ(SelvesOf(EVENT_OTHER, 81).size(), 1u);
    RValue data = Undef();
    const int id = Variable_BuiltIn_Find("wallpaper_subscription_data");
    ASSERT_TRUE(builtin_variables[id].f_getroutine(nullptr, ARRAY_INDEX_NONE, &data));
    ASSERT_EQ(KIND_OF(&data), uint32_t(KIND_STRUCT));
    RValue* weather = data.pObj->FindValue("weather");
    ASSERT_NE(weather, nullptr);
    EXPECT_STREQ(RValueStringText(weather), "rain");
    FREE_RValue(&data);
    // An update without a value is left alone.
    g_eventRuns.clear();
    host.Send(R"({"type": "subscription_data"})");
    usleep(50000);
    Frame();
    EXPECT_TRUE(SelvesOf(EVENT_OTHER, 81).empty());
}

TEST_F(WallpaperTest, ADroppedHostIsReconnectedAtTheNextPings) {
    TestHost host;
    Connect(host);
    host.Hangup();
    // Pings go out each interval; a failed one drops the socket and the next reconnects.
    for (int i = 0; i < 3; ++i) {
        g_now += Wallpaper::kWallpaperPingInterval;
        Frame();
        usleep(20000);
    }
    EXPECT_TRUE(host.Accept()) << "connected again within the pings";
}

TEST_F(WallpaperTest, AnOversizedLengthDropsTheLinkAndAFailedSendGoesOn) {
    TestHost host;
    Connect(host);
    const uint32_t huge = Wallpaper::kWallpaperMaxMessage + 1;
    std::string header(4, '\0');
    std::memcpy(header.data(), &huge, 4);
    host.SendRaw(header);
    usleep(50000);
    Frame();
    EXPECT_EQ(Wallpaper::GetNetworkManager()->m_socket, nullptr) << "nothing reserved for the announced length";
    // Without a socket a send fails quietly and the run goes on.
    EXPECT_EQ(Wallpaper::GetNetworkManager()->Send("x", 1), -1);
    // A message longer than the send buffer is refused with a line.
    g_now += Wallpaper::kWallpaperPingInterval;
    Frame();
    ASSERT_TRUE(host.Accept());
    const std::string big(Wallpaper::kWallpaperBufferSize, 'a');
    EXPECT_EQ(Wallpaper::GetNetworkManager()->Send(big.data(), int(big.size())), -1);
    EXPECT_NE(g_console.find("too long to send"), std::string::npos);
}
