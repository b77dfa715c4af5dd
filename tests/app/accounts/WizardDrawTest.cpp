// The student wizard's drawing, read back from real frames (written as PNG
// to look at) in the light and the dark theme: the accent frame and the
// panel, the teacher's message inside its box with its link, the picture
// square with ring, spinner and badge; and a picked picture saved by the
// next Draw as the account's raw 100 x 100 picture.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "app/core/Scripts.h"
#include "runtime/platform/dialogs/FileDialogs.h"
#include "tests/app/accounts/WizardTestSupport.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/SaveArea.h"

namespace {
namespace WizardDrawTestLocal {

using namespace wizardtest;
using tovarin::rt::Global;

constexpr double kM = 20;
const std::string kTwoLines = "Read chapter 4 & 5.\nhttps://example.org/week1";

// Theme globals are read at the moment of the call, so one name gives the light or the dark value
// of the current run. The cast makes the number comparable with a pixel from HarnessFrame::At.
uint32_t Colour(const char* global) { return uint32_t(Number(Global(global))); }
// The message box is filled three quarters of the way from accent to primary: a channel that is 0
// in accent and 200 in primary comes out as 150. Both colours come from the running theme, so this
// needs a run in progress.
uint32_t BoxColour() {
    return uint32_t(Number(apptest::Builtin("merge_colour", {Global("accent"), Global("primary"), Num(0.75)})));
}

// Both ends of the area are included, so x1 == x2 still counts one column. The match is exact: a
// blended pixel at a letter's edge is not counted, and neither is a point for which At has no
// pixel.
int CountColour(const HarnessFrame& frame, const HarnessBox& area, uint32_t colour) {
    int n = 0;
    for (int y = area.y1; y <= area.y2; ++y)
        for (int x = area.x1; x <= area.x2; ++x) n += frame.At(x, y) == colour;
    return n;
}

TEST(WizardDraw, ThePanelAndTheMessageInLightAndDark) {
    // Each theme gets its own SaveArea and its own run, because the theme is fixed by the InWizard
    // steps that start it.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SaveArea area;
        Harness_Run(InWizard(kTwoLines, 20, "", dark), [&](const HarnessFrames& frames) {
            frames(2);
            const HarnessFrame frame = Harness_Frame();
            frame.SavePNG(std::string("wizard_page0_") + (dark ? "dark" : "light"));
            // The panel begins 40 pixels in from the room's edges, so 20 is in the middle of the
            // accent frame and 45 is just inside the panel.
            EXPECT_EQ(frame.At(20, 20), Colour("accent"));
            EXPECT_EQ(frame.At(RoomW() - 20, RoomH() - 20), Colour("accent"));
            EXPECT_EQ(frame.At(45, 45), Colour("primary"));

            // Title 80 + 20 + 10, heading + 20 + 10: the box's top is 140, and
            // two lines make it 50 high. Its fill with the text inside is the
            // only thing drawn around it.
            ASSERT_EQ(tovarin::rt::Length(tovarin::rt::FieldOf(Wizard(), "line")), 2);
            // The box is centred. In a room 1000 wide w_message is 333.3, so left is 333 and right
            // is 666 once int() drops the fractions. The bounds below therefore allow one pixel
            // either way.
            const int left = int((RoomW() - WizardNumber("w_message")) / 2);
            const int right = int(left + WizardNumber("w_message")), top = 140, bottom = 190;
            // BoundingBox gives the extent of what differs from the colour passed in, here the
            // panel's. The area reaches only 4 pixels above the box, because the heading's line
            // ends at 130 and must not be taken for part of it.
            const std::optional<HarnessBox> ink =
                frame.BoundingBox({left - 15, top - 4, right + 15, bottom + 15}, Colour("primary"));
            ASSERT_TRUE(ink);
            EXPECT_GE(ink->x1, left - 1);
            EXPECT_LE(ink->x2, right + 1);
            EXPECT_GE(ink->y1, top - 1);
            EXPECT_LE(ink->y2, bottom + 1);
            // The search now stays inside the fill and ignores the fill's own colour, so what
            // remains is text. It must keep the padding of 5 that makes two lines of 20 into a box
            // 50 high.
            const std::optional<HarnessBox> text =
                frame.BoundingBox({left + 1, top + 1, right - 2, bottom - 2}, BoxColour());
            ASSERT_TRUE(text);
            EXPECT_GE(text->x1, left + 5);
            EXPECT_GE(text->y1, top + 5);
            // The address on the second line is drawn in the link colour.
            EXPECT_GT(CountColour(frame, {left + 5, top + 25, right - 5, top + 45}, Colour("blue")), 10);
            // The first line takes rows 145 to 164 and the second starts at 165, so the two areas
            // share no row. No blue here shows that the address alone is coloured, not the whole
            // message.
            EXPECT_EQ(CountColour(frame, {left + 5, top + 5, right - 5, top + 24}, Colour("blue")), 0);
        });
    }
}

// The square of page 2 and its parts, in room coordinates.
struct Square {
    // The corner of a square with sides of 100, so its middle is 50 further on in both directions.
    double left, top;
    double badgeX, badgeY;  // a pixel of the badge's box left of its icon
    double ringX, ringY;    // a pixel of the ring above the picture
};
// This reads the wizard's layout, so it must be called inside a run with the wizard there, and
// again if the room changes size.
Square PictureSquare() {
    const double left = (RoomW() - 100) / 2, top = WizardNumber("image_yy");
    // The badge's height is one and a half times event_height_max. With 20 that would be 30, which
    // puts the badge's test pixel at left + 69 and top + 85.
    const double bh = Number(Global("event_height_max")) * 1.5;
    // The ring's pixel is 52 above the square's centre, thus 2 pixels above its top edge, where
    // the picture cannot cover it.
    return {left, top, left + 100 - bh - 1, top + 100 - bh / 2, RoomW() / 2, top + 50 - 52};
}

TEST(WizardDraw, ThePictureSquareWithRingSpinnerAndBadge) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SaveArea area;
        Harness_Run(InWizard(kTwoLines, 20, "", dark), [&](const HarnessFrames& frames) {
            ToPicturePage(frames);
            ASSERT_EQ(Title(), "Hi Ida, pick a custom profile image");
            // The flag is set by hand, so the loading state lasts as long as the test needs and
            // does not depend on how fast a file loads.
            tovarin::rt::Set(Wizard(), "save_loading", ZVRValue::Bool(true));
            // The pointer is parked in the corner first, since a pointer over the square would
            // tint the badge and spoil the primary check below.
            Harness_Act(R"([{"pointer": [5, 5]}, {"steps": 2}])");
            const Square sq = PictureSquare();
            const HarnessFrame loading = Harness_Frame();
            loading.SavePNG(std::string("wizard_page2_loading_") + (dark ? "dark" : "light"));
            EXPECT_EQ(loading.At(sq.ringX, sq.ringY), Colour("accent"));
            EXPECT_EQ(loading.At(sq.badgeX, sq.badgeY), Colour("primary"));

            // The spinner turns by the increment each frame, 364 going to 3.
            tovarin::rt::SetGlobal("angle", Num(100));
            // The increment is 4: 100 becomes 104. Below, 364 + 4 = 368 comes back as 3, which is
            // 365 less.
            frames(1);
            EXPECT_EQ(Number(Global("angle")), 104);
            tovarin::rt::SetGlobal("angle", Num(364));
            frames(1);
            EXPECT_EQ(Number(Global("angle")), 3);

            tovarin::rt::Set(Wizard(), "save_loading", ZVRValue::Bool(false));
            // The pointer only moves to the middle of the square; there is no click, so no file
            // panel opens.
            Harness_Act(R"([{"pointer": [)" + std::to_string(sq.left + 50) + "," + std::to_string(sq.top + 50) +
                        R"(]}, {"steps": 2}])");
            const HarnessFrame hovered = Harness_Frame();
            hovered.SavePNG(std::string("wizard_page2_hover_") + (dark ? "dark" : "light"));
            // Hovering blends primary towards accent by twice alpha_highlight. The expected tint
            // is worked out from the same globals, so it holds in both themes.
            const uint32_t tint = uint32_t(Number(apptest::Builtin(
                "merge_colour", {Global("primary"), Global("accent"), Num(Number(Global("alpha_highlight")) * 2)})));
            EXPECT_EQ(hovered.At(sq.badgeX, sq.badgeY), tint);
            EXPECT_EQ(hovered.At(sq.ringX, sq.ringY), Colour("accent"));
            // Two readings one frame apart must agree, which shows that the angle advances only
            // while save_loading is set.
            const double angle = Number(Global("angle"));
            frames(1);
            EXPECT_EQ(Number(Global("angle")), angle);  // no spinner once loaded
        });
    }
}

// The panel callback has no context argument, so the count and the answer travel through these two
// globals.
int g_opened = 0;
std::string g_choice;
// Plays the open dialog. An empty g_choice stands for the user cancelling: the call is still
// counted, but it returns false.
bool Choose(const char* filter, const char*, const char*, const char*, std::string* chosen) {
    ++g_opened;
    EXPECT_STREQ(filter, "Image|*.jpg;*.png");
    *chosen = g_choice;
    return !g_choice.empty();
}

// Installs the callbacks for as long as the object lives. Declare it before Harness_Run so that it
// covers the whole run.
class Panels {
public:
    explicit Panels(const std::string& choice) {
        g_opened = 0;
        g_choice = choice;
        // The address of the member is handed over, so the object has to stay where it is while
        // the panels are installed.
        FileDialogs_SetPanels(&m_panels);
    }
    ~Panels() { FileDialogs_SetPanels(nullptr); }
    // A copy's destructor would take the panels away while the first object still relies on them.
    Panels(const Panels&) = delete;
    Panels& operator=(const Panels&) = delete;

private:
    FilePanels m_panels{Choose, nullptr};
};

TEST(WizardDraw, TheSquaresEdgesOpenThePanelAndOnePixelOutsideDoesNot) {
    SaveArea area;
    // With the empty answer each opening counts as cancelled, so no picture starts loading and all
    // the cases meet the same page.
    Panels panels("");
    Harness_Run(InWizard(), [&](const HarnessFrames& frames) {
        ToPicturePage(frames);
        const Square sq = PictureSquare();
        struct Case {
            double x, y;
            int opened;
        };
        // The square includes both of its edges: left + 100 still opens the panel and left + 101
        // does not. The last case clicks the middle after the misses, to show that the square
        // still reacts.
        const Case cases[] = {
            {sq.left, sq.top, 1},          {sq.left + 100, sq.top + 100, 1}, {sq.left - 1, sq.top, 0},
            {sq.left, sq.top - 1, 0},      {sq.left + 101, sq.top + 50, 0},  {sq.left + 50, sq.top + 101, 0},
            {sq.left + 50, sq.top + 50, 1}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
            // The count starts again for each case, so c.opened is the result of that one click.
            g_opened = 0;
            ClickAt(c.x, c.y);
            EXPECT_EQ(g_opened, c.opened);
        }
        // Other pages have no square.
        tovarin::rt::Set(Wizard(), "options_index", Num(1));
        Harness_Act(R"([{"steps": 1}])");
        g_opened = 0;
        // This is the same point that opened the panel on page 2, so only the page can make the
        // difference.
        ClickAt(sq.left + 50, sq.top + 50);
        EXPECT_EQ(g_opened, 0);
    });
}

// A 64 x 48 picture of four coloured quarters with a white block at its centre.
HarnessFrame Source() {
    HarnessFrame picture;
    picture.width = 64;
    picture.height = 48;
    picture.roomWidth = 64;
    picture.roomHeight = 48;
    // Four bytes per pixel, in the order red, green, blue, alpha.
    picture.rgba.resize(64 * 48 * 4);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &picture.rgba[size_t(y * 64 + x) * 4];
            // The strict comparisons give a block 15 wide and 11 high, x 25 to 39 and y 19 to 29.
            const bool right = x >= 32, lower = y >= 24, centre = std::abs(x - 32) < 8 && std::abs(y - 24) < 6;
            // The quarters come out as (20, 40, 60) and (200, 40, 220) above, (20, 180, 220) and
            // (200, 180, 60) below. All four differ, so a picture saved mirrored, upside down or
            // with red and blue swapped would not match.
            p[0] = centre ? 255 : right ? 200 : 20;
            p[1] = centre ? 255 : lower ? 180 : 40;
            p[2] = centre ? 255 : (right != lower) ? 220 : 60;
            p[3] = 255;
        }
    return picture;
}

// Runs at most 200 frames and tests before each one, so a condition that already holds costs no
// frame. It is asked once more at the end, which means done must be free of side effects.
bool WaitUntil(const HarnessFrames& frames, const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) frames(1);
    return done();
}

// Counts the entries of upload_array whose text contains the name anywhere, so the folder in front
// of it does not matter. A file queued twice gives 2, which is what the caller wants to rule out.
int Queued(const std::string& file) {
    const ZVRValue queue = tovarin::rt::InstanceVariable(
        tovarin::rt::BuiltinVariable("id", tovarin::rt::FirstInstance(54)), "upload_array");
    int n = 0;
    for (int i = 0; i < tovarin::rt::Length(queue); ++i)
        n += TextOf(tovarin::rt::Element(queue, i)).find(file) != std::string::npos;
    return n;
}

TEST(WizardDraw, APickedPictureIsSavedOnceAsTheRawSquare) {
    SaveArea area;
    const HarnessFrame source = Source();
    // SavePNG returns the path it wrote, and that path becomes the dialog's answer.
    Panels panels(source.SavePNG("wizard_pick_source"));
    std::string saved;
    Harness_Run(InWizard(), [&](const HarnessFrames& frames) {
        ToPicturePage(frames);
        const Square sq = PictureSquare();
        ClickAt(sq.left + 50, sq.top + 50);
        ASSERT_EQ(g_opened, 1);
        // The picture loads over several frames. Stopping here if it never arrives avoids a string
        // of misleading failures further down.
        ASSERT_TRUE(WaitUntil(frames, [] { return !tovarin::rt::FlagField(Wizard(), "save_loading"); }));
        // The end of loading only asks for the save; the Draw of the following frame carries it
        // out and clears save_surface.
        frames(1);
        EXPECT_FALSE(tovarin::rt::FlagField(Wizard(), "save_surface"));
        EXPECT_EQ(WizardNumber("surface_to_save"), -1);
        ASSERT_TRUE(area.Has("ida@q.org/profile.png"));
        saved = area.Read("ida@q.org/profile.png");
        EXPECT_TRUE(tovarin::rt::Truthy(tovarin::rt::Element(tovarin::rt::Element(Global("accounts"), 0), 0)));
        // The upload is queued as profile.img although the local file is profile.png. Exactly one
        // entry of each shows that the save did not run twice.
        EXPECT_EQ(Queued("profile.img"), 1);
        EXPECT_EQ(Queued("account.info"), 1);

        // Read back as the login screen reads it.
        const ZVRValue buffer = apptest::Builtin("buffer_load", {Text("ida@q.org/profile.png")});
        // The surface must have the saved size, because the file is bare pixels and carries no
        // width or height of its own.
        const ZVRValue surface = apptest::Builtin("surface_create", {Num(100), Num(100)});
        apptest::Builtin("buffer_set_surface", {buffer, surface, Num(0)});
        struct Point {
            double x, y;
        };
        // One pixel in from each corner, plus the centre. All five lie well inside a flat area of
        // colour, so smoothing at the borders while scaling does not affect them.
        for (const Point p : {Point{1, 1}, Point{98, 1}, Point{1, 98}, Point{98, 98}, Point{50, 50}}) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            // Maps a point of the 100 x 100 square back to the 64 x 48 source: (98, 98) falls at
            // (62.7, 47.0) in the lower right quarter, and (50, 50) at (32, 24) in the white
            // block.
            const uint32_t want = *source.At(p.x * 64 / 100, p.y * 48 / 100);
            EXPECT_EQ(uint32_t(Number(apptest::Builtin("surface_getpixel", {surface, Num(p.x), Num(p.y)}))), want);
        }
        // Surfaces and buffers are freed by hand; they do not go away with the ZVRValue that holds
        // their number.
        apptest::Builtin("surface_free", {surface});
        apptest::Builtin("buffer_delete", {buffer});

        // Saved once: later frames write nothing again.
        area.Write("ida@q.org/profile.png", "");
        // The file was just emptied as a marker, so any further save in these frames would fill it
        // again.
        frames(3);
        EXPECT_EQ(area.Read("ida@q.org/profile.png"), "");
    });
    // 100 x 100 pixels of 4 bytes and nothing more, so no PNG header. If an ASSERT ends the run
    // early, saved stays empty and this fails too.
    EXPECT_EQ(saved.size(), 40000u);
}

TEST(WizardDraw, OnlyThePendingPicturesSuccessfulLoadCounts) {
    SaveArea area;
    const std::string picture = Source().SavePNG("wizard_other_load");
    std::ifstream in(picture, std::ios::binary);
    // The picture is copied into the save area so that sprite_add_ext can find it by its bare
    // name.
    area.Write("other.png", std::string(std::istreambuf_iterator<char>(in), {}));
    area.Write("broken.png", "not a picture at all");
    Harness_Run(InWizard(), [&](const HarnessFrames& frames) {
        ToPicturePage(frames);
        // Another load's event, while the wizard waits for nothing.
        const double other = Number(
            apptest::Builtin("sprite_add_ext", {Text("other.png"), Num(1), Num(0), Num(0), ZVRValue::Bool(true)}));
        ASSERT_GE(other, 0);
        // The load finishes in a later event, so the frames give it time to arrive before the test
        // claims that nothing happened.
        frames(10);
        EXPECT_FALSE(tovarin::rt::FlagField(Wizard(), "save_surface"));
        EXPECT_FALSE(area.Has("ida@q.org/profile.png"));

        // A pending pick whose file does not load: the spinner keeps turning.
        const ZVRValue pending =
            apptest::Builtin("sprite_add_ext", {Text("broken.png"), Num(1), Num(0), Num(0), ZVRValue::Bool(true)});
        // The sprite and the flag together are the state a real pick leaves behind. The failed
        // load thus belongs to the wizard's own picture, unlike the first one.
        tovarin::rt::Set(Wizard(), "sprite", pending);
        tovarin::rt::Set(Wizard(), "save_loading", ZVRValue::Bool(true));
        frames(10);
        EXPECT_TRUE(tovarin::rt::FlagField(Wizard(), "save_loading"));
        EXPECT_FALSE(tovarin::rt::FlagField(Wizard(), "save_surface"));
        // The angle has to move between two frames, since a failed load leaves save_loading set.
        const double angle = Number(Global("angle"));
        frames(1);
        EXPECT_NE(Number(Global("angle")), angle);
        EXPECT_FALSE(area.Has("ida@q.org/profile.png"));
    });
}

}  // namespace WizardDrawTestLocal
}  // namespace
