// Dragging and resizing a calendar event box: what a press grabs, when a
// drag is refused, where one-day and week moves put the event, what each
// applied move runs, and the drop.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/days/EventBoxScene.h"

namespace {

using namespace boxscene;

// Joins the names of the raised flags, so a box with two parts grabbed at once reads "startmiddle"
// and fails the comparison with a single name. An exact match therefore also proves that no other
// part was grabbed.
std::string Flags(const ZVRValue& box) {
    std::string flags;
    if (Truthy(Get(box, "change_start"))) flags += "start";
    if (Truthy(Get(box, "change_middle"))) flags += "middle";
    if (Truthy(Get(box, "change_end"))) flags += "end";
    return flags.empty() ? "none" : flags;
}

// A 120-px piece from x 300 to 420 (room) holding both ends, one that
// continues from before, and one that continues after.
TEST(EventBoxDrag, APressGrabsTheStartTheEndOrTheWholeEvent) {
    // px is the pointer's room x, while before and after say that the event runs on beyond that
    // side of the piece. The grab zones take in their tenth pixel: 300 to 310 is the start, 311 to
    // 409 the middle and 410 to 420 the end. A side where the event runs on is not its real end,
    // so those pixels grab the whole event instead.
    struct Case {
        const char* name;
        bool before, after;
        double px;
        const char* grabbed;
    } const cases[] = {
        {"left edge", false, false, 300, "start"},
        {"10 px in", false, false, 310, "start"},
        {"11 px in", false, false, 311, "middle"},
        {"middle", false, false, 360, "middle"},
        {"11 px before the end", false, false, 409, "middle"},
        {"10 px before the end", false, false, 410, "end"},
        {"right edge", false, false, 420, "end"},
        {"left of it", false, false, 299, "none"},
        {"right of it", false, false, 421, "none"},
        {"continued: its left 10 px", true, false, 300, "middle"},
        {"continued: 10 px in", true, false, 310, "middle"},
        {"continued: its end", true, false, 415, "end"},
        {"continuing: its right end", false, true, 420, "middle"},
        {"continuing: its start", false, true, 305, "start"},
    };
    // The results are gathered inside the harness run and compared after it, so every case is
    // played before the first comparison.
    std::vector<std::string> grabbed;
    std::vector<double> dragging;
    double boxId = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7);
        Boxes(frames, Array({Row(S + 1, S + 1, 600, 660, ShownCalendar(0x40A040))}));
        const ZVRValue box = First(kDayEvent), strip = Strip();
        // The piece is given relative to the strip: with the strip at 100, a piece at 200 begins
        // at room x 300, the left edge the cases count from.
        Set(strip, "x", N(100));
        // The strip is put on a whole pixel, so that the pointer's y + 5 is a whole coordinate
        // too.
        const double y = std::floor(Num(strip, "y"));
        Set(strip, "y", N(y));
        Set(strip, "draw_y_offset", N(0));
        boxId = Num(box, "id");
        for (const Case& c : cases) {
            // The layout is written by hand for each case, which fixes the piece's edges to the
            // pixel whatever the event's own times would give.
            Set(box, "draw_array", Array({Piece(200, 0, 120, c.before, c.after)}));
            // Clears what the case before may have left, so a "none" case can't pass or fail on an
            // older drag.
            Set(strip, "dragging", N(-1));
            Press(c.px, y + 5);
            Send(13, c.px, y + 5);
            grabbed.push_back(Flags(box));
            dragging.push_back(Num(strip, "dragging"));
            // The drop ends this case's drag and lowers its flags before the next press.
            Send(15, c.px, y + 5);
        }
    });
    // The loop below indexes cases by the number of results, so a run that stopped early would
    // otherwise pass with the remaining cases unchecked.
    ASSERT_EQ(grabbed.size(), std::size(cases));
    for (size_t i = 0; i < grabbed.size(); ++i) {
        EXPECT_EQ(grabbed[i], cases[i].grabbed) << cases[i].name;
        // dragging holds the id of the grabbed box and not just a yes or no; -1 means that nothing
        // is dragged.
        EXPECT_EQ(dragging[i], std::string(cases[i].grabbed) == "none" ? -1 : boxId) << cases[i].name;
    }
}

// Each refused case differs from the control in one condition only. The control comes first and
// must grab the middle, which shows that the press itself hits the box and that the refusals are
// due to the condition.
TEST(EventBoxDrag, NoDragStartsOnAReadOnlyOrUnlaidBoxWithThePanelOpenOrThePointerOutside) {
    struct Case {
        const char* name;
        bool readOnly, laidOut, panelOpen, pointerOutside;
    } const cases[] = {
        {"editable (control)", false, true, false, false},    {"read-only", true, true, false, false},
        {"not laid out", false, false, false, false},         {"panel open", false, true, true, false},
        {"pointer left the strip", false, true, false, true},
    };
    std::vector<std::string> grabbed;
    std::vector<double> dragging;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7);
        const ZVRValue calendar = ShownCalendar(0x40A040);
        // The second box is there for the panel to show: an open panel has to refuse the drag of a
        // box other than the one it shows.
        Boxes(frames, Array({Row(S + 1, S + 1, 600, 660, calendar), Row(S + 3, S + 3, 600, 660, calendar)}));
        const ZVRValue box = Find(kDayEvent, 0), other = Find(kDayEvent, 1), strip = Strip(), panel = First(kPanel);
        Set(strip, "x", N(100));
        const double y = std::floor(Num(strip, "y"));
        Set(strip, "y", N(y));
        Set(strip, "draw_y_offset", N(0));
        // A lone -1 marks a box that is not laid out, so the second box has no piece that could
        // take the press.
        Set(other, "draw_array", Array({Array({N(-1)})}));
        for (const Case& c : cases) {
            Set(box, "readonly", B(c.readOnly));
            Set(box, "draw_array", Array({c.laidOut ? Piece(200, 0, 120) : Array({N(-1)})}));
            // -4 is the panel's value for no active event.
            Set(panel, "active_event", c.panelOpen ? other : N(-4));
            Set(strip, "dragging", N(-1));
            Press(360, y + 5);
            // The press itself is always inside the strip; in the last case the pointer has moved
            // 3 px above it by the time the grab is handled.
            Send(13, 360, c.pointerOutside ? y - 3 : y + 5);
            grabbed.push_back(Flags(box));
            dragging.push_back(Num(strip, "dragging"));
            // The panel is closed again before the drop, so that each case ends in the same way. A
            // drop with the panel open has its own test at the end.
            Set(panel, "active_event", N(-4));
            Send(15, 360, y + 5);
        }
    });
    ASSERT_EQ(grabbed.size(), std::size(cases));
    for (size_t i = 0; i < grabbed.size(); ++i) {
        const bool control = i == 0;
        EXPECT_EQ(grabbed[i], control ? "middle" : "none") << cases[i].name;
        EXPECT_EQ(dragging[i] != -1, control) << cases[i].name;
    }
}

// One-day view with the strip at x 50 and 2 px a minute; school from 9:00.
// Each case grabs one part and moves the pointer once.
struct OneDayMove {
    const char* name;
    const char* range;  // "24" or "school"
    // The days count from the shown day, so -1 is the day before it; the times are minutes of the
    // day, 540 being 9:00.
    double firstDay, lastDay, start, end;
    const char* part;  // "start", "middle", "end"
    double from;       // the grabbed minute of a whole-event move
    double mouseX;
    // The box's expected state after the move, in the same units as the fields it starts from.
    double wantFirst, wantLast, wantStart, wantEnd;
    // How often the move is applied to the event's row: 0 when it lands where the event already
    // is.
    int writes;
};

// The pointer's minute is rounded down to a quarter of an hour and then held within limits: 509
// gives 495, and 1438 gives 1425, cut to 1424 so that 15 minutes remain before 23:59. A whole
// event moves by the pointer's distance from the grabbed minute: grabbed at 15 and pulled to 0, 10
// to 40 becomes -5 to 25, and the start is carried to 1435 on the day before. A pointer left of
// the strip counts as its first minute, so 630 pulled there moves the event by -630.
TEST(EventBoxDrag, OneDayMovesSnapClampAndCarryOverMidnight) {
    // Pointer x for minute q: 50 + 2 q.
    const OneDayMove cases[] = {
        {"start right of the end stops 15 before it", "24", 0, 0, 540, 600, "start", 0, 50 + 2 * 700, 0, 0, 585, 600,
         1},
        {"start snaps down to 15", "24", 0, 0, 540, 600, "start", 0, 50 + 2 * 509, 0, 0, 495, 600, 1},
        {"start left of the strip is midnight", "24", 0, 0, 540, 600, "start", 0, 40, 0, 0, 0, 600, 1},
        {"school: the strip's left edge is school start", "school", 0, 0, 600, 700, "start", 0, 50, 0, 0, 540, 700, 1},
        {"two-day start stops at 23:44", "24", 0, 1, 1000, 300, "start", 0, 50 + 2 * 1438, 0, 1, 1424, 300, 1},
        {"end left of the start stops 15 after it", "24", 0, 0, 540, 600, "end", 0, 50 + 2 * 100, 0, 0, 540, 555, 1},
        {"end past midnight stops at 23:59", "24", 0, 0, 540, 600, "end", 0, 50 + 2 * 1500, 0, 0, 540, 1439, 1},
        {"two-day end goes below the start time", "24", 0, 1, 1000, 300, "end", 0, 50 + 2 * 30, 0, 1, 1000, 30, 1},
        {"school: end from school start", "school", 0, 0, 540, 600, "end", 0, 50 + 2 * 200, 0, 0, 540, 735, 1},
        {"whole event over midnight forwards", "24", 0, 0, 1410, 1425, "middle", 1410, 50 + 2 * 1425, 0, 1, 1425, 0, 1},
        {"whole event over midnight backwards", "24", 0, 0, 10, 40, "middle", 15, 50, -1, 0, 1435, 25, 1},
        {"whole event, pointer left of the strip", "24", 0, 0, 600, 660, "middle", 630, 10, -1, 0, 1410, 30, 1},
        {"whole event, same snapped minute", "24", 0, 0, 600, 660, "middle", 600, 50 + 2 * 607, 0, 0, 600, 660, 0},
        {"start of an event ending at 0:10 stays at 0", "24", 0, 0, 5, 10, "start", 0, 50 + 2 * 300, 0, 0, 0, 10, 1},
        {"start already there writes nothing", "24", 0, 0, 540, 600, "start", 0, 50 + 2 * 540, 0, 0, 540, 600, 0},
    };
    // stored is the start time in the event's row, read separately from the box because a move has
    // to change both.
    struct Seen {
        double first, last, start, end, stored;
        int writes;
    };
    std::vector<Seen> seen;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        // These bounds matter to the "school" cases: the strip's left edge is then minute 540, so
        // a pointer 200 minutes to the right means 740, which snaps to 735.
        tovarin::rt::SetGlobal("school_start_time_default", N(540));
        tovarin::rt::SetGlobal("school_end_time_default", N(960));
        const double S = EnterDays(frames, 1);
        const ZVRValue calendar = ShownCalendar(0x40A040);
        Boxes(frames, Array({Row(S, S, 600, 660, calendar)}));
        const ZVRValue box = First(kDayEvent), strip = Strip();
        CountScripts counting;
        for (const OneDayMove& c : cases) {
            tovarin::rt::SetGlobal("day_display_type", Text(c.range));
            // The drag's state is written straight into the box, with no press, so these cases
            // depend on the move alone and not on the rules of what a press grabs.
            // change_from_time is the minute a whole-event move is measured from.
            for (auto [name, v] : {std::pair{"start_date", S + c.firstDay},
                                   {"end_date", S + c.lastDay},
                                   {"start_time", c.start},
                                   {"end_time", c.end},
                                   {"change_from_time", c.from}})
                Set(box, name, N(v));
            for (const char* part : {"start", "middle", "end"})
                Set(box, (std::string("change_") + part).c_str(), B(std::string(part) == c.part));
            // Set right before each move, so that x = 50 + 2 q holds whatever size the strip has
            // in the view.
            Set(strip, "x", N(50));
            Set(strip, "minute_w", N(2));
            // Zeroed here so that the count covers this one move.
            g_counts.updates = 0;
            Send(14, c.mouseX, Num(strip, "y") + 5);
            seen.push_back({Num(box, "start_date") - S, Num(box, "end_date") - S, Num(box, "start_time"),
                            Num(box, "end_time"), RowValue(0, 2), g_counts.updates});
            // No drop is sent in this test, so the flags are lowered by hand.
            for (const char* part : {"change_start", "change_middle", "change_end"}) Set(box, part, B(false));
        }
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        const OneDayMove& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seen[i].first, c.wantFirst);
        EXPECT_EQ(seen[i].last, c.wantLast);
        EXPECT_EQ(seen[i].start, c.wantStart);
        EXPECT_EQ(seen[i].end, c.wantEnd);
        EXPECT_EQ(seen[i].writes, c.writes);
        // The cases set the box's fields but not its row. After a move that writes nothing, the
        // row still holds an earlier case's start, so it is compared only when a write is
        // expected.
        if (c.writes) {
            EXPECT_EQ(seen[i].stored, c.wantStart);
        }
    }
}

// Ends the test program with a failure when the guarded code has not
// returned long after it should have: a loop without end fails the run
// instead of holding it up. It guards; it measures nothing.
class EndlessLoopGuard {
public:
    // what is kept as a bare pointer and read by the watching thread, so the text must outlive the
    // guard; the case names passed here are string literals.
    explicit EndlessLoopGuard(const char* what)
        : m_watch([this, what] {
              std::unique_lock lock(m_mutex);
              // The wait tests m_done itself, so a wake-up without cause doesn't end it, and a
              // guard that is finished before its thread gets to wait returns at once.
              if (m_ended.wait_for(lock, kGuard, [this] { return m_done; })) return;
              std::fprintf(stderr, "%s never returned\n", what);
              // The guarded thread is stuck and can't be unwound, so the process ends at once,
              // without destructors or exit handlers that might wait for it.
              std::_Exit(EXIT_FAILURE);
          }) {}
    ~EndlessLoopGuard() {
        {
            // m_done changes under the mutex the watcher tests it with. Without the lock, the
            // change and its notice could fall between the watcher's test and its sleep, and the
            // join below would then last until the limit ran out.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_one();
        m_watch.join();
    }
    // The watching thread holds this guard's address, so a copy would have no thread of its own to
    // stop.
    EndlessLoopGuard(const EndlessLoopGuard&) = delete;
    EndlessLoopGuard& operator=(const EndlessLoopGuard&) = delete;

private:
    static constexpr std::chrono::seconds kGuard{120};
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    // Must stay the last member: members are built in the order they are declared, and the thread
    // starts using the mutex, the condition and m_done as soon as it exists.
    std::thread m_watch;
};

// A whole-event move of an event whose stored times lie far outside the day
// (a damaged or foreign calendar file): a time beyond the numbers is left as
// it is, any other lands in the day with its date moved by whole days.
TEST(EventBoxDrag, AWholeEventMoveCarriesAStoredTimeFarOutsideTheDayInOneStep) {
    // The move is 15 minutes. From 1e12 that gives 694444444 whole days of 1440 minutes and a rest
    // of 655. From -1e12 the days are rounded down to -694444445, which leaves 815 and keeps the
    // time of day from being negative.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double start, end;
        bool startInDay;                  // false: the start is left as it was
        // -1 skips the exact comparison. Near 1e20 neighbouring doubles lie thousands of minutes
        // apart, so adding 15 changes nothing and no exact minute can be expected; only the range
        // and whole days are checked.
        double wantStartDays, wantStart;  // checked when wantStart >= 0
    } const cases[] = {
        {"a start a trillion minutes on", 1e12, 600, true, 694444444, 655},
        {"a start a trillion minutes back", -1e12, 600, true, -694444445, 815},
        {"a start beyond counting by days", 1e20, 600, true, 0, -1},
        {"a start beyond counting backwards", -1e20, 600, true, 0, -1},
        {"an infinite start", inf, 600, false, 0, -1},
        {"a start below infinity", -inf, 600, false, 0, -1},
    };
    struct Seen {
        double startDays, start, endDays, end;
    };
    std::vector<Seen> seen;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        tovarin::rt::SetGlobal("day_display_type", Text("24"));
        const double S = EnterDays(frames, 1);
        Boxes(frames, Array({Row(S, S + 2, 600, 660, ShownCalendar(0x40A040))}));
        const ZVRValue box = First(kDayEvent), strip = Strip();
        for (const Case& c : cases) {
            // The event spans the day before to the day after the shown one, so its two ends have
            // separate dates and a carry at the start can't hide in the end's.
            for (auto [name, v] : {std::pair{"start_date", S - 1},
                                   {"end_date", S + 1},
                                   {"start_time", c.start},
                                   {"end_time", c.end},
                                   {"change_from_time", 0.0}})
                Set(box, name, N(v));
            for (const char* part : {"start", "middle", "end"})
                Set(box, (std::string("change_") + part).c_str(), B(std::string(part) == "middle"));
            Set(strip, "x", N(50));
            Set(strip, "minute_w", N(2));
            {
                // The guard covers this single move; the end of the block stops its watch before
                // the next case.
                EndlessLoopGuard guard(c.name);
                Send(14, 50 + 2 * 15, Num(strip, "y") + 5);  // one snap step on
            }
            // Each date is taken relative to the one set above, so 0 means that the date was left
            // alone.
            seen.push_back({Num(box, "start_date") - (S - 1), Num(box, "start_time"), Num(box, "end_date") - (S + 1),
                            Num(box, "end_time")});
            for (const char* part : {"change_start", "change_middle", "change_end"}) Set(box, part, B(false));
        }
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The end is an ordinary 600 in all cases and must arrive at 615 on its own day, even
        // where the start can't be moved.
        EXPECT_EQ(seen[i].endDays, 0);
        EXPECT_EQ(seen[i].end, c.end + 15);
        if (!c.startInDay) {
            EXPECT_EQ(seen[i].startDays, 0);
            // An exact comparison works for infinities, where a difference would give no number.
            EXPECT_EQ(seen[i].start, c.start);
            continue;
        }
        EXPECT_GE(seen[i].start, 0);
        EXPECT_LE(seen[i].start, 1439);
        // The date may move only by whole days, also where the number of days is too large to
        // state.
        EXPECT_EQ(seen[i].startDays, std::floor(seen[i].startDays));
        if (c.wantStart >= 0) {
            EXPECT_EQ(seen[i].startDays, c.wantStartDays);
            EXPECT_EQ(seen[i].start, c.wantStart);
        }
    }
}

// Week view: the start, the end and the whole event move by day columns.
TEST(EventBoxDrag, WeekMovesTakeWholeDaysWithinTheOtherEnd) {
    // Only dates are given, because a move in the week view picks a day: a start dragged to column
    // 5 of an event ending on day 3 stops at 3, and an end dragged past the last column stops at
    // day 6.
    struct Case {
        const char* name;
        double firstDay, lastDay;
        const char* part;
        double column;  // the pointer's column; fractions place it inside
        double wantFirst, wantLast;
    } const cases[] = {
        {"start past the end's column", 1, 3, "start", 5.5, 3, 3},
        {"start left of the first column", 1, 3, "start", -0.5, 0, 3},
        {"start one column left", 1, 3, "start", 0.5, 0, 3},
        {"end before the start", 2, 4, "end", 0.5, 2, 2},
        {"end right of the last column", 2, 4, "end", 7.5, 2, 6},
    };
    std::vector<std::pair<double, double>> seen;
    std::vector<std::string> whole;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7);
        Boxes(frames, Array({Row(S + 1, S + 3, 600, 660, ShownCalendar(0x40A040))}));
        const ZVRValue box = First(kDayEvent), strip = Strip();
        // The column width comes from the strip as laid out, so the pointer positions follow the
        // real columns.
        const double x = Num(strip, "x"), dayW = Num(strip, "day_w"), y = Num(strip, "y") + 5;
        for (const Case& c : cases) {
            Set(box, "start_date", N(S + c.firstDay));
            Set(box, "end_date", N(S + c.lastDay));
            Set(box, (std::string("change_") + c.part).c_str(), B(true));
            Send(14, x + dayW * c.column, y);
            // Lowered before the next case, which may grab the other end; with both flags up it
            // would test two moves in one.
            Set(box, (std::string("change_") + c.part).c_str(), B(false));
            seen.push_back({Num(box, "start_date") - S, Num(box, "end_date") - S});
        }
        // The whole event grabbed in column 2, moved two columns right and back.
        Set(box, "start_date", N(S + 1));
        Set(box, "end_date", N(S + 3));
        // One piece over columns 1 to 3, matching the dates set above. Column 2.5 is its middle,
        // well away from the edges that would grab only one end.
        Set(box, "draw_array", Array({Piece(dayW * 1, 0, dayW * 3)}));
        Set(strip, "draw_y_offset", N(0));
        Press(x + dayW * 2.5, y);
        Send(13, x + dayW * 2.5, y);
        // The first step stays in the grabbed column and 4.6 stays in the column of 4.5, so
        // neither may shift the event. Going from column 2 to 4 turns days 1-3 into 3-5: the
        // grabbed day stays under the pointer, and the start doesn't jump to it.
        for (double column : {2.5, 4.5, 4.6, 2.5}) {
            Send(14, x + dayW * column, y);
            whole.push_back(
                std::to_string(int(Num(box, "start_date") - S)) + "-" + std::to_string(int(Num(box, "end_date") - S)) +
                " " + std::to_string(int(Num(box, "start_time"))) + "-" + std::to_string(int(Num(box, "end_time"))));
        }
        Send(15, x, y);
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, cases[i].wantFirst) << cases[i].name;
        EXPECT_EQ(seen[i].second, cases[i].wantLast) << cases[i].name;
    }
    EXPECT_EQ(whole, (std::vector<std::string>{"1-3 600-660", "3-5 600-660", "3-5 600-660", "1-3 600-660"}));
}

// An ordinary calendar re-plans at every applied move, the neutral one only
// lays the days out; the drop saves once, with the moved times.
TEST(EventBoxDrag, EveryAppliedMoveWritesTheRowAndFollowsWithThePlanAndTheDropSavesOnce) {
    // The starting values of dragging and flagsAfter differ from the expected -1 and "none", so a
    // run that never filled them in fails.
    struct Result {
        int updates = 0, replans = 0, layouts = 0, saves = 0;
        std::vector<double> savedRow;
        double storedStart = -1, dragging = 0;
        std::string flagsAfter;
        bool stripUpdate = false;
    };
    Result ordinary, neutral, idle;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7);
        const ZVRValue neutralCalendar = Global("neutral_id");
        Set(neutralCalendar, "show", B(true));
        // Plays one full drag, from press to drop, and gathers its counts. The box is rebuilt for
        // each run, so the runs don't depend on where an earlier one left its event.
        auto run = [&](const ZVRValue& calendar, const std::vector<double>& columns, Result* r) {
            Boxes(frames, Array({Row(S + 1, S + 1, 600, 660, calendar)}));
            const ZVRValue box = First(kDayEvent), strip = Strip();
            const double x = Num(strip, "x"), dayW = Num(strip, "day_w"), y = Num(strip, "y") + 5;
            Set(box, "draw_array", Array({Piece(dayW, 0, dayW)}));
            Set(strip, "draw_y_offset", N(0));
            // Counting begins after the boxes are made, so that setting them up adds nothing to
            // the figures.
            CountScripts counting;
            Press(x + dayW * 1.5, y);
            Send(13, x + dayW * 1.5, y);
            // Lowered after the grab, so that only a move can have raised it when it is read.
            Set(strip, "update", B(false));
            for (double column : columns) Send(14, x + dayW * column, y);
            // Read before the drop: this shows that the moves themselves wrote the row and asked
            // for the redraw, not the save that follows.
            r->stripUpdate = Truthy(Get(strip, "update"));
            r->storedStart = RowValue(0, 0) - S;
            Send(15, x, y);
            r->updates = g_counts.updates, r->replans = g_counts.replans, r->layouts = g_counts.layouts;
            r->saves = g_counts.saves, r->savedRow = g_counts.savedRow;
            r->flagsAfter = Flags(box);
            r->dragging = Num(strip, "dragging");
            // The first two values of the saved row are dates and become days from the first
            // column; the two times stay as they are.
            for (double& v : r->savedRow) v -= &v < &r->savedRow[2] ? S : 0;
        };
        // Grabbed in column 1, the pointer enters a new column twice, at 2.5 and at 3.5, so four
        // move events make two applied moves and the event ends on day 3.
        run(ShownCalendar(0x40A040), {1.5, 2.5, 2.6, 3.5}, &ordinary);
        run(neutralCalendar, {2.5, 3.5, 3.6}, &neutral);
        run(ShownCalendar(0x40A040), {1.5, 1.6}, &idle);
    });
    EXPECT_EQ(ordinary.updates, 2);
    EXPECT_EQ(ordinary.replans, 2);
    EXPECT_EQ(ordinary.layouts, 0);
    EXPECT_TRUE(ordinary.stripUpdate);
    EXPECT_EQ(ordinary.storedStart, 3);
    EXPECT_EQ(ordinary.saves, 1);
    EXPECT_EQ(ordinary.savedRow, (std::vector<double>{3, 3, 600, 660}));
    EXPECT_EQ(ordinary.flagsAfter, "none");
    EXPECT_EQ(ordinary.dragging, -1);

    EXPECT_EQ(neutral.updates, 2);
    EXPECT_EQ(neutral.replans, 0);
    // The layouts count takes the place of the re-plans here, one for each applied move; the row
    // is written and saved as for any other calendar.
    EXPECT_EQ(neutral.layouts, 2);
    EXPECT_EQ(neutral.saves, 1);
    EXPECT_EQ(neutral.savedRow, (std::vector<double>{3, 3, 600, 660}));

    EXPECT_EQ(idle.updates, 0);
    EXPECT_EQ(idle.replans + idle.layouts, 0);
    EXPECT_FALSE(idle.stripUpdate);
    // The drop saves even when no move was applied, and the row it saves is the unchanged one.
    EXPECT_EQ(idle.saves, 1);
    EXPECT_EQ(idle.savedRow, (std::vector<double>{1, 1, 600, 660}));
    EXPECT_EQ(idle.flagsAfter, "none");
    EXPECT_EQ(idle.dragging, -1);
}

// Should the panel show an event at the drop, the drag ends all the same:
// no flag outlives the button, and the file is saved once.
TEST(EventBoxDrag, TheDropEndsTheDragAlsoWhileThePanelShowsAnEvent) {
    // None of these starting values is an expected result, so the checks can't pass unless the run
    // reaches its last line.
    std::string flags;
    double dragging = 0;
    int saves = -1;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7);
        Boxes(frames, Array({Row(S + 1, S + 1, 600, 660, ShownCalendar(0x40A040))}));
        const ZVRValue box = First(kDayEvent), strip = Strip();
        const double x = Num(strip, "x"), y = Num(strip, "y") + 5, dayW = Num(strip, "day_w");
        Set(box, "draw_array", Array({Piece(dayW, 0, dayW)}));
        Set(strip, "draw_y_offset", N(0));
        CountScripts counting;
        Press(x + dayW * 1.5, y);
        Send(13, x + dayW * 1.5, y);
        // The panel opens on the dragged box between the grab and the drop. Opened before the
        // grab, it would refuse the drag and there would be nothing to end.
        Set(First(kPanel), "active_event", box);
        Send(15, x + dayW * 1.5, y);
        flags = Flags(box), dragging = Num(strip, "dragging"), saves = g_counts.saves;
    });
    EXPECT_EQ(flags, "none");
    EXPECT_EQ(dragging, -1);
    EXPECT_EQ(saves, 1);
}

}  // namespace
