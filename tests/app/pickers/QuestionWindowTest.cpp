// The question window's frame, run with fonts whose "M" is 20 px high (so
// a text line is 20, a title bar 26 and a button 80 wide): its size and
// centring, the buttons' places, the default title, a later width, the
// close box's inclusive edges, and dragging by the title bar with its
// clamps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/pickers/PickerScene.h"

namespace {
namespace QuestionWindowTestLocal {

using namespace pickertest;

constexpr const char* kFonts = R"({"m_height": 20})";
constexpr double kLine = 20, kMid = 26, kButtonW = 80;

struct Placed {
    double w, h, x, y, okX, okY, cancelX, cancelY, roomW, roomH;
    std::string title, type;
    double field;
};

Placed Read(const ZVRValue& q) {
    const ZVRValue ok = Field(q, "button_0"), cancel = Field(q, "button_1");
    return {FieldNumber(q, "w"),
            FieldNumber(q, "h"),
            FieldNumber(q, "x"),
            FieldNumber(q, "y"),
            FieldNumber(ok, "x"),
            FieldNumber(ok, "y"),
            FieldNumber(cancel, "x"),
            FieldNumber(cancel, "y"),
            Number(BuiltinVariable("room_width")),
            Number(BuiltinVariable("room_height")),
            TextOf(Field(q, "title")),
            TextOf(Field(q, "type")),
            FieldNumber(q, "shift_amount_id")};
}

TEST(QuestionWindow, ItIsSizedFromTheTextLineCentredAndItsButtonsSitBottomRight) {
    Placed p{};
    std::vector<double> globals;
    Harness_Run(kFonts, [&](const HarnessFrames&) {
        globals = {Number(Global("event_height_max")), Number(Global("height_mid")),
                   Number(Global("default_button_width"))};
        p = Read(Make(kQuestion));
    });
    ASSERT_EQ(globals, (std::vector<double>{kLine, kMid, kButtonW}));
    EXPECT_EQ(p.w, kLine * 20);
    EXPECT_EQ(p.h, kLine * 5 + kMid * 2 + 15);
    EXPECT_EQ(p.x, (p.roomW - p.w) / 2);
    EXPECT_EQ(p.y, (p.roomH - p.h) / 2);
    // "Ok" on the left, 5 px apart, 5 px from the right and bottom edges.
    EXPECT_EQ(p.okX, p.x + p.w - 10 - 2 * kButtonW);
    EXPECT_EQ(p.cancelX, p.x + p.w - 5 - kButtonW);
    EXPECT_EQ(p.okY, p.y + p.h - 5 - kMid);
    EXPECT_EQ(p.cancelY, p.okY);
    EXPECT_EQ(p.title, "Tovarin");
    EXPECT_EQ(p.type, "");
    EXPECT_EQ(p.field, -4);
}

// Widened after creation it keeps its x; the surface takes the new width at
// the next frame and the buttons the new right edge at the next lay-out.
TEST(QuestionWindow, AWindowWidenedLaterKeepsItsXAndItsSurfaceFollows) {
    Placed before{}, after{};
    std::vector<double> surface;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue q = Make(kQuestion);
        before = Read(q);
        SetField(q, "w", Num(kLine * 22));
        frames(1);
        const ZVRValue s = Field(q, "surface");
        surface = {Number(Call(g_Func_surface_get_width, {s})), Number(Call(g_Func_surface_get_height, {s}))};
        UserEvent(q, 1);
        after = Read(q);
    });
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(surface, (std::vector<double>{kLine * 22, before.h}));
    EXPECT_EQ(after.cancelX, before.x + kLine * 22 - 5 - kButtonW);
}

// Clicks play through the gesture dispatcher; a click on the close box
// answers (and so ends) the window, one beside it does nothing. The box is
// (x + w - 26 .. x + w, y .. y + 26), edges included.
TEST(QuestionWindow, TheCloseBoxTestIncludesItsFourEdges) {
    struct Case {
        const char* name;
        double dx, dy;  // from the box's top-left corner
        bool closes;
    } const cases[] = {
        {"top-left corner", 0, 0, true},    {"bottom-right corner", kMid, kMid, true}, {"right edge", kMid, 10, true},
        {"left of the box", -1, 10, false}, {"below the box", 10, kMid + 1, false},    {"middle", 13, 13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double windows = -1;
        Harness_Run(kFonts, [&](const HarnessFrames&) {
            const ZVRValue q = Question("update");
            PlaceWindow(q, 300, 200, 1);
            Pointer pointer;
            pointer.Click(300 + FieldNumber(q, "w") - kMid + c.dx, 200 + c.dy);
            windows = Count(kQuestion);
        });
        EXPECT_EQ(windows, c.closes ? 0 : 1);
    }
}

struct Dragged {
    double dx, dy, okDx, okDy;
};

// Drags the window placed at (300, 200) from the press point by (dx, dy).
Dragged DragFrom(double px, double py, double dx, double dy, double* x = nullptr, double* y = nullptr) {
    Dragged d{};
    Harness_Run(kFonts, [&](const HarnessFrames&) {
        const ZVRValue q = Question("update");
        PlaceWindow(q, 300, 200, 1);
        const ZVRValue ok = Field(q, "button_0");
        const double okX = FieldNumber(ok, "x"), okY = FieldNumber(ok, "y");
        Pointer pointer;
        pointer.Drag(300 + px, 200 + py, dx, dy);
        d = {FieldNumber(q, "x") - 300, FieldNumber(q, "y") - 200, FieldNumber(ok, "x") - okX,
             FieldNumber(ok, "y") - okY};
        if (x) *x = FieldNumber(q, "x");
        if (y) *y = FieldNumber(q, "y");
    });
    return d;
}

TEST(QuestionWindow, ADragOnTheTitleStripMovesTheWindowAndItsButtons) {
    const Dragged d = DragFrom(50, 10, 120, 60);
    EXPECT_EQ(d.dx, 120);
    EXPECT_EQ(d.dy, 60);
    EXPECT_EQ(d.okDx, 120);
    EXPECT_EQ(d.okDy, 60);
}

TEST(QuestionWindow, ADragOnTheCloseBoxOrTheBodyLeavesItWhereItIs) {
    const Dragged box = DragFrom(kLine * 20 - 5, 5, 120, 60);
    const Dragged body = DragFrom(50, kMid + 20, 120, 60);
    EXPECT_EQ(box.dx, 0);
    EXPECT_EQ(box.dy, 0);
    EXPECT_EQ(body.dx, 0);
    EXPECT_EQ(body.dy, 0);
}

// 60 px stay on screen across; the top stops at a text line from the top
// and a title bar from the bottom.
TEST(QuestionWindow, ADraggedWindowIsClampedToTheRoom) {
    const double w = kLine * 20;
    double x = 0, y = 0;
    // Grabbed at the strip's right end and pulled to the room's left edge.
    DragFrom(w - kMid - 1, kMid, -(300 + w - kMid - 1), -(200 + kMid), &x, &y);
    EXPECT_EQ(x, 60 - w);
    EXPECT_EQ(y, kLine);
    // Grabbed at the strip's left end and pulled to the far corner.
    double roomW = 0, roomH = 0;
    Harness_Run(kFonts, [&](const HarnessFrames&) {
        roomW = Number(BuiltinVariable("room_width"));
        roomH = Number(BuiltinVariable("room_height"));
    });
    DragFrom(0, 0, roomW - 1 - 300, roomH - 1 - 200, &x, &y);
    EXPECT_EQ(x, roomW - 60);
    EXPECT_EQ(y, roomH - kMid);
}

}  // namespace QuestionWindowTestLocal
}  // namespace
