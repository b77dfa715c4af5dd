// The harness: fixtures set globals, run frames and dump what they name; the
// same fixture under the same clock and zone dumps the same bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/core/Calls.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/String.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceMessages.h"
#include "runtime/world/Room.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

// Calls a built-in by its name instead of through a g_Func index: it looks the index up, then
// passes pointers to the arguments, with no self or other instance. `args` is taken by value, so
// the pointers refer to this function's own copies, which live until the call has returned.
ZVRValue Builtin(const char* name, std::vector<ZVRValue> args) {
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    std::vector<ZVRValue*> pointers;
    // Pointers are taken once the argument list has its final size; adding to `args` after this
    // could move its elements and leave the pointers dangling.
    for (ZVRValue& a : args) pointers.push_back(&a);
    ZVRValue result;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, int(pointers.size()), id, pointers.data());
    return result;
}

// "tz" and "clock" are fixed so that the dump does not depend on the machine's zone or time.
// "never_set" is named in the dump but set nowhere, to cover the null case.
constexpr const char* kFixture = R"({"login": true, "tz": "EST5", "clock": 1700000000000000, "steps": 3,
    "globals": {"font_size": 12, "user_name": "Ana", "dark_mode": true},
    "dump": {"globals": ["font_size", "user_name", "dark_mode", "never_set"],
             "instances": ["ob_persistent", "ob_globals", "ob_login"]}})";

TEST(Harness, SetGlobalsComeBackInTheDump) {
    const auto dump = nlohmann::json::parse(Harness_Run(kFixture));
    // Numbers from the fixture come back as reals. A fixture's `true` is stored as a number as
    // well, so the expected value two lines down is 1.0; a JSON `true` in the dump would not
    // compare equal to it.
    EXPECT_EQ(dump["globals"]["font_size"], 12.0);
    EXPECT_EQ(dump["globals"]["user_name"], "Ana");
    EXPECT_EQ(dump["globals"]["dark_mode"], 1.0);
    EXPECT_TRUE(dump["globals"]["never_set"].is_null());
    // The start room handed over to the login room with its controller.
    EXPECT_EQ(dump["instances"]["ob_persistent"], 1.0);
    // An object without instances is dumped as the count 0, not left out.
    EXPECT_EQ(dump["instances"]["ob_globals"], 0.0);
    EXPECT_EQ(dump["instances"]["ob_login"], 1.0);
}

// The dumps are compared as text, unparsed, so key order and number formatting must match too.
// Both runs happen in one process, so the second also shows that the first left nothing behind
// that changes a dump.
TEST(Harness, AFixtureRunTwiceDumpsTheSameBytes) { EXPECT_EQ(Harness_Run(kFixture), Harness_Run(kFixture)); }

// A program started by hand from another working folder finds its data
// file, the packer and the game's description all the same: the run is the
// one its build folder gives (it failed on an empty description before).
TEST(Harness, ARunFromAnotherWorkingFolderIsTheSame) {
    // The reference run comes first, while the working folder is still the one the test was
    // started in.
    const std::string here = Harness_Run(kFixture);
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path elsewhere = std::filesystem::temp_directory_path();
    std::filesystem::current_path(elsewhere);
    std::string there;
    // An exception must not skip the restoring of the working folder below. Its message becomes
    // the result instead, so the comparison fails and prints the reason.
    try {
        there = Harness_Run(kFixture);
    } catch (const std::exception& e) {
        there = e.what();
    }
    // The working folder belongs to the whole process: without this line later tests in the same
    // process would run from the temporary folder.
    std::filesystem::current_path(before);
    EXPECT_EQ(there, here);
}

// Tovarin's rooms hold no sequence element: the step's sequence phase runs
// every frame over an empty list and makes nothing.
TEST(Harness, TheSequencePhaseRunsOverRoomsWithoutSequences) {
    // Set by the last statement of `during`. A failed ASSERT inside the lambda leaves the lambda,
    // not the test, so the flag tells whether the checks were reached to the end.
    bool ran = false;
    Harness_Run(R"({"steps": 2})", [&](const HarnessFrames& frames) {
        ASSERT_NE(Run_Room, nullptr);
        // These three frames come on top of the fixture's two steps, so the sequence phase has run
        // several times before its state is read.
        frames(3);
        EXPECT_TRUE(Run_Room->m_seqInstances.empty());
        EXPECT_EQ(g_SequenceManager.InstanceCapacity(), 0);
        EXPECT_EQ(MessageEventCount(), 0);
        ran = true;
    });
    EXPECT_TRUE(ran);
}

// The controller's Create reads the defaults the globals' Create set: the
// start room created (and ran) ob_globals first.
TEST(Harness, TheControllersCreateSawTheGlobalDefaults) {
    const auto dump = nlohmann::json::parse(Harness_Run(
        R"({"dump": {"globals": ["accent"], "fields": {"ob_persistent": ["window_color", "view_date"]}}})"));
    // "fields" gives each object a list with one entry per instance. The size is asserted because
    // the next line takes entry 0.
    ASSERT_EQ(dump["fields"]["ob_persistent"].size(), 1u);
    const auto& controller = dump["fields"]["ob_persistent"][0];
    // Without this check the comparison below would also hold if neither value had been set, since
    // two nulls are equal.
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
    // The fixture's reply names "/php/update.php", which is a part of this URL, and that is how
    // the reply finds its request.
    EXPECT_EQ(post["url"], "http://127.0.0.1:9/php/update.php?");
    // rfind with position 0 can match at the start alone, so this is a prefix test. The version
    // that follows is left open, and the test need not change with it.
    EXPECT_EQ(post["body"].get<std::string>().rfind("action=update_check&version=", 0), 0u) << post;
    EXPECT_EQ(post["answered"], true);
}

// Repeats the byte comparison with a reply in play, so the recorded request and the effects of the
// HTTP event must be reproducible as well.
TEST(HarnessHttp, TheSameRepliesUnderTheSameClockAndZoneDumpTheSameBytes) {
    EXPECT_EQ(Harness_Run(kUpdateFixture), Harness_Run(kUpdateFixture));
}

TEST(HarnessHttp, WithoutAReplyTheRequestWaitsAndTheEventNeverRuns) {
    // Thirty frames go by with no "replies" in the fixture; the request must still be listed at
    // the end, marked as unanswered.
    const auto dump =
        nlohmann::json::parse(Harness_Run(R"({"steps": 30, "dump": {"globals": ["update_server_file"]}})"));
    EXPECT_EQ(dump["globals"]["update_server_file"], "");
    ASSERT_EQ(dump["requests"].size(), 1u);
    EXPECT_EQ(dump["requests"][0]["answered"], false);
}

// The "result" texts the HTTP events read from async_load, while a run is on.
std::vector<std::string>& ResultsRead() {
    // The list is a function-local static because RecordingMapFind, a plain function put in the
    // runtime's table, cannot capture a variable of the test. It outlives a run, so a test clears
    // it before recording.
    static std::vector<std::string> read;
    return read;
}
// Holds the routine that RecordingMapFind stands in for. It returns a reference so that the test
// can store the routine there; this has to happen before the replacement is installed, as
// RecordingMapFind calls through it at once.
BuiltinFn& MapFind() {
    static BuiltinFn original = nullptr;
    return original;
}
// Stands in for ds_map_find_value: it forwards the call first, so the program gets the answer it
// would have had, and then notes the text when the key was "result". The map itself is not
// checked, so a lookup of that key in another map is noted too.
void RecordingMapFind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MapFind()(result, self, other, argc, args);
    // The order matters: the argument count is checked before args[1] is read, and both kinds
    // before their text is taken. A number found under "result" is therefore skipped.
    if (argc >= 2 && KIND_OF(&args[1]) == KIND_STRING && KIND_OF(&result) == KIND_STRING &&
        std::string(RValueStringText(&args[1])) == "result")
        ResultsRead().push_back(RValueStringText(&result));
}

// Replies to requests made in the run go by the request's id; a failed
// one arrives too, with its own text as the result (which the controller
// reads, and then ignores: a failed post is no reply of the service).
TEST(HarnessHttp, RepliesAnswerTheRequestOfTheirIdInTheNextFrame) {
    std::vector<std::string> seen, readQ;
    std::string afterQ, afterP, before;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        using namespace tovarin::rt;
        // The original is stored and the list cleared before the replacement goes in; in the other
        // order a lookup could go through an unset pointer.
        MapFind() = apptest::BuiltinRoutine("ds_map_find_value");
        ResultsRead().clear();
        Function_Replace("ds_map_find_value", RecordingMapFind);
        // The call returns the request's id as a number, which is what Harness_Answer needs
        // further down.
        const ZVRValue p = Call(g_Func_http_post_string, {Text("http://example.org/p"), Text("a=1")});
        const ZVRValue q = Call(g_Func_http_post_string, {Text("http://example.org/q"), Text("")});
        // q is answered first although p was made first, so a reply matched by order instead of id
        // would show up in the list of answered requests and in the texts read.
        Harness_Answer(int32_t(Number(q)), HarnessReply{500, -1, "UPDATE:https://example.org/from-q"});
        // Read after Harness_Answer but before a frame has run, to catch a reply delivered on the
        // spot.
        before = TextOf(Global("update_server_file"));
        frames(1);
        afterQ = TextOf(Global("update_server_file"));
        // A copy, taken before p is answered, so that it holds what was read up to the end of q's
        // frame and nothing of p's.
        readQ = ResultsRead();
        Harness_Answer(int32_t(Number(p)), HarnessReply{404, 0, "UPDATE:https://example.org/from-p"});
        frames(1);
        afterP = TextOf(Global("update_server_file"));
        // The program's own routine goes back into the table once both replies have been
        // delivered, so no later lookup is recorded.
        Function_Replace("ds_map_find_value", MapFind());
        // The request list is available while a run is on, so its contents are turned into the
        // test's own strings here and compared after the run.
        for (const HarnessRequest& r : Harness_Requests()) seen.push_back(r.url + (r.answered ? " answered" : ""));
    });
    EXPECT_EQ(before, "");  // never inside the call that made the request
    // Searched for, not compared with the whole list, because other lookups of "result" may have
    // been noted in the same frame.
    EXPECT_NE(std::find(readQ.begin(), readQ.end(), "UPDATE:https://example.org/from-q"), readQ.end());
    EXPECT_EQ(afterQ, "");
    EXPECT_EQ(afterP, "https://example.org/from-p");
    // Requests are listed in the order they were made, not answered. The first is the update check
    // of the game's start, which no reply was given for, so it lacks the " answered" suffix.
    EXPECT_EQ(seen, (std::vector<std::string>{"http://127.0.0.1:9/php/update.php?", "http://example.org/p answered",
                                              "http://example.org/q answered"}));
}

TEST(HarnessHttp, GetFileRepliesLandInTheSaveAreaAndLinksMessagesAndClipboardAreRecorded) {
    // The replies are actions here, so they must follow the calls that make the requests they
    // match. The closing step is needed because a reply is delivered with the next frame; without
    // it no file would have been written when the dump is taken. "body_base64" carries bytes that
    // a JSON string could not hold as they are.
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
    // Naming the folder "downloads" dumps the files in it. b.png is absent because its reply had
    // status -1, so nothing was written to the target. The PNG comes back as a base64 object, the
    // text file as a plain string.
    EXPECT_EQ(dump["files"], nlohmann::json::parse(R"({"downloads/a.png": {"base64": "iVBORw0KGgoAAAA="},
                                                        "notes/a.txt": "h\u00e9llo\n"})"));
    const auto& requests = dump["requests"];
    // Three, not two: the start's update check takes index 0, so the two downloads are at 1 and 2.
    ASSERT_EQ(requests.size(), 3u);
    // The whole object is compared, so a get_file entry must hold these four keys and no others,
    // such as a body.
    EXPECT_EQ(requests[1], nlohmann::json::parse(R"({"kind": "get_file", "url": "http://example.org/a.png",
                                                     "target": "downloads/a.png", "answered": true})"));
    EXPECT_EQ(requests[2]["target"], "downloads/b.png");
    // The address alone is recorded; the "_blank" argument is not.
    EXPECT_EQ(dump["links"], nlohmann::json::parse(R"(["https://example.org/help"])"));
    EXPECT_EQ(dump["messages"], nlohmann::json::parse(R"(["Saved."])"));
    // Each "call" action adds one result, also when the built-in has nothing to return, while
    // replies and steps add none. The two downloads, the link and the message take 0 to 3, so the
    // clipboard's text is at 4.
    EXPECT_EQ(dump["results"][4], "before");
    EXPECT_EQ(dump["clipboard"], "after");
}

TEST(HarnessActions, InstancesAreCreatedAndSetScriptsCalledAndFieldsDumpedPerInstance) {
    // The second instance is made without a layer or fields, and the two "set" actions differ in
    // "all": the first reaches both instances, the second a single one. Results are collected for
    // the two script calls alone.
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
    // Counts the instances that got "first_only". The test asks for exactly one but does not
    // depend on which of the two it is.
    int firsts = 0;
    for (const auto& info : infos) {
        EXPECT_EQ(info["shared"], 3.0);
        firsts += info["first_only"] == "yes";
        // The instances are told apart by their x, so the order in which the dump lists them does
        // not matter.
        if (info["x"] == 5.0) {
            EXPECT_EQ(info["y"], 6.0);
            EXPECT_EQ(info["label"], "one");
            // Lists survive nesting, with numbers as reals and booleans as numbers: [1, "a", [2,
            // true]] returns as [1.0, "a", [2.0, 1.0]].
            EXPECT_EQ(info["list"], nlohmann::json::parse(R"([1.0, "a", [2.0, 1.0]])"));
        } else {
            EXPECT_EQ(info["x"], 7.0);
            // A field that an instance does not have is dumped as null, so the objects in one list
            // have the same keys.
            EXPECT_TRUE(info["label"].is_null());
        }
    }
    EXPECT_EQ(firsts, 1);
    // The second result shows the replacement the script makes: in "A&B" the "&" becomes
    // "QwErTy[AND]", which gives "AQwErTy[AND]B".
    EXPECT_EQ(dump["results"], nlohmann::json::parse(R"([3.0, "AQwErTy[AND]B"])"));
    EXPECT_EQ(dump["globals"]["g_list"], nlohmann::json::parse("[4.0, 5.0]"));
}

TEST(HarnessActions, AUserEventRunsWithTheMouseWhereTheFixturePutIt) {
    // All start at -1, which none of the expected values equals, so a `during` that never ran
    // would fail the checks.
    double mouseX = -1, mouseY = -1, alarm = -1;
    Harness_Run(R"({"actions": [{"user_event": {"object": "ob_persistent", "event": 11,
                                                "mouse_x": 123, "mouse_y": 45}}]})",
                [&](const HarnessFrames&) {
                    using namespace tovarin::rt;
                    // The fixture has no steps after the event, yet the position is still there:
                    // "mouse_x" and "mouse_y" stay in force after the user event has run.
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
                        // The program itself made this list; the global holds its handle. The dump
                        // must show exactly the two entries added here, so the list has to be
                        // empty up to this point.
                        const ZVRValue list = Global("files_outdated_on_server");
                        Call(g_Func_ds_list_add, {list, Text("ann@x.org/a.info")});
                        Call(g_Func_ds_list_add, {list, ZVRValue{2.0}});
                        const ZVRValue map = Call(g_Func_ds_map_create, {});
                        Builtin("ds_map_add", {map, Text("k"), Text("v")});
                        Builtin("ds_map_add", {map, Text("n"), ZVRValue{1.0}});
                        // The dump finds a map by the name of the global holding its handle, so
                        // the new map must be put in one. This works from `during` because the
                        // dump is taken after it.
                        SetGlobal("a_map", map);
                    }));
    EXPECT_EQ(dump["ds_lists"],
              nlohmann::json::parse(R"({"files_outdated_on_server": ["ann@x.org/a.info", 2.0], "never_set": null})"));
    EXPECT_EQ(dump["ds_maps"], nlohmann::json::parse(R"({"a_map": {"k": "v", "n": 1.0}})"));
}

// A data file packed for debugging, with the "M" height the test chooses:
// the layout metrics derive from it, and debug messages show.
TEST(HarnessVariants, DebugModeAndAChosenMHeight) {
    // Both settings need a data file of their own, so this run also covers the two options
    // combined in one variant. sc_fonts_set runs before the dump reads the metrics it sets.
    const auto dump = nlohmann::json::parse(Harness_Run(R"({"debug": true, "m_height": 24, "actions": [
          {"call": {"script": "sc_fonts_set"}},
          {"call": {"script": "sc_show_message", "args": ["debug only"]}}],
        "dump": {"globals": ["event_height_max", "event_height_min", "height_mid"]}})"));
    EXPECT_EQ(dump["globals"],
              nlohmann::json::parse(R"({"event_height_max": 24.0, "event_height_min": 12.0, "height_mid": 32.0})"));
    EXPECT_EQ(dump["messages"], nlohmann::json::parse(R"(["debug only"])"));
    // The counterpart: the same script call on the ordinary data file must record no message,
    // which shows that the one above depended on "debug".
    const auto release = nlohmann::json::parse(Harness_Run(R"({"actions": [
          {"call": {"script": "sc_show_message", "args": ["debug only"]}}]})"));
    EXPECT_TRUE(release["messages"].empty());
}

TEST(HarnessVariants, EachFontMeasuresItsChosenHeight) {
    std::vector<double> heights;
    Harness_Run(R"({"m_height": [11, 12, 13]})", [&](const HarnessFrames&) {
        using namespace tovarin::rt;
        // Four fonts are measured although the list gives three heights, so font 3 covers an index
        // past the end of the list. string_height measures in the font set last, hence the pair of
        // calls.
        for (int font = 0; font < 4; ++font) {
            Call(g_Func_draw_set_font, {ZVRValue{double(font)}});
            heights.push_back(Number(Call(g_Func_string_height, {Text("M")})));
        }
    });
    // The checks below index up to 3, so a shorter list has to end the test here.
    ASSERT_EQ(heights.size(), 4u);
    EXPECT_EQ(heights[0], 11);
    EXPECT_EQ(heights[1], 12);
    EXPECT_EQ(heights[2], 13);
    EXPECT_GT(heights[3], 0);  // the face's own
}

// Variant data files are kept between test processes: a kept file must be
// packed again when anything the packer reads changes, or tests would run on
// old assets.
TEST(HarnessVariants, AKeptFileIsPackedAgainWhenWhatThePackerReadsChanges) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder; remove_all then clears what an earlier process with the same id may have
    // left.
    const fs::path dir = fs::temp_directory_path() / ("harness-variants-test-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "assets");
    // The stream is a temporary that is closed at the end of the statement, so the text is in the
    // file before the packer is next asked to look at it.
    const auto write = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
    write(dir / "assets" / "notes.txt", "a");
    const std::string folder = (dir / "kept").string(), assets = (dir / "assets").string();
    // The path alone cannot show that a file was packed again, since the same input gives the same
    // path. A different inode means that another file has taken its place.
    const auto inode = [](const std::string& path) {
        struct stat s {};
        EXPECT_EQ(stat(path.c_str(), &s), 0) << path;
        return s.st_ino;
    };

    const std::string first = Harness_PackedVariant(R"({"name": "g"})", assets, folder);
    const auto firstInode = inode(first);
    EXPECT_EQ(Harness_PackedVariant(R"({"name": "g"})", assets, folder), first);
    EXPECT_EQ(inode(first), firstInode) << "packed again though nothing changed";

    // The file's path depends on the input: each change yields a path of its own, so the variants
    // lie side by side and do not overwrite one another.
    const std::string renamed = Harness_PackedVariant(R"({"name": "h"})", assets, folder);
    EXPECT_NE(renamed, first);
    // The asset goes from "a" to "ab" while the description is "g" again, so the asset's content
    // is all that differs from the first packing.
    write(dir / "assets" / "notes.txt", "ab");
    const std::string edited = Harness_PackedVariant(R"({"name": "g"})", assets, folder);
    EXPECT_NE(edited, first);
    EXPECT_NE(edited, renamed);
    // An empty file adds no content, so what changes here is the set of files in the folder.
    write(dir / "assets" / "more.txt", "");
    EXPECT_NE(Harness_PackedVariant(R"({"name": "g"})", assets, folder), edited);

    // A description the packer refuses leaves no file behind.
    const auto before = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    // "debug" must be a boolean. The entries are counted before and after, so a half-written or
    // temporary file in the folder would be noticed as well.
    EXPECT_THROW(Harness_PackedVariant(R"({"debug": "no"})", assets, folder), HarnessError);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), before);
    fs::remove_all(dir);
}

// `during` may run the frames the fixture allows it, and no more.
TEST(Harness, DuringRunsAsManyFramesAsTheFixtureAllows) {
    int64_t ran = 0;
    // The limit is on the total over all calls, not on each: 2 + 1 uses up the 3 allowed, and the
    // next single frame throws.
    Harness_Run(R"({"during_frames": 3})", [&](const HarnessFrames& frames) {
        frames(2);
        frames(1);
        ran = 3;
        // The exception is caught within the lambda, so the run itself goes on and ends normally.
        EXPECT_THROW(frames(1), HarnessError);
    });
    EXPECT_EQ(ran, 3);
}

TEST(Harness, BadFixturesAreRefusedWithAMessage) {
    // Messages are compared in full. Where one quotes the fixture, the JSON has been printed again
    // with its keys sorted: {"steps": 1, "call": {}} is reported as {"call":{},"steps":1}.
    struct Case {
        const char* fixture;
        const char* message;
    } const cases[] = {
        {"[1]", "the fixture must be a JSON object"},
        {R"({"steps": -1})", "\"steps\" must be 0 to 100000"},
        {R"({"during_frames": "many"})", "\"during_frames\" must be 0 to 100000"},
        {R"({"globals": {"a": {"b": 1}}})", "global a: only numbers, booleans, strings and lists can be set"},
        {R"({"actions": [{"jump": 1}]})",
         "an action is an object with one of globals, set, create, call, user_event, steps, reply, pointer, "
         "button_down, button_up, wheel, key_down, key_up, clock: {\"jump\":1}"},
        {R"({"actions": [{"steps": 1, "call": {}}]})",
         "an action is an object with one of globals, set, create, call, user_event, steps, reply, pointer, "
         "button_down, button_up, wheel, key_down, key_up, clock: {\"call\":{},\"steps\":1}"},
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
    // A HarnessError is the one kind caught, so the JSON library's own type error must have been
    // turned into one; another exception would escape and fail the test. Each case starts afresh,
    // so a refused run must not keep the next from working.
    for (const Case& c : cases) {
        try {
            Harness_Run(c.fixture);
            // Reached when the fixture was accepted, which is a failure too; without this line
            // such a case would pass unnoticed.
            ADD_FAILURE() << c.fixture;
        } catch (const HarnessError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// ---- input, the clock, the frame and the recording objects -----------------------------

constexpr double kNoonDay = 46023;  // 2026-01-01 (12:00 UTC is the fixtures' start)

// Takes the event names out of "inputs", in the order they were raised. An entry is a list: the
// event's name, the pointer's x and y, the typed text so far and the timer's value.
nlohmann::json Inputs(const nlohmann::json& dump) {
    nlohmann::json names = nlohmann::json::array();
    for (const auto& entry : dump["inputs"]) names.push_back(entry[0]);
    return names;
}

// Each input reaches the runtime's own global events in the next frame, at
// the pointer's room position; a typed character is in keyboard_string in
// the frame its key went down, and a held key keeps its keyboard event.
TEST(HarnessInput, ButtonsWheelAndKeysRaiseTheGlobalEventsInTheNextFrame) {
    // Each change is followed by a step because input reaches the events with the next frame. Key
    // 65 is held for two frames, to show its Keyboard event repeating, and key 66 for one, without
    // a character.
    const auto dump = nlohmann::json::parse(Harness_Run(R"({"recorder": true, "actions": [
          {"create": {"object": "ob_harness_input"}},
          {"pointer": [200, 150]}, {"steps": 1},
          {"button_down": "left"}, {"steps": 1}, {"button_up": "left"}, {"steps": 1},
          {"button_down": "right"}, {"steps": 1}, {"button_up": "right"}, {"steps": 1},
          {"button_down": "middle"}, {"steps": 1}, {"button_up": "middle"}, {"steps": 1},
          {"wheel": "up"}, {"steps": 1}, {"wheel": "down"}, {"steps": 1},
          {"key_down": {"key": 65, "char": "a"}}, {"steps": 2}, {"key_up": 65}, {"steps": 1},
          {"pointer": [7, 9]}, {"key_down": 66}, {"steps": 1}, {"key_up": 66}, {"steps": 1}]})"));
    // The count adds up from the actions: three events for each of the three buttons, one for each
    // wheel turn, four for the key held two frames and three for the one held a single frame, 18
    // in all.
    EXPECT_EQ(Inputs(dump), nlohmann::json::parse(R"(["Mouse_53", "Mouse_50", "Mouse_56",
        "Mouse_54", "Mouse_51", "Mouse_57", "Mouse_55", "Mouse_52", "Mouse_58", "Mouse_60", "Mouse_61",
        "Keyboard_1", "KeyPress_1", "Keyboard_1", "KeyRelease_1",
        "Keyboard_1", "KeyPress_1", "KeyRelease_1"])"));
    const auto& inputs = dump["inputs"];
    ASSERT_EQ(inputs.size(), 18u);
    EXPECT_EQ(inputs[0][1], 200.0);
    EXPECT_EQ(inputs[0][2], 150.0);
    // Entries 0 to 8 belong to the buttons and 9 and 10 to the wheel, so 11 and 12 are the
    // Keyboard and KeyPress events of the first frame of key 65.
    EXPECT_EQ(inputs[11][3], "a");  // typed in the frame the key went down
    EXPECT_EQ(inputs[12][3], "a");
    EXPECT_EQ(inputs[16][1], 7.0);
    EXPECT_EQ(inputs[16][2], 9.0);
    // Entry 16 is the KeyPress of key 66. The "a" typed earlier is still in the text, with nothing
    // added to it.
    EXPECT_EQ(inputs[16][3], "a");  // a key without a character types nothing
}

// The clock a fixture sets is what get_timer (from the start), the date
// built-ins, `today` and the sync stamp read; a frame reads the clock as set.
TEST(HarnessInput, TheClockReachesTheTimerTheDatesTodayAndTheSyncStamp) {
    // The second clock is 259200000000 microseconds after the first, which is three days, so it
    // means noon on 4 January. No frame runs between setting it and the calls, so they can be
    // compared with exact values.
    const std::string fixture = R"({"recorder": true, "clock": 1767268800000000, "actions": [
          {"create": {"object": "ob_harness_input"}},
          {"clock": 1767528000000000},
          {"call": {"builtin": "get_timer"}},
          {"call": {"builtin": "date_current_datetime"}},
          {"call": {"script": "sc_time_now_utc"}},
          {"button_down": "left"}, {"steps": 1}],
        "dump": {"globals": ["today"]}})";
    // `today` is set at the start: 1 January in both zones, one day number
    // in every zone.
    for (const auto& [tz, today] : {std::pair{"UTC0", kNoonDay}, {"EST5", kNoonDay}}) {
        SCOPED_TRACE(tz);
        auto f = nlohmann::json::parse(fixture);
        f["tz"] = tz;
        const auto dump = nlohmann::json::parse(Harness_Run(f.dump()));
        // `today` is dumped at the end of the run, after the clock has moved on by three days, and
        // still holds the day of the start.
        EXPECT_EQ(dump["globals"]["today"], today);
        const double threeDays = 3 * 86400e6;
        EXPECT_EQ(dump["results"][0], threeDays);
        // Day 46023 plus 3.5 is 46026.5, noon on the 4th, in both zones. The tolerance of 1e-4
        // days is about nine seconds.
        EXPECT_NEAR(dump["results"][1].get<double>(), kNoonDay + 3.5, 1e-4);
        // The stamp is the year times 100000000 plus the seconds since the year began: three days
        // are 259200 and the half day 43200, together 302400.
        EXPECT_EQ(dump["results"][2], 202600302400.0);  // 2026, second 302400 of the year (UTC)
        ASSERT_FALSE(dump["inputs"].empty());
        // The event reads exactly the clock that was set: the time a frame sleeps is added after
        // its events have run.
        EXPECT_EQ(dump["inputs"][0][4], threeDays);  // the press's frame
    }
}

TEST(HarnessInput, AFixtureWithInputsAndClockStepsRunTwiceDumpsTheSameBytes) {
    // Mixes what could make two runs differ: clock steps between frames, a press, a move and a
    // release, a typed key, and a frame read back from the surface.
    const std::string fixture = R"({"recorder": true, "clock": 1767268800000000, "actions": [
          {"create": {"object": "ob_harness_input"}},
          {"create": {"object": "ob_harness_recorder", "x": 10, "y": 10}},
          {"create": {"object": "ob_button", "x": 40, "y": 40, "fields": {"w": 60, "h": 20, "color": 255}}},
          {"pointer": [50, 50]}, {"clock": 1767268801000000}, {"button_down": "left"}, {"steps": 1},
          {"pointer": [58, 50]}, {"clock": 1767268801100000}, {"steps": 1},
          {"clock": 1767268801200000}, {"button_up": "left"}, {"key_down": {"key": 90, "char": "z"}}, {"steps": 2}],
        "dump": {"fields": {"ob_gestures": ["event", "start_pos_x", "time_down"], "ob_button": ["pressed"]},
                 "frame": {"name": "harness_twice", "points": [[45, 45]],
                           "boxes": [{"rect": [0, 0, 200, 200], "background": 16777215}]}}})";
    const std::string first = Harness_Run(fixture);
    EXPECT_EQ(first, Harness_Run(fixture));
    const auto dump = nlohmann::json::parse(first);
    // The recording object's list is compared whole, so an extra or missing entry, or another
    // order, fails.
    EXPECT_EQ(dump["recorded"], nlohmann::json::parse("[[13, 2], [15, -1]]"));
    // This field holds a boolean the program set itself and is dumped as JSON true, unlike a
    // fixture's `true`, which is stored as a number.
    EXPECT_EQ(dump["fields"]["ob_button"][0]["pressed"], true);  // its click came at the drop
    // The button covers 40 to 40 + 60 - 1 = 99 across and 40 to 40 + 20 - 1 = 59 down. An exact
    // fit also means that nothing else in the rectangle was drawn in a colour other than white.
    EXPECT_EQ(dump["frame"]["boxes"][0], nlohmann::json::parse("[40, 40, 99, 59]"));
}

// The frame is the room as the window shows it: read at room points, boxed
// against a background, and written as PNG.
TEST(HarnessFrameDump, ColoursAtRoomPointsAndTheBoxOfWhatDiffersFromTheBackground) {
    // The points test the button's edges: (300, 200) and (349, 229) are its first and last pixels,
    // (350, 230) and (299, 200) lie just outside, and (-1, 5) is off the frame and gives null. The
    // second box area ends before the button starts, so it finds no differing pixel.
    const auto dump = nlohmann::json::parse(Harness_Run(R"({"actions": [
          {"create": {"object": "ob_button", "x": 300, "y": 200, "fields": {"w": 50, "h": 30, "color": 65280}}},
          {"steps": 2}],
        "dump": {"frame": {"name": "harness_frame", "points": [[300, 200], [349, 229], [350, 230], [299, 200], [-1, 5]],
                           "boxes": [{"rect": [0, 0, 600, 400], "background": 16777215},
                                     {"rect": [0, 0, 290, 190], "background": 16777215}]}}})"));
    const auto& frame = dump["frame"];
    // Colours have red in the lowest byte: 65280 is 0x00FF00, pure green, and 16777215 is
    // 0xFFFFFF, white.
    EXPECT_EQ(frame["points"], nlohmann::json::parse("[65280, 65280, 16777215, 16777215, null]"));
    EXPECT_EQ(frame["boxes"], nlohmann::json::parse("[[300, 200, 349, 229], null]"));
    const std::string png = frame["png"];
    EXPECT_TRUE(std::filesystem::exists(png)) << png;
    EXPECT_EQ(std::filesystem::path(png).filename(), "harness_frame.png");
    // The same reads from C++ while the run is on.
    std::optional<uint32_t> colour;
    Harness_Run(R"({"actions": [{"create": {"object": "ob_button", "x": 10, "y": 10,
                                            "fields": {"w": 20, "h": 20, "color": 255}}}, {"steps": 2}]})",
                [&](const HarnessFrames&) { colour = Harness_Frame().At(15, 15); });
    // An empty optional is unequal to any colour, so a point outside the frame would fail here
    // too.
    EXPECT_EQ(colour, 255u);
}

// From C++ a test runs actions in the running program, checked as the
// fixture's are and carrying on its input state; outside a run it is refused.
TEST(HarnessInput, ActionsRunFromCppWhileTheRunIsOn) {
    std::string results, refused;
    Harness_Run(R"({"actions": [{"button_down": "left"}, {"steps": 1}]})", [&](const HarnessFrames&) {
        // Only calls add to the returned list, so the step after this one leaves no entry and the
        // text is "[2.0]".
        results = Harness_Act(R"([{"call": {"script": "sc_array_length", "args": [[1, 2]]}}, {"steps": 1}])");
        try {
            // The fixture's own action still holds the button down, so a second press is refused.
            // Catching the error inside `during` lets the run continue.
            Harness_Act(R"([{"button_down": "left"}])");
        } catch (const HarnessError& e) {
            refused = e.what();
        }
        // Accepted because the refused list changed nothing and because a step lies between the
        // press and this release.
        Harness_Act(R"([{"button_up": "left"}, {"steps": 1}])");
    });
    EXPECT_EQ(results, "[2.0]");
    EXPECT_EQ(refused, "\"button_down\": left is already down");
    // Harness_Run has returned, so there is no running program for the step to act on.
    EXPECT_THROW(Harness_Act(R"([{"steps": 1}])"), HarnessError);
}

TEST(Harness, EachNewKeyRefusesAWrongValueNamingIt) {
    // Several cases have well-formed values and fail on the state before them: a release without a
    // press, a press while the button is down, or a clock set backwards. "steps": 0 runs no frame,
    // so it does not separate a press from its release.
    struct Case {
        const char* fixture;
        const char* message;
    } const cases[] = {
        {R"({"actions": [{"pointer": [1]}]})", "\"pointer\" must be [x, y], a room position"},
        {R"({"actions": [{"button_down": "side"}]})", "\"button_down\" must be \"left\", \"right\" or \"middle\""},
        {R"({"actions": [{"button_up": 1}]})", "\"button_up\" must be \"left\", \"right\" or \"middle\""},
        {R"({"actions": [{"button_up": "left"}]})", "\"button_up\": left is not down"},
        {R"({"actions": [{"button_down": "left"}, {"steps": 1}, {"button_down": "left"}]})",
         "\"button_down\": left is already down"},
        {R"({"actions": [{"button_down": "right"}, {"steps": 0}, {"button_up": "right"}]})",
         "\"button_up\": right went down in the same frame; put steps between"},
        {R"({"actions": [{"wheel": "left"}]})", "\"wheel\" must be \"up\" or \"down\""},
        {R"({"actions": [{"key_down": 300}]})",
         "\"key_down\" must be a key code 8 to 255, or {\"key\": code, \"char\": one character}"},
        {R"({"actions": [{"key_down": {"key": 65, "char": "ab"}}]})",
         "\"key_down\" must be a key code 8 to 255, or {\"key\": code, \"char\": one character}"},
        {R"({"actions": [{"key_down": {"key": 65, "text": "a"}}]})",
         "\"key_down\" must be a key code 8 to 255, or {\"key\": code, \"char\": one character}"},
        {R"({"actions": [{"key_down": 65}, {"key_down": 65}]})", "\"key_down\": key 65 is already down"},
        {R"({"actions": [{"key_up": 7}]})", "\"key_up\" must be a key code 8 to 255"},
        {R"({"actions": [{"key_up": 65}]})", "\"key_up\": key 65 is not down"},
        {R"({"clock": 2000000, "actions": [{"clock": 1000000}]})",
         "\"clock\" must be microseconds, no earlier than the clock before it"},
        {R"({"actions": [{"clock": "soon"}]})", "\"clock\" must be microseconds, no earlier than the clock before it"},
        {R"({"clock": -5})", "\"clock\" must be microseconds since 1970, 0 or more"},
        {R"({"recorder": "yes"})", "\"recorder\" must be true or false"},
        {R"({"dump": {"frame": {"name": "../up"}}})",
         "dumped \"frame\" is {\"name\": letters, digits, _ or -, \"points\": [[x, y]], \"boxes\": [{\"rect\": [x1, "
         "y1, x2, y2], \"background\": colour}]}"},
        {R"({"dump": {"frame": {"name": "f", "boxes": [{"rect": [0, 0, 1], "background": 0}]}}})",
         "dumped \"frame\" is {\"name\": letters, digits, _ or -, \"points\": [[x, y]], \"boxes\": [{\"rect\": [x1, "
         "y1, x2, y2], \"background\": colour}]}"},
    };
    for (const Case& c : cases) {
        try {
            Harness_Run(c.fixture);
            ADD_FAILURE() << c.fixture;
        } catch (const HarnessError& e) {
            // The fixture is added to the failure text because several cases expect the same
            // message, which alone would not tell them apart.
            EXPECT_EQ(std::string(e.what()), c.message) << c.fixture;
        }
    }
    // A clock that frames have already passed is refused when it comes.
    try {
        // 1000001 is later than the fixture's clock, so the check made before the run lets it
        // through. The three frames then move the clock on by far more than one microsecond, and
        // the action is refused when its turn comes.
        Harness_Run(R"({"clock": 1000000, "actions": [{"steps": 3}, {"clock": 1000001}]})");
        ADD_FAILURE() << "a clock behind the frames";
    } catch (const HarnessError& e) {
        // The start of the message is compared and the rest left open; the whole text is printed
        // on failure.
        EXPECT_EQ(std::string(e.what()).rfind("\"clock\": 1000001 lies before the running clock", 0), 0u) << e.what();
    }
}

}  // namespace
