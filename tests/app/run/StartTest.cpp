// `tovarin` started headless on the packed bundle file, in this process: the
// start room hands over to the login room, and the persistent controller
// stays single however often the rooms change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/core/TovarinApp.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/driver/Runner.h"
#include "runtime/flex/UILayers.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/Room.h"
#include "tests/support/HeadlessRunArguments.h"

namespace {

double Call(const char* name, const ZVRValue& argument) {
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    ZVRValue arg(argument), result;
    ZVRValue* args[] = {&arg};
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 1, id, args);
    return result.val;
}
double Call(const char* name, double argument) { return Call(name, ZVRValue{argument}); }
ZVRValue Text(const char* s) {
    ZVRValue v;
    ZVCreateString(&v, s);
    return v;
}

TEST(TovarinStart, OneControllerAfterStartAndThreeRoomChanges) {
    // The build packs the bundle's file beside the test programs.
    const std::string game = (std::filesystem::current_path() / "tovarin-bundle" / "game.ios").string();
    ASSERT_TRUE(std::filesystem::exists(game)) << game;
    g_fInhibitDefaultOutput = true;
    StoreHeadlessRunArguments("tovarin", game);
    {
        RunnerDriver driver(Tovarin_InitLLVM, 60);
        driver.ApplicationDidFinishLaunching();
        auto frames = [&](int64_t n) {
            const int64_t until = driver.Frames() + n;
            for (int guard = 0; guard < 10000 && driver.Frames() < until; ++guard)
                if (driver.TimerFunc()) break;
        };
        frames(3);
        ASSERT_EQ(driver.State(), RunnerDriver::kRunning);
        // The screens are instance layers: the file has no UI layers, and the
        // first room start went through their creation with nothing to make.
        EXPECT_EQ(UILayers_Count(), 0);
        EXPECT_TRUE(UILayers_Created());
        // The start room's creation code moved on to the login room.
        EXPECT_EQ(Current_Room, 11);
        EXPECT_EQ(Call("instance_number", 54), 1.0);
        EXPECT_EQ(Call("instance_number", 42), 0.0);  // the globals holder removed itself
        for (double room : {6.0, 4.0, 9.0}) {
            Call("room_goto", room);
            frames(3);
            EXPECT_EQ(Current_Room, int(room));
            EXPECT_EQ(Call("instance_number", 54), 1.0) << "in room " << room;
        }
        // Every room, entered, has its instance layers and a background element
        // on "Background" (the dark-mode tint and overlay screenshots use it).
        for (int room = 0; room < 15; ++room) {
            if (room == 1) continue;  // the start room is never entered again
            Call("room_goto", double(room));
            frames(2);
            ASSERT_EQ(Current_Room, room);
            for (const char* layer : {"la_9", "la_10", "la_11", "la_12"})
                EXPECT_NE(Call("layer_get_id", Text(layer)), -1.0) << layer << " in room " << room;
            EXPECT_NE(Call("layer_background_get_id", Text("Background")), -1.0) << "room " << room;
            EXPECT_EQ(Call("instance_number", 54), 1.0) << "in room " << room;
        }
        for (int guard = 0; guard < 10000; ++guard)
            if (driver.TimerFunc()) break;
    }
    CommandLine_Reset();
    Platform_ResetPrePends();
    Binding_SetCompiledApplication(nullptr);
    g_fInhibitDefaultOutput = false;
}

}  // namespace
