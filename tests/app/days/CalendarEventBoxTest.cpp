// The calendar event box: its variables after Create, the hover test of its
// Step against its pieces and the strip, and the click that opens the event
// details panel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/days/EventBoxGeometry.h"
#include "tests/app/days/EventBoxScene.h"

namespace {

using namespace boxscene;

TEST(CalendarEventBox, CreateGivesTheEmptyEventAndNoPieces) {
    std::vector<std::string> seen;
    bool recoverSet = true, laid = true;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        EnterDays(frames, 7);
        const ZVRValue box = Make(kDayEvent);
        for (const char* name : {"start_date", "end_date", "start_time", "end_time", "calendar", "calendar_event_index",
                                 "indent", "change_from_date", "change_from_time", "link_id"})
            seen.push_back(std::string(name) + "=" + std::to_string(int(Num(box, name))));
        for (const char* name :
             {"save", "readonly", "mouse_hover", "change_start", "change_middle", "change_end", "update"})
            seen.push_back(std::string(name) + "=" + (Truthy(Get(box, name)) ? "true" : "false"));
        seen.push_back("title=" + TextOf(Get(box, "title")) + "|description=" + TextOf(Get(box, "description")));
        recoverSet = Truthy(apptest::Builtin("variable_instance_exists", {box, Text("recover")}));
        laid = Flat(Get(box, "draw_array")) != std::vector<double>{-1};
    });
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "start_date=-1", "end_date=-1", "start_time=0", "end_time=0", "calendar=-1",
                        "calendar_event_index=-1", "indent=0", "change_from_date=0", "change_from_time=0", "link_id=-4",
                        "save=true", "readonly=false", "mouse_hover=false", "change_start=false", "change_middle=false",
                        "change_end=false", "update=true", "title=|description="}));
    EXPECT_FALSE(recoverSet);
    EXPECT_FALSE(laid);
}

// A piece from the strip's geometry: the strip made 100 high and placed by
// the room; the box's pieces set by hand and Step run with the pointer put.
struct HoverCase {
    const char* name;
    double pieceX, pieceY, pieceW;  // piece in strip content; pieceX −1: not laid out
    double offset;                  // the strip's draw_y_offset
    double dx, dy;                  // pointer from the strip's (x, y); dy may use H (below)
    bool heightAfter;               // dy counts from the piece's bottom (+ H)
    bool hover;
};

TEST(CalendarEventBox, HoverAndClickReactOnPiecesInsideTheStripEdgesIncluded) {
    const HoverCase cases[] = {
        {"inside", 100, 0, 120, 0, 150, 5, false, true},
        {"left edge", 100, 0, 120, 0, 100, 5, false, true},
        {"left of it", 100, 0, 120, 0, 99, 5, false, false},
        {"right edge", 100, 0, 120, 0, 220, 5, false, true},
        {"one beyond the right edge", 100, 0, 120, 0, 221, 5, false, false},
        {"top edge", 100, 10, 120, 0, 150, 10, false, true},
        {"above it", 100, 10, 120, 0, 150, 9, false, false},
        {"bottom edge", 100, 0, 120, 0, 150, 0, true, true},
        {"one below the bottom edge", 100, 0, 120, 0, 150, 1, true, false},
        {"not laid out", -1, 0, 120, 0, 5, 5, false, false},
        // A piece reaching below the strip (100 high) reacts only inside it.
        {"piece below the strip: inside", 100, 90, 120, 0, 150, 100, false, true},
        {"piece below the strip: below it", 100, 90, 120, 0, 150, 101, false, false},
        // Scrolled by −20: a piece at 50 reacts from 30 to 30 + H.
        {"scrolled: top", 100, 50, 120, -20, 150, 30, false, true},
        {"scrolled: above", 100, 50, 120, -20, 150, 29, false, false},
        {"scrolled: bottom", 100, 50, 120, -20, 150, 30, true, true},
        {"scrolled: below", 100, 50, 120, -20, 150, 31, true, false},
    };
    std::vector<bool> hover, clicked;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7);
        const ZVRValue calendar = ShownCalendar(0x40A040);
        Boxes(frames, Array({Row(S + 1, S + 1, 600, 660, calendar)}));
        const ZVRValue box = First(kDayEvent), strip = Strip(), panel = First(kPanel);
        // Whole pixels, where the pointer can stand on an edge exactly.
        const double x = 50, y = std::floor(Num(strip, "y"));
        Set(strip, "x", N(x));
        Set(strip, "y", N(y));
        Set(strip, "h", N(100));
        for (const HoverCase& c : cases) {
            // The calendar's pass sets the height it draws its events with.
            const double H = Num(calendar, "event_height");
            Set(box, "draw_array", Array({c.pieceX == -1 ? Array({N(-1)}) : Piece(c.pieceX, c.pieceY, c.pieceW)}));
            Set(strip, "draw_y_offset", N(c.offset));
            Set(box, "mouse_hover", B(false));
            const double my = y + c.dy + (c.heightAfter ? H : 0);
            Point(x + c.dx, my);
            tovarin::rt::RunScript(ktl_Object_ob_day_calendar_event_Step_0, tovarin::rt::InstanceOf(box));
            hover.push_back(Truthy(Get(box, "mouse_hover")));
            Set(panel, "active_event", N(-4));
            Set(panel, "draw_array", N(-1));
            Send(11, x + c.dx, my);
            clicked.push_back(Num(panel, "active_event") == Num(box, "id") && Num(panel, "draw_array") == 0);
        }
    });
    ASSERT_EQ(hover.size(), std::size(cases));
    for (size_t i = 0; i < hover.size(); ++i) {
        EXPECT_EQ(hover[i], cases[i].hover) << cases[i].name;
        EXPECT_EQ(clicked[i], cases[i].hover) << cases[i].name << " (click)";
    }
}

TEST(CalendarEventBox, StepAsksForAPaintOnlyWhenTheHoverChanges) {
    std::vector<std::string> steps;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7);
        Boxes(frames, Array({Row(S + 1, S + 1, 600, 660, ShownCalendar(0x40A040, 20))}));
        const ZVRValue box = First(kDayEvent), strip = Strip();
        const double x = Num(strip, "x"), y = Num(strip, "y");
        Set(box, "draw_array", Array({Piece(100, 0, 120)}));
        Set(strip, "draw_y_offset", N(0));
        Set(box, "mouse_hover", B(false));
        for (double dx : {50.0, 150.0, 160.0, 250.0, 260.0}) {
            Set(box, "update", B(false));
            Point(x + dx, y + 5);
            tovarin::rt::RunScript(ktl_Object_ob_day_calendar_event_Step_0, tovarin::rt::InstanceOf(box));
            steps.push_back(std::string(Truthy(Get(box, "mouse_hover")) ? "hover" : "away") +
                            (Truthy(Get(box, "update")) ? "+update" : ""));
        }
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"away", "hover+update", "hover", "away+update", "away"}));
}

// A box without pieces leaves its hover and update as they were wherever
// the pointer is; one with pieces loses a hover the moment the pointer leaves
// the strip, though the pieces are then never looked at.
TEST(CalendarEventBox, StepTouchesNothingWithoutPiecesAndDropsTheHoverOffTheStrip) {
    struct Case {
        const char* name;
        int pieces;        // 0 none, 1 not laid out, 2 damaged first piece, 3 a piece
        bool insideStrip;  // the pointer on the piece's row inside the strip, else below the strip
        const char* after;
    };
    const Case cases[] = {
        {"empty list, inside", 0, true, "hover"},        {"empty list, outside", 0, false, "hover"},
        {"not laid out, inside", 1, true, "hover"},      {"not laid out, outside", 1, false, "hover"},
        {"short first piece, inside", 2, true, "hover"}, {"short first piece, outside", 2, false, "hover"},
        {"a piece, pointer on it", 3, true, "hover"},    {"a piece, pointer off the strip", 3, false, "away+update"},
    };
    std::vector<std::string> seen;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7);
        Boxes(frames, Array({Row(S + 1, S + 1, 600, 660, ShownCalendar(0x40A040, 20))}));
        const ZVRValue box = First(kDayEvent), strip = Strip();
        const double x = Num(strip, "x"), y = Num(strip, "y"), h = Num(strip, "h");
        Set(strip, "draw_y_offset", N(0));
        for (const Case& c : cases) {
            const ZVRValue list = c.pieces == 0   ? Array({})
                                  : c.pieces == 1 ? Array({Array({N(-1)})})
                                  : c.pieces == 2 ? Array({Array({N(100), N(0), N(120)})})
                                                  : Array({Piece(100, 0, 120)});
            Set(box, "draw_array", list);
            Set(box, "mouse_hover", B(true));
            Set(box, "update", B(false));
            Point(x + 150, c.insideStrip ? y + 5 : y + h + 40);
            tovarin::rt::RunScript(ktl_Object_ob_day_calendar_event_Step_0, tovarin::rt::InstanceOf(box));
            seen.push_back(std::string(Truthy(Get(box, "mouse_hover")) ? "hover" : "away") +
                           (Truthy(Get(box, "update")) ? "+update" : ""));
        }
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cases[i].after) << cases[i].name;
}

// A box found without pieces takes pieces laid into its very list (an
// entry stored or laid out in place, none of the box's variables written)
// at its next step.
TEST(CalendarEventBox, PiecesLaidIntoTheListABoxHeldWithoutPiecesAreSeen) {
    struct Case {
        const char* name;
        bool emptyList;  // else one entry not laid out yet (-1), laid out in place
    };
    const Case cases[] = {{"an entry stored into the empty list", true}, {"the list's first entry laid out", false}};
    std::vector<std::string> seen;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7);
        Boxes(frames, Array({Row(S + 1, S + 1, 600, 660, ShownCalendar(0x40A040, 20))}));
        const ZVRValue box = First(kDayEvent), strip = Strip();
        const double x = Num(strip, "x"), y = Num(strip, "y");
        Set(strip, "draw_y_offset", N(0));
        CInstance* self = tovarin::rt::InstanceOf(box);
        for (const Case& c : cases) {
            ZVRValue first = Array({N(-1), N(0), N(120), B(false), B(false)});
            ZVRValue list = c.emptyList ? Array({}) : Array({first});
            Set(box, "draw_array", list);
            Set(box, "mouse_hover", B(false));
            Set(box, "update", B(false));
            Point(x + 150, y + 5);
            tovarin::rt::RunScript(ktl_Object_ob_day_calendar_event_Step_0, self);
            std::string step = Truthy(Get(box, "mouse_hover")) ? "hover" : "away";
            ZVRValue held = Get(box, "draw_array");
            if (c.emptyList) {
                tovarin::rt::SetElement(held, 0, Piece(100, 0, 120));
            } else {
                ZVRValue entry = tovarin::rt::Element(held, 0);
                tovarin::rt::SetElement(entry, 0, N(100));
            }
            tovarin::rt::RunScript(ktl_Object_ob_day_calendar_event_Step_0, self);
            seen.push_back(step + " then " + (Truthy(Get(box, "mouse_hover")) ? "hover" : "away"));
        }
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], "away then hover") << cases[i].name;
}

TEST(CalendarEventBox, AClickOpensThePanelOnTheClickedPieceUnlessItShowsAnEvent) {
    double firstEvent = 0, firstPiece = -9, boxA = 0, afterOther = 0, pieceAfterOther = -9;
    std::vector<std::string> opened, openedAgain;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7);
        const ZVRValue calendar = ShownCalendar(0x40A040, 20);
        Boxes(frames, Array({Row(S + 1, S + 2, 600, 660, calendar), Row(S + 4, S + 4, 600, 660, calendar)}));
        const ZVRValue a = BoxOfRow(0), b = BoxOfRow(1), strip = Strip(), panel = First(kPanel);
        const double x = Num(strip, "x"), y = Num(strip, "y");
        Set(strip, "draw_y_offset", N(0));
        Set(a, "draw_array", Array({Piece(100, 0, 100, false, true), Piece(200, 0, 60, true, false)}));
        Set(b, "draw_array", Array({Piece(400, 0, 60)}));
        Set(panel, "active_event", N(-4));
        {
            apptest::BuiltinSpy userEvents("event_user", true);
            Send(11, x + 230, y + 5);  // the second piece of a
            opened = userEvents.Calls();
        }
        boxA = Num(a, "id");
        firstEvent = Num(panel, "active_event"), firstPiece = Num(panel, "draw_array");
        {
            apptest::BuiltinSpy userEvents("event_user", true);
            Send(11, x + 430, y + 5);  // b, while the panel shows a
            openedAgain = userEvents.Calls();
        }
        afterOther = Num(panel, "active_event"), pieceAfterOther = Num(panel, "draw_array");
    });
    EXPECT_EQ(firstEvent, boxA);
    EXPECT_EQ(firstPiece, 1);
    // The box runs the panel's user event 2 (what the panel then runs itself follows it).
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.front(), "2");
    EXPECT_EQ(afterOther, boxA);
    EXPECT_EQ(pieceAfterOther, 1);
    EXPECT_TRUE(openedAgain.empty());
}

// Without a details panel in the room the panel counts as closed: a click
// opens nothing, a drag starts, and the box still paints.
TEST(CalendarEventBox, ARoomWithoutADetailsPanelCountsItClosed) {
    std::string grabbed;
    bool painted = false;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7);
        Boxes(frames, Array({Row(S + 1, S + 1, 600, 660, ShownCalendar(0x40A040))}));
        while (Count(kPanel) > 0) apptest::Builtin("instance_destroy", {First(kPanel)});
        frames(1);
        const ZVRValue box = First(kDayEvent), strip = Strip();
        const double x = Num(strip, "x"), y = Num(strip, "y");
        Set(box, "draw_array", Array({Piece(100, 0, 120)}));
        Set(strip, "draw_y_offset", N(0));
        Send(11, x + 160, y + 5);
        Press(x + 160, y + 5);
        Send(13, x + 160, y + 5);
        grabbed = Truthy(Get(box, "change_middle")) ? "middle" : "none";
        Send(15, x + 160, y + 5);
        Set(box, "update", B(true));
        frames(1);
        painted = !Truthy(Get(box, "update"));
    });
    EXPECT_EQ(grabbed, "middle");
    EXPECT_TRUE(painted);
}

}  // namespace

namespace {

using namespace boxscene;

// The strip as the boxes read it, read afresh by text.
std::vector<double> FreshStrip() {
    const ZVRValue strip = Strip();
    if (!tovarin::rt::InstanceOf(strip)) return {0, 0, 0, 0, 0};
    const auto at = [&](const char* name) { return Number(Get(strip, name)); };
    return {at("x"), at("y"), at("w"), at("h"), at("draw_y_offset")};
}
std::vector<double> StripAsRead() {
    const tovarin::days::StripFrame f = tovarin::days::ReadStrip();
    return {f.x, f.y, f.w, f.h, f.offset};
}

// Every box reads the strip in every step, and the reading is kept while
// the strip stays as it was. Each change of what it is read from, made
// right after a reading, shows in the next one: its place, its size and
// scroll, a size that stops being a number, and a strip destroyed and made
// again (another instance, perhaps where the old one lay).
TEST(CalendarEventBox, TheStripAsTheBoxesReadItFollowsEachChangeOfTheStrip) {
    // `frame`: a frame runs after the change too (the room's own events
    // cannot run with a strip that is gone or has a text for its width).
    struct Change {
        const char* what;
        void (*make)();
        bool frame = true;
    };
    static const Change changes[] = {
        {"nothing", [] {}},
        {"moved right", [] { Set(Strip(), "x", N(Num(Strip(), "x") + 17)); }},
        {"moved down", [] { Set(Strip(), "y", N(Num(Strip(), "y") + 3.5)); }},
        {"wider", [] { Set(Strip(), "w", N(Num(Strip(), "w") + 40)); }},
        {"taller", [] { Set(Strip(), "h", N(Num(Strip(), "h") + 25)); }},
        {"scrolled", [] { Set(Strip(), "draw_y_offset", N(Num(Strip(), "draw_y_offset") - 60)); }},
        {"a width that is text", [] { Set(Strip(), "w", Text("wide")); }, false},
        {"a width that is a number again", [] { Set(Strip(), "w", N(500)); }},
        {"the same width written", [] { Set(Strip(), "w", N(500)); }},
        {"destroyed", [] { apptest::Builtin("instance_destroy", {Strip()}); }, false},
        {"made again",
         [] {
             const ZVRValue strip =
                 apptest::Builtin("instance_create_layer", {N(20), N(30), Text("la_9"), N(kDaysTop)});
             Set(strip, "w", N(300));
             Set(strip, "h", N(200));
             Set(strip, "draw_y_offset", N(-12));
         }},
        {"the new one moved", [] { Set(Strip(), "x", N(21)); }},
    };
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        EnterDays(frames, 7);
        for (const Change& change : changes) {
            SCOPED_TRACE(change.what);
            (void)tovarin::days::ReadStrip();
            change.make();
            EXPECT_EQ(StripAsRead(), FreshStrip());
            if (!change.frame) continue;
            frames(1);
            EXPECT_EQ(StripAsRead(), FreshStrip()) << "a frame later";
        }
    });
}

// What every box's step and draw ask first, read fresh from its variables.
std::string FreshState(const ZVRValue& box) {
    CInstance* self = tovarin::rt::InstanceOf(box);
    const bool pieces = tovarin::days::HasPieces(Get(box, "draw_array"));
    return std::string(pieces ? "pieces" : "none") + (Truthy(Get(box, "mouse_hover")) ? " hover" : "") +
           (Truthy(Get(box, "update")) ? " update" : "") + (self ? "" : " gone");
}

std::string KeptState(const ZVRValue& box) {
    CInstance* self = tovarin::rt::InstanceOf(box);
    if (!self) return "none gone";
    const tovarin::days::BoxState s = tovarin::days::RestingBoxState(self);
    return std::string(s.pieces ? "pieces" : "none") + (s.hover ? " hover" : "") + (s.update ? " update" : "");
}

// Far more boxes than a week holds, enough that the records' table grows
// under them: after each change of one box, made right after every box's
// state was read, every box reads its own state again, the changed one its
// new one.
TEST(CalendarEventBox, EveryBoxOfACrowdedWeekReadsItsOwnStateAfterEachChangeOfOne) {
    constexpr int kBoxes = 1500;
    struct Change {
        const char* what;
        void (*make)(const ZVRValue& box);
    };
    static const Change changes[] = {
        {"nothing", [](const ZVRValue&) {}},
        {"asked to paint", [](const ZVRValue& box) { Set(box, "update", B(true)); }},
        {"hovered", [](const ZVRValue& box) { Set(box, "mouse_hover", B(true)); }},
        {"unlaid", [](const ZVRValue& box) { Set(box, "draw_array", Array({Array({N(-1)})})); }},
        {"its first entry laid out in place",
         [](const ZVRValue& box) {
             ZVRValue list = Get(box, "draw_array");
             ZVRValue entry = tovarin::rt::Element(list, 0);
             tovarin::rt::SetElement(entry, 0, N(100));
         }},
        {"its first entry replaced by an unlaid one",
         [](const ZVRValue& box) {
             ZVRValue list = Get(box, "draw_array");
             tovarin::rt::SetElement(list, 0, Array({N(-1)}));
         }},
        {"destroyed, another made", [](const ZVRValue& box) {
             apptest::Builtin("instance_destroy", {box});
             const ZVRValue made = Make(kDayEvent);
             Set(made, "draw_array", Array({Piece(10, 0, 50)}));
             Set(made, "mouse_hover", B(true));
         }}};
    std::vector<std::string> wrong;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7);
        const ZVRValue calendar = ShownCalendar(0x40A040, 20);
        ZVRValue rows = Array({});
        for (int i = 0; i < kBoxes; ++i)
            tovarin::rt::SetElement(rows, i, Row(S + i % 7, S + i % 7, (i * 13) % 1380, 1439, calendar));
        Boxes(frames, rows);
        int at = 0;
        for (const Change& change : changes) {
            // Boxes side by side in different states, so that one box given
            // another's reading shows.
            for (int i = 0; i < Count(kDayEvent); ++i) {
                const ZVRValue each = Find(kDayEvent, i);
                if (i % 3 == 0) Set(each, "draw_array", Array({Array({N(-1)})}));
                Set(each, "mouse_hover", B(i % 5 == 0));
                Set(each, "update", B(i % 2 == 0));
            }
            for (int i = 0; i < Count(kDayEvent); ++i) (void)KeptState(Find(kDayEvent, i));
            // A laid-out box whose first entry can be changed in place.
            ZVRValue box = Find(kDayEvent, at);
            Set(box, "draw_array", Array({Piece(40, 0, 80)}));
            Set(box, "mouse_hover", B(false));
            Set(box, "update", B(false));
            (void)KeptState(box);
            change.make(box);
            for (int i = 0; i < Count(kDayEvent); ++i) {
                const ZVRValue each = Find(kDayEvent, i);
                if (KeptState(each) != FreshState(each))
                    wrong.push_back(std::string(change.what) + ": box " + std::to_string(i) + " reads " +
                                    KeptState(each) + ", holds " + FreshState(each));
            }
            at += 37;
        }
        ASSERT_EQ(Count(kDayEvent), kBoxes);
    });
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first: " << (wrong.empty() ? "" : wrong.front());
}

}  // namespace
