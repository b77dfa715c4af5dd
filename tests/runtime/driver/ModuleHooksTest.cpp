// A folder reaches the folders above it only through the hooks their module
// rows hand it: once the module table is installed (as every program
// installs it) no entry is left unset, or a lower folder would silently go
// without what the upper one does (a room without its layers, trees, physics
// world or sequences, a window without its view, files without their folders).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/data/BufferSurface.h"
#include "runtime/data/LoadSave.h"
#include "runtime/driver/ModuleTable.h"
#include "runtime/graphics/FrameTiming.h"
#include "runtime/platform/native/RunnerInterface.h"
#include "runtime/platform/window/WindowView.h"
#include "runtime/run/startup/Modules.h"
#include "runtime/world/WorldHooks.h"

namespace {
namespace ModuleHooksTestLocal {

// Every entry of a hook struct is a function pointer: the struct is read as
// that many pointer-sized words, and the index of the first zero one is
// returned (-1 when none is).
template <typename Hooks>
int FirstUnsetEntry(const Hooks& hooks) {
    static_assert(sizeof(Hooks) % sizeof(void (*)()) == 0, "a hook struct holds function pointers only");
    constexpr int kEntries = sizeof(Hooks) / sizeof(void (*)());
    for (int i = 0; i < kEntries; ++i) {
        void (*entry)() = nullptr;
        std::memcpy(&entry, reinterpret_cast<const char*>(&hooks) + i * sizeof entry, sizeof entry);
        if (!entry) return i;
    }
    return -1;
}

TEST(ModuleHooks, TheTableSetsEveryEntryOfTheWorldsHooks) {
    EXPECT_EQ(FirstUnsetEntry(g_WorldLayers), -1) << "an entry of the layer hooks";
    EXPECT_EQ(FirstUnsetEntry(g_WorldCollision), -1) << "an entry of the collision hooks";
    EXPECT_EQ(FirstUnsetEntry(g_WorldPhysics), -1) << "an entry of the physics hooks";
    EXPECT_EQ(FirstUnsetEntry(g_WorldSequences), -1) << "an entry of the sequence hooks";
}

TEST(ModuleHooks, TheTableSetsTheWindowsViewAndTheDrawingsTiming) {
    EXPECT_EQ(FirstUnsetEntry(g_WindowView), -1) << "an entry of the window's view hooks";
    EXPECT_EQ(FirstUnsetEntry(g_FrameTiming), -1) << "an entry of the frame timing hooks";
}

// The hooks that have no struct to read answer from the upper folder.
TEST(ModuleHooks, TheFilesAndBuffersAnswerFromThePlatformAndTheGraphics) {
    EXPECT_STRNE(LoadSave_SavePrePend(), "");
    EXPECT_STRNE(LoadSave_FilePrePend(), "");
    EXPECT_STRNE(LoadSave_ExeName(), "");
    // RGBA8, the surfaces' format.
    EXPECT_EQ(Buffer_BytesPerPixel(6), 4);
    ZVRunnerInterface table{};
    RunnerInterface_Fill(&table);
    for (int slot : {int(kRunnerSlotSpriteAdd), int(kRunnerSlotSpriteCleanup), int(kRunnerSlotSpriteCreateAsync)})
        EXPECT_NE(table.entries[slot], nullptr) << "slot " << slot;
}

TEST(ModuleHooks, TheCheckFindsAnUnsetEntry) {
    WorldPhysicsHooks hooks = g_WorldPhysics;
    hooks.deleteWorld = nullptr;
    EXPECT_EQ(FirstUnsetEntry(hooks), 2);
}

// A row is found by its name's text whatever the caller's buffer, and only
// in the table installed now: the row found last, which a look-up by the
// row's own name constant returns without a search, must not survive the
// table it came from.
TEST(ModuleHooks, ARowIsFoundByItsNameInTheTableInstalledNow) {
    const std::span<const KestovaModule> program = ModuleTable();
    const std::vector<KestovaModule> copy(program.begin(), program.end());
    ASSERT_GE(copy.size(), 2u);
    const char* first = program[0].name;
    const char* second = program[1].name;
    std::string buffer = second;
    struct Step {
        const char* what;
        void (*before)(const std::vector<KestovaModule>& copy);
        const char* name;  // null: the buffer's text
        int row;           // the row expected, or -1 for none
        bool inCopy;       // found in the copy of the table
    };
    const Step steps[] = {
        {"the first row by its own name", nullptr, first, 0, false},
        {"the second row by a copy of its name", nullptr, nullptr, 1, false},
        {"the first row again after the second", nullptr, first, 0, false},
        {"no row with the table forgotten", [](const auto&) { Modules_Uninstall(); }, first, -1, false},
        {"the first row in a copy of the table", [](const auto& c) { Modules_Install(c); }, first, 0, true},
        {"the second row in the copy by its text", nullptr, nullptr, 1, true},
        {"the first row in the program's table again", [](const auto&) { Modules_Install(ModuleTable()); }, first, 0,
         false},
        {"an unknown name", nullptr, "NoSuchModule", -1, false},
    };
    for (const Step& step : steps) {
        if (step.before) step.before(copy);
        const KestovaModule* found = Modules_Find(step.name ? step.name : buffer.c_str());
        const KestovaModule* expected =
            step.row < 0 ? nullptr : (step.inCopy ? &copy[size_t(step.row)] : &program[size_t(step.row)]);
        EXPECT_EQ(found, expected) << step.what;
    }
    // The program's table stays installed for the other tests.
    EXPECT_EQ(Modules_Table().data(), program.data());
}

}  // namespace ModuleHooksTestLocal
}  // namespace
