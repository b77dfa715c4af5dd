// icals.info: the imported calendars saved by id, and made again as
// calendar records at load; every ".ics" file of the folder is queued.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/StoredFiles.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace {
namespace IcalListTestLocal {

using namespace accountfixture;
using apptest::Script;
using tovarin::rt::Global;

constexpr int kCalendar = 8;
constexpr const char* kList = "ann@x.org/icals.info";

// Saves with no imported calendar, then loads the result again. The name old.ics.bak contains
// ".ics" but does not end with it, so it must stay out of the queue.
TEST(IcalList, WithoutImportedCalendarsOnlyTheStampIsWrittenAndEveryIcsIsQueued) {
    SaveArea area;
    area.Write("ann@x.org/unlisted.ics", "BEGIN:VCALENDAR\n");
    area.Write("ann@x.org/old.ics.bak", "");
    std::vector<std::string> queued;
    json reloaded;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        // One indexed ".ics" is gone from the disk: it is not queued.
        tovarin::storage::SetIndex({"list_of_files.txt", "ann@x.org/unlisted.ics", "ann@x.org/old.ics.bak",
                                    "ann@x.org/gone.ics", "bob@x.org/other.ics"});
        // Empties the queue after the index is set, so what follows comes from the save alone.
        ClearQueue();
        Script(ktl_Script_sc_save_icals);
        queued = Queued();
        Script(ktl_Script_sc_load_icals);
        reloaded = ToJson(Global("google_id"));
    });
    const json file = json::parse(area.Read(kList));
    EXPECT_EQ(file.size(), 1u);
    EXPECT_EQ(file["sync_time"].size(), 1u);
    // Of the indexed names only unlisted.ics is queued, after the list file itself. It needs no
    // entry in icals.info for that: the ending, the account's folder and its presence on disk
    // decide.
    EXPECT_EQ(queued, (std::vector<std::string>{"ann@x.org(pw)/icals.info", "ann@x.org(pw)/unlisted.ics"}));
    // With nothing listed, google_id is the number 0 and not an empty array. Code that walks the
    // calendars has to allow for both forms.
    EXPECT_EQ(reloaded, 0);
}

// The id "g_one" is listed twice on purpose. Duplicates are not merged: each entry yields its own
// record, and the save writes all three back in the same order.
TEST(IcalList, EachListedIdBecomesAnImportedCalendarInOrderAndIsSavedBack) {
    SaveArea area;
    area.Write(kList, R"({"sync_time":[1],"icals":["g_one","g_two","g_one"]})");
    json ids, flags, names;
    // No instance count can be -1, so this value would show that the run never reached the count.
    double records = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        Script(ktl_Script_sc_load_icals);
        const ZVRValue calendars = Global("google_id");
        for (int i = 0; i < tovarin::rt::Length(calendars); ++i) {
            const ZVRValue c = tovarin::rt::Element(calendars, i);
            ids.push_back(ToJson(Get(c, "unique_id")));
            flags.push_back(ToJson(Get(c, "google")));
            names.push_back(ToJson(Get(c, "name")));
        }
        // The two built-in calendars and the three imported ones.
        records = tovarin::rt::Number(apptest::Builtin("instance_number", {N(kCalendar)}));
        // Overwrites the list that was loaded, so the ids compared at the end were written from
        // the calendar records.
        Script(ktl_Script_sc_save_icals);
    });
    EXPECT_EQ(ids, json::parse(R"(["g_one","g_two","g_one"])"));
    EXPECT_EQ(flags, json::parse("[true,true,true]"));
    // The rest of a record is what a new calendar record holds.
    EXPECT_EQ(names, json::parse(R"(["","",""])"));
    EXPECT_EQ(records, 5);
    EXPECT_EQ(json::parse(area.Read(kList))["icals"], json::parse(R"(["g_one","g_two","g_one"])"));
}

// Four ways to have no usable list: an empty array, no "icals" member, text that is not JSON, and
// a string where an array belongs. Each must leave google_id at 0.
TEST(IcalList, ListsWithoutEntriesCreateNothing) {
    const char* files[] = {R"({"icals":[]})", R"({"sync_time":[1]})", "not json", R"({"icals":"g_one"})"};
    for (const char* text : files) {
        // A new save area for each text, so that no case sees the files of the one before.
        SaveArea area;
        area.Write(kList, text);
        json calendars;
        std::vector<std::string> shown;
        // Runs with debug on and show_message watched: even the unreadable text must be passed
        // over without a message to the user.
        Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
            SignIn(false);
            apptest::BuiltinSpy message("show_message");
            Script(ktl_Script_sc_load_icals);
            calendars = ToJson(Global("google_id"));
            shown = message.Calls();
        });
        EXPECT_EQ(calendars, 0) << text;
        EXPECT_TRUE(shown.empty()) << text;
    }
}

}  // namespace IcalListTestLocal
}  // namespace
