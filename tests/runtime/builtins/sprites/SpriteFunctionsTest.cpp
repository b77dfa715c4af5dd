// The sprite built-ins over the sprite table: the three ways a sprite
// argument is read, refusals by sprite kind, masks and bounding boxes,
// sprites made from surfaces, PNG files written and read back, sprites
// added from files, data URLs and the web, and the refresh of instances
// that use a changed sprite, and the pixel generation every change of what
// a sprite draws moves on.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/builtins/sprites/SpriteFunctions.h"
#include "runtime/core/memory/JobManager.h"
#include "runtime/core/values/TextEncodings.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureLoadManager.h"
#include "runtime/graphics/images/Bitmap.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpClient.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/sprites/NineSliceStruct.h"
#include "runtime/sprites/SpriteAdd.h"
#include "runtime/sprites/skeleton/Skeleton.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/sprites/SpriteFixture.h"
#include "tests/support/GameFolder.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/builtins/SuppressedCall.h"
#include "tests/support/core/TestEnvironment.h"

namespace {
namespace SpriteFunctionsTestLocal {

using namespace assetcall;
using builtincall::Bool;

// Built-ins are called by their script names against a table of five known sprites: one from the
// data file, one made at run time, a vector one, a skeleton one and an emptied slot. Pictures come
// from Pattern, whose pixels encode their own position, so frames, strips and files can be
// compared word for word after a trip through the code. Work that finishes later is driven by
// hand: WaitForRecords and TakeRecordEvents run the HTTP side, PumpLoads runs the load manager,
// and both sides end in ImageEvent values read from event maps. Slots are numbered in the order
// they are added, so SetUp's order is part of what the tests expect.
constexpr uint32_t kSpriteTag = 0x1000001u;

// w x h words: pixel (x, y) opaque, red x*16, green y*16, blue 0x80.
std::vector<uint32_t> Pattern(int w, int h) {
    // Coordinates must stay below 16: 15 * 16 = 240 still fits a byte, while an x of 16 would
    // carry into the green part. Pixel (2, 1), for example, is 0xFF801020.
    std::vector<uint32_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.push_back(0xFF800000u | uint32_t(y * 16) << 8 | uint32_t(x * 16));
    return p;
}

// `frames` copies of Pattern(w, h) side by side.
std::vector<uint32_t> PatternStrip(int w, int h, int frames) {
    const std::vector<uint32_t> one = Pattern(w, h);
    // Frames share rows, so one row of the strip is w * frames words long. With two 8 x 8 frames,
    // pixel (3, 2) of frame 1 lands at 2 * 16 + 8 + 3 = 43.
    std::vector<uint32_t> strip(size_t(w) * size_t(frames) * size_t(h));
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                strip[size_t(y) * size_t(w * frames) + size_t(f * w + x)] = one[size_t(y * w + x)];
    return strip;
}

// Reads the frame from the sprite's own bitmap only. A missing sprite, a frame past the bitmaps or
// an empty bitmap slot gives an empty vector, and so does a sprite whose frames live only on a
// texture page.
std::vector<uint32_t> FramePixels(int sprite, int frame) {
    const CSprite* s = Sprite_Data(sprite);
    if (!s || frame >= s->m_numBitmaps || !s->m_ppBitmaps[frame]) return {};
    CBitmap32* b = s->m_ppBitmaps[frame];
    const uint32_t* p = b->GetData()->pixels;
    return std::vector<uint32_t>(p, p + size_t(b->GetWidth()) * size_t(b->GetHeight()));
}

// A sprite with a kind and a size but no content of that kind, for the calls that decide by kind
// alone.
CSprite* KindSprite(int kind) {
    auto* s = new CSprite();
    s->m_type = kind;
    s->m_numFrames = 1;
    s->m_width = s->m_height = 4;
    return s;
}

// The surface stand-in: surface 1 is 16 x 16 of the pattern; anything else fails.
IBitmap* FakeSurfaceRectangle(int surface, int x, int y, int w, int h) {
    // The whole rectangle must lie on the surface; it is refused rather than clipped. (10, 10)
    // with size 10 x 10 ends at 20 and gives null.
    if (surface != 1 || x < 0 || y < 0 || x + w > 16 || y + h > 16) return nullptr;
    const std::vector<uint32_t> whole = Pattern(16, 16);
    std::vector<uint32_t> part;
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) part.push_back(whole[size_t(y + yy) * 16 + size_t(x + xx)]);
    IBitmapLoader* loader = IBitmapLoader::Create(part.data(), w, h);
    IBitmap* b = loader->Create(0);
    // The loader goes before the bitmap is handed out, and the local pixels go on return, so the
    // caller gets a bitmap that it uses without either.
    delete loader;
    return b;
}

// Event 60 maps the load manager hands out.
std::vector<int>& LoadEvents() {
    // A function-local static gives the plain function below somewhere to store its results and is
    // created on first use.
    static std::vector<int> maps;
    return maps;
}
// Keeps just the map's index. The contents are read later by PumpLoads, so the map has to stay
// alive until then.
void CollectLoadEvent(int map, int) { LoadEvents().push_back(map); }

// One image event copied out of its map, so that a test can look at it without the map. Fields the
// map lacks hold -99, which is none of the codes the tests expect.
struct ImageEvent {
    int event;
    std::string filename;
    double id, status, httpStatus;
};

ImageEvent ReadMap(int event, int map) {
    CDS_Map* m = GetDsMap(map);
    // A map that no longer exists gives an event of -99 values instead of a crash, and the
    // comparison in the test then fails with a readable number.
    if (!m) return {event, "", -99, -99, -99};
    const RValue* name = m->Find("filename");
    auto num = [m](const char* key) { return m->Find(key) ? m->Find(key)->val : -99.0; };
    // The name is taken only when the entry holds a string; anything else becomes an empty name.
    return {event, name && KIND_OF(name) == KIND_STRING ? RValueStringText(name) : "", num("id"), num("status"),
            num("http_status")};
}

// Runs the HTTP client's completions until every listed record is complete.
bool WaitForRecords() {
    // The steady clock is not affected by changes of the system time. The 20 seconds are a limit
    // for a hanging request, not a wait that normally happens.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        HttpClient_DispatchCompletions();
        bool done = true;
        // All records must be done in the same pass. An empty list also counts as done, so a test
        // that expects requests has to check the events afterwards.
        for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext) done = done && r->m_state == HTTP_STATE_DONE;
        if (done) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Runs each listed record's completion as the frame's delivery does, in list
// order; the events that carry a map. The records are freed.
std::vector<ImageEvent> TakeRecordEvents() {
    std::vector<ImageEvent> events;
    for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext) {
        // Stays -1 when the completion has no event to report, as for the background loads, and
        // such records are left out of the result.
        int map = -1;
        const int event = r->m_pProcess(r, r->m_pUserData, &map);
        if (map >= 0) events.push_back(ReadMap(event, map));
    }
    // Freed only after the walk, which still needs each record's link to the next.
    Http_FreeAll();
    return events;
}

// Advances the load manager until it has reported `count` events (or time runs out).
std::vector<ImageEvent> PumpLoads(size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop can also end because time ran out, with fewer events than asked for. Callers
    // therefore assert the size before they look at the events.
    while (LoadEvents().size() < count && std::chrono::steady_clock::now() < end) {
        TextureLoadManager::Process();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<ImageEvent> events;
    for (int map : LoadEvents()) events.push_back(ReadMap(60, map));
    // The next call then counts from zero and does not see these events again.
    LoadEvents().clear();
    return events;
}

// Sprite 0 comes from the data file (6 x 4, two frames on texture pages: no
// bitmaps); 1 is a run-time 8 x 8 sprite of two frames; 2 vector; 3
// skeleton; 4 an emptied slot. A save area of its own.
class SpriteBuiltins : public ResourceBuiltins {
protected:
    // The order fixes the indices: loading the file gives 0, the strip 1, vector 2, skeleton 3,
    // and the added and deleted sprite leaves slot 4 empty. The sprite system, the load manager
    // and the job manager are all set up before the first sprite is made.
    void SetUp() override {
        ResourceBuiltins::SetUp();
        LoadAssets({"o_a"}, {"rm"}, {}, {});
        GR_Texture_Init();
        TextureLoadManager::Init();
        SpriteRuntime_Link();
        TextureLoadManager_SetEventSink(CollectLoadEvent);
        LoadEvents().clear();
        m_jobs.Init(4);
        // The test's own job manager replaces the global one; the old pointer is kept for
        // TearDown.
        m_previousJobs = g_pJobMan;
        g_pJobMan = &m_jobs;
        gamedata::TexturePageEntry page;
        page.w = page.h = page.cropWidth = page.cropHeight = page.originalWidth = 6;
        // The line before sets all these fields to 6, and the two heights are then corrected to 4
        // for a 6 x 4 frame.
        page.h = page.cropHeight = 4;
        m_file = std::make_unique<SpriteFile>(std::vector<gamedata::TexturePageEntry>{page},
                                              std::vector<gamedata::SpriteRecord>{BitmapRecord("spr_data", 6, 4, 2)});
        m_file->Load();
        const std::vector<uint32_t> strip = PatternStrip(8, 8, 2);
        // A strip 16 wide and 8 high split in two gives the two 8 x 8 frames of sprite 1.
        Sprite_Add_BIN(strip.data(), 16, 8, 2, true, false, 0, 0);
        Sprite_Add(KindSprite(SPRITE_KIND_VECTOR), "spr_vector");
        Sprite_Add(KindSprite(SPRITE_KIND_SKELETON), "spr_skeleton");
        Sprite_Add(new CSprite(), "spr_gone");
        // Deleting leaves the slot in the table: the count stays at 5, and index 4 is in range but
        // names no sprite.
        Sprite_Delete(4);
        SpriteFunctions_SetSurfaceRectangle(FakeSurfaceRectangle);
        m_root = MakeGameFolder("kestova-sprites", &m_oldGameName);
        // Starts with an empty request list, since TakeRecordEvents reports whatever is in it.
        Http_FreeAll();
    }
    // Requests and pending loads are dropped first, then the sink is removed and the job manager
    // stopped, and only then does the global pointer go back to the previous one. The event maps
    // are freed with the other data structures, and the save folder goes after everything that may
    // write to it.
    void TearDown() override {
        Http_FreeAll();
        TextureLoadManager_Reset();
        TextureLoadManager_SetEventSink(nullptr);
        m_jobs.Terminate();
        g_pJobMan = m_previousJobs;
        FreeAllDataStructures();
        SpriteFunctions_SetSurfaceRectangle(nullptr);
        DropGameFolder(m_root, m_oldGameName);
        ResourceBuiltins::TearDown();
        GR_Texture_End();
    }
    // The path on disk of a name that a script uses, for tests that look at the file without going
    // through the built-ins.
    std::string Saved(const char* name) const { return std::string(GetSavePrePend()) + name; }
    // A file that cannot be opened gives an empty string, which ReadBack treats as no picture.
    std::string FileBytes(const char* name) const {
        std::ifstream in(Saved(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The PNG file's pixels as libpng reads them (width 0 when unreadable).
    struct Picture {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    // Reads in two steps: the size from the file first, so that the buffer can be allocated, and
    // then the pixels straight into that buffer.
    Picture ReadBack(const char* name) const {
        const std::string bytes = FileBytes(name);
        Picture b;
        int w = 0, h = 0;
        bool bad = false;
        if (bytes.empty() || !ReadPNGSize(bytes.data(), int(bytes.size()), &w, &h, &bad)) return b;
        b.pixels.assign(size_t(w) * size_t(h), 0);
        zvPNGFile file;
        // The decoder writes into the vector's own storage, which is returned with the picture and
        // so has to remain valid after FreePNG.
        file.pixels = reinterpret_cast<uint8_t*>(b.pixels.data());
        const bool ok = ReadPNGFileCustomContext(&file, bytes.data(), int(bytes.size()), &w, &h, false) != nullptr;
        FreePNG(&file, false);
        // A decode that fails half way returns a fresh, empty picture and not the partly filled
        // buffer.
        if (!ok) return {};
        b.width = w;
        b.height = h;
        return b;
    }
    std::unique_ptr<SpriteFile> m_file;
    JobManager m_jobs;
    JobManager* m_previousJobs = nullptr;
    std::string m_root;
    // Filled in by MakeGameFolder and handed to DropGameFolder, which needs it together with the
    // folder's path.
    char* m_oldGameName = nullptr;
};

TEST_F(SpriteBuiltins, StrictLenientAndQuietArguments) {
    // The same bad index is read in three ways: this call answers -1, sprite_get_height raises an
    // error, and sprite_get_name quietly answers "<undefined>".
    EXPECT_EQ(Number("sprite_get_width", {Num(-5)}), -1);
    // The "max" in the message is the number of slots, including the empty one, so the largest
    // index in range is 4.
    EXPECT_EQ(ErrorOf("sprite_get_height", {Num(-5)}),
              "sprite_get_height argument 1 invalid reference to (sprite) - requested -5 max is 5");
    EXPECT_EQ(ErrorOf("sprite_get_xoffset", {Num(4)}),
              "sprite_get_xoffset argument 1 invalid reference to (sprite) - requested 4 max is 5")
        << "an emptied slot";
    EXPECT_EQ(Number("sprite_get_number", {Num(4)}), -1);
    EXPECT_EQ(TextOf("sprite_get_name", {Num(99)}), "<undefined>");
    // A typed sprite reference works like the plain index, and the name of a run-time sprite is
    // made from that index.
    EXPECT_EQ(TextOf("sprite_get_name", {Ref(kSpriteTag, 1)}), "__newsprite1");
    EXPECT_EQ(Number("sprite_exists", {Ref(0x2000002u, 1)}), 0) << "a ds_map reference, no error";
    EXPECT_EQ(Number("sprite_exists", {Undef()}), 0);
    EXPECT_EQ(Number("sprite_exists", {Num(1)}), 1);
    // A reference to another type of asset raises even in the call that answered -1 for a bad
    // index: only the range is treated leniently, not the type.
    EXPECT_EQ(ErrorOf("sprite_get_width", {Ref(0x2000002u, 1)}),
              "sprite_get_width argument 1 incorrect type (ds_map) expecting a sprite");
    EXPECT_EQ(Number("sprite_get_height", {Num(0)}), 4);
    EXPECT_EQ(Number("sprite_get_number", {Num(0)}), 2);
    EXPECT_EQ(Number("sprite_get_tpe", {Num(1), Num(0)}), 0);
    // This message counts from 0, so "argument 1" is the second argument, whereas the
    // invalid-reference messages above count from 1.
    EXPECT_EQ(ErrorOf("sprite_get_tpe", {Num(1), Str("x")}), "sprite_get_tpe argument 1 should be a Real!");
}

TEST_F(SpriteBuiltins, DeletionSparesTheDataFilesSprites) {
    // Sprite 0 came from the data file, so the call refuses with -1 and the sprite stays. The
    // run-time sprite goes and gives 1.
    EXPECT_EQ(Number("sprite_delete", {Num(0)}), -1);
    EXPECT_EQ(Number("sprite_exists", {Num(0)}), 1);
    EXPECT_EQ(Number("sprite_delete", {Num(1)}), 1);
    EXPECT_EQ(Number("sprite_exists", {Num(1)}), 0);
}

TEST_F(SpriteBuiltins, CollisionMaskOrdersTheRectangle) {
    const std::vector<uint32_t> big(64 * 64, 0xFF0000FFu);
    const int large = Sprite_Add_BIN(big.data(), 64, 64, 1, true, false, 0, 0);
    // The corners are passed as left 10, top 40, right 30, bottom 5. Top and bottom are the wrong
    // way round, and the sprite ends up with 5 and 40.
    Call("sprite_collision_mask", {Num(large), Num(0), Num(2), Num(10), Num(40), Num(30), Num(5), Num(1), Num(0)});
    EXPECT_EQ(Number("sprite_get_bbox_left", {Num(large)}), 10);
    EXPECT_EQ(Number("sprite_get_bbox_top", {Num(large)}), 5);
    EXPECT_EQ(Number("sprite_get_bbox_right", {Num(large)}), 30);
    EXPECT_EQ(Number("sprite_get_bbox_bottom", {Num(large)}), 40);
    EXPECT_EQ(Number("sprite_get_bbox_mode", {Num(large)}), 2);
    // The stored number is not the one passed in: the script's kind 1 becomes 0 here, and kind 4
    // becomes 3 further down.
    EXPECT_EQ(Sprite_Data(large)->m_collisionKind, 0);
    // A precise mask follows the alpha: a transparent column is left out.
    CSprite* s = Sprite_Data(1);
    // Item y * 8 + 7 is the last column of each row, and the mask clears only the alpha byte. Both
    // frames are changed, because one visible pixel in either would keep the automatic box at
    // column 7.
    for (int f = 0; f < 2; ++f)
        for (int y = 0; y < 8; ++y) s->m_ppBitmaps[f]->GetData()->pixels[y * 8 + 7] &= 0xFFFFFFu;
    Call("sprite_collision_mask", {Num(1), Num(1), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_EQ(Number("sprite_get_bbox_right", {Num(1)}), 6) << "automatic: the visible pixels";
    ASSERT_EQ(s->m_numMasks, 2) << "separate masks";
    // The leftmost pixel is the highest bit. Columns 0 to 6 set and column 7 clear gives 11111110,
    // which is 0xFE.
    EXPECT_EQ(s->GetMaskData(1)[0], 0xFE) << "columns 0 to 6 of row 0";
    struct Refusal {
        int sprite, mode, kind;
        const char* error;
    };
    // Each row breaks one rule for one kind of sprite: 1 is a bitmap, 2 a vector and 3 a skeleton
    // sprite. The text is compared in full, since scripts see it.
    for (const Refusal& r :
         {Refusal{1, 1, 4, "sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites"},
          Refusal{2, 1, 1, "sprite_collision_mask: not supported for this sprite type"},
          Refusal{3, 0, 1,
                  "sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites"},
          Refusal{3, 1, 0,
                  "sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites"}})
        EXPECT_EQ(ErrorOf("sprite_collision_mask",
                          {Num(r.sprite), Num(0), Num(r.mode), Num(0), Num(0), Num(1), Num(1), Num(r.kind), Num(0)}),
                  r.error);
    // Manual mode together with the spine kind is a combination that a skeleton sprite accepts.
    Call("sprite_collision_mask", {Num(3), Num(0), Num(2), Num(1), Num(2), Num(3), Num(4), Num(4), Num(0)});
    EXPECT_EQ(Sprite_Data(3)->m_collisionKind, 3);
    EXPECT_EQ(Sprite_Data(3)->m_bbox.right, 3);
}

TEST_F(SpriteBuiltins, RefusalsByKind) {
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* error;
    };
    // Some rows also fix the order of the checks. Assigning vector sprite 2 to skeleton sprite 3
    // names the vector source, so vector sprites are looked for before skeletons. Rows with
    // destination 0 show that a data-file sprite cannot be merged into or added to, although its
    // kind would allow it.
    const std::vector<Case> cases = {
        {"sprite_duplicate", {2}, "sprite_duplicate: not supported for vector sprites"},
        {"sprite_duplicate", {3}, "sprite_duplicate: not supported for skeleton based sprites"},
        {"sprite_assign",
         {2, 3},
         "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite"},
        {"sprite_assign", {3, 2}, "sprite_assign: not supported for vector sprites - source sprite is a vector sprite"},
        {"sprite_assign",
         {3, 1},
         "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {"sprite_merge",
         {1, 3},
         "sprite_merge: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
        {"sprite_merge",
         {0, 1},
         "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically"},
        {"sprite_set_bbox_mode",
         {3, 0},
         "sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)"},
        {"sprite_set_alpha_from_sprite",
         {2, 1},
         "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite"},
        {"sprite_set_alpha_from_sprite",
         {0, 1},
         "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated"},
        {"sprite_add_from_surface",
         {0, 1, 0, 0, 2, 2, 0, 0},
         "sprite_add_from_surface() requires the destination sprite to have been duplicated"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Num(d));
        EXPECT_EQ(ErrorOf(c.name, args), c.error) << c.name;
    }
    // Sprite 0 was the destination of a refused merge; its two frames show that the refusal came
    // before any frame was added.
    EXPECT_EQ(Number("sprite_get_number", {Num(0)}), 2) << "the refused merge changed nothing";
}

TEST_F(SpriteBuiltins, CopiesMergesAndAssignments) {
    RValue copy = Call("sprite_duplicate", {Num(1)});
    // The result is a typed sprite reference, not a plain number, so the tag is checked before the
    // index is taken from it.
    ASSERT_EQ(TagOf(copy), kSpriteTag);
    const int32_t c = IndexOf(copy);
    EXPECT_EQ(TextOf("sprite_get_name", {Num(c)}), "__newsprite" + std::to_string(c));
    EXPECT_EQ(FramePixels(c, 1), Pattern(8, 8));
    EXPECT_NE(Sprite_Data(c)->m_pTextures[0], Sprite_Data(1)->m_pTextures[0]) << "textures of its own";
    // Two frames are appended to the two of the copy. Frame 3 is therefore the second frame of
    // sprite 1.
    Call("sprite_merge", {Num(c), Num(1)});
    EXPECT_EQ(Number("sprite_get_number", {Num(c)}), 4);
    EXPECT_EQ(FramePixels(c, 3), Pattern(8, 8));
    EXPECT_EQ(Number("sprite_get_number", {Num(1)}), 2) << "the source is unchanged";
    // Assigning over the data file's sprite is allowed, unlike merging into it, and it takes over
    // the frame count and size of the source.
    Call("sprite_assign", {Num(0), Num(c)});
    EXPECT_EQ(Number("sprite_get_number", {Num(0)}), 4);
    EXPECT_EQ(Number("sprite_get_width", {Num(0)}), 8);
    Call("sprite_set_speed", {Num(1), Num(2.5), Num(1)});
    EXPECT_EQ(Number("sprite_get_speed", {Num(1)}), 2.5);
    EXPECT_EQ(Number("sprite_get_speed_type", {Num(1)}), 1);
    // A sprite with a sequence keeps its speed in the sequence too.
    Sprite_Data(1)->m_pSequence = new CSequence();
    Call("sprite_set_speed", {Num(1), Num(7), Num(0)});
    // The new speed is written to the sequence as well.
    EXPECT_EQ(Sprite_Data(1)->m_pSequence->m_playbackSpeed, 7);
    // Changing only the sequence makes the two values differ, 7 in the sprite and 9 in the
    // sequence, so the read below shows which one counts.
    Sprite_Data(1)->m_pSequence->m_playbackSpeed = 9;
    EXPECT_EQ(Number("sprite_get_speed", {Num(1)}), 9) << "read from the sequence";
}

TEST_F(SpriteBuiltins, AlphaFromAnotherSprite) {
    // A grey ramp: the source's brightness becomes the destination's alpha.
    std::vector<uint32_t> ramp;
    // Multiplying by 0x010101 copies one brightness into red, green and blue: i = 3 gives 48, or
    // 0xFF303030. The largest value, 240, still fits a byte.
    for (int i = 0; i < 16; ++i) ramp.push_back(0xFF000000u | uint32_t(i * 16) * 0x010101u);
    const int source = Sprite_Add_BIN(ramp.data(), 4, 4, 1, false, false, 0, 0);
    // The destination has to be a sprite whose pixels may be changed, so a duplicate is used.
    const int dest = IndexOf(Call("sprite_duplicate", {Num(1)}));
    Call("sprite_set_alpha_from_sprite", {Num(dest), Num(source)});
    // The source has one frame of 4 x 4, the destination two of 8 x 8. Looking at frame 1 shows
    // that the single source frame also serves the later frames.
    const std::vector<uint32_t> pixels = FramePixels(dest, 1);
    ASSERT_EQ(pixels.size(), 64u);
    EXPECT_EQ(pixels[0] >> 24, 0u) << "black gives no alpha";
    // Only the top byte may change; the lower three bytes still hold the pattern's colours.
    EXPECT_EQ(pixels[0] & 0xFFFFFFu, Pattern(8, 8)[0] & 0xFFFFFFu) << "colours stay";
}

// With errors suppressed (the debugger's evaluation) the invalid-reference
// raise returns: nothing goes on with the sprite it refused.
TEST_F(SpriteBuiltins, ARefusedSpriteIsLeftAloneWhileErrorsAreSuppressed) {
    // Finds the native routine behind a script name, because CallSuppressed takes the routine
    // itself. An unknown name fails the check and gives null.
    auto routine = [](const char* name) {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        return id >= 0 ? the_functions[id].f_routine : nullptr;
    };
    struct Case {
        const char* name;
        std::vector<RValue> args;
    };
    std::vector<Case> cases;
    cases.push_back({"sprite_prefetch", {Num(-5)}});
    cases.push_back({"sprite_flush", {Num(99)}});
    // The bad index stands between two good ones, so the walk has already handled a sprite when
    // the error is raised.
    cases.push_back({"sprite_prefetch_multi", {builtincall::Array({Num(0), Num(-5), Num(0)})}});
    cases.push_back({"sprite_flush_multi", {builtincall::Array({Num(4)})}});
    // Slot 4 was deleted: it is not replaced.
    cases.push_back({"sprite_replace", {Num(4), Str("none.png"), Num(1), Num(0), Num(0), Num(0), Num(0)}});
    // The loop variable is not const because the arguments are moved into the call; each case can
    // be used only once.
    for (Case& c : cases) {
        bool raised = false;
        RValue r = builtincall::CallSuppressed(routine(c.name), std::move(c.args), &raised);
        EXPECT_TRUE(raised) << c.name;
        FREE_RValue(&r);
    }
    // The replace call named a deleted slot. With errors suppressed it carried on after the raise,
    // and it must still not have put a sprite there.
    EXPECT_FALSE(Sprite_Exists(4));
}

TEST_F(SpriteBuiltins, SpritesFromSurfaces) {
    const int before = Sprite_Number();
    RValue none =
        Call("sprite_create_from_surface", {Num(1), Num(0), Num(0), Num(0), Num(4), Num(0), Num(0), Num(0), Num(0)});
    // Failure still gives a sprite reference, with index -1, so a script always receives the same
    // type of value.
    EXPECT_EQ(TagOf(none), kSpriteTag);
    EXPECT_EQ(IndexOf(none), -1);
    EXPECT_EQ(Sprite_Number(), before) << "w 0 adds no slot";
    // A rectangle the surface cannot give makes no sprite either (and spends no slot).
    RValue outside = Call("sprite_create_from_surface",
                          {Num(1), Num(10), Num(10), Num(10), Num(10), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_EQ(IndexOf(outside), -1);
    EXPECT_EQ(Sprite_Number(), before);
    RValue made =
        Call("sprite_create_from_surface", {Num(1), Num(2), Num(3), Num(5), Num(4), Num(0), Num(0), Num(1), Num(2)});
    const int32_t s = IndexOf(made);
    // The new sprite takes the next free index, which proves that the two failed calls used none
    // up.
    ASSERT_EQ(s, before);
    EXPECT_EQ(Number("sprite_get_width", {Num(s)}), 5);
    EXPECT_EQ(Number("sprite_get_height", {Num(s)}), 4);
    EXPECT_EQ(Number("sprite_get_yoffset", {Num(s)}), 2);
    // The rectangle starts at (2, 3), so the copy's first pixel is the surface's word 3 * 16 + 2 =
    // 50.
    EXPECT_EQ(FramePixels(s, 0)[0], Pattern(16, 16)[3 * 16 + 2]);
    Call("sprite_add_from_surface", {Num(s), Num(1), Num(0), Num(0), Num(5), Num(4), Num(0), Num(0)});
    EXPECT_EQ(Number("sprite_get_number", {Num(s)}), 2);
    // The second rectangle starts at (0, 0) and has the sprite's own size of 5 x 4, so frame 1
    // begins with the first word of the surface.
    EXPECT_EQ(FramePixels(s, 1)[0], Pattern(16, 16)[0]);
}

TEST_F(SpriteBuiltins, SavedFramesAndStripsReadBackAsWritten) {
    // A frame smaller than the sprite is written at its own size.
    CSprite* s = Sprite_Data(1);
    const std::vector<uint32_t> small = Pattern(5, 3);
    // The old frame is deleted before its pointer is overwritten. The sprite now holds frames of
    // two different sizes, 8 x 8 and 5 x 3.
    delete s->m_ppBitmaps[1];
    s->m_ppBitmaps[1] = new CBitmap32(5, 3, 0u);
    std::memcpy(s->m_ppBitmaps[1]->GetData()->pixels, small.data(), small.size() * 4);
    // The name has a folder in it that does not exist yet, so saving also has to create it.
    Call("sprite_save", {Num(1), Num(1), Str("shots/frame.png")});
    const Picture frame = ReadBack("shots/frame.png");
    ASSERT_EQ(frame.width, 5);
    ASSERT_EQ(frame.height, 3);
    EXPECT_EQ(frame.pixels, small);
    Call("sprite_save_strip", {Num(1), Str("strip.png")});
    const Picture strip = ReadBack("strip.png");
    // The strip uses the sprite's size for each cell: 2 * 8 wide and 8 high, even though the
    // second frame is smaller.
    ASSERT_EQ(strip.width, 16);
    ASSERT_EQ(strip.height, 8);
    const std::vector<uint32_t> full = Pattern(8, 8);
    EXPECT_EQ(strip.pixels[0], full[0]);
    EXPECT_EQ(strip.pixels[7 * 16 + 7], full[7 * 8 + 7]);
    // Column 8 + 4 of row 2 is the last pixel of the 5 x 3 frame, its word 2 * 5 + 4 = 14. One
    // column further the frame has ended.
    EXPECT_EQ(strip.pixels[2 * 16 + 8 + 4], small[2 * 5 + 4]) << "the small frame at x 8";
    EXPECT_EQ(strip.pixels[2 * 16 + 8 + 5], 0xFF000000u) << "the rest of its cell stays opaque black";
    EXPECT_EQ(strip.pixels[5 * 16 + 8], 0xFF000000u);
    // The data file's frames live on a page: a strip needs bitmaps, a single
    // frame is read back from the page at its full size.
    builtincall::Console().clear();
    Call("sprite_save_strip", {Num(0), Str("none.png")});
    EXPECT_EQ(builtincall::Console(), "sprite_save_strip() failed - Missing bitmap data\n");
    // The refusal comes before the file is opened, so no empty file is left.
    EXPECT_FALSE(std::filesystem::exists(Saved("none.png")));
    Call("sprite_save", {Num(0), Num(0), Str("page.png")});
    const Picture page = ReadBack("page.png");
    EXPECT_EQ(page.width, 6);
    EXPECT_EQ(page.height, 4);
    builtincall::Console().clear();
    // Frame 5 of a sprite with two frames is not wrapped when saving. It fails with a message.
    Call("sprite_save", {Num(0), Num(5), Str("none.png")});
    EXPECT_EQ(builtincall::Console(), "sprite_save() failed - no bitmap data available\n");
    EXPECT_FALSE(std::filesystem::exists(Saved("none.png")));
    // Names outside the save area are refused.
    Call("sprite_save", {Num(1), Num(0), Str("../escape.png")});
    // This is where the climbing name would have ended up if it had been followed.
    EXPECT_FALSE(std::filesystem::exists(m_root + "/data/escape.png"));
}

TEST_F(SpriteBuiltins, SpritesAddedFromPngFilesAndDataUrls) {
    // The file written here is 16 x 8 and serves as the input for the rest of the test.
    Call("sprite_save_strip", {Num(1), Str("two.png")});
    RValue added = Call("sprite_add", {Str("two.png"), Num(2), Num(0), Num(0), Num(3), Num(4)});
    const int32_t s = IndexOf(added);
    // Indices below 5 belong to the fixture, and the emptied slot 4 is not handed out again.
    ASSERT_GE(s, 5);
    EXPECT_EQ(TextOf("sprite_get_name", {Num(s)}), "__newsprite" + std::to_string(s));
    EXPECT_EQ(Number("sprite_get_number", {Num(s)}), 2);
    EXPECT_EQ(Number("sprite_get_width", {Num(s)}), 8);
    EXPECT_EQ(Number("sprite_get_xoffset", {Num(s)}), 3);
    EXPECT_EQ(Sprite_Data(s)->m_collisionKind, 0) << "sprite_add collides by its rectangle";
    EXPECT_EQ(FramePixels(s, 1), Pattern(8, 8));
    EXPECT_EQ(Number("sprite_delete", {Num(s)}), 1);
    const int before = Sprite_Number();
    RValue missing = Call("sprite_add", {Str("no_such.png"), Num(1), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_EQ(IndexOf(missing), -1);
    // A slot is taken before the file is read, so a failed load has to return it.
    EXPECT_EQ(Sprite_Number(), before) << "the slot is given back";
    // More frames than columns: one frame per column.
    RValue many = Call("sprite_add", {Str("two.png"), Num(1e9), Num(0), Num(0), Num(0), Num(0)});
    // The picture is 16 columns wide, so a thousand million frames are cut down to 16, each one
    // pixel wide.
    EXPECT_EQ(Number("sprite_get_number", {Num(IndexOf(many))}), 16);
    EXPECT_EQ(Number("sprite_get_width", {Num(IndexOf(many))}), 1);
    // The same picture carried in a data URL.
    const std::string png = FileBytes("two.png");
    // Base64 turns each started group of three bytes into four characters, and one more is needed
    // for the terminator. For 10 bytes that is 4 * (3 + 1) + 1 = 17.
    std::vector<char> text(4 * (png.size() / 3 + 1) + 1);
    ASSERT_TRUE(base64_encode(png.data(), int(png.size()), text.data(), int(text.size())));
    const std::string address = std::string("data:image/png;base64,") + text.data();
    RValue carried = Call("sprite_add", {Str(address.c_str()), Num(2), Num(0), Num(0), Num(0), Num(0)});
    ASSERT_GE(IndexOf(carried), 0);
    EXPECT_EQ(FramePixels(IndexOf(carried), 1), Pattern(8, 8));
    const int count = Sprite_Number();
    // Three ways to be wrong: no base64 marking, valid base64 that is no picture, and nothing
    // after the scheme. Each gives -1, and the count below shows that each slot was returned.
    for (const char* bad : {"data:image/png,plain", "data:image/png;base64,AAAA", "data:"})
        EXPECT_EQ(IndexOf(Call("sprite_add", {Str(bad), Num(1), Num(0), Num(0), Num(0), Num(0)})), -1) << bad;
    EXPECT_EQ(Sprite_Number(), count);
    RValue replaced = Call("sprite_replace", {Num(1), Str("two.png"), Num(1), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_EQ(IndexOf(replaced), 1);
    // The same file read as one frame instead of two is 16 wide, which shows that the sprite was
    // really reloaded.
    EXPECT_EQ(Number("sprite_get_width", {Num(1)}), 16);
    EXPECT_EQ(Sprite_Data(1)->m_collisionKind, 1) << "sprite_replace makes precise masks";
    replaced = Call("sprite_replace", {Num(1), Str("no_such.png"), Num(1), Num(0), Num(0), Num(0), Num(0)});
    // A failed replace answers 0, while a successful one answers the sprite's own index, and the
    // old frames stay in place.
    EXPECT_EQ(IndexOf(replaced), 0);
    EXPECT_EQ(Number("sprite_get_width", {Num(1)}), 16) << "unchanged";
}

TEST_F(SpriteBuiltins, ASkeletonAddedFromFilesTakesTheSizeAndBoxOfItsSetupPose) {
    // A 10 x 6 region on a bone at (20, 30), y up as authored.
    const char json[] = R"({"bones": [{"name": "root", "x": 20, "y": 30}],
      "slots": [{"name": "body", "bone": "root", "attachment": "box"}],
      "skins": [{"name": "default", "attachments": {"body": {"box": {"width": 10, "height": 6}}}}]})";
    const char atlas[] = "page hero.png\nsize 16 8\nregion box\nxy 0 0\nsize 10 6\n";
    std::filesystem::create_directories(Saved(""));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // sprite_add opens the file.
    std::ofstream(Saved("hero.json")) << json;
    std::ofstream(Saved("hero.atlas")) << atlas;
    // The y direction is a global of the skeleton library. It is set to the state a draw leaves
    // behind, so that the load is tested against it, and it is put back straight after the call.
    const int wasYDown = spBone_isYDown();
    spBone_setYDown(1);  // as every skeleton draw leaves it
    RValue added = Call("sprite_add", {Str("hero.json"), Num(1), Num(0), Num(0), Num(0), Num(0)});
    spBone_setYDown(wasYDown);
    const int32_t s = IndexOf(added);
    ASSERT_GE(s, 0);
    ASSERT_EQ(Sprite_Data(s)->m_type, SPRITE_KIND_SKELETON);
    struct Case {
        const char* name;
        double value;
    };
    // The box is centred on the bone: x from 20 - 5 = 15 to 20 + 5 = 25. The y axis is turned
    // over, so the centre 30 becomes -30 and the box runs from -33 to -27.
    for (const Case& c : {Case{"sprite_get_width", 10}, Case{"sprite_get_height", 6}, Case{"sprite_get_bbox_mode", 1},
                          Case{"sprite_get_bbox_left", 15}, Case{"sprite_get_bbox_right", 25},
                          Case{"sprite_get_bbox_top", -33}, Case{"sprite_get_bbox_bottom", -27}})
        EXPECT_EQ(Number(c.name, {Num(s)}), c.value) << c.name;
    EXPECT_EQ(Sprite_Data(s)->m_collisionKind, 0);
}

TEST_F(SpriteBuiltins, SpritesLoadedInTheBackgroundReportEvent60) {
    // Four 8 x 8 frames; the third fully transparent, the others opaque only at (2..5, 1..6).
    std::vector<uint32_t> strip(32 * 8, 0u);
    for (int f : {0, 1, 3})
        for (int y = 1; y <= 6; ++y)
            for (int x = 2; x <= 5; ++x) strip[size_t(y) * 32 + size_t(f * 8 + x)] = 0xFF0000FFu;
    ASSERT_TRUE(WritePNG32("pic.png", reinterpret_cast<const uint8_t*>(strip.data()), 32, 8, -1));
    std::ofstream(Saved("broken.png"), std::ios::binary) << "not a picture";
    const int32_t s = IndexOf(Call("sprite_add_ext", {Str("pic.png"), Num(4), Num(1), Num(2), Bool(false)}));
    ASSERT_GE(s, 5);
    // The index is handed out at once, but the sprite has no frames until the load manager has set
    // it up.
    EXPECT_EQ(Number("sprite_get_number", {Num(s)}), 0) << "nothing until the load is set up";
    const int count = Sprite_Number();
    EXPECT_EQ(IndexOf(Call("sprite_add_ext", {Str("absent.png"), Num(1), Num(0), Num(0), Bool(false)})), -1);
    EXPECT_EQ(Sprite_Number(), count) << "the slot is given back";
    // A file found but not loadable here (no reader of the engine's sprite files is installed).
    std::ofstream(Saved("old.zvs"), std::ios::binary) << "zvs";
    EXPECT_EQ(IndexOf(Call("sprite_add_ext", {Str("old.zvs"), Num(1), Num(0), Num(0), Bool(false)})), -1);
    EXPECT_EQ(Sprite_Number(), count);
    // Both failures were found before a background load began, so they are waiting in the HTTP
    // record list and not in the load manager's events.
    const std::vector<ImageEvent> missing = TakeRecordEvents();
    ASSERT_EQ(missing.size(), 2u);
    for (const ImageEvent& e : missing) {
        EXPECT_EQ(e.event, 60);
        EXPECT_EQ(e.id, -1);
        EXPECT_EQ(e.httpStatus, 0);
        // A file that is not there reports -3, and one that is there but cannot be loaded reports
        // -4.
        EXPECT_EQ(e.status, e.filename == "absent.png" ? -3 : -4) << e.filename;
    }
    const int32_t broken = IndexOf(Call("sprite_add_ext", {Str("broken.png"), Num(1), Num(0), Num(0), Bool(true)}));
    // Directly after s: the two failed calls in between gave their slots back.
    EXPECT_EQ(broken, s + 1);
    const std::vector<ImageEvent> events = PumpLoads(2);
    ASSERT_EQ(events.size(), 2u);
    // The two loads may finish in either order, so events are matched by sprite id.
    for (const ImageEvent& e : events) {
        if (e.id == s) {
            EXPECT_EQ(e.status, 0);
            EXPECT_EQ(e.filename, "pic.png");
        } else {
            EXPECT_EQ(e.id, broken);
            EXPECT_EQ(e.status, -5) << "undecodable";
        }
    }
    const CSprite* sprite = Sprite_Data(s);
    EXPECT_EQ(sprite->m_numFrames, 4);
    EXPECT_EQ(sprite->m_width, 8);
    EXPECT_EQ(sprite->m_yOrigin, 2);
    // Visible pixels span x 2 to 5 and y 1 to 6 in each drawn frame. The fully transparent frame
    // must not widen the box.
    EXPECT_EQ(
        (std::vector<float>{sprite->m_bbox.left, sprite->m_bbox.top, sprite->m_bbox.right, sprite->m_bbox.bottom}),
        (std::vector<float>{2, 1, 5, 6}))
        << "the box of the three visible frames";
    // Frame 3 starts at x 24 of the strip and its visible part 2 further on, so the entry is at
    // (26, 1) with size 4 x 6. The offsets 2 and 1 put the trimmed part back in its place in the
    // 8-wide original.
    const ZVTPageEntry* e = sprite->m_ppTPE[3];
    EXPECT_EQ((std::vector<int>{e->x, e->y, e->w, e->h, e->x_offset, e->y_offset, e->original_width}),
              (std::vector<int>{26, 1, 4, 6, 2, 1, 8}));
    // The undecodable file has already given away an index, so its sprite is kept without frames
    // rather than removed.
    EXPECT_EQ(Number("sprite_get_number", {Num(broken)}), 0) << "an empty sprite stays";
    // The frames live on one texture of the file: a frame read back from it
    // is the frame's own square of the strip.
    Call("sprite_save", {Num(s), Num(3), Str("frame3.png")});
    const Picture third = ReadBack("frame3.png");
    ASSERT_EQ(third.width, 8);
    ASSERT_EQ(third.height, 8);
    // The opposite corners of the visible part, (2, 1) and (5, 6), followed by two pixels outside
    // it that must be transparent.
    EXPECT_EQ(third.pixels[1 * 8 + 2], 0xFF0000FFu);
    EXPECT_EQ(third.pixels[6 * 8 + 5], 0xFF0000FFu);
    EXPECT_EQ(third.pixels[0] >> 24, 0u);
    EXPECT_EQ(third.pixels[7 * 8 + 6] >> 24, 0u);
    // Merging into it reads its own frames back before appending.
    Call("sprite_merge", {Num(s), Num(1)});
    // The four loaded frames plus the two of sprite 1. Frame 5 is the last one appended, and frame
    // 3 still shows its own pixels.
    EXPECT_EQ(Number("sprite_get_number", {Num(s)}), 6);
    EXPECT_EQ(FramePixels(s, 5), Pattern(8, 8));
    EXPECT_EQ(FramePixels(s, 3)[1 * 8 + 2], 0xFF0000FFu);
}

TEST_F(SpriteBuiltins, SpritesFromTheWebArriveThroughTheHttpLayer) {
    // The server replies with a file the runtime itself wrote, so the pixels that arrive can be
    // compared with the pattern.
    Call("sprite_save_strip", {Num(1), Str("web.png")});
    const std::string png = FileBytes("web.png");
    ASSERT_FALSE(png.empty());
    // The handler refers to the picture's bytes by reference; they are declared before the server
    // and so outlive it.
    LoopbackHttpServer server([&](const LoopbackRequest& request, LoopbackConnection& c) {
        if (request.target == "/pic.png")
            c.Reply(200, png);
        else if (request.target == "/text")
            c.Reply(200, "no picture here");
        else
            c.Reply(404, "");
    });
    const int32_t first =
        IndexOf(Call("sprite_add", {Str(server.Url("/pic.png").c_str()), Num(2), Num(0), Num(0), Num(0), Num(0)}));
    const int32_t second =
        IndexOf(Call("sprite_add", {Str(server.Url("/text").c_str()), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    const int32_t third =
        IndexOf(Call("sprite_add", {Str(server.Url("/gone").c_str()), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    EXPECT_EQ(first, 5) << "the slot is reserved at once";
    EXPECT_EQ(Number("sprite_get_number", {Num(first)}), 0) << "nothing arrived yet";
    // Waits for the transfers only. The sprites are filled when the completions run in
    // TakeRecordEvents.
    ASSERT_TRUE(WaitForRecords());
    const std::vector<ImageEvent> events = TakeRecordEvents();
    ASSERT_EQ(events.size(), 3u);
    // Three different outcomes, told apart by id: a picture, a reply with code 200 that is no
    // picture, and a 404. The HTTP status alone does not say whether the sprite loaded.
    for (const ImageEvent& e : events) {
        EXPECT_EQ(e.event, 60);
        if (e.id == first) {
            EXPECT_EQ(e.status, 0);
            EXPECT_EQ(e.httpStatus, 200);
            EXPECT_EQ(e.filename, server.Url("/pic.png"));
        } else if (e.id == second) {
            EXPECT_EQ(e.httpStatus, 200);
            EXPECT_EQ(e.status, -1) << "a reply that does not decode is no success";
        } else {
            EXPECT_EQ(e.id, third);
            EXPECT_EQ(e.httpStatus, 404);
            EXPECT_EQ(e.status, -1);
        }
    }
    EXPECT_EQ(Number("sprite_get_number", {Num(first)}), 2);
    EXPECT_EQ(FramePixels(first, 0), Pattern(8, 8));
    // After the failed decode the sprite still exists, without frames.
    EXPECT_EQ(Number("sprite_get_number", {Num(second)}), 0);

    // In the background: the HTTP reply is decoded on a worker and set up by the load manager.
    const int32_t late =
        IndexOf(Call("sprite_add_ext", {Str(server.Url("/pic.png").c_str()), Num(2), Num(0), Num(0), Bool(true)}));
    const int32_t gone =
        IndexOf(Call("sprite_add_ext", {Str(server.Url("/gone").c_str()), Num(2), Num(0), Num(0), Bool(false)}));
    // This covers only the HTTP part. Decoding and setting up still lie ahead, which is why
    // PumpLoads follows.
    ASSERT_TRUE(WaitForRecords());
    EXPECT_TRUE(TakeRecordEvents().empty()) << "the load manager reports these";
    const std::vector<ImageEvent> loads = PumpLoads(2);
    ASSERT_EQ(loads.size(), 2u);
    for (const ImageEvent& e : loads) {
        if (e.id == late) {
            EXPECT_EQ(e.status, 0);
            EXPECT_EQ(e.httpStatus, 200);
        } else {
            EXPECT_EQ(e.id, gone);
            EXPECT_EQ(e.httpStatus, 404);
            // The same 404 is reported as -4 here, but as -1 by sprite_add.
            EXPECT_EQ(e.status, -4);
        }
    }
    EXPECT_EQ(Number("sprite_get_number", {Num(late)}), 2);
    // Prefetched: the texture was filled from the decoded pixels.
    Call("sprite_save", {Num(late), Num(1), Str("late.png")});
    EXPECT_EQ(ReadBack("late.png").pixels, Pattern(8, 8));
}

TEST_F(SpriteBuiltins, ChangingASpriteMarksItsInstancesEvenDeactivatedOnes) {
    auto* room = new CRoom();
    Run_Room = room;
    CInstance* user = room->AddInstance(0, 0, 0);
    CInstance* masked = room->AddInstance(0, 0, 0);
    CInstance* other = room->AddInstance(0, 0, 0);
    // The three instances separate sprite from mask. "user" has sprite 1 and no mask, "masked" has
    // sprite 2 with mask 1, and "other" has sprite 1 with mask 2. A change to sprite 1 concerns
    // the first two only.
    user->i_spriteindex = 1;
    masked->i_spriteindex = 2;
    masked->i_maskindex = 1;  // the mask decides
    other->i_spriteindex = 1;
    other->i_maskindex = 2;
    user->SetDeactivated(true);
    // Deactivation takes effect on the room's lists here; the next line makes sure that the
    // instance really is on the deactivated list before anything is concluded from it.
    room->UpdateActive();
    ASSERT_EQ(room->m_pFirstDeactive, user);
    // New instances may already be marked, so the flag is cleared to make sure that a mark seen
    // below comes from the call.
    for (CInstance* i : {user, masked, other}) i->m_InstFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
    Call("sprite_set_offset", {Num(1), Num(3), Num(4)});
    EXPECT_EQ(Number("sprite_get_xoffset", {Num(1)}), 3);
    EXPECT_TRUE(user->m_InstFlags & INSTANCE_BBOX_DIRTY) << "deactivated instance";
    EXPECT_TRUE(masked->m_InstFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_FALSE(other->m_InstFlags & INSTANCE_BBOX_DIRTY);
    // A reload of the sprite's frames refreshes them too.
    Call("sprite_save_strip", {Num(1), Str("again.png")});
    // Cleared again, because the offset change above has marked two of them.
    for (CInstance* i : {user, masked, other}) i->m_InstFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
    Call("sprite_replace", {Num(1), Str("again.png"), Num(2), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_TRUE(user->m_InstFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_FALSE(other->m_InstFlags & INSTANCE_BBOX_DIRTY);
}

TEST_F(SpriteBuiltins, PrefetchAndFlushByKind) {
    builtincall::Console().clear();
    // 0 means the call was accepted, and -1 goes with a message on the console.
    EXPECT_EQ(Number("sprite_prefetch", {Num(1)}), 0);
    EXPECT_EQ(Number("sprite_flush", {Num(1)}), 0);
    EXPECT_EQ(Number("sprite_prefetch", {Num(2)}), -1);
    EXPECT_EQ(builtincall::Console(), "sprite_prefetch: not supported for vector sprites (sprite id 2)\n");
    builtincall::Console().clear();
    // The plain number 1 is a valid sprite, but the multi form insists on an array.
    EXPECT_EQ(Number("sprite_flush_multi", {Num(1)}), -1);
    EXPECT_EQ(builtincall::Console(), "sprite_flush_multi: parameter should be array of sprite indices\n");
    builtincall::Console().clear();
    // The skeleton sprite stands before the vector one, so the single message on the console shows
    // where the walk stopped.
    RValue list = builtincall::Array({Num(1), Num(3), Num(2)});
    EXPECT_EQ(Number("sprite_prefetch_multi", {list}), -1);
    EXPECT_EQ(builtincall::Console(), "sprite_prefetch_multi: spine sprite does not have skeleton (sprite id 3)\n")
        << "the skeleton sprite ends the walk before the vector one";
    RValue empty = builtincall::Array({});
    // An empty array has nothing to refuse and counts as success.
    EXPECT_EQ(Number("sprite_prefetch_multi", {empty}), 0);
}

// Whatever keeps a picture painted from a sprite repaints only when the
// sprite's pixel generation moved: every way a sprite can come to draw other
// pixels under the same index must move it, and reads must not.
TEST_F(SpriteBuiltins, EveryChangeOfWhatASpriteDrawsMovesItsPixelGeneration) {
    // Written in advance because the sprite_replace case reloads sprite 1 from this file.
    Call("sprite_save_strip", {Num(1), Str("two.png")});
    const std::vector<uint32_t> grey(16, 0xFF808080u);
    const int source = Sprite_Add_BIN(grey.data(), 4, 4, 1, false, false, 0, 0);
    const int copy = IndexOf(Call("sprite_duplicate", {Num(1)}));
    const int fromSurface = IndexOf(
        Call("sprite_create_from_surface", {Num(1), Num(0), Num(0), Num(4), Num(4), Num(0), Num(0), Num(0), Num(0)}));
    ASSERT_GE(fromSurface, 0);
    // The nine-slice settings' "enabled" property, set from a script.
    auto enableNineSlice = [](int sprite) {
        // The getter returns a struct over the settings attached to the sprite, so a property set
        // on the struct changes what the sprite draws.
        RValue settings = Call("sprite_get_nineslice", {Num(sprite)});
        RValue on = Num(1), index;
        // The setter takes the value followed by an array index; this constant marks that no
        // element is addressed.
        index.v64 = int64_t(ARRAY_INDEX_NONE);
        index.flags = 0;
        index.kind = KIND_INT64;
        ZVRValue* args[2] = {static_cast<ZVRValue*>(&on), static_cast<ZVRValue*>(&index)};
        ZVRValue scratch;
        // Called directly, with the struct as self, in the way a property assignment in a script
        // would reach it.
        NineSlice_prop_SetEnabled(reinterpret_cast<CInstance*>(settings.pObj), nullptr, scratch, 1, args);
        FREE_RValue(&settings);
    };
    // "moves" says whether the number must change. The cases with false guard against a counter
    // that simply goes up on every call.
    struct Case {
        const char* what;
        int sprite;
        std::function<void()> change;
        bool moves;
    };
    // The rows run in this order and build on each other: the settings are attached before they
    // are enabled and detached last, and the copy is deleted only after its other cases.
    const Case cases[] = {
        {"sprite_replace", 1,
         [] {
             Call("sprite_replace", {Num(1), Str("two.png"), Num(2), Num(0), Num(0), Num(0), Num(0)});
         },
         true},
        {"sprite_assign", copy,
         [&] {
             Call("sprite_assign", {Num(copy), Num(source)});
         },
         true},
        {"sprite_merge", copy,
         [&] {
             Call("sprite_merge", {Num(copy), Num(1)});
         },
         true},
        {"sprite_set_alpha_from_sprite", copy,
         [&] {
             Call("sprite_set_alpha_from_sprite", {Num(copy), Num(source)});
         },
         true},
        {"sprite_add_from_surface", fromSurface,
         [&] {
             Call("sprite_add_from_surface",
                  {Num(fromSurface), Num(1), Num(0), Num(0), Num(4), Num(4), Num(0), Num(0)});
         },
         true},
        {"sprite_set_offset", 1,
         [] {
             Call("sprite_set_offset", {Num(1), Num(3), Num(4)});
         },
         true},
        {"nine-slice settings attached", 1,
         [] {
             // This getter counts as a change because sprite 1 has no settings yet and reading
             // attaches default ones.
             RValue s = Call("sprite_get_nineslice", {Num(1)});
             FREE_RValue(&s);
         },
         true},
        {"nine-slice drawing switched on", 1, [&] { enableNineSlice(1); }, true},
        {"nine-slice settings detached", 1,
         [] {
             Call("sprite_set_nineslice", {Num(1), Num(-1)});
         },
         true},
        {"a texture slot freed", source,
         [] { GR_Texture_Free(GR_Texture_Create_Bytes(2, 2, std::vector<uint8_t>(16, 0xFF).data())); }, true},
        {"sprite_delete", copy, [&] { Call("sprite_delete", {Num(copy)}); }, true},
        {"sprite_set_speed", source,
         [&] {
             // The speed changes when frames are shown but not their pixels, so the number stays.
             Call("sprite_set_speed", {Num(source), Num(4), Num(0)});
         },
         false},
        {"sprite_get_width", source, [&] { Call("sprite_get_width", {Num(source)}); }, false},
        {"sprite_save", source,
         [&] {
             Call("sprite_save", {Num(source), Num(0), Str("grey.png")});
         },
         false},
    };
    for (const Case& c : cases) {
        // Read just before each change, so that earlier rows have no influence on the comparison.
        const uint64_t before = Sprite_PixelGeneration(c.sprite);
        c.change();
        const uint64_t after = Sprite_PixelGeneration(c.sprite);
        if (c.moves)
            EXPECT_NE(after, before) << c.what;
        else
            EXPECT_EQ(after, before) << c.what;
    }
    // 0 stands for no sprite. A deletion therefore moves the number too, from the sprite's last
    // value to 0.
    EXPECT_EQ(Sprite_PixelGeneration(copy), 0u) << "a deleted sprite has none";
    EXPECT_EQ(Sprite_PixelGeneration(-1), 0u);
    // A slot given back and taken again holds another sprite: never the
    // number the first one had.
    const int last = Sprite_AddEmpty(nullptr);
    const uint64_t first = Sprite_PixelGeneration(last);
    // Only the last slot is given back, and the next line confirms that the same index comes round
    // again; without that the comparison would say nothing.
    Sprite_RemoveLast();
    ASSERT_EQ(Sprite_AddEmpty(nullptr), last);
    EXPECT_NE(Sprite_PixelGeneration(last), first);
}

// A sprite loaded in the background gets its frames when the load manager
// sets it up, frames later than its index was handed out.
TEST_F(SpriteBuiltins, ABackgroundLoadSetUpMovesThePixelGeneration) {
    Call("sprite_save_strip", {Num(1), Str("later.png")});
    const int32_t s = IndexOf(Call("sprite_add_ext", {Str("later.png"), Num(2), Num(0), Num(0), Bool(false)}));
    ASSERT_GE(s, 0);
    // The number is taken while the sprite is still empty. A picture painted at this moment would
    // show nothing and has to be repainted after the load.
    const uint64_t empty = Sprite_PixelGeneration(s);
    const std::vector<ImageEvent> events = PumpLoads(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 0);
    // The change comes from setting up the frames, since no built-in was called on the sprite in
    // between.
    EXPECT_NE(Sprite_PixelGeneration(s), empty);
}

TEST_F(SpriteBuiltins, NineSliceSettingsAttachAndDetach) {
    // The number of arguments is checked first, before the sprite is looked at.
    EXPECT_EQ(ErrorOf("sprite_get_nineslice", {Num(1), Num(2)}),
              "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    EXPECT_EQ(ErrorOf("sprite_set_nineslice", {Num(1)}),
              "Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
    ASSERT_EQ(Sprite_Data(1)->m_pNineSlice, nullptr);
    // Only the side effect matters here: the getter attaches default settings when there are none.
    // Freeing the returned struct leaves them on the sprite.
    RValue settings = Call("sprite_get_nineslice", {Num(1)});
    FREE_RValue(&settings);
    ASSERT_NE(Sprite_Data(1)->m_pNineSlice, nullptr) << "default settings attached";
    EXPECT_FALSE(Sprite_Data(1)->m_pNineSlice->enabled);
    builtincall::Console().clear();
    // Only a settings struct or -1 is accepted. Any other number prints a message and leaves the
    // attached settings alone.
    EXPECT_EQ(Number("sprite_set_nineslice", {Num(1), Num(5)}), -1);
    EXPECT_EQ(builtincall::Console(),
              "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
    EXPECT_NE(Sprite_Data(1)->m_pNineSlice, nullptr);
    // The return value is -1 here as well as after the refusal, so success can be told only from
    // the sprite itself.
    EXPECT_EQ(Number("sprite_set_nineslice", {Num(1), Num(-1)}), -1);
    EXPECT_EQ(Sprite_Data(1)->m_pNineSlice, nullptr);
}

}  // namespace SpriteFunctionsTestLocal
}  // namespace
