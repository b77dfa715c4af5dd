// The generator preview as drawn on the Generate page: items collapsed to
// a line or expanded to their measured height, the numbered type boxes
// (1 ... n from the left in a collapsed row; a column, or rows of two past
// five types, when expanded) that give an item another type, the item's
// own box that takes nothing, the mark weight 0 read as not graded, and
// the scroll offset corrected after the list shrank.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/generator/TypeEditorScene.h"

namespace {

using namespace typeeditortest;

constexpr double kBox = kLine - 4;

struct Place {
    double x, y, w, h;
};
Place PlaceOf(const ZVRValue& preview) {
    return {FieldNumber(preview, "x"), FieldNumber(preview, "y"), FieldNumber(preview, "w"), FieldNumber(preview, "h")};
}

// The types' patterns loaded into the editor, the preview given `count`
// items of the types in `indent` and built.
ZVRValue PreviewWith(const HarnessFrames& frames, const std::vector<TypeRow>& types, const std::vector<double>& indent,
                     bool collapse) {
    const ZVRValue editor = GeneratePage(frames);
    PointerAt(1010, 750);
    LoadTypes(editor, types);
    frames(1);
    const ZVRValue preview = PreviewOf();
    ZVRValue kinds = Array({});
    for (size_t i = 0; i < indent.size(); ++i) SetElement(kinds, int(i), Num(indent[i]));
    Put(preview, "indent", kinds);
    Put(preview, "item_count", Num(double(indent.size())));
    Put(preview, "collapse", Bool(collapse));
    UserEvent(preview, 0);
    frames(2);
    return preview;
}
std::vector<TypeRow> Lettered(int n) {
    std::vector<TypeRow> types;
    for (int t = 0; t < n; ++t) types.push_back({std::string(1, char('A' + t)) + "<basic,1,n,1>", "", {""}, 30, 1});
    return types;
}
std::vector<double> Indent(const ZVRValue& preview) {
    std::vector<double> out;
    for (int i = 0; i < Length(Field(preview, "indent")); ++i)
        out.push_back(Number(Element(Field(preview, "indent"), i)));
    return out;
}
std::vector<std::string> ItemNames(const ZVRValue& preview) {
    std::vector<std::string> out;
    const ZVRValue list = Field(preview, "list");
    for (int i = 0; i < Length(list); ++i) out.push_back(TextOf(Element(Element(list, i), 0)));
    return out;
}

// The centre of type k's box in collapsed item i (room coordinates).
std::pair<double, double> CollapsedBox(const ZVRValue& preview, int i, int k) {
    const Place p = PlaceOf(preview);
    const int tiers = int(FieldNumber(preview, "tiers"));
    const double right = p.w - 4 - (tiers - 1 - k) * (kLine + 2);
    const double top = FieldNumber(preview, "draw_y_offset") + i * (kLine + 2) + 2;
    return {p.x + right - kBox / 2, p.y + top + kBox / 2};
}
// The top-left corner of type t's box in expanded item 0.
std::pair<double, double> ExpandedBoxCorner(const ZVRValue& preview, int t) {
    const Place p = PlaceOf(preview);
    const int tiers = int(FieldNumber(preview, "tiers"));
    const double cur = FieldNumber(preview, "draw_y_offset");
    if (tiers <= 5) return {p.x + p.w - 4 - kBox, p.y + cur + 2 + t * (kBox + 4)};
    const double bx = p.w - 4 - kBox - (t % 2 == 0 ? kBox + 4 : 0);
    return {p.x + bx, p.y + cur + 2 + (t / 2) * (kBox + 4)};
}

TEST(PreviewDraw, ItemsTakeALineOrTheirMeasuredHeight) {
    double collapsed = 0, expanded = 0, heights = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = PreviewWith(frames, Lettered(3), {0, 1, 2, 1, 0, 2}, true);
        collapsed = FieldNumber(preview, "surface_total_h");
        Put(preview, "collapse", Bool(false));
        Put(preview, "update", Bool(true));
        frames(1);
        expanded = FieldNumber(preview, "surface_total_h");
        for (int i = 0; i < 6; ++i) heights += Number(Element(Field(preview, "list_h"), i));
    });
    EXPECT_EQ(collapsed, 6 * (kLine + 2));
    EXPECT_GT(heights, 6 * 4 * kLine);
    EXPECT_EQ(expanded, heights + 6 * 2);
}

// Collapsed, the boxes read 1, 2, 3 from the left: the box nearest the
// right edge is the third type. A click gives the item that type.
TEST(PreviewDraw, CollapsedBoxesReadOneToThreeFromTheLeft) {
    std::vector<double> types;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = PreviewWith(frames, Lettered(3), {1, 0, 0}, true);
        for (int k : {2, 0, 1}) {
            const auto [x, y] = CollapsedBox(preview, 0, k);
            ClickAt(x, y);
            types.push_back(Indent(preview)[0]);
        }
    });
    EXPECT_EQ(types, (std::vector<double>{2, 0, 1}));
}

// Expanded with six types, the boxes stand in rows of two: (1, 2), (3, 4),
// (5, 6), the odd type on the left.
TEST(PreviewDraw, SixTypesExpandedStandInRowsOfTwo) {
    std::vector<double> types;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = PreviewWith(frames, Lettered(6), {0, 0}, false);
        for (int t : {1, 2, 3, 4, 5, 0}) {
            const auto [x, y] = ExpandedBoxCorner(preview, t);
            ClickAt(x + kBox / 2, y + kBox / 2);
            types.push_back(Indent(preview)[0]);
        }
    });
    EXPECT_EQ(types, (std::vector<double>{1, 2, 3, 4, 5, 0}));
}

// A click on box 2 of item 5 gives it the second type and numbers the
// items again; a click on the item's own box changes nothing.
TEST(PreviewDraw, ABoxClickReassignsTheItemAndRebuilds) {
    std::vector<double> indent, ownClicked;
    std::vector<std::string> names, namesAfterOwn;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = PreviewWith(frames, Lettered(3), std::vector<double>(8, 0), true);
        const auto [x, y] = CollapsedBox(preview, 5, 1);
        ClickAt(x, y);
        indent = Indent(preview);
        names = ItemNames(preview);
        ClickAt(x, y);
        ownClicked = Indent(preview);
        namesAfterOwn = ItemNames(preview);
    });
    EXPECT_EQ(indent, (std::vector<double>{0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(names, (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5", "B1", "A6", "A7"}));
    EXPECT_EQ(ownClicked, indent);
    EXPECT_EQ(namesAfterOwn, names);
}

// Under the pointer another type's box lights; the item's own box stays
// as it is.
TEST(PreviewDraw, TheItemsOwnBoxDoesNotHover) {
    uint32_t ownAway = 0, ownUnder = 0, otherAway = 0, otherUnder = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = PreviewWith(frames, Lettered(3), {0, 0}, true);
        const auto own = CollapsedBox(preview, 0, 0), other = CollapsedBox(preview, 0, 2);
        // A pixel of each box's fill, away from its number.
        const double inset = kBox / 2 - 2;
        auto read = [&](std::pair<double, double> box) {
            return *Harness_Frame().At(box.first - inset, box.second - inset);
        };
        PointerAt(own.first, own.second + kLine + 2);  // the next row: both boxes away
        frames(1);
        ownAway = read(own), otherAway = read(other);
        PointerAt(own.first, own.second);
        frames(1);
        ownUnder = read(own);
        PointerAt(other.first, other.second);
        frames(1);
        otherUnder = read(other);
    });
    EXPECT_EQ(ownUnder, ownAway);
    EXPECT_NE(otherUnder, otherAway);
}

// The mark weight 0 reads "Mark weight: Not graded"; another weight is
// shown as its text.
TEST(PreviewDraw, AZeroWeightIsShownAsNotGraded) {
    struct Case {
        double weight;
        std::string text;
    };
    for (const Case& c : {Case{0, "Mark weight: Not graded"}, Case{2, "Mark weight: 2"}}) {
        double inkWidth = -1, textWidth = 0;
        std::string stored;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue preview = PreviewWith(frames, {{"A", "", {""}, 30, c.weight}}, {0}, false);
            stored = TextOf(Element(Element(Field(preview, "list"), 0), 4));
            const Place p = PlaceOf(preview);
            // Name, description, "Tasks:" with its blank task, minutes: the
            // weight is the sixth line.
            const HarnessBox line{int(p.x + 2), int(p.y + 5 * kLine + 1), int(p.x + p.w - 3 * kLine),
                                  int(p.y + 6 * kLine - 1)};
            const std::optional<HarnessBox> ink =
                Harness_Frame().BoundingBox(line, uint32_t(Number(Global("primary"))));
            if (ink) inkWidth = ink->x2 - ink->x1 + 1;
            textWidth = TextWidth(c.text);
        });
        EXPECT_NEAR(inkWidth, textWidth, 3) << c.text << " (stored " << stored << ")";
    }
}

// A list that shrinks while scrolled to its end is drawn once more at the
// corrected offset, then no more.
TEST(PreviewDraw, AShrunkListIsClampedAndDrawnAgain) {
    double scrolled = 0, lowest = 0, corrected = -1;
    bool again = false, after = true;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = PreviewWith(frames, Lettered(2), std::vector<double>(20, 0), false);
        Put(preview, "draw_y_offset", Num(-1e6));
        Put(preview, "update", Bool(true));
        frames(2);
        scrolled = FieldNumber(preview, "draw_y_offset");
        lowest = FieldNumber(preview, "h") - FieldNumber(preview, "surface_total_h");
        Put(preview, "item_count", Num(2));
        UserEvent(preview, 0);
        frames(1);
        corrected = FieldNumber(preview, "draw_y_offset");
        again = Truthy(Field(preview, "update"));
        frames(1);
        after = Truthy(Field(preview, "update"));
    });
    EXPECT_LT(lowest, 0);
    EXPECT_EQ(scrolled, lowest);
    EXPECT_EQ(corrected, 0);
    EXPECT_TRUE(again);
    EXPECT_FALSE(after);
}

}  // namespace
