// Bounding boxes and collision masks of sprites, and frames read back from
// their texture pages for that purpose.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/core/support/Error.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/sprites/SkeletonBounds.h"
#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTextures.h"
#include "runtime/sprites/VectorShapes.h"

namespace {

// These codes are the kind argument of ComputeMask and TMaskCreate. A rectangle gets no mask
// memory in ComputeMask: its bounding box is the whole answer.
constexpr int kMaskPrecise = 0;
constexpr int kMaskRectangle = 1;
constexpr int kMaskEllipse = 2;
constexpr int kMaskDiamond = 3;
// How far a manual ellipse or diamond box may reach past the frame: a
// script's huge box must not become a huge mask.
constexpr float kManualMargin = 4096.0f;

// Box edges are inclusive, hence the + 1, and each row is padded to whole bytes: a box from 0 to 8
// is 9 pixels wide, so (9 + 7) / 8 gives 2 bytes per row.
int32_t Stride(const tagZVRECT& b) { return (static_cast<int32_t>(b.right - b.left + 1) + 7) / 8; }
int32_t Rows(const tagZVRECT& b) { return static_cast<int32_t>(b.bottom - b.top + 1); }

// The leftmost pixel of a byte is its highest bit. With a stride of 2, pixel (10, 2) is byte 1 + 4
// = 5, bit 0x80 >> 2 = 0x20. Coordinates that are negative or fall past size are dropped, but x is
// not compared with the stride, so the caller has to keep it within the row.
void SetColMaskBit(int x, int y, int stride, uint8_t* bits, int size) {
    if (x < 0 || y < 0) return;
    const int byte = (x >> 3) + y * stride;
    if (byte < size) bits[byte] |= uint8_t(0x80u >> (x & 7));
}

// The starting value of box takes part in the result, so callers begin with an inside-out box or
// with the first real rectangle; a zeroed box would always pull in the origin.
void Union(tagZVRECT* box, const tagZVRECT& r) {
    box->left = std::min(box->left, r.left);
    box->top = std::min(box->top, r.top);
    box->right = std::max(box->right, r.right);
    box->bottom = std::max(box->bottom, r.bottom);
}

}  // namespace

// Tests the same condition as GetMaskData, so the box matches the bits returned there: masks built
// at run time are laid out by m_bbox, stored ones by m_fileMaskBox.
tagZVRECT CSprite::GetMaskBox() const { return m_numMasks > 0 && m_pMasks ? m_bbox : m_fileMaskBox; }

// Masks built at run time win over the stored ones. The frame number wraps around, and without
// separate masks every frame gets the first one. The result is null when there is neither kind,
// and the sprite keeps ownership of the memory.
const uint8_t* CSprite::GetMaskData(int frame) const {
    if (m_numMasks > 0 && m_pMasks) {
        if (!m_bSepMasks) return m_pMasks[0].m_pMaskData;
        int i = frame % m_numMasks;
        // The remainder keeps the sign of frame: -1 % 4 is -1, which becomes mask 3.
        if (i < 0) i += m_numMasks;
        return m_pMasks[i].m_pMaskData;
    }
    if (!m_pMaskBase) return nullptr;
    if (!m_bSepMasks || m_numFileMasks <= 0) return m_pMaskBase;
    int i = frame % m_numFileMasks;
    if (i < 0) i += m_numFileMasks;
    // Stored masks are read with the box they were built for.
    const size_t bytes = size_t(Stride(m_fileMaskBox)) * size_t(Rows(m_fileMaskBox));
    // Masks lie back to back at one size: a 16 by 10 box takes 2 * 10 = 20 bytes, so mask 3 starts
    // at byte 60.
    return m_pMaskBase + size_t(i) * bytes;
}

// Has an effect in manual mode only, since in the other modes the box is derived from the sprite.
// Mask bits are positioned relative to m_bbox, so a changed box needs a new mask, while an
// identical one skips that work.
void CSprite::SetBoundingBox(const tagZVRECT& rect) {
    if (m_bboxMode != BBOX_MODE_MANUAL) return;
    const bool changed = std::memcmp(&rect, &m_bbox, sizeof rect) != 0;
    m_bbox = rect;
    if (changed) CreateMask();
}

// Switching to manual keeps the current box as the starting point, because ComputeBoundingBox
// returns before touching it in that mode.
void CSprite::SetBoundingBoxMode(int mode) {
    if (mode < 0 || mode > 2 || mode == m_bboxMode) return;
    m_bboxMode = mode;
    ComputeBoundingBox();
}

// Without a skeleton, or when measuring fails, m_bbox keeps its former value.
void CSprite::MeasureSkeletonBox() {
    tagZVRECT box;
    if (!m_pSkeleton || !MeasureSkeletonData(m_pSkeleton->m_pSkeletonData, &box)) return;
    if (!spBone_isYDown()) {
        // Measured with y up: the signs of top and bottom flip (they are not swapped).
        box.top = -box.top;
        box.bottom = -box.bottom;
    }
    m_bbox = box;
}

// Works by overwriting: a general value comes first, then the sprite's type may replace it. The
// cull radius is refreshed even in manual mode, where the box itself is left alone.
void CSprite::ComputeBoundingBox() {
    ComputeCullRadius();
    if (m_bboxMode == BBOX_MODE_MANUAL) return;
    // This is only a first value: vector and SWF sprites, and bitmap sprites in automatic mode,
    // can replace it further down.
    if (m_bboxMode == BBOX_MODE_FULL_IMAGE || !m_bTransparent) {
        if (m_type == SPRITE_KIND_SKELETON) {
            MeasureSkeletonBox();
        } else {
            m_bbox = {0, 0, float(m_width - 1), float(m_height - 1)};
        }
    }
    // With inclusive edges this box still covers one pixel.
    if (m_numFrames <= 0) m_bbox = {0, 0, 0, 0};
    if (m_type == SPRITE_KIND_VECTOR) {
        // The union of every shape's bounds (each kept as min x, max x, min y, max y).
        bool any = false;
        tagZVRECT box{};
        for (int i = 0; i < m_numVectorShapes; ++i) {
            const Vector_Shape* shape = Vector_GetShape(this, i);
            if (!shape) continue;
            const tagZVRECT r = {shape->xmin, shape->ymin, shape->xmax, shape->ymax};
            if (any)
                Union(&box, r);
            else
                box = r;
            any = true;
        }
        if (any) m_bbox = box;
        return;
    }
    if (m_type == SPRITE_KIND_SWF) {
        // Without a timeline the box set so far stays.
        if (const SWF_Timeline* timeline = SWF_GetTimeline(this))
            m_bbox = {timeline->xmin, timeline->ymin, timeline->xmax, timeline->ymax};
        return;
    }
    if (m_bboxMode != BBOX_MODE_AUTOMATIC) return;
    if (m_type != SPRITE_KIND_BITMAP) return;
    // Starts inside out so that the first Union settles it. For a 32-pixel-wide frame left is 31
    // and right is 0; a bitmap covering 5 to 12 then gives min(31, 5) = 5 and max(0, 12) = 12.
    tagZVRECT box = {float(m_width - 1), float(m_height - 1), 0, 0};
    // Bitmaps already in memory spare the read-back from the texture pages.
    if (m_numBitmaps > 0) {
        for (int i = 0; i < m_numBitmaps; ++i) {
            if (!m_ppBitmaps[i]) continue;
            tagZVRECT r;
            m_ppBitmaps[i]->BoundingBox(&r);
            Union(&box, r);
        }
        m_bbox = box;
        return;
    }
    for (int i = 0; i < m_numFrames; ++i) {
        CBitmap32* b = GenerateBitmapDataForFrame(i);
        // The first frame that can't be read ends the scan, so the box then covers just the frames
        // before it.
        if (!b) break;
        tagZVRECT r;
        b->BoundingBox(&r);
        Union(&box, r);
        // Each frame read back belongs to this loop; deleting it here keeps only one in memory at
        // a time.
        delete b;
    }
    m_bbox = box;
}

// Fills one mask laid out by m_bbox. The mask must already have its memory and m_size, as
// AllocateMasks leaves it. It is cleared first, so a precise mask with a null or invalid bitmap
// comes out blank, and the bits of previous, if given, are then added.
void CSprite::TMaskCreate(const CMask* previous, CMask* mask, CBitmap32* bitmap, int kind, uint32_t tolerance) const {
    const tagZVRECT& b = m_bbox;
    const int stride = Stride(b);
    const int rows = std::max(1, Rows(b));
    uint8_t* bits = mask->m_pMaskData;
    std::memset(bits, 0, size_t(mask->m_size));
    if (kind == kMaskPrecise && bitmap && bitmap->IsValid()) {
        const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
        const uint32_t* px = bitmap->GetData()->pixels;
        const int bw = static_cast<int>(b.right - b.left + 1);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < bw && x < stride * 8; ++x) {
                // Mask coordinates start at the corner of the box: with left at 5, mask column 3
                // reads bitmap column 8. Positions outside the bitmap stay clear, which matters
                // when the box is larger than this frame's bitmap.
                const int sx = static_cast<int>(b.left) + x, sy = static_cast<int>(b.top) + y;
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                // Alpha is left in the top byte, so tolerance is on that scale: 0 accepts any
                // alpha above zero, while 0x80000000 needs an alpha of 0x81 or more.
                const uint32_t alpha = px[size_t(sy) * size_t(w) + size_t(sx)] & 0xFF000000u;
                if (alpha > tolerance) SetColMaskBit(x, y, stride, bits, mask->m_size);
            }
    } else if (kind == kMaskEllipse || kind == kMaskDiamond) {
        const float cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        // The extra half pixel makes the radius reach the outer side of the edge pixels. For a box
        // from 0 to 9 the centre is 4.5 and the radius 5, so column 0 has u = -0.9 and can lie in
        // the ellipse; with a radius of 4.5 it would be -1 and fail the strict test.
        const float rx = cx - b.left + 0.5f, ry = cy - b.top + 0.5f;
        if (rx > 0 && ry > 0 && b.right >= b.left && b.bottom >= b.top) {
            for (int j = static_cast<int>(b.top); j <= static_cast<int>(b.bottom); ++j)
                for (int k = static_cast<int>(b.left); k <= static_cast<int>(b.right); ++k) {
                    const float u = (float(k) - cx) / rx, v = (float(j) - cy) / ry;
                    const bool in = kind == kMaskEllipse ? u * u + v * v < 1.0f : std::fabs(u) + std::fabs(v) < 1.0f;
                    if (in)
                        SetColMaskBit(k - static_cast<int>(b.left), j - static_cast<int>(b.top), stride, bits,
                                      mask->m_size);
                }
        }
    }
    // Or-ing keeps the pixels of earlier frames, which is how ComputeMask gathers one shared mask.
    if (previous && previous->m_pMaskData)
        for (int i = 0; i < mask->m_size && i < previous->m_size; ++i) bits[i] |= previous->m_pMaskData[i];
}

// Builds precise masks with zero tolerance, and only from bitmaps held in memory. FreeMask runs
// before the checks, so it also happens for sprites that then get no new masks.
void CSprite::CreateMask() {
    FreeMask();
    if (m_collisionKind != 1 || !m_bTransparent || m_numFrames <= 0 || m_type != SPRITE_KIND_BITMAP ||
        m_numBitmaps <= 0 || (m_ppTPE && !m_bLocalTPE))
        return;
    const int stride = Stride(m_bbox), rows = Rows(m_bbox);
    // An inside-out box can give a zero or negative size, which must not reach the allocation.
    if (stride <= 0 || rows <= 0) return;
    // There is one mask per frame even when there are fewer bitmaps; the surplus frames get blank
    // masks.
    AllocateMasks(stride * rows);
    for (int i = 0; i < m_numFrames; ++i)
        TMaskCreate(nullptr, &m_pMasks[i], i < m_numBitmaps ? m_ppBitmaps[i] : nullptr, kMaskPrecise, 0);
}

// Replaces m_pMasks without releasing it, so FreeMask has to come first, and m_numFrames must be
// positive. The bytes are uninitialised until TMaskCreate clears them.
void CSprite::AllocateMasks(int bytes) {
    m_pMasks = new CMask[size_t(m_numFrames)];
    m_numMasks = m_numFrames;
    m_bMasksCreated = true;
    for (int i = 0; i < m_numFrames; ++i) {
        m_pMasks[i].m_size = bytes;
        m_pMasks[i].m_pMaskData = new uint8_t[size_t(bytes)];
    }
}

// Works in a fixed order: find the pixels, settle the box, then build masks, whose size and layout
// depend on that box. A rectangle stops after the box.
void CSprite::ComputeMask(bool sepMasks, int bboxMode, const tagZVRECT& rect, int kind, uint32_t tolerance) {
    if (m_type != SPRITE_KIND_BITMAP) return;
    FreeMask();
    if (m_ppTPE && !m_bLocalTPE) return;  // the data file's masks are never rebuilt

    // Holds frames read back for this call only, deleted at the end; bitmaps from m_ppBitmaps stay
    // the sprite's own. Nothing is read back for a rectangle with a manual or full-image box, as
    // neither needs pixels.
    std::vector<CBitmap32*> temporary;
    CBitmap32** bitmaps = nullptr;
    int count = 0;
    if (m_numBitmaps > 0) {
        bitmaps = m_ppBitmaps;
        count = m_numBitmaps;
    } else if (!(bboxMode != BBOX_MODE_AUTOMATIC && kind == kMaskRectangle)) {
        // A frame that cannot be read back counts as empty.
        for (int i = 0; i < m_numFrames; ++i) temporary.push_back(GenerateBitmapDataForFrame(i));
        bitmaps = temporary.data();
        count = int(temporary.size());
    }

    m_bboxMode = bboxMode;
    const float w = float(m_width), h = float(m_height);
    if (bboxMode == BBOX_MODE_MANUAL) {
        if (kind == kMaskEllipse || kind == kMaskDiamond) {
            // With a width of 64, a right edge of 5000 becomes 64 + 4096 = 4160. Moderate overhang
            // is kept because clamping to the frame would change the centre and radii of the
            // shape.
            m_bbox = {std::clamp(rect.left, -kManualMargin, w + kManualMargin),
                      std::clamp(rect.top, -kManualMargin, h + kManualMargin),
                      std::clamp(rect.right, -kManualMargin, w + kManualMargin),
                      std::clamp(rect.bottom, -kManualMargin, h + kManualMargin)};
        } else {
            // std::clamp needs its lower limit not to exceed the upper one; the inner max ensures
            // this for a width of 0, where w - 1 would be -1.
            m_bbox = {std::clamp(rect.left, 0.0f, std::max(0.0f, w - 1)),
                      std::clamp(rect.top, 0.0f, std::max(0.0f, h - 1)),
                      std::clamp(rect.right, 0.0f, std::max(0.0f, w - 1)),
                      std::clamp(rect.bottom, 0.0f, std::max(0.0f, h - 1))};
        }
    } else if (bboxMode == BBOX_MODE_FULL_IMAGE) {
        m_bbox = {0, 0, w - 1, h - 1};
    } else {
        tagZVRECT box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        // Only texture entries local to the sprite, with its bitmaps in memory, are cropped to
        // their visible pixels during the scan.
        const bool trim = m_numBitmaps > 0 && m_bLocalTPE && m_ppTPE;
        for (int f = 0; f < count; ++f) {
            CBitmap32* b = bitmaps[f];
            if (!b || !b->IsValid()) continue;
            const int bw = b->GetWidth(), bh = b->GetHeight();
            const uint32_t* px = b->GetData()->pixels;
            int minX = bw, minY = bh, maxX = -1, maxY = -1;
            for (int y = 0; y < m_height && y < bh; ++y)
                for (int x = 0; x < m_width && x < bw; ++x) {
                    const uint32_t word = px[size_t(y) * size_t(bw) + size_t(x)];
                    if ((word & 0xFF000000u) > tolerance) {
                        box.left = std::min(box.left, float(x));
                        box.top = std::min(box.top, float(y));
                        box.right = std::max(box.right, float(x));
                        box.bottom = std::max(box.bottom, float(y));
                    }
                    // Cropping uses a different test from the box: any non-zero alpha counts, so
                    // faint pixels below the tolerance remain in the texture entry though they
                    // don't widen the bounding box.
                    if ((word >> 24) != 0) {
                        minX = std::min(minX, x), maxX = std::max(maxX, x);
                        minY = std::min(minY, y), maxY = std::max(maxY, y);
                    }
                }
            if (trim && f < m_numLocalTPE && m_ppTPE[f]) {
                ZVTPageEntry* e = m_ppTPE[f];
                // A fully transparent frame keeps a one-pixel entry, since
                // GenerateBitmapDataForFrame refuses a width or height of zero.
                if (maxX < 0) {
                    e->x_offset = e->y_offset = 0;
                    e->crop_width = e->crop_height = 1;
                    e->w = e->h = 1;
                } else {
                    // If the visible columns are 4 to 19, x_offset becomes 4, the width 19 - 4 + 1
                    // = 16, and an entry at x = 100 on the page moves to 104. The offset lets the
                    // frame be put back together at its full size.
                    e->x_offset = int16_t(minX);
                    e->y_offset = int16_t(minY);
                    e->crop_width = int16_t(maxX - minX + 1);
                    e->crop_height = int16_t(maxY - minY + 1);
                    e->x = int16_t(e->x + minX);
                    e->y = int16_t(e->y + minY);
                    e->w = e->crop_width;
                    e->h = e->crop_height;
                }
            }
        }
        // If no pixel passed the tolerance, the box is still inside out and is replaced by a
        // single pixel at the origin.
        m_bbox = box.right < box.left ? tagZVRECT{0, 0, 0, 0} : box;
    }

    if (kind != kMaskRectangle) {
        const int stride = Stride(m_bbox), rows = Rows(m_bbox);
        if (stride > 0 && rows > 0 && m_numFrames > 0) {
            AllocateMasks(stride * rows);
            for (int i = 0; i < m_numFrames; ++i) {
                CMask& m = m_pMasks[i];
                CBitmap32* b = i < count ? bitmaps[i] : nullptr;
                // One mask for every frame holds the shapes of all frames.
                TMaskCreate(sepMasks || i == 0 ? nullptr : &m_pMasks[0], &m, b, kind, tolerance);
                // Copying back makes mask 0 accumulate: after frames A, B and C it holds A, then
                // A|B, then A|B|C. The loop must therefore start at frame 0 and go upwards.
                // GetMaskData hands out mask 0 when masks aren't separate.
                if (!sepMasks && i > 0) std::memcpy(m_pMasks[0].m_pMaskData, m.m_pMaskData, size_t(m.m_size));
            }
        }
    }
    for (CBitmap32* b : temporary) delete b;
}

// Rebuilds a whole frame by placing its cropped page rectangle on a transparent bitmap. The caller
// owns the result and must delete it; null means the frame doesn't exist or can't be read.
CBitmap32* CSprite::GenerateBitmapDataForFrame(int frame) const {
    if (frame < 0 || m_type != SPRITE_KIND_BITMAP || frame >= m_numFrames) return nullptr;
    const ZVTPageEntry* e = m_ppTPE && frame < m_numTPE ? m_ppTPE[frame] : nullptr;
    if (!e) return nullptr;
    int format = 0, tw = 0, th = 0;
    // The format is looked up before the pixels are fetched, so an unsuitable texture is reported
    // without reading its page.
    if (!SpriteTexture_Info(e->texture, &format, &tw, &th)) return nullptr;
    if (format != eTextureFormat_A8R8G8B8) {
        ZVError("GenerateBitmapDataForFrame() - can't use texture with format %s, must be %s",
                TextureFormat_Name(format), TextureFormat_Name(eTextureFormat_A8R8G8B8));
        return nullptr;
    }
    SpriteTexturePixels page;
    if (!SpriteTexture_Read(e->texture, &page) || page.format != eTextureFormat_A8R8G8B8) return nullptr;
    // The copies below use raw pointers, so the rectangle has to lie wholly within the page.
    if (e->x < 0 || e->y < 0 || e->w <= 0 || e->h <= 0 || e->x + e->w > page.width || e->y + e->h > page.height)
        return nullptr;
    const auto* pagePixels = reinterpret_cast<const uint32_t*>(page.bytes.data());
    const int cropW = std::max<int>(1, e->crop_width), cropH = std::max<int>(1, e->crop_height);
    // The page may hold the crop at another size than crop_width by crop_height. With w = 64 and
    // crop_width = 128, sx is 2, so an original_width of 100 gives a bitmap 200 wide and an
    // x_offset of 10 lands at column 20.
    const float sx = float(cropW) / float(e->w), sy = float(cropH) / float(e->h);
    const int bw = std::max(cropW, static_cast<int>(float(e->original_width) * sx));
    const int bh = std::max(cropH, static_cast<int>(float(e->original_height) * sy));
    auto* bitmap = new CBitmap32(bw, bh, 0u);
    // The writes below rely on exactly this size, so a bitmap that came out otherwise is
    // discarded.
    if (!bitmap->IsValid() || bitmap->GetWidth() != bw || bitmap->GetHeight() != bh) {
        delete bitmap;
        return nullptr;
    }
    uint32_t* out = bitmap->GetData()->pixels;
    std::fill(out, out + size_t(bw) * size_t(bh), 0u);
    // Keeps the crop from running past the right edge: a 128-wide crop in a 200-wide bitmap starts
    // at column 72 at the latest. The subtraction can't go negative, as bw is at least cropW.
    const int px = std::min(static_cast<int>(float(e->x_offset) * sx), bw - cropW);
    const int py = std::min(static_cast<int>(float(e->y_offset) * sy), bh - cropH);
    // At equal size whole rows can be copied; otherwise the nearest earlier source pixel is picked
    // for each output pixel.
    if (e->w == cropW && e->h == cropH) {
        for (int y = 0; y < cropH; ++y)
            std::memcpy(out + size_t(py + y) * size_t(bw) + size_t(std::max(0, px)),
                        pagePixels + size_t(e->y + y) * size_t(page.width) + size_t(e->x), size_t(cropW) * 4);
    } else {
        // The step is in source pixels per output pixel: at sx = 2 it is 0.5, so each source
        // column is used twice.
        const float stepX = sx > 0 ? 1.0f / sx : 1.0f, stepY = sy > 0 ? 1.0f / sy : 1.0f;
        float fy = float(e->y_offset) * sy;
        fy -= std::floor(fy);
        for (int y = 0; y < cropH; ++y, fy += stepY) {
            const int srcY = std::min(e->h - 1, static_cast<int>(fy));
            float fx = float(e->x_offset) * sx;
            fx -= std::floor(fx);
            for (int x = 0; x < cropW; ++x, fx += stepX) {
                // The starting fraction can carry the last sample past the rectangle. With w = 3,
                // crop_width = 5 and x_offset = 1, fx starts at 0.667 and steps by 0.6, so the
                // fifth sample is 3.067 and is held at column 2.
                const int srcX = std::min(e->w - 1, static_cast<int>(fx));
                out[size_t(py + y) * size_t(bw) + size_t(std::max(0, px) + x)] =
                    pagePixels[size_t(e->y + srcY) * size_t(page.width) + size_t(e->x + srcX)];
            }
        }
    }
    return bitmap;
}

// m_numBitmaps grows only after a frame succeeds. On failure the frames read so far stay in place
// and counted, and the remaining slots are null from the zeroed allocation.
bool CSprite::GenerateBitmapData() {
    if (m_type != SPRITE_KIND_BITMAP) return false;
    FreeBitmapData();
    m_ppBitmaps = new CBitmap32*[size_t(std::max(1, m_numFrames))]();
    for (int i = 0; i < m_numFrames; ++i) {
        CBitmap32* b = GenerateBitmapDataForFrame(i);
        if (!b) return false;
        m_ppBitmaps[i] = b;
        m_numBitmaps = i + 1;
    }
    return true;
}

// Merges only the last bitmap, so m_bbox must already cover the earlier frames; the box can grow
// here but not shrink. It waits until there is a bitmap for every frame.
void CSprite::UpdateAutomaticBoundingBoxForNewFrame() {
    if (m_type != SPRITE_KIND_BITMAP || m_bboxMode != BBOX_MODE_AUTOMATIC || m_numBitmaps < m_numFrames ||
        m_numBitmaps <= 0 || !m_ppBitmaps[m_numBitmaps - 1])
        return;
    tagZVRECT r;
    m_ppBitmaps[m_numBitmaps - 1]->BoundingBox(&r);
    Union(&m_bbox, r);
}

// Gives the box relative to the origin after scaling. Right and bottom are exclusive edges, hence
// the + 1, and compatibility takes one off again at the end. For columns 0 to 15, origin 8 and
// scale 2, the result is -16 to 16, or -16 to 15 with compatibility.
void CSprite::GetScaledBoundingBox(float xscale, float yscale, bool compatibility, float* outLeft, float* outTop,
                                   float* outRight, float* outBottom) const {
    // Scaling uses magnitudes only; mirroring for negative scales is done afterwards, so the
    // nine-slice mapping needn't handle negative sizes.
    const float sx = std::fabs(xscale), sy = std::fabs(yscale);
    const float c = compatibility ? 1.0f : 0.0f;
    const float l = m_bbox.left, t = m_bbox.top, r = m_bbox.right, b = m_bbox.bottom;
    const float ox = float(m_xOrigin), oy = float(m_yOrigin);
    float left, top, right, bottom;
    if (!NineSliceEnabled()) {
        left = (l - ox) * sx;
        right = (r + 1 - ox) * sx;
        top = (t - oy) * sy;
        bottom = (b + 1 - oy) * sy;
    } else {
        const float w = float(m_width), h = float(m_height);
        const float W = w * sx, H = h * sy;
        const float L = std::clamp(float(m_pNineSlice->left), 0.0f, w),
                    R = std::clamp(float(m_pNineSlice->right), 0.0f, w);
        const float T = std::clamp(float(m_pNineSlice->top), 0.0f, h),
                    B = std::clamp(float(m_pNineSlice->bottom), 0.0f, h);
        // One axis of the stretch: an empty or negative source centre maps
        // to the left border instead of dividing by zero.
        auto map = [](float v, float size, float dsize, float lo, float hi) {
            // Borders keep their size and the centre takes the rest. For size 30, borders of 10
            // and a target of 60, dC is 40: 15 maps to 5 / 10 * 40 + 10 = 30, and 25 maps to 5 +
            // 10 + 40 = 55. If the borders don't fit, the centre collapses to 0 and the final min
            // holds the result within the target.
            const float dLo = lo > dsize ? dsize : lo;
            const float dC = (lo <= dsize && lo + hi <= dsize) ? dsize - (lo + hi) : 0.0f;
            const float sC = size - (lo + hi);
            float m;
            if (v <= lo)
                m = v;
            else if (v >= size - hi)
                m = v - (size - hi) + dLo + dC;
            else
                m = sC > 0 ? (v - lo) / sC * dC + dLo : dLo;
            return std::min(m, dsize);
        };
        if (l == 0 && t == 0 && static_cast<int>(r + 1) == static_cast<int>(w - 1 + c) &&
            static_cast<int>(b + 1) == static_cast<int>(h - 1 + c)) {
            left = top = 0;
            right = (r + 1) * sx;
            bottom = (b + 1) * sy;
        } else {
            left = map(l, w, W, L, R);
            right = map(r + 1, w, W, L, R);
            top = map(t, h, H, T, B);
            bottom = map(b + 1, h, H, T, B);
        }
        // The origin is scaled evenly, not sent through the slice mapping.
        left -= ox * sx;
        right -= ox * sx;
        top -= oy * sy;
        bottom -= oy * sy;
    }
    // Mirroring about the origin negates both edges and exchanges them: -8 to 24 becomes -24 to 8.
    if (xscale < 0) {
        const float nl = -right, nr = -left;
        left = nl;
        right = nr;
    }
    if (yscale < 0) {
        const float nt = -bottom, nb = -top;
        top = nt;
        bottom = nb;
    }
    // An inside-out m_bbox would still be reversed here, so the edges are put in order before the
    // compatibility pixel is taken off.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    *outLeft = left;
    *outTop = top;
    *outRight = right - c;
    *outBottom = bottom - c;
}
