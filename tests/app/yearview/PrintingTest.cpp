// Printing with the file panels answered by the fixture: a cancel or a name
// without a folder writes nothing; from the year, month and days rooms the
// PNG is the window's picture of the view area and the print room follows;
// a dashboard print takes the capture the print view then shows, fitted to
// its box, and later prints keep it; before any, the print view shows a
// white picture; a file that cannot be written shows a statement and the
// view stays.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "tests/app/harness/HarnessFrame.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/yearview/YearScene.h"

namespace {

using namespace yearscene;

constexpr uint32_t kMarker = 0x0000FF;  // red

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
        double room = -1, wantW = 0, wantH = 0, statements = -1;
        Harness_Run(R"({"panels": ["prints/view.png"], "save_area": {"prints/keep.txt": ""}})",
                    [&](const HarnessFrames& frames) {
                        EnterRoom(frames, from);
                        const double s = Number(Global("ob_calendar_course_selector_width"));
                        const double e = Number(Global("event_height_max"));
                        wantW = Number(tovarin::rt::BuiltinVariable("room_width")) - s - 10;
                        wantH = Number(tovarin::rt::BuiltinVariable("room_height")) - e;
                        Print();
                        frames(2);
                        room = Room();
                        statements = Count(kStatement);
                    });
        const PngSize size = SizeOf(area.Path("prints/view.png"));
        EXPECT_EQ(size.w, int(wantW));
        EXPECT_EQ(size.h, int(wantH));
        EXPECT_EQ(room, kRoomPrint);
        EXPECT_EQ(statements, 0);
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

// Where the print view's box shows a point of the capture (fractions of it).
std::optional<uint32_t> BoxPoint(const HarnessFrame& frame, const ZVRValue& view, double fx, double fy) {
    return frame.At(Num(view, "x") + fx * Num(view, "w"), Num(view, "y") + fy * Num(view, "h"));
}

TEST(Printing, TheDashboardsCaptureIsShownFittedAndKeptByLaterPrints) {
    SaveArea area;
    std::optional<uint32_t> marked, unmarked, outside, afterYear, background;
    double boxW = 0, boxH = 0, captureW = 0, captureH = 0;
    bool firstWasWhite = false, firstFreed = false;
    std::string png;
    HarnessRecorderDraw marker([](CInstance*) {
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
            frames(3);
            // Freed, or its slot handed out again to the new capture (kept, the
            // new one would take another).
            firstFreed = !Truthy(apptest::Builtin("buffer_exists", {first})) ||
                         Number(Get(First(kPersistent), "print_surface_buffer")) == Number(first);
            captureW = Num(First(kPersistent), "print_surface_buffer_w");
            captureH = Num(First(kPersistent), "print_surface_buffer_h");
            // A print from the year room afterwards keeps that capture.
            EnterYear(frames, Day(2026, 3, 1));
            Print();
            frames(4);
            const ZVRValue view = First(kPrint);
            boxW = Num(view, "w"), boxH = Num(view, "h");
            const HarnessFrame frame = Harness_Frame();
            png = frame.SavePNG("print_room");
            const double roomW = Number(tovarin::rt::BuiltinVariable("room_width"));
            const double roomH = Number(tovarin::rt::BuiltinVariable("room_height"));
            marked = BoxPoint(frame, view, 600 / roomW, 450 / roomH);
            unmarked = BoxPoint(frame, view, 200 / roomW, 450 / roomH);
            outside = frame.At(Num(view, "x") - 3, Num(view, "y") + Num(view, "h") / 2);
            background = frame.At(Num(view, "x") - 4, Num(view, "y") + Num(view, "h") / 2);
            afterYear = N(Count(kPrint)).val;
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
    EXPECT_EQ(afterYear, 1u);
}

TEST(Printing, BeforeAnyDashboardPrintThePrintViewShowsAWhitePicture) {
    SaveArea area;
    std::optional<uint32_t> centre;
    double views = 0;
    Harness_Run(R"({"panels": ["prints/year.png"], "save_area": {"prints/keep.txt": ""}})",
                [&](const HarnessFrames& frames) {
                    EnterYear(frames, Day(2026, 3, 1));
                    Print();
                    frames(4);
                    views = Count(kPrint);
                    const ZVRValue view = First(kPrint);
                    centre = BoxPoint(Harness_Frame(), view, 0.5, 0.5);
                });
    EXPECT_EQ(views, 1);
    EXPECT_EQ(centre, 0xFFFFFFu);
}

}  // namespace
