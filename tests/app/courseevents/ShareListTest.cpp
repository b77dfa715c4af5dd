// The share-with-students list: its rows in the students' order with their
// names, the state column, the buttons and info icons placed per row, the
// content height it returns, the row under the pointer, and the page as it
// is drawn (written to share_students.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/courseeditor/EditorScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace editortest;
using Texts = std::vector<std::string>;

constexpr int kStudent = 62, kScrollable = 63, kPlain = 43;  // kPlain: an object without events
constexpr double kInfoSprite = 13;

void Pointer(double x, double y) {
    Harness_Act(R"([{"pointer": [)" + std::to_string(x) + "," + std::to_string(y) + R"(]}, {"steps": 1}])");
}

ZVRValue Plain(double x, double y, double w, double h) {
    const ZVRValue i = Make(kPlain);
    Put(i, "x", Num(x));
    Put(i, "y", Num(y));
    Put(i, "w", Num(w));
    Put(i, "h", Num(h));
    return i;
}

ZVRValue Student(const std::string& name, const std::string& username, double order) {
    const ZVRValue s = Make(kStudent, "la_9");
    Put(s, "name", Text(name));
    Put(s, "username", Text(username));
    Put(s, "order", Num(order));
    return s;
}

// A panel at (100, 50), 300 x 200, with a row per button top.
ZVRValue Panel(const std::vector<double>& buttonTops, double buttonH = 20) {
    const ZVRValue panel = Plain(100, 50, 300, 200);
    ZVRValue rows = Array({}), infos = Array({});
    for (size_t i = 0; i < buttonTops.size(); ++i) {
        const ZVRValue s = Student("S" + std::to_string(i), "s" + std::to_string(i), double(i));
        SetElement(rows, int(i), Array({s, Plain(0, buttonTops[i], 80, buttonH), Text("Not shared")}));
        SetElement(infos, int(i), Plain(0, 0, 0, 0));
    }
    Put(panel, "share_id", rows);
    Put(panel, "share_info_id", infos);
    Put(panel, "max_share_width", Num(60));
    return panel;
}

double DrawRows(const ZVRValue& panel, double offset) {
    return Number(RunScript(ktl_Script_sc_draw_course_sharewithstudents, InstanceOf(panel), {panel, Num(offset)}));
}

// The row whose widened band holds the pointer; the upper one where two
// bands overlap; none with the pointer outside the panel.
TEST(ShareList, TheRowUnderThePointerIsTheFirstWhoseBandHoldsIt) {
    struct Case {
        double x, y, item;
    };
    // Buttons at 100.5 and 120.5, 20 high: bands 98-123 and 118-143 (the
    // pointer lies on whole pixels).
    const std::vector<Case> cases = {
        {150, 98, 0},  {150, 110, 0},  {150, 118, 0}, {150, 123, 0}, {150, 124, 1},
        {150, 143, 1}, {150, 144, -1}, {150, 97, -1}, {99, 110, -1}, {150, 40, -1},
    };
    Harness_Run(kFonts, [&](const HarnessFrames&) {
        for (const Case& c : cases) {
            const ZVRValue panel = Panel({100.5, 120.5});
            Pointer(c.x, c.y);
            DrawRows(panel, 0);
            EXPECT_EQ(FieldNumber(panel, "item"), c.item) << c.x << "," << c.y;
        }
    });
}

// Rows every floor(height_mid) + 5 from the offset + 5, widgets placed from
// the right edge, and the y below the last row returned.
TEST(ShareList, RowsArePlacedFromTheOffsetAndTheResultIsBelowTheLastRow) {
    Harness_Run(kFonts, [&](const HarnessFrames&) {
        SetGlobal("height_mid", Num(20.6));
        const double iw = Number(Builtin("sprite_get_width", {Num(kInfoSprite)}));
        const double ih = Number(Builtin("sprite_get_height", {Num(kInfoSprite)}));
        EXPECT_EQ(DrawRows(Panel({}), -30), -25) << "no students";
        const ZVRValue panel = Panel({0, 0, 0});
        EXPECT_EQ(DrawRows(panel, -30), -30 + 5 + 3 * 25);
        for (int i = 0; i < 3; ++i) {
            const ZVRValue button = Element(Element(Field(panel, "share_id"), i), 1);
            const ZVRValue info = Element(Field(panel, "share_info_id"), i);
            const double top = 50 - 25 + 25 * i;
            EXPECT_EQ(FieldNumber(button, "y"), top) << i;
            EXPECT_EQ(FieldNumber(button, "x"), 100 + 300 - 60 - 80 - iw - 15) << i;
            EXPECT_EQ(FieldNumber(info, "x"), 100 + 300 - iw - 5) << i;
            EXPECT_FLOAT_EQ(FieldNumber(info, "y"), top + (20.6 - ih) / 2) << i;
        }
        EXPECT_EQ(FieldNumber(panel, "item"), -1);
    });
}

constexpr const char* kTeacherCourse = R"({"content":{"0":["A","A text",30,-1,2,"x",-1,0,"c",-1,"t",0,0,0]},)"
                                       R"("settings":{"main":["Biology"]}})";
constexpr const char* kModifiedCourse = R"({"content":{"0":["A","A text",30,-1,2,"x",-1,0,"c",75,"t",0,0,0]},)"
                                        R"("settings":{"main":["Biology"]}})";

// The share page of the course "c1" with Ada (not shared), Bo (shared,
// the same course) and Cy (shared, graded since), made before the page.
void ShareScene(SaveArea& area, const HarnessFrames& frames) {
    area.Write(std::string(kAccount) + "/c1.course", kTeacherCourse);
    area.Write("bo@school.org/c1.course", kTeacherCourse);
    area.Write("cy@school.org/c1.course", kModifiedCourse);
    Student("Ada Lovelace", "ada@school.org", 0);
    const ZVRValue bo = Student("bo@school.org", "bo@school.org", 1);
    const ZVRValue cy = Student("Cy", "cy@school.org", 2);
    for (const ZVRValue& s : {bo, cy}) Put(s, "courses", Array({Text("c1.course")}));
    EnterCourseRoom(frames, Rows({Row("A")}));
    const ZVRValue tabs = First(kViewPicker);
    Put(tabs, "selection_was", Field(tabs, "selection"));
    Put(tabs, "selection", Num(3));
    UserEvent(tabs, 1);
    frames(2);
}

TEST(ShareList, ThePageDrawsEachStudentsNameAndStateInTheStudentsOrder) {
    SaveArea area;
    Texts names, states;
    double total = 0, expectedTotal = 0;
    std::vector<double> nameX, stateX;
    double columnX = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        ShareScene(area, frames);
        const ZVRValue panel = First(kScrollable);
        apptest::BuiltinSpy text("draw_text", true);
        Put(panel, "update", Bool(true));
        frames(1);
        const double iw = Number(Builtin("sprite_get_width", {Num(kInfoSprite)}));
        columnX = FieldNumber(panel, "w") - FieldNumber(panel, "max_share_width") - iw - 10;
        for (const std::string& call : text.Calls()) {
            const size_t a = call.find(','), b = call.find(',', a + 1);
            const std::string said = call.substr(b + 1);
            const double x = std::stod(call.substr(0, a));
            for (const char* n : {"Ada Lovelace (ada@school.org)", "bo@school.org", "Cy (cy@school.org)"})
                if (said == n) names.push_back(said), nameX.push_back(x);
            for (const char* s : {"Not shared", "Shared", "Shared but modified"})
                if (said == s) states.push_back(said), stateX.push_back(x);
        }
        total = FieldNumber(panel, "surface_total_h");
        expectedTotal = 5 + 3 * (std::floor(Number(Global("height_mid"))) + 5);
    });
    EXPECT_EQ(names, (Texts{"Ada Lovelace (ada@school.org)", "bo@school.org", "Cy (cy@school.org)"}));
    EXPECT_EQ(states, (Texts{"Not shared", "Shared", "Shared but modified"}));
    EXPECT_EQ(nameX, std::vector<double>(3, 5));
    EXPECT_EQ(stateX, std::vector<double>(3, columnX));
    EXPECT_EQ(total, expectedTotal);
}

struct Box {
    double x1, y1, x2, y2;
};

// The page drawn headless with the pointer on the second row.
TEST(ShareList, ThePictureOfThePageHighlightsTheHoveredRowAndShowsOneButton) {
    SaveArea area;
    HarnessFrame frame;
    uint32_t highlight = 0, primary = 0;
    std::vector<Box> bands, buttons, columns;
    Box panelBox{};
    double lastIconBottom = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        ShareScene(area, frames);
        const ZVRValue panel = First(kScrollable);
        const double x = FieldNumber(panel, "x"), y = FieldNumber(panel, "y"), w = FieldNumber(panel, "w");
        panelBox = {x, y, x + w, y + FieldNumber(panel, "h")};
        const double h = std::floor(Number(Global("height_mid")));
        const double iw = Number(Builtin("sprite_get_width", {Num(kInfoSprite)}));
        const double column = FieldNumber(panel, "max_share_width");
        const ZVRValue share = Field(panel, "share_id");
        const ZVRValue second = Element(Element(share, 1), 1);
        Pointer(x + w / 2, FieldNumber(second, "y") + h / 2);
        frames(2);
        for (int i = 0; i < 3; ++i) {
            const ZVRValue button = Element(Element(share, i), 1);
            const double top = FieldNumber(button, "y"), left = FieldNumber(button, "x");
            bands.push_back({x, top - 2.5, x + w, top + h + 2.5});
            buttons.push_back({left, top, left + FieldNumber(button, "w"), top + FieldNumber(button, "h")});
            columns.push_back({x + w - column - iw - 10, top, x + w - iw - 10, top + h});
        }
        const ZVRValue lastInfo = Element(Field(panel, "share_info_id"), 2);
        lastIconBottom = FieldNumber(lastInfo, "y") + Number(Builtin("sprite_get_height", {Num(kInfoSprite)}));
        highlight = uint32_t(Number(Builtin(
            "merge_colour", {Global("primary"), Global("accent"), Num(2 * Number(Global("alpha_highlight")))})));
        primary = uint32_t(Number(Global("primary")));
        frame = Harness_Frame();
    });
    ASSERT_FALSE(frame.Empty());
    frame.SavePNG("share_students");
    ASSERT_EQ(bands.size(), 3u);
    // The band of the hovered row, in the 5 px margin left of its name.
    EXPECT_EQ(frame.At(panelBox.x1 + 2, bands[1].y1 + 4), highlight);
    for (int i : {0, 2}) {
        EXPECT_NE(frame.At(panelBox.x1 + 2, bands[i].y1 + 4), highlight) << i;
        EXPECT_EQ(frame.At(panelBox.x1 + 2, bands[i].y1 + 4), primary) << i;
    }
    for (int i = 0; i < 3; ++i) {
        const uint32_t background = i == 1 ? highlight : primary;
        // Between the button and the info icon only the state text is drawn,
        // and only inside its column.
        const HarnessBox between{int(buttons[i].x2) + 1, int(buttons[i].y1), int(columns[i].x2) + 4,
                                 int(buttons[i].y2) - 1};
        const std::optional<HarnessBox> ink = frame.BoundingBox(between, background);
        ASSERT_TRUE(ink) << "row " << i << " has no state text";
        EXPECT_GE(ink->x1, columns[i].x1 - 1) << i;
        EXPECT_LE(ink->x2, columns[i].x2) << i;
        // Only the "Not shared" row's button is drawn: the others are disabled.
        const HarnessBox button{int(buttons[i].x1) + 1, int(buttons[i].y1) + 1, int(buttons[i].x2) - 2,
                                int(buttons[i].y2) - 2};
        EXPECT_EQ(bool(frame.BoundingBox(button, background)), i == 0) << i;
    }
    // Nothing below the last row: its band, or its info icon where the icon
    // is taller than the band. (The panel's frame runs along its edges.)
    const double lastRow = std::max(bands[2].y2, lastIconBottom);
    const HarnessBox below{int(panelBox.x1) + 3, int(std::ceil(lastRow)) + 1, int(panelBox.x2) - 6,
                           int(panelBox.y2) - 6};
    const std::optional<HarnessBox> stray = frame.BoundingBox(below, primary);
    EXPECT_FALSE(stray) << stray->x1 << "," << stray->y1 << " " << stray->x2 << "," << stray->y2 << " in " << below.x1
                        << "," << below.y1 << " " << below.x2 << "," << below.y2;
}

}  // namespace
