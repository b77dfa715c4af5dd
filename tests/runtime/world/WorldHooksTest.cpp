// The world reaches the folders above it only through the hooks their
// module rows hand it: once the module table is installed (as every program
// installs it) no entry is left unset, or a room would silently go without
// its layers, trees, physics world or sequences.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/world/WorldHooks.h"

namespace {
namespace WorldHooksTestLocal {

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

TEST(WorldHooks, TheModuleTableSetsEveryEntry) {
    EXPECT_EQ(FirstUnsetEntry(g_WorldLayers), -1) << "an entry of the layer hooks";
    EXPECT_EQ(FirstUnsetEntry(g_WorldCollision), -1) << "an entry of the collision hooks";
    EXPECT_EQ(FirstUnsetEntry(g_WorldPhysics), -1) << "an entry of the physics hooks";
    EXPECT_EQ(FirstUnsetEntry(g_WorldSequences), -1) << "an entry of the sequence hooks";
}

TEST(WorldHooks, TheCheckFindsAnUnsetEntry) {
    WorldPhysicsHooks hooks = g_WorldPhysics;
    hooks.deleteWorld = nullptr;
    EXPECT_EQ(FirstUnsetEntry(hooks), 2);
}

}  // namespace WorldHooksTestLocal
}  // namespace
