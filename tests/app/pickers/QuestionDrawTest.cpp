// The question window's picture, drawn headless (fonts with a 20 px "M")
// and read back from the frame, each written as PNG: the room dimmed
// behind it, the title bar, the close box under the pointer, everything of
// the window inside its rectangle; the texts drawn with their fonts,
// colours and places; the shift question's label and date preview.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/pickers/PickerScene.h"

namespace {

using namespace pickertest;
using apptest::BuiltinSpy;
using tovarin::core::LocalDayNumber;

constexpr const char* kFonts = R"({"m_height": 20})";
constexpr double kLine = 20, kMid = 26;
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kCloseRed = 200;

// A "Shift all dates" question as the course page makes it, over a course
// editor whose course runs from 10 June to 30 June 2026.
ZVRValue ShiftQuestion(const std::string& typed) {
    const ZVRValue editor = Make(kCourseEditor, 0, 0, "la_10");
    // The editor's list and scroll bar would stand beside and under the
    // window (covering the black rectangle); only the window is looked at.
    SetField(editor, "visible", ZVRValue::Bool(false));
    SetField(Field(editor, "scrollbar_id"), "visible", ZVRValue::Bool(false));
    SetField(editor, "course_start", Num(LocalDayNumber({2026, 6, 10})));
    SetField(editor, "course_end", Num(LocalDayNumber({2026, 6, 30})));
    const ZVRValue q = Question("shift_course", "Ok", "Cancel");
    SetField(q, "title", Text("Shift all dates"));
    SetField(q, "text",
             Text("How many days would you like to shift the course (including due dates)? "
                  "Negative numbers shift it back in time."));
    SetField(q, "w", Num(kLine * 22));
    const ZVRValue field = Make(kTextLine);
    SetField(field, "draw_to_surface", q);
    SetField(field, "w", Num(std::floor(kLine * 2.5)));
    SetField(field, "h", Num(kLine));
    SetField(field, "text_actual", Text(typed));
    SetField(q, "shift_amount_id", field);
    UserEvent(q, 1);
    return q;
}

struct Window {
    double x, y, w, h;
};
Window Rect(const ZVRValue& q) {
    return {FieldNumber(q, "x"), FieldNumber(q, "y"), FieldNumber(q, "w"), FieldNumber(q, "h")};
}

TEST(QuestionDraw, TheRoomIsDimmedAndTheWholeWindowLiesInsideItsRectangle) {
    HarnessFrame plain, hovered;
    Window r{};
    uint32_t accent = 0;
    double okX = 0, okY = 0, cancelX = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        // The black rectangle beneath: a caption-less black button.
        const ZVRValue black = Make(kButton, 40, 40, "la_12");
        SetField(black, "w", Num(200));
        SetField(black, "h", Num(100));
        SetField(black, "color", Num(kBlack));
        const ZVRValue q = ShiftQuestion("3");
        r = Rect(q);
        accent = uint32_t(Number(Global("accent")));
        okX = FieldNumber(Field(q, "button_0"), "x");
        okY = FieldNumber(Field(q, "button_0"), "y");
        cancelX = FieldNumber(Field(q, "button_1"), "x");
        Pointer pointer;
        pointer.MoveTo(0, 0);
        frames(2);
        plain = Shot("question_shift");
        pointer.MoveTo(r.x + r.w - kMid / 2, r.y + kMid / 2);
        frames(1);
        hovered = Shot("question_close_box");
    });
    // Black under white at half opacity.
    EXPECT_TRUE(Near(*plain.At(100, 100), 0x808080, 3)) << std::hex << *plain.At(100, 100);
    // The title bar left of the title's first letter, and the close box red
    // only under the pointer (read beside its cross, which crosses at its centre).
    EXPECT_EQ(plain.At(r.x + 2, r.y + kMid / 2), accent);
    EXPECT_EQ(plain.At(r.x + 5, r.y + kMid / 2), accent);
    EXPECT_EQ(plain.At(r.x + r.w - kMid / 2, r.y + 2), accent);
    EXPECT_EQ(hovered.At(r.x + r.w - kMid / 2, r.y + 2), kCloseRed);
    // Both buttons in the accent, and nothing of the window outside it.
    EXPECT_EQ(plain.At(okX + 3, okY + 3), accent);
    EXPECT_EQ(plain.At(cancelX + 3, okY + 3), accent);
    const std::optional<HarnessBox> ink =
        plain.BoundingBox({int(r.x) - 30, int(r.y) - 30, int(r.x + r.w) + 30, int(r.y + r.h) + 30}, kWhite);
    ASSERT_TRUE(ink.has_value());
    EXPECT_GE(ink->x1, std::floor(r.x));
    EXPECT_GE(ink->y1, std::floor(r.y));
    EXPECT_LE(ink->x2, r.x + r.w);
    EXPECT_LE(ink->y2, r.y + r.h);
    // The body's ink: below the title bar, above the buttons' row.
    const std::optional<HarnessBox> body =
        plain.BoundingBox({int(r.x) + 3, int(r.y + kMid) + 2, int(r.x + r.w) - 3, int(r.y + kMid) + 60}, kWhite);
    ASSERT_TRUE(body.has_value());
    EXPECT_GE(body->x1, r.x + 5);
}

struct Drawn {
    std::vector<std::string> texts, wrapped;
    std::vector<apptest::DrawState> textStates, wrappedStates;
    double fontButton = 0, fontMain = 0, inverse = 0, titleColour = 0, fieldTop = 0, fieldRight = 0, y = 0, x = 0;
};

Drawn DrawShift(const std::string& typed) {
    Drawn d;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue q = ShiftQuestion(typed);
        SetField(q, "color", Num(255));
        frames(1);
        const ZVRValue field = Field(q, "shift_amount_id");
        d.x = FieldNumber(q, "x");
        d.y = FieldNumber(q, "y");
        d.fieldTop = FieldNumber(field, "y");
        d.fieldRight = FieldNumber(field, "x") + FieldNumber(field, "w");
        d.fontButton = Number(Global("font_button"));
        d.fontMain = Number(Global("font_main"));
        d.inverse = Number(Global("primary_inverse"));
        d.titleColour = Number(apptest::Script(ktl_Script_sc_text_color, {Num(255)}));
        BuiltinSpy text("draw_text", true), ext("draw_text_ext", true);
        frames(1);
        d.texts = text.Calls();
        d.textStates = text.States();
        d.wrapped = ext.Calls();
        d.wrappedStates = ext.States();
    });
    return d;
}

int Find(const std::vector<std::string>& calls, const std::string& tail) {
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].size() >= tail.size() && calls[i].compare(calls[i].size() - tail.size(), tail.size(), tail) == 0)
            return int(i);
    return -1;
}

TEST(QuestionDraw, TheTitleAndBodyAreDrawnWithTheirFontsColoursAndPlaces) {
    const Drawn d = DrawShift("3");
    const int title = Find(d.texts, ",Shift all dates");
    ASSERT_GE(title, 0);
    EXPECT_EQ(d.texts[title], "5,13,Shift all dates");
    EXPECT_EQ(d.textStates[title].font, d.fontButton);
    EXPECT_EQ(d.textStates[title].colour, d.titleColour);
    EXPECT_EQ(d.textStates[title].halign, 0);
    EXPECT_EQ(d.textStates[title].valign, 1);
    ASSERT_EQ(d.wrapped.size(), 1u);
    EXPECT_EQ(d.wrapped[0].rfind("5,31,How many days", 0), 0u) << d.wrapped[0];
    EXPECT_NE(d.wrapped[0].find(",-1,430"), std::string::npos) << d.wrapped[0];  // wrapped at w - 10
    EXPECT_EQ(d.wrappedStates[0].font, d.fontMain);
    EXPECT_EQ(d.wrappedStates[0].colour, d.inverse);
    EXPECT_EQ(d.wrappedStates[0].valign, 0);
}

// The label stands at the window's left edge, level with the field; the
// preview after the field shows the course's dates moved by what is typed
// ("-" alone and an empty field move nothing).
TEST(QuestionDraw, TheShiftPreviewShowsTheCoursesDatesMovedByTheTypedAmount) {
    struct Case {
        const char* typed;
        const char* preview;
    } const cases[] = {
        {"3", "(Jun 13, 2026 - Jul 3, 2026)"},
        {"-3", "(Jun 7, 2026 - Jun 27, 2026)"},
        {"-", "(Jun 10, 2026 - Jun 30, 2026)"},
        {"", "(Jun 10, 2026 - Jun 30, 2026)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Drawn d = DrawShift(c.typed);
        const double top = std::floor(d.fieldTop - d.y);
        const std::string at = std::to_string(int(top));
        EXPECT_GE(Find(d.texts, "5," + at + ",Shift course:"), 0);
        const int preview = Find(d.texts, "," + at + "," + c.preview);
        ASSERT_GE(preview, 0);
        EXPECT_EQ(d.texts[preview].rfind(std::to_string(int(std::floor(d.fieldRight - d.x + 5))) + ",", 0), 0u)
            << d.texts[preview];
    }
}

// The field stands right of the label, one text line above the buttons.
TEST(QuestionDraw, TheDayCountFieldFollowsTheLabelAndTheWindow) {
    double fieldX = 0, fieldY = 0, labelW = 0, x = 0, y = 0, h = 0;
    double movedX = 0, movedY = 0;
    Harness_Run(kFonts, [&](const HarnessFrames&) {
        const ZVRValue q = ShiftQuestion("");
        Call(g_Func_draw_set_font, {Global("font_main")});
        labelW = Number(Call(g_Func_string_width, {Text("Shift course: ")}));
        const ZVRValue field = Field(q, "shift_amount_id");
        UserEvent(q, 1);
        x = FieldNumber(q, "x");
        y = FieldNumber(q, "y");
        h = FieldNumber(q, "h");
        fieldX = FieldNumber(field, "x");
        fieldY = FieldNumber(field, "y");
        Pointer pointer;
        pointer.Drag(x + 40, y + 10, -100, 30);
        movedX = FieldNumber(field, "x") - fieldX;
        movedY = FieldNumber(field, "y") - fieldY;
    });
    EXPECT_EQ(fieldX, std::floor(x + 5 + labelW));
    EXPECT_EQ(fieldY, std::floor(y + h - kMid - 10 - kLine));
    EXPECT_EQ(movedX, -100);
    EXPECT_EQ(movedY, 30);
}

}  // namespace
