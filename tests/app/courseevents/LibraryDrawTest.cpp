// The library's pictures, drawn headless through the harness and written
// as PNG files: the Import page's table while loading and loaded (sorted by
// "Downloads", one row picked, another under the pointer), and the course
// preview empty and with one row open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/courseevents/LibraryScene.h"
#include "tests/app/harness/HarnessFrame.h"

namespace {

using namespace librarytest;

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};
Rect RectOf(const ZVRValue& i) {
    return {FieldNumber(i, "x"), FieldNumber(i, "y"), FieldNumber(i, "w"), FieldNumber(i, "h")};
}
HarnessBox Box(double x1, double y1, double x2, double y2) {
    return {int(std::ceil(x1)), int(std::ceil(y1)), int(std::floor(x2)), int(std::floor(y2))};
}
uint32_t Colour(const char* global) { return uint32_t(Number(Global(global))); }
uint32_t Merge(double strength) {
    return uint32_t(Number(Call(g_Func_merge_colour, {Global("primary"), Global("accent"), Num(strength)})));
}
// Each channel within `tolerance` of the other's.
bool Near(std::optional<uint32_t> a, uint32_t b, int tolerance = 1) {
    if (!a) return false;
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((*a >> shift) & 255) - int((b >> shift) & 255)) > tolerance) return false;
    return true;
}

// The course room entered on a new course, which opens on the Import page
// and asks for the library list (recorded, unanswered).
void ImportPage(const HarnessFrames& frames) {
    SignInAnn();
    Put(Controller(), "new_course", Bool(true));
    MakeOpenCourse(Rows({}), 46000, 46030);
    Builtin("room_goto", {Num(kRoomCourseEditor)});
    frames(3);
}

TEST(LibraryDrawing, TheTableWhileLoading) {
    HarnessFrame frame;
    Rect t;
    uint32_t primary = 0;
    std::string png;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        ImportPage(frames);
        const ZVRValue table = First(kDataViewer);
        ASSERT_EQ(Number(Field(table, "ds_grid_library")), -1);
        t = RectOf(table);
        primary = Colour("primary");
        frame = Harness_Frame();
        png = frame.SavePNG("library_loading");
    });
    ASSERT_FALSE(png.empty());
    ASSERT_GT(t.h, 0);
    const double cx = t.x + t.w / 2, cy = t.y + t.h / 2;
    // Inside the frame: the spinner and "Loading..." around the centre only.
    const auto ink = frame.BoundingBox(Box(t.x + 2, t.y + 1, t.x + t.w - 2, t.y + t.h - 2), primary);
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->x1, cx - 128);
    EXPECT_LE(ink->x2, cx + 128);
    EXPECT_GE(ink->y1, cy - 128);
    EXPECT_LE(ink->y2, cy + 128);
    // The spinner's accent reaches beyond the text's lines.
    EXPECT_LT(ink->y1, cy - 20);
    EXPECT_GT(ink->y2, cy + 20);
    // No header while loading: the band above the rows is empty.
    const std::optional<uint32_t> band = frame.At(t.x + 3, t.y - kLine / 2);
    ASSERT_TRUE(band);
    EXPECT_FALSE(frame.BoundingBox(Box(t.x + 2, t.y - kLine + 1, t.x + t.w - 2, t.y - 2), *band));
}

TEST(LibraryDrawing, TheLoadedTableSortedPickedAndHovered) {
    HarnessFrame frame;
    Rect t;
    std::vector<double> widths;
    uint32_t primary = 0, picked = 0, hovered = 0, sorted = 0, plainHeader = 0;
    std::string png;
    std::vector<std::string> shown;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        ImportPage(frames);
        const ZVRValue table = First(kDataViewer);
        for (const HarnessRequest& r : Harness_Requests())
            if (r.body.rfind("action=get_library", 0) == 0)
                Harness_Answer(r.id, {200, 0,
                                      "LIBRARY:CONTENTS:" + LibraryList({{"Algebra", 9, "ann@x.org", "a.course", ""},
                                                                         {"Biology", 10, "bo@x.org", "b.course", ""},
                                                                         {"Chemistry", 3, "cy@x.org", "c.course", ""},
                                                                         {"Drama", 0, "di@x.org", "d.course", ""}})});
        frames(2);
        t = RectOf(table);
        const ZVRValue w = Field(table, "columns_width");
        for (int i = 0; i < Length(w); ++i) widths.push_back(Number(Element(w, i)));
        // "Downloads" ascending: Drama 0, Chemistry 3, Algebra 9, Biology 10.
        Harness_Act("[{\"pointer\": [" + std::to_string(t.x + widths[0] + 3) + ", " + std::to_string(t.y - kLine / 2) +
                    "]}, {\"steps\": 1}]");
        UserEvent(table, 11);
        shown = Shown(table, 0);
        Put(table, "selection_id_text", Text("c.course"));  // row 1
        Put(table, "update", Bool(true));
        // The pointer over row 2.
        Harness_Act("[{\"pointer\": [" + std::to_string(t.x + 40) + ", " + std::to_string(t.y + kLine * 2.5) +
                    "]}, {\"steps\": 2}]");
        const double alpha = Number(Global("alpha_highlight"));
        primary = Colour("primary");
        picked = Merge(alpha * 2);
        hovered = Merge(alpha);
        sorted = Merge(alpha * 3);
        plainHeader = Merge(alpha);
        frame = Harness_Frame();
        png = frame.SavePNG("library_table");
    });
    ASSERT_FALSE(png.empty());
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(shown, (std::vector<std::string>{"Drama", "Chemistry", "Algebra", "Biology"}));
    const auto rowPixel = [&](int r) { return frame.At(t.x + 2, t.y + kLine * r + kLine / 2); };
    EXPECT_TRUE(Near(rowPixel(0), primary, 0));
    EXPECT_TRUE(Near(rowPixel(1), picked));
    EXPECT_TRUE(Near(rowPixel(2), hovered));
    EXPECT_TRUE(Near(rowPixel(3), primary, 0));
    // The sorted header three times as strong as the others.
    const double cx1 = t.x + widths[0], cx2 = cx1 + widths[1];
    const std::optional<uint32_t> course = frame.At(t.x + 3, t.y - kLine + 3);
    const std::optional<uint32_t> downloads = frame.At(cx1 + 3, t.y - kLine + 3);
    EXPECT_TRUE(Near(course, plainHeader, 2)) << std::hex << course.value_or(0);
    EXPECT_TRUE(Near(downloads, sorted, 2)) << std::hex << downloads.value_or(0);
    // The sort arrow lies inside the "Downloads" cell, pointing up.
    ASSERT_TRUE(downloads);
    const auto arrow = frame.BoundingBox(Box(cx2 - kLine, t.y - kLine + 1, cx2 - 2, t.y - 2), *downloads);
    ASSERT_TRUE(arrow);
    EXPECT_GT(arrow->x1, cx1);
    EXPECT_LT(arrow->x2, cx2);
    EXPECT_GT(arrow->y1, t.y - kLine);
    EXPECT_LT(arrow->y2, t.y);
    int top = 0, bottom = 0;
    for (int x = arrow->x1; x <= arrow->x2; ++x) {
        top += frame.At(x, arrow->y1) != downloads;
        bottom += frame.At(x, arrow->y2) != downloads;
    }
    EXPECT_LT(top, bottom) << "an ascending column's arrow points up";
}

TEST(LibraryDrawing, ThePreviewEmptyAndWithARowOpen) {
    HarnessFrame frame;
    Rect empty, full;
    double ih = 0;
    uint32_t primary = 0;
    std::string png;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        OpenCourse(frames, Rows({}));
        const ZVRValue a = Make(kCoursePreview), b = Make(kCoursePreview);
        for (const auto& [p, x] : {std::pair{a, 40.0}, std::pair{b, 400.0}}) {
            Put(p, "x", Num(x));
            Put(p, "y", Num(100));
            Put(p, "w", Num(300));
            Put(p, "h", Num(300));
        }
        const std::string tasks = TextOf(ListText({Text("one two"), Text("one more")}));
        Put(b, "library_download",
            Text(CourseFile(
                     "Course", "",
                     {StoredRow("First", "one line", 30, 46001, 2, tasks), StoredRow("Second", "", 10, -1, 0, "")}) +
                 kSeparator));
        UserEvent(b, 0);
        ih = FieldNumber(b, "item_height");
        Harness_Act("[{\"pointer\": [" + std::to_string(400 + 300 - ih / 2) + ", " + std::to_string(100 + ih / 2) +
                    "]}, {\"steps\": 1}]");
        UserEvent(b, 11);
        Harness_Act(R"([{"pointer": [5, 5]}, {"steps": 2}])");
        empty = RectOf(a);
        full = RectOf(b);
        primary = Colour("primary");
        frame = Harness_Frame();
        png = frame.SavePNG("course_preview");
    });
    ASSERT_FALSE(png.empty());
    // The empty preview's text is centred on it.
    const auto title =
        frame.BoundingBox(Box(empty.x + 2, empty.y + 2, empty.x + empty.w - 2, empty.y + empty.h - 2), primary);
    ASSERT_TRUE(title);
    EXPECT_NEAR((title->x1 + title->x2 + 1) / 2.0, empty.x + std::floor(empty.w / 2), 1.0);
    // (Vertically the ink sits as the font's ascent and descent put it in its line.)
    EXPECT_NEAR((title->y1 + title->y2 + 1) / 2.0, empty.y + std::floor(empty.h / 2), kLine / 2);
    // The open row's task lines start 15 px right of its body text (5).
    const double body = full.y + ih + 5;
    const auto line = [&](int k) {
        // The middle of the line: glyphs of the lines above and below stay out.
        return frame.BoundingBox(
            Box(full.x + 1, body + kLine * k + 4, full.x + full.w - ih - 1, body + kLine * (k + 1) - 4), primary);
    };
    const auto description = line(0), task = line(5);
    ASSERT_TRUE(description);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->x1 - description->x1, 10);
}

}  // namespace
