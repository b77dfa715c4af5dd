// The course files: one per course record, written whole on every save and
// queued, read back into one record per listed id; older row layouts read
// into the full fourteen columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/storage/StoredFiles.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFilesSupport.h"

namespace {
namespace CourseFilesTestLocal {

using namespace accountfiles;
using apptest::Builtin;
using apptest::BuiltinSpy;
using apptest::Script;

constexpr double kCourse = 20;
// These are the fields Record copies. A field left out of this list goes unchecked when whole
// records are compared.
const char* const kFields[] = {"unique_id",
                               "share",
                               "course_name",
                               "course_description",
                               "course_start",
                               "course_end",
                               "course_assignments_per_day",
                               "schedule_type",
                               "days_to_get_back_on_track",
                               "course_weekdays",
                               "course_start_time",
                               "course_end_time",
                               "course_content"};

// The ds_list_write text of the flags Sunday and Saturday off, the rest on:
// version 303, seven entries, each a boolean (kind 13) and its double.
const std::string kTrue = "0D000000000000000000F03F", kFalse = "0D0000000000000000000000";
const std::string kWeekendOff = "2F01000007000000" + kTrue + kFalse + kFalse + kFalse + kFalse + kFalse + kTrue;
// An empty list: version and count alone.
const std::string kBlank = "2F01000000000000";

// The instance is created first and so has its own start values; the given fields then overwrite
// them. Fields that are not given keep those start values, which the test of a new course relies
// on.
ZVRValue NewCourse(const json& fields) {
    const ZVRValue course = Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(kCourse)});
    for (const auto& [name, value] : fields.items())
        tovarin::rt::SetInstanceVariable(course, name.c_str(), FromJson(value));
    return course;
}

// The copy is plain JSON, so it can still be compared after the instance is destroyed or the run
// has ended.
json Record(const ZVRValue& course) {
    json out;
    for (const char* name : kFields) out[name] = ToJson(tovarin::rt::InstanceVariable(course, name));
    return out;
}

// Every course record, by unique id.
std::vector<json> Records() {
    std::vector<json> out;
    tovarin::rt::ForEachInstance(int(kCourse), [&](const ZVRValue& c) { out.push_back(Record(c)); });
    // Sorting by id lets tests use fixed positions, such as k1 before k2. The sort is stable, so
    // records with equal ids keep the order in which they were visited.
    std::stable_sort(out.begin(), out.end(),
                     [](const json& a, const json& b) { return a["unique_id"] < b["unique_id"]; });
    return out;
}

// Given an object index instead of an instance, instance_destroy removes every course, so that
// later records can come from the files alone.
void DestroyCourses() { Builtin("instance_destroy", {N(kCourse)}); }

// The script takes the ids as a ds_list handle. Such lists are not freed by themselves, so this
// function destroys its list, but not before the script has returned.
void LoadIds(const std::vector<std::string>& ids) {
    const ZVRValue list = Builtin("ds_list_create");
    for (const std::string& id : ids) Builtin("ds_list_add", {list, Text(id)});
    Script(ktl_Script_sc_load_courses, {list});
    Builtin("ds_list_destroy", {list});
}

// Both arguments are pasted in unquoted and must be valid JSON themselves: an object of rows keyed
// "0", "1" and so on, and an array of settings.
std::string StoredCourse(const std::string& content, const std::string& main) {
    return R"({"sync_time":[2026100],"share":[false],"content":)" + content + R"(,"settings":{"main":)" + main + "}}";
}

TEST(CourseFiles, EveryCourseIsWrittenQueuedAndReadBack) {
    SaveArea area;
    std::vector<std::string> queued;
    std::vector<json> before, after;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        ClearQueue();
        // The row holds both a plain "&" and the escape QwErTy[AND]. Saving must leave both as
        // they are, and loading must turn the escape into "&".
        const json row14 =
            json::parse(R"(["Essay & notes","Read QwErTy[AND] write",90,46000,2,"L1",-1,0,"",-1,"L2",46001,540,630])");
        NewCourse({{"unique_id", "k1"},
                   {"course_name", "Math & more"},
                   {"course_description", "x QwErTy[PLUS] y"},
                   {"course_start", 46000},
                   {"course_end", 46100},
                   {"course_assignments_per_day", 2},
                   {"schedule_type", "automatic"},
                   {"days_to_get_back_on_track", 3},
                   {"course_weekdays", json::parse("[true,false,false,false,false,false,true]")},
                   {"course_start_time", 500},
                   {"course_end_time", 800},
                   {"course_content", json::array({row14, row14})}});
        // A course with nothing but an id covers the empty case: no rows are written as {} and
        // read back as [].
        NewCourse({{"unique_id", "k2"}});
        Script(ktl_Script_sc_save_courses);
        queued = Queue();
        // The records are taken before they are destroyed, to serve as the base of the expected
        // result after loading.
        before = Records();
        DestroyCourses();
        LoadIds({"k1", "k2"});
        after = Records();
    });
    // The order in which courses are queued is not part of what is checked.
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, (std::vector<std::string>{"ann@x.org(pw)/k1.course", "ann@x.org(pw)/k2.course"}));
    const json k1 = json::parse(area.Read("ann@x.org/k1.course"));
    EXPECT_EQ(k1["share"], json::parse("[true]"));
    // Rows are stored as an object keyed by their number as text, so two rows give the keys "0"
    // and "1".
    EXPECT_EQ(k1["content"].size(), 2u);
    EXPECT_EQ(k1["content"]["1"].size(), 14u);
    // Texts are written as held.
    EXPECT_EQ(k1["content"]["0"][1], "Read QwErTy[AND] write");
    // The ten settings are name, description, start, end, assignments per day, schedule type, days
    // to get back on track, weekday flags as ds_list text, and the two day times.
    EXPECT_EQ(k1["settings"]["main"], json::parse(R"(["Math & more","x QwErTy[PLUS] y",46000,46100,2,"automatic",3,")" +
                                                  kWeekendOff + R"(",500,800])"));
    const json k2 = json::parse(area.Read("ann@x.org/k2.course"));
    EXPECT_EQ(k2["content"], json::object());

    ASSERT_EQ(after.size(), 2u);
    // The expected record is the saved one with each change that loading makes spelled out. The
    // JSON comparison tells true from 1, so the kind of a value matters as well as its worth.
    json expected = before[0];
    // Read back: the flags as numbers, texts unescaped, the account's day times.
    expected["share"] = 1;
    expected["course_weekdays"] = json::parse("[true,false,false,false,false,false,true]");
    expected["course_description"] = "x + y";
    expected["course_content"][0][1] = "Read & write";
    expected["course_content"][1][1] = "Read & write";
    // The file holds 500 and 800, yet the loaded record gets the account's 540 and 960, because
    // this loader does not take stored day times.
    expected["course_start_time"] = 540;
    expected["course_end_time"] = 960;
    EXPECT_EQ(after[0], expected);
    EXPECT_EQ(after[1]["unique_id"], "k2");
    EXPECT_EQ(after[1]["course_content"], json::array());
}

TEST(CourseFiles, OlderRowsReadAsFullRowsAndAreWrittenBackWhole) {
    SaveArea area;
    // The keys "0" to "3" hold rows of nine, ten, twelve and eleven values, one for each layout
    // shorter than fourteen.
    area.Write("ann@x.org/old.course",
               StoredCourse(R"({"0":["N","D",60,-1,5,"P",-1,"T",7],"1":["N","D",60,-1,5,"P",-1,0,"T",7],)"
                            R"("2":["N","D",1,2,3,"P",4,5,"T",6,"L",7],"3":["a","b",1,2,3,"c",4,5,"d",6,"e"]})",
                            R"(["n","d",1,2,3,"manual",0,")" + kWeekendOff + R"(",0,0])"));
    json content, rewritten;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        LoadIds({"old"});
        content = Records().at(0)["course_content"];
        // Saving straight after loading shows that the filled-up rows reach the file, so an old
        // file is brought to the full layout by its first save.
        Script(ktl_Script_sc_save_courses);
        rewritten = json::parse(area.Read("ann@x.org/old.course"))["content"];
    });
    // A nine-value row lacks the eighth column, so a 0 goes in there and "T" and 7 move one place
    // right. The blank list and three zeros then fill the end, which makes it equal to the
    // ten-value row.
    const json nine = json::parse(R"(["N","D",60,-1,5,"P",-1,0,"T",7,")" + kBlank + R"(",0,0,0])");
    const json ten = json::parse(R"(["N","D",60,-1,5,"P",-1,0,"T",7,")" + kBlank + R"(",0,0,0])");
    const json eleven = json::parse(R"(["a","b",1,2,3,"c",4,5,"d",6,"e",0,0,0])");
    // A twelve-value row is filled with two nulls, where an eleven-value row gets three zeros.
    const json twelve = json::parse(R"(["N","D",1,2,3,"P",4,5,"T",6,"L",7,null,null])");
    // The order follows the keys in the file, so the twelve-value row comes before the
    // eleven-value one.
    EXPECT_EQ(content, json::array({nine, ten, twelve, eleven}));
    EXPECT_EQ(rewritten, (json{{"0", nine}, {"1", ten}, {"2", twelve}, {"3", eleven}}));
}

TEST(CourseFiles, SettingsOfEveryLayout) {
    struct Case {
        std::string main;
        json weekdays;
        json perDay, type, back;
    };
    // The quotes make the flags a JSON string once they are pasted into the settings array.
    const std::string flags = "\"" + kWeekendOff + "\"";
    // In the second case, -1 assignments per day becomes 1 and a schedule type of -1 becomes
    // "automatic". "soon" is not a number, so the days to get back on track take the account's 7
    // set below.
    const Case cases[] = {
        // Seven values: the account's days off.
        {R"(["n","d",1,2,4,"manual",2])", json::parse("[false,true,true,true,true,true,false]"), 4, "manual", 2},
        // Ten: the stored flags; the stored times are never taken.
        {R"(["n","d",1,2,-1,-1,"soon",)" + flags + ",1,2]", json::parse("[true,false,false,false,false,false,true]"), 1,
         "automatic", 7},
    };
    for (const Case& c : cases) {
        // Each case gets a save area and a run of its own, so neither files nor records carry over
        // to the next.
        SaveArea area;
        area.Write("ann@x.org/c.course", StoredCourse("{}", c.main));
        json record;
        Harness_Run("{}", [&](const HarnessFrames&) {
            SignIn("ann@x.org", "pw");
            // These must be set before LoadIds, which takes them for settings the file lacks. The
            // values differ from the usual 540 and 960, so a fixed number in the loader would
            // show.
            SetGlobal("weekday_off_default", json::parse("[false,true,true,true,true,true,false]"));
            SetGlobal("school_start_time_default", 400);
            SetGlobal("school_end_time_default", 700);
            SetGlobal("days_to_get_back_on_track_default", 7);
            LoadIds({"c"});
            record = Records().at(0);
        });
        EXPECT_EQ(record["course_weekdays"], c.weekdays) << c.main;
        EXPECT_EQ(record["course_assignments_per_day"], c.perDay) << c.main;
        EXPECT_EQ(record["schedule_type"], c.type) << c.main;
        EXPECT_EQ(record["days_to_get_back_on_track"], c.back) << c.main;
        // Both cases expect the account's times, although the second file stores 1 and 2.
        EXPECT_EQ(record["course_start_time"], 400) << c.main;
        EXPECT_EQ(record["course_end_time"], 700) << c.main;
        EXPECT_EQ(record["share"], 0) << c.main;
    }
}

TEST(CourseFiles, WeekdayFlagsStoredAsAListOrDamagedKeepWhatCanBeRead) {
    SaveArea area;
    area.Write("ann@x.org/l.course", StoredCourse("{}", R"(["l","",1,2,1,"manual",0,[1,0,0,0,0,0,0],0,0])"));
    // This flag text has ten digits, fewer than the sixteen of even an empty list, so it cannot be
    // read as one.
    area.Write("ann@x.org/x.course", StoredCourse("{}", R"(["x","",1,2,1,"manual",0,"2F01000003",0,0])"));
    std::vector<std::string> shown;
    std::vector<json> records;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        BuiltinSpy message("show_message");
        LoadIds({"l", "x"});
        shown = message.Calls();
        records = Records();
    });
    // An ASSERT stops the test here if a record is missing, since the lines below index into the
    // vector.
    ASSERT_EQ(records.size(), 2u);
    // Flags stored as a plain array are taken over as the numbers they are, not turned into
    // booleans. The message about the array is shown all the same.
    EXPECT_EQ(records[0]["course_weekdays"], json::parse("[1,0,0,0,0,0,0]"));
    // A text that does not read leaves the account's days off, reported.
    EXPECT_EQ(records[1]["course_weekdays"], json::parse("[true,false,false,false,false,false,true]"));
    EXPECT_EQ(shown, (std::vector<std::string>{"It is an array sometimes!",
                                               "The calendar data is corrupt: course settings x load weekdays"}));
}

// The content has two members, but the keys are "0" and "2". Key "1" is reported once as missing,
// the row before the gap is kept, and the row under "2" does not reach the record.
TEST(CourseFiles, AMissingRowKeyIsReportedAndTheCountIsKept) {
    SaveArea area;
    area.Write("ann@x.org/g.course",
               StoredCourse(R"({"0":["a","b",1,2,3,"c",4,5,"d",6,"e"],"2":["x"]})", R"(["n","d",1,2,3,"manual",0])"));
    std::vector<std::string> shown;
    json record;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        BuiltinSpy message("show_message");
        LoadIds({"g"});
        shown = message.Calls();
        record = Records().at(0);
    });
    EXPECT_EQ(shown, std::vector<std::string>{"The calendar data is corrupt: course g load event"});
    EXPECT_EQ(record["course_content"].size(), 1u);
    EXPECT_EQ(record["course_content"][0][0], "a");
}

// One file is valid JSON without content or settings, one id has no file, and one file is not
// JSON. The first and last are each reported twice, for the course and for its settings, and leave
// a record. The absent one gives neither message nor record.
TEST(CourseFiles, MissingMembersAreReportedAndTheRecordKeepsItsStart) {
    SaveArea area;
    area.Write("ann@x.org/m.course", R"({"share":[true]})");
    area.Write("ann@x.org/t.course", "not json at all");
    std::vector<std::string> shown;
    std::vector<json> records;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        BuiltinSpy message("show_message");
        LoadIds({"m", "absent", "t"});
        shown = message.Calls();
        records = Records();
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"The calendar data is corrupt: course m load main",
                                               "The calendar data is corrupt: course settings m load main",
                                               "The calendar data is corrupt: course t load main",
                                               "The calendar data is corrupt: course settings t load main"}));
    ASSERT_EQ(records.size(), 2u);
    for (const json& r : records) {
        // The id stays empty because a load that finds no content does not get as far as setting
        // it. The two records therefore look alike and are checked in one loop.
        EXPECT_EQ(r["unique_id"], "");
        EXPECT_EQ(r["schedule_type"], "manual");
        EXPECT_EQ(r["course_content"], json::array());
    }
}

// Both directions are covered: an id with "../" on loading and one with a backslash on saving. The
// id is joined to the account's folder first, so the message shows the whole refused path.
TEST(CourseFiles, AnIdThatWouldLeaveTheFolderIsRefused) {
    SaveArea area;
    // The file really exists in the other folder, so a missing file cannot be the reason that no
    // record appears.
    area.Write("bob@x.org/k.course", StoredCourse("{}", R"(["n","d",1,2,3,"manual",0])"));
    std::vector<std::string> shown;
    double records = -1;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        BuiltinSpy message("show_message");
        LoadIds({"../bob@x.org/k"});
        NewCourse({{"unique_id", "..\\evil"}});
        Script(ktl_Script_sc_save_courses);
        shown = message.Calls();
        records = tovarin::rt::Number(Builtin("instance_number", {N(kCourse)}));
    });
    EXPECT_EQ(shown,
              (std::vector<std::string>{"The calendar data is corrupt: refused path ann@x.org/../bob@x.org/k.course",
                                        "The calendar data is corrupt: refused path ann@x.org/..\\evil.course"}));
    // The one record is the course made by NewCourse; the refused load added none.
    EXPECT_EQ(records, 1);
}

// A number is accepted as a name and becomes the text "7", while a null description reads as
// empty. Dates, assignments per day and schedule type that are of the wrong kind leave the values
// a new course starts with.
TEST(CourseFiles, SettingsOfTheWrongKindKeepTheRecordsOwn) {
    SaveArea area;
    area.Write("ann@x.org/w.course",
               StoredCourse("{}", R"([7,null,"soon",null,"x",7,null,")" + kWeekendOff + R"(",0,0])"));
    json record, today;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        LoadIds({"w"});
        record = Records().at(0);
        today = Global("today");
    });
    EXPECT_EQ(record["course_name"], "7");
    EXPECT_EQ(record["course_description"], "");
    EXPECT_EQ(record["course_start"], today);
    // Dates count in days, so the tolerance of 1e-4 is about 8.6 seconds.
    EXPECT_NEAR(record["course_end"].get<double>(), today.get<double>() + 30, 1e-4);
    EXPECT_EQ(record["course_assignments_per_day"], 1);
    EXPECT_EQ(record["schedule_type"], "manual");
    EXPECT_EQ(record["days_to_get_back_on_track"], 0);
}

TEST(CourseFiles, ANewCourseStartsEmptyForTheNextThirtyDays) {
    SaveArea area;
    json record, today, defaults;
    Harness_Run("{}", [&](const HarnessFrames&) {
        // An empty object sets no field, so the record shows the course's own start values. No one
        // is signed in here, so the defaults are those present right after the start.
        record = Record(NewCourse(json::object()));
        today = Global("today");
        defaults = Global("weekday_off_default");
    });
    EXPECT_EQ(record["course_start"], today);
    // Thirty days on by the date built-in, which lands mid-second: equal
    // under the runtime's comparison epsilon.
    EXPECT_NEAR(record["course_end"].get<double>(), today.get<double>() + 30, 1e-4);
    EXPECT_EQ(record["course_weekdays"], defaults);
    EXPECT_EQ(record["schedule_type"], "manual");
    EXPECT_EQ(record["course_assignments_per_day"], 1);
    // A new record holds a real boolean here, whereas a loaded one holds 1 or 0.
    EXPECT_EQ(record["share"], true);
    EXPECT_EQ(record["course_start_time"], 540);
    EXPECT_EQ(record["course_end_time"], 960);
}

}  // namespace CourseFilesTestLocal
}  // namespace
