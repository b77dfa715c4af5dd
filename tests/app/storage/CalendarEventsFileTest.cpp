// "calendar.events": what a save keeps of the event store and how a load
// rebuilds the store from the account's own file and a teacher's copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/StoredFiles.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace {

using namespace accountfixture;
using apptest::Script;
using tovarin::rt::Array;
using tovarin::rt::Global;

// Object indices handed to Create. Creating kHolder's object already runs a load of the account's
// calendar files, so a test that checks loading writes its files first and needs no script call;
// the holder then carries the store in its calendar_event variable.
constexpr int kHolder = 53, kCourse = 20, kCalendar = 8, kMonthBar = 48, kDayWindowBar = 47;
constexpr const char* kEvents = "ann@x.org/calendar.events";
constexpr const char* kTeacherEvents = "ann@x.org/teacher_calendar.events";

// One row of the event store, nine columns: start date, end date, start time, end time, title,
// description, calendar, recover, save. The end date is the day after the start, so Row(46001,
// ...) ends on 46002. The tests rely on these positions: column 0 is the start date and column 4
// the title.
ZVRValue Row(double start, const char* title, const ZVRValue& calendar, bool save, const char* description = "") {
    return Array({N(start), N(start + 1), N(540), N(600), Text(title), Text(description), calendar, B(false), B(save)});
}

// The members of one group of a saved file, as [start date, title] pairs in
// key order; the keys must run "0".."n-1".
std::vector<std::pair<double, std::string>> Group(const json& file, const char* name) {
    std::vector<std::pair<double, std::string>> rows;
    const json& group = file.at(name);
    // Members are looked up by number rather than iterated, because a JSON object keeps its keys
    // in text order, where "10" comes before "2". A gap in the numbering makes at() throw, which
    // fails the test.
    for (size_t k = 0; k < group.size(); ++k) {
        const json& e = group.at(std::to_string(k));
        // A saved event has one column fewer than a row of the store: the save flag stays out of
        // the file, and a load sets it again from the file the event came from.
        EXPECT_EQ(e.size(), 8u);
        rows.emplace_back(e[0].get<double>(), e[4].get<std::string>());
    }
    return rows;
}

// Of six rows three are written. The row with start date -1, the row whose save flag is false and
// the row of an imported calendar are left out, so "last", sixth in the store, gets key "1" of its
// group.
TEST(CalendarEventsFile, SavesOnlyTheKeptRowsOfTheBuiltInCalendarsRenumbered) {
    SaveArea area;
    std::vector<std::string> queued, index;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const ZVRValue holder = Create(kHolder, "la_9");
        const ZVRValue impactful = Global("impactful_id"), neutral = Global("neutral_id");
        const ZVRValue imported = Create(kCalendar);
        // With only the neutral calendar's sharing switched off, the saved pair [false, true]
        // shows the order of "share": neutral first, impactful second.
        Set(neutral, "share", B(false));
        ZVRValue deleted = Row(46000, "deleted", impactful, true);
        // Only the start date marks this row as deleted; its save flag and calendar would
        // otherwise keep it.
        tovarin::rt::SetElement(deleted, 0, N(-1));
        Set(holder, "calendar_event",
            Array({Row(46001, "a & b = c", impactful, true), deleted, Row(46002, "neutral", neutral, true),
                   Row(46003, "teacher's", impactful, false), Row(46004, "imported", imported, true),
                   Row(46005, "last", impactful, true)}));
        // The queue is compared as a whole further down, so whatever was queued before the save
        // has to go first.
        ClearQueue();
        Script(ktl_Script_sc_save_calendars);
        queued = Queued();
        index = tovarin::storage::IndexEntries();
    });
    const json file = json::parse(area.Read(kEvents));
    using Rows = std::vector<std::pair<double, std::string>>;
    EXPECT_EQ(Group(file, "impactful_events"), (Rows{{46001, "a & b = c"}, {46005, "last"}}));
    EXPECT_EQ(Group(file, "neutral_events"), (Rows{{46002, "neutral"}}));
    EXPECT_EQ(file["share"], json::parse("[false, true]"));
    // Just the number of entries is checked; the value itself is left open.
    EXPECT_EQ(file["sync_time"].size(), 1u);
    // The queue entry carries the password in brackets between the account and the file name,
    // while the index lists the plain path.
    EXPECT_EQ(queued, std::vector<std::string>{"ann@x.org(pw)/calendar.events"});
    EXPECT_NE(std::find(index.begin(), index.end(), kEvents), index.end());
}

// Empty groups are written as {} and are not left out. The load accepts them and gives an empty
// array, which differs from the null that `loaded` starts with.
TEST(CalendarEventsFile, AnEmptyStoreWritesTwoEmptyGroupsAndLoadsBackEmpty) {
    SaveArea area;
    json loaded;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const ZVRValue holder = Create(kHolder, "la_9");
        Script(ktl_Script_sc_save_calendars);
        Script(ktl_Script_sc_load_calendars);
        loaded = ToJson(Get(holder, "calendar_event"));
    });
    const json file = json::parse(area.Read(kEvents));
    EXPECT_EQ(file["impactful_events"], json::object());
    EXPECT_EQ(file["neutral_events"], json::object());
    EXPECT_EQ(loaded, json::array());
}

TEST(CalendarEventsFile, TheMonthBarsAreWrittenBackButNotTheirDayWindowCopies) {
    SaveArea area;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const ZVRValue impactful = Global("impactful_id");
        // The bar's variables in the order of Row's columns, so that column c of a row goes into
        // names[c].
        const char* names[] = {"start_date",  "end_date", "start_time", "end_time", "title",
                               "description", "calendar", "recover",    "save"};
        const ZVRValue edited = Row(46010, "moved in the month view", impactful, true);
        const ZVRValue copy = Row(46020, "day window copy", impactful, true);
        for (auto [object, values, index] : {std::tuple{kMonthBar, edited, 0}, std::tuple{kDayWindowBar, copy, 1}}) {
            const ZVRValue bar = Create(object);
            for (int c = 0; c < 9; ++c) Set(bar, names[c], tovarin::rt::Element(values, c));
            // The position in the store that the bar stands for. The month bar has index 0, so its
            // 46010 replaces "first"; the day window bar has index 1, yet "second" keeps 46002.
            Set(bar, "calendar_event_index", N(index));
        }
        // The holder's load asks for a room change, which holds back the
        // creation of later instances: the bars come first.
        const ZVRValue holder = Create(kHolder, "la_9");
        Set(holder, "calendar_event",
            Array({Row(46001, "first", impactful, true), Row(46002, "second", impactful, true)}));
        Script(ktl_Script_sc_save_calendars);
    });
    const json file = json::parse(area.Read(kEvents));
    EXPECT_EQ(Group(file, "impactful_events"),
              (std::vector<std::pair<double, std::string>>{{46010, "moved in the month view"}, {46002, "second"}}));
}

// Own impactful, own neutral, then the teacher's impactful and neutral.
TEST(CalendarEventsFile, LoadsOwnGroupsThenTheTeachersCopyInOrder) {
    SaveArea area;
    // The seventh column holds "x", null and 0 on purpose: a load ignores it and puts in the id of
    // the calendar whose group the event is in. The marks QwErTy[AND] and QwErTy[PERCENT] come
    // back as & and %.
    area.Write(kEvents,
               R"({"share":[false,true],"impactful_events":{"0":[1,2,3,4,"one QwErTy[AND] two","d QwErTy[PERCENT]",)"
               R"("x",true],"1":[5,6,7,8,"second","",null,false]},"neutral_events":{"0":[9,9,9,9,"n","",0,false]}})");
    // This "share" is the reverse of the student's own, so taking it over would flip both flags
    // checked at the end.
    area.Write(kTeacherEvents, R"({"share":[true,false],"impactful_events":{"0":[10,10,10,10,"ti","",0,false]},)"
                               R"("neutral_events":{"0":[11,11,11,11,"tn","",0,false]}})");
    json store;
    // No flag is ever -1, so a value that was not read cannot pass for 0 or 1.
    double impactful = -1, neutral = -1, neutralShare = -1, impactfulShare = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(true);
        const ZVRValue holder = Create(kHolder, "la_9");
        store = ToJson(Get(holder, "calendar_event"));
        impactful = tovarin::rt::Number(Global("impactful_id"));
        neutral = tovarin::rt::Number(Global("neutral_id"));
        neutralShare = tovarin::rt::Number(Get(Global("neutral_id"), "share"));
        impactfulShare = tovarin::rt::Number(Get(Global("impactful_id"), "share"));
    });
    // JSON true and false come back as 1 and 0.
    const json expected = {{1, 2, 3, 4, "one & two", "d %", impactful, 1, true},
                           {5, 6, 7, 8, "second", "", impactful, 0, true},
                           {9, 9, 9, 9, "n", "", neutral, 0, true},
                           {10, 10, 10, 10, "ti", "", impactful, 0, false},
                           {11, 11, 11, 11, "tn", "", neutral, 0, false}};
    EXPECT_EQ(store, expected);
    // The teacher's "share" is not the student's.
    EXPECT_EQ(neutralShare, 0);
    EXPECT_EQ(impactfulShare, 1);
}

// One pair of files and what the load should make of it. `titles` is the whole store in order, and
// `reports` holds the messages in order without their common beginning.
struct DamagedCase {
    const char* name;
    const char* own;      // null: no own file
    const char* teacher;  // null: no teacher's copy
    std::vector<std::string> titles;
    std::vector<std::string> reports;
    bool shared;  // the neutral calendar's sharing flag afterwards
};

TEST(CalendarEventsFile, DamagedAndMissingPartsAreReportedAndSkipped) {
    // In the first case two members mean that keys "0" and "1" are tried: "1" is absent and
    // reported, and "2" is never reached. An empty own file is reported once for each group, but
    // an absent one not at all. The event [1,2] has no title column, so its title becomes the text
    // "undefined", without a report.
    const DamagedCase cases[] = {
        {"a gap in the keys stops at the member count",
         R"({"impactful_events":{"0":[1,1,1,1,"zero","",0,false],)"
         R"("2":[2,2,2,2,"two","",0,false]},"neutral_events":{}})",
         nullptr,
         {"zero"},
         {"impactful_events load event"},
         true},
        {"an empty own file still lets the teacher's copy load",
         "",
         R"({"impactful_events":{"0":[1,1,1,1,"teacher","",0,false]},"neutral_events":{}})",
         {"teacher"},
         {"impactful_events load main", "neutral_events load main"},
         true},
        {"only the teacher's copy",
         nullptr,
         R"({"impactful_events":{},"neutral_events":{"0":[1,1,1,1,"teacher","",0,false]}})",
         {"teacher"},
         {},
         true},
        {"a missing group leaves the other",
         R"({"share":[false,true],"neutral_events":{"0":[1,1,1,1,"n","",0,0]}})",
         nullptr,
         {"n"},
         {"impactful_events load main"},
         false},
        {"a member that is not an event",
         R"({"impactful_events":{"0":5,"1":[1,1,1,1,"ok","",0,0]},"neutral_events":{}})",
         nullptr,
         {"ok"},
         {"impactful_events load event"},
         true},
        {"a short event still loads",
         R"({"impactful_events":{"0":[1,2]},"neutral_events":{}})",
         nullptr,
         {"undefined"},
         {},
         true},
    };
    for (const DamagedCase& c : cases) {
        // A new save area for each case, so that a null entry really means no file.
        SaveArea area;
        if (c.own) area.Write(kEvents, c.own);
        if (c.teacher) area.Write(kTeacherEvents, c.teacher);
        json store;
        std::vector<std::string> shown;
        double shared = -1, impactfulShared = -1;
        Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
            SignIn(true);
            // The spy has to be in place before the holder is created, since the reports come
            // during that load.
            apptest::BuiltinSpy message("show_message");
            const ZVRValue holder = Create(kHolder, "la_9");
            store = ToJson(Get(holder, "calendar_event"));
            shown = message.Calls();
            shared = tovarin::rt::Number(Get(Global("neutral_id"), "share"));
            impactfulShared = tovarin::rt::Number(Get(Global("impactful_id"), "share"), -1);
        });
        std::vector<std::string> titles, reports;
        for (const json& row : store) titles.push_back(row[4].get<std::string>());
        for (const std::string& s : shown) {
            // Messages that begin differently are not counted as reports.
            const std::string prefix = "The calendar data is corrupt: ";
            if (s.rfind(prefix, 0) == 0) reports.push_back(s.substr(prefix.size()));
        }
        EXPECT_EQ(titles, c.titles) << c.name;
        EXPECT_EQ(reports, c.reports) << c.name;
        EXPECT_EQ(shared, c.shared ? 1 : 0) << c.name;
        // The impactful calendar stays shared in all cases, even where "share" is read and turns
        // the neutral one off.
        EXPECT_EQ(impactfulShared, 1) << c.name;
    }
}

// The earliest start and the latest end may come from different courses: 46000 is from the second
// and 46090 from the third. Without courses both are -1.
TEST(CalendarEventsFile, TheCourseDateRangeSpansTheCoursesThatHaveDates) {
    SaveArea area;
    json before, after;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const ZVRValue holder = Create(kHolder, "la_9");
        before = {ToJson(Get(holder, "earliest_course_date")), ToJson(Get(holder, "latest_course_date"))};
        for (auto [start, end] :
             {std::pair{46010.0, 46040.0}, std::pair{46000.0, 46020.0}, std::pair{46005.0, 46090.0}}) {
            const ZVRValue course = Create(kCourse);
            Set(course, "course_start", N(start));
            Set(course, "course_end", N(end));
        }
        // A course with undefined dates must leave the range alone.
        const ZVRValue undated = Create(kCourse);
        Set(undated, "course_start", ZVRValue{});
        Set(undated, "course_end", ZVRValue{});
        // The courses were created after the holder's own load, so the range has to be worked out
        // by another one.
        Script(ktl_Script_sc_load_calendars);
        after = {ToJson(Get(holder, "earliest_course_date")), ToJson(Get(holder, "latest_course_date"))};
    });
    EXPECT_EQ(before, json::parse("[-1, -1]"));
    EXPECT_EQ(after, json::parse("[46000, 46090]"));
}

TEST(CalendarEventsFile, ALoadFollowedByASaveKeepsTheTeachersEventsOut) {
    SaveArea area;
    area.Write(kEvents, R"({"impactful_events":{"5":[1,1,1,1,"a","",0,false],"9":[2,2,2,2,"b","",0,false]},)"
                        R"("neutral_events":{"0":[3,3,3,3,"c","",0,false]}})");
    area.Write(kTeacherEvents, R"({"impactful_events":{"0":[4,4,4,4,"t","",0,false]},"neutral_events":{}})");
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(true);
        Create(kHolder, "la_9");
        Script(ktl_Script_sc_save_calendars);
    });
    // Keys "5" and "9" of two members are not "0" and "1": nothing of that
    // group loads, and the teacher's row never enters the own file.
    const json file = json::parse(area.Read(kEvents));
    EXPECT_EQ(file["impactful_events"], json::object());
    // The neutral event makes the full trip from file to store and back, which shows that the
    // empty impactful group is not due to a load that never ran.
    EXPECT_EQ(Group(file, "neutral_events"), (std::vector<std::pair<double, std::string>>{{3, "c"}}));
}

}  // namespace
