// The course record: every field a new record starts with under a fixed
// clock, its life across room changes, and the lists its Destroy frees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {
namespace CourseRecordTestLocal {

using namespace tovarin::rt;
using apptest::Builtin;

constexpr int kCourse = 20;
constexpr const char* kFixture = R"({"tz": "UTC0", "clock": 1767268800000000})";

ZVRValue NewRecord() { return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kCourse)}); }
ZVRValue Field(const ZVRValue& i, const char* name) { return InstanceVariable(i, name); }
// A list handle is a plain number, so liveness has to be asked of the runtime; 2 is the type code
// for a list. A freed number can be handed out again, so ask before creating further lists.
bool ListAlive(const ZVRValue& list) { return Truthy(Builtin("ds_exists", {list, Num(2)})); }

TEST(CourseRecord, ANewRecordIsAManualMonthFromTodayWithEmptyPlansAndItsOwnColour) {
    struct Seen {
        double today = 0, start = 0, end = 0, expectedEnd = 0, perDay = 0, order = 0;
        double percents = 0, percentsTime = 0, saturation = 0, value = 0, bar = 0, full = 0, current = 0;
        std::string type;
        std::vector<int> emptyLengths;
        bool barsOnly = true, show = false, share = false, advancedIsList = false;
        std::vector<std::string> fieldOrder;
    } s;
    Harness_Run(kFixture, [&](const HarnessFrames&) {
        // Set before the record is created, because the bar height is expected to hold this 7
        // straight after creation, with no frame run in between.
        SetGlobal("event_height_min", Num(7));
        const ZVRValue r = NewRecord();
        s.today = Number(Global("today"));
        s.start = Number(Field(r, "course_start"));
        s.end = Number(Field(r, "course_end"));
        // Thirty calendar days on: a whole day number, as `today` is.
        s.expectedEnd = Number(Global("today")) + 30;
        s.type = TextOf(Field(r, "schedule_type"));
        s.perDay = Number(Field(r, "course_assignments_per_day"));
        s.order = Number(Field(r, "order"));
        s.percents = Number(Field(r, "course_ai_percents"), -1);
        s.percentsTime = Number(Field(r, "course_ai_percents_time"), -1);
        for (const char* name : {"course_content", "course_ai_dates", "start_times", "end_times", "time_free_array",
                                 "time_free_array_skew"}) {
            const ZVRValue v = Field(r, name);
            // A value that is not an array gives -1, so an unset field cannot pass for an empty
            // plan, whose length is 0.
            s.emptyLengths.push_back(Truthy(Builtin("is_array", {v})) ? Length(v) : -1);
        }
        // The hue is left open; saturation and value are pinned. With a largest channel of 185 and
        // a smallest of 51, saturation reads back as 255 * 134 / 185, about 184.7, which is why
        // the check allows 1.
        s.saturation = Number(Builtin("colour_get_saturation", {Field(r, "color")}));
        s.value = Number(Builtin("colour_get_value", {Field(r, "color")}));
        s.barsOnly = Truthy(Field(r, "bars_only"));
        s.bar = Number(Field(r, "event_height_bar"));
        s.full = Number(Field(r, "event_height_original"));
        s.current = Number(Field(r, "event_height"));
        s.show = Truthy(Field(r, "show"));
        s.share = Truthy(Field(r, "share"));
        s.advancedIsList = ListAlive(Field(r, "schedule_advanced_data"));
    });
    EXPECT_EQ(s.start, s.today);
    EXPECT_EQ(s.end, s.expectedEnd);
    EXPECT_NEAR(s.end - s.start, 30, 1e-4);
    EXPECT_EQ(s.type, "manual");
    EXPECT_EQ(s.perDay, 1);
    EXPECT_EQ(s.order, -1);
    EXPECT_EQ(s.percents, 0);
    EXPECT_EQ(s.percentsTime, 0);
    EXPECT_EQ(s.emptyLengths, (std::vector<int>{0, 0, 0, 0, 0, 0}));
    // Read back from the packed colour, whose channels are whole bytes.
    EXPECT_NEAR(s.saturation, 185, 1);
    EXPECT_NEAR(s.value, 185, 1);
    EXPECT_FALSE(s.barsOnly);
    EXPECT_EQ(s.bar, 7);
    EXPECT_EQ(s.full, 16);
    EXPECT_EQ(s.current, 16);
    EXPECT_TRUE(s.show);
    EXPECT_TRUE(s.share);
    EXPECT_TRUE(s.advancedIsList);
}

TEST(CourseRecord, ItOutlivesTwoRoomChangesWithItsFields) {
    double before = 0, after = 0, count = 0;
    std::string name;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        const ZVRValue r = NewRecord();
        SetInstanceVariable(r, "course_name", Text("Biology"));
        before = Number(Field(r, "color"));
        // A room change takes effect at the end of a step, so frames must run after each request;
        // otherwise the second would replace the first and one change would go untested.
        for (int room : {8, 4}) {
            Builtin("room_goto", {Num(room)});
            frames(3);
        }
        // A count of 1 rules out both a lost record and a second one; the name set by hand then
        // shows that the survivor is the same record.
        count = Number(Builtin("instance_number", {Num(kCourse)}));
        name = TextOf(Field(r, "course_name"));
        after = Number(Field(r, "color"));
    });
    EXPECT_EQ(count, 1);
    EXPECT_EQ(name, "Biology");
    EXPECT_EQ(after, before);
}

TEST(CourseRecord, DestroyFreesTheAdvancedListAndEveryFreeTimeListAndNoOther) {
    for (int lists : {3, 0}) {
        SCOPED_TRACE(lists);
        int freed = 0, alive = 0;
        bool otherAlive = false;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            const ZVRValue r = NewRecord();
            // Handles are copied out before the record goes, since its fields cannot be relied on
            // afterwards. The first list is the one the record made itself, so the expected total
            // is lists + 1: 4 for three lists, 1 for none.
            std::vector<ZVRValue> owned = {Field(r, "schedule_advanced_data")};
            ZVRValue free = Array({});
            for (int i = 0; i < lists; ++i) {
                owned.push_back(Builtin("ds_list_create"));
                SetElement(free, i, owned.back());
            }
            SetInstanceVariable(r, "time_free_array", free);
            const ZVRValue other = Builtin("ds_list_create");
            Builtin("instance_destroy", {r});
            frames(1);
            // The conditional picks which counter to raise. The test creates no list between the
            // destroy and this loop, so a freed number has not been reused by it and counted as
            // alive.
            for (const ZVRValue& l : owned) (ListAlive(l) ? alive : freed)++;
            otherAlive = ListAlive(other);
        });
        EXPECT_EQ(freed, lists + 1);
        EXPECT_EQ(alive, 0);
        EXPECT_TRUE(otherAlive);
    }
}

}  // namespace CourseRecordTestLocal
}  // namespace
