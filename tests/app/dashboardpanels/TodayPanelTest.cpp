// The day panel's timelines: the visible range of each student's group,
// the blocks' places and lines, the hour scale, the hover record, and the
// picture of two timelines with a hovered block and its tooltip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/dashboardpanels/TodayScene.h"

namespace {

using namespace todayscene;

// Rows and settings are functions, not values, because they build runtime values; each is called
// only inside the Harness_Run callback that lays its case out.
struct LayoutCase {
    const char* name;
    std::function<std::vector<ZVRValue>()> rows;
    std::function<std::vector<ZVRValue>()> settings;
    json want;  // per block: [start, end, range start, range end, line]
};

// The area rows as [start, end, range start, range end, line], lines
// counted from the group's first.
json Placed(const json& area) {
    json out = json::array();
    if (area.empty()) return out;
    const double top = area[0][1];
    for (const json& a : area)
        out.push_back({a[4], a[5], a[6], a[7], std::lround((double(a[1]) - top) / (double(a[3]) - double(a[1]) + 5))});
    return out;
}

// Each case runs in a harness of its own with one student, and compares the whole list of blocks
// at once, so a missing, extra or reordered block fails as well as a misplaced one.
TEST(TodayPanel, RangesWidenAndBlocksShareLinesOnlyWhenTheyDoNotMeet) {
    // The order matters: the pixel checks after the loop pick the second case by its index 1 and
    // the one-minute range as the last, so new cases belong between those two.
    const std::vector<LayoutCase> cases = {
        {"course work widens both ends",
         [] { return std::vector{Work(0, "W", 480, 1000, {false})}; },
         [] { return std::vector{Settings(0, 540, 960)}; },
         {{480, 1000, 480, 1000, 0}}},
        {"an event from the day before keeps school start",
         [] { return std::vector{Event(0, -1, 0, 600, 690, "E")}; },
         [] { return std::vector{Settings(0, 540, 960)}; },
         {{0, 690, 540, 960, 0}}},
        {"an event starting and ending today widens the range",
         [] { return std::vector{Event(0, 0, 0, 400, 1300, "E")}; },
         [] { return std::vector{Settings(0, 540, 960)}; },
         {{400, 1300, 400, 1300, 0}}},
        {"an event going on tomorrow widens to an hour after its start",
         [] { return std::vector{Event(0, 0, 1, 1320, 60, "E")}; },
         [] { return std::vector{Settings(0, 540, 960)}; },
         {{1320, 1439, 540, 1380, 0}}},
        {"9-10 and 10-11 share a line",
         [] {
             return std::vector{Work(0, "A", 540, 600, {false}), Work(0, "B", 600, 660, {false})};
         },
         [] { return std::vector{Settings(0, 540, 960)}; },
         {{540, 600, 540, 960, 0}, {600, 660, 540, 960, 0}}},
        {"9-10 and 9:59-11 do not",
         [] {
             return std::vector{Work(0, "A", 540, 600, {false}), Work(0, "B", 599, 660, {false})};
         },
         [] { return std::vector{Settings(0, 540, 960)}; },
         {{540, 600, 540, 960, 0}, {599, 660, 540, 960, 1}}},
        {"a moment meets a block placed after it over its minute",
         [] {
             return std::vector{Event(0, 0, 0, 600, 600, "M"), Work(0, "B", 540, 660, {false})};
         },
         [] { return std::vector{Settings(0, 540, 960)}; },
         {{600, 600, 540, 960, 0}, {540, 660, 540, 960, 1}}},
        {"two moments of one minute take two lines",
         [] {
             // A plain overlap test (start before the other's end, end after the other's start)
             // finds nothing here, since 600 < 600 is false. Equal moments therefore need to be
             // recognised on their own.
             return std::vector{Event(0, 0, 0, 600, 600, "M"), Event(0, 0, 0, 600, 600, "N")};
         },
         [] { return std::vector{Settings(0, 540, 960)}; },
         {{600, 600, 540, 960, 0}, {600, 600, 540, 960, 1}}},
        {"a moment at a block's end shares its line",
         [] {
             return std::vector{Work(0, "A", 540, 600, {false}), Event(0, 0, 0, 600, 600, "M")};
         },
         [] { return std::vector{Settings(0, 540, 960)}; },
         {{540, 600, 540, 960, 0}, {600, 600, 540, 960, 0}}},
        {"an all-day event meets every block",
         [] {
             // Though it runs from 0 to 1439, this event leaves the range at 540 to 960, unlike
             // the 400 to 1300 event above, which widens it.
             return std::vector{Work(0, "A", 540, 600, {false}), Event(0, 0, 0, 0, 1439, "All")};
         },
         [] { return std::vector{Settings(0, 540, 960)}; },
         {{540, 600, 540, 960, 0}, {0, 1439, 540, 960, 1}}},
        {"unplanned work spans the range",
         [] { return std::vector{Work(0, "U", -1, -1, {false})}; },
         [] { return std::vector{Settings(0, 540, 960)}; },
         {{540, 960, 540, 960, 0}}},
        {"school start equal to end is a one-minute range",
         [] { return std::vector{Work(0, "U", -1, -1, {false})}; },
         [] { return std::vector{Settings(0, 600, 600)}; },
         {{600, 601, 600, 601, 0}}},
    };
    // Both lists outlive the harness runs, which end with each pass of the loop; they hold JSON
    // copies, so they can be checked afterwards.
    std::vector<json> got(cases.size()), xs(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            Scene scene;
            scene.Make(frames, {"Bo"}, cases[i].rows(), cases[i].settings());
            got[i] = Placed(scene.Area());
            xs[i] = scene.Area();
        });
        EXPECT_EQ(got[i], cases[i].want) << cases[i].name;
    }
    // Places in pixels: the event from the day before starts at the left edge;
    // the one-minute range (the last case) spans the whole width.
    EXPECT_EQ(xs[1][0][0], 0);
    // The event ends at 690, which is 150 minutes into a range of 420 (540 to 960); its part
    // before 540 is cut off.
    EXPECT_EQ(xs[1][0][2], std::floor(kPanelW * 150 / 420));
    EXPECT_EQ(xs.back()[0][0], 0);
    EXPECT_EQ(xs.back()[0][2], kPanelW);
}

TEST(TodayPanel, TwoGroupsStackWithRoomForHeadingAndScale) {
    json area;
    double E = 0, e = 0, M = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        // Both blocks have the same hours, so only the grouping by student can set them apart
        // vertically.
        scene.Make(frames, {"Bo", "Cy"}, {Work(0, "A", 540, 600, {false}), Work(1, "B", 540, 600, {false})},
                   {Settings(0, 540, 960), Settings(1, 540, 960)});
        area = scene.Area();
        E = tovarin::rt::Number(tovarin::rt::Global("event_height_max"));
        e = tovarin::rt::Number(tovarin::rt::Global("event_height_min"));
        M = tovarin::rt::Number(tovarin::rt::Global("height_mid"));
    });
    ASSERT_EQ(area.size(), 2u);
    EXPECT_EQ(area[0][1], E + 5);
    // The distance is counted from the bottom of the first group's block, not from its top, so it
    // covers only what lies between the two groups.
    EXPECT_EQ(area[1][1], double(area[0][3]) + M + E + e + E + 5);
    EXPECT_EQ(area[1][8], 1);
}

// The hour scale's labels: their texts and alignments.
struct ScaleCase {
    const char* name;
    double start, end;
    std::vector<std::string> labels;
};

TEST(TodayPanel, TheHourScaleMarksEveryWholeHourWhenThereIsRoom) {
    const std::vector<ScaleCase> cases = {
        {"one whole hour inside: no mark", 530, 590, {}},
        {"eight hours: nine marks", 480, 960, {"8AM", "9AM", "10AM", "11AM", "12PM", "1PM", "2PM", "3PM", "4PM"}},
    };
    for (const ScaleCase& c : cases) {
        std::vector<std::string> texts;
        std::vector<double> aligns;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            Scene scene;
            // The block lasts one minute from the start of the range, so it lies within school
            // hours and cannot widen the scale under test.
            scene.Make(frames, {"Bo"}, {Work(0, "", c.start, c.start + 1, {false})}, {Settings(0, c.start, c.end)});
            apptest::BuiltinSpy spy("draw_text", true);
            scene.Redraw(frames);
            for (size_t k = 0; k < spy.Calls().size(); ++k) {
                const std::string& call = spy.Calls()[k];
                const std::string text = call.substr(call.rfind(',') + 1);
                // Other texts pass through draw_text too; an hour label is told by its ending and
                // by having at least one character before it.
                if (text.size() >= 3 && (text.ends_with("AM") || text.ends_with("PM"))) {
                    texts.push_back(text);
                    aligns.push_back(spy.States()[k].halign);
                }
            }
        });
        // Each redraw draws the scale once; the last redraw's labels.
        if (texts.size() > c.labels.size()) texts.erase(texts.begin(), texts.end() - long(c.labels.size()));
        if (aligns.size() > c.labels.size()) aligns.erase(aligns.begin(), aligns.end() - long(c.labels.size()));
        EXPECT_EQ(texts, c.labels) << c.name;
        // front() and back() need a filled list, so a case without labels skips the alignment
        // checks.
        if (!c.labels.empty()) {
            // The outer labels are aligned inwards, left at the start and right at the end, so
            // that their text stays within the scale; those between are centred on their marks.
            EXPECT_EQ(aligns.front(), 0) << c.name;
            EXPECT_EQ(aligns.back(), 2) << c.name;
            for (size_t k = 1; k + 1 < aligns.size(); ++k) EXPECT_EQ(aligns[k], 1) << c.name;
        }
    }
}

// One hour label as the scale drew it.
struct DrawnLabel {
    std::string text;
    double x = 0, halign = 0, left = 0, right = 0;  // left and right: the x span its text covers
};

// The labels of the last hour scale drawn while `spy` (on draw_text) was
// alive, each with the span its text covers as aligned (0 left, 1 centre,
// 2 right) in the font it was drawn with. A scale begins with its one
// left-aligned label.
std::vector<DrawnLabel> LastScale(const apptest::BuiltinSpy& spy) {
    // Measuring goes through the runtime, so this has to be called inside the Harness_Run
    // callback.
    std::vector<DrawnLabel> labels;
    for (size_t k = 0; k < spy.Calls().size(); ++k) {
        const std::string& call = spy.Calls()[k];
        const std::string text = call.substr(call.rfind(',') + 1);
        if (text.size() < 3 || !(text.ends_with("AM") || text.ends_with("PM"))) continue;
        const apptest::DrawState& state = spy.States()[k];
        // Starting over at each left-aligned label drops the earlier scales when several redraws
        // were recorded.
        if (state.halign == 0) labels.clear();
        // string_width measures in the current font, which may have changed since the label was
        // drawn. The font set here stays set afterwards.
        apptest::Builtin("draw_set_font", {N(state.font)});
        const double width = tovarin::rt::Number(apptest::Builtin("string_width", {Text(text)}));
        const double x = apptest::CallNumbers(call)[0];
        // For a text 30 px wide drawn at x = 100, the left edge is 100, 85 or 70 for alignments 0,
        // 1 and 2.
        const double left = x - width * state.halign / 2;
        labels.push_back({text, x, state.halign, left, left + width});
    }
    return labels;
}

// The width is the panel's in pixels; start and end are minutes of the day.
struct ThinnedCase {
    const char* name;
    double width, start, end;
};

TEST(TodayPanel, AScaleWithoutRoomForEveryHourMarksEveryFewHoursWithLabelsApart) {
    const std::vector<ThinnedCase> cases = {
        // Room for six labels: one-hour gaps would put 10AM over 11AM.
        {"360 px over 8:00 to 16:00", 360, 480, 960},
        {"300 px over 8:00 to 16:00", 300, 480, 960},
        {"a range starting between hours", 300, 470, 1000},
        {"a whole day in 960 px", 960, 0, 1439},
        {"a whole day in 250 px", 250, 0, 1439},
    };
    for (const ThinnedCase& c : cases) {
        std::vector<DrawnLabel> labels;
        std::vector<std::string> hourTexts;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            Scene scene;
            // The width has to be set before Make, which builds the panel from the scene.
            scene.w = c.width;
            scene.Make(frames, {"Bo"}, {Work(0, "", c.start, c.start + 1, {false})}, {Settings(0, c.start, c.end)});
            apptest::BuiltinSpy spy("draw_text", true);
            scene.Redraw(frames);
            labels = LastScale(spy);
            // One text per hour, 24 in all, made by the app's own script, so that the text for
            // minute t is found at index t / 60.
            for (double t = 0; t < 1440; t += 60)
                hourTexts.push_back(tovarin::rt::TextOf(apptest::Script(ktl_Script_sc_time_to_text, {N(t)})));
        });
        // Pixels per minute: 360 px over 480 minutes gives 0.75.
        const double s = c.width / (c.end - c.start);
        // The whole hours inside the range: 470 to 1000 gives 480 and 960, and 0 to 1439 gives 0
        // and 1380.
        const double first = std::ceil(c.start / 60) * 60, last = std::floor(c.end / 60) * 60;
        // The step is read from the first two hours below, so fewer than two labels must stop the
        // test here.
        ASSERT_GE(labels.size(), 2u) << c.name;
        // From 480 to 960 there are nine whole hours, so at most eight labels count as thinned.
        EXPECT_LT(labels.size(), size_t((last - first) / 60 + 1)) << c.name;
        std::vector<double> hours;
        for (const DrawnLabel& label : labels) {
            // Each label names the whole hour its mark stands on.
            const double t = std::round((c.start + label.x / s) / 60) * 60;
            // Marks at the very edges are moved 1 px inwards: in 360 px, 8:00 stands at 1 instead
            // of 0 and 16:00 at 359. Rounding to the hour above absorbs that shift.
            EXPECT_NEAR(label.x, std::clamp((t - c.start) * s, 1.0, c.width - 1), 0.01) << c.name << " " << label.text;
            EXPECT_EQ(label.text, hourTexts[size_t(t / 60)]) << c.name;
            hours.push_back(t);
        }
        EXPECT_EQ(hours.front(), first) << c.name;
        const double step = hours[1] - hours[0];
        for (size_t k = 1; k < hours.size(); ++k) EXPECT_EQ(hours[k] - hours[k - 1], step) << c.name;
        // With steps of 180 minutes from 0, the last mark is 1260, and 1260 + 180 = 1440 lies past
        // 1380, so no further mark would have fitted.
        EXPECT_GT(hours.back() + step, last) << c.name << ": the marks run on to the last hour";
        EXPECT_EQ(labels.back().halign, 2) << c.name;
        for (size_t k = 1; k < labels.size(); ++k)
            EXPECT_LT(labels[k - 1].right, labels[k].left)
                << c.name << ": " << labels[k - 1].text << " runs into " << labels[k].text;
    }
}

TEST(TodayPanel, SchoolHoursASettingsRowLacksFallBackToTheDefaultsForRangeAndHatchAlike) {
    struct RowCase {
        const char* name;
        std::function<ZVRValue()> row;
    };
    const std::vector<RowCase> cases = {
        {"a row without school hours",
         [] {
             // The row ends after three entries, so indices 3 and 4, where the school hours
             // belong, do not exist.
             return Array({N(0), Array({}), Array({})});
         }},
        {"texts in place of minutes",
         [] {
             return Array({N(0), Array({}), Array({}), Text("9"), Text("16")});
         }},
    };
    for (const RowCase& c : cases) {
        json area;
        std::vector<std::string> lines;
        double start = 0, end = 0;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            Scene scene;
            // The work has to lie within the default hours, or it would widen the range and the
            // comparison with the defaults would fail.
            scene.Make(frames, {"Bo"}, {Work(0, "A", 600, 660, {false})}, {c.row()});
            apptest::BuiltinSpy spy("draw_line", true);
            scene.Redraw(frames);
            area = scene.Area();
            lines = spy.Calls();
            start = tovarin::rt::Number(tovarin::rt::Global("school_start_time_default"));
            end = tovarin::rt::Number(tovarin::rt::Global("school_end_time_default"));
        });
        ASSERT_EQ(area.size(), 1u) << c.name;
        EXPECT_EQ(area[0][6], start) << c.name;
        EXPECT_EQ(area[0][7], end) << c.name;
        // The hatch (its lines fall at 45 degrees from the band's top) keeps
        // out of school time, which here is the whole range.
        const double s = kPanelW / (end - start), offset = std::ceil(start * s) + 2;
        // The band's lines are placed from minute 0 of the day, shifted left by the offset. As the
        // offset is start * s rounded up plus 2, school time begins 2 to 3 px left of the panel's
        // edge and is kPanelW wide.
        const double schoolLeft = start * s - offset, schoolRight = end * s - offset;
        int slanted = 0;
        for (const std::string& line : lines) {
            const std::vector<double> v = apptest::CallNumbers(line);
            // Equal width and height mark a slanted line; a vertical one fails the first test and
            // a horizontal one the second. The last condition leaves out lines reaching above the
            // block's top.
            const bool hatch = v[0] != v[2] && std::abs(std::abs(v[2] - v[0]) - std::abs(v[3] - v[1])) < 0.01 &&
                               std::min(v[1], v[3]) >= double(area[0][1]) - 0.01;
            if (!hatch) continue;
            ++slanted;
            EXPECT_TRUE(std::max(v[0], v[2]) <= schoolLeft + 0.01 || std::min(v[0], v[2]) >= schoolRight - 0.01)
                << c.name << ": hatch line " << line << " inside school hours";
        }
        // Without any slanted line the loop above would pass having checked nothing.
        EXPECT_GT(slanted, 0) << c.name << ": the time after school is hatched";
    }
}

TEST(TodayPanel, HoveringABlockSelectsItsRowAndLeavingItClearsIt) {
    json over, off;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, {"Bo"}, {Work(0, "A", 540, 600, {false}), Work(0, "B", 700, 800, {false})},
                   {Settings(0, 540, 960)});
        const json area = scene.Area();
        // Area places are relative to the panel, so the scene's position is added to get the point
        // for the pointer, here the middle of the second block.
        const double bx = scene.x + (double(area[1][0]) + double(area[1][2])) / 2;
        const double by = scene.y + (double(area[1][1]) + double(area[1][3])) / 2;
        Harness_Act(json::array({{{"pointer", {bx, by}}}, {{"steps", 2}}}).dump());
        // The list has to be read while the harness still runs and the block is still hovered; its
        // first value is the block's name.
        over = ToJson(
            apptest::Builtin("ds_list_find_value", {tovarin::rt::Element(Get(scene.panel, "tooltip_array"), 5), N(0)}));
        // 200 px further down the pointer is off both blocks.
        Harness_Act(json::array({{{"pointer", {bx, by + 200}}}, {{"steps", 2}}}).dump());
        off = ToJson(Get(scene.panel, "tooltip_array"));
    });
    EXPECT_EQ(over, "B");
    // After leaving, the whole record is the number -1 and no longer an array, so its elements may
    // be read only while a block is hovered.
    EXPECT_EQ(off, -1);
}

}  // namespace
