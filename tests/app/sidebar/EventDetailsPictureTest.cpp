// The event details panel drawn headless over the days view and read back:
// the header in the calendar's colour, the close square under the pointer
// with its cross, the outline and the connector in the accent colour,
// "Delete event" in red, and nothing of the panel outside its rectangle but
// the connector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "app/core/AppIndices.h"
#include "tests/app/sidebar/EventDetailsScene.h"

namespace {

using namespace detailsscene;

constexpr uint32_t kGreen = 0x00B000;  // red in the lowest byte
constexpr uint32_t kCloseRed = 200, kButtonRed = 255;

bool Is(const HarnessFrame& frame, double x, double y, uint32_t colour) {
    const std::optional<uint32_t> c = frame.At(int(std::floor(x)), int(std::floor(y)));
    return c && *c == colour;
}

// An outline lies on the pixels of the coordinates it is asked for; the
// pixel before it (left of a side, above the bottom) is not part of it.
bool OutlineAt(const HarnessFrame& frame, double x, double y, uint32_t colour, bool vertical) {
    return Is(frame, x, y, colour) && !(vertical ? Is(frame, x - 1, y, colour) : Is(frame, x, y - 1, colour));
}

double DistanceToSegment(double px, double py, double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1, length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(((px - x1) * dx + (py - y1) * dy) / length, 0.0, 1.0) : 0;
    return std::hypot(px - (x1 + t * dx), py - (y1 + t * dy));
}

TEST(EventDetailsPicture, TheOpenPanelOverTheDaysView) {
    HarnessFrame before, open;
    double x = 0, y = 0, w = 0, h = 0, header = 0, row = 0, deleteW = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, titleX = 0, titleTop = 0, titleBottom = 0;
    uint32_t accent = 0, textColour = 0;
    bool connector = false;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomDays);
        Set(First(kDaysTop), "show_day_selection", B(false));
        Set(Neutral(), "color", N(kGreen));
        EventSpec spec;
        spec.calendar = Neutral(), spec.title = "Lab";
        const ZVRValue box = MakeEvent(spec);
        Pointer(400, 300);
        frames(2);
        before = Harness_Frame();
        Open(frames, box, 400, 300);
        const ZVRValue p = Panel();
        x = Num(p, "x"), y = Num(p, "y"), w = Num(p, "w"), h = Num(p, "h");
        header = GlobalNum("height_mid"), row = GlobalNum("event_height_max");
        Pointer(x + w - header / 2, y + header / 2);
        frames(1);
        open = Harness_Frame();
        open.SavePNG("event_details_open");
        x1 = Num(p, "draw_connector_x1"), y1 = Num(p, "draw_connector_y1");
        x2 = Num(p, "draw_connector_x2"), y2 = Num(p, "draw_connector_y2");
        connector = Truthy(Get(p, "draw_connector"));
        accent = uint32_t(GlobalNum("accent"));
        textColour = uint32_t(Number(apptest::Script(ktl_Script_sc_text_color, {N(kGreen)})));
        deleteW = Width("font_main", "Delete event");
        const ZVRValue title = Child("title_id");
        titleX = Num(title, "x") + Num(title, "w") / 2;
        titleTop = Num(title, "y"), titleBottom = titleTop + Num(title, "h");
    });
    ASSERT_GT(w, 0);
    // The header, left of its text, and the close square under the pointer.
    EXPECT_TRUE(Is(open, x + 2, y + header / 2, kGreen));
    EXPECT_TRUE(Is(open, x + w / 2, y + 2, kGreen));
    EXPECT_TRUE(Is(open, x + w - header / 2, y + 2, kCloseRed));
    // The cross's two lines meet in the square's centre; its corners are
    // clear of them.
    EXPECT_TRUE(Is(open, x + w - header / 2, y + header / 2, textColour));
    EXPECT_TRUE(Is(open, x + w - header + header / 4 + 1, y + header / 4 + 1, textColour));
    EXPECT_TRUE(Is(open, x + w - header + 2, y + header / 2, kCloseRed));
    // The outline in the accent colour, on the sides below the header.
    EXPECT_TRUE(OutlineAt(open, x, y + h / 2, accent, true));
    EXPECT_TRUE(OutlineAt(open, x + w, y + h / 2, accent, true));
    EXPECT_TRUE(OutlineAt(open, x + w / 3, y + h, accent, false));
    // The connector: 3 px of accent half-way between its ends.
    ASSERT_TRUE(connector);
    EXPECT_TRUE(Is(open, (x1 + x2) / 2, (y1 + y2) / 2, accent));
    // "Delete event" in pure red at the bottom right.
    int red = 0;
    for (int py = int(y + h - row); py <= int(y + h); ++py)
        for (int px = int(x + w - deleteW - 10); px <= int(x + w); ++px) red += Is(open, px, py, kButtonRed);
    EXPECT_GT(red, 20);
    // The children lie above the panel: the title field's line is drawn in
    // the calendar's colour below the header.
    bool titleLine = false;
    for (double py = titleTop + 1; py <= titleBottom + 1; ++py) titleLine = titleLine || Is(open, titleX, py, kGreen);
    EXPECT_TRUE(titleLine);
    // Outside the rectangle only the connector differs from the frame before.
    int stray = 0;
    for (int py = 0; py < 768; ++py)
        for (int px = 0; px < 1024; ++px) {
            if (px >= x - 1 && px <= x + w + 1 && py >= y - 1 && py <= y + h + 1) continue;
            if (DistanceToSegment(px, py, x1, y1, x2, y2) <= 3) continue;
            if (open.At(px, py) != before.At(px, py)) ++stray;
        }
    EXPECT_EQ(stray, 0);
}

}  // namespace
