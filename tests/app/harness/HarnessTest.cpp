// The harness: fixtures set globals, run frames and dump what they name; the
// same fixture under the same clock and zone dumps the same bytes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/core/Calls.h"
#include "runtime/core/code/FunctionTable.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

ZVRValue Builtin(const char* name, std::vector<ZVRValue> args) {
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    std::vector<ZVRValue*> pointers;
    for (ZVRValue& a : args) pointers.push_back(&a);
    ZVRValue result;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, int(pointers.size()), id, pointers.data());
    return result;
}

constexpr const char* kFixture = R"({"tz": "EST5", "clock": 1700000000000000, "steps": 3,
    "globals": {"font_size": 12, "user_name": "Ana", "dark_mode": true},
    "dump": {"globals": ["font_size", "user_name", "dark_mode", "never_set"],
             "instances": ["ob_persistent", "ob_globals", "ob_login"]}})";

TEST(Harness, SetGlobalsComeBackInTheDump) {
    const auto dump = nlohmann::json::parse(Harness_Run(kFixture));
    EXPECT_EQ(dump["globals"]["font_size"], 12.0);
    EXPECT_EQ(dump["globals"]["user_name"], "Ana");
    EXPECT_EQ(dump["globals"]["dark_mode"], 1.0);
    EXPECT_TRUE(dump["globals"]["never_set"].is_null());
    // The start room handed over to the login room with its controller.
    EXPECT_EQ(dump["instances"]["ob_persistent"], 1.0);
    EXPECT_EQ(dump["instances"]["ob_globals"], 0.0);
    EXPECT_EQ(dump["instances"]["ob_login"], 1.0);
}

TEST(Harness, AFixtureRunTwiceDumpsTheSameBytes) { EXPECT_EQ(Harness_Run(kFixture), Harness_Run(kFixture)); }

// The controller's Create reads the defaults the globals' Create set: the
// start room created (and ran) ob_globals first.
TEST(Harness, TheControllersCreateSawTheGlobalDefaults) {
    const auto dump = nlohmann::json::parse(Harness_Run(
        R"({"dump": {"globals": ["accent"], "fields": {"ob_persistent": ["window_color", "view_date"]}}})"));
    ASSERT_EQ(dump["fields"]["ob_persistent"].size(), 1u);
    const auto& controller = dump["fields"]["ob_persistent"][0];
    EXPECT_FALSE(dump["globals"]["accent"].is_null());
    EXPECT_EQ(controller["window_color"], dump["globals"]["accent"]);
    EXPECT_TRUE(controller["view_date"].is_number()) << controller;
}

// Game start's update check is recorded, not sent; the injected reply comes
// back as the controller's HTTP event, which reads the reply's "result".
constexpr const char* kUpdateFixture = R"({"tz": "CET-1", "clock": 1760000000000000,
    "replies": [{"url": "/php/update.php", "http_status": 200, "body": "UPDATE:https://example.org/tovarin-new"}],
    "steps": 2, "dump": {"globals": ["update_server_file"]}})";

TEST(HarnessHttp, AnInjectedReplyReachesTheControllersHttpEvent) {
    const auto dump = nlohmann::json::parse(Harness_Run(kUpdateFixture));
    EXPECT_EQ(dump["globals"]["update_server_file"], "https://example.org/tovarin-new");
    ASSERT_EQ(dump["requests"].size(), 1u) << dump.dump();
    const auto& post = dump["requests"][0];
    EXPECT_EQ(post["kind"], "post");
    EXPECT_EQ(post["url"], "http://127.0.0.1:9/php/update.php?");
    EXPECT_EQ(post["body"].get<std::string>().rfind("action=update_check&version=", 0), 0u) << post;
    EXPECT_EQ(post["answered"], true);
}

TEST(HarnessHttp, TheSameRepliesUnderTheSameClockAndZoneDumpTheSameBytes) {
    EXPECT_EQ(Harness_Run(kUpdateFixture), Harness_Run(kUpdateFixture));
}

TEST(HarnessHttp, WithoutAReplyTheRequestWaitsAndTheEventNeverRuns) {
    const auto dump =
        nlohmann::json::parse(Harness_Run(R"({"steps": 30, "dump": {"globals": ["update_server_file"]}})"));
    EXPECT_EQ(dump["globals"]["update_server_file"], "");
    ASSERT_EQ(dump["requests"].size(), 1u);
    EXPECT_EQ(dump["requests"][0]["answered"], false);
}

// Replies to requests made in the run go by the request's id; a failed
// one arrives too, with its own text as the result.
TEST(HarnessHttp, RepliesAnswerTheRequestOfTheirIdInTheNextFrame) {
    std::vector<std::string> seen;
    std::string afterQ, afterP, before;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        using namespace tovarin::rt;
        const ZVRValue p = Call(g_Func_http_post_string, {Text("http://example.org/p"), Text("a=1")});
        const ZVRValue q = Call(g_Func_http_post_string, {Text("http://example.org/q"), Text("")});
        Harness_Answer(int32_t(Number(q)), HarnessReply{500, -1, "UPDATE:https://example.org/from-q"});
        before = TextOf(Global("update_server_file"));
        frames(1);
        afterQ = TextOf(Global("update_server_file"));
        Harness_Answer(int32_t(Number(p)), HarnessReply{404, 0, "UPDATE:https://example.org/from-p"});
        frames(1);
        afterP = TextOf(Global("update_server_file"));
        for (const HarnessRequest& r : Harness_Requests()) seen.push_back(r.url + (r.answered ? " answered" : ""));
    });
    EXPECT_EQ(before, "");  // never inside the call that made the request
    // q failed: its result is the failure's text, which the event reads too.
    EXPECT_EQ(afterQ, "https://example.org/from-q");
    EXPECT_EQ(afterP, "https://example.org/from-p");
    EXPECT_EQ(seen, (std::vector<std::string>{"http://127.0.0.1:9/php/update.php?", "http://example.org/p answered",
                                              "http://example.org/q answered"}));
}

TEST(HarnessHttp, GetFileRepliesLandInTheSaveAreaAndLinksMessagesAndClipboardAreRecorded) {
    const auto dump = nlohmann::json::parse(Harness_Run(R"({"clipboard": "before",
        "save_area": {"notes/a.txt": "h\u00e9llo\n"},
        "actions": [
          {"call": {"builtin": "http_get_file", "args": ["http://example.org/a.png", "downloads/a.png"]}},
          {"call": {"builtin": "http_get_file", "args": ["http://example.org/b.png", "downloads/b.png"]}},
          {"reply": {"url": "a.png", "body_base64": "iVBORw0KGgoAAAA="}},
          {"reply": {"url": "b.png", "http_status": 404, "status": -1, "body": "not found"}},
          {"call": {"builtin": "url_open_ext", "args": ["https://example.org/help", "_blank"]}},
          {"call": {"builtin": "show_message", "args": ["Saved."]}},
          {"call": {"builtin": "clipboard_get_text"}},
          {"call": {"builtin": "clipboard_set_text", "args": ["after"]}},
          {"steps": 1}],
        "dump": {"files": ["downloads", "notes/a.txt"]}})"));
    EXPECT_EQ(dump["files"], nlohmann::json::parse(R"({"downloads/a.png": {"base64": "iVBORw0KGgoAAAA="},
                                                        "notes/a.txt": "h\u00e9llo\n"})"));
    const auto& requests = dump["requests"];
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1], nlohmann::json::parse(R"({"kind": "get_file", "url": "http://example.org/a.png",
                                                     "target": "downloads/a.png", "answered": true})"));
    EXPECT_EQ(requests[2]["target"], "downloads/b.png");
    EXPECT_EQ(dump["links"], nlohmann::json::parse(R"(["https://example.org/help"])"));
    EXPECT_EQ(dump["messages"], nlohmann::json::parse(R"(["Saved."])"));
    EXPECT_EQ(dump["results"][4], "before");
    EXPECT_EQ(dump["clipboard"], "after");
}

TEST(HarnessActions, InstancesAreCreatedAndSetScriptsCalledAndFieldsDumpedPerInstance) {
    const auto dump = nlohmann::json::parse(Harness_Run(R"({"actions": [
          {"create": {"object": "ob_info", "x": 5, "y": 6, "layer": "la_12",
                      "fields": {"label": "one", "list": [1, "a", [2, true]]}}},
          {"create": {"object": "ob_info", "x": 7, "y": 8}},
          {"set": {"object": "ob_info", "all": true, "fields": {"shared": 3}}},
          {"set": {"object": "ob_info", "fields": {"first_only": "yes"}}},
          {"call": {"script": "sc_array_length", "args": [[1, 2, 3]]}},
          {"call": {"script": "sc_safe_for_server", "args": ["A&B"]}},
          {"globals": {"g_list": [4, 5]}},
          {"steps": 2}],
        "dump": {"fields": {"ob_info": ["x", "y", "label", "list", "shared", "first_only"]},
                 "globals": ["g_list"]}})"));
    const auto& infos = dump["fields"]["ob_info"];
    ASSERT_EQ(infos.size(), 2u) << dump.dump();
    int firsts = 0;
    for (const auto& info : infos) {
        EXPECT_EQ(info["shared"], 3.0);
        firsts += info["first_only"] == "yes";
        if (info["x"] == 5.0) {
            EXPECT_EQ(info["y"], 6.0);
            EXPECT_EQ(info["label"], "one");
            EXPECT_EQ(info["list"], nlohmann::json::parse(R"([1.0, "a", [2.0, 1.0]])"));
        } else {
            EXPECT_EQ(info["x"], 7.0);
            EXPECT_TRUE(info["label"].is_null());
        }
    }
    EXPECT_EQ(firsts, 1);
    EXPECT_EQ(dump["results"], nlohmann::json::parse(R"([3.0, "AQwErTy[AND]B"])"));
    EXPECT_EQ(dump["globals"]["g_list"], nlohmann::json::parse("[4.0, 5.0]"));
}

TEST(HarnessActions, AUserEventRunsWithTheMouseWhereTheFixturePutIt) {
    double mouseX = -1, mouseY = -1, alarm = -1;
    Harness_Run(R"({"actions": [{"user_event": {"object": "ob_persistent", "event": 11,
                                                "mouse_x": 123, "mouse_y": 45}}]})",
                [&](const HarnessFrames&) {
                    using namespace tovarin::rt;
                    mouseX = Number(BuiltinVariable("mouse_x"));
                    mouseY = Number(BuiltinVariable("mouse_y"));
                    alarm = Alarm(FirstInstance(54), 3);
                });
    EXPECT_EQ(mouseX, 123);
    EXPECT_EQ(mouseY, 45);
    EXPECT_EQ(alarm, 1);  // the controller's user event 11 sets its save timer
}

TEST(HarnessActions, ListsAndMapsHeldByGlobalsAreDumped) {
    const auto dump = nlohmann::json::parse(
        Harness_Run(R"({"dump": {"ds_lists": ["files_outdated_on_server", "never_set"], "ds_maps": ["a_map"]}})",
                    [](const HarnessFrames&) {
                        using namespace tovarin::rt;
                        const ZVRValue list = Global("files_outdated_on_server");
                        Call(g_Func_ds_list_add, {list, Text("ann@x.org/a.info")});
                        Call(g_Func_ds_list_add, {list, ZVRValue{2.0}});
                        const ZVRValue map = Call(g_Func_ds_map_create, {});
                        Builtin("ds_map_add", {map, Text("k"), Text("v")});
                        Builtin("ds_map_add", {map, Text("n"), ZVRValue{1.0}});
                        SetGlobal("a_map", map);
                    }));
    EXPECT_EQ(dump["ds_lists"],
              nlohmann::json::parse(R"({"files_outdated_on_server": ["ann@x.org/a.info", 2.0], "never_set": null})"));
    EXPECT_EQ(dump["ds_maps"], nlohmann::json::parse(R"({"a_map": {"k": "v", "n": 1.0}})"));
}

// A data file packed for debugging, with the "M" height the test chooses:
// the layout metrics derive from it, and debug messages show.
TEST(HarnessVariants, DebugModeAndAChosenMHeight) {
    const auto dump = nlohmann::json::parse(Harness_Run(R"({"debug": true, "m_height": 24, "actions": [
          {"call": {"script": "sc_fonts_set"}},
          {"call": {"script": "sc_show_message", "args": ["debug only"]}}],
        "dump": {"globals": ["event_height_max", "event_height_min", "height_mid"]}})"));
    EXPECT_EQ(dump["globals"],
              nlohmann::json::parse(R"({"event_height_max": 24.0, "event_height_min": 12.0, "height_mid": 32.0})"));
    EXPECT_EQ(dump["messages"], nlohmann::json::parse(R"(["debug only"])"));
    const auto release = nlohmann::json::parse(Harness_Run(R"({"actions": [
          {"call": {"script": "sc_show_message", "args": ["debug only"]}}]})"));
    EXPECT_TRUE(release["messages"].empty());
}

TEST(HarnessVariants, EachFontMeasuresItsChosenHeight) {
    std::vector<double> heights;
    Harness_Run(R"({"m_height": [11, 12, 13]})", [&](const HarnessFrames&) {
        using namespace tovarin::rt;
        for (int font = 0; font < 4; ++font) {
            Call(g_Func_draw_set_font, {ZVRValue{double(font)}});
            heights.push_back(Number(Call(g_Func_string_height, {Text("M")})));
        }
    });
    ASSERT_EQ(heights.size(), 4u);
    EXPECT_EQ(heights[0], 11);
    EXPECT_EQ(heights[1], 12);
    EXPECT_EQ(heights[2], 13);
    EXPECT_GT(heights[3], 0);  // the face's own
}

TEST(Harness, BadFixturesAreRefusedWithAMessage) {
    struct Case {
        const char* fixture;
        const char* message;
    } const cases[] = {
        {"[1]", "the fixture must be a JSON object"},
        {R"({"steps": -1})", "\"steps\" must be 0 to 100000"},
        {R"({"globals": {"a": {"b": 1}}})", "global a: only numbers, booleans, strings and lists can be set"},
        {R"({"actions": [{"jump": 1}]})",
         "an action is an object with one of globals, set, create, call, user_event, steps, reply: {\"jump\":1}"},
        {R"({"actions": [{"steps": 1, "call": {}}]})",
         "an action is an object with one of globals, set, create, call, user_event, steps, reply: "
         "{\"call\":{},\"steps\":1}"},
        {R"({"actions": [{"steps": -2}]})", "\"steps\" must be 0 to 100000"},
        {R"({"replies": [{"url": "x", "status": 3}]})", "a reply: \"status\" must be 0 or -1"},
        {R"({"m_height": [12, 0]})", "\"m_height\" must be 1 to 1000 or a list of them"},
        {R"({"http": "sometimes"})", "\"http\" must be \"recorded\" or \"live\""},
        {R"({"save_area": {"../escape.txt": "x"}})", "\"save_area\" paths lie inside the save area: ../escape.txt"},
        {R"({"actions": [{"call": {"script": "sc_no_such_script"}}]})",
         "call sc_no_such_script: no script of that name"},
        {R"({"actions": [{"set": {"object": "ob_info", "fields": {"a": 1}}}]})", "set: no instance of ob_info"},
        {R"({"actions": [{"create": {"object": "ob_info", "layer": "la_99"}}]})", "create: no layer la_99 in the room"},
        {R"({"actions": [{"user_event": {"object": "ob_persistent", "event": 16}}]})",
         "user_event: \"event\" must be 0 to 15"},
        {R"({"actions": [{"create": {"object": "ob_info", "x": "left"}}]})",
         "the fixture has a value of the wrong type: [json.exception.type_error.302] type must be number, but is "
         "string"},
        {R"({"actions": [{"reply": {"url": "nothing.php"}}]})", "no unanswered request to reply to: \"nothing.php\""},
        {R"({"globals": 3})", "\"globals\" must be an object"},
        {R"({"dump": {"instances": ["ob_nothing"]}})", "dumped instances name objects: \"ob_nothing\""},
    };
    for (const Case& c : cases) {
        try {
            Harness_Run(c.fixture);
            ADD_FAILURE() << c.fixture;
        } catch (const HarnessError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
