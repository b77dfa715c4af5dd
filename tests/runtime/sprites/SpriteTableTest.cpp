// The sprite table and the sprite record: both layouts, the payload's
// place by version, stored masks, sequences and nine-slice records, the cull
// radius, names, deletion and damaged chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "runtime/core/support/Murmur.h"
#include "runtime/data/DataFileView.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/runtime/sprites/SpriteFixture.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/VectorPayload.h"

using gamedata::SpriteRecord;
using gamedata::TexturePageEntry;

namespace {

// Four 8 x 8 entries side by side, at x 0, 8, 16 and 24. A record's frames are indices into this
// list, and Entry(n) of the loaded file is the pointer a sprite should hold for index n, so a
// wrong frame order shows up as a wrong pointer.
const std::vector<TexturePageEntry> kPages = {
    {0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0},
    {8, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0},
    {16, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0},
    {24, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0},
};

// The tests pack records into a data file in memory, may patch its bytes, load it and then
// question the global table. That table outlives a test, so the destructor empties it with
// Sprite_Init and the next test starts with no sprites left over.
class SpriteTable : public ::testing::Test {
protected:
    ~SpriteTable() override { Sprite_Init(); }
};

TEST_F(SpriteTable, PlainLayoutsReadTheFrameCountFromTheMarkerOrTheNextWord) {
    SpriteRecord marker = BitmapRecord("spr_marker", 8, 8, 3);
    marker.versioned = false;
    // The indices are out of order on purpose: with 0, 1, 2 a loader that ignored the list and
    // counted up would pass as well.
    marker.frames = {2, 0, 1};
    SpriteRecord zero = BitmapRecord("spr_zero", 8, 8, 2);
    zero.versioned = false;
    // The marker word at 56 is then 0 and the frame count 2 follows in the next word, so the list
    // of frames starts one word later than in the first sprite.
    zero.plainCountAfterZero = true;
    zero.frames = {3, 1};
    SpriteFile f(kPages, {marker, zero});
    // The record of the first sprite: the marker at 56 is the frame count 3
    // and the list of frames starts right after it, at 60.
    const uint32_t record = gamedata::ReadU32(f.bytes.data() + f.chunkOffset + 4);
    EXPECT_EQ(gamedata::ReadU32(f.bytes.data() + record + 56), 3u);
    f.Load();

    const CSprite* a = Sprite_Data(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_numFrames, 3);
    EXPECT_EQ(a->m_type, SPRITE_KIND_BITMAP);
    // The test gives the record no playback speed; 30 is what a plain record is expected to end up
    // with.
    EXPECT_FLOAT_EQ(a->m_playbackSpeed, 30.0f);
    EXPECT_EQ(a->m_ppTPE[0], f.Entry(2));
    EXPECT_EQ(a->m_ppTPE[1], f.Entry(0));
    EXPECT_EQ(a->m_ppTPE[2], f.Entry(1));
    const CSprite* b = Sprite_Data(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_numFrames, 2);
    EXPECT_EQ(b->m_ppTPE[0], f.Entry(3));
    EXPECT_EQ(b->m_ppTPE[1], f.Entry(1));
    EXPECT_TRUE(b->m_bFromGameData);
}

TEST_F(SpriteTable, TheVersionPlacesThePayloadAndTheSequenceAndNineSliceOffsets) {
    struct Case {
        int version;
        uint32_t payload;
        bool sequence, nineSlice;
    };
    // Each version adds one 4-byte offset in front of the payload. Version 2 puts the sequence
    // offset at 76, which moves the payload to 80; version 3 adds the nine-slice offset at 80,
    // which moves it to 84.
    for (const Case c : {Case{1, 76, false, false}, Case{2, 80, true, false}, Case{3, 84, true, true}}) {
        SCOPED_TRACE(c.version);
        SpriteRecord r = BitmapRecord("spr", 8, 8, 2);
        r.version = c.version;
        r.frames = {1, 2};
        r.playbackSpeed = 12.5f;
        r.playbackSpeedType = 1;
        // The sequence and the nine-slice are filled in for every version, also where the header
        // has no word for them. The sprite must then have null pointers, as version 1 expects for
        // both and version 2 for the nine-slice.
        r.sequence = gamedata::SpriteSequenceHeader{"seq", 0, 30, 0, 2, -2, 7};
        r.nineSlice = gamedata::SpriteNineSlice{2, 3, 4, 5, true, {0, 1, 2, 3, 4}};
        SpriteFile f(kPages, {r});
        // The chunk starts with the slot count, and the word after it is the offset of the first
        // record. That offset counts from the start of the file, not of the chunk, so it is added
        // to the file's bytes directly.
        const uint32_t record = gamedata::ReadU32(f.bytes.data() + f.chunkOffset + 4);
        EXPECT_EQ(gamedata::ReadU32(f.bytes.data() + record + c.payload), 2u);  // the frame count
        f.Load();
        const CSprite* s = Sprite_Data(0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_numFrames, 2);
        EXPECT_EQ(s->m_ppTPE[1], f.Entry(2));
        EXPECT_FLOAT_EQ(s->m_playbackSpeed, 12.5f);
        EXPECT_EQ(s->m_playbackSpeedType, 1);
        EXPECT_EQ(s->m_pSequence != nullptr, c.sequence);
        EXPECT_EQ(s->m_pNineSlice != nullptr, c.nineSlice);
        if (c.sequence) {
            // The sprite takes the sequence's origin.
            EXPECT_EQ(s->m_xOrigin, -2);
            EXPECT_EQ(s->m_yOrigin, 7);
            EXPECT_STREQ(s->m_pSequence->m_pName, "seq");
        }
        if (c.nineSlice) {
            EXPECT_EQ(s->m_pNineSlice->left, 2);
            EXPECT_EQ(s->m_pNineSlice->bottom, 5);
            EXPECT_TRUE(s->NineSliceEnabled());
            EXPECT_EQ(s->m_pNineSlice->tilemode[4], 4);
        }
    }
}

TEST_F(SpriteTable, StoredMasksArePerFrameOnlyWhenThereIsOneForEveryFrame) {
    // A box 9 pixels wide has 2-byte rows; 3 rows make 6-byte masks.
    SpriteRecord per = BitmapRecord("spr_per", 16, 16, 3);
    // The box edges are inclusive: 10 - 2 + 1 = 9 columns round up to 2 bytes, and 3 - 1 + 1 = 3
    // rows give the 6 bytes of each mask.
    per.left = 2, per.right = 10, per.top = 1, per.bottom = 3;
    per.masks = {std::vector<uint8_t>(6, 0x11), std::vector<uint8_t>(6, 0x22), std::vector<uint8_t>(6, 0x33)};
    SpriteRecord shared = BitmapRecord("spr_shared", 16, 16, 4);
    shared.left = 0, shared.right = 7, shared.top = 0, shared.bottom = 1;  // 1-byte rows
    shared.masks = {std::vector<uint8_t>{0x81, 0x42}};
    SpriteFile f(kPages, {per, shared});
    f.Load();

    const CSprite* a = Sprite_Data(0);
    EXPECT_TRUE(a->m_bSepMasks);
    EXPECT_EQ(a->m_numFileMasks, 3);
    EXPECT_EQ(a->GetMaskData(1)[0], 0x22);
    // The masks lie one after another in a single block, so frame 2 starts 2 x 6 = 12 bytes after
    // frame 0. Frame -1 wraps to the last frame, whose bytes are 0x33.
    EXPECT_EQ(a->GetMaskData(2) - a->GetMaskData(0), 12);
    EXPECT_EQ(a->GetMaskData(-1)[0], 0x33);

    const CSprite* b = Sprite_Data(1);
    EXPECT_FALSE(b->m_bSepMasks);
    // One mask for four frames cannot be split among them, so any frame index has to lead to the
    // same bytes.
    for (int frame = 0; frame < 4; ++frame) EXPECT_EQ(b->GetMaskData(frame), b->GetMaskData(0));
    EXPECT_EQ(b->GetMaskData(3)[1], 0x42);
}

TEST_F(SpriteTable, AStoredMaskIsReadWithTheBoxItWasBuiltFor) {
    SpriteRecord r = BitmapRecord("spr", 16, 16, 2);
    r.left = 0, r.right = 7, r.top = 0, r.bottom = 0;  // one byte per mask
    r.bboxMode = BBOX_MODE_MANUAL;
    r.masks = {{0xAA}, {0x55}};
    SpriteFile f(kPages, {r});
    f.Load();
    CSprite* s = Sprite_Data(0);
    // A script widens the box: the stored block of two bytes stays the one read.
    s->SetBoundingBox({0, 0, 15, 15});
    EXPECT_FLOAT_EQ(s->m_bbox.right, 15);
    // The distance between masks still comes from the stored box, 1 byte. Taken from the widened
    // box it would be 2 bytes x 16 rows = 32, far past the two bytes there are.
    EXPECT_EQ(s->GetMaskData(1), s->GetMaskData(0) + 1);
    EXPECT_EQ(s->GetMaskData(1)[0], 0x55);
    // GetMaskBox keeps answering with the box of the stored masks while m_bbox follows the script.
    // Code that reads mask bits needs the former to find rows and columns.
    EXPECT_FLOAT_EQ(s->GetMaskBox().right, 7);
}

TEST_F(SpriteTable, TheCullRadiusReachesTheFarthestCorner) {
    // The radius is the distance from the origin to the farthest corner, rounded up. For 10 x 10
    // with origin (3, 4) the longer sides are 7 and 6, and the root of 85, 9.2, gives 10. For 32 x
    // 16 with origin (10, 5) they are 22 and 11, and 24.6 gives 25.
    struct Case {
        int w, h, ox, oy, radius;
    };
    // With these limits the subtraction of origin from size leaves the 32-bit range: 1 - kMin is
    // 2^31 + 1. The distance has to be worked out in a wider type and clamped before it is stored
    // as an int.
    constexpr int kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    // A damaged record's size and origin put the corner past any radius: the
    // radius is the largest there is (the sprite is never culled).
    for (const Case c : {Case{10, 10, 3, 4, 10}, Case{3, 4, 0, 0, 5}, Case{32, 16, 10, 5, 25},
                         Case{kMax, 1, 0, 0, kMax}, Case{kMax, kMax, kMin, kMin, kMax}, Case{1, 1, kMin, 0, kMax}}) {
        SpriteRecord r = BitmapRecord("spr", c.w, c.h, 1);
        r.xorigin = c.ox;
        r.yorigin = c.oy;
        SpriteFile f(kPages, {r});
        f.Load();
        EXPECT_EQ(Sprite_Data(0)->m_cullRadius, c.radius) << c.w << "x" << c.h;
    }
}

TEST_F(SpriteTable, OtherKindsKeepTheirPagesAndHaveNoFramesYet) {
    SpriteRecord swf = BitmapRecord("spr_swf", 8, 8, 0);
    swf.kind = SPRITE_KIND_SWF;
    swf.frames = {0, 1};
    swf.payload = gamedata::EncodeSWFPayload({});  // an empty timeline
    SpriteRecord skeleton = BitmapRecord("spr_skeleton", 8, 8, 0);
    skeleton.kind = SPRITE_KIND_SKELETON;
    skeleton.frames = {3};
    SpriteRecord unknown = BitmapRecord("spr_unknown", 8, 8, 0);
    // A kind that none of the loaders' named kinds covers still loads as a sprite, and its
    // nine-slice is read, because that offset sits in the header and not in the payload.
    unknown.kind = 9;
    unknown.nineSlice = gamedata::SpriteNineSlice{};
    SpriteFile f(kPages, {swf, skeleton, unknown});
    f.Load();
    EXPECT_EQ(Sprite_Data(0)->m_numFrames, 0);
    // The page entries are there although m_numFrames is 0, so for these kinds the frame count
    // says nothing about the length of m_ppTPE. GetTexture goes by the frame count and answers -1.
    EXPECT_EQ(Sprite_Data(0)->m_ppTPE[1], f.Entry(1));
    EXPECT_EQ(Sprite_Data(0)->GetTexture(0), -1);
    EXPECT_EQ(Sprite_Data(1)->m_type, SPRITE_KIND_SKELETON);
    EXPECT_EQ(Sprite_Data(1)->m_ppTPE[0], f.Entry(3));
    EXPECT_NE(Sprite_Data(2)->m_pNineSlice, nullptr);
}

TEST_F(SpriteTable, NamesLookupAndDeletion) {
    SpriteRecord empty;
    // An absent record keeps its slot. Sprite_Number counts slots and gives 4, CountSprites counts
    // sprites and gives 3, and the sprites after the gap keep their indices.
    empty.present = false;
    SpriteFile f(kPages, {BitmapRecord("spr_a", 8, 8, 1), empty, BitmapRecord("spr_b", 8, 8, 4),
                          BitmapRecord("spr_a", 8, 8, 1)});
    f.Load();
    EXPECT_EQ(Sprite_Number(), 4);
    EXPECT_EQ(CountSprites(), 3);
    EXPECT_STREQ(Sprite_Name(-5), "<undefined>");
    EXPECT_STREQ(Sprite_Name(1), "<undefined>");
    EXPECT_STREQ(Sprite_Name(4), "<undefined>");
    EXPECT_EQ(Sprite_Data(1), nullptr);
    EXPECT_EQ(Sprite_Data(99), nullptr);
    EXPECT_STREQ(Sprite_Name(2), "spr_b");
    EXPECT_STREQ(Sprite_Data(2)->m_pName, "spr_b");
    EXPECT_EQ(Sprite_Data(2)->m_index, 2);
    EXPECT_EQ(Sprite_Find("spr_a"), 3);  // the later sprite of a name
    EXPECT_EQ(Sprite_Find("SPR_B"), -1);
    EXPECT_EQ(Sprite_Find("nothing"), -1);
    std::vector<int> ids;
    Sprite_List(ids);
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 3}));

    // GetTexture wraps the frame: -1 is the last one.
    EXPECT_EQ(Sprite_Data(2)->GetTexture(-1), reinterpret_cast<intptr_t>(Sprite_Data(2)->m_ppTPE[3]));

    // Deletion empties the slot without closing the gap: the number of slots stays 4, so sprite 3
    // is still sprite 3. A second deletion of the same index finds nothing and returns false.
    EXPECT_TRUE(Sprite_Delete(2));
    EXPECT_FALSE(Sprite_Exists(2));
    EXPECT_EQ(Sprite_Number(), 4);
    EXPECT_EQ(Sprite_Find("spr_b"), -1);
    EXPECT_STREQ(Sprite_Name(2), "<undefined>");
    EXPECT_FALSE(Sprite_Delete(2));
    EXPECT_FALSE(Sprite_Delete(-1));
    // Deleting the earlier sprite of a shared name keeps the later one found.
    EXPECT_TRUE(Sprite_Delete(0));
    EXPECT_EQ(Sprite_Find("spr_a"), 3);
    // The original number stays what the data file brought in, even after two of its sprites are
    // gone.
    EXPECT_EQ(Sprite_OriginalNumber(), 4);
}

TEST_F(SpriteTable, NamesWithTheSameHashEachFindTheirOwnSprite) {
    // Two names whose stored 31-bit hashes are equal.
    std::unordered_map<uint32_t, std::string> seen;
    std::string first, second;
    // With 2^31 possible values, an evenly spread hash repeats after about 58,000 names on
    // average, so the limit of two million leaves ample room. The search ends at the first pair.
    for (int i = 0; second.empty() && i < 2000000; ++i) {
        const std::string name = "spr_" + std::to_string(i);
        const uint32_t h = murmurhash(name.data(), int(name.size()), 0) & 0x7FFFFFFFu;
        // emplace leaves an existing entry alone and returns it, so on a repeated hash the
        // iterator still holds the earlier name, the partner of the new one.
        auto [it, fresh] = seen.emplace(h, name);
        if (!fresh) {
            first = it->second;
            second = name;
        }
    }
    ASSERT_FALSE(second.empty());
    SpriteFile f(kPages, {BitmapRecord(first, 8, 8, 1), BitmapRecord(second, 8, 8, 1)});
    f.Load();
    // A lookup that trusted the hash alone would return the same index for both names. The strings
    // themselves must be compared as well.
    EXPECT_EQ(Sprite_Find(first.c_str()), 0);
    EXPECT_EQ(Sprite_Find(second.c_str()), 1);
}

TEST_F(SpriteTable, ADamagedChunkIsRefusedAndTheOldTableStays) {
    // This file stays in scope for the whole loop because its sprite is the one that has to
    // survive each refused load.
    SpriteFile good(kPages, {BitmapRecord("spr_kept", 8, 8, 2)});
    good.Load();
    const CSprite* kept = Sprite_Data(0);

    // Offsets from the chunk, or from the version-3 record: its payload is at
    // 84 (frame count, two page entries at 88 and 92, mask count at 96).
    struct Damage {
        const char* what;
        uint32_t at;
        uint32_t value;
        bool inChunk;
    };
    // Each row overwrites one word and leaves the rest of the file valid, so the load must fail on
    // that word's check. The wrapping offset 0xFFFFFFFE is there for 32-bit sums: adding the size
    // of what is read gives a small number that would pass a comparison with the file's size.
    const Damage cases[] = {
        {"record offset past the end", 4, 0x7FFFFF00u, true},
        {"slot count past the chunk", 0, 1000000u, true},
        {"name past the end", 0, 0x7FFFFFF0u, false},
        {"plain layout with a negative frame count", 56, 0xFFFFFFF0u, false},
        {"sequence past the end", 76, 0x7FFFFFF0u, false},
        {"nine-slice past the end", 80, 0x7FFFFFF0u, false},
        {"frame count past the end", 84, 0x10000000u, false},
        {"page entry past the end", 88, 0x7FFFFFF0u, false},
        {"page entry at an odd offset", 88, 41u, false},
        {"sequence offset that wraps around", 76, 0xFFFFFFFEu, false},
        {"mask count past the end", 96, 5000000u, false},
        // The box's right edge (with its bottom and the mask count set below):
        // a mask count times the mask size that wraps around 64 bits.
        {"masks whose total size overflows", 16, 0x7FFFFFF0u, false},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // The record carries a sequence and a nine-slice so that the words at 76 and 80 are real
        // offsets before the damage is written over them.
        SpriteRecord r = BitmapRecord("spr_new", 8, 8, 2);
        r.sequence = gamedata::SpriteSequenceHeader{};
        r.nineSlice = gamedata::SpriteNineSlice{};
        SpriteFile f(kPages, {r, BitmapRecord("spr_other", 8, 8, 1)});
        const uint32_t record = gamedata::ReadU32(f.bytes.data() + f.chunkOffset + 4);
        std::memcpy(f.bytes.data() + (d.inChunk ? f.chunkOffset : record) + d.at, &d.value, 4);
        // This case needs three words at once. A row of about 2^28 bytes times 2^31 rows times
        // 2^30 masks is about 2^89, which no 64-bit product can hold, so the size must be checked
        // before it is multiplied out.
        if (d.at == 16 && !d.inChunk) {
            const uint32_t bottom = 0x7FFFFFF0u, masks = 0x40000000u;
            std::memcpy(f.bytes.data() + record + 20, &bottom, 4);
            std::memcpy(f.bytes.data() + record + 96, &masks, 4);
        }
        EXPECT_THROW(f.Load(), DataFileError);
        EXPECT_EQ(Sprite_Number(), 1);
        // The same pointer, not just an equal sprite: a refused load must not rebuild or swap the
        // table. The name lookups after it show that the names were left alone too.
        EXPECT_EQ(Sprite_Data(0), kept);
        EXPECT_EQ(Sprite_Find("spr_kept"), 0);
        EXPECT_EQ(Sprite_Find("spr_new"), -1);
    }
}

// fwrap adds or takes away whole lengths until the value lies from 0 up to the length: -5.25 + 2 x
// 4 = 2.75. A length of 0 has nothing to wrap to and returns the value as it came.
TEST(SpriteFrames, WrappingAndFrameChoice) {
    EXPECT_FLOAT_EQ(fwrap(-5.25f, 4), 2.75f);
    EXPECT_FLOAT_EQ(fwrap(-0.5f, 4), 3.5f);
    EXPECT_FLOAT_EQ(fwrap(-3, 0), -3);
    EXPECT_FLOAT_EQ(fwrap(7, 0), 7);
    EXPECT_FLOAT_EQ(fwrap(9.5f, 4), 1.5f);
    // The index is floored, not truncated, before it is wrapped: -0.5 becomes -1 and so frame 3 of
    // 4, and -8388607.5 becomes -8388608, a multiple of 4, and so frame 0. A count of 0 gives
    // frame 0.
    struct Case {
        float index;
        int count, frame;
    };
    // Either side of 2^23, where the floor stops being a truncation's matter,
    // a NaN, and sprites of one frame (frame 0 whatever the index).
    for (const Case c : {Case{-5.25f, 4, 2}, Case{-0.5f, 4, 3}, Case{3.7f, 3, 0}, Case{-3, 3, 0}, Case{4, 3, 1},
                         Case{1e20f, 3, 1}, Case{-1e20f, 3, 1}, Case{8388607.5f, 4, 3}, Case{-8388607.5f, 4, 0},
                         Case{8388609.0f, 4, 1}, Case{-8388609.0f, 4, 3}, Case{std::nanf(""), 3, 0}, Case{-0.0f, 3, 0},
                         Case{-7.5f, 1, 0}, Case{1e20f, 1, 0}, Case{2, 0, 0}})
        EXPECT_EQ(GetIndexFromImageIndex(c.index, c.count), c.frame) << c.index;
}

TEST(SpriteAssign, FromASkeletalSpriteIsRefusedAndChangesNothing) {
    CSprite target, source;
    target.m_width = 24;
    // The target's values differ from the source's, so a refusal that came after some fields were
    // already copied would be noticed.
    target.m_numFrames = 3;
    source.m_type = SPRITE_KIND_SKELETON;
    source.m_width = 99;
    EXPECT_FALSE(target.Assign(&source));
    EXPECT_EQ(target.m_width, 24);
    EXPECT_EQ(target.m_numFrames, 3);
}

TEST(SpriteAssign, ADataFileSpriteIsCopiedWithItsFramesAndNineSlice) {
    SpriteRecord r = BitmapRecord("spr", 12, 6, 2);
    r.frames = {1, 3};
    r.xorigin = 4;
    r.nineSlice = gamedata::SpriteNineSlice{1, 1, 1, 1, true, {}};
    SpriteFile f(kPages, {r});
    f.Load();
    CSprite copy;
    ASSERT_TRUE(copy.Assign(Sprite_Data(0)));
    EXPECT_EQ(copy.m_numFrames, 2);
    EXPECT_EQ(copy.m_xOrigin, 4);
    EXPECT_EQ(copy.m_ppTPE[1], f.Entry(3));
    EXPECT_NE(copy.m_ppTPE, Sprite_Data(0)->m_ppTPE);  // its own array over the file's entries
    ASSERT_NE(copy.m_pNineSlice, nullptr);
    EXPECT_NE(copy.m_pNineSlice, Sprite_Data(0)->m_pNineSlice);
    // The table lets go of the source sprite here, which is why the copy needs a frame array and a
    // nine-slice of its own. The file itself is still in scope.
    Sprite_Init();
    EXPECT_EQ(copy.m_width, 12);  // still whole after the table is gone
}

}  // namespace
