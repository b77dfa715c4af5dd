// The texture and texture-group built-ins on the headless context: pages
// uploaded and released by group or by id, the group lists and names, the
// load manager's mode, missing groups reported on the console, and the
// upload and release messages.
#include <optional>
#include <string>
#include <vector>

#include "runtime/builtins/drawing/TextureFunctions.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/runtime/graphics/textureload/TextureLoadTest.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/ScriptCallState.h"

namespace {
namespace TextureFunctionsTestLocal {

using builtincall::Call;
using builtincall::Console;
using builtincall::ErrorOf;
using builtincall::Number;
using builtincall::Texts;

// Builds on the texture load fixture, whose m_slot and m_runTime ids name the pages used here, and
// adds script call state, sprites and a collected console.
class TextureBuiltins : public TextureLoadTest {
protected:
    void SetUp() override {
        TextureLoadTest::SetUp();
        // The base class may have skipped the test; nothing below should run without its set-up.
        if (IsSkipped()) return;
        StartScriptCallState();
        Sprite_Init();
        LoadStandardGroups();
        TextureFunctions_Link();
        // Started last, so the collected text holds only what the test itself prints and can be
        // compared whole.
        m_console.emplace();
    }
    void TearDown() override {
        if (IsSkipped()) return;
        // Collecting ends first, so output from the rest of the clean-up isn't gathered.
        m_console.reset();
        // The message level, the debug hooks and the display flags are process-wide and changed by
        // tests in this group. Left set, they would alter what later tests print or show.
        g_TextureDebugMessages = 0;
        TextureLoadManager_SetDebugHooks({});
        GraphicsPerf::ms_DisplayFlags = 0;
        Sprite_Init();
        StopScriptCallState();
        TextureLoadTest::TearDown();
    }
    // Copies the strings out before freeing the array, so the returned list doesn't depend on the
    // script value.
    std::vector<std::string> ListTexts(BuiltinFn f, std::vector<RValue> args) {
        RValue r = Call(f, std::move(args));
        std::vector<std::string> t = Texts(r);
        FREE_RValue(&r);
        return t;
    }
    // Optional so that collecting begins and ends at chosen points in SetUp and TearDown, not with
    // the life of the fixture object.
    std::optional<builtincall::CollectedConsole> m_console;
};

// Prefetch uploads and flush releases, moving the group's status from 2 to 3 and back to 2. Group
// names match whatever their case, as "UI" shows, and -1 is what these commands return on success
// too, so the tests look at readiness instead.
TEST_F(TextureBuiltins, AGroupIsReadyOnceEveryPageIsUploaded) {
    EXPECT_EQ(Number(F_TextureIsReady, {Str("ui")}), 0);  // in memory, not uploaded
    EXPECT_EQ(Number(F_TexturePrefetch, {Str("UI")}), -1);
    EXPECT_EQ(Number(F_TextureIsReady, {Str("ui")}), 1);
    EXPECT_EQ(Number(F_TextureIsReady, {Num(m_slot[0])}), 1);
    EXPECT_EQ(Number(F_TexturegroupGetStatus, {Str("ui")}), 3);
    EXPECT_EQ(Number(F_TextureFlush, {Str("ui")}), -1);
    EXPECT_EQ(Number(F_TextureIsReady, {Str("ui")}), 0);
    EXPECT_EQ(Number(F_TexturegroupGetStatus, {Str("ui")}), 2);
    EXPECT_EQ(Console(), "");
}

// A number selects one page by its slot, while a string selects a group. The same three calls must
// work on a page that belongs to no group.
TEST_F(TextureBuiltins, SingleTexturesByIdAndMissingOnes) {
    EXPECT_EQ(Number(F_TexturePrefetch, {Num(m_runTime)}), -1);
    EXPECT_EQ(Number(F_TextureIsReady, {Num(m_runTime)}), 1);
    EXPECT_EQ(Number(F_TextureFlush, {Num(m_runTime)}), -1);
    EXPECT_EQ(Number(F_TextureIsReady, {Num(m_runTime)}), 0);
    // Ids that name no slot are ignored and never ready.
    for (double id : {-1.0, 9999.0}) {
        EXPECT_EQ(Number(F_TexturePrefetch, {Num(id)}), -1);
        EXPECT_EQ(Number(F_TextureFlush, {Num(id)}), -1);
        EXPECT_EQ(Number(F_TextureIsReady, {Num(id)}), 0);
    }
    // A group whose pages are not in memory is not ready.
    EXPECT_EQ(Number(F_TextureIsReady, {Str("levels")}), 0);
}

// A missing group never raises a script error. Each call prints one line and returns its usual
// value, and prefetch, flush, load and unload return -1 here as well, so the console is what
// reveals the failure.
TEST_F(TextureBuiltins, MissingGroupsArePrintedNotRaised) {
    EXPECT_EQ(Number(F_TextureIsReady, {Str("nope")}), 0);
    EXPECT_EQ(Number(F_TexturePrefetch, {Str("nope")}), -1);
    EXPECT_EQ(Number(F_TextureFlush, {Str("nope")}), -1);
    EXPECT_EQ(Number(F_TexturegroupLoad, {Str("nope")}), -1);
    EXPECT_EQ(Number(F_TexturegroupUnload, {Str("nope")}), -1);
    EXPECT_EQ(Number(F_TexturegroupGetStatus, {Str("nope")}), -1);
    // The texture_ functions print the group name bare and the texturegroup_ functions print it in
    // quotes. Lines appear in the order of the calls.
    EXPECT_EQ(Console(),
              "texture_is_ready(): Texture group nope not found\n"
              "texture_prefetch(): Texture group nope not found\n"
              "texture_flush(): Texture group nope not found\n"
              "texturegroup_load(): Texture group \"nope\" not found\n"
              "texturegroup_unload(): Texture group \"nope\" not found\n"
              "texturegroup_get_status(): Texture group \"nope\" not found\n");
    // Console() gives access to the collected text itself, so clearing it lets the next comparison
    // start from nothing.
    Console().clear();
    // Anything but a string does nothing.
    EXPECT_EQ(Number(F_TexturegroupLoad, {Num(1)}), -1);
    EXPECT_EQ(Number(F_TexturegroupGetStatus, {Num(1)}), -1);
    EXPECT_EQ(Number(F_TexturegroupExists, {Num(1)}), 0);
    EXPECT_EQ(Console(), "");
}

TEST_F(TextureBuiltins, GroupListsNamesAndExistence) {
    RValue textures = Call(F_TexturegroupGetTextures, {Str("levels")});
    ASSERT_EQ(KIND_OF(&textures), uint32_t(KIND_ARRAY));
    ASSERT_EQ(textures.pRefArray->m_length, 2);
    EXPECT_EQ(textures.pRefArray->m_capacity, 2);
    EXPECT_EQ(KIND_OF(&textures.pRefArray->m_items[1]), uint32_t(KIND_PTR));
    // The pointer value carries the slot number and is not an address to follow, so it is compared
    // as an integer.
    EXPECT_EQ(reinterpret_cast<intptr_t>(textures.pRefArray->m_items[1].ptr), m_slot[2]);
    FREE_RValue(&textures);

    RValue sprites = Call(F_TexturegroupGetSprites, {Str("LEVELS")});
    ASSERT_EQ(sprites.pRefArray->m_length, 1);
    // A sprite reference has its kind in the upper 32 bits and the sprite's index in the lower 32;
    // for sprite 7 that is 0x0100000100000007.
    EXPECT_EQ(uint64_t(sprites.pRefArray->m_items[0].v64), (uint64_t(0x1000001u) << 32) | 7u);
    FREE_RValue(&sprites);

    // An unknown group gives an empty array, so a script can loop over the result without checking
    // it first.
    RValue none = Call(F_TexturegroupGetTilesets, {Str("no such group")});
    ASSERT_EQ(KIND_OF(&none), uint32_t(KIND_ARRAY));
    EXPECT_EQ(none.pRefArray->m_length, 0);
    FREE_RValue(&none);

    struct Case {
        BuiltinFn f;
        const char* name;
    };
    for (const Case& c : {Case{F_TexturegroupGetTextures, "texturegroup_get_textures"},
                          Case{F_TexturegroupGetSprites, "texturegroup_get_sprites"},
                          Case{F_TexturegroupGetFonts, "texturegroup_get_fonts"},
                          Case{F_TexturegroupGetTilesets, "texturegroup_get_tilesets"}}) {
        // The list functions want exactly one argument: none and two are refused with the same
        // message, which begins with the function's own name.
        EXPECT_EQ(ErrorOf(c.f, {}), std::string(c.name) + "() - needs the name of the texture group");
        EXPECT_EQ(ErrorOf(c.f, {Str("ui"), Str("ui")}),
                  std::string(c.name) + "() - needs the name of the texture group");
    }

    EXPECT_EQ(ListTexts(F_TexturegroupGetNames, {}), (std::vector<std::string>{"ui", "levels", "__ZV__sys"}));
    EXPECT_EQ(Number(F_TexturegroupExists, {Str("UI")}), 1);
    // The whole name has to match; "u" is only the start of "ui".
    EXPECT_EQ(Number(F_TexturegroupExists, {Str("u")}), 0);
}

TEST_F(TextureBuiltins, SetModeTakesEachSettingFromTheLeft) {
    // The sprite table was emptied in SetUp, so this sprite gets index 0, the one passed as
    // placeholder below.
    Sprite_AddEmpty("spr_wait");
    g_pTexLoadMan->m_AutomaticLoading = 1;
    g_pTexLoadMan->m_PlaceholderSprite = -1;
    // With no arguments nothing is changed, which is why automatic loading still reads the 1 set
    // above.
    EXPECT_EQ(Number(F_TexturegroupSetMode, {}), -1);
    EXPECT_EQ(g_pTexLoadMan->m_AutomaticLoading, 1);

    EXPECT_EQ(Number(F_TexturegroupSetMode, {builtincall::Bool(true), builtincall::Bool(true), Num(0)}), -1);
    // The first argument asks for explicit loading, so true switches automatic loading off and
    // false switches it on again.
    EXPECT_EQ(g_pTexLoadMan->m_AutomaticLoading, 0);
    EXPECT_EQ(g_pTexLoadMan->m_DebugMode, 1);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x40000080u);
    EXPECT_EQ(g_pTexLoadMan->m_PlaceholderSprite, 0);

    Number(F_TexturegroupSetMode, {builtincall::Bool(false), builtincall::Bool(false), Num(9999)});
    EXPECT_EQ(g_pTexLoadMan->m_AutomaticLoading, 1);
    // Debug mode had set 0x40000080. Switching it off clears 0x80 and leaves 0x40000000 standing.
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x40000000u);  // only the group view is turned off
    // Sprite 9999 doesn't exist, so the placeholder falls back to -1, the default, with a line on
    // the console. The earlier choice of sprite 0 is not kept.
    EXPECT_EQ(g_pTexLoadMan->m_PlaceholderSprite, -1);
    EXPECT_EQ(Console(), "texturegroup_mode: Specified sprite 9999 does not exist, switching back to default\n");
}

// Level 0 prints nothing, level 1 reports pages that belong to a group, and level 2 also reports
// those without one, giving their group as None.
TEST_F(TextureBuiltins, UploadAndReleaseMessagesFollowTheLevel) {
    EXPECT_EQ(Number(F_TextureDebugMessages, {Num(1)}), -1);
    Call(F_TexturePrefetch, {Str("ui")});
    Call(F_TexturePrefetch, {Num(m_runTime)});  // no group: silent at level 1
    Call(F_TextureFlush, {Str("ui")});
    EXPECT_EQ(Console(), "Texture unpacked - Group: \"ui\", Texture ID: " + std::to_string(m_slot[0]) +
                             ", Width: 4, Height 4\n"
                             "Texture flushed - Group: \"ui\", Texture ID: " +
                             std::to_string(m_slot[0]) + ", Width: 4, Height 4\n");
    Console().clear();
    Call(F_TextureDebugMessages, {Num(2)});
    // The page was uploaded silently at level 1, so there is something to release here, and only
    // the release is printed.
    Call(F_TextureFlush, {Num(m_runTime)});
    EXPECT_EQ(Console(),
              "Texture flushed - Group: None, Texture ID: " + std::to_string(m_runTime) + ", Width: 2, Height 2\n");
    Console().clear();
    Call(F_TextureDebugMessages, {Num(0)});
    Call(F_TexturePrefetch, {Str("ui")});
    EXPECT_EQ(Console(), "");
}

}  // namespace TextureFunctionsTestLocal
}  // namespace

namespace {
namespace TextureFunctionsTestLocal {

// Load and unload return 0 when they do their work and -1 when they don't. Loading takes the
// status of "levels" from 0 to 1, and "Levels" finds the group despite its capital.
TEST_F(TextureBuiltins, LoadingAndUnloadingGroupsByName) {
    EXPECT_EQ(Number(F_TexturegroupGetStatus, {Str("levels")}), 0);
    EXPECT_EQ(Number(F_TexturegroupLoad, {Str("Levels"), builtincall::Bool(false)}), 0);
    EXPECT_EQ(Number(F_TexturegroupGetStatus, {Str("levels")}), 1);
    EXPECT_EQ(Number(F_TexturegroupUnload, {Str("levels")}), 0);
    // A group inside the data file stays.
    EXPECT_EQ(Number(F_TexturegroupUnload, {Str("ui")}), -1);
    // The refused unload leaves the group as it was, with its pages in memory but not uploaded,
    // which is status 2.
    EXPECT_EQ(Number(F_TexturegroupGetStatus, {Str("ui")}), 2);
}

}  // namespace TextureFunctionsTestLocal
}  // namespace
