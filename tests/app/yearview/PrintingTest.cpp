// Printing with the file panels answered by the fixture: a cancel or a name
// without a folder writes nothing; from the year, month and days rooms the
// PNG is the window's picture of the view area and the print room follows,
// its window titled "Print";
// every print takes the capture the print view then shows, fitted to its
// box, also when reached by Ctrl+P or the Print icon; a file that cannot be
// written shows a statement and the view stays.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/harness/HarnessFrame.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/yearview/YearScene.h"

namespace {

using namespace yearscene;

constexpr uint32_t kMarker = 0x0000FF;  // red
constexpr int kDaysBottom = 27;

struct PngSize {
    int w = -1, h = -1;
};
// The width and height a PNG file's header gives, none when unreadable.
PngSize SizeOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return {};
    const auto word = [&](int at) {
        return int(header[at]) << 24 | int(header[at + 1]) << 16 | int(header[at + 2]) << 8 | int(header[at + 3]);
    };
    return {word(16), word(20)};
}

void Print() {
    tovarin::rt::ForEachWith(First(kPersistent), [](CInstance* i) { tovarin::rt::RunScript(ktl_Script_sc_print, i); });
}

void EnterRoom(const HarnessFrames& frames, int room) {
    if (Count(kPersistentEvents) == 0) Make(kPersistentEvents, "la_9");
    Set(First(kPersistentEvents), "calendar_event", Array({}));
    Set(First(kPersistentEvents), "uninitiated", B(false));
    apptest::Builtin("room_goto", {N(room)});
    frames(2);
}

TEST(Printing, ACancelOrANameWithoutAFolderWritesNothingAndStays) {
    for (const char* answer : {"null", R"("print.png")"}) {
        SCOPED_TRACE(answer);
        SaveArea area;
        std::string dump;
        double room = -1;
        dump = Harness_Run(std::string(R"({"panels": [)") + answer + "]}", [&](const HarnessFrames& frames) {
            EnterYear(frames, Day(2026, 3, 1));
            Print();
            frames(2);
            room = Room();
        });
        EXPECT_EQ(room, kRoomYear);
        EXPECT_FALSE(area.Has("print.png"));
        EXPECT_NE(dump.find(R"("filter": "PNG|*.png")"), std::string::npos) << dump.substr(0, 400);
        EXPECT_NE(dump.find(R"("name": "Tovarin_Print")"), std::string::npos);
    }
}

TEST(Printing, TheFileHoldsTheWindowsViewAreaFromEachCalendarRoom) {
    for (const int from : {kRoomYear, kRoomMonth, kRoomDays}) {
        SCOPED_TRACE(from);
        SaveArea area;
        double room = -1, wantW = 0, wantH = 0, statements = -1, colour = -1, accent = -2;
        std::string title;
        Harness_Run(R"({"panels": ["prints/view.png"], "save_area": {"prints/keep.txt": ""}})",
                    [&](const HarnessFrames& frames) {
                        EnterRoom(frames, from);
                        const double s = Number(Global("ob_calendar_course_selector_width"));
                        const double e = Number(Global("event_height_max"));
                        wantW = Number(tovarin::rt::BuiltinVariable("room_width")) - s - 10;
                        wantH = Number(tovarin::rt::BuiltinVariable("room_height")) - e;
                        // The last dialog opened was another's.
                        Set(First(kPersistent), "window_title", Text("Course Editor: (New course)"));
                        Set(First(kPersistent), "window_color", N(0x8020A0));
                        Print();
                        frames(2);
                        room = Room();
                        statements = Count(kStatement);
                        if (Count(kWindow) == 1) {
                            title = TextOf(Get(First(kWindow), "title"));
                            colour = Num(First(kWindow), "color");
                        }
                        accent = Number(Global("accent"), -3);
                    });
        const PngSize size = SizeOf(area.Path("prints/view.png"));
        EXPECT_EQ(size.w, int(wantW));
        EXPECT_EQ(size.h, int(wantH));
        EXPECT_EQ(room, kRoomPrint);
        EXPECT_EQ(statements, 0);
        // The print room's window is the print's, not the last dialog's.
        EXPECT_EQ(title, "Print");
        EXPECT_EQ(colour, accent);
    }
}

TEST(Printing, AFileThatCannotBeWrittenShowsAStatementAndTheViewStays) {
    SaveArea area;
    double room = -1;
    std::string title, text;
    // A path under a plain file: no folder can hold it, whoever runs the test.
    Harness_Run(R"({"panels": ["keep.txt/view.png"], "save_area": {"keep.txt": "x"}})",
                [&](const HarnessFrames& frames) {
                    EnterYear(frames, Day(2026, 3, 1));
                    frames(1);
                    Print();
                    frames(2);
                    room = Room();
                    if (Count(kStatement) > 0) {
                        title = TextOf(Get(First(kStatement), "title"));
                        text = TextOf(Get(First(kStatement), "text"));
                    }
                });
    EXPECT_EQ(room, kRoomYear);
    EXPECT_EQ(title, "Print");
    EXPECT_EQ(text, "The image could not be saved.");
}

// A PNG file's pixels as red-lowest colour numbers, rows from the top.
struct Png {
    int w = -1, h = -1;
    std::vector<uint32_t> colours;
    uint32_t At(int x, int y) const { return colours[size_t(y) * size_t(w) + size_t(x)]; }
};
Png ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return out;
    out.w = int(image.width), out.h = int(image.height);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        out.colours.push_back(uint32_t(rgba[i]) | uint32_t(rgba[i + 1]) << 8 | uint32_t(rgba[i + 2]) << 16);
    return out;
}

// With the sidebar hidden the week view starts at the window's left edge,
// and so does its print: the PNG is the window's picture below the top band
// pixel for pixel, Monday's column (its head read where it is drawn) in it.
// Cut at the sidebar's width + 10 as when the sidebar stands beside the view,
// the print began in the middle of Tuesday.
TEST(Printing, WithTheSidebarHiddenThePrintHoldsTheWeekFromItsLeftEdge) {
    SaveArea area;
    HarnessFrame frame;
    double band = -1, mondayX = -1, mondayY = -1, dayW = -1, viewX = -1;
    Harness_Run(
        R"({"panels": ["prints/week.png"], "save_area": {"prints/keep.txt": ""}})", [&](const HarnessFrames& frames) {
            tovarin::rt::SetGlobal("calendar_course_selector_show", B(false));
            Set(First(kPersistent), "days", N(7));
            EnterRoom(frames, kRoomDays);
            {
                apptest::BuiltinSpy text("draw_text", true);
                frames(1);
                for (const std::string& call : text.Calls()) {
                    const size_t a = call.find(','), b = call.find(',', a + 1);
                    if (b != std::string::npos && call.substr(b + 1) == "Monday")
                        mondayX = std::stod(call.substr(0, a)), mondayY = std::stod(call.substr(a + 1, b - a - 1));
                }
            }
            frame = Harness_Frame();
            band = Number(Global("event_height_max"));
            dayW = Num(First(kDaysBottom), "day_w");
            viewX = Num(First(kDaysBottom), "x");
            Print();
            frames(1);
        });
    const Png png = ReadPng(area.Path("prints/week.png"));
    ASSERT_FALSE(frame.Empty());
    EXPECT_EQ(png.w, frame.width);
    EXPECT_EQ(png.h, frame.height - int(band));
    ASSERT_EQ(png.colours.size(), size_t(std::max(png.w, 0)) * size_t(std::max(png.h, 0)));
    int differing = 0;
    for (int y = 0; y < png.h && png.w == frame.width; ++y)
        for (int x = 0; x < png.w; ++x) differing += png.At(x, y) != frame.ColourOfPixel(x, y + int(band));
    EXPECT_EQ(differing, 0);
    // Monday's column: the view's first, its head drawn inside the print.
    EXPECT_LT(viewX, 10);
    EXPECT_GT(mondayX, viewX);
    EXPECT_LT(mondayX, viewX + dayW);
    EXPECT_GT(mondayY, band);
}

// Where the print view's box shows a point of the capture (fractions of it).
std::optional<uint32_t> BoxPoint(const HarnessFrame& frame, const ZVRValue& view, double fx, double fy) {
    return frame.At(Num(view, "x") + fx * Num(view, "w"), Num(view, "y") + fy * Num(view, "h"));
}

// A print from the dashboard and then one from the year room: each print
// takes the window's picture as the capture (the new one freeing the one it
// replaces), and the print room shows the last, fitted to its box.
TEST(Printing, EachPrintsCaptureIsShownFittedInThePrintRoom) {
    SaveArea area;
    std::optional<uint32_t> marked, unmarked, outside, background, yearMarked;
    double boxW = 0, boxH = 0, captureW = 0, captureH = 0, views = -1;
    bool firstWasWhite = false, firstFreed = false;
    std::string png;
    bool markYear = false;
    HarnessRecorderDraw marker([&](CInstance*) {
        if (Room() == kRoomYear && !markYear) return;
        apptest::Builtin("draw_set_colour", {N(kMarker)});
        apptest::Builtin("draw_rectangle", {N(400), N(300), N(800), N(600), B(false)});
    });
    Harness_Run(
        R"({"recorder": true, "panels": ["prints/dash.png", "prints/year.png"],
                    "save_area": {"prints/keep.txt": ""}})",
        [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDashboard);
            Make(int(Number(apptest::Builtin("asset_get_index", {Text("ob_harness_recorder")}))), "la_10");
            frames(2);
            const ZVRValue first = Get(First(kPersistent), "print_surface_buffer");
            firstWasWhite = Num(First(kPersistent), "print_surface_buffer_w") == 1 &&
                            Number(apptest::Builtin("buffer_peek", {first, N(0), N(5)})) == 0xFFFFFFFFu;
            Print();
            frames(4);
            // Freed, or its slot handed out again to the new capture (kept, the
            // new one would take another).
            firstFreed = !Truthy(apptest::Builtin("buffer_exists", {first})) ||
                         Number(Get(First(kPersistent), "print_surface_buffer")) == Number(first);
            captureW = Num(First(kPersistent), "print_surface_buffer_w");
            captureH = Num(First(kPersistent), "print_surface_buffer_h");
            ZVRValue view = First(kPrint);
            boxW = Num(view, "w"), boxH = Num(view, "h");
            const HarnessFrame frame = Harness_Frame();
            png = frame.SavePNG("print_room");
            const double roomW = Number(tovarin::rt::BuiltinVariable("room_width"));
            const double roomH = Number(tovarin::rt::BuiltinVariable("room_height"));
            marked = BoxPoint(frame, view, 600 / roomW, 450 / roomH);
            unmarked = BoxPoint(frame, view, 200 / roomW, 450 / roomH);
            outside = frame.At(Num(view, "x") - 3, Num(view, "y") + Num(view, "h") / 2);
            background = frame.At(Num(view, "x") - 4, Num(view, "y") + Num(view, "h") / 2);
            // The year room, unmarked: its print replaces the marked capture.
            EnterYear(frames, Day(2026, 3, 1));
            Make(int(Number(apptest::Builtin("asset_get_index", {Text("ob_harness_recorder")}))), "la_10");
            frames(2);
            Print();
            frames(4);
            view = First(kPrint);
            views = Count(kPrint);
            yearMarked = BoxPoint(Harness_Frame(), view, 600 / roomW, 450 / roomH);
        });
    EXPECT_FALSE(png.empty());
    EXPECT_TRUE(firstWasWhite);
    EXPECT_TRUE(firstFreed);  // the new capture frees the one it replaces
    EXPECT_GT(captureW, 1);
    EXPECT_GT(captureH, 1);
    EXPECT_GT(boxW, 1);
    EXPECT_GT(boxH, 1);
    EXPECT_EQ(marked, kMarker);
    EXPECT_NE(unmarked, kMarker);
    EXPECT_NE(outside, kMarker);
    EXPECT_EQ(outside, background);
    EXPECT_EQ(views, 1);
    EXPECT_NE(yearMarked, kMarker);
}

// The print room as a person reaches it from the month view: by Ctrl+P
// and by a press on the icon toolbar's Print square, with real key and
// button input. Either way the file is written and the print room shows the
// month view's picture (the marker drawn over it), not a blank page.
TEST(Printing, CtrlPAndThePrintIconShowThePrintedViewInThePrintRoom) {
    constexpr int kIconToolbar = 68;
    constexpr double kBarY = 100;
    for (const bool byKeys : {true, false}) {
        SCOPED_TRACE(byKeys ? "Ctrl+P" : "Print icon");
        SaveArea area;
        std::optional<uint32_t> marked, unmarked;
        double room = -1;
        std::string png;
        HarnessRecorderDraw marker([](CInstance*) {
            if (Room() != kRoomMonth) return;
            apptest::Builtin("draw_set_colour", {N(kMarker)});
            apptest::Builtin("draw_rectangle", {N(400), N(300), N(800), N(600), B(false)});
        });
        Harness_Run(R"({"recorder": true, "panels": ["prints/month.png"], "save_area": {"prints/keep.txt": ""}})",
                    [&](const HarnessFrames& frames) {
                        EnterRoom(frames, kRoomMonth);
                        // On the top layer, over the month grid.
                        Make(int(Number(apptest::Builtin("asset_get_index", {Text("ob_harness_recorder")}))), "la_11");
                        ZVRValue bar = First(kIconToolbar);
                        if (Number(bar, -1) < 0) bar = Make(kIconToolbar);
                        Set(bar, "x", N(0));
                        Set(bar, "y", N(kBarY));
                        frames(2);
                        if (byKeys)
                            Harness_Act(R"([{"pointer": [600, 650]}, {"key_down": 17}, {"key_down": 80},
                                            {"steps": 1}, {"key_up": 80}, {"key_up": 17}, {"steps": 4}])");
                        else
                            Harness_Act(R"([{"pointer": [5, 105]}, {"steps": 1}, {"button_down": "left"},
                                            {"steps": 1}, {"button_up": "left"}, {"steps": 4}])");
                        room = Room();
                        const ZVRValue view = First(kPrint);
                        const HarnessFrame frame = Harness_Frame();
                        png = frame.SavePNG(byKeys ? "print_room_ctrl_p" : "print_room_icon");
                        const double roomW = Number(tovarin::rt::BuiltinVariable("room_width"));
                        const double roomH = Number(tovarin::rt::BuiltinVariable("room_height"));
                        marked = BoxPoint(frame, view, 600 / roomW, 450 / roomH);
                        unmarked = BoxPoint(frame, view, 200 / roomW, 450 / roomH);
                    });
        std::cout << "frame written to " << png << "\n";
        EXPECT_TRUE(area.Has("prints/month.png"));
        EXPECT_EQ(room, kRoomPrint);
        EXPECT_EQ(marked, kMarker);
        EXPECT_NE(unmarked, kMarker);
    }
}

}  // namespace
