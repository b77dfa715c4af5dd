// The saved layer record: round trips into a new room, its exact bytes, the
// values that cannot be saved, and damaged records refused without leaks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/SavedFields.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Room.h"
#include "tests/runtime/layers/TestMethod.h"

namespace {
namespace LayerRecordTestLocal {

// The vector holds the used bytes whatever the current position is, so records in two buffers can
// be compared with == even after one of them has been read back.
std::vector<uint8_t> Bytes(const IBuffer& b) { return {b.Data(), b.Data() + b.UsedSize()}; }

// The pointers come in list order and still belong to the layer, so they are good only while its
// elements exist.
std::vector<CLayerElementBase*> Elements(const CLayer* l) {
    std::vector<CLayerElementBase*> out;
    for (CLayerElementBase* e = l->m_pFirstElement; e; e = e->m_pNext) out.push_back(e);
    return out;
}

// A layer with one element of every saved kind and one instance element.
CLayer* MakeFullLayer(CRoom& room) {
    // The third argument makes the layer dynamic, which the round trip checks through m_dynamic.
    // The float values below are exact in binary, so the tests can compare them with plain
    // equality.
    CLayer* l = CLayerManager::AddLayer(&room, 100, true, "la_9");
    l->m_xoffset = 1.5f;
    l->m_yoffset = -2.25f;
    l->m_hspeed = 0.5f;
    l->m_vspeed = -3;
    l->m_visible = false;
    l->m_shaderID = 4;
    // Only a begin script is set. The end script keeps its default, so the round trip also covers
    // a layer where one of the two is absent.
    RValue script{};
    script.kind = KIND_NUMBER;
    script.val = 12;
    l->SetBeginScript(&script);

    auto* bg = CLayerManager::GetNewBackgroundElement();
    bg->m_pBackground = new CBackKT2();
    bg->m_pBackground->m_index = 3;
    bg->m_pBackground->m_htiled = true;
    // The colour bytes differ from each other, so a swapped or shifted byte would change the
    // value.
    bg->m_pBackground->m_blend = 0x00FF8040u;
    bg->m_pBackground->m_imageIndex = 2;
    CLayerManager::AddNewElement(&room, l, bg, false);

    auto* tm = CLayerManager::GetNewTilemapElement();
    tm->m_backgroundIndex = 1;
    tm->m_pName = ZVStrDup("tiles");
    tm->m_x = 16;
    tm->m_mapWidth = 3;
    tm->m_mapHeight = 2;
    // Six cells match the 3 by 2 size set above. The values with high bits set show that the whole
    // 32-bit word is kept, not just a tile index.
    tm->m_pTiles = new uint32_t[6]{0, 1, 2, 0x10000003u, 0x80000000u, 7};
    tm->m_tiledataMask = 0x0007FFFFu;
    tm->m_animationFrame = 1.25f;
    tm->m_colmaskSprite = 6;
    CLayerManager::AddNewElement(&room, l, tm, false);

    // The two sprites differ in index (10 and 11) and in x (0 and 100), so a restore that swaps
    // them can be told from one that keeps their order.
    for (int i = 0; i < 2; ++i) {
        auto* sp = CLayerManager::GetNewSpriteElement();
        sp->m_spriteIndex = 10 + i;
        sp->m_imageIndex = 5;  // not saved
        sp->m_imageSpeed = 0.5f;
        sp->m_imageBlend = 0xFFFFFFFFu;
        sp->m_x = float(100 * i);
        sp->m_imageAngle = 45;
        CLayerManager::AddNewElement(&room, l, sp, false);
    }

    auto* tile = CLayerManager::GetNewTileElement();
    tile->m_visible = true;
    tile->m_index = 8;
    tile->m_w = 32;
    tile->m_h = 16;
    tile->m_extra = 9.5f;
    tile->m_blend = 0x80FFFFFFu;
    tile->m_xo = 64;
    tile->m_yo = 48;
    CLayerManager::AddNewElement(&room, l, tile, false);

    // This is the sixth element. Saving leaves it out, which is why the readers of this layer
    // expect five.
    auto* inst = CLayerManager::GetNewInstanceElement();
    inst->m_instanceID = 100005;
    CLayerManager::AddNewElement(&room, l, inst, false);
    return l;
}

TEST(LayerRecord, RoundTripKeepsTheLayerAndItsSavedElements) {
    CRoom from;
    CLayer* saved = MakeFullLayer(from);
    // The record is larger than the 64 bytes given here, since the background alone takes 52, so
    // writing it also makes the buffer grow. An alignment of 1 packs the fields without padding.
    IBuffer buffer(64, eBuffer_Format_Grow, 1);
    saved->Serialize(&buffer);
    // The end of the record is noted so that the reader can be shown to stop exactly there,
    // neither short of it nor beyond.
    const int written = buffer.UsedSize();

    CRoom into;
    // A layer already in the room at depth 200 makes the place of the restored one visible: at
    // depth 100 it has to go in front, leaving this one last.
    CLayer* other = CLayerManager::AddLayer(&into, 200, false, "deeper");
    // Writing leaves the position at the end of the record, so it must go back to the start before
    // reading.
    buffer.Seek(0);
    ASSERT_TRUE(CLayerManager::DeSerializeLayer(&into, &buffer));
    EXPECT_EQ(buffer.Position(), written);
    ASSERT_EQ(into.m_layerCount, 2);
    // A restored layer keeps its saved id, unlike its elements, so the old id finds it in the new
    // room.
    CLayer* l = CLayerManager::GetLayerFromID(&into, saved->m_id);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(into.m_pLastLayer, other);  // inserted by depth
    EXPECT_STREQ(l->m_pName, "la_9");
    EXPECT_EQ(l->m_depth, 100);
    EXPECT_EQ(l->m_xoffset, 1.5f);
    EXPECT_EQ(l->m_yoffset, -2.25f);
    EXPECT_EQ(l->m_hspeed, 0.5f);
    EXPECT_EQ(l->m_vspeed, -3.0f);
    EXPECT_FALSE(l->m_visible);
    EXPECT_TRUE(l->m_dynamic);
    EXPECT_EQ(l->m_shaderID, 4);
    EXPECT_EQ(KIND_OF(&l->m_beginScript), uint32_t(KIND_NUMBER));
    EXPECT_EQ(l->m_beginScript.val, 12.0);
    // No end script was set, and -1 is the number that stands for none.
    EXPECT_EQ(l->m_endScript.val, -1.0);

    // The instance element is not saved; the others come back in saved order.
    const auto elements = Elements(l);
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(l->m_elementCount, 5);
    // The record groups elements by kind, in this order, so the restored list follows the groups:
    // one background, one tilemap, two sprites, one tile.
    const int32_t kinds[] = {LAYER_ELEMENT_BACKGROUND, LAYER_ELEMENT_TILEMAP, LAYER_ELEMENT_SPRITE,
                             LAYER_ELEMENT_SPRITE, LAYER_ELEMENT_TILE};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(elements[i]->m_type, kinds[i]) << i;
        EXPECT_EQ(elements[i]->m_layer, l);
        // Restored elements get new ids.
        EXPECT_EQ(CLayerManager::GetElementFromID(&from, elements[i]->m_id), nullptr);
        EXPECT_EQ(CLayerManager::GetElementFromID(&into, elements[i]->m_id), elements[i]);
    }

    const CBackKT2* bg = static_cast<CLayerBackgroundElement*>(elements[0])->m_pBackground;
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->m_index, 3);
    EXPECT_TRUE(bg->m_htiled);
    EXPECT_FALSE(bg->m_vtiled);
    EXPECT_EQ(bg->m_blend, 0x00FF8040u);
    EXPECT_EQ(bg->m_imageIndex, 2.0f);
    // MakeFullLayer does not set the scale, so this is the default of a new background carried
    // through the record.
    EXPECT_EQ(bg->m_xscale, 1.0f);

    const auto* tm = static_cast<CLayerTilemapElement*>(elements[1]);
    EXPECT_STREQ(tm->m_pName, "tiles");
    EXPECT_EQ(tm->m_backgroundIndex, 1);
    EXPECT_EQ(tm->m_x, 16.0f);
    ASSERT_EQ(tm->m_mapWidth, 3);
    ASSERT_EQ(tm->m_mapHeight, 2);
    const uint32_t cells[] = {0, 1, 2, 0x10000003u, 0x80000000u, 7};
    EXPECT_EQ(std::memcmp(tm->m_pTiles, cells, sizeof cells), 0);
    EXPECT_EQ(tm->m_tiledataMask, 0x0007FFFFu);
    EXPECT_EQ(tm->m_animationFrame, 1.25f);
    EXPECT_EQ(tm->m_colmaskSprite, 6);

    // Sprites keep the order they had in the saved layer.
    std::vector<const CLayerSpriteElement*> savedSprites;
    // The expected order is taken from the saved layer's own list rather than from the order of
    // creation, so the test does not depend on where AddNewElement puts an element.
    for (CLayerElementBase* e : Elements(saved))
        if (e->m_type == LAYER_ELEMENT_SPRITE) savedSprites.push_back(static_cast<CLayerSpriteElement*>(e));
    ASSERT_EQ(savedSprites.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Indexes 2 and 3 are the sprites, behind the background and the tilemap.
        const auto* sp = static_cast<CLayerSpriteElement*>(elements[2 + i]);
        EXPECT_EQ(sp->m_spriteIndex, savedSprites[i]->m_spriteIndex);
        EXPECT_EQ(sp->m_x, savedSprites[i]->m_x);
        EXPECT_EQ(sp->m_imageIndex, 0.0f);  // sprites restart at frame 0
        EXPECT_EQ(sp->m_imageSpeed, 0.5f);
        EXPECT_EQ(sp->m_imageBlend, 0xFFFFFFFFu);
        EXPECT_EQ(sp->m_imageAngle, 45.0f);
    }
    // If both sprites had the same index, the comparison above would pass in either order.
    EXPECT_NE(savedSprites[0]->m_spriteIndex, savedSprites[1]->m_spriteIndex);

    const auto* tile = static_cast<CLayerTileElement*>(elements[4]);
    EXPECT_TRUE(tile->m_visible);
    EXPECT_EQ(tile->m_index, 8);
    EXPECT_EQ(tile->m_w, 32);
    EXPECT_EQ(tile->m_h, 16);
    EXPECT_EQ(tile->m_extra, 9.5f);
    EXPECT_EQ(tile->m_blend, 0x80FFFFFFu);
    EXPECT_EQ(tile->m_xo, 64);
    EXPECT_EQ(tile->m_yo, 48);

    // Saving the restored layer writes the same record again.
    IBuffer again(64, eBuffer_Format_Grow, 1);
    // Equal bytes also show what the record leaves out: the element ids and the sprites' image
    // index differ between the two layers, yet neither changes the result.
    l->Serialize(&again);
    EXPECT_EQ(Bytes(again), Bytes(buffer));
}

TEST(LayerRecord, RestoredIdsStayClearOfLaterLayers) {
    CRoom from;
    CLayer* saved = CLayerManager::AddLayer(&from, 0, false, "far");
    // The id is moved far ahead of the counter. If the counter stood at 50, this layer would have
    // id 1050, and a load that did not raise the counter would let the next new layer get a lower
    // id.
    saved->m_id = CLayerManager::m_CurrentLayerID + 1000;
    IBuffer buffer(64, eBuffer_Format_Grow, 1);
    saved->Serialize(&buffer);
    buffer.Seek(0);
    CRoom into;
    ASSERT_TRUE(CLayerManager::DeSerializeLayer(&into, &buffer));
    // The new layer takes its id from the shared counter, so a higher id here means that the load
    // moved the counter past the restored one.
    CLayer* fresh = CLayerManager::AddLayer(&into, 5, true);
    EXPECT_GT(fresh->m_id, saved->m_id);
}

TEST(LayerRecord, ValuesThatCannotBeSavedWriteMinusOne) {
    TestMethod method;
    CRoom room;
    CLayer* l = CLayerManager::AddLayer(&room, 0, false, nullptr);
    l->SetBeginScript(&method.value);
    // The check on the kind makes sure that the layer really holds a method before it is saved;
    // otherwise the -1 below could come from a script that was never set.
    ASSERT_EQ(KIND_OF(&l->m_beginScript), uint32_t(KIND_STRUCT));
    RValue endScript{};
    endScript.kind = KIND_NUMBER;
    endScript.val = 7;
    l->SetEndScript(&endScript);
    // The effect is left alone, so this confirms that its starting value is undefined, the second
    // kind of value written as -1.
    ASSERT_EQ(KIND_OF(&l->m_effect), uint32_t(KIND_UNDEFINED));

    IBuffer buffer(64, eBuffer_Format_Grow, 1);
    l->Serialize(&buffer);
    // id, then the missing name as the one-byte text 0x04, then depth ...
    const uint8_t* p = buffer.Data();
    EXPECT_EQ(p[4], 0x04);
    EXPECT_EQ(p[5], 0x00);
    int32_t words[4];
    // The offset is 34: 4 bytes of id and 2 of name make 6, then 4 for the depth, 16 for the four
    // floats and 8 for the two words before the scripts. That is not a multiple of four, hence the
    // memcpy rather than a cast pointer.
    std::memcpy(words, p + 6 + 4 + 16 + 8, sizeof words);
    EXPECT_EQ(words[0], -1);  // begin script: a method
    EXPECT_EQ(words[1], 7);   // end script
    EXPECT_EQ(words[2], -1);  // effect: undefined
    EXPECT_EQ(words[3], -1);  // shader

    buffer.Seek(0);
    CRoom into;
    ASSERT_TRUE(CLayerManager::DeSerializeLayer(&into, &buffer));
    const CLayer* back = into.m_pFirstLayer;
    EXPECT_EQ(back->m_pName, nullptr);  // no name comes back as no name
    // The method is lost for good: it returns as the plain number -1, not as a struct or
    // undefined.
    EXPECT_EQ(KIND_OF(&back->m_beginScript), uint32_t(KIND_NUMBER));
    EXPECT_EQ(back->m_beginScript.val, -1.0);
    EXPECT_EQ(back->m_endScript.val, 7.0);
    EXPECT_EQ(INT32_RValue(&back->m_effect), -1);
}

// The instance draw passes run layer scripts only while the layer scripts'
// instance exists, so a restored layer with a script brings it back.
TEST(LayerRecord, ARestoredScriptBringsTheScriptInstance) {
    // Script 0 is a real script, so the last case must make the instance; only negative numbers
    // mean none. A script on either end of the layer is enough.
    struct Case {
        double begin, end;
        bool made;
    } const cases[] = {{-1, -1, false}, {3, -1, true}, {-1, 0, true}};
    for (const Case& c : cases) {
        // The trace value tells the cases apart: -11, 29 and -10.
        SCOPED_TRACE(c.begin * 10 + c.end);
        CRoom from;
        CLayer* l = CLayerManager::AddLayer(&from, 0, false, "scripted");
        RValue v{};
        v.kind = KIND_NUMBER;
        v.val = c.begin;
        l->SetBeginScript(&v);
        v.val = c.end;
        l->SetEndScript(&v);
        IBuffer buffer(64, eBuffer_Format_Grow, 1);
        l->Serialize(&buffer);
        buffer.Seek(0);
        // Any instance left from setting up the source layer or from an earlier test is removed
        // just before the load, so one found afterwards was made by the load.
        CLayerManager::DeleteScriptInstance();
        CRoom into;
        ASSERT_TRUE(CLayerManager::DeSerializeLayer(&into, &buffer));
        EXPECT_EQ(CLayerManager::m_pScriptInstance != nullptr, c.made);
        // The instance is shared static state, so it is removed again for the next case and for
        // later tests.
        CLayerManager::DeleteScriptInstance();
    }
}

TEST(LayerRecord, BackgroundRecordBytes) {
    // Twelve of the thirteen saved fields are given values here. The one left alone is horizontal
    // tiling, which shows up as the zero in word 3.
    CBackKT2 bg;
    bg.m_visible = true;
    bg.m_foreground = true;
    bg.m_index = 9;
    bg.m_vtiled = true;
    bg.m_xscale = 2;
    bg.m_yscale = 0.5f;
    bg.m_stretch = true;
    bg.m_blend = 0xFF00FF00u;
    bg.m_alpha = 0.25f;
    bg.m_imageIndex = 3;
    bg.m_imageSpeed = -1;
    bg.m_speedType = 1;
    IBuffer buffer(0, eBuffer_Format_Grow, 1);
    bg.Serialise(&buffer);
    ASSERT_EQ(buffer.UsedSize(), 13 * 4);
    uint32_t w[13];
    std::memcpy(w, buffer.Data(), sizeof w);
    // Floats are compared by their bit pattern, since the record stores them as raw words: 2.0f,
    // for instance, is 0x40000000.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    const uint32_t expected[13] = {1, 1,           9,           0,       1,        bits(2), bits(0.5f),
                                   1, 0xFF00FF00u, bits(0.25f), bits(3), bits(-1), 1};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(w[i], expected[i]) << "word " << i;

    CBackKT2 back;
    buffer.Seek(0);
    ASSERT_TRUE(back.DeSerialise(&buffer));
    EXPECT_TRUE(back.m_foreground);
    EXPECT_EQ(back.m_blend, 0xFF00FF00u);
    EXPECT_EQ(back.m_imageSpeed, -1.0f);
    EXPECT_EQ(back.m_speedType, 1);
}

// The loop tries each length from 0 to one byte less than the whole record, so the cut falls
// inside every field and on every boundary between fields. A refused record must leave the new
// room with no layer, even if several elements had been read by then.
TEST(LayerRecord, RecordCutShortAnywhereIsRefused) {
    CRoom from;
    CLayer* saved = MakeFullLayer(from);
    IBuffer full(64, eBuffer_Format_Grow, 1);
    saved->Serialize(&full);
    const std::vector<uint8_t> bytes = Bytes(full);
    for (size_t n = 0; n < bytes.size(); ++n) {
        IBuffer cut(bytes.data(), int(n));
        CRoom into;
        EXPECT_FALSE(CLayerManager::DeSerializeLayer(&into, &cut)) << "cut at " << n;
        EXPECT_EQ(into.m_layerCount, 0) << "cut at " << n;
    }
}

// The head of a layer record with no backgrounds, then one tilemap of the
// given size followed by `cellWords` words of 1 and `zeroWords` words of 0.
std::vector<uint8_t> TilemapRecord(int32_t width, int32_t height, int cellWords, int zeroWords,
                                   int32_t maskSprite = 0) {
    // The words are written by hand instead of through Serialize, so sizes and counts can disagree
    // with the data that follows.
    IBuffer b(0, eBuffer_Format_Grow, 1);
    saved::PutS32(&b, 1);
    b.Write("big");
    for (int i = 0; i < 1; ++i) saved::PutS32(&b, 0);  // depth
    for (int i = 0; i < 4; ++i) saved::PutF32(&b, 0);
    for (int i = 0; i < 6; ++i) saved::PutS32(&b, 0);  // visible .. shader
    saved::PutS32(&b, 0);                              // no backgrounds
    saved::PutS32(&b, 1);                              // one tilemap
    // The tilemap begins here with its tileset index, followed by name, position, size and
    // animation frame, in the order the reader expects.
    saved::PutS32(&b, 0);
    b.Write("t");
    saved::PutF32(&b, 0);
    saved::PutF32(&b, 0);
    saved::PutS32(&b, width);
    saved::PutS32(&b, height);
    saved::PutF32(&b, 0);
    // Cells are 1 rather than 0, so a reader that mistook a cell for one of the trailing counts
    // would not take it for an empty group.
    for (int i = 0; i < cellWords; ++i) saved::PutU32(&b, 1);
    // With four words these are the tile mask, the mask sprite, the sprite count and the tile
    // count. With three there is no mask sprite and word 1 is already the sprite count, so
    // maskSprite must then be 0.
    for (int i = 0; i < zeroWords; ++i) saved::PutS32(&b, i == 1 ? maskSprite : 0);
    return Bytes(b);
}

TEST(LayerRecord, ImpossibleTilemapSizesAreRefusedBeforeAllocating) {
    // The sizes cover negative sides, products beyond 32 bits and a plain shortage. For 4 by 4,
    // the cells need 64 bytes, while 8 cells and 4 further words give only 48. For 65537 by 65537,
    // the wrapped product is 131073.
    struct Case {
        int32_t width, height;
        int cellWords;  // followed by the mask, the mask sprite and two empty counts
    } cases[] = {
        {-1, 2, 8},        {2, -1, 8}, {100000, 100000, 8},  // far more cells than bytes left
        {65536, 65536, 0},  // the 32-bit product wraps to 0: the rest would read as valid
        {65537, 65537, 8},  // the 32-bit product wraps to a small number
        {4, 4, 8},          // 16 cells, only 8 present
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = TilemapRecord(c.width, c.height, c.cellWords, 4);
        IBuffer buffer(bytes.data(), int(bytes.size()));
        CRoom into;
        EXPECT_FALSE(CLayerManager::DeSerializeLayer(&into, &buffer)) << c.width << " x " << c.height;
        EXPECT_EQ(into.m_layerCount, 0);
    }
    // The same record with a size that fits: 8 cells, the mask, the mask
    // sprite and two empty counts.
    const std::vector<uint8_t> bytes = TilemapRecord(4, 2, 8, 4);
    IBuffer buffer(bytes.data(), int(bytes.size()));
    CRoom into;
    ASSERT_TRUE(CLayerManager::DeSerializeLayer(&into, &buffer));
    // Nothing may be left over: a reader that took too few cells would leave bytes behind or read
    // a 1 as a count.
    EXPECT_EQ(buffer.Remaining(), 0);
    const auto* tm = static_cast<CLayerTilemapElement*>(into.m_pFirstLayer->m_pFirstElement);
    EXPECT_EQ(tm->m_mapWidth * tm->m_mapHeight, 8);
    EXPECT_EQ(tm->m_tiledataMask, 0u);
}

// A record of a save made before tilemaps kept their collision-mask sprite
// has none: read as such, its tilemap takes the tileset's own sprite.
TEST(LayerRecord, TheTilemapMaskSpriteAndTheEarlierRecordWithoutIt) {
    // The flag withMaskSprite decides both how the record is built and how it is read, so the two
    // agree in each case.
    struct Case {
        bool withMaskSprite;
        int32_t maskSprite;
        bool read;
        int32_t expected;
    } cases[] = {
        {true, 5, true, 5},
        {true, -1, true, -1},
        {true, -2, false, 0},  // names no sprite: damage
        {false, 0, true, -1},
    };
    for (const Case& c : cases) {
        // The earlier record lacks one word before the two counts.
        const std::vector<uint8_t> bytes = TilemapRecord(2, 1, 2, c.withMaskSprite ? 4 : 3, c.maskSprite);
        IBuffer buffer(bytes.data(), int(bytes.size()));
        CRoom into;
        // The third argument tells the reader whether the mask sprite word is present. The record
        // itself does not say, and a wrong flag would shift the counts behind it by one word.
        ASSERT_EQ(CLayerManager::DeSerializeLayer(&into, &buffer, c.withMaskSprite), c.read) << c.maskSprite;
        // A refused record leaves no layer in the room, so there is no tilemap to look at.
        if (!c.read) continue;
        EXPECT_EQ(buffer.Remaining(), 0);
        const auto* tm = static_cast<CLayerTilemapElement*>(into.m_pFirstLayer->m_pFirstElement);
        EXPECT_EQ(tm->m_colmaskSprite, c.expected) << c.maskSprite;
    }
}

TEST(LayerRecord, NegativeOrOversizedCountsAreRefused) {
    // The lowest 32-bit value is included because multiplying it by an even record size wraps to 0
    // in 32 bits, which would pass a careless length check. One million is positive but needs far
    // more bytes than the record has.
    for (int32_t count : {-1, int32_t(0x80000000u), 1000000}) {
        for (int which = 0; which < 4; ++which) {
            IBuffer b(0, eBuffer_Format_Grow, 1);
            saved::PutS32(&b, 1);
            b.Write("n");
            saved::PutS32(&b, 0);
            for (int i = 0; i < 4; ++i) saved::PutF32(&b, 0);
            for (int i = 0; i < 6; ++i) saved::PutS32(&b, 0);
            // The counts stand for backgrounds, tilemaps, sprites and tiles. Empty groups take no
            // further bytes, so the four counts are adjacent and the bad one is reached after
            // reading zeros.
            for (int k = 0; k < 4; ++k) saved::PutS32(&b, k == which ? count : 0);
            b.Seek(0);
            CRoom into;
            EXPECT_FALSE(CLayerManager::DeSerializeLayer(&into, &b)) << "count " << count << " in group " << which;
            EXPECT_EQ(into.m_layerCount, 0);
        }
    }
}

TEST(LayerRecord, AlignedBufferRoundTrips) {
    // Game-state buffers may align every field; the reader follows the writer.
    CRoom from;
    CLayer* saved = MakeFullLayer(from);
    // With an alignment of 8, padding appears between the four-byte fields. The reader must skip
    // the same gaps, or it would take padding for data.
    IBuffer buffer(64, eBuffer_Format_Grow, 8);
    saved->Serialize(&buffer);
    buffer.Seek(0);
    CRoom into;
    ASSERT_TRUE(CLayerManager::DeSerializeLayer(&into, &buffer));
    EXPECT_EQ(into.m_pFirstLayer->m_elementCount, 5);
}

}  // namespace LayerRecordTestLocal
}  // namespace

namespace {
namespace LayerRecordTestLocal {

// Damage to a plain value such as a coordinate can still give a readable record, so neither
// outcome is demanded of a single round. What must hold is that the room and its layer agree with
// the result returned.
TEST(LayerRecord, CorruptedBytesAreReadOrRefusedCleanly) {
    // Any byte of a saved record may be damaged: the reader either reads a
    // whole layer or refuses it and leaves the room without it.
    CRoom from;
    CLayer* saved = MakeFullLayer(from);
    IBuffer full(64, eBuffer_Format_Grow, 1);
    saved->Serialize(&full);
    const std::vector<uint8_t> bytes = Bytes(full);
    // The fixed seed gives the same damage in each run, so a failing round can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, the lowest one simply alternating, so
        // the bottom eight are dropped.
        return seed >> 8;
    };
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> damaged = bytes;
        // One to four bytes are overwritten. The same place may be hit twice, or a byte may get
        // its old value, so a round can leave the record unchanged.
        for (int k = 0, flips = 1 + int(next() % 4); k < flips; ++k) damaged[next() % damaged.size()] = uint8_t(next());
        IBuffer buffer(damaged.data(), int(damaged.size()));
        CRoom into;
        if (CLayerManager::DeSerializeLayer(&into, &buffer)) {
            ASSERT_EQ(into.m_layerCount, 1);
            int n = 0;
            // The list is walked and compared with the stored count, which would show an element
            // that was counted but not linked, or the reverse.
            for (CLayerElementBase* e = into.m_pFirstLayer->m_pFirstElement; e; e = e->m_pNext) ++n;
            EXPECT_EQ(n, into.m_pFirstLayer->m_elementCount);
        } else {
            ++refused;
            EXPECT_EQ(into.m_layerCount, 0);
        }
    }
    // If no round were refused, the damage would not be reaching the reader's checks and the test
    // would prove little.
    EXPECT_GT(refused, 0);
}

}  // namespace LayerRecordTestLocal
}  // namespace
