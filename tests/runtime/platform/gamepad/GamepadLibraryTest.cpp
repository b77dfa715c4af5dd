// The back end over a support library: a stand-in library's entry points
// called in order and used for update, translation and quit; a library that
// lacks an entry point is not used at all.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/platform/gamepad/Gamepad.h"
#include "runtime/platform/gamepad/GamepadBackend.h"
#include "tests/runtime/platform/gamepad/FakeGamepadSource.h"
#include "tests/support/core/CapturedOutput.h"

namespace {

class GamepadLibrary : public ::testing::Test, public CapturedOutput {
protected:
    void SetUp() override { StartCaptureKeepingPrevious(); }
    void TearDown() override {
        Gamepad_SetLibraryPath("");
        Gamepad_SetSource(nullptr);
        StopCaptureToPrevious();
    }
    // The calls the loaded stand-in noted so far.
    static std::string Calls(const std::string& path) {
        void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!handle) return "<not loaded>";
        auto calls = reinterpret_cast<const char* (*)()>(dlsym(handle, "FakeGamepadCalls"));
        std::string text = calls ? calls() : "<no record>";
        dlclose(handle);
        return text;
    }
};

TEST_F(GamepadLibrary, AFoundLibraryRunsTheGamepads) {
    const std::string path = KESTOVA_FAKE_GAMEPAD_DIR "full/libZuvoGamepad.so";
    Gamepad_SetLibraryPath(path);
    GamepadInitM();
    EXPECT_EQ(Output(), "libZuvoGamepad.so found at path " + path + "\n");
    EXPECT_FALSE(g_UseGameController);
    EXPECT_EQ(KTGamePad::msGamePadCount, 0);  // the library makes its own slots
    GamepadUpdateM();
    EXPECT_EQ(TranslateGamepadButtonM(1, 0x8001), 100 + 0x8001);
    EXPECT_EQ(TranslateGamepadAxisM(2, 3), 203);
    Output().clear();
    GamepadQuitM();
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Calls(path), "enumerate init update button(1,32769) axis(2,3) quit ");
}

TEST_F(GamepadLibrary, ALibraryWithoutEveryEntryPointIsNotUsed) {
    const std::string path = KESTOVA_FAKE_GAMEPAD_DIR "partial/libZuvoGamepad.so";
    Gamepad_SetLibraryPath(path);
    InstallFakeGamepadSource();
    GamepadInitM();
    EXPECT_EQ(Output(), "libZuvoGamepad.so at path " + path +
                            " has no entry point ZuvoGamepadQuitM\n"
                            "Attempting to set gamepadcount to 4\nGamepadInitM");
    EXPECT_TRUE(g_UseGameController);
    EXPECT_EQ(KTGamePad::msGamePadCount, 4);
    EXPECT_EQ(Calls(path), "<not loaded>");
    EXPECT_EQ(TranslateGamepadButtonM(0, 5), 5);
    GamepadQuitM();
    EXPECT_EQ(KTGamePad::msGamePadCount, 0);
}

// The early start (while a headless start waits for its graphics driver)
// must not take the place of the source the start would use.
TEST_F(GamepadLibrary, AnEarlyStartLeavesTheLibraryAndASetSourceInCharge) {
    Gamepad_SetLibraryPath(KESTOVA_FAKE_GAMEPAD_DIR "full/libZuvoGamepad.so");
    GamepadStartEarlyM();
    EXPECT_EQ(Gamepad_Source(), nullptr) << "the library serves: no SDL source";

    Gamepad_SetLibraryPath("/nonexistent/lib/libZuvoGamepad.so");
    FakeGamepadSource* fake = InstallFakeGamepadSource();
    GamepadStartEarlyM();
    EXPECT_EQ(Gamepad_Source(), fake);
    EXPECT_EQ(fake->starts, 0);
    GamepadInitM();
    EXPECT_EQ(Gamepad_Source(), fake);
    GamepadQuitM();
}

}  // namespace
