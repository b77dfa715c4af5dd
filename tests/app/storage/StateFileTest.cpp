// "state.info": the window, the version that last ran (and the backup an
// update makes), the run's identifier and the theme.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "app/storage/StoredFiles.h"
#include "runtime/core/support/Console.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/ConsoleLines.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {
namespace StateFileTestLocal {

using json = nlohmann::json;
using apptest::Builtin;
using apptest::Script;
using tovarin::rt::Global;
using tovarin::rt::Number;
using tovarin::rt::Text;
using tovarin::rt::TextOf;
using Names = std::vector<std::string>;

ZVRValue N(double v) { return ZVRValue{v}; }
constexpr double kStatement = 73, kInfo = 44, kLoginRoom = 11, kMonthRoom = 6;

TEST(StateFile, SavedWithoutStampIndexedAndNeverQueued) {
    SaveArea area;
    Names index;
    double queued = -1;
    Harness_Run(R"({"globals": {"dark_mode": true, "sync_id": "run 7"}})", [&](const HarnessFrames&) {
        Script(ktl_Script_sc_save_state);
        index = tovarin::storage::IndexEntries();
        const ZVRValue controller = Builtin("instance_find", {N(54), N(0)});
        queued = tovarin::rt::Length(tovarin::rt::InstanceVariable(controller, "upload_array"));
    });
    const json state = json::parse(area.Read("state.info"));
    EXPECT_FALSE(state.contains("sync_time"));
    EXPECT_EQ(state["version"], json::parse("[202641]"));
    EXPECT_EQ(state["sync_id"], json::parse(R"(["run 7"])"));
    EXPECT_EQ(state["color"][0], 1);
    EXPECT_EQ(state["window"].size(), 4u);
    EXPECT_EQ(index.back(), "state.info");
    EXPECT_EQ(queued, 0);
}

TEST(StateFile, AStoredWindowIsPlacedThenKeptOnScreen) {
    SaveArea area;
    area.Write("state.info", R"({"window":[-50,5,800,600]})");
    std::vector<std::string> placed, moved;
    Harness_Run("{}", [&](const HarnessFrames&) {
        // Headless there is no window to move: the calls are what shows.
        apptest::BuiltinSpy rectangle("window_set_rectangle"), position("window_set_position");
        apptest::BuiltinSpy x("window_get_x"), y("window_get_y");
        Script(ktl_Script_sc_load_state);
        placed = rectangle.Calls();
        moved = position.Calls();
    });
    EXPECT_EQ(placed, std::vector<std::string>{"-50,5,800,600"});
    // The position read back (nothing, headless) is kept inside the screen.
    EXPECT_EQ(moved, std::vector<std::string>{"0,20"});
}

// Game Start reads the state in the start room, whose creation code moves
// on to the login room at once: the note is made there, where it is seen.
TEST(StateFile, AnotherVersionAtStartBacksUpEveryStoredFileAndShowsTheNoteInTheLoginRoom) {
    SaveArea area;
    area.Write("state.info", R"({"version":[202600],"sync_id":["earlier run"]})");
    area.Write("backup_of_everything_0.zip", "old");
    area.Write("backup_of_everything_1.zip", "old");
    area.Write("ann@x.org/view.info", "{}");
    area.Write("ann@x.org/sub/a.course", "{}");
    area.Write("list_of_files.txt",
               "ann@x.org/view.info\nbackup_of_everything_0.zip\nann@x.org/sub/a.course\nmissing.info\nstate.info\n");
    double room = -1, notes = 0, notesElsewhere = -1;
    std::string title, text, syncId;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        room = Number(tovarin::rt::BuiltinVariable("room"));
        notes = Number(Builtin("instance_number", {N(kStatement)}));
        const ZVRValue note = Builtin("instance_find", {N(kStatement), N(0)});
        title = TextOf(tovarin::rt::InstanceVariable(note, "title"));
        text = TextOf(tovarin::rt::InstanceVariable(note, "text"));
        syncId = TextOf(Global("sync_id"));
        // The archive is written by background jobs the frames collect.
        for (int i = 0; i < 300 && !area.Has("backup_of_everything_2.zip"); ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(tovarin::storage::IndexEntries().back(), "backup_of_everything_2.zip");
        // Shown once: the next room does not bring it back.
        Builtin("room_goto", {N(kMonthRoom)});
        frames(2);
        notesElsewhere = Number(Builtin("instance_number", {N(kStatement)}));
    });
    EXPECT_EQ(room, kLoginRoom);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(title, "Tovarin has updated!");
    EXPECT_EQ(text.rfind("Welcome to the debut of the all new dashboard!", 0), 0u);
    EXPECT_NE(text.find("Bug fixes & minor"), std::string::npos);
    EXPECT_EQ(syncId, "earlier run");
    EXPECT_EQ(notesElsewhere, 0);
    ASSERT_TRUE(area.Has("backup_of_everything_2.zip"));
    const std::string archive = area.Read("backup_of_everything_2.zip");
    for (const char* inside : {"ann@x.org/view.info", "ann@x.org/sub/a.course", "state.info"})
        EXPECT_NE(archive.find(inside), std::string::npos) << inside;
    EXPECT_EQ(archive.find("backup_of_everything_0"), std::string::npos);
    EXPECT_EQ(archive.find("missing.info"), std::string::npos);
}

// Read again later (no start room to leave), the note waits for the next room.
TEST(StateFile, ANoteNoticedInARunningRoomIsMadeAtTheNextRoomStart) {
    SaveArea area;
    double before = -1, after = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        area.Write("state.info", R"({"version":[202600]})");
        Script(ktl_Script_sc_load_state);
        frames(1);
        before = Number(Builtin("instance_number", {N(kStatement)}));
        Builtin("room_goto", {N(kMonthRoom)});
        frames(2);
        after = Number(Builtin("instance_number", {N(kStatement)}));
    });
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 1);
}

// The update noticed at the real start (the controller's Game Start reads the
// file) is backed up by the frames that follow, paced as the program paces them.
TEST(StateFile, AnUpdateNoticedAtStartIsBackedUpWithinAFewFrames) {
    SaveArea area;
    area.Write("state.info", R"({"version":[202600]})");
    area.Write("ann@x.org/view.info", "{\"main\":[1]}");
    area.Write("list_of_files.txt", "ann@x.org/view.info\nstate.info\n");
    int frames = 0;
    Harness_Run("{}", [&](const HarnessFrames& run) {
        // Real time for the worker that composes the archive; the count that
        // matters is the frames'.
        for (; frames < 60 && !area.Has("backup_of_everything_0.zip"); ++frames) {
            run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_LT(frames, 60) << "the backup was never written";
    const std::string archive = area.Read("backup_of_everything_0.zip");
    for (const char* inside : {"ann@x.org/view.info", "state.info"})
        EXPECT_NE(archive.find(inside), std::string::npos) << inside;
}

TEST(StateFile, TheSameVersionNeitherBacksUpNorShowsTheNote) {
    SaveArea area;
    area.Write("state.info", R"({"version":[202641]})");
    area.Write("list_of_files.txt", "state.info\n");
    double notes = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        // Nothing shown in the login room, and nothing left pending for the next.
        notes = Number(Builtin("instance_number", {N(kStatement)}));
        Builtin("room_goto", {N(kMonthRoom)});
        frames(2);
        notes += Number(Builtin("instance_number", {N(kStatement)}));
    });
    EXPECT_EQ(notes, 0);
    EXPECT_FALSE(area.Has("backup_of_everything_0.zip"));
}

TEST(StateFile, AnotherThemeRestartsTheRoomTheSameOneDoesNot) {
    for (bool stored : {false, true}) {
        SaveArea area;
        double marker = -1, primary = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            area.Write("state.info", std::string(R"({"color":[)") + (stored ? "true" : "false") + "]}");
            // The room's own info icons (the login screen's) come back with a restart.
            const double own = Number(Builtin("instance_number", {N(kInfo)}));
            Builtin("instance_create_layer", {N(0), N(0), Text("la_12"), N(kInfo)});
            Script(ktl_Script_sc_load_state);
            frames(2);
            marker = Number(Builtin("instance_number", {N(kInfo)})) - own;
            primary = Number(Global("primary"));
        });
        EXPECT_EQ(marker, stored ? 0 : 1) << stored;
        EXPECT_EQ(primary, stored ? 2236962 : 16777215) << stored;
    }
}

// Members of the wrong shape are left alone like missing ones: no error,
// nothing applied.
TEST(StateFile, MembersOfTheWrongShapeApplyNothing) {
    for (const char* stored : {R"({"window":[-50,5,800],"version":{"0":1},"sync_id":"x","color":["dark"]})",
                               R"({"window":[1,2,"wide",4],"version":[],"sync_id":[],"color":[[1]]})",
                               R"({"window":"800x600","version":"202600","sync_id":7,"color":{"0":true}})"}) {
        SaveArea area;
        std::vector<std::string> placed;
        double notesLater = -1, dark = -1;
        std::string syncId;
        Harness_Run(R"({"globals": {"sync_id": "this run"}})", [&](const HarnessFrames& frames) {
            area.Write("state.info", stored);
            {
                apptest::BuiltinSpy rectangle("window_set_rectangle");
                Script(ktl_Script_sc_load_state);
                placed = rectangle.Calls();
            }
            syncId = TextOf(Global("sync_id"));
            dark = Number(Global("dark_mode"), -1);
            Builtin("room_goto", {N(kMonthRoom)});
            frames(2);
            notesLater = Number(Builtin("instance_number", {N(kStatement)}));
        });
        EXPECT_TRUE(placed.empty()) << stored;
        EXPECT_EQ(syncId, "this run") << stored;
        EXPECT_EQ(dark, 0) << stored;
        EXPECT_EQ(notesLater, 0) << stored;
    }
}

TEST(StateFile, ADamagedFileAppliesNothing) {
    SaveArea area;
    area.Write("state.info", "{\"version\":[1");
    double notes = -1;
    std::string shown;
    std::vector<std::string> logged;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
        apptest::BuiltinSpy message("show_message");
        ConsoleLines console;
        Script(ktl_Script_sc_load_state);
        notes = Number(Builtin("instance_number", {N(kStatement)}));
        shown = message.Calls().empty() ? "" : message.Calls()[0];
        logged = console.With("state.info is damaged");
    });
    EXPECT_EQ(notes, 0);
    EXPECT_FALSE(area.Has("backup_of_everything_0.zip"));
    // A truncated text decodes to a map without members: nothing to apply,
    // and no message of its own; the log says the file was not used.
    EXPECT_EQ(shown, "");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("not a JSON object"), std::string::npos) << logged[0];
}

// Whatever is wrong with the stored state, the log says what was not applied
// before the run's end writes the file anew; a whole file says nothing.
TEST(StateFile, DamageIsLoggedWithWhatWasNotApplied) {
    struct Case {
        const char* stored;
        const char* logged;  // the reason in the line, or null for no line
    };
    const Case cases[] = {
        {R"({"window":[1,2,3,4],"version":[202641],"sync_id":["r"],"color":[false]})", nullptr},
        {R"({"version":[202641]})", nullptr},
        {"\x01\x02 binary", "not a JSON object"},
        {"[1,2,3]", "not a JSON object"},
        {R"({"window":[1,2,"wide",4],"version":[202641]})", "\"window\" is not of the stored form"},
        {R"({"sync_id":7,"color":["dark"]})", "\"sync_id\", \"color\" are not of the stored form"},
    };
    for (const Case& c : cases) {
        SaveArea area;
        std::vector<std::string> logged;
        Harness_Run("{}", [&](const HarnessFrames&) {
            area.Write("state.info", c.stored);
            ConsoleLines console;
            Script(ktl_Script_sc_load_state);
            logged = console.With("state.info is damaged");
        });
        if (!c.logged) {
            EXPECT_TRUE(logged.empty()) << c.stored;
            continue;
        }
        ASSERT_EQ(logged.size(), 1u) << c.stored;
        EXPECT_NE(logged[0].find(c.logged), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find("written anew"), std::string::npos) << logged[0];
    }
}

// A run killed while it saved left the pieces of its atomic write beside the
// state file and the index; the next start removes them, and nothing else.
TEST(StateFile, LeftoversOfAnInterruptedSaveAreRemovedAtStart) {
    SaveArea area;
    const char* leftovers[] = {"state.info.part", "state.info.part.Ab12Cd", "list_of_files.txt.part",
                               "list_of_files.txt.part.x9Y8z7"};
    const char* kept[] = {"state.info.partial", "state.info.part.toolong7", "state.info.part.ab-12c",
                          "other.info.part",    "ann@x.org/view.info.part", "state.info.XyZ123"};
    area.Write("state.info", R"({"version":[202641]})");
    for (const char* name : leftovers) area.Write(name, "half");
    for (const char* name : kept) area.Write(name, "mine");
    Harness_Run("{}", [&](const HarnessFrames&) {});
    for (const char* name : leftovers) EXPECT_FALSE(area.Has(name)) << name;
    for (const char* name : kept) EXPECT_EQ(area.Read(name), "mine") << name;
    EXPECT_EQ(json::parse(area.Read("state.info"))["version"], json::parse("[202641]"));
}

}  // namespace StateFileTestLocal
}  // namespace

namespace {
namespace StateFileTestLocal {

TEST(StateFile, AWriteThatCannotOpenKeepsTheOldFileAndReportsIt) {
    SaveArea area;
    std::vector<std::string> shown;
    std::vector<std::string> index;
    std::string kept;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
        area.Write("state.info", R"({"version":[1]})");
        // A folder where the file would be written beside the target.
        std::filesystem::create_directories(area.Path("state.info.part"));
        tovarin::storage::SetIndex({"list_of_files.txt"});
        apptest::BuiltinSpy message("show_message");
        Script(ktl_Script_sc_save_state);
        shown = message.Calls();
        index = tovarin::storage::IndexEntries();
        kept = area.Read("state.info");
        std::filesystem::remove(area.Path("state.info.part"));
    });
    EXPECT_EQ(shown, std::vector<std::string>{"The calendar data is corrupt: failed settings save event"});
    EXPECT_EQ(index, std::vector<std::string>{"list_of_files.txt"});
    EXPECT_EQ(kept, R"({"version":[1]})");
}

}  // namespace StateFileTestLocal
}  // namespace
