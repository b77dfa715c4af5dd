// The screenshot command reads the window's drawing region back through the
// surface module and writes it as a PNG file of the save area.
#include <cstdio>
#include <fstream>
#include <string>

#include "runtime/data/LoadSave.h"
#include "runtime/graphics/ScreenGrab.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/rooms/GameCommands.h"
#include "tests/runtime/graphics/opengl/GLTest.h"

namespace {

using ScreenShotTest = GLTest;

uint32_t BigEndian(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | p[2] << 8 | p[3]; }

TEST_F(ScreenShotTest, WithoutStandInsTheWindowsRegionIsWrittenAsAPng) {
    GameCommands_SetHooks(GameCommandHooks{});
    const int savedW = wind_regionwidth, savedH = wind_regionheight;
    wind_regionwidth = 12;
    wind_regionheight = 5;
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::string path = LoadSave::_GetSaveFileName(std::string("region_grab.png"));
    ASSERT_FALSE(path.empty());
    std::remove(path.c_str());
    Command_ScreenShot("region_grab.png");
    wind_regionwidth = savedW;
    wind_regionheight = savedH;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
    EXPECT_EQ(BigEndian(head + 16), 12u);  // the image header's width and height
    EXPECT_EQ(BigEndian(head + 20), 5u);
    in.close();
    std::remove(path.c_str());
}

// The window is read at its own rows, whatever viewport drawing last aimed
// at (a view's port lower down the window, say).
TEST_F(ScreenShotTest, TheWindowIsReadAtItsOwnRowsWhateverTheViewport) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, kHeight - 10, kWidth, 10);  // the top ten rows, red
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (const int portY : {0, 100, 300}) {
        SCOPED_TRACE(portY);
        Graphics::SetViewPort(0, portY, 200, 200);
        int format = 0;
        uint8_t* top = Graphics::GrabScreenRect(1, 1, 5, 5, kWidth, kHeight, &format);
        uint8_t* below = Graphics::GrabScreenRect(1, 1, 5, 20, kWidth, kHeight, &format);
        ASSERT_NE(top, nullptr);
        ASSERT_NE(below, nullptr);
        EXPECT_EQ(top[0], 255) << "row 5 is red";
        EXPECT_EQ(top[1], 0);
        EXPECT_EQ(below[0], 0) << "row 20 is black";
        EXPECT_EQ(format, 6);
        delete[] top;
        delete[] below;
    }
    Graphics::SetViewPort(0, 0, kWidth, kHeight);
}

}  // namespace
