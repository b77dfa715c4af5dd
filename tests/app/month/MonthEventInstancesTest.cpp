// The month view's user event 0: spans from the calendar event store for the
// 42 visible days, written back, pruned, refreshed in place, read-only by
// the account's rights, and the hand-over to the scheduler's entry.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/month/MonthScene.h"

namespace {

using namespace monthscene;

// Runs the month's event directly, so the store has to be filled beforehand. A second call in the
// same scene shows what a refresh does to spans that already exist.
void Rebuild() { UserEvent(First(kMonth), 0); }
// SpanOfRow gives -4, GameMaker's noone, for a row without a span.
bool Has(int row) { return Number(SpanOfRow(row)) != -4; }

TEST(MonthEventInstances, RowsAgainstTheFortyTwoDays) {
    // start and end are offsets from the first visible day V, so 0 to 41 are in the grid and 42 is
    // the first day past it. The deleted row is the exception: its -1 is stored as it is.
    struct Case {
        const char* name;
        double start, end;
        bool shown, spanned;
    } const cases[] = {
        {"ends the day before", -5, -1, true, false},
        {"starts before, ends inside", -3, 2, true, true},
        {"starts on the last day's half", 41.5, 41.5, true, true},
        {"starts at V + 42", 42, 43, true, false},
        {"calendar hidden", 1, 1, false, false},
        {"deleted row", -1, -1, true, false},
    };
    std::vector<bool> got, again;
    int count = -1, countAgain = -1;
    bool placed = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterMonth(frames);
        const double V = Num(First(kMonth), "view_start_date");
        const ZVRValue shown = Calendar("c1"), hidden = Calendar("c2", false);
        ZVRValue rows = Array({});
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            // Only the start marks a deleted row. The first case also ends at -1 but starts at -5,
            // so it is stored as V - 5 to V - 1, a real range before the grid.
            const bool deleted = c.start == -1;
            tovarin::rt::SetElement(
                rows, int(i), Row(deleted ? -1 : V + c.start, deleted ? -1 : V + c.end, c.shown ? shown : hidden));
        }
        SetStore(rows);
        Rebuild();
        // Rows are stored in the order of the cases, so a case's index is also its row number.
        for (size_t i = 0; i < std::size(cases); ++i) got.push_back(Has(int(i)));
        count = Count(kSpan);
        // No course is planned here: the spans are placed all the same.
        placed = Number(Element(Element(Get(SpanOfRow(1), "draw_array"), 0), 0)) != -1;
        // The store is unchanged, so this run must keep the same two spans and neither duplicate
        // nor drop one.
        Rebuild();
        for (size_t i = 0; i < std::size(cases); ++i) again.push_back(Has(int(i)));
        countAgain = Count(kSpan);
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Guards the indexing below: the vectors stay empty if the body never ran.
        ASSERT_EQ(got.size(), std::size(cases));
        EXPECT_EQ(got[i], cases[i].spanned);
        EXPECT_EQ(again[i], cases[i].spanned);
    }
    // Two of the six rows qualify: the one reaching in from before the grid and the one on its
    // last day.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(countAgain, 2);
    EXPECT_TRUE(placed);
}

TEST(MonthEventInstances, EditsReachTheStoreAndSpansThatLeaveAreDestroyed) {
    std::string stored, shownTitle;
    bool gone = false, otherKept = false, deletedGone = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterMonth(frames);
        const double V = Num(First(kMonth), "view_start_date");
        const ZVRValue calendar = Calendar("c1");
        SetStore(
            Array({Row(V + 3, V + 4, calendar, "Old"), Row(V + 10, V + 10, calendar), Row(V + 12, V + 12, calendar)}));
        Rebuild();
        // The edits from here on are made on the spans and not in the store, so the next Rebuild
        // has to write them back before it reads the rows again.
        Set(SpanOfRow(0), "title", Text("Edited"));
        // V + 42 is one day past the last cell, V + 41.
        Set(SpanOfRow(1), "start_date", N(V + 42));  // moved out of the grid on the span
        Set(SpanOfRow(1), "end_date", N(V + 42));
        Set(SpanOfRow(2), "start_date", N(-1));  // deleted on the span
        Rebuild();
        // Fetched after the second Rebuild, so it holds what that run wrote back. In a row,
        // element 0 is the start and element 4 the title.
        const ZVRValue store = Get(First(kPersistentEvents), "calendar_event");
        stored = TextOf(Element(Element(store, 0), 4));
        shownTitle = TextOf(Get(SpanOfRow(0), "title"));
        gone = !Has(1);
        deletedGone = !Has(2);
        // The moved event loses its span but not its row, which must carry the new start day.
        otherKept = Number(Element(Element(store, 1), 0)) == V + 42;
    });
    EXPECT_EQ(stored, "Edited");
    EXPECT_EQ(shownTitle, "Edited");
    EXPECT_TRUE(gone);
    EXPECT_TRUE(deletedGone);
    EXPECT_TRUE(otherKept);
}

TEST(MonthEventInstances, ReadOnlyRules) {
    // In the two student cases named for a missing or granted leave with mixed flags, the other
    // calendar's permission has the opposite value, so reading the wrong flag gives the wrong
    // result.
    struct Case {
        const char* name;
        bool student, fromTeacher, impactfulAllowed, neutralAllowed;
        const char* calendar;
        bool google, save, readOnly;
    } const cases[] = {
        {"student without leave, impactful", true, false, false, true, "impactful", false, true, true},
        {"student with leave, impactful", true, false, true, false, "impactful", false, true, false},
        {"student without leave, neutral", true, false, true, false, "neutral", false, true, true},
        {"student opened by the teacher", true, true, false, false, "neutral", false, true, false},
        {"teacher", false, false, false, false, "impactful", false, true, false},
        {"imported calendar", false, false, true, true, "abc", true, true, true},
        {"impactful with the google flag", false, false, true, true, "impactful", true, true, false},
        {"not to be saved", false, false, true, true, "abc", false, false, true},
        {"plain calendar", false, false, true, true, "abc", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double readOnly = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterMonth(frames);
            // The third element of the account's entry is the student flag.
            tovarin::rt::SetGlobal("accounts", Array({Array({Text("me"), Text(""), B(c.student)})}));
            tovarin::rt::SetGlobal("loaded_student_from_teacher", B(c.fromTeacher));
            ZVRValue permissions = Array({});
            // All eight entries start as granted; 5 and 6 are then overwritten, so only the
            // impactful and neutral permissions vary between cases.
            for (int i = 0; i < 8; ++i) tovarin::rt::SetElement(permissions, i, B(true));
            tovarin::rt::SetElement(permissions, 5, B(c.impactfulAllowed));
            tovarin::rt::SetElement(permissions, 6, B(c.neutralAllowed));
            tovarin::rt::SetGlobal("permissions", permissions);
            const double V = Num(First(kMonth), "view_start_date");
            // One row inside the grid on a visible calendar, so a span is certain to exist and
            // readonly can be read from it. The google flag belongs to the calendar, the save flag
            // to the row.
            SetStore(Array({Row(V + 3, V + 3, Calendar(c.calendar, true, c.google), "E", c.save)}));
            Rebuild();
            readOnly = Number(Get(SpanOfRow(0), "readonly"));
        });
        EXPECT_EQ(readOnly != 0, c.readOnly);
    }
}

TEST(MonthEventInstances, TheFirstRunAfterALoadReplansFullyAndLaterRunsDoNot) {
    // Declared before the run so that it covers both rebuilds.
    CountingScope scope;
    Counts first, later;
    bool cleared = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterMonth(frames);
        // With an empty store no event row can add to the counts.
        SetStore(Array({}));
        Set(First(kPersistentEvents), "uninitiated", B(true));
        // Drops what entering the month has already counted.
        g_counts = {};
        Rebuild();
        first = g_counts;
        cleared = Number(Get(First(kPersistentEvents), "uninitiated")) == 0;
        // Without this second reset the later count would still include the replan of the first
        // run, giving 1 instead of 0.
        g_counts = {};
        Rebuild();
        later = g_counts;
    });
    EXPECT_EQ(first.replans, 1);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(later.replans, 0);
    EXPECT_EQ(later.layouts, 1);  // the landed entry lays the month out with no course planned
}

}  // namespace
