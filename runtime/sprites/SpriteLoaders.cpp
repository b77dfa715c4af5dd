// Sprites made at run time: decoding image files and URLs into frames held
// as bitmaps, compressed texture files kept as they are, frames appended
// from bitmaps and other sprites, and the set-up of a background load.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/TextEncodings.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureLoadManager.h"
#include "runtime/graphics/images/Bitmap.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/graphics/images/DdsReader.h"
#include "runtime/graphics/images/GifReader.h"
#include "runtime/graphics/images/ImageLimits.h"
#include "runtime/graphics/images/JpegReader.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/sprites/SkeletonBounds.h"
#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTextures.h"

namespace {

// Fills a CSprite from encoded images, bitmaps, other sprites or a finished background request.
// LoadFromFile fetches bytes and LoadFromBuffer picks a decoder by their first few. PNG, JPEG and
// GIF pixels meet in LoadFromData, which builds the frames in m_ppBitmaps, while DDS and ASTC
// files go to CompressedFrame and stay encoded inside a texture. Where bitmaps exist they are the
// source for the rest, so a change to them is followed by new textures and then new page entries.
// Loaders that take a borrowed buffer copy what they keep, whereas TextureOwningFile consumes the
// block it is given.
constexpr uint32_t kAstcMagic = 0x5CA1AB13u;
// Four magic bytes, three block dimensions and three 24-bit sizes make up the 16.
constexpr int kAstcHeaderBytes = 16;
constexpr int kTextureFormatAstc = 17;

// Each of these tests checks the length first, so a very short buffer is not read past its end.
bool IsPNG(const uint8_t* b, int n) { return n >= 4 && b[0] == 0x89 && std::memcmp(b + 1, "PNG", 3) == 0; }
bool IsGIF(const uint8_t* b, int n) { return n >= 4 && std::memcmp(b, "GIF8", 4) == 0; }
bool IsJPEG(const uint8_t* b, int n) { return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }
bool IsDDS(const uint8_t* b, int n) { return n >= 4 && std::memcmp(b, "DDS ", 4) == 0; }
// The value is put together by shifts, so the comparison does not depend on the machine's byte
// order; the file begins with 13 AB A1 5C.
bool IsASTC(const uint8_t* b, int n) {
    return n >= 4 && (uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24) == kAstcMagic;
}

// A 32-bit bitmap of a platform bitmap: with keepAlpha the pixels as they
// are, then background removal and smoothing as flagged; otherwise the
// general (opaque) conversion.
CBitmap32* Convert(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha) {
    if (!keepAlpha) return new CBitmap32(bitmap, removeBack, smooth);
    auto* b = new CBitmap32(bitmap, false, false, true);
    // Smoothing here depends on background removal: with keepAlpha set, smooth alone leaves the
    // pixels as they are.
    if (b->IsValid() && removeBack) {
        b->RemoveBackground();
        if (smooth) b->SmoothEdges();
    }
    return b;
}

// A texture of the whole encoded file, which the texture keeps (and frees).
int TextureOwningFile(uint8_t* data, int length) {
    ImageInfo info{};
    Texture* tex = Graphics::CreateTextureFromFile(data, length, &info, 6, false, true);
    if (!tex) {
        MemoryManager::Free(data);
        return -1;
    }
    return GR_Texture_Add(tex, info.width, info.height);
}

// TextureOwningFile takes over its block, yet the loaders' input still belongs to their caller, so
// a second block is needed. Returns null when the allocation fails.
uint8_t* CopyBlock(const uint8_t* data, int length) {
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(length), __FILE__, __LINE__, false));
    if (copy) std::memcpy(copy, data, size_t(length));
    return copy;
}

}  // namespace

// Makes this a skeleton sprite that owns the given skeleton. The name and index are carried across
// Clear so that the sprite keeps its identity in its slot.
void CSprite::AdoptSkeleton(CSkeletonSprite* skeleton) {
    const char* name = m_pName;
    const int32_t index = m_index;
    Clear();
    m_pName = name;
    m_index = index;
    m_bFromGameData = false;
    m_type = SPRITE_KIND_SKELETON;
    m_pSkeleton = skeleton;
    m_numFrames = kSkeletonFrameCount;
    // The size is that of the setup pose; a skeleton that shows nothing stays 0 x 0.
    tagZVRECT pose;
    if (MeasureSkeletonData(skeleton ? skeleton->m_pSkeletonData : nullptr, &pose)) {
        // Adding 0.5 before the cast rounds to the nearest pixel: a pose from -20.4 to 40.3 is
        // 60.7 wide and becomes 61.
        m_width = static_cast<int>(pose.right - pose.left + 0.5f);
        m_height = static_cast<int>(pose.bottom - pose.top + 0.5f);
    }
    // The size and the box mode must be in place before the box is computed.
    m_bboxMode = BBOX_MODE_FULL_IMAGE;
    m_collisionKind = 0;
    ComputeBoundingBox();
}

bool CSprite::LoadFromFile(const char* path, int frames, bool precise, bool removeBack, bool smooth, bool /*preload*/,
                           int xOrigin, int yOrigin, bool keepAlpha) {
    if (!path) return false;
    // A ".json" path names a skeleton (with its ".atlas" beside it); one that
    // gives no skeleton is tried as an image.
    const size_t pathLength = std::strlen(path);
    // The length test comes first, since a shorter path would make the suffix pointer start before
    // the string.
    if (pathLength >= 5 && strcasecmp(path + pathLength - 5, ".json") == 0) {
        auto* skeleton = new CSkeletonSprite(path, -1);
        // HasData decides whether the skeleton loaded; ownership passes to the sprite on success,
        // and otherwise the object is deleted and the path goes on to the image code below.
        if (skeleton->HasData()) {
            AdoptSkeleton(skeleton);
            return true;
        }
        delete skeleton;
    }
    uint8_t* block = nullptr;
    uint32_t size = 0;
    if (std::strncmp(path, "data:", 5) == 0) {
        // The text between "data:" and the comma is skipped unread; the image format is found
        // later from the decoded bytes.
        const char* comma = std::strchr(path, ',');
        if (!comma) return false;
        const int length = base64_decoded_length(comma + 1);
        if (length <= 0) return false;
        block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, true));
        if (!block) return false;
        const int decoded = base64_decode(comma + 1, length, block, false);
        // A failed decode leaves size 0, which the size test further down refuses, and the block
        // is still freed there.
        size = decoded > 0 ? uint32_t(decoded) : 0;
    } else if (LoadSave::SaveFileExists(path)) {
        // The save area is asked before the bundle, so a saved file hides a bundled one of the
        // same path.
        block = LoadSave::ReadSaveFile(path, &size);
    } else if (LoadSave::BundleFileExists(path)) {
        block = LoadSave::ReadBundleFile(path, &size);
    }
    if (!block) return false;
    // LoadFromBuffer takes a signed length, and a size above INT32_MAX would turn negative in the
    // cast.
    const bool ok = size > 0 && size <= uint32_t(INT32_MAX) &&
                    LoadFromBuffer(block, int(size), frames, precise, removeBack, smooth, xOrigin, yOrigin, keepAlpha);
    // Freed on success too, so no loader may keep a pointer into this block.
    MemoryManager::Free(block);
    return ok;
}

// The content decides the format, whatever the file was called. Compressed texture files hold one
// frame here, so frames, removeBack, smooth and keepAlpha have no effect on them. Unknown data
// returns false before the sprite is touched.
bool CSprite::LoadFromBuffer(const uint8_t* data, int length, int frames, bool precise, bool removeBack, bool smooth,
                             int xOrigin, int yOrigin, bool keepAlpha) {
    if (!data || length <= 0) return false;
    if (IsGIF(data, length))
        return LoadFromGIFData(data, length, frames, precise, removeBack, smooth, xOrigin, yOrigin, keepAlpha);
    if (IsPNG(data, length))
        return LoadFromPNGData(data, length, frames, precise, removeBack, smooth, xOrigin, yOrigin, keepAlpha);
    if (IsJPEG(data, length))
        return LoadFromJPEGData(data, length, frames, precise, removeBack, smooth, xOrigin, yOrigin, keepAlpha);
    if (IsDDS(data, length)) return LoadFromDDSData(data, length, precise, xOrigin, yOrigin);
    if (IsASTC(data, length)) return LoadFromASTCData(data, length, precise, xOrigin, yOrigin);
    return false;
}

bool CSprite::LoadFromPNGData(const uint8_t* data, int length, int frames, bool precise, bool removeBack, bool smooth,
                              int xOrigin, int yOrigin, bool keepAlpha) {
    int w = 0, h = 0;
    bool badSignature = false;
    // The size is checked before anything is allocated for the pixels.
    if (!ReadPNGSize(data, length, &w, &h, &badSignature) || !ImageSizeAcceptable(w, h)) return false;
    // A record of its own: the shared one answers again for the same data.
    zvPNGFile file;
    uint8_t* pixels = ReadPNGFileCustomContext(&file, data, length, &w, &h, false);
    // The pixels are reached through the record, so LoadFromData has to finish with them before
    // FreePNG runs; FreePNG also runs when decoding failed.
    const bool ok = pixels && w > 0 && h > 0 &&
                    LoadFromData(pixels, w, h, frames, precise, removeBack, smooth, xOrigin, yOrigin, keepAlpha);
    FreePNG(&file, true);
    return ok;
}

bool CSprite::LoadFromJPEGData(const uint8_t* data, int length, int frames, bool precise, bool removeBack, bool smooth,
                               int xOrigin, int yOrigin, bool keepAlpha) {
    int w = 0, h = 0;
    // The header is read by itself first, so an unacceptable size is refused before the full
    // decode.
    if (!ReadJPEGFileHeader(data, length, &w, &h, false) || !ImageSizeAcceptable(w, h)) return false;
    uint8_t* pixels = ReadJPEGFile(data, length, &w, &h, false);
    const bool ok = pixels && w > 0 && h > 0 &&
                    LoadFromData(pixels, w, h, frames, precise, removeBack, smooth, xOrigin, yOrigin, keepAlpha);
    if (pixels) FreeJPEGFile(pixels);
    return ok;
}

bool CSprite::LoadFromGIFData(const uint8_t* data, int length, int frames, bool precise, bool removeBack, bool smooth,
                              int xOrigin, int yOrigin, bool keepAlpha) {
    int w = 0, h = 0;
    // As with JPEG, the size is judged from the header before the frames are decoded.
    if (!ReadGIFFileHeader(data, length, &w, &h, false) || !ImageSizeAcceptable(w, h)) return false;
    uint8_t* pixels = ReadGIFFile(data, length, &w, &h, false, false);
    const bool ok = pixels && w > 0 && h > 0 &&
                    LoadFromData(pixels, w, h, frames, precise, removeBack, smooth, xOrigin, yOrigin, keepAlpha);
    if (pixels) FreeGIFFile(pixels);
    return ok;
}

bool CSprite::LoadSpriteFromGNF(const uint8_t*, int) { return false; }

// Common end of the PNG, JPEG and GIF paths: wraps the pixels in a loader, builds the frames, then
// sets the options and derived data. The caller keeps ownership of the pixels.
bool CSprite::LoadFromData(const uint8_t* pixels, int width, int height, int frames, bool precise, bool removeBack,
                           bool smooth, int xOrigin, int yOrigin, bool keepAlpha) {
    if (!pixels || !ImageSizeAcceptable(width, height)) return false;
    IBitmapLoader* loader = IBitmapLoader::Create(pixels, width, height);
    if (!loader) return false;
    // An animated image brings its own frame count, so frames and keepAlpha matter for strips
    // alone.
    const bool ok = loader->Animated() ? LoadFromAnimation(loader, removeBack, smooth)
                                       : LoadStrip(loader, removeBack, smooth, frames, keepAlpha);
    delete loader;
    if (!ok) return false;
    // Set after the frames are built, because both builders call Clear and earlier values could be
    // lost.
    m_bboxMode = BBOX_MODE_AUTOMATIC;
    m_bPreload = true;
    m_collisionKind = precise ? 1 : 0;
    m_xOrigin = xOrigin;
    m_yOrigin = yOrigin;
    // The order matters: textures are made from the bitmaps, and the page entries then refer to
    // those textures.
    InitTexture(false, false);
    InitLocalTPE();
    ComputeBoundingBox();
    CreateMask();
    return true;
}

// Cuts one wide image into equal frames side by side. Clear runs before the image is checked, so
// after a failure the earlier contents are not restored.
bool CSprite::LoadStrip(IBitmapLoader* loader, bool removeBack, bool smooth, int frames, bool keepAlpha) {
    IBitmap* image = loader ? loader->Create(0) : nullptr;
    Clear();
    m_bTransparent = removeBack;
    m_bSmooth = smooth;
    m_bFromGameData = false;
    if (!image) {
        dbg_csol.Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return false;
    }
    const int imageWidth = image->GetWidth(), imageHeight = image->GetHeight();
    // At most one frame per column: more would be frames of no width.
    const int count = std::clamp(frames, 1, std::max(imageWidth, 1));
    CBitmap32* strip = keepAlpha ? new CBitmap32(image, false, false, true) : new CBitmap32(image, removeBack, smooth);
    delete image;
    if (!strip->IsValid() || imageWidth <= 0 || imageHeight <= 0) {
        delete strip;
        return false;
    }
    m_numFrames = count;
    // Integer division drops leftover columns: an image 100 wide in 3 frames gives frames of 33,
    // and the last column goes unused.
    m_width = imageWidth / count;
    m_height = imageHeight;
    m_ppBitmaps = new CBitmap32*[size_t(count)];
    m_numBitmaps = count;
    // Frame i is a bitmap of its own starting at column i * m_width, which is why the strip can be
    // deleted right after.
    for (int i = 0; i < count; ++i) m_ppBitmaps[i] = new CBitmap32(strip, i * m_width, 0, m_width, m_height);
    delete strip;
    return true;
}

bool CSprite::LoadFromAnimation(IBitmapLoader* loader, bool removeBack, bool smooth) {
    Clear();
    m_bTransparent = removeBack;
    m_bSmooth = smooth;
    m_bFromGameData = false;
    const int count = loader ? loader->GetFrameCount() : 0;
    if (count <= 0) return false;
    // The trailing parentheses set the pointers to null until the loop fills them.
    m_ppBitmaps = new CBitmap32*[size_t(count)]();
    for (int i = 0; i < count; ++i) {
        IBitmap* image = loader->Create(i);
        m_ppBitmaps[i] = new CBitmap32(image, removeBack, smooth);
        delete image;
    }
    // The counts are published after the loop, once the array is filled.
    m_numBitmaps = m_numFrames = count;
    // The first frame gives the sprite its size; later frames are not compared with it.
    m_width = m_ppBitmaps[0]->GetWidth();
    m_height = m_ppBitmaps[0]->GetHeight();
    return m_width > 0 && m_height > 0;
}

namespace {

// One frame of compressed texture data: the sprite's texture owns a copy of
// the whole file, which the texture reader decodes by its header.
bool CompressedFrame(CSprite* s, const uint8_t* data, int length, int width, int height, int format, bool precise,
                     int xOrigin, int yOrigin) {
    uint8_t* copy = CopyBlock(data, length);
    if (!copy) return false;
    // The texture is made before Clear, so a file the texture reader refuses leaves the sprite as
    // it was. The copy needs no freeing on that path, since TextureOwningFile has already disposed
    // of it.
    const int texture = TextureOwningFile(copy, length);
    if (texture < 0) return false;
    s->Clear();
    s->m_bFromGameData = false;
    s->m_width = width;
    s->m_height = height;
    s->m_numFrames = 1;
    s->m_textureFormat = format;
    s->m_bboxMode = BBOX_MODE_AUTOMATIC;
    s->m_bPreload = true;
    s->m_collisionKind = precise ? 1 : 0;
    s->m_xOrigin = xOrigin;
    s->m_yOrigin = yOrigin;
    s->m_numTextures = 1;
    s->m_pTextures = new int32_t[1]{texture};
    // The narrowing holds because both callers refuse sizes above 0x7FFF, the largest int16_t.
    const auto w = static_cast<int16_t>(width), h = static_cast<int16_t>(height);
    // One entry covers the whole texture from (0, 0) with no offset.
    auto* e = new ZVTPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(texture)};
    TexturePageEntry_Register(e);
    s->m_ppTPE = new ZVTPageEntry* [1] { e };
    // Marked as local: the sprite made this entry itself, and AppendTexture, AddFromSprite and
    // SetAlphaFromSprite refuse sprites whose entries are not.
    s->m_numTPE = s->m_numLocalTPE = 1;
    s->m_bLocalTPE = true;
    // No pixels to measure: the box is the whole frame.
    s->m_bbox = {0, 0, float(width - 1), float(height - 1)};
    s->ComputeCullRadius();
    return true;
}

}  // namespace

bool CSprite::LoadFromDDSData(const uint8_t* data, int length, bool precise, int xOrigin, int yOrigin) {
    int w = 0, h = 0, mips = 0, format = 0;
    // A file shorter than its header, or with no pixel data after it, is refused.
    if (!ReadDDSFileHeader(data, length, &w, &h, &mips, &format, false) || w <= 0 || h <= 0 || w > 0x7FFF || h > 0x7FFF)
        return false;
    // Block formats need 16 bytes for every 4 x 4 block of the top level.
    const int64_t payload = DDSPayloadLength(data, length);
    // Partial blocks at the edges count as whole ones: 10 x 5 pixels need 3 x 2 = 6 blocks, or 96
    // bytes.
    const int64_t blocks = int64_t((w + 3) / 4) * int64_t((h + 3) / 4);
    // The block count is checked for these two format values; for others it is enough that some
    // data follows the header.
    if (payload <= 0 || ((format == 5 || format == 16) && payload < blocks * 16)) return false;
    return CompressedFrame(this, data, length, w, h, format, precise, xOrigin, yOrigin);
}

bool CSprite::LoadFromASTCData(const uint8_t* data, int length, bool precise, int xOrigin, int yOrigin) {
    // The length test guards the reads of bytes 4 to 15 below.
    if (!data || length < kAstcHeaderBytes || !IsASTC(data, length)) return false;
    const int bx = data[4], by = data[5], bz = data[6];
    // The three sizes are 24-bit numbers, low byte first: bytes 00 02 00 mean 512.
    const int w = int(data[7] | data[8] << 8 | data[9] << 16);
    const int h = int(data[10] | data[11] << 8 | data[12] << 16);
    const int d = int(data[13] | data[14] << 8 | data[15] << 16);
    // A zero block dimension would divide by zero below, and a side above 0x7FFF would not fit the
    // page entry.
    if (bx == 0 || by == 0 || bz == 0 || w <= 0 || h <= 0 || w > 0x7FFF || h > 0x7FFF) return false;
    // Every 16-byte block the header promises must be there.
    const int64_t blocks =
        int64_t((w + bx - 1) / bx) * int64_t((h + by - 1) / by) * int64_t((std::max(d, 1) + bz - 1) / bz);
    // A 100 x 50 image in 6 x 6 x 1 blocks needs 17 x 9 = 153 blocks, so 2448 bytes after the
    // header. A depth of 0 counts as one layer, and extra bytes at the end are accepted.
    if (int64_t(length) - kAstcHeaderBytes < blocks * 16) return false;
    return CompressedFrame(this, data, length, w, h, kTextureFormatAstc, precise, xOrigin, yOrigin);
}

// Replaces the sprite's contents with one frame and keeps its name and index. The bitmap is not
// deleted here and stays with the caller.
bool CSprite::CreateFromBitmap(IBitmap* bitmap, bool precise, bool removeBack, bool smooth, bool preload, int xOrigin,
                               int yOrigin, bool keepAlpha) {
    if (!bitmap) return false;
    // Converted and checked before Clear, so a bad bitmap leaves the old contents in place.
    CBitmap32* frame = Convert(bitmap, removeBack, smooth, keepAlpha);
    if (!frame->IsValid() || frame->GetWidth() <= 0 || frame->GetHeight() <= 0) {
        delete frame;
        return false;
    }
    const char* name = m_pName;
    const int32_t index = m_index;
    Clear();
    m_pName = name;
    m_index = index;
    m_bFromGameData = false;
    m_numFrames = 1;
    m_width = frame->GetWidth();
    m_height = frame->GetHeight();
    m_bboxMode = BBOX_MODE_AUTOMATIC;
    m_collisionKind = precise ? 1 : 0;
    m_bTransparent = removeBack;
    m_bSmooth = smooth;
    m_bPreload = preload;
    m_xOrigin = xOrigin;
    m_yOrigin = yOrigin;
    // From here the sprite owns the converted frame.
    m_ppBitmaps = new CBitmap32* [1] { frame };
    m_numBitmaps = 1;
    InitTexture(false, false);
    InitLocalTPE();
    ComputeBoundingBox();
    CreateMask();
    return true;
}

// Appends one frame without remaking the earlier textures. The bitmap stays with the caller.
bool CSprite::AddFromBitmap(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha) {
    if (!bitmap || m_type != SPRITE_KIND_BITMAP) return false;
    CBitmap32* frame = Convert(bitmap, removeBack, smooth, keepAlpha);
    if (!frame->IsValid() || frame->GetWidth() <= 0 || frame->GetHeight() <= 0) {
        delete frame;
        return false;
    }
    // The first frame of an empty sprite sets its size, which later frames are stretched to: a 64
    // x 48 bitmap added to a 32 x 32 sprite becomes 32 x 32.
    if (m_numFrames <= 0) {
        m_width = frame->GetWidth();
        m_height = frame->GetHeight();
    }
    if (frame->GetWidth() != m_width || frame->GetHeight() != m_height) frame->Stretch(m_width, m_height);
    auto** bitmaps = new CBitmap32*[size_t(m_numBitmaps) + 1];
    for (int i = 0; i < m_numBitmaps; ++i) bitmaps[i] = m_ppBitmaps[i];
    bitmaps[m_numBitmaps] = frame;
    // The frame pointers have moved to the longer array, so just the old array goes, not the
    // bitmaps.
    delete[] m_ppBitmaps;
    m_ppBitmaps = bitmaps;
    ++m_numBitmaps;
    m_numFrames = m_numBitmaps;
    // Must follow the count update, since the texture it builds is the one for frame m_numFrames -
    // 1.
    AppendTexture(false);
    InitLocalTPE();
    if (m_bboxMode != BBOX_MODE_AUTOMATIC)
        ComputeBoundingBox();
    else if (m_numFrames == 1)
        // The first frame's box replaces the empty sprite's (0, 0, 0, 0): a
        // union with it would reach out to the frame's corner.
        m_ppBitmaps[0]->BoundingBox(&m_bbox);
    else
        UpdateAutomaticBoundingBoxForNewFrame();
    ComputeCullRadius();
    CreateMask();
    return true;
}

// Grows the texture array to m_numFrames and makes a texture for the last frame alone. The other
// frames keep their ids, so adding several frames at once needs InitTexture instead.
void CSprite::AppendTexture(bool fromRaw) {
    PixelsChanged();
    // Entries the sprite did not make itself stay untouched, and no textures of its own are built
    // beside them.
    if (m_ppTPE && !m_bLocalTPE) return;
    const int count = std::max(m_numFrames, 0);
    if (count == 0) return;
    auto* textures = new int32_t[size_t(count)];
    for (int i = 0; i < count; ++i) textures[i] = m_pTextures && i < m_numTextures ? m_pTextures[i] : -1;
    // Textures past the new count (none in practice) are released.
    for (int i = count; m_pTextures && i < m_numTextures; ++i)
        if (m_pTextures[i] >= 0) GR_Texture_Free(m_pTextures[i]);
    delete[] m_pTextures;
    m_pTextures = textures;
    m_numTextures = count;
    CBitmap32* last = count - 1 < m_numBitmaps ? m_ppBitmaps[count - 1] : nullptr;
    // If the last slot carried an old texture over, it is freed before its id is overwritten.
    if (m_pTextures[count - 1] >= 0) GR_Texture_Free(m_pTextures[count - 1]);
    // A last frame without a bitmap gets -1, which the preload step then skips.
    m_pTextures[count - 1] = last ? SpriteTexture_FromBitmap(last, 6, fromRaw, false) : -1;
    if (m_pTextures[count - 1] >= 0 && m_bPreload) GR_Texture_Preload(m_pTextures[count - 1]);
}

// Appends copies of the source's frames and rebuilds the derived data. The source is not changed
// unless it is this same sprite, in which case 3 frames become 6.
void CSprite::AddFromSprite(const CSprite* source) {
    if (!source) return;
    PixelsChanged();
    if (m_bFromGameData || (m_ppTPE && !m_bLocalTPE)) {
        ZVError("sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
        return;
    }
    if (source->m_numFrames <= 0 || source->m_type != SPRITE_KIND_BITMAP) return;
    // An empty destination takes the source's size, so its frames need no stretching on that
    // account.
    if (m_numFrames <= 0) {
        m_width = source->m_width;
        m_height = source->m_height;
    }
    // Copies first: a sprite merged into itself reads its frames as they were.
    const int add = source->m_numFrames;
    std::vector<CBitmap32*> copies;
    for (int i = 0; i < add; ++i) {
        // Frames without a bitmap are generated from the source's other image data. Both ways give
        // a bitmap owned by this function until it enters the sprite's array.
        CBitmap32* b = i < source->m_numBitmaps && source->m_ppBitmaps[i] ? new CBitmap32(source->m_ppBitmaps[i])
                                                                          : source->GenerateBitmapDataForFrame(i);
        // A frame that cannot be generated becomes a bitmap filled with zero, so the frame count
        // still grows by the source's full count.
        if (!b) b = new CBitmap32(source->m_width, source->m_height, 0u);
        if (b->IsValid() && (b->GetWidth() != m_width || b->GetHeight() != m_height)) b->Stretch(m_width, m_height);
        copies.push_back(b);
    }
    // This sprite needs a bitmap for each of its own frames before the new ones go behind them, or
    // the frame order would shift. On failure the copies are deleted and no frame is added.
    if (m_numBitmaps < m_numFrames && !GenerateBitmapData()) {
        // Frames of this sprite that live only in its own textures are read back.
        for (CBitmap32* b : copies) delete b;
        return;
    }
    auto** bitmaps = new CBitmap32*[size_t(m_numBitmaps) + copies.size()];
    for (int i = 0; i < m_numBitmaps; ++i) bitmaps[i] = m_ppBitmaps[i];
    for (size_t i = 0; i < copies.size(); ++i) bitmaps[size_t(m_numBitmaps) + i] = copies[i];
    delete[] m_ppBitmaps;
    m_ppBitmaps = bitmaps;
    m_numBitmaps += int32_t(copies.size());
    m_numFrames = m_numBitmaps;
    // Several frames may be new, so the textures are rebuilt in full instead of through
    // AppendTexture, which makes just the last.
    InitTexture(false, false);
    InitLocalTPE();
    ComputeBoundingBox();
    CreateMask();
}

void CSprite::SetAlphaFromSprite(const CSprite* source) {
    if (!source || source->m_numFrames <= 0) return;
    PixelsChanged();
    if (m_bFromGameData || (m_ppTPE && !m_bLocalTPE)) {
        ZVError("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return;
    }
    if (source->m_bFromGameData || (source->m_ppTPE && !source->m_bLocalTPE)) {
        ZVError("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    // If the bitmaps cannot be produced, this returns before any alpha is changed.
    if (m_numBitmaps < m_numFrames && !GenerateBitmapData()) return;
    for (int i = 0; i < m_numBitmaps; ++i) {
        // A shorter source repeats: with 5 frames here and 2 in the source, the frames read are 0,
        // 1, 0, 1, 0.
        const int j = i % source->m_numFrames;
        CBitmap32* from = j < source->m_numBitmaps ? source->m_ppBitmaps[j] : nullptr;
        // A generated bitmap is temporary and deleted at the end of the pass; one taken from the
        // source's array is borrowed and must not be. Deleting null does nothing.
        CBitmap32* generated = from ? nullptr : source->GenerateBitmapDataForFrame(j);
        if (m_ppBitmaps[i] && (from || generated)) m_ppBitmaps[i]->SetAlphaFromBitmap(from ? from : generated);
        delete generated;
    }
    // The textures still hold the old alpha until they are rebuilt from the changed bitmaps.
    InitTexture(false, false);
    InitLocalTPE();
}

// Completes a background load by moving the request's results into this sprite. Buffers are
// detached from the request as they are taken, while on an early false the frame entries or
// skeleton stay with it. The name and index survive Clear.
bool CSprite::SetupFromRequest(SSpriteLoadRequest* r) {
    if (!r) return false;
    const char* name = m_pName;
    const int32_t index = m_index;
    Clear();
    m_pName = name;
    m_index = index;
    m_bFromGameData = false;
    if (r->m_pSkeleton) {
        auto* skeleton = static_cast<CSkeletonSprite*>(r->m_pSkeleton);
        // On failure the request still holds the skeleton, so it is not deleted here.
        if (!skeleton->FixupTexturesFromAsyncRequest(r->m_RequestID)) return false;
        r->m_pSkeleton = nullptr;  // the sprite owns it from here
        AdoptSkeleton(skeleton);
        return true;
    }
    // At least 1, which also keeps the width division below from dividing by zero.
    const int count = std::max(r->m_NumFrames, 1);
    const int width = r->m_Width.load(), height = r->m_Height.load();
    auto* entries = static_cast<ZVTPageEntry*>(r->m_pFrames);
    if (!entries || width <= 0 || height <= 0) return false;
    m_bTransparent = false;
    m_bSmooth = false;
    m_numFrames = count;
    // The request's width is that of the whole strip: 256 in 4 frames gives 64.
    m_width = width / count;
    m_height = height;
    m_bboxMode = BBOX_MODE_AUTOMATIC;
    m_bPreload = true;
    m_collisionKind = 0;
    m_xOrigin = r->m_XOrigin;
    m_yOrigin = r->m_YOrigin;

    // Pixels kept for a prefetch fill the texture at once; otherwise the
    // texture holds the file and decodes it when first used.
    int texture = -1;
    // The exchange reads the pointer and clears it in one atomic step, so the block has one owner
    // and is not freed twice.
    uint8_t* pixels = r->m_pPixels.exchange(nullptr);
    if (pixels && r->m_Prefetch) {
        // The byte count is worked out in 64 bits before the cast, so the product itself cannot
        // overflow an int: 100 x 50 gives 20000.
        texture = GR_Texture_Create_And_Fill(width, height, pixels, int(int64_t(width) * height * 4), 6, 0);
        MemoryManager::Free(pixels);
        // The texture already has its pixels, so the encoded file is no longer needed.
        if (uint8_t* file = r->m_pFileData.exchange(nullptr)) MemoryManager::Free(file);
    } else {
        // Without a prefetch the decoded pixels are dropped and the texture is built from the
        // file.
        if (pixels) MemoryManager::Free(pixels);
        uint8_t* file = r->m_pFileData.exchange(nullptr);
        // The texture code takes over the file block, so it is not freed here. With no file the id
        // stays -1 and the load fails below.
        if (file) texture = TextureOwningFile(file, r->m_FileLength.load());
    }
    if (texture < 0) return false;
    m_numTextures = 1;
    m_pTextures = new int32_t[1]{texture};
    m_ppTPE = new ZVTPageEntry*[size_t(count)];
    for (int i = 0; i < count; ++i) {
        // The request holds its entries in one block, while the sprite keeps separately allocated
        // ones, so they are copied one by one and given the new texture id.
        auto* e = new ZVTPageEntry(entries[i]);
        e->texture = static_cast<int16_t>(texture);
        TexturePageEntry_Register(e);
        m_ppTPE[i] = e;
    }
    m_numTPE = m_numLocalTPE = count;
    m_bLocalTPE = true;
    // The request's pointer is cleared as the block is freed, so the request is not left pointing
    // at freed memory.
    r->m_pFrames = nullptr;
    MemoryManager::Free(entries);
    ComputeCullRadius();
    // The box comes ready in the request, so no bitmaps are needed to measure it.
    m_bbox = {r->m_BBoxLeft, r->m_BBoxTop, r->m_BBoxRight, r->m_BBoxBottom};
    return true;
}
