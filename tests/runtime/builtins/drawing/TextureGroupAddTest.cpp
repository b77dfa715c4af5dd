// texturegroup_add and texturegroup_delete: the raised errors, the pages,
// and the sprites a definition describes (box, frames, masks, messages).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/builtins/drawing/TextureGroupFunctions.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureGroupSprite.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/platform/Platform.h"
#include "tests/support/GameFolder.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using namespace builtincall;

// Runs the two texture group built-ins against a small game folder and swaps the sprite maker for
// a recorder, so what a JSON definition asks for can be compared field by field. The builder
// appends each definition to one static list, and the delete hook appends sprite ids to another.
// Both lists outlive a test, so SetUp empties them. Tests add a group through Add, Sprite or the
// handler itself, then look at the recorded definitions, the group found by name and the console
// text. Sprite expects exactly one recorded definition, so a test that calls it twice clears the
// list in between.
std::vector<TexGroupSpriteDefinition>& Built() {
    static std::vector<TexGroupSpriteDefinition> built;
    return built;
}
std::vector<int>& Deleted() {
    static std::vector<int> deleted;
    return deleted;
}

// Keeps the old sub-function option, sandbox source and game name while a test runs and puts them
// back in TearDown, because all three live outside the fixture.
class TextureGroupAdd : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        m_subFunctions = g_subFunctionsOption;
        g_subFunctionsOption = true;
        m_root = MakeGameFolder("kestova-texgroup", &m_oldGameName);
        m_sandbox = LoadSave_SetSandboxSource(nullptr);
        // The files hold the word "page" and no image data, which is enough because adding a group
        // leaves its pages undecoded.
        for (const char* page : {"a.png", "b.png"}) std::ofstream(m_root + "/bundle/" + page) << "page";

        GR_Texture_Init();
        TextureGroupInfo_Clear();
        Built().clear();
        Deleted().clear();
        TexGroupSprite_SetBuilder([](const TexGroupSpriteDefinition& d) {
            // The definition is copied, so it can still be read after the handler has returned.
            Built().push_back(d);
            // Ids follow the order of building: the first sprite gets 100 + 1 - 1 = 100, the
            // second 101.
            return 100 + int(Built().size()) - 1;
        });
        TextureGroupAssetFunctions assets;
        // The builder's ids start exactly at this count, so none of them falls among the game data
        // sprites 0 to 99.
        assets.gameDataSpriteCount = [] { return 100; };
        assets.deleteSprite = [](int i) { Deleted().push_back(i); };
        TextureGroupInfo_SetAssetFunctions(assets);
    }
    void TearDown() override {
        // The hooks go before the groups are cleared, so the clearing cannot reach the recording
        // lambdas.
        TexGroupSprite_SetBuilder(nullptr);
        TextureGroupInfo_SetAssetFunctions({});
        TextureGroupInfo_Clear();
        GR_Texture_End();
        // Groups hold references to their buffer pages, so the buffers are freed after the groups.
        FreeAllBuffers();
        DropGameFolder(m_root, m_oldGameName);
        LoadSave_SetSandboxSource(m_sandbox);
        g_subFunctionsOption = m_subFunctions;
        BuiltinCallTest::TearDown();
    }

    // Adds group `name` with pages a.png and b.png; the error raised ("" for none).
    static std::string Add(const char* name, const char* json) {
        return ErrorOf(F_TextureGroup_Add, {Str(name), Array({Str("a.png"), Str("b.png")}), Str(json)});
    }
    // The one sprite a definition of sprite "s" makes.
    static const TexGroupSpriteDefinition& Sprite(const std::string& definition) {
        // A definition of {"width": 2} becomes {"sprites":{"s":{"width": 2}}}.
        const std::string json = "{\"sprites\":{\"s\":" + definition + "}}";
        // Adding a name twice raises an error, so each call takes a fresh one: g0, g1 and so on,
        // counting on across tests.
        static int n = 0;
        LastGroup() = "g" + std::to_string(n++);
        EXPECT_EQ(Add(LastGroup().c_str(), json.c_str()), "");
        EXPECT_EQ(Built().size(), 1u);
        // Stands in when nothing was built, because back() on an empty vector is undefined; the
        // expectations above have already failed by then.
        static TexGroupSpriteDefinition none;
        // The reference points into the list, so it is valid until the list is cleared or grows.
        // Read it before the next Built().clear().
        return Built().empty() ? none : Built().back();
    }

    // Sprite picks the group name itself, so a test that needs the group's texture slots finds it
    // through this.
    static std::string& LastGroup() {
        static std::string name;
        return name;
    }

    std::string m_root;
    char* m_oldGameName = nullptr;
    SandboxSourceFn m_sandbox = nullptr;
    bool m_subFunctions = false;
};

TEST_F(TextureGroupAdd, RaisedErrorsLeaveNoGroupBehind) {
    ASSERT_EQ(Add("g", "{}"), "");
    // Names are matched without regard to case, and the message quotes the name as the caller
    // wrote it.
    EXPECT_EQ(Add("G", "{}"), "texturegroup_add(): error - texture group with name \"G\" already exists\n");

    struct Case {
        std::vector<RValue> pages;
        const char* json;
        std::string error;  // the start of the raised text
    };
    std::vector<Case> cases;
    // No buffer has been created in this test, so 99 refers to nothing.
    cases.push_back({{Num(99)}, "{}", "invalid buffer reference"});
    cases.push_back({{Str("x.png")}, "{}", "unable to find texture x.png\n"});
    cases.push_back({{Str("a.png")}, "{\"sprites\": ", "json parsing error - "});
    cases.push_back({{Str("a.png")}, "{\"colours\": {}}", "unknown texture group style key colours"});
    for (Case& c : cases) {
        const std::string error = ErrorOf(F_TextureGroup_Add, {Str("h"), Array(c.pages), Str(c.json)});
        // Only the start is compared, since the parser's own words follow the prefix in the json
        // case; the full text is shown on failure.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
        // The cases share the name "h", so a group left behind by one would also make the next
        // fail as a duplicate.
        EXPECT_EQ(TextureGroupInfo_Find("h", nullptr), nullptr) << c.error;
    }
    // A sprite made before the key that fails is given back with the group.
    Deleted().clear();
    // The page is a bare string here instead of an array, which the built-in accepts as well.
    EXPECT_EQ(
        ErrorOf(F_TextureGroup_Add, {Str("h"), Str("a.png"),
                                     Str("{\"sprites\": {\"s\": {\"width\": 2, \"height\": 2}}, \"tilesets\": {}}")}),
        "unknown texture group style key tilesets");
    EXPECT_EQ(TextureGroupInfo_Find("h", nullptr), nullptr);
    // The list has not been emptied since SetUp, so a count of one also shows that none of the
    // earlier adds made a sprite.
    EXPECT_EQ(Built().size(), 1u) << "made";
    EXPECT_EQ(Deleted().size(), 1u);
    // The parser says what it found.
    const std::string json = ErrorOf(F_TextureGroup_Add, {Str("h"), Str("a.png"), Str("{\"sprites\": ")});
    EXPECT_GT(json.size(), std::strlen("json parsing error - "));
}

TEST_F(TextureGroupAdd, PagesAreFilesOrBuffersEachInASlotOfTheGroup) {
    const int buffer = CreateBuffer(16, 1, 1);
    ASSERT_EQ(ErrorOf(F_TextureGroup_Add, {Str("g"), Array({Str("a.png"), Num(buffer)}), Str("{}")}), "");
    int id = -1;
    STextureGroupInfo* g = TextureGroupInfo_Find("g", &id);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->type, eTextureGroup_RunTime);
    ASSERT_EQ(g->textureCount, 2);
    // Paths and buffer indices are parallel arrays: a file page has a path, while a buffer page
    // has a null path and its buffer index at the same position.
    EXPECT_EQ(std::string(g->ppTexturePaths[0]), m_root + "/bundle/a.png");
    EXPECT_EQ(g->ppTexturePaths[1], nullptr);
    EXPECT_EQ(g->pBufferIndices[1], buffer);
    for (int32_t slot : g->textureIDs) {
        RTexture* t = GR_Texture_Get_NoLoad(slot);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->listIndex, -2);
        EXPECT_EQ(t->groupIndex, id);
        // The slot is reserved and tied to its group, but nothing has been loaded into it yet.
        EXPECT_EQ(t->pTexture, nullptr);
    }
}

// A buffer page stays the group's to read: the group holds a reference to
// it (so the buffer cannot be deleted under it) until the group goes.
TEST_F(TextureGroupAdd, AGroupHoldsItsBufferPagesUntilItIsDeleted) {
    const int buffer = CreateBuffer(16, 1, 1);
    ASSERT_EQ(ErrorOf(F_TextureGroup_Add, {Str("g"), Array({Num(buffer)}), Str("{}")}), "");
    // One reference for the one group that uses the buffer as a page.
    EXPECT_EQ(GetIBuffer(buffer)->m_RefCount, 1);
    // A failed add gives back what it took before it failed.
    EXPECT_NE(ErrorOf(F_TextureGroup_Add, {Str("h"), Array({Num(buffer), Str("x.png")}), Str("{}")}), "");
    // The buffer is listed before the missing file, so a reference taken for "h" and not returned
    // would leave 2 here.
    EXPECT_EQ(GetIBuffer(buffer)->m_RefCount, 1);
    int id = -1;
    ASSERT_NE(TextureGroupInfo_Find("g", &id), nullptr);
    EXPECT_TRUE(TextureGroupInfo_Delete(id));
    EXPECT_EQ(GetIBuffer(buffer)->m_RefCount, 0);
}

TEST_F(TextureGroupAdd, TheBoxDefaultsToTheFrameAndIsOrdered) {
    const TexGroupSpriteDefinition& plain = Sprite("{\"width\": 32, \"height\": 16}");
    EXPECT_EQ(plain.name, "s");
    EXPECT_EQ(plain.bboxLeft, 0);
    EXPECT_EQ(plain.bboxTop, 0);
    // The edges are inclusive, so a width of 32 ends at 31 and a height of 16 at 15.
    EXPECT_EQ(plain.bboxRight, 31);
    EXPECT_EQ(plain.bboxBottom, 15);
    EXPECT_EQ(plain.playbackSpeed, 30);
    EXPECT_FALSE(plain.hasSequence);
    // Ends the life of the definition that plain refers to; it must not be read below this line.
    Built().clear();
    const TexGroupSpriteDefinition& swapped =
        Sprite("{\"width\": 32, \"height\": 16, \"bbox_left\": 20, \"bbox_right\": 10, \"rotated_bounds\": true}");
    // Left 20 and right 10 arrive reversed and are exchanged.
    EXPECT_EQ(swapped.bboxLeft, 10);
    EXPECT_EQ(swapped.bboxRight, 20);
    // A true value is stored as 2, not as 1.
    EXPECT_EQ(swapped.rotatedBounds, 2);
}

TEST_F(TextureGroupAdd, FramesLandOnThePagesTheyName) {
    const TexGroupSpriteDefinition& s = Sprite(
        "{\"width\": 8, \"height\": 8, \"frames\": [{\"tp\": 0, \"x\": 4}, {\"tp\": 1, \"w\": 2}, {}, {\"tp\": 5}, "
        "7]}");
    const STextureGroupInfo* g = TextureGroupInfo_Find(LastGroup().c_str(), nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(s.frames.size(), 4u);  // the element that is no struct is skipped
    EXPECT_EQ(s.frames[0].texture, g->textureIDs[0]);
    EXPECT_EQ(s.frames[0].x, 4);
    // This frame gives no width, so it takes the sprite's 8.
    EXPECT_EQ(s.frames[0].w, 8);
    EXPECT_EQ(s.frames[1].texture, g->textureIDs[1]);
    // If both pages shared one slot, the texture comparisons around this line would prove nothing.
    EXPECT_NE(g->textureIDs[0], g->textureIDs[1]);
    EXPECT_EQ(s.frames[1].w, 2);
    EXPECT_EQ(s.frames[1].crop_height, 8);
    // An empty struct is still a frame, and without "tp" it uses page 0.
    EXPECT_EQ(s.frames[2].texture, g->textureIDs[0]);
    // A page past the list is a definition problem; the frame keeps the first page.
    EXPECT_EQ(s.frames[3].texture, g->textureIDs[0]);
    EXPECT_NE(Console().find("sprite \"s\" frame page 5 is outside the 2 pages of its group\n"), std::string::npos);
}

TEST_F(TextureGroupAdd, DefinitionProblemsArePrintedAndSkipped) {
    const TexGroupSpriteDefinition& s =
        Sprite("{\"width\": 4, \"height\": 4, \"foo\": 1, \"frames\": 3, \"nineslice\": {\"left\": 2, \"spin\": 1}}");
    // None of these problems raises an error: Sprite has already checked that the add returned "",
    // so the console is the only trace.
    EXPECT_NE(Console().find("unknown sprite definition key \"foo\" for sprite \"s\"\n"), std::string::npos);
    EXPECT_NE(Console().find("sprite \"s\" frames entry should be an array\n"), std::string::npos);
    EXPECT_NE(Console().find("unknown nineslice definition key \"spin\" for sprite \"s\"\n"), std::string::npos);
    EXPECT_TRUE(s.hasNineSlice);
    // Giving a nineslice struct turns it on, although the definition has no key for that.
    EXPECT_EQ(s.nineSlice.enabled, 1);
    EXPECT_EQ(s.nineSlice.left, 2);
    // A side that is not given stays at -1.
    EXPECT_EQ(s.nineSlice.right, -1);
    EXPECT_EQ(s.width, 4);
}

TEST_F(TextureGroupAdd, MessagesAtTheSameFrameShareAKey) {
    const TexGroupSpriteDefinition& s = Sprite(
        "{\"width\": 2, \"height\": 2, \"frames\": [{}, {}, {}],"
        " \"messages\": [{\"frame\": 2, \"message\": \"a\"}, {\"frame\": 2, \"message\": \"b\"},"
        " {\"frame\": 5, \"message\": \"c\"}]}");
    // Messages alone are enough to give the sprite a sequence.
    ASSERT_TRUE(s.hasSequence);
    // Two messages at frame 2 share one key in the order written, and the one at frame 5 gets its
    // own. Frame 5 is kept even though the sprite has three frames.
    ASSERT_EQ(s.messageKeys.size(), 2u);
    EXPECT_EQ(s.messageKeys[0].frame, 2);
    EXPECT_EQ(s.messageKeys[0].texts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.messageKeys[1].frame, 5);
    // Without frame information every frame shows its own image for one frame.
    ASSERT_EQ(s.frameKeys.size(), 3u);
    EXPECT_EQ(s.frameKeys[2].imageIndex, 2);
    EXPECT_EQ(s.frameKeys[2].frame, 2);
    EXPECT_EQ(s.frameKeys[2].length, 1);

    Built().clear();
    const TexGroupSpriteDefinition& timed = Sprite(
        "{\"width\": 2, \"height\": 2, \"frame_info\": [{\"frame\": 3}, {\"frame\": 4, \"duration\": 2, "
        "\"image_index\": 1}]}");
    // With frame_info the keys come from its entries alone; this sprite lists no frames and still
    // gets two.
    ASSERT_EQ(timed.frameKeys.size(), 2u);
    EXPECT_EQ(timed.frameKeys[0].frame, 3);
    // A missing duration is stored as 0, unlike the length of 1 used when there is no frame_info.
    EXPECT_EQ(timed.frameKeys[0].length, 0);
    EXPECT_EQ(timed.frameKeys[0].imageIndex, 0);
    EXPECT_EQ(timed.frameKeys[1].imageIndex, 1);
    EXPECT_TRUE(timed.messageKeys.empty());
}

TEST_F(TextureGroupAdd, ShapedMasksSetTheirPixelsAndPreciseOnesComeFromTheArrays) {
    const TexGroupSpriteDefinition& ellipse = Sprite("{\"width\": 4, \"height\": 4, \"bbox_kind\": 2}");
    ASSERT_EQ(ellipse.masks.size(), 1u);
    // Rows are padded to whole bytes, so 4 pixels take one byte.
    EXPECT_EQ(ellipse.maskRowBytes, 1);
    // Everything but the corners, leftmost pixel in the top bit.
    EXPECT_EQ(ellipse.masks[0], (std::vector<uint8_t>{0x60, 0xF0, 0xF0, 0x60}));
    Built().clear();
    const TexGroupSpriteDefinition& rect = Sprite("{\"width\": 4, \"height\": 4, \"bbox_kind\": 1}");
    ASSERT_EQ(rect.masks.size(), 1u);
    // The rectangle kind also makes one mask of four rows, but with no bit set.
    EXPECT_EQ(rect.masks[0], (std::vector<uint8_t>(4, 0)));

    Built().clear();
    // A row of 8 pixels is one byte and there are two rows, so each mask should have 2 bytes.
    // Three arrays for four frames and a third array of 3 bytes break both expectations.
    const TexGroupSpriteDefinition& precise = Sprite(
        "{\"width\": 8, \"height\": 2, \"frames\": [{}, {}, {}, {}],"
        " \"collision_masks\": [[1, 2], [3, 4], [255, 128, 9]]}");
    EXPECT_NE(Console().find("error unexpected number of masks for sprite \"s\" expected 4 got 3\n"),
              std::string::npos);
    EXPECT_NE(Console().find("error unexpected size of mask 2 for sprite \"s\" expected 2 got 3\n"), std::string::npos);
    // The number of masks follows the four frames, not the three arrays.
    ASSERT_EQ(precise.masks.size(), 4u);
    EXPECT_TRUE(precise.separateMasks);
    EXPECT_EQ(precise.masks[0], (std::vector<uint8_t>{1, 2}));
    // The surplus third byte, 9, is dropped.
    EXPECT_EQ(precise.masks[2], (std::vector<uint8_t>{255, 128}));
    // The frame without an array gets an empty mask of the right size.
    EXPECT_EQ(precise.masks[3], (std::vector<uint8_t>{0, 0}));
}

TEST_F(TextureGroupAdd, DeletingGivesBackWhatTheGroupMadeAndRefusesListedGroups) {
    // One add covers three entries: a sprite that is built, a value that is no struct, and an
    // empty struct.
    ASSERT_EQ(Add("g", "{\"sprites\": {\"s\": {\"width\": 2, \"height\": 2}, \"t\": 5, \"u\": {}}}"), "");
    EXPECT_NE(Console().find("sprite definition for \"t\" must be a struct\n"), std::string::npos);
    EXPECT_EQ(Built().size(), 1u);  // "u" has no properties and makes no sprite
    EXPECT_EQ(TextureGroupInfo_Find("g", nullptr)->spriteIDs, std::vector<int32_t>{100});
    EXPECT_TRUE(Number(F_TextureGroup_Delete, {Str("g")}));
    // The group's sprite goes back through the delete hook exactly once.
    EXPECT_EQ(Deleted(), std::vector<int>{100});
    EXPECT_EQ(TextureGroupInfo_Find("g", nullptr), nullptr);
    // An unknown name answers false; it does not raise.
    EXPECT_FALSE(Number(F_TextureGroup_Delete, {Str("g")}));

    // A group of the data file stays.
    int id = -1;
    STextureGroupInfo* listed = TextureGroupInfo_Create(&id);
    listed->pName = "listed";
    // The type is what sets this group apart: added groups carry eTextureGroup_RunTime.
    listed->type = eTextureGroup_Default;
    EXPECT_FALSE(Number(F_TextureGroup_Delete, {Str("listed")}));
    EXPECT_NE(TextureGroupInfo_Find("listed", nullptr), nullptr);
}

}  // namespace
