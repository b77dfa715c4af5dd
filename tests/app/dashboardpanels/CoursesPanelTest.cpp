// The course list: a heading whenever the student changes, each course
// line with its date range wrapped inside the indent, and the edit buttons
// at the panel's right, following their lines as the content scrolls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/dashboardpanels/InsightScene.h"

namespace {

using namespace insightscene;

// A recorded call "x,y,text,separation,width" of draw_text_ext.
struct Drawn {
    // The numbers are parsed back from the recorded call, while font comes from the drawing state
    // captured with it, since draw_text_ext takes no font argument.
    double x = 0, y = 0, width = 0, font = 0;
    std::string text;
};

// One run of the course script: its texts in the order drawn, so a heading comes before its course
// lines, and the y the script returns.
struct Drawing {
    std::vector<Drawn> texts;
    double end = 0;
};

// Runs the script once with its content starting at y. The spy lives only for this call, so two
// runs in one test keep separate records.
Drawing DrawCourses(const ZVRValue& panel, double y) {
    apptest::BuiltinSpy spy("draw_text_ext");
    Drawing d;
    d.end = Draw(ktl_Script_sc_draw_dashboard_courses, panel, y);
    for (size_t i = 0; i < spy.Calls().size(); ++i) {
        const std::string& call = spy.Calls()[i];
        Drawn t;
        // The text holds commas of its own in its dates, so x and y are cut at the first two
        // commas and separation and width at the last two. In "5,20,Art (May 1, 2026),-1,490" the
        // cuts fall at 1, 4, 22 and 25, and the comma at 15 stays in the text. Searching from w -
        // 1 steps over the comma already found.
        const size_t a = call.find(','), b = call.find(',', a + 1), w = call.rfind(','), s = call.rfind(',', w - 1);
        t.x = std::stod(call.substr(0, a));
        t.y = std::stod(call.substr(a + 1, b - a - 1));
        t.text = call.substr(b + 1, s - b - 1);
        t.width = std::stod(call.substr(w + 1));
        // States() runs parallel to Calls(), so the same index gives the font that was set when
        // this text was drawn.
        t.font = spy.States()[i].font;
        d.texts.push_back(t);
    }
    return d;
}

// Globals are read inside a run; the tests copy what they need into locals for the checks after
// it.
double G(const char* name) { return tovarin::rt::Number(tovarin::rt::Global(name)); }

TEST(CoursesPanel, AnEmptyListDrawsNothingAndReturnsTheStart) {
    Drawing d;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Enter(frames, {"Bo"});
        const ZVRValue panel = Panel("courses", 10, 100, 400, 300);
        Set(panel, "courses_array", Rows({}));
        d = DrawCourses(panel, -12);
    });
    EXPECT_TRUE(d.texts.empty());
    // A negative start shows that the given y comes back unchanged, neither reset to 0 nor moved
    // by a margin.
    EXPECT_EQ(d.end, -12);
}

TEST(CoursesPanel, AHeadingWheneverTheStudentChangesAndEachCourseWithItsDates) {
    Drawing d;
    double indent = 0, bold = 0, main = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Enter(frames, {"Bo", "Cy"});
        // The indent is the row height cut to whole pixels, so the expected x and width must use
        // the floored value too.
        indent = std::floor(G("event_height_max"));
        bold = G("font_main_bold"), main = G("font_main");
        const ZVRValue panel = Panel("courses", 10, 100, 500, 300);
        // Each row differs in student from the one before, and the third goes back to Bo, so he
        // must get a second heading: rows are compared with their predecessor, not grouped. The
        // half day added to Math's start must not change its printed date.
        Set(panel, "courses_array",
            Rows({CourseRow(0, "Math", Day() + 0.5, DayOf(2026, 6, 1)),
                  CourseRow(1, "Art", DayOf(2025, 12, 31), DayOf(2026, 1, 2)),
                  CourseRow(0, "Music", DayOf(2026, 9, 10), DayOf(2027, 2, 28))}));
        d = DrawCourses(panel, 0);
    });
    const std::vector<std::string> want = {"Bo", "Math (March 4, 2026 - June 1, 2026)",
                                           "Cy", "Art (December 31, 2025 - January 2, 2026)",
                                           "Bo", "Music (September 10, 2026 - February 28, 2027)"};
    ASSERT_EQ(d.texts.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(d.texts[i].text, want[i]) << i;
        // Three rows with three changes of student give six texts, headings at the even places and
        // courses at the odd ones.
        const bool heading = i % 2 == 0;
        EXPECT_EQ(d.texts[i].font, heading ? bold : main) << i;
        EXPECT_EQ(d.texts[i].x, heading ? 5 : indent + 5) << i;
        // Both kinds of line end 5 pixels before the panel's right edge. With an indent of 20, a
        // course line would start at 25 and be 470 wide, ending at 495, just as a heading does
        // with 5 + 490.
        EXPECT_EQ(d.texts[i].width, heading ? 490 : 500 - indent - 10) << i;
    }
    // A course line starts where its heading's text ends.
    EXPECT_EQ(d.texts[0].y, 0);
    EXPECT_GT(d.texts[1].y, 0);
    // The next heading lies further down than the 5 pixel gap alone, because the course line's own
    // height comes in between.
    EXPECT_GT(d.texts[2].y, d.texts[1].y + 5);
}

TEST(CoursesPanel, AFirstRowOfNoStudentHasNoHeading) {
    Drawing d;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Enter(frames, {"Bo"});
        const ZVRValue panel = Panel("courses", 10, 100, 400, 300);
        // Student -1 matches no listed student. The line must then start at the given y, with no
        // room left for a heading.
        Set(panel, "courses_array", Rows({CourseRow(-1, "Math", Day(), Day() + 7)}));
        d = DrawCourses(panel, 3);
    });
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0].text, "Math (March 4, 2026 - March 11, 2026)");
    EXPECT_EQ(d.texts[0].y, 3);
}

TEST(CoursesPanel, LongLinesWrapAndEditButtonsStandAtTheRightOfTheirLines) {
    Drawing top, scrolled;
    double lineHeight = 0, wrappedHeight = 0, lastHeight = 0, eventHeight = 0;
    std::vector<double> bx, by, byScrolled;
    const double px = 30, py = 140, w = 260, buttonW = 40;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Enter(frames, {"Bo"});
        eventHeight = G("event_height_max");
        const ZVRValue panel = Panel("courses", px, py, w, 300);
        const std::string longName = "Advanced Studies in Mediterranean History and Classical Literature";
        Set(panel, "courses_array",
            Rows({CourseRow(0, longName, Day(), Day() + 90), CourseRow(0, "Art", Day(), Day() + 30)}));
        EditButtons(panel, 2, buttonW);
        // This must equal the width the script wraps to, or the heights measured below would not
        // match the drawn lines.
        const double width = w - std::floor(eventHeight) - 10;
        lineHeight = tovarin::rt::Number(apptest::Builtin("string_height_ext", {Text("Art"), N(-1), N(width)}));
        top = DrawCourses(panel, 0);
        wrappedHeight =
            tovarin::rt::Number(apptest::Builtin("string_height_ext", {Text(top.texts[1].text), N(-1), N(width)}));
        lastHeight =
            tovarin::rt::Number(apptest::Builtin("string_height_ext", {Text(top.texts[2].text), N(-1), N(width)}));
        // The button positions are copied before the second draw, because that draw moves the same
        // buttons.
        for (int i = 0; i < 2; ++i) {
            const ZVRValue b = tovarin::rt::Element(Get(panel, "edit_id"), i);
            bx.push_back(tovarin::rt::Number(Get(b, "x")));
            by.push_back(tovarin::rt::Number(Get(b, "y")));
        }
        scrolled = DrawCourses(panel, -40);
        for (int i = 0; i < 2; ++i)
            byScrolled.push_back(tovarin::rt::Number(Get(tovarin::rt::Element(Get(panel, "edit_id"), i), "y")));
    });
    // Both courses belong to Bo, so there is one heading and two course lines.
    ASSERT_EQ(top.texts.size(), 3u);
    // The long line takes several lines; the next starts below them all.
    EXPECT_GE(wrappedHeight, 2 * lineHeight);
    EXPECT_EQ(top.texts[2].y, top.texts[1].y + wrappedHeight + 5);
    EXPECT_EQ(top.end, top.texts[2].y + lastHeight + 5);
    for (int i = 0; i < 2; ++i) {
        // Buttons stand in room coordinates, so the panel's x is added: 30 + 260 - 40 - 10 leaves
        // 240 less the row height, which is not floored here as it is for the indent.
        EXPECT_EQ(bx[i], px + w - eventHeight - buttonW - 10) << i;
        // Text positions are relative to the panel, so py is added; 1 + i skips the heading, which
        // has no button.
        EXPECT_EQ(by[i], py + top.texts[1 + i].y) << i;
        EXPECT_EQ(byScrolled[i], by[i] - 40) << i;
    }
}

}  // namespace
