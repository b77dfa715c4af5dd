// The Generate page's pictures, drawn headless and written as PNG: the type
// editor with two types (its bands, the counters' labels, the red "Delete
// type", the add button's icon below the last type, the info icon beside
// "Type 1", nothing outside the panel) and the preview with three types,
// collapsed and expanded (the item's own type box filled at three times
// the highlight's opacity, the others not).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/generator/TypeEditorScene.h"

namespace {

using namespace typeeditortest;

int RedPixels(const HarnessFrame& frame, const Rect& r) {
    int red = 0;
    for (int y = int(r.y1); y <= int(r.y2); ++y)
        for (int x = int(r.x1); x <= int(r.x2); ++x) red += Reddish(frame.At(x, y).value_or(0)) ? 1 : 0;
    return red;
}
std::optional<HarnessBox> Ink(const HarnessFrame& frame, double x1, double y1, double x2, double y2, double bg) {
    return frame.BoundingBox({int(x1), int(y1), int(x2), int(y2)}, uint32_t(bg));
}
// The room's pixels in the rectangle, row by row.
std::vector<uint32_t> Pixels(const HarnessFrame& frame, int x1, int y1, int x2, int y2) {
    std::vector<uint32_t> out;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) out.push_back(frame.At(x, y).value_or(0));
    return out;
}

TEST(TypeEditorDraw, TwoTypesArePaintedWithTheirBandsAndButtons) {
    uint32_t band = 0, bandWanted = 0;
    int deleteRed = 0;
    std::optional<HarnessBox> icon, title, info;
    double lastTypeEnd = 0, infoX = 0, bandBottom = 0;
    bool frameEdgesKept = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        PointerAt(1010, 750);
        LoadTypes(editor, {{"Quiz <basic,1,n,1>", "Short quiz", {"Read", "Answer"}, 45, 2},
                           {"Lab <basic,1,A,1>", "", {""}, 60, 0}});
        frames(3);
        const HarnessFrame shot = Shot("type_editor");
        const double x = FieldNumber(editor, "x"), y = FieldNumber(editor, "y"), w = FieldNumber(editor, "w");
        const double h = FieldNumber(editor, "h"), mid = Number(Global("height_mid"));
        const double primary = Number(Global("primary")), accent = Number(Global("accent"));
        bandBottom = y + mid;

        bandWanted = Merge(accent, kWhite, 0.25);
        band = *shot.At(x + 10, y + mid / 2);
        deleteRed = RedPixels(shot, DeleteArea(editor, 0)) + RedPixels(shot, DeleteArea(editor, 1));

        // The add icon sits in the button left of its text, below the last type.
        const Rect add = AddButton(editor);
        const double s = TextWidth(" Add another recurring assignment type");
        const double buttonColour = Merge(primary, accent, Number(Global("alpha_highlight")));
        icon = Ink(shot, add.x1 + 1, add.y1 + 1, x + (w - s) / 2 + mid / 2 - 1, add.y2 - 1, buttonColour);
        lastTypeEnd = DeleteArea(editor, 1).y2;

        // "Type 1" centred in its band; the info icon right of it.
        const double centre = x + w / 2, half = TextWidth("Type 1") / 2;
        title = Ink(shot, centre - half - 3, y + 1, centre + half + 2, bandBottom - 1, bandWanted);
        info = Ink(shot, centre + half + 3, y + 1, x + w - 1, bandBottom - 1, bandWanted);
        infoX = FieldNumber(Field(Tabs(), "assignment_type_info_id"), "x");
        EXPECT_NEAR(FieldNumber(Field(Tabs(), "assignment_type_info_id"), "y"),
                    y + (mid - Number(Builtin("sprite_get_width", {Num(kSpriteInfo)}))) / 2, 1);

        // Scrolled to its end the content lies above the panel's top edge,
        // yet the frame around the panel is as before.
        const std::vector<uint32_t> above = Pixels(shot, int(x), int(y - 4), int(x + w), int(y - 1));
        const std::vector<uint32_t> below = Pixels(shot, int(x), int(y + h + 2), int(x + w), int(y + h + 5));
        Put(editor, "h", Num(200));
        Put(editor, "draw_y_offset", Num(-1e6));
        frames(2);
        const HarnessFrame scrolled = Shot("type_editor_scrolled");
        EXPECT_LT(FieldNumber(editor, "draw_y_offset"), -100);
        const std::vector<uint32_t> belowNow = Pixels(scrolled, int(x), int(y + h + 2), int(x + w), int(y + h + 5));
        const std::vector<uint32_t> aboveNow = Pixels(scrolled, int(x), int(y - 4), int(x + w), int(y - 1));
        frameEdgesKept = aboveNow == above && belowNow == below;
    });
    EXPECT_TRUE(Near(band, bandWanted)) << std::hex << band << " wanted " << bandWanted;
    EXPECT_GT(deleteRed, 20);
    ASSERT_TRUE(icon.has_value());
    EXPECT_GT(icon->y1, lastTypeEnd);
    ASSERT_TRUE(title.has_value());
    ASSERT_TRUE(info.has_value());
    EXPECT_GT(info->x1, title->x2);
    EXPECT_GE(info->x1, int(infoX));
    EXPECT_LE(info->y2, int(bandBottom));
    EXPECT_TRUE(frameEdgesKept) << "drawing outside the panel";
}

// The preview of three types, collapsed and expanded; item 0 is of the
// first type, whose box is filled at three times the highlight's opacity.
TEST(TypeEditorDraw, ThePreviewIsPaintedCollapsedAndExpanded) {
    // Each box read in the list's surface (what the list painted) and on the
    // screen: the surface is shown blended with the page behind it.
    struct Shown {
        uint32_t own = 0, other = 0, ownOnScreen = 0;
    };
    Shown collapsed, expanded;
    uint32_t ownWanted = 0, primary = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        PointerAt(1010, 750);
        LoadTypes(editor, {{"Quiz <basic,1,n,1>", "Chapter <basic,1,n,1>", {"Read <range,1,5>", "Answer"}, 45, 2},
                           {"Lab <basic,1,A,1>", "", {""}, 60, 0},
                           {"Test <basic,1,n,1>", "Covers all", {"Revise"}, 90, 5}});
        frames(1);
        const ZVRValue preview = PreviewOf();
        Put(preview, "indent", Array({Num(0), Num(1), Num(2), Num(0), Num(1), Num(2)}));
        UserEvent(preview, 0);
        frames(2);
        const double x = FieldNumber(preview, "x"), y = FieldNumber(preview, "y"), w = FieldNumber(preview, "w");
        const double box = kLine - 4;
        primary = uint32_t(Number(Global("primary")));
        ownWanted = Merge(primary, Number(Global("accent")), 3 * Number(Global("alpha_highlight")));
        // Collapsed: item 0's boxes 1, 2, 3 end 4 px apart from the right.
        auto painted = [&](double rx, double ry) {
            return uint32_t(Number(Builtin("surface_getpixel", {Field(preview, "surface"), Num(rx - x), Num(ry - y)})));
        };
        HarnessFrame shot = Shot("generator_preview_collapsed");
        const double right3 = x + w - 4, right1 = right3 - 2 * (kLine + 2);
        collapsed = {painted(right1 - box + 2, y + 4), painted(right3 - box + 2, y + 4),
                     *shot.At(right1 - box + 2, y + 4)};
        Put(preview, "collapse", Bool(false));
        Put(preview, "update", Bool(true));
        frames(2);
        shot = Shot("generator_preview_expanded");
        // Expanded: a column, type 1 at the top, 4 px between boxes.
        const double left = x + w - 4 - box;
        expanded = {painted(left + 2, y + 4), painted(left + 2, y + 4 + 2 * (box + 4)), *shot.At(left + 2, y + 4)};
    });
    EXPECT_TRUE(Near(collapsed.own, ownWanted)) << std::hex << collapsed.own << " wanted " << ownWanted;
    EXPECT_EQ(collapsed.other, primary);
    EXPECT_NE(collapsed.ownOnScreen, primary);
    EXPECT_TRUE(Near(expanded.own, ownWanted)) << std::hex << expanded.own << " wanted " << ownWanted;
    EXPECT_EQ(expanded.other, primary);
    EXPECT_NE(expanded.ownOnScreen, primary);
}

}  // namespace

namespace {

using namespace typeeditortest;

// An open chip menu lies over the other chips, whatever their order: the
// description's chip under the name chip's open menu is hidden by it.
TEST(TypeEditorDraw, AnOpenChipMenuIsDrawnOverTheOtherChips) {
    uint32_t seen = 0, menu = 0, chipOwn = 0;
    bool overlapped = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        PointerAt(1010, 750);
        LoadTypes(editor, {{"Quiz", "Ch <basic,1,n,1>", {""}, 30, 1}});
        frames(1);
        // The name's chip made after the description's, so that the chips
        // are visited name first: drawn in that order the description's
        // chip would cover the name's open menu.
        const ZVRValue name = Widget(editor, 0, 0);
        Put(name, "text_actual",
            RunScript(ktl_Script_sc_convert_to_smart_text, InstanceOf(name), {name, Text("Quiz <basic,1,n,1>")}));
        Put(name, "change", Bool(true));
        frames(2);
        ZVRValue nameChip, descriptionChip;
        int nameOrder = -1, descriptionOrder = -1;
        for (int k = 0; k < int(Count(kSmartText)); ++k) {
            const ZVRValue chip = Builtin("instance_find", {Num(kSmartText), Num(k)});
            const double parent = FieldNumber(chip, "parent");
            if (parent == Number(Widget(editor, 0, 0))) nameChip = chip, nameOrder = k;
            if (parent == Number(Widget(editor, 0, 1))) descriptionChip = chip, descriptionOrder = k;
        }
        ASSERT_TRUE(InstanceOf(nameChip) && InstanceOf(descriptionChip));
        ASSERT_LT(nameOrder, descriptionOrder);
        // Opened as a click on it opens it.
        Put(nameChip, "dropdown", Bool(true));
        UserEvent(nameChip, 0);
        frames(2);
        Shot("type_editor_chip_menu");
        const double dx = FieldNumber(descriptionChip, "x"), dy = FieldNumber(descriptionChip, "y");
        const double cx = FieldNumber(nameChip, "x"), cy = FieldNumber(nameChip, "y");
        // A point of the description's chip that the open menu covers.
        const double px = std::max(dx, cx) + 3, py = std::max(dy, cy + FieldNumber(nameChip, "h")) + 3;
        overlapped = px < cx + FieldNumber(nameChip, "w_total") && py < cy + FieldNumber(nameChip, "h_total") &&
                     px < dx + FieldNumber(descriptionChip, "w") && py < dy + FieldNumber(descriptionChip, "h");
        seen = *Harness_Frame().At(px, py);
        menu = uint32_t(Number(Builtin("surface_getpixel", {Field(nameChip, "surface"), Num(px - cx), Num(py - cy)})));
        chipOwn = uint32_t(
            Number(Builtin("surface_getpixel", {Field(descriptionChip, "surface"), Num(px - dx), Num(py - dy)})));
    });
    ASSERT_TRUE(overlapped);
    ASSERT_NE(menu, chipOwn);
    EXPECT_TRUE(Near(seen, menu)) << std::hex << seen << " menu " << menu << " chip " << chipOwn;
}

// In a panel narrower than the add button's text, the text wraps inside the
// panel: the button's ink (its icon and text) keeps off both of the panel's
// edges instead of being cut by them.
TEST(TypeEditorDraw, TheAddButtonsTextWrapsInANarrowPanel) {
    std::optional<HarnessBox> ink;
    double x = 0, w = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        PointerAt(1010, 750);
        Put(editor, "w", Num(TextWidth(" Add another recurring assignment type") * 0.6));
        Put(editor, "update", Num(1));
        frames(2);
        const HarnessFrame shot = Shot("type_editor_narrow");
        x = FieldNumber(editor, "x"), w = FieldNumber(editor, "w");
        const Rect add = AddButton(editor);
        const double buttonColour =
            Merge(Number(Global("primary")), Number(Global("accent")), Number(Global("alpha_highlight")));
        // Inside the panel's outline.
        ink = Ink(shot, x + 1, add.y1 + 1, x + w - 2, add.y2 - 1, buttonColour);
    });
    ASSERT_TRUE(ink.has_value());
    EXPECT_GE(ink->x1, x + 3) << "cut at the panel's left edge";
    EXPECT_LE(ink->x2, x + w - 4) << "cut at the panel's right edge";
}

// A new size of the panel gives its surface the same size at the next
// redraw.
TEST(TypeEditorDraw, AResizedPanelIsRedrawnAtItsNewSize) {
    double surfaceW = 0, surfaceH = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        Put(editor, "w", Num(321.5));
        Put(editor, "h", Num(233));
        frames(1);
        surfaceW = Number(Builtin("surface_get_width", {Field(editor, "surface")}));
        surfaceH = Number(Builtin("surface_get_height", {Field(editor, "surface")}));
    });
    EXPECT_EQ(surfaceW, 321);
    EXPECT_EQ(surfaceH, 233);
}

}  // namespace

namespace {

using namespace typeeditortest;

// "Delete type" under the pointer is lit red at the highlight's opacity.
TEST(TypeEditorDraw, DeleteTypeIsLitRedUnderThePointer) {
    uint32_t away = 0, under = 0, primary = 0, lit = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        PointerAt(1010, 750);
        frames(1);
        const Rect area = DeleteArea(editor, 0);
        // A pixel of the area left of the text, read in the panel's surface.
        auto painted = [&] {
            return uint32_t(Number(
                Builtin("surface_getpixel", {Field(editor, "surface"), Num(area.x1 + 2 - FieldNumber(editor, "x")),
                                             Num(area.y1 + 2 - FieldNumber(editor, "y"))})));
        };
        away = painted();
        PointerAt(area.cx(), area.cy());
        frames(1);
        under = painted();
        primary = uint32_t(Number(Global("primary")));
        lit = Merge(primary, kRed, Number(Global("alpha_highlight")));
    });
    EXPECT_EQ(away, primary);
    EXPECT_TRUE(Near(under, lit)) << std::hex << under << " wanted " << lit;
}

}  // namespace
