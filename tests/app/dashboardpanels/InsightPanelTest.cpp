// The insight sentences: the schedule phrase of the first unfinished
// assignment, the weighted average and the reachable mark with their
// letters, one name header per run of a student's courses, and the y the
// script returns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/dashboardpanels/InsightScene.h"

namespace {
namespace InsightPanelTestLocal {

using namespace insightscene;

// Panel width for each drawing here. The paragraphs are expected to wrap at 690, which leaves 5
// free on each side.
constexpr double kW = 700;

// A recorded text call "x,y,text[,separation,width]".
struct Drawn {
    double x = 0, y = 0;
    std::string text;
    double width = 0;
};
// Splits from the left for x and y and, when wrapped, from the right for the two trailing numbers,
// so commas inside the text survive. "5,20,Art, late,18,690" gives x 5, y 20, text "Art, late" and
// width 690; the separation, 18, is dropped.
Drawn Parse(const std::string& call, bool wrapped) {
    Drawn d;
    const size_t a = call.find(','), b = call.find(',', a + 1);
    d.x = std::stod(call.substr(0, a));
    d.y = std::stod(call.substr(a + 1, b - a - 1));
    std::string rest = call.substr(b + 1);
    if (wrapped) {
        // The second search starts before the last comma; from the comma itself it would find the
        // same one again and leave the separation in the text.
        const size_t w = rest.rfind(','), s = rest.rfind(',', w - 1);
        d.width = std::stod(rest.substr(w + 1));
        rest = rest.substr(0, s);
    }
    d.text = rest;
    return d;
}

// What one run of the script drew, sorted by the builtin it used: draw_text calls are headers,
// draw_text_ext calls are paragraphs. A change of builtin in the script moves text from one list
// to the other.
struct Drawing {
    std::vector<Drawn> headers, paragraphs;
    std::vector<apptest::DrawState> headerStates, paragraphStates;
    double end = 0;
};

// Makes a panel for this one drawing, runs the script on it from `y`, and destroys it, so that
// cases sharing a room leave no panel behind. Must be called inside Harness_Run, with the room
// entered.
Drawing DrawInsight(const std::vector<ZVRValue>& courses, const std::vector<ZVRValue>& assignments, double y) {
    const ZVRValue panel = Panel("insight", 10, 100, kW, 400);
    Set(panel, "insight_courses", Rows(courses));
    Set(panel, "insight_assignments", Rows(assignments));
    // The spies are set up after the panel is made and filled, right before the draw, so they
    // record the script's calls and none from the preparation.
    apptest::BuiltinSpy text("draw_text"), wrapped("draw_text_ext");
    Drawing d;
    d.end = Draw(ktl_Script_sc_draw_dashboard_insight, panel, y);
    for (const std::string& c : text.Calls()) d.headers.push_back(Parse(c, false));
    for (const std::string& c : wrapped.Calls()) d.paragraphs.push_back(Parse(c, true));
    d.headerStates = text.States();
    d.paragraphStates = wrapped.States();
    apptest::Builtin("instance_destroy", {panel});
    return d;
}

struct SentenceCase {
    const char* name;
    // A function, not a ready list: the table is made before Harness_Run starts, while the rows
    // are built inside it, once the room has been entered.
    std::function<std::vector<ZVRValue>()> assignments;  // of Bo's "Math" unless said
    std::string want;                                    // after "     Math: Bo"
};

TEST(InsightPanel, SentencesTellScheduleAverageAndReachableMark) {
    // Seen at 06:00 on Day(); planned days are midnights unless said.
    const std::vector<SentenceCase> cases = {
        {"ahead, with the average and the reachable mark",
         [] {
             // The first two have every task done, so the third sets the phrase: from 06:00 to
             // midnight four days on is 3.75 days, told as 3. Average (50*2 + 75*2) / 4 = 62.5, a
             // half that goes to the even 62. Reachable, with the ungraded one counted as 100:
             // (100 + 150 + 400) / 8 = 81.25, so 81.
             return std::vector{Assignment(0, "Math", 50, Day() - 9, {true}, 2),
                                Assignment(0, "Math", 75, Day() - 2, {true, true}, 2),
                                Assignment(0, "Math", -1, Day() + 4, {true, false}, 4)};
         },
         " is ahead by 3 days and has a grade average of 62% (C-). The hightest mark achievable from this point is "
         "81% (A-)"},
        {"behind by the whole days past", [] { return std::vector{Assignment(0, "Math", -1, Day() - 4, {false}, 1)}; },
         " is behind by 4 days"},
        {"later today is on target", [] { return std::vector{Assignment(0, "Math", -1, Day() + 0.9, {false}, 1)}; },
         " is right on target"},
        {"earlier today is on target", [] { return std::vector{Assignment(0, "Math", -1, Day() + 0.01, {false}, 1)}; },
         " is right on target"},
        {"the first unfinished assignment decides",
         [] {
             // The first is overdue but done, so it is passed over. The second is 1.75 days off,
             // told as 1; the third, 8 days late, is not reached.
             return std::vector{Assignment(0, "Math", -1, Day() - 4, {true}, 1),
                                Assignment(0, "Math", -1, Day() + 2, {true, false}, 1),
                                Assignment(0, "Math", -1, Day() - 8, {false}, 1)};
         },
         " is ahead by 1 days"},
        {"every task done or none: no phrase",
         [] {
             // An empty task list counts as nothing left to do, so the day three ahead gives no
             // phrase. Its weight still counts: (80 + 100) / 2 = 90.
             return std::vector{Assignment(0, "Math", 80, Day() - 1, {true}, 1),
                                Assignment(0, "Math", -1, Day() + 3, {}, 1)};
         },
         " and has a grade average of 80% (A-). The hightest mark achievable from this point is 90% (A+)"},
        {"87.5 goes to the even 88",
         [] {
             // Average 250 / 3 = 83.3; reachable (160 + 90 + 100) / 4 = 87.5. Together with 62.5
             // giving 62 above, this pins rounding half to even: cutting off would give 87 here,
             // rounding halves up 63 there.
             return std::vector{Assignment(0, "Math", 80, Day(), {true}, 2),
                                Assignment(0, "Math", 90, Day(), {true}, 1),
                                Assignment(0, "Math", -1, Day(), {true}, 1)};
         },
         " and has a grade average of 83% (A-). The hightest mark achievable from this point is 88% (A)"},
        {"an average of 100 has no second sentence",
         [] {
             // Weight 3 is still open, but (100 + 300) / 4 is 100 again, so there is nothing
             // higher to announce and the sentence ends in a full stop.
             return std::vector{Assignment(0, "Math", 100, Day(), {true}, 1),
                                Assignment(0, "Math", -1, Day(), {true}, 3)};
         },
         " and has a grade average of 100% (A+)."},
        {"every counted assignment graded: no second sentence",
         [] {
             // The ungraded one weighs 0, so the reachable mark would equal the average, 80.
             return std::vector{Assignment(0, "Math", 70, Day(), {true}, 1),
                                Assignment(0, "Math", 90, Day(), {true}, 1),
                                Assignment(0, "Math", -1, Day(), {true}, 0)};
         },
         " and has a grade average of 80% (A-)."},
        {"a weight of 0 changes neither figure",
         [] {
             // The 10 would pull the average down if it counted. Without it the average is 70 and
             // the reachable mark (70 + 100) / 2 = 85.
             return std::vector{Assignment(0, "Math", 10, Day(), {true}, 0),
                                Assignment(0, "Math", 70, Day(), {true}, 1),
                                Assignment(0, "Math", -1, Day(), {true}, 1)};
         },
         " and has a grade average of 70% (B-). The hightest mark achievable from this point is 85% (A)"},
        {"only weight 0 graded: no figures", [] { return std::vector{Assignment(0, "Math", 95, Day(), {true}, 0)}; },
         ""},
        {"another course's or student's assignments do not count",
         [] {
             // The first two are unfinished and three days late, so a match on student or course
             // alone would show as a "behind" phrase as well as in the average.
             return std::vector{Assignment(0, "Art", 10, Day() - 3, {false}, 1),
                                Assignment(1, "Math", 20, Day() - 3, {false}, 1),
                                Assignment(0, "Math", 70, Day(), {true}, 1)};
         },
         " and has a grade average of 70% (B-)."},
        {"values of the wrong kind read as ungraded, uncounted and without tasks",
         [] {
             // The first row's weight "two" must read as 0, or a reachable mark would follow. The
             // second has an open task, but its planned day is text, so no schedule phrase
             // appears; its 60 still counts.
             return std::vector{Array({N(0), Text("Math"), Text("x"), Text("soon"), N(5), Text("two")}),
                                Array({N(0), Text("Math"), N(60), Text("soon"), Progress({false}), N(1)})};
         },
         " and has a grade average of 60% (C-)."},
    };
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Enter(frames, {"Bo", "Cy"});
        for (const SentenceCase& c : cases) {
            const Drawing d = DrawInsight({Course(0, "Math")}, c.assignments(), 0);
            // A failed ASSERT leaves only this lambda, which also skips the remaining cases.
            ASSERT_EQ(d.paragraphs.size(), 1u) << c.name;
            EXPECT_EQ(d.paragraphs[0].text, "     Math: Bo" + c.want) << c.name;
        }
    });
}

// A planned day is a calendar day, counted from the day and the time it is
// in the machine's zone: at 22:00 on 4 March in New York (03:00 on the 5th
// at UTC) an assignment planned for the 5th is tomorrow's, ahead, not on
// target; one of the 4th is on target, one of the 3rd a day behind. Read as
// instants in local time, the planned days fell a day early there.
TEST(InsightPanel, TheScheduleCountsFromTheLocalDayWestOfUtc) {
    // At 22:00 tomorrow's midnight is 2 hours off: another calendar day, so "ahead", but 0 whole
    // days. Today's midnight is 22 hours past and still on target; yesterday's is 46 hours past, 1
    // whole day.
    const std::vector<SentenceCase> cases = {
        {"tomorrow", [] { return std::vector{Assignment(0, "Math", -1, Day() + 1, {false}, 1)}; },
         " is ahead by 0 days"},
        {"today", [] { return std::vector{Assignment(0, "Math", -1, Day(), {false}, 1)}; }, " is right on target"},
        {"yesterday", [] { return std::vector{Assignment(0, "Math", -1, Day() - 1, {false}, 1)}; },
         " is behind by 1 days"},
    };
    Harness_Run(R"({"tz": "America/New_York", "clock": 1772679600000000})", [&](const HarnessFrames& frames) {
        Enter(frames, {"Bo", "Cy"});
        for (const SentenceCase& c : cases) {
            const Drawing d = DrawInsight({Course(0, "Math")}, c.assignments(), 0);
            ASSERT_EQ(d.paragraphs.size(), 1u) << c.name;
            EXPECT_EQ(d.paragraphs[0].text, "     Math: Bo" + c.want) << c.name;
        }
    });
}

TEST(InsightPanel, OneHeaderPerRunOfAStudentsCourses) {
    Drawing d;
    double eventHeight = 0, bold = 0, main = 0, inverse = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Enter(frames, {"Bo", "Cy"});
        eventHeight = tovarin::rt::Number(tovarin::rt::Global("event_height_max"));
        bold = tovarin::rt::Number(tovarin::rt::Global("font_main_bold"));
        main = tovarin::rt::Number(tovarin::rt::Global("font_main"));
        inverse = tovarin::rt::Number(tovarin::rt::Global("primary_inverse"));
        // Bo, Bo, Cy, Bo: Bo's name is drawn again after Cy, since a header depends on the
        // preceding course, not on whether the student was named before. With no assignments each
        // paragraph is just its prefix.
        d = DrawInsight({Course(0, "Math"), Course(0, "Art"), Course(1, "Math"), Course(0, "Music")}, {}, -20);
    });
    ASSERT_EQ(d.headers.size(), 3u);
    ASSERT_EQ(d.paragraphs.size(), 4u);
    EXPECT_EQ(d.headers[0].text, "Bo");
    EXPECT_EQ(d.headers[1].text, "Cy");
    EXPECT_EQ(d.headers[2].text, "Bo");
    for (const apptest::DrawState& s : d.headerStates) {
        EXPECT_EQ(s.font, bold);
        EXPECT_EQ(s.colour, inverse);
    }
    for (const apptest::DrawState& s : d.paragraphStates) EXPECT_EQ(s.font, main);
    EXPECT_EQ(d.paragraphs[1].text, "     Art: Bo");
    EXPECT_EQ(d.paragraphs[3].text, "     Music: Bo");
    // Header at the start y, its first paragraph a row below; the next
    // paragraph of the same student follows with no header between.
    EXPECT_EQ(d.headers[0].y, -20);
    EXPECT_EQ(d.headers[0].x, 5);
    EXPECT_EQ(d.paragraphs[0].y, -20 + eventHeight);
    EXPECT_EQ(d.paragraphs[0].x, 5);
    EXPECT_EQ(d.paragraphs[0].width, kW - 10);
    // One paragraph's height plus the gap of 5 after it. The checks below reuse it for the other
    // paragraphs, which holds while each text takes the same number of lines at this width.
    const double step = d.paragraphs[1].y - d.paragraphs[0].y;
    EXPECT_GT(step, 5);
    EXPECT_EQ(d.headers[1].y, d.paragraphs[1].y + step);
    EXPECT_EQ(d.paragraphs[2].y, d.headers[1].y + eventHeight);
    EXPECT_EQ(d.headers[2].y, d.paragraphs[2].y + step);
    EXPECT_EQ(d.paragraphs[3].y, d.headers[2].y + eventHeight);
    // The result is the y below the last paragraph, without its gap.
    EXPECT_EQ(d.end, d.paragraphs[3].y + step - 5);
}

TEST(InsightPanel, NoEntriesDrawNothingAndReturnTheStartLessFive) {
    Drawing d;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Enter(frames, {"Bo"});
        // The assignment alone draws nothing, since paragraphs come from courses. The gap of 5 is
        // taken off the end even when no paragraph added it: -30 - 5 = -35.
        d = DrawInsight({}, {Assignment(0, "Math", 50, Day(), {false}, 1)}, -30);
    });
    EXPECT_TRUE(d.headers.empty());
    EXPECT_TRUE(d.paragraphs.empty());
    EXPECT_EQ(d.end, -35);
}

TEST(InsightPanel, ACourseOfAStudentNotInTheSidebarHasNoHeader) {
    Drawing d;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Enter(frames, {"Bo"});
        // Index 7 is beyond the one listed student, so the name comes out empty: the header is
        // left out, but the paragraph is still drawn, with nothing after the colon and space.
        d = DrawInsight({Course(7, "Math")}, {}, 0);
    });
    EXPECT_TRUE(d.headers.empty());
    ASSERT_EQ(d.paragraphs.size(), 1u);
    EXPECT_EQ(d.paragraphs[0].text, "     Math: ");
}

}  // namespace InsightPanelTestLocal
}  // namespace
