// The sprite object: clearing, the data-file record, copies, its own
// textures and page entries, and frame lookups.
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/VectorShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/core/values/String.h"
#include "runtime/data/DataFileView.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/sprites/SpriteTextures.h"

// Holds a sprite's life cycle: emptying it, filling it from a data-file record, deep-copying a
// bitmap sprite, and making its own textures and page entries. Clear is the common base: the
// constructor, destructor, LoadFromChunk and Assign rely on it, and a failed load returns to it.
// Frames come either from page entries that point into the data file or from entries the sprite
// allocated, and m_bLocalTPE decides which of the two may be deleted. For frames held as bitmaps,
// InitTexture must run before InitLocalTPE, because the entries record the texture ids. Operations
// that change the picture call PixelsChanged, and the lookups at the end read whichever frame
// store the sprite's kind uses.
SkeletonSpriteHooks g_SkeletonSpriteHooks;

namespace {

constexpr uint32_t kRecordBytes = 60;
constexpr int32_t kVersionedMarker = -1;

// The bytes of one mask over `box`; -1 for a box that has no pixels.
int64_t MaskBytes(const tagZVRECT& box) {
    // Box edges are inclusive, hence the + 1: a box from 0 to 9 across and 0 to 4 down is 10
    // pixels wide, 2 bytes a row, 5 rows, 10 bytes. The edges come from arbitrary 32-bit values,
    // so a width can reach about 2^32 and needs 64 bits; even the largest product still fits.
    const int64_t width = static_cast<int64_t>(box.right - box.left + 1);
    const int64_t rows = static_cast<int64_t>(box.bottom - box.top + 1);
    if (width <= 0 || rows <= 0) return -1;
    return (width + 7) / 8 * rows;
}

// The distance rounded up, as the float square root gives it; a damaged
// record's size and origin (each any 32-bit value) can put a corner farther
// than a radius can say, and such a sprite is never culled.
int32_t CeilDistance(int64_t dx, int64_t dy) {
    // Squared in double, because a difference of two 32-bit values can be near 2^32 and its square
    // would overflow int64. Offsets 10 and 10 give 14.14, rounded up to 15.
    const double squared =
        static_cast<double>(dx) * static_cast<double>(dx) + static_cast<double>(dy) * static_cast<double>(dy);
    const double distance = std::ceil(std::sqrt(static_cast<float>(squared)));
    constexpr double kFarthest = std::numeric_limits<int32_t>::max();
    // The clamp comes before the cast, since converting a double beyond the int32 range is
    // undefined.
    return distance >= kFarthest ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(distance);
}

// A list of `count` page-entry offsets at `at`: each entry must lie in the file.
ZVTPageEntry** ReadPageEntries(const DataFileView& f, uint32_t at, uint32_t count) {
    // The whole list is checked before the allocation, so a damaged count cannot ask for more
    // memory than the file's size justifies. The product is taken in 64 bits so that it cannot
    // wrap.
    f.Require(at, uint64_t(count) * 4, "sprite page-entry list");
    auto** entries = new ZVTPageEntry*[count ? count : 1];
    try {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t offset = f.U32(at + 4 * i);
            // Entries are read field by field in place: they must be 2-byte aligned.
            if (offset & 1)
                throw DataFileError("sprite frame page entry at offset " + std::to_string(offset) + " is not aligned");
            // The array is new but its elements point straight into the file's bytes. The caller
            // must therefore delete the array and never the entries, and the file data must
            // outlive them.
            entries[i] = reinterpret_cast<ZVTPageEntry*>(f.At(offset, sizeof(ZVTPageEntry), "sprite frame page entry"));
        }
    } catch (...) {
        // Nobody else holds the array yet, so a bad entry must free it here before the error
        // travels on.
        delete[] entries;
        throw;
    }
    return entries;
}

}  // namespace

// The track and keyframe types are only declared in the header, so they cannot be deleted here;
// the functions that the sequence module installs do it. The name is the sequence's own copy.
CSequence::~CSequence() {
    ZVStrFree(m_pName);
    if (m_pTracks && ms_freeTracks) ms_freeTracks(m_pTracks);
    if (ms_freeStore) {
        if (m_pMessageEvents) ms_freeStore(m_pMessageEvents);
        if (m_pMomentEvents) ms_freeStore(m_pMomentEvents);
    }
}

// The 40-byte header holds the name offset at +0, then loop mode, speed, speed type, length, the
// two origins, volume, width and height, 4 bytes each. The contents hook starts right after it, at
// record + 40. A null sequence is ignored.
void LoadSequence(CSequence* sequence, const DataFileView& f, uint32_t record, uint64_t end) {
    if (!sequence) return;
    constexpr uint32_t kHeaderBytes = 40;
    // The default `end` is the largest 64-bit value, so it is cut to the file size before anything
    // is compared with it.
    end = std::min<uint64_t>(end, f.size());
    f.Require(record, kHeaderBytes, "sequence record");
    if (uint64_t(record) + kHeaderBytes > end) throw DataFileError("sequence record runs past its data");
    const char* name = f.Text(f.U32(record), "sprite sequence name");
    // The old name is freed first, so a sequence can be loaded again without losing a string.
    ZVStrFree(sequence->m_pName);
    sequence->m_pName = name ? ZVStrDup(name) : nullptr;
    sequence->m_loopmode = f.I32(record + 4);
    const uint32_t speed = f.U32(record + 8), length = f.U32(record + 16);
    const uint32_t volume = f.U32(record + 28), width = f.U32(record + 32), height = f.U32(record + 36);
    // Speed, length, volume, width and height are stored as float bit patterns, so their bytes are
    // copied. The origins are stored as integers and converted by value instead; mixing up the two
    // would give nonsense numbers.
    std::memcpy(&sequence->m_playbackSpeed, &speed, 4);
    sequence->m_playbackSpeedType = f.I32(record + 12);
    std::memcpy(&sequence->m_length, &length, 4);
    sequence->m_xorigin = static_cast<float>(f.I32(record + 20));
    sequence->m_yorigin = static_cast<float>(f.I32(record + 24));
    std::memcpy(&sequence->m_volume, &volume, 4);
    std::memcpy(&sequence->m_width, &width, 4);
    std::memcpy(&sequence->m_height, &height, 4);
    if (CSequence::ms_loadContents) CSequence::ms_loadContents(sequence, f, uint64_t(record) + kHeaderBytes, end);
}

float fwrap(float value, float m) {
    if (m <= 0 || (value >= 0 && value < m)) return value;
    // The inner fmod keeps the sign of the value, so m is added to lift it above zero: -30 with m
    // = 360 becomes 330. The outer fmod removes the extra m for positive values (370 gives 10,
    // then 370, then 10) and turns a sum that rounded up to exactly m into 0.
    const float r = std::fmod(std::fmod(value, m) + m, m);
    return r;
}

int GetIndexFromImageIndex(float imageIndex, int count) {
    // A sprite of one frame (most are) has only frame 0, whatever the index.
    if (count <= 1) return 0;
    // Below 2^23 in magnitude the floor is the truncation, one less for a
    // negative fraction; beyond, every float is whole.
    if (std::fabs(imageIndex) < 8388608.0f) {
        const int32_t t = static_cast<int32_t>(imageIndex);
        // With 4 frames, -0.5 truncates to 0, which is greater than -0.5, so the floor is -1 and
        // the remainder -1. Adding the count gives frame 3, the last one.
        int r = (t - (static_cast<float>(t) > imageIndex ? 1 : 0)) % count;
        if (r < 0) r += count;
        return r;
    }
    // NaN also arrives here, since it fails the comparison above, and ends up as frame 0. As a
    // float, 2147483647 rounds to 2^31, so the upper test also catches 2^31 itself, which an int32
    // cannot hold.
    const float f = std::floor(imageIndex);
    // Out-of-range values truncate to the int32 range instead of overflowing.
    const int32_t whole = !(f == f)            ? 0
                          : f >= 2147483647.0f ? std::numeric_limits<int32_t>::max()
                          : f <= static_cast<float>(std::numeric_limits<int32_t>::min())
                              ? std::numeric_limits<int32_t>::min()
                              : static_cast<int32_t>(f);
    int r = whole % count;
    if (r < 0) r += count;
    return r;
}

// The member initialisers have already made the pointers null and the counts zero, so Clear finds
// nothing to free here; it also gives the new sprite its first pixel generation.
CSprite::CSprite() { Clear(); }

CSprite::~CSprite() { Clear(); }

// Deletes the mask blocks only when m_bMasksCreated marks them as the sprite's own, then resets
// the fields in either case, so a second call does nothing.
void CSprite::ClearMasks() {
    if (m_bMasksCreated && m_pMasks) {
        for (int i = 0; i < m_numMasks; ++i) delete[] m_pMasks[i].m_pMaskData;
        delete[] m_pMasks;
    }
    m_pMasks = nullptr;
    m_numMasks = 0;
    m_bMasksCreated = false;
}

// Drops only the masks made at run time; m_pMaskBase, the pointer to the data file's masks, stays
// as it was. Clear is what resets that.
void CSprite::FreeMask() { ClearMasks(); }

void CSprite::PixelsChanged() { m_pixelGeneration = PictureGeneration_Next(); }

void CSprite::Clear() {
    PixelsChanged();
    ClearSWFData();
    ClearVectorData();
    // The skeleton belongs to the sprite but its type is only declared here, so the installed hook
    // has to free it.
    if (m_pSkeleton && g_SkeletonSpriteHooks.free) g_SkeletonSpriteHooks.free(m_pSkeleton);
    m_pSkeleton = nullptr;
    // Must run while m_bLocalTPE and m_numLocalTPE still describe the array. Each entry is
    // unregistered before it is deleted, so the registry is not left with a dangling pointer.
    if (m_bLocalTPE && m_ppTPE) {
        for (int i = 0; i < m_numLocalTPE; ++i) {
            TexturePageEntry_Unregister(m_ppTPE[i]);
            delete m_ppTPE[i];
        }
    }
    // The array is always the sprite's own; the data file's entries are not.
    delete[] m_ppTPE;
    m_bLocalTPE = false;
    m_numLocalTPE = 0;
    m_ppTPE = nullptr;
    m_numTPE = 0;
    FreeBitmapData();
    delete m_pSequence;
    m_pSequence = nullptr;
    // Only this sprite's reference is dropped; script structs or other sprites may still hold the
    // same settings.
    CNineSliceData::Release(m_pNineSlice);
    m_pNineSlice = nullptr;
    // The texture ids live in m_pTextures, so the textures are freed before the array and its
    // count go.
    FreeTexture();
    delete[] m_pTextures;
    m_pTextures = nullptr;
    m_numTextures = 0;
    m_numFrames = 0;
    m_bbox = {0, 0, 0, 0};
    m_width = m_height = 1;
    m_bTransparent = true;
    m_bSmooth = false;
    m_bPreload = true;
    m_bboxMode = BBOX_MODE_AUTOMATIC;
    m_collisionKind = 1;
    m_xOrigin = m_yOrigin = 0;
    // The name is not owned by the sprite, so the pointer is dropped without freeing.
    m_pName = nullptr;
    m_index = 0;
    m_type = SPRITE_KIND_BITMAP;
    ClearMasks();
    // A sprite refilled at run time no longer reads the data file's masks.
    m_pMaskBase = nullptr;
    m_numFileMasks = 0;
    m_fileMaskBox = {0, 0, 0, 0};
    m_bFromGameData = false;
}

void CSprite::FreeBitmapData() {
    if (m_ppBitmaps) {
        for (int i = 0; i < m_numBitmaps; ++i) delete m_ppBitmaps[i];
        delete[] m_ppBitmaps;
    }
    m_ppBitmaps = nullptr;
    m_numBitmaps = 0;
}

// Frees the textures but keeps the array and its count. Each freed slot becomes -1, so calling
// this again, as Clear may do after InitTexture, frees nothing twice.
void CSprite::FreeTexture() {
    PixelsChanged();
    for (int i = 0; i < m_numTextures; ++i)
        if (m_pTextures && m_pTextures[i] >= 0) {
            GR_Texture_Free(m_pTextures[i]);
            m_pTextures[i] = -1;
        }
}

// The radius is the distance from the origin to the farthest corner, so the circle covers the
// image at any rotation. A 64 by 64 sprite with its origin at 32, 32 gets 45.25 rounded up to 46;
// with the origin at 0, 0 it gets 91. The sides are widened to 64 bits first because w - ox may
// overflow 32.
void CSprite::ComputeCullRadius() {
    const int64_t w = m_width, h = m_height, ox = m_xOrigin, oy = m_yOrigin;
    int32_t r = CeilDistance(ox, oy);
    r = std::max(r, CeilDistance(w - ox, oy));
    r = std::max(r, CeilDistance(ox, h - oy));
    r = std::max(r, CeilDistance(w - ox, h - oy));
    m_cullRadius = r;
}

// Reads the fixed fields, then picks the layout by the value at +56, then the payload by kind,
// then the optional sequence and nine-slice records. Whatever is allocated on the way is stored in
// a member at once or built after its range was checked, so the catch block can release it through
// Clear.
bool CSprite::LoadFromChunk(const DataFileView& f, uint32_t record) {
    Clear();
    try {
        f.Require(record, kRecordBytes, "sprite record");
        m_width = f.I32(record + 4);
        m_height = f.I32(record + 8);
        // The record stores the box as left, right, bottom, top, while tagZVRECT is ordered left,
        // top, right, bottom. Keep the named locals if this is edited.
        const float left = float(f.I32(record + 12)), right = float(f.I32(record + 16));
        const float bottom = float(f.I32(record + 20)), top = float(f.I32(record + 24));
        m_bbox = {left, top, right, bottom};
        m_bTransparent = f.U32(record + 28) != 0;
        m_bSmooth = f.U32(record + 32) != 0;
        m_bPreload = f.U32(record + 36) != 0;
        m_bboxMode = f.I32(record + 40);
        m_collisionKind = f.I32(record + 44);
        m_xOrigin = f.I32(record + 48);
        m_yOrigin = f.I32(record + 52);
        m_bFromGameData = true;
        // This field has two uses: -1 announces the versioned layout, and any other value belongs
        // to the older layout, where the bitmap payload starts here or just after.
        const int32_t marker = f.I32(record + 56);

        // The bitmap payload: frames, then the masks stored after them.
        auto readBitmap = [&](uint32_t at) {
            const uint32_t frames = f.U32(at, "sprite frame count");
            // The count is kept in signed 32-bit members, so anything above the int32 maximum is
            // refused before the conversion.
            if (frames > 0x7FFFFFFFu)
                throw DataFileError("sprite frame count " + std::to_string(frames) + " is damaged");
            m_ppTPE = ReadPageEntries(f, at + 4, frames);
            m_numTPE = int32_t(frames);
            m_numFrames = int32_t(frames);
            // The mask count follows the frame count and the offset list: 3 frames put it at `at`
            // + 4 + 12.
            const uint64_t masksAt = uint64_t(at) + 4 + uint64_t(frames) * 4;
            const uint32_t masks = f.U32(masksAt, "sprite mask count");
            m_numFileMasks = int32_t(masks);
            m_pMaskBase = nullptr;
            if (masks > 0) {
                // At least 1 when the box has pixels, so the division in the check below is never
                // by zero. The box must already be read from the record, since the mask size
                // depends on it.
                const int64_t bytes = MaskBytes(m_bbox);
                if (bytes < 0) throw DataFileError("sprite masks over an empty bounding box");
                // Checked without overflow: the block must fit in the file.
                if (uint64_t(bytes) > f.size() || masks > f.size() / uint64_t(bytes))
                    throw DataFileError("sprite masks (" + std::to_string(masks) + " of " + std::to_string(bytes) +
                                        " bytes) run past the end of the file");
                f.Require(masksAt + 4, uint64_t(bytes) * masks, "sprite masks");
                // The masks are not copied; the pointer refers to the file's bytes, so the sprite
                // must not free it and the file data must stay loaded.
                m_pMaskBase = f.base() + masksAt + 4;
                // One mask per frame means separate masks; any other count means the frames do not
                // each have their own.
                m_bSepMasks = masks == frames;
                m_fileMaskBox = m_bbox;
            }
            ComputeCullRadius();
        };

        if (marker != kVersionedMarker) {
            m_type = SPRITE_KIND_BITMAP;
            // In the older layout a non-zero marker is itself the frame count, so the payload
            // begins at +56. A zero marker is skipped and the count is read from +60.
            readBitmap(marker != 0 ? record + 56 : record + 60);
            return true;
        }

        f.Require(record, kRecordBytes + 16, "sprite record");
        const int32_t version = f.I32(record + 60);
        m_type = f.I32(record + 64);
        const uint32_t speed = f.U32(record + 68);
        std::memcpy(&m_playbackSpeed, &speed, 4);
        m_playbackSpeedType = f.I32(record + 72);
        // Each version from 2 on puts one more 4-byte offset before the payload: the sequence
        // offset at +76 from version 2, the nine-slice offset at +80 from version 3. The payload
        // thus starts at +76, +80 or +84, and in an older record those places already hold
        // payload, which is why the two reads below depend on the version.
        const uint32_t payload = record + (version <= 1 ? 76 : version == 2 ? 80 : 84);
        const uint32_t sequence = version >= 2 ? f.U32(record + 76, "sprite sequence offset") : 0;
        const uint32_t nineSlice = version >= 3 ? f.U32(record + 80, "sprite nine-slice offset") : 0;
        switch (m_type) {
            case SPRITE_KIND_BITMAP:
                readBitmap(payload);
                break;
            case SPRITE_KIND_SWF: {
                const uint32_t format = f.U32(payload, "sprite SWF version");
                uint32_t data = payload + 4;
                // From format 8 a page count and page-entry list stand before the shape data. With
                // 2 pages the data starts at payload + 8 + 8; below format 8 it starts at payload
                // + 4.
                if (format >= 8) {
                    const uint32_t pages = f.U32(payload + 4, "sprite SWF page count");
                    m_ppTPE = ReadPageEntries(f, payload + 8, pages);
                    m_numTPE = int32_t(pages);
                    data = payload + 8 + 4 * pages;
                }
                // The length passed on is the file size less `data`, an unsigned subtraction that
                // would wrap to a huge value if `data` lay past the end.
                f.Require(data, 0, "sprite SWF data");
                if (!BuildSWFData(f.base() + data, uint32_t(f.size() - data), m_xOrigin, m_yOrigin))
                    throw DataFileError(std::string("sprite SWF data: ") + Vector_LastError());
                break;
            }
            case SPRITE_KIND_SKELETON: {
                const uint32_t pages = f.U32(payload, "sprite atlas page count");
                // These entries are atlas pages, not frames, so m_numTPE and m_numFrames are
                // unrelated for this kind.
                m_ppTPE = ReadPageEntries(f, payload + 4, pages);
                m_numTPE = int32_t(pages);
                // Without the hook the frame count stays at the 0 that Clear set. With it, a
                // skeleton that fails to load is reported rather than thrown, so the rest of the
                // record is still read.
                if (g_SkeletonSpriteHooks.load) {
                    const char* error = "";
                    m_pSkeleton = g_SkeletonSpriteHooks.load(f, payload + 4 + 4 * pages, this, &error);
                    m_numFrames = kSkeletonFrameCount;
                    if (!m_pSkeleton) {
                        // Recorded and counted: the start raises one error
                        // for all of them once the game is loaded.
                        const char* name = f.Text(f.U32(record), "sprite name");
                        const std::string message =
                            FormatText("Spine Error Detected: %s - %s\n", name ? name : "", error ? error : "");
                        ReportSpineError(message.c_str());
                        const std::string bar(77, '!');
                        rel_csol.Output("%s\n%s\n", bar.c_str(), bar.c_str());
                        rel_csol.Output("%s", message.c_str());
                        rel_csol.Output("%s\n%s\n", bar.c_str(), bar.c_str());
                    }
                }
                break;
            }
            case SPRITE_KIND_VECTOR: {
                const uint32_t format = f.U32(payload, "sprite vector version");
                uint32_t data = payload + 4;
                // The same shape as the SWF payload, except that the page list appears from format
                // 1 on. The format is also handed to the builder.
                if (format >= 1) {
                    const uint32_t pages = f.U32(payload + 4, "sprite vector page count");
                    m_ppTPE = ReadPageEntries(f, payload + 8, pages);
                    m_numTPE = int32_t(pages);
                    data = payload + 8 + 4 * pages;
                }
                f.Require(data, 0, "sprite vector data");
                if (!BuildVectorData(f.base() + data, uint32_t(f.size() - data), m_xOrigin, m_yOrigin, int(format)))
                    throw DataFileError(std::string("sprite vector data: ") + Vector_LastError());
                break;
            }
            // An unknown kind is accepted with its header fields but no payload is read, so it has
            // no frames.
            default:
                break;
        }
        if (sequence != 0) {
            // The record starts 4 bytes after the offset.
            f.Require(sequence, 44, "sprite sequence record");
            // Stored in the member before it is filled, so that if LoadSequence throws, Clear
            // deletes the half-filled sequence.
            m_pSequence = new CSequence();
            LoadSequence(m_pSequence, f, sequence + 4);
            // The sequence's origin replaces the one read from the record at +48 and +52.
            m_xOrigin = static_cast<int32_t>(m_pSequence->m_xorigin);
            m_yOrigin = static_cast<int32_t>(m_pSequence->m_yorigin);
        }
        if (nineSlice != 0) {
            // Four borders, the enabled flag and five tile modes, 4 bytes each, make 40. The check
            // stands before the allocation because until Set_NineSliceData only a local pointer
            // holds the object.
            f.Require(nineSlice, 40, "sprite nine-slice record");
            auto* data = new CNineSliceData();
            data->left = f.I32(nineSlice);
            data->top = f.I32(nineSlice + 4);
            data->right = f.I32(nineSlice + 8);
            data->bottom = f.I32(nineSlice + 12);
            data->enabled = f.U32(nineSlice + 16) != 0;
            for (int i = 0; i < 5; ++i) data->tilemode[i] = f.I32(nineSlice + 20 + 4 * uint32_t(i));
            data->MarkDirty();
            Set_NineSliceData(data);
        }
    } catch (...) {
        // Releases whatever was filled before the error; the exception then goes on to the caller,
        // so this function returns only true.
        Clear();
        throw;
    }
    return true;
}

// Takes its own reference, so a newly made object with a count of 0 ends up held once, by this
// sprite. The new object is referenced before the old one is released. Null detaches the current
// settings.
void CSprite::Set_NineSliceData(CNineSliceData* data) {
    if (data == m_pNineSlice) return;
    PixelsChanged();
    if (data) data->AddRef();
    CNineSliceData::Release(m_pNineSlice);
    m_pNineSlice = data;
}

bool CSprite::Assign(const CSprite* source) {
    if (!source || source->m_type != SPRITE_KIND_BITMAP) return false;
    // Must come before Clear, which would otherwise wipe the source as well.
    if (source == this) return true;
    Clear();
    m_width = source->m_width;
    m_height = source->m_height;
    m_bbox = source->m_bbox;
    m_bTransparent = source->m_bTransparent;
    m_bSmooth = source->m_bSmooth;
    m_bPreload = source->m_bPreload;
    m_bboxMode = source->m_bboxMode;
    m_collisionKind = source->m_collisionKind;
    m_xOrigin = source->m_xOrigin;
    m_yOrigin = source->m_yOrigin;
    m_numFrames = source->m_numFrames;
    m_cullRadius = source->m_cullRadius;
    m_textureFormat = source->m_textureFormat;
    // A sprite with its own entries but no bitmaps has nothing to rebuild textures from. In the
    // other cases the bitmaps are copied and new textures made from them, or the data file's
    // entries are shared.
    if (source->m_bLocalTPE && source->m_numBitmaps == 0) {
        // Frames that live only in the source's textures: copy each texture.
        m_numTextures = source->m_numTextures;
        m_pTextures = new int32_t[m_numTextures > 0 ? m_numTextures : 1];
        for (int i = 0; i < m_numTextures; ++i) m_pTextures[i] = SpriteTexture_Copy(source->m_pTextures[i]);
        m_numLocalTPE = source->m_numLocalTPE;
        m_ppTPE = new ZVTPageEntry*[m_numLocalTPE > 0 ? m_numLocalTPE : 1];
        m_numTPE = m_numLocalTPE;
        for (int i = 0; i < m_numLocalTPE; ++i) {
            auto* e = new ZVTPageEntry(*source->m_ppTPE[i]);
            // The copied entry still names the source's texture, so it is moved to the copy with
            // the same position. If the source has textures 12 and 15 and the copies are 20 and
            // 21, an entry on 15 becomes 21. Several entries may share one texture.
            for (int t = 0; t < m_numTextures; ++t)
                if (source->m_pTextures[t] == e->texture) {
                    e->texture = static_cast<int16_t>(m_pTextures[t]);
                    break;
                }
            TexturePageEntry_Register(e);
            m_ppTPE[i] = e;
        }
        m_bLocalTPE = true;
    } else {
        if (source->m_ppTPE && !source->m_bLocalTPE) {
            // The data file's entries: a copy of the array pointing at them.
            m_ppTPE = new ZVTPageEntry*[source->m_numTPE > 0 ? source->m_numTPE : 1];
            std::memcpy(m_ppTPE, source->m_ppTPE, sizeof(ZVTPageEntry*) * size_t(source->m_numTPE));
            m_numTPE = source->m_numTPE;
        }
        if (source->m_numBitmaps > 0) {
            m_ppBitmaps = new CBitmap32*[source->m_numBitmaps];
            m_numBitmaps = source->m_numBitmaps;
            for (int i = 0; i < m_numBitmaps; ++i)
                m_ppBitmaps[i] = source->m_ppBitmaps[i] ? new CBitmap32(source->m_ppBitmaps[i]) : nullptr;
        }
        // Returns early when the data file's entries were just taken over, since those frames need
        // no textures of their own. Otherwise it makes the texture ids that InitLocalTPE then
        // writes into the entries.
        InitTexture(false, false);
        if (!source->m_ppTPE || source->m_bLocalTPE) InitLocalTPE();
    }
    // Masks are not copied from the source; this call comes once the frames, box and collision
    // kind are in place.
    CreateMask();
    if (source->m_pNineSlice) {
        // The copy constructor takes the settings alone, so later changes to the source's
        // nine-slice do not reach this sprite.
        Set_NineSliceData(new CNineSliceData(*source->m_pNineSlice));
    }
    return true;
}

void CSprite::InitTexture(bool fromRaw, bool mipmaps) {
    FreeTexture();  // moves the pixel generation on
    // Frames on the data file's pages are drawn from there, so no textures are made for them.
    if (m_ppTPE && !m_bLocalTPE) return;
    delete[] m_pTextures;
    // There is one slot per frame, not per bitmap. A frame without a bitmap gets -1, which keeps
    // the slot index equal to the frame index.
    m_numTextures = m_numFrames > 0 ? m_numFrames : 0;
    m_pTextures = new int32_t[m_numTextures > 0 ? m_numTextures : 1];
    for (int i = 0; i < m_numTextures; ++i) {
        CBitmap32* b = i < m_numBitmaps ? m_ppBitmaps[i] : nullptr;
        m_pTextures[i] = b ? SpriteTexture_FromBitmap(b, fromRaw ? m_textureFormat : 6, fromRaw, mipmaps) : -1;
        if (m_pTextures[i] >= 0 && m_bPreload) GR_Texture_Preload(m_pTextures[i]);
    }
}

// Makes one entry per bitmap, replacing entries the sprite made before; the data file's entries
// are left alone. Call it after InitTexture, as an entry made earlier would keep an old or missing
// texture id.
void CSprite::InitLocalTPE() {
    PixelsChanged();
    if (m_ppTPE && !m_bLocalTPE) return;
    if (m_bLocalTPE && m_ppTPE) {
        for (int i = 0; i < m_numLocalTPE; ++i) {
            TexturePageEntry_Unregister(m_ppTPE[i]);
            delete m_ppTPE[i];
        }
        delete[] m_ppTPE;
        m_ppTPE = nullptr;
    }
    m_ppTPE = new ZVTPageEntry*[m_numBitmaps > 0 ? m_numBitmaps : 1];
    for (int i = 0; i < m_numBitmaps; ++i) {
        const CBitmap32* b = m_ppBitmaps[i];
        // A missing bitmap still gets an entry, of size 0 by 0, so that entry i always belongs to
        // frame i.
        const auto w = static_cast<int16_t>(b ? b->GetWidth() : 0), h = static_cast<int16_t>(b ? b->GetHeight() : 0);
        const int tex = m_pTextures && i < m_numTextures ? m_pTextures[i] : -1;
        // Each bitmap has a texture to itself, so its entry covers the whole image with no offset.
        auto* e = new ZVTPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(tex)};
        TexturePageEntry_Register(e);
        m_ppTPE[i] = e;
    }
    m_bLocalTPE = true;
    m_numLocalTPE = m_numBitmaps;
    m_numTPE = m_numBitmaps;
}

int64_t CSprite::GetTexture(int frame) const {
    if (m_type == SPRITE_KIND_SWF || m_type == SPRITE_KIND_VECTOR || m_numFrames <= 0) return -1;
    // The frame wraps in both directions: with 4 frames, 5 gives 1 and -1 gives 3.
    int i = frame % m_numFrames;
    if (i < 0) i += m_numFrames;
    // Page entries win when the sprite has both, as it does after InitLocalTPE. The bound matters
    // because a skeletal sprite reports a huge frame count but has only a few atlas pages.
    if (m_ppTPE) return i < m_numTPE ? static_cast<int64_t>(reinterpret_cast<intptr_t>(m_ppTPE[i])) : -1;
    if (m_pTextures && i < m_numTextures) return m_pTextures[i];
    return -1;
}

void CSprite::GetBoundingBoxImg(tagZVRECT* rect, int frame) const {
    if (!rect) return;
    *rect = {0, 0, 0, 0};
    // Unlike GetTexture, the frame is not wrapped here; one out of range leaves the rectangle all
    // zero.
    if (frame < 0 || frame >= m_numFrames) return;
    if (m_type == SPRITE_KIND_SWF) {
        // The timeline keeps each frame's bounds as min x, max x, min y, max y.
        const SWF_Timeline* timeline = SWF_GetTimeline(this);
        if (timeline && size_t(frame) < timeline->frames.size()) {
            const SWF_TimelineFrame& f = timeline->frames[size_t(frame)];
            *rect = {f.xmin, f.ymin, f.xmax, f.ymax};
        }
        return;
    }
    if (m_type == SPRITE_KIND_VECTOR) {
        const Vector_Shape* shape = m_pVectorFrameShapes ? Vector_GetShape(this, m_pVectorFrameShapes[frame]) : nullptr;
        if (shape) *rect = {shape->xmin, shape->ymin, shape->xmax, shape->ymax};
        return;
    }
    if (m_ppTPE) {
        const ZVTPageEntry* e = frame < m_numTPE ? m_ppTPE[frame] : nullptr;
        // The offsets place the trimmed image within the frame: an x offset of 3 and a width of 10
        // give 3 to 13.
        if (e) *rect = {float(e->x_offset), float(e->y_offset), float(e->x_offset + e->w), float(e->y_offset + e->h)};
        return;
    }
    if (frame < m_numBitmaps && m_ppBitmaps[frame]) m_ppBitmaps[frame]->BoundingBox(rect);
}

IBitmap* CSprite::GetBitmap32(int frame) const {
    // The bitmap count is tested apart from the frame count, since a sprite on the data file's
    // pages has frames but may hold no bitmaps.
    if (frame < 0 || frame >= m_numFrames || frame >= m_numBitmaps || m_type != SPRITE_KIND_BITMAP ||
        !m_ppBitmaps[frame])
        return nullptr;
    return m_ppBitmaps[frame]->CreateBitmap32();
}
