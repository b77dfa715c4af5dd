// The login screen's drawing, read back from real frames (written as PNG to
// look at) in the light and the dark theme: the pill, the rows with their
// hover, the inner disc, the new account's picked picture, and in Draw End
// the download dots and the shared spinner angle. A picture is also picked
// through the open-file panel and saved by Finish as the raw profile picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "runtime/platform/dialogs/FileDialogs.h"
#include "tests/app/accounts/LoginTestSupport.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace logintest;
using tovarin::rt::Global;
using tovarin::rt::Number;

constexpr uint32_t kDarkRed = 170;
const std::string kTwo = "[[true,\"Ann\",true,\"a@q.org\",\"pa\",true]," + Row("Bo", false, "b@q.org", "pb") + "]";

void Theme(bool dark) {
    tovarin::rt::SetGlobal("dark_mode", ZVRValue::Bool(dark));
    apptest::Script(ktl_Script_sc_dark_mode);
}
double RoomW() { return Number(tovarin::rt::BuiltinVariable("room_width")); }
double RoomH() { return Number(tovarin::rt::BuiltinVariable("room_height")); }
uint32_t Primary() { return uint32_t(Number(Global("primary"))); }

void PointerAt(double x, double y) {
    Harness_Act(R"([{"pointer": [)" + std::to_string(x) + "," + std::to_string(y) + R"(]}, {"steps": 2}])");
}

TEST(LoginDraw, ThePillTheRowsAndTheirHover) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SaveArea area;
        area.Write("a@q.org/profile.png", std::string(40000, '\x40'));
        Harness_Run(WithAccounts(kTwo), [&](const HarnessFrames& frames) {
            Theme(dark);
            const double W = RoomW(), R = RoomH(), o = LoginNumber("h_offset"), H = 16;
            const double row0 = R / 2 - o, row1 = row0 + 2 * H + 10;
            PointerAt(W / 2 + 60, row1 + H);
            HarnessFrame frame = Harness_Frame();
            frame.SavePNG(std::string("login_rows_") + (dark ? "dark" : "light"));
            EXPECT_EQ(frame.At(W / 2 - 125, R / 2), kDarkRed);  // the band's middle left
            // The hovered row's band differs from the unhovered one at the same x.
            EXPECT_NE(frame.At(W / 2 + 100, row1 + H), frame.At(W / 2 + 100, row0 + H));
            EXPECT_EQ(frame.At(W / 2 + 100, row0 + H), kDarkRed);
            EXPECT_EQ(frame.At(W / 2, std::ceil(R / 2 + o)), Primary());  // the inner disc's centre
            EXPECT_EQ(frame.At(3, 3), Primary());                         // nothing outside the pill

            // A statement window open (it covers row 1): row 0 under the
            // pointer keeps the fill of the pill just above it.
            Harness_Act(R"([{"create": {"object": "ob_window_statement", "layer": "la_11"}}, {"steps": 2}])");
            PointerAt(W / 2 + 60, row0 + H);
            frame = Harness_Frame();
            frame.SavePNG(std::string("login_rows_statement_") + (dark ? "dark" : "light"));
            EXPECT_EQ(frame.At(W / 2 + 100, row0 + H), frame.At(W / 2 + 100, row0 - 5));
            CloseStatements();
            frames(1);
        });
    }
}

TEST(LoginDraw, WithoutSavedAccountsBothDiscsMeetAtTheRoomsCentre) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SaveArea area;
        Harness_Run(WithAccounts("[]"), [&](const HarnessFrames& frames) {
            Theme(dark);
            frames(2);
            const HarnessFrame frame = Harness_Frame();
            frame.SavePNG(std::string("login_empty_") + (dark ? "dark" : "light"));
            EXPECT_EQ(frame.At(RoomW() / 2, std::ceil(RoomH() / 2) + 80), Primary());
            EXPECT_EQ(frame.At(RoomW() / 2, RoomH() / 2 - 125), kDarkRed);   // the discs' shared rim
            EXPECT_EQ(frame.At(RoomW() / 2, RoomH() / 2 - 135), Primary());  // above the disc
        });
    }
}

// A picture of one colour (0xBBGGRR 0x20C040) to pick.
std::string SolidPicture() {
    HarnessFrame picture;
    picture.width = picture.height = 20;
    picture.rgba.assign(20 * 20 * 4, 0);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        picture.rgba[i] = 0x40;
        picture.rgba[i + 1] = 0xC0;
        picture.rgba[i + 2] = 0x20;
        picture.rgba[i + 3] = 0xFF;
    }
    return picture.SavePNG("login_pick_source");
}
std::string g_choice;
bool Choose(const char*, const char*, const char*, const char*, std::string* chosen) {
    *chosen = g_choice;
    return !g_choice.empty();
}

TEST(LoginDraw, ThePickedPictureIsShownWithRingAndBadgeAndFinishSavesItsPixels) {
    g_choice = SolidPicture();
    ASSERT_FALSE(g_choice.empty());
    static const FilePanels panels{Choose, nullptr};
    FileDialogs_SetPanels(&panels);
    SaveArea area;
    int64_t clock = 1767268900000000;
    Harness_Run(WithAccounts("[]"), [&](const HarnessFrames& frames) {
        Type("username_id", "Mia@Q.org");
        Type("password_id", "s3cret-9");
        Type("first_name_id", "Mia");
        tovarin::rt::Set(Login(), "mode", Num(2));
        tovarin::rt::Call(g_Func_event_user, {Num(0)}, Login());
        frames(1);
        const double cx = LoginNumber("center_x"), cy = LoginNumber("center_y");
        // Inside the picture's square, clear of the Finish button.
        const std::string at = "[" + std::to_string(cx - 40) + "," + std::to_string(cy - 40) + "]";
        Harness_Act(R"([{"pointer": )" + at + R"(}, {"clock": )" + std::to_string(clock) +
                    R"(}, {"button_down": "left"}, {"steps": 1}, {"clock": )" + std::to_string(clock + 100000) +
                    R"(}, {"button_up": "left"}, {"steps": 1}])");
        for (int i = 0; i < 60 && tovarin::rt::Truthy(tovarin::rt::FieldOf(Login(), "save_loading")); ++i) frames(1);
        EXPECT_FALSE(tovarin::rt::Truthy(tovarin::rt::FieldOf(Login(), "save_loading")));
        EXPECT_FALSE(tovarin::rt::Truthy(WidgetField("finish_id", "disabled")));
        PointerAt(5, 5);
        const HarnessFrame frame = Harness_Frame();
        frame.SavePNG("login_picture");
        EXPECT_EQ(frame.At(cx, cy - 30), 0x20C040u);       // inside the disc the frame leaves open
        EXPECT_EQ(frame.At(cx - 50, cy - 50), Primary());  // the frame covers the square's corners
        EXPECT_EQ(frame.At(cx - 49, cy - 1), kDarkRed);    // on the ring

        Press("finish_id");
        frames(1);
        const ZVRValue row = tovarin::rt::Element(Global("accounts"), 0);
        EXPECT_TRUE(tovarin::rt::Truthy(tovarin::rt::Element(row, 0)));
        const std::string pixels = area.Read("mia@q.org/profile.png");
        ASSERT_EQ(pixels.size(), 40000u);
        EXPECT_EQ(pixels.substr(0, 3), std::string("\x40\xC0\x20", 3));
        EXPECT_EQ(LoginNumber("image"), -1);
    });
    FileDialogs_SetPanels(nullptr);
}

// Draw End while a sign-in downloads: one dot per 2 degrees of the part done.
TEST(LoginDraw, TheDownloadDotsFollowThePartReceived) {
    SaveArea area;
    struct Case {
        double fully, partials, most;
        size_t dots;
    };
    const Case cases[] = {{1, 0, 4, 45}, {1, 1, 4, 90}, {0, 0, 0, 0}, {3, 0.5, 0, 0}, {9, 0, 4, 180}};
    Harness_Run(WithAccounts("[]"), [&](const HarnessFrames&) {
        CInstance* controller = tovarin::rt::FirstInstance(kObjectPersistent);
        tovarin::rt::SetAlarm(controller, 1, 500);
        tovarin::rt::Call(g_Func_ds_list_add, {tovarin::rt::FieldOf(controller, "list_of_downloads"), Num(7)});
        for (const Case& c : cases) {
            tovarin::rt::Set(controller, "downloaded_fully", Num(c.fully));
            tovarin::rt::Set(controller, "download_partials", Num(c.partials));
            tovarin::rt::Set(controller, "max_downloads", Num(c.most));
            apptest::BuiltinSpy circles("draw_circle", true);
            ZVRValue result;
            ktl_Object_ob_login_Draw_73(Login(), Login(), result, 0, nullptr);
            EXPECT_EQ(circles.Calls().size(), c.dots) << c.fully << "+" << c.partials << "/" << c.most;
        }
        Harness_Act(R"([{"steps": 1}])");
        HarnessFrame frame = Harness_Frame();
        frame.SavePNG("login_dots");
    });
}

TEST(LoginDraw, TheSpinnerAngleWrapsAt365) {
    SaveArea area;
    Harness_Run(WithAccounts("[]"), [&](const HarnessFrames&) {
        tovarin::rt::SetAlarm(Login(), 1, 100);
        tovarin::rt::SetGlobal("angle_increment", Num(4));
        tovarin::rt::SetGlobal("angle", Num(363));
        ZVRValue result;
        ktl_Object_ob_login_Draw_73(Login(), Login(), result, 0, nullptr);
        EXPECT_EQ(Number(Global("angle")), 2);
        tovarin::rt::Set(Login(), "save_loading", ZVRValue::Bool(true));
        tovarin::rt::SetGlobal("angle", Num(360));
        ktl_Object_ob_login_Draw_73(Login(), Login(), result, 0, nullptr);
        EXPECT_EQ(Number(Global("angle")), 3);  // both spinners turn: 364, then 368 - 365
    });
}

}  // namespace
