// Sprites made from texture-group descriptions.
#include "runtime/sprites/SpriteTextureGroup.h"

#include <cstring>

#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureGroupSprite.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"

namespace {

// The sprite's collision kinds (box, precise mask, rotated box).
constexpr int32_t kBox = 0;
// Chosen when the sprite has masks that are worth sampling bit by bit.
constexpr int32_t kPrecise = 1;
constexpr int32_t kRotatedRectangle = 2;
// The description's mask kinds: -1 and 0 from data, 1 a rectangle, 2 an
// ellipse, 3 a diamond; later kinds make no mask bits.
constexpr int32_t kRectangleKind = 1;
// Kinds above this one fall back to the box even if the description carries masks.
constexpr int32_t kLastMaskKind = 3;

// Gives the sprite heap copies of the frame entries, so the description need not outlive the call.
void GiveEntries(CSprite* s, const TexGroupSpriteDefinition& d) {
    const int n = int(d.frames.size());
    // A sprite without frames still gets an array; its one element is unset, and the zero count
    // below keeps it from being read.
    s->m_ppTPE = new ZVTPageEntry*[n > 0 ? n : 1];
    for (int i = 0; i < n; ++i) {
        const TexGroupPageEntry& f = d.frames[size_t(i)];
        // The values are matched to the entry's fields by position, so their order here must
        // follow that struct's declaration.
        auto* e = new ZVTPageEntry{f.x,
                                   f.y,
                                   f.w,
                                   f.h,
                                   f.x_offset,
                                   f.y_offset,
                                   f.crop_width,
                                   f.crop_height,
                                   f.original_width,
                                   f.original_height,
                                   f.texture};
        TexturePageEntry_Register(e);
        s->m_ppTPE[i] = e;
    }
    // Both counts are equal because every entry was made here for this sprite; the flag below
    // marks them as its own.
    s->m_numTPE = s->m_numLocalTPE = n;
    s->m_bLocalTPE = true;
}

void GiveMasks(CSprite* s, const TexGroupSpriteDefinition& d) {
    // Leaves the mask fields as the constructor set them, so the mask count read later for the
    // collision kind shows there are none.
    if (d.masks.empty()) return;
    const int count = int(d.masks.size());
    s->m_pMasks = new CMask[size_t(count)];
    s->m_numMasks = count;
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t>& bits = d.masks[size_t(i)];
        CMask& m = s->m_pMasks[i];
        m.m_size = int32_t(bits.size());
        // An empty mask still gets one byte, so its data pointer is valid while m_size stays 0.
        m.m_pMaskData = new uint8_t[bits.empty() ? 1 : bits.size()];
        if (!bits.empty()) std::memcpy(m.m_pMaskData, bits.data(), bits.size());
    }
    s->m_bSepMasks = d.separateMasks;
    s->m_bMasksCreated = true;
}

// The sequence is one unit long per frame: 12 frames give a length of 12.
void GiveSequence(CSprite* s, const TexGroupSpriteDefinition& d) {
    if (!d.hasSequence) return;
    auto* q = new CSequence();
    q->m_playbackSpeed = float(d.playbackSpeed);
    q->m_playbackSpeedType = d.playbackSpeedType;
    q->m_length = float(d.frames.size());
    q->m_xorigin = float(d.xOrigin);
    q->m_yorigin = float(d.yOrigin);
    q->m_width = float(d.width);
    q->m_height = float(d.height);
    s->m_pSequence = q;
}

// Drops the bool Sprite_Delete returns, to fit the group's function slot.
void DeleteSprite(int index) { Sprite_Delete(index); }

}  // namespace

// Appends a slot holding an empty sprite, then fills that sprite in place and returns its id, or
// -1 if the slot holds none.
int Sprite_BuildFromTextureGroup(const TexGroupSpriteDefinition& d) {
    const int index = Sprite_AddEmpty(d.name.c_str());
    CSprite* s = Sprite_Data(index);
    if (!s) return -1;
    s->m_index = index;
    s->m_width = d.width;
    s->m_height = d.height;
    s->m_xOrigin = d.xOrigin;
    s->m_yOrigin = d.yOrigin;
    s->m_numFrames = int32_t(d.frames.size());
    // The description's box is kept as given: nothing measures these frames.
    s->m_bboxMode = BBOX_MODE_MANUAL;
    s->m_bbox = {d.bboxLeft, d.bboxTop, d.bboxRight, d.bboxBottom};
    s->m_playbackSpeed = float(d.playbackSpeed);
    s->m_playbackSpeedType = d.playbackSpeedType;
    GiveEntries(s, d);
    // Must come before the collision kind is chosen, which reads m_numMasks: kind 2 with one mask
    // collides precisely, the same kind without masks by its box, unless the bounds are rotated.
    GiveMasks(s, d);
    // Rotated bounds collide as a rotated box; masks from data or of a shape
    // are collided by, the rest (a rectangle's empty mask) by the box.
    s->m_collisionKind = d.rotatedBounds == 2 ? kRotatedRectangle
                         : s->m_numMasks > 0 && d.bboxKind <= kLastMaskKind && d.bboxKind != kRectangleKind ? kPrecise
                                                                                                            : kBox;
    if (d.hasNineSlice) {
        auto* n = new CNineSliceData();
        n->enabled = true;
        n->left = d.nineSlice.left;
        n->top = d.nineSlice.top;
        n->right = d.nineSlice.right;
        n->bottom = d.nineSlice.bottom;
        // The order left, top, right, bottom, centre is the one the precise collision code indexes
        // tilemode by, so it must not change on one side alone.
        const int32_t modes[5] = {d.nineSlice.tileModeLeft, d.nineSlice.tileModeTop, d.nineSlice.tileModeRight,
                                  d.nineSlice.tileModeBottom, d.nineSlice.tileModeCentre};
        std::memcpy(n->tilemode, modes, sizeof modes);
        s->Set_NineSliceData(n);
    }
    GiveSequence(s, d);
    s->ComputeCullRadius();
    return index;
}

void Sprite_FillTextureGroupFunctions(TextureGroupAssetFunctions& functions) {
    // A group's sprites are always new slots, so none is ever reset.
    functions.gameDataSpriteCount = Sprite_OriginalNumber;
    // Just these two members are set; the others stay as the caller left them.
    functions.deleteSprite = DeleteSprite;
}
