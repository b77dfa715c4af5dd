// Reading atlases and skeletons: page callbacks in text order, regions,
// refused input with its error text, the program's hooks, and the fuzz
// target's seeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/runtime/sprites/skeleton/SkeletonFixture.h"
#include "tools/fuzz/skeleton/FuzzSkeleton.h"

namespace {

// The callbacks are plain function pointers with no argument for user data, so what they see is
// recorded in file-level lists. Whoever reads a list must clear it first, as it keeps entries from
// earlier tests.
std::vector<std::string> g_created;
// Holds page names, while g_created holds full paths. That is why the expected entries here carry
// no directory.
std::vector<std::string> g_disposed;

// Points rendererObject at the page itself, which gives a non-null handle without a real texture.
// A size the text did give is kept; the fallback of 16 is what region coordinates on such a page
// are divided by.
void CreateTexture(spAtlasPage* page, const char* path) {
    g_created.push_back(path);
    page->rendererObject = page;
    // The texture knows the size when the text does not say it.
    if (page->width == 0) page->width = page->height = 16;
}

void DisposeTexture(spAtlasPage* page) { g_disposed.push_back(page->name); }

// Installs the recording callbacks around each test. They are process-wide, so a test that left
// them in place would have later atlases write into these lists.
struct PageCallbacks : testing::Test {
    void SetUp() override {
        g_created.clear();
        g_disposed.clear();
        spSetAtlasPageCallbacks(CreateTexture, DisposeTexture);
    }
    void TearDown() override { spSetAtlasPageCallbacks(nullptr, nullptr); }
};

TEST_F(PageCallbacks, OncePerPageInTextOrderWithTheDirectory) {
    const std::string text = ReadFixture("hero.atlas");
    // The directory is joined to the page name as it stands, so its trailing slash matters:
    // "skins/hero/" and "hero.png" give "skins/hero/hero.png".
    spAtlas* atlas = spAtlas_create(text.data(), static_cast<int>(text.size()), "skins/hero/", nullptr);
    ASSERT_NE(atlas, nullptr) << spAtlas_getError();
    EXPECT_EQ(g_created, (std::vector<std::string>{"skins/hero/hero.png", "skins/hero/glow.png"}));
    // Pages form a singly linked list in text order. The checks on next pin the count at exactly
    // two.
    const spAtlasPage* first = atlas->pages;
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next, nullptr);
    EXPECT_EQ(first->width, 64);
    // The flag belongs to a page, not to the atlas: one text gives a page without it and a page
    // with it.
    EXPECT_FALSE(first->pma);
    EXPECT_TRUE(first->next->pma);
    const spAtlasRegion* arm = spAtlas_findRegion(atlas, "arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->page, first);
    EXPECT_EQ(arm->offsetX, 1);
    EXPECT_EQ(arm->originalHeight, 12);
    // The second page took its size from the texture: the spark covers half.
    const spAtlasRegion* spark = spAtlas_findRegion(atlas, "spark");
    EXPECT_EQ(spark->page, first->next);
    // The right edge lies at 8 of the 16 pixels CreateTexture filled in, which gives 0.5. This
    // holds only if the callback runs before the coordinates are computed.
    EXPECT_FLOAT_EQ(spark->u2, 0.5f);
    EXPECT_EQ(spAtlas_findRegion(atlas, "nosuch"), nullptr);
    // Disposing the atlas is what calls DisposeTexture, so it has to come before the check on
    // g_disposed and before TearDown removes the callbacks.
    spAtlas_dispose(atlas);
    EXPECT_EQ(g_disposed, (std::vector<std::string>{"hero.png", "glow.png"}));
}

TEST_F(PageCallbacks, RefusedTextMakesNoTexture) {
    // The fault is on the fifth line, where size has one number instead of two. By then the page
    // and its size have been read without complaint.
    const char text[] = "page a.png\nsize 4 4\nregion r\nxy 0 0\nsize 2\n";
    // The array's size includes the terminating NUL, so one is taken off to pass only the text.
    EXPECT_EQ(spAtlas_create(text, sizeof text - 1, "", nullptr), nullptr);
    EXPECT_NE(std::string(spAtlas_getError()).find("line 5"), std::string::npos) << spAtlas_getError();
    EXPECT_TRUE(g_created.empty());
}

TEST(SkeletonAtlas, RefusesMalformedText) {
    // Each error is a fragment looked for within the message, so wording around it may change
    // without breaking a case. The size with eleven digits does not fit a 32-bit int and must be
    // refused rather than wrapped.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"region r\n", "region before any page"},
        {"page a.png\nsize -4 4\n", "size needs two numbers of 0 or more"},
        {"page a.png\nregion r\nxy -1 0\n", "negative region position"},
        {"page a.png\nregion r\nxy 1 2 3\n", "xy needs numbers"},
        {"page a.png\nxy 0 0\n", "xy belongs to a region"},
        {"page a.png\nsize 99999999999 1\n", "size needs"},
        {"page\n", "page without a file name"},
        {"page a.png\nframes 3\n", "unknown statement 'frames'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spAtlas_create(c.text, static_cast<int>(std::strlen(c.text)), "", nullptr), nullptr) << c.text;
        EXPECT_NE(std::string(spAtlas_getError()).find(c.error), std::string::npos) << spAtlas_getError();
    }
    // Only the given length is read: a text cut short of its bad line is sound.
    const char cut[] = "page a.png\nsize 4 4\nbogus";
    // The first two lines are 11 and 9 characters with their newlines, so a length of 20 ends
    // exactly before "bogus". Reading on to the NUL would meet an unknown statement and fail.
    spAtlas* atlas = spAtlas_create(cut, 20, "", nullptr);
    EXPECT_NE(atlas, nullptr) << spAtlas_getError();
    spAtlas_dispose(atlas);
    // A null text with length 0 is refused with a null result, unlike the shortened text above.
    EXPECT_EQ(spAtlas_create(nullptr, 0, "", nullptr), nullptr);
}

// A skeleton JSON around the fixture's names; `extra` is spliced into the
// top-level object.
std::string Skeleton(const std::string& body) {
    // The argument lands right after the slots array, so it must be empty or start with a comma.
    // Every text built here has bones "root" and "arm" and the slot "s" at index 0, names which
    // the cases below rely on.
    return "{\"bones\": [{\"name\": \"root\"}, {\"name\": \"arm\", \"parent\": \"root\"}],"
           " \"slots\": [{\"name\": \"s\", \"bone\": \"arm\"}]" +
           body + "}";
}

TEST(SkeletonReader, RefusesBadInputWithAClearError) {
    // The json is a std::string because many cases are assembled by Skeleton. Each text is meant
    // to fail for one reason: the mesh cases name a region to find, so that the check on their
    // arrays is reached. Three vertices allow triangle indices 0 to 2, so 3 is the first one too
    // high and -1 the first too low. The blend case adds a second "slots" key, and its expected
    // error can come only from that later list.
    struct Case {
        std::string json;
        const char* error;
    } cases[] = {
        {"{\"bones\": [{\"name\": \"root\"}", "Invalid skeleton JSON"},
        {"{\"bones\": [{\"name\": \"root\"}]} trailing", "Invalid skeleton JSON"},
        {"[1, 2]", "must be a JSON object"},
        {"{}", "Skeleton has no bones"},
        {"{\"bones\": [{\"name\": \"a\", \"parent\": \"b\"}, {\"name\": \"b\"}]}", "parent 'b' must be a bone listed"},
        {"{\"bones\": [{\"name\": \"a\"}, {\"name\": \"a\"}]}", "named twice"},
        {"{\"bones\": [{\"name\": \"a\", \"x\": \"far\"}]}", "'x' must be a number"},
        {"{\"bones\": [{\"name\": \"a\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"b\"}]}", "bone not found: b"},
        {Skeleton(", \"ik\": []"), "Constraints are not supported: 'ik'"},
        {Skeleton(", \"physics\": []"), "Constraints are not supported: 'physics'"},
        {Skeleton(", \"slots\": [{\"name\": \"t\", \"bone\": \"arm\", \"blend\": 7}]"), "unknown blend mode"},
        {Skeleton(", \"skins\": [{\"name\": \"default\", \"attachments\": {\"nosuch\": {}}}]"),
         "slot not found: nosuch"},
        {Skeleton(", \"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"a\": {\"path\": \"gone\"}}}}]"),
         "Region not found: gone"},
        {Skeleton(", \"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"a\": {\"type\": \"path\"}}}}]"),
         "type 'path' is not supported"},
        {Skeleton(
             ", \"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"m\": {\"type\": \"mesh\", "
             "\"path\": \"torso\", \"vertices\": [0,0,1,0,0,1], \"uvs\": [0,0,1,0,0,1], \"triangles\": [0,1,3]}}}}]"),
         "triangle index 3 out of range"},
        {Skeleton(
             ", \"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"m\": {\"type\": \"mesh\", "
             "\"path\": \"torso\", \"vertices\": [0,0,1,0,0,1], \"uvs\": [0,0,1,0,0,1], \"triangles\": [0,-1,2]}}}}]"),
         "triangle index -1 out of range"},
        {Skeleton(", \"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"m\": {\"type\": \"mesh\", "
                  "\"path\": \"torso\", \"vertices\": [0,0,1,0,0,1], \"uvs\": [0,0], \"triangles\": [0,1,2]}}}}]"),
         "uvs and vertices differ"},
        {Skeleton(", \"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"m\": {\"type\": \"mesh\", "
                  "\"path\": \"torso\", \"vertices\": [0,0,1,0,0,1], \"uvs\": [0,0,1,0,0,1], \"triangles\": [0,1,2], "
                  "\"hull\": -2}}}}]"),
         "hull out of range"},
        {Skeleton(", \"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"m\": {\"type\": \"mesh\", "
                  "\"path\": \"torso\", \"bones\": [1], \"vertices\": [0,0,1,0,0,1]}}}}]"),
         "weighted vertices are not supported"},
        {Skeleton(", \"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"b\": {\"type\": \"boundingbox\", "
                  "\"vertices\": [0,0,1]}}}}]"),
         "3 or more x, y pairs"},
        {Skeleton(", \"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"c\": {\"type\": \"clipping\", "
                  "\"end\": \"gone\", \"vertices\": [0,0,1,0,0,1]}}}}]"),
         "end slot not found: gone"},
        {Skeleton(", \"animations\": [{\"name\": \"a\", \"deform\": {}}]"), "not supported: 'deform'"},
        {Skeleton(", \"animations\": [{\"name\": \"a\", \"bones\": {\"leg\": {}}}]"), "bone not found: leg"},
        {Skeleton(", \"animations\": [{\"name\": \"a\", \"bones\": {\"arm\": {\"wobble\": []}}}]"),
         "unknown bone timeline 'wobble'"},
        {Skeleton(", \"animations\": [{\"name\": \"a\", \"bones\": {\"arm\": {\"rotate\": [{\"time\": -1}]}}}]"),
         "negative time"},
        {Skeleton(", \"animations\": [{\"name\": \"a\", \"bones\": {\"arm\": {\"rotate\": [{\"time\": 1}, {\"time\": "
                  "0.5}]}}}]"),
         "comes before"},
        {Skeleton(", \"animations\": [{\"name\": \"a\", \"bones\": {\"arm\": {\"rotate\": [{\"time\": 0, \"curve\": "
                  "[2, 0, 0, 1]}]}}}]"),
         "control x values must lie in 0..1"},
        {Skeleton(", \"animations\": [{\"name\": \"a\", \"bones\": {\"arm\": {\"rotate\": [{\"time\": 0, \"curve\": "
                  "\"wiggly\"}]}}}]"),
         "Unknown curve 'wiggly'"},
        {Skeleton(", \"animations\": [{\"name\": \"a\", \"events\": [{\"time\": 0, \"name\": \"boom\"}]}]"),
         "Event not found: boom"},
        {Skeleton(", \"animations\": [{\"name\": \"a\", \"drawOrder\": [{\"time\": 0, \"order\": []}]}]"),
         "must list every slot once"},
        {Skeleton(", \"animations\": [{\"name\": \"a\", \"slots\": {\"s\": {\"color\": [{\"time\": 0, \"color\": "
                  "\"red\"}]}}}]"),
         "6 or 8 hex digits"},
    };
    // A real atlas is needed because region attachments are looked up in it; "gone" has to fail
    // for being absent, not for want of an atlas.
    const std::string atlasText = ReadFixture("hero.atlas");
    spAtlas* atlas = spAtlas_create(atlasText.data(), static_cast<int>(atlasText.size()), "", nullptr);
    spSkeletonJson* json = spSkeletonJson_create(atlas);
    // One reader serves all the cases, so each refusal must also replace the message left by the
    // one before.
    for (const Case& c : cases) {
        spSkeletonData* data = spSkeletonJson_readSkeletonData(json, c.json.c_str());
        EXPECT_EQ(data, nullptr) << c.json;
        // In a passing case this receives null. It is here for a text that was accepted by
        // mistake, whose data would otherwise leak.
        spSkeletonData_dispose(data);
        // A null message has to end the test here, since building a std::string from a null
        // pointer is undefined.
        ASSERT_NE(json->error, nullptr) << c.json;
        EXPECT_NE(std::string(json->error).find(c.error), std::string::npos) << json->error << "\n" << c.json;
    }
    // A sound text after refused ones reads, and clears the error.
    spSkeletonData* data = spSkeletonJson_readSkeletonData(json, Skeleton("").c_str());
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(json->error, nullptr);
    spSkeletonData_dispose(data);
    // The read before this one cleared the error, so the message found next must come from the
    // failed file read.
    EXPECT_EQ(spSkeletonJson_readSkeletonDataFile(json, "/nonexistent/hero.json"), nullptr);
    EXPECT_NE(std::string(json->error).find("Unable to read"), std::string::npos);
    // The reader was created from the atlas, so it goes first.
    spSkeletonJson_dispose(json);
    spAtlas_dispose(atlas);
}

// Custom attachments: a loader of our own decides what each name becomes.
spAttachment* CustomCreate(spAttachmentLoader* self, spSkin*, spAttachmentType type, const char* name, const char*) {
    // Null without an error means "leave this one out": the skeleton still loads, without that
    // attachment.
    if (std::string(name) == "skip") return nullptr;
    if (std::string(name) == "refuse") {
        // Null with an error set refuses the whole skeleton. The two parts are joined in the
        // reader's message, giving "Refused: refuse".
        spAttachmentLoader_setError(self, "Refused: ", name);
        return nullptr;
    }
    return spAttachment_create(type, name);
}

TEST(SkeletonReader, CustomAttachmentLoader) {
    // Zeroed memory leaves every hook but createAttachment null. The block comes from the kit's
    // own allocator because spAttachmentLoader_dispose gives it back at the end.
    auto* loader = static_cast<spAttachmentLoader*>(_spCalloc(1, sizeof(spAttachmentLoader), __FILE__, __LINE__));
    loader->createAttachment = CustomCreate;
    // A loader passed in this way stays with the caller: the reader is disposed first, then the
    // loader separately. Readers made straight from an atlas have no such second step.
    spSkeletonJson* json = spSkeletonJson_createWithLoader(loader);
    const std::string skins =
        ", \"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"made\": {}, \"skip\": {}}}}]";
    spSkeletonData* data = spSkeletonJson_readSkeletonData(json, Skeleton(skins).c_str());
    ASSERT_NE(data, nullptr) << json->error;
    // Slot 0 is "s", the only slot that Skeleton declares.
    EXPECT_NE(spSkin_getAttachment(data->defaultSkin, 0, "made"), nullptr);
    EXPECT_EQ(spSkin_getAttachment(data->defaultSkin, 0, "skip"), nullptr);
    spSkeletonData_dispose(data);
    const std::string refused = ", \"skins\": [{\"name\": \"default\", \"attachments\": {\"s\": {\"refuse\": {}}}}]";
    EXPECT_EQ(spSkeletonJson_readSkeletonData(json, Skeleton(refused).c_str()), nullptr);
    EXPECT_NE(std::string(json->error).find("Refused: refuse"), std::string::npos) << json->error;
    spSkeletonJson_dispose(json);
    spAttachmentLoader_dispose(loader);
}

// A one-page, one-region atlas made in code (how a sprite frame becomes a
// region attachment) feeds the atlas loader like a read one.
TEST(SkeletonReader, AtlasBuiltInCode) {
    // The zeroed atlas starts with empty page and region lists; both are linked in by hand further
    // down, once page and region are filled.
    auto* atlas = static_cast<spAtlas*>(_spCalloc(1, sizeof(spAtlas), __FILE__, __LINE__));
    spAtlasPage* page = spAtlasPage_create(atlas, "sprite");
    page->width = 128;
    page->height = 64;
    spAtlasRegion* region = spAtlasRegion_create();
    // Five bytes hold the four letters and the terminating NUL. The copy uses the kit's allocator,
    // and the test does not free it itself.
    region->name = static_cast<char*>(_spMalloc(5, __FILE__, __LINE__));
    std::memcpy(region->name, "leaf", 5);
    region->width = region->originalWidth = 32;
    region->height = region->originalHeight = 16;
    // These agree with the sizes above: 0.25 to 0.5 of a page 128 wide is 32 pixels, and 0 to 0.25
    // of a page 64 high is 16. Nothing derives them here, so a change to one needs a change to the
    // other.
    region->u = 0.25f;
    region->v = 0;
    region->u2 = 0.5f;
    region->v2 = 0.25f;
    region->page = page;
    atlas->pages = page;
    atlas->regions = region;
    spAtlasAttachmentLoader* loader = spAtlasAttachmentLoader_create(atlas);
    spAttachment* made =
        spAttachmentLoader_createAttachment(&loader->super, nullptr, SP_ATTACHMENT_REGION, "leaf", "leaf");
    ASSERT_NE(made, nullptr);
    auto* leaf = reinterpret_cast<spRegionAttachment*>(made);
    leaf->width = 32;
    leaf->height = 16;
    leaf->scaleX = 2;
    leaf->x = 5;
    leaf->rotation = 90;
    // The corner offsets are computed from the fields set above, so this has to follow the last of
    // them; a later change would not show until it is called again.
    spRegionAttachment_updateOffset(leaf);
    // Turned a quarter: the 64 x 16 quad stands 16 wide and 64 tall around (5, 0).
    EXPECT_NEAR(leaf->offset[0], 13, 1e-4f);
    // Worked for the first corner: half of 64 x 16 puts it at (-32, -8). A quarter turn maps (x,
    // y) to (-y, x), giving (8, -32), and adding x = 5 gives (13, -32). The opposite corner (32,
    // 8) becomes (-8, 32) and then (-3, 32).
    EXPECT_NEAR(leaf->offset[1], -32, 1e-4f);
    EXPECT_NEAR(leaf->offset[4], -3, 1e-4f);
    EXPECT_NEAR(leaf->offset[5], 32, 1e-4f);
    // The first corner takes u and v2, the left and lower edges of the region, so it pairs with
    // the corner at (-32, -8) before the turn.
    EXPECT_FLOAT_EQ(leaf->uvs[0], 0.25f);
    EXPECT_FLOAT_EQ(leaf->uvs[1], 0.25f);
    // Name and path differ here, and the error reports "nosuch", so the region is looked up by
    // path and not by name.
    EXPECT_EQ(spAttachmentLoader_createAttachment(&loader->super, nullptr, SP_ATTACHMENT_REGION, "x", "nosuch"),
              nullptr);
    EXPECT_STREQ(loader->super.error2, "nosuch");
    // The attachment was made without a skin to hold it, so the test disposes it itself, ahead of
    // the loader and the atlas.
    spAttachment_dispose(made);
    spAttachmentLoader_dispose(&loader->super);
    spAtlas_dispose(atlas);
}

// Allocation hooks: every block the kit takes goes back, also for refused input.
std::map<void*, size_t>* g_live = nullptr;
// Counts calls that hand out memory, reallocations included, so the test can tell that the hooks
// were used at all.
int g_allocations = 0;

// malloc(0) may return null, so a request for nothing takes one byte. Each live block then has an
// address of its own, which the map needs as its key.
void* CountingMalloc(size_t size, const char*, int) {
    void* p = std::malloc(size ? size : 1);
    (*g_live)[p] = size;
    ++g_allocations;
    return p;
}
// Erasing yields 0 for a pointer that was not handed out or was already freed, so this catches
// foreign and double frees. A null pointer would fail too.
void CountingFree(void* p) {
    EXPECT_EQ(g_live->erase(p), 1u) << "freed a block the hooks never gave";
    std::free(p);
}
// The old address is dropped before the call because the block may move. A null pointer is a first
// allocation and has nothing to drop.
void* CountingRealloc(void* p, size_t size) {
    if (p) {
        EXPECT_EQ(g_live->erase(p), 1u);
    }
    void* q = std::realloc(p, size ? size : 1);
    (*g_live)[q] = size;
    ++g_allocations;
    return q;
}

TEST(SkeletonHooks, EveryBlockGoesThroughTheHooksAndBack) {
    std::map<void*, size_t> live;
    // The hooks write through this pointer, so it must be set before they are installed.
    g_live = &live;
    g_allocations = 0;
    _spSetDebugMalloc(CountingMalloc);
    _spSetFree(CountingFree);
    _spSetRealloc(CountingRealloc);
    {
        // The inner scope makes the fixture's destructor run while the hooks are still in place.
        // Without it, blocks counted on the way in would be freed after the hooks are gone and
        // would stay listed as live.
        SkeletonFixture f;
        spAnimationStateData_setMixByName(f.stateData, "left", "right", 0.2f);
        f.PoseAt("shuffle", 0.8f, true);
        // "left" is replaced by "right" before it was updated or applied, so the state also has to
        // give back a track entry that did not get to play.
        spAnimationState_setAnimationByName(f.state, 0, "left", 1);
        spAnimationState_setAnimationByName(f.state, 0, "right", 1);
        spAnimationState_update(f.state, 0.1f);
        f.Apply();
        spSkeletonBounds* bounds = spSkeletonBounds_create();
        spSkeletonBounds_update(bounds, f.skeleton, 1);
        spSkeletonBounds_dispose(bounds);
        spSkeletonJson* json = spSkeletonJson_create(f.atlas);
        // The event "x" is not defined, so the read fails within an animation. The caller gets no
        // data to dispose, which leaves the reader to free whatever it had built.
        EXPECT_EQ(spSkeletonJson_readSkeletonData(json, Skeleton(", \"animations\": [{\"name\": \"a\", \"events\": "
                                                                 "[{\"time\": 0, \"name\": \"x\"}]}]")
                                                            .c_str()),
                  nullptr);
        spSkeletonJson_dispose(json);
    }
    // Null takes each hook out again, so later tests no longer reach a map that ends with this
    // function.
    _spSetDebugMalloc(nullptr);
    _spSetFree(nullptr);
    _spSetRealloc(nullptr);
    g_live = nullptr;
    // Without a lower bound the test would also pass if the hooks were not called, since the map
    // would then be empty as well.
    EXPECT_GT(g_allocations, 50);
    EXPECT_TRUE(live.empty()) << live.size() << " blocks left";
}

// Path to contents, in place of a disk. The reader hook takes no user data, so the map is reached
// through a global.
std::map<std::string, std::string>* g_files = nullptr;
// Serves a file from g_files. An unknown path returns null and leaves length untouched, which the
// caller sees as a file that cannot be read.
char* ReadFromMap(const char* path, int* length) {
    auto found = g_files->find(path);
    if (found == g_files->end()) return nullptr;
    *length = static_cast<int>(found->second.size());
    // The buffer passes to the caller and is not freed in this test, so it comes from the kit's
    // allocator. The extra byte holds the NUL, which length does not count.
    char* copy = static_cast<char*>(_spMalloc(found->second.size() + 1, __FILE__, __LINE__));
    std::memcpy(copy, found->second.c_str(), found->second.size() + 1);
    return copy;
}

TEST(SkeletonHooks, FilesAreReadThroughTheProgramsReader) {
    // ReadFixture uses a plain file stream, so filling the map does not depend on the hook
    // installed next.
    std::map<std::string, std::string> files = {{"pack/hero.atlas", ReadFixture("hero.atlas")},
                                                {"pack/hero.json", ReadFixture("hero.json")}};
    g_files = &files;
    spSetReadFileHook(ReadFromMap);
    // This test does not use PageCallbacks, so it clears the shared list and sets and resets the
    // callbacks itself.
    g_created.clear();
    spSetAtlasPageCallbacks(CreateTexture, nullptr);
    spAtlas* atlas = spAtlas_createFromFile("pack/hero.atlas", nullptr);
    ASSERT_NE(atlas, nullptr);
    // No directory is passed; it is taken from the atlas path, so "pack/hero.atlas" leads to
    // "pack/hero.png".
    EXPECT_EQ(g_created.front(), "pack/hero.png");
    spSkeletonJson* json = spSkeletonJson_create(atlas);
    spSkeletonData* data = spSkeletonJson_readSkeletonDataFile(json, "pack/hero.json");
    EXPECT_NE(data, nullptr);
    // The path is not in the map, so ReadFromMap returns null and creation has to fail in turn.
    EXPECT_EQ(spAtlas_createFromFile("pack/missing.atlas", nullptr), nullptr);
    spSkeletonData_dispose(data);
    spSkeletonJson_dispose(json);
    spAtlas_dispose(atlas);
    spSetAtlasPageCallbacks(nullptr, nullptr);
    spSetReadFileHook(nullptr);
    g_files = nullptr;
}

TEST(SkeletonFuzzCorpus, EverySeedRuns) {
    namespace fs = std::filesystem;
    int seeds = 0, accepted = 0;
    // The order of directory entries is unspecified, so only totals are checked and no seed may
    // depend on another.
    for (const auto& entry : fs::directory_iterator(KESTOVA_SKELETON_CORPUS)) {
        // Binary mode keeps the seed's bytes exact, including NULs and line endings, which a text
        // mode may alter.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        accepted += FuzzSkeletonOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++seeds;
    }
    // A lower bound rather than an exact count lets seeds be added freely, while an empty corpus
    // directory still fails.
    EXPECT_GE(seeds, 10);
    // The fixture, the bare skeleton and the posed seeds are accepted.
    EXPECT_GE(accepted, 5);
}

}  // namespace
