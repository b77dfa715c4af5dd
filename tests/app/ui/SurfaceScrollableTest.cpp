// The scrollable panel in running frames, its content drawn by the
// back-on-track list over stand-in rows of a known height (bare instances
// without a checklist, each `height_mid` + 5 tall and 1 apart): when it
// redraws, its scroll bar's life, the offset clamp, resizing, the alarm of
// the back-on-track room, what Destroy frees, a failing redraw, and its
// picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "tests/app/ui/Widgets.h"

namespace {
namespace SurfaceScrollableTestLocal {

using json = nlohmann::json;
using namespace widgettest;
using tovarin::rt::Array;
using tovarin::rt::SetElement;

// The panel covers x 100..400 and y 100..400, so a pointer at (150, 150) is over it and one at
// (700, 700) is clear of both the panel and its scroll bar.
constexpr double kX = 100, kY = 100, kW = 300, kH = 300;
// Rows are 95 + 5 = 100 px tall and start 101 px apart. Five of them measure 505 and overflow the
// 300 px panel, while two measure 202 and fit. The tests rely on both cases.
constexpr double kMid = 95, kRow = kMid + 5, kPitch = kRow + 1;
constexpr int kPanelObject = 63, kController = 54;
// The second argument of `ds_exists`, which needs a type because data structures of different
// kinds can share an id.
constexpr double kListType = 2;
constexpr const char* kRecorder = R"({"recorder": true})";

// Sets `height_mid` before the panel exists, so that its first draw already sees the row height
// the tests calculate with. `more` is written last and so overrides the defaults, which is how one
// test gets a width of 0. Nothing is drawn until the caller runs frames.
ZVRValue Panel(const char* version, Fields more = {}, const char* layer = "la_10") {
    tovarin::rt::SetGlobal("height_mid", Num(kMid));
    const ZVRValue panel = Make(kPanelObject, kX, kY, {}, layer);
    SetFields(panel, {{"w", Num(kW)}, {"h", Num(kH)}, {"version", Text(version)}});
    SetFields(panel, more);
    return panel;
}

// `n` rows in the controller's back-on-track list; with a colour, each has a
// picture of that colour as wide as the panel and as tall as the row.
void Rows(int n, double colour = -1) {
    // Each call builds a new array that replaces the controller's list. After `Rows(5)` a call of
    // `Rows(2)` therefore leaves two listed rows, not seven; the five older instances are just no
    // longer listed.
    ZVRValue ids = Array({});
    for (int i = 0; i < n; ++i) {
        // -4 is the runtime's `noone`, which marks the row as having no checklist.
        const ZVRValue row = Make(ObjectNamed("ob_harness_recorder"), 0, 0, {{"h", Num(kRow)}, {"tasks_id", Num(-4)}});
        if (colour >= 0) {
            // The target has to be reset before anything else draws, or later drawing would land
            // on this row's picture instead of the screen.
            const ZVRValue surface = Call(g_Func_surface_create, {Num(kW), Num(kRow)});
            Call(g_Func_surface_set_target, {surface});
            Call(g_Func_draw_clear, {Num(colour)});
            Call(g_Func_surface_reset_target, {});
            SetFields(row, {{"surface", surface}});
        }
        SetElement(ids, i, row);
    }
    // Takes the first controller instance, so one must already exist in the current room. Tests
    // that change rooms call `Rows` after the change.
    const ZVRValue controller = Call(g_Func_instance_find, {Num(kController), Num(0)});
    tovarin::rt::SetInstanceVariable(controller, "list_of_tasks_to_get_back_on_track_ids", ids);
}

bool Exists(const ZVRValue& id) { return Truthy(Call(g_Func_instance_exists, {id})); }

// Counts the panel's redraws: every one targets its surface.
class Redraws {
public:
    // Recording starts here, so create this before the frames whose redraws are to be counted.
    Redraws() : m_spy("surface_set_target", true) {}
    // Compares the recorded arguments with the id of the surface the panel holds now, formatted by
    // the runtime's own `string`. The count is cumulative and never reset. It covers earlier
    // redraws only while the panel keeps the same surface id.
    int Of(const ZVRValue& panel) const {
        const std::string surface = tovarin::rt::TextOf(Call(g_Func_string, {Field(panel, "surface")}));
        return int(std::count(m_spy.Calls().begin(), m_spy.Calls().end(), surface));
    }

private:
    apptest::BuiltinSpy m_spy;
};

TEST(SurfaceScrollable, ItRedrawsWhenAskedOrHoveredAndOnceAfterThePointerLeaves) {
    std::vector<int> counts;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        // The pointer is parked off the panel first, since hovering alone causes a redraw in each
        // frame and would blur the idle counts.
        PointerAt(700, 700);
        Redraws redraws;
        const ZVRValue panel = Panel("nothing to show");
        // Runs `n` frames, then records the running total, so an idle stretch shows up as a
        // repeated number.
        auto after = [&](int n) {
            frames(n);
            counts.push_back(redraws.Of(panel));
        };
        after(1);             // the first frame: 1
        after(3);             // idle
        // Moving the pointer plays a frame of its own. That is why the total goes from 1 to 4
        // although only two more frames are run before it is read.
        PointerAt(150, 150);  // one frame over it: 2
        after(2);             // still over it: 4
        PointerAt(700, 700);  // the frame it leaves in: 5
        after(3);             // idle again
        SetFields(panel, {{"update", ZVRValue::Bool(true)}});
        // Two frames but a single redraw: the panel clears the request once it has painted.
        after(2);  // asked once: 6
        // The clock's refresh: a version that keeps no picture paints: 7
        SetFields(panel, {{"update_if_changed", ZVRValue::Bool(true)}});
        after(2);
    });
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 4, 5, 6, 7}));
}

TEST(SurfaceScrollable, TallerContentMakesAScrollBarBesideItThatGoesWhenTheContentFits) {
    struct Case {
        const char* name;
        double room;
        const char* layer;
    } const cases[] = {{"elsewhere on la_9", 1, "la_9"}, {"in the course editor on la_10", kRoomCourseEditor, "la_10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json bar, after;
        double held = 0;
        Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
            Call(g_Func_room_goto, {Num(c.room)});
            // A room change takes effect only when the running step is over. Rows and panel are
            // made after these frames so that they belong to the new room.
            frames(2);
            Rows(5);
            const ZVRValue panel = Panel("back_on_track");
            frames(2);
            const ZVRValue id = Field(panel, "scrollbar_id");
            bar = {Exists(id),
                   NumberOfField(id, "x"),
                   NumberOfField(id, "y"),
                   NumberOfField(id, "h"),
                   NumberOfField(id, "parent_id") == NumberOfField(panel, "id"),
                   TruthOf(id, "bar_show"),
                   NumberOfField(id, "layer") == Number(Call(g_Func_layer_get_id, {Text(c.layer)})),
                   NumberOfField(panel, "surface_total_h"),
                   NumberOfField(panel, "surface_total_h_new")};
            // With 505 px of content the lowest offset is 300 - 505 = -205, so -100 is valid here.
            // It stops being valid once two rows of 202 px fit the panel.
            SetFields(panel, {{"draw_y_offset", Num(-100)}});
            Rows(2);
            SetFields(panel, {{"update", ZVRValue::Bool(true)}});
            frames(1);
            // The redraw that measured the shorter content clamped with the height before it.
            held = NumberOfField(panel, "draw_y_offset");
            // This second request is what lets the new height count: the redraw before measured
            // 202, and this one clamps with it, which takes the offset from -100 to 0.
            SetFields(panel, {{"update", ZVRValue::Bool(true)}});
            frames(1);
            after = {Exists(id), NumberOfField(panel, "scrollbar_id"), NumberOfField(panel, "draw_y_offset"),
                     NumberOfField(panel, "surface_total_h")};
        });
        EXPECT_EQ(bar, json({true, kX + kW, kY, kH, true, true, true, 5 * kPitch, 5 * kPitch}));
        EXPECT_EQ(held, -100);
        // `scrollbar_id` must go back to -4 along with the bar, so that the panel does not keep
        // the id of a destroyed instance.
        EXPECT_EQ(after, json({false, -4, 0, 2 * kPitch}));
    }
}

// The clamp uses the height measured by the redraw before.
TEST(SurfaceScrollable, AnOffsetPastTheEndIsClampedAtTheNextRedraw) {
    double clamped = 0, untouched = 0;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        Rows(5);
        const ZVRValue panel = Panel("back_on_track");
        // These frames have to come before the offset is written, because the clamp needs a
        // measured height of 505 to work with.
        frames(2);
        SetFields(panel, {{"draw_y_offset", Num(-1000)}});
        // Read before any frame runs: writing the field does not clamp it, only a redraw does. The
        // result is then 300 - 505 = -205.
        untouched = NumberOfField(panel, "draw_y_offset");
        SetFields(panel, {{"update", ZVRValue::Bool(true)}});
        frames(1);
        clamped = NumberOfField(panel, "draw_y_offset");
    });
    EXPECT_EQ(untouched, -1000);
    EXPECT_EQ(clamped, kH - 5 * kPitch);
}

TEST(SurfaceScrollable, ANewSizeResizesTheSurfaceAndRedrawsInThatFrame) {
    json got;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        PointerAt(700, 700);
        Redraws redraws;
        const ZVRValue panel = Panel("nothing to show");
        frames(2);
        const ZVRValue surface = Field(panel, "surface");
        // `update` is left alone on purpose, so the one extra redraw can come only from the change
        // of size.
        SetFields(panel, {{"w", Num(250)}, {"h", Num(120)}});
        frames(1);
        // The surface is resized in place and keeps its id. This also keeps the count valid, as
        // `Redraws` looks for the current id: one redraw at creation and one for the new size.
        got = {redraws.Of(panel), Field(panel, "surface") == surface, Number(Call(g_Func_surface_get_width, {surface})),
               Number(Call(g_Func_surface_get_height, {surface}))};
    });
    EXPECT_EQ(got, json({2, true, 250, 120}));
}

TEST(SurfaceScrollable, InTheBackOnTrackRoomItRedrawsTwoStepsAfterCreation) {
    // Room 1 is the comparison without the alarm. The cast gives both values one type, which a
    // braced list in a range `for` requires.
    for (const double room : {double(kRoomBackOnTrack), 1.0}) {
        SCOPED_TRACE(room);
        int count = 0;
        Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
            Call(g_Func_room_goto, {Num(room)});
            frames(2);
            PointerAt(700, 700);
            Redraws redraws;
            const ZVRValue panel = Panel("nothing to show");
            frames(4);
            count = redraws.Of(panel);
        });
        EXPECT_EQ(count, room == kRoomBackOnTrack ? 2 : 1);
    }
}

// The widgets in both id arrays, the panel's own two lists, its surface and its bar go whatever
// the version is. The lists held inside the rows go only for the version they belong to, and
// "back_on_track" frees neither.
TEST(SurfaceScrollable, DestroyFreesItsListsRowListsWidgetsSurfaceAndScrollBar) {
    struct Case {
        const char* version;
        bool todayFreed, assignmentsFreed;
    } const cases[] = {{"today", true, false}, {"assignments", false, true}, {"back_on_track", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        json got;
        Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
            Rows(5);
            const ZVRValue panel = Panel(c.version);
            auto list = [] { return Call(g_Func_ds_list_create, {}); };
            const ZVRValue todayList = list(), assignmentList = list();
            ZVRValue todayRow = Array({}), assignmentRow = Array({});
            // The position matters: a today row holds its list at index 5 and an assignment row at
            // index 11.
            SetElement(todayRow, 5, todayList);
            SetElement(assignmentRow, 11, assignmentList);
            const ZVRValue widget = Make(ObjectNamed("ob_harness_recorder"), 0, 0);
            const ZVRValue other = Make(ObjectNamed("ob_harness_recorder"), 0, 0);
            SetFields(panel, {{"today_array", Array({todayRow})},
                              {"assignments_array", Array({assignmentRow})},
                              {"assignments_grade_id_array", Array({widget})},
                              {"assignments_completed_id_array", Array({other})}});
            // A version whose script is not built draws nothing: the rows give the bar.
            if (std::string(c.version) != "back_on_track") SetFields(panel, {{"version", Text("back_on_track")}});
            frames(2);
            // Destroy chooses the row lists by `version`, so the tested one has to be back in
            // place before the panel is destroyed.
            SetFields(panel, {{"version", Text(c.version)}});
            // The ids are copied out now because the panel's fields cannot be read once it is
            // gone.
            const ZVRValue bar = Field(panel, "scrollbar_id"), surface = Field(panel, "surface");
            const ZVRValue own = Field(panel, "ds_list"), progress = Field(panel, "ds_progress");
            // Shows that bar and surface really existed, as otherwise their absence afterwards
            // would prove nothing.
            const bool had = Exists(bar) && Truthy(Call(g_Func_surface_exists, {surface}));
            Call(g_Func_instance_destroy, {panel});
            auto live = [](const ZVRValue& l) { return Truthy(Call(g_Func_ds_exists, {l, Num(kListType)})); };
            got = {had,           Exists(bar),      Truthy(Call(g_Func_surface_exists, {surface})),
                   live(own),     live(progress),   Exists(widget),
                   Exists(other), !live(todayList), !live(assignmentList)};
        });
        EXPECT_EQ(got, json({true, false, false, false, false, false, false, c.todayFreed, c.assignmentsFreed}));
    }
}

// A width of 0 cannot make a surface: the error is reported as a soft crash,
// the request stays, and the rest of the frame is drawn.
TEST(SurfaceScrollable, AFailingRedrawIsReportedAndTriedAgainWhileTheFrameGoesOn) {
    std::vector<std::string> lines;
    bool update = false;
    uint32_t drawnAfter = 0;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        PointerAt(700, 700);
        // Gives the recorder object a red square to draw, well away from the panel, as evidence
        // that drawing continues after the panel has failed.
        HarnessRecorderDraw draw([](CInstance* self) {
            Call(g_Func_draw_set_colour, {Num(kRed)}, self);
            Call(g_Func_draw_rectangle, {Num(600), Num(500), Num(650), Num(550), ZVRValue::Bool(false)}, self);
        });
        Make(ObjectNamed("ob_harness_recorder"), 0, 0);
        apptest::BuiltinSpy debug("show_debug_message", true);
        const ZVRValue panel = Panel("nothing to show", {{"w", Num(0)}});
        frames(2);
        lines = debug.Calls();
        update = TruthOf(panel, "update");
        drawnAfter = *Shot("panel_failing").At(620, 520);
    });
    // Also guards the loop below, which would pass without checking anything if no message had
    // been recorded.
    ASSERT_GE(lines.size(), 2u) << "every frame tries again";
    for (const std::string& line : lines)
        EXPECT_EQ(line, "Tovarin encountered a soft crash. We will work on fixing this ASAP.");
    EXPECT_TRUE(update);
    EXPECT_EQ(drawnAfter, kRed);
}

// A grey page: the title strip in `color` above y, the title centred on it,
// the frame one pixel inside in `accent`, nothing of the page outside the
// panel; without its strip the title is drawn all the same.
TEST(SurfaceScrollable, ItsPictureHasTitleStripFrameAndAClippedPage) {
    HarnessFrame f, bare;
    std::vector<std::string> titles;
    double header = 0;
    uint32_t accent = 0;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        PointerAt(700, 700);
        // Grey page, red rows and blue strip differ from each other, so one pixel is enough to
        // tell which part was drawn there.
        tovarin::rt::SetGlobal("primary", Num(kGrey));
        Rows(5, kRed);
        const ZVRValue panel = Panel("back_on_track", {{"header_text", Text("Overdue")}, {"color", Num(kBlue)}});
        frames(2);
        f = Shot("panel_titled");
        header = NumberOfField(panel, "header_h");
        accent = GlobalColour("accent");
        SetFields(panel, {{"header_visible", ZVRValue::Bool(false)}});
        // Created only after the first picture, so `titles` holds no text from the frame that
        // still had the strip.
        apptest::BuiltinSpy text("draw_text", true);
        frames(1);
        bare = Shot("panel_untitled");
        titles = text.Calls();
    });
    EXPECT_EQ(*f.At(kX + 5, kY - header + 2), kBlue) << "the strip";
    EXPECT_EQ(*f.At(kX + kW - 2, kY - 2), kBlue);
    EXPECT_NE(*f.At(kX + 5, kY - header - 2), kBlue) << "nothing above the strip";
    // The colour passed is the background to ignore: the box encloses what differs from the blue
    // strip, which is the title's ink. Its middle should lie near x 100 + 150 = 250.
    const std::optional<HarnessBox> title =
        f.BoundingBox({int(kX + 100), int(kY - header), int(kX + 200), int(kY - 1)}, kBlue);
    ASSERT_TRUE(title.has_value());
    EXPECT_NEAR((title->x1 + title->x2) / 2.0, kX + kW / 2, 4) << "the title centred";
    // Outlines may land a pixel off their corners.
    EXPECT_TRUE(InkNear(f, int(kX + 1), int(kY + kH / 2), accent, 1)) << "the frame's left side";
    EXPECT_TRUE(InkNear(f, int(kX + 20), int(kY + kH - 2), accent, 1)) << "the frame's bottom";
    // The frame's left side is at x 101. A search 15 px around x 120 reaches back to 105 and so
    // cannot touch it.
    EXPECT_FALSE(InkNear(f, int(kX + 20), int(kY + kH / 2), accent, 15)) << "and nothing of it inside";
    EXPECT_EQ(*f.At(kX + 20, kY + 20), kRed) << "the first row";
    // The first row ends at y 200 and the second starts at 201, so y 200.5 falls in the gap.
    EXPECT_EQ(*f.At(kX + 20, kY + kRow + 0.5), kGrey) << "the page between rows";
    // The third row spans y 302 to 402 and the panel ends at 400. The pixel tested is at 362,
    // inside both.
    EXPECT_EQ(*f.At(kX + 20, kY + 2 * kPitch + 60), kRed) << "the third row, which runs past the bottom";
    // At y 403 the fourth row would begin (100 + 3 x 101), so red here would mean the content is
    // not clipped to the panel.
    EXPECT_NE(*f.At(kX + 20, kY + kH + 3), kRed) << "nothing of it below the panel";
    EXPECT_NE(*f.At(kX + 20, kY + kH + 3), kGrey);
    EXPECT_NE(*bare.At(kX + 5, kY - header + 2), kBlue) << "no strip";
    // The spy joins the arguments with commas. The title is anchored at x 250, half a header
    // height above the panel's top.
    EXPECT_NE(std::find(titles.begin(), titles.end(),
                        std::to_string(int(kX + kW / 2)) + "," + std::to_string(int(kY - header / 2)) + ",Overdue"),
              titles.end())
        << "the title without its strip";
}

}  // namespace SurfaceScrollableTestLocal
}  // namespace

namespace {
namespace SurfaceScrollableTestLocal {

// "todo" draws nothing and returns no y: no content, no error, no bar.
TEST(SurfaceScrollable, TheEmptyTodoContentHasHeightZeroAndNoError) {
    std::vector<std::string> lines;
    json got;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        apptest::BuiltinSpy debug("show_debug_message", true);
        // Starts with a stale height and offset, so that the zeros expected at the end must have
        // been written by the panel. With 900 the limit is 300 - 900 = -600, which still allows
        // -40; the second redraw has the measured 0 to clamp with.
        const ZVRValue panel = Panel("todo", {{"draw_y_offset", Num(-40)}, {"surface_total_h", Num(900)}});
        frames(2);
        SetFields(panel, {{"update", ZVRValue::Bool(true)}});
        frames(1);
        lines = debug.Calls();
        got = {NumberOfField(panel, "surface_total_h"), NumberOfField(panel, "scrollbar_id"), TruthOf(panel, "update"),
               NumberOfField(panel, "draw_y_offset")};
    });
    // Only soft crash reports are ruled out here; other debug messages may appear.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.find("soft crash") != std::string::npos; }));
    EXPECT_EQ(got, json({0, -4, false, 0}));
}

}  // namespace SurfaceScrollableTestLocal
}  // namespace
