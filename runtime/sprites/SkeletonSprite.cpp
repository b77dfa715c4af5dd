// Skeletal sprites over the skeleton kit: loading, page textures, drawing.
#include "runtime/sprites/SkeletonSprite.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "runtime/core/memory/JobManager.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/DataFileView.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureLoadManager.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/images/GifReader.h"
#include "runtime/graphics/images/JpegReader.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/images/QoifReader.h"
#include "runtime/sprites/Sprite.h"

namespace {

// The page tables of the atlas being built from a payload: entry i serves
// atlas page i; further pages reuse the last entry.
std::vector<ZVTPageEntry*> g_SpineTPageEntries;
// These run parallel to g_SpineTPageEntries and are resized with it. They only grow, so the number
// of entries in force is g_NumSpineTextures, not the vector size.
std::vector<int32_t> g_SpineTextureWidth, g_SpineTextureHeight, g_SpineTextureSize;
// Zero means that no payload tables are in force, and CreatePageTexture then reads a page from its
// own file. Parse and the file loaders put it back to zero.
int32_t g_NumSpineTextures = 0;
// Index of the entry the next atlas page takes. CreatePageTexture moves it on, so it has to be
// zero before an atlas is built from a payload.
uint32_t g_CurrSpineTexture = 0;
// The embedded image of a version 0 or 1 payload, for its first page.
const uint8_t* g_pSpineEmbeddedImage = nullptr;
uint32_t g_SpineEmbeddedImageSize = 0;
// DisposePageTexture acts only while this is set, which the destructor does around disposing of
// its atlas.
bool g_bFreeingSpineSprite = false;

// The shader that g_SpineTintBlackUniform was looked up in; the handle means nothing for another
// shader, so DrawSkeleton compares this with the active one first.
Shader* g_SpineCurrUserShader = nullptr;
int32_t g_SpineTintBlackUniform = -1;
// The value last sent to the uniform. DrawSkeleton compares against it to avoid a flush for each
// slot with an unchanged dark colour.
float g_SpineTintBlackCol[4] = {0, 0, 0, 0};

// Scratch world vertices, grown to powers of two and never shrunk.
float* g_spineTransVerts = nullptr;
int g_numSpineTransVerts = 0;  // pairs

// The skeleton kit's error of the last payload that gave no skeleton data
// (the reader's or the atlas's text, or the version refused); the sprite
// loader reports it as the last skeleton error.
char g_kitError[1024] = "";

// Pi at float precision, widened to double.
constexpr double kPi = 3.1415927410125732;

// Returns the one scratch buffer that all draws share, with room for at least the given number of
// x, y pairs: 5 pairs round up to 8, which is 16 floats. Growing does not carry the old contents
// over, and a pointer from an earlier call is dead after it. Null comes back when the allocation
// fails, or when zero pairs are asked for before anything was allocated.
float* TransVerts(int pairs) {
    if (pairs <= g_numSpineTransVerts) return g_spineTransVerts;
    int n = 1;
    while (n < pairs) n <<= 1;
    float* grown =
        static_cast<float*>(MemoryManager::AllocAligned(size_t(n) * 2 * sizeof(float), 128, __FILE__, __LINE__, false));
    // The old buffer is given up only once the new one exists, so a failed allocation leaves the
    // smaller buffer in use for later, smaller requests.
    if (!grown) return nullptr;
    if (g_spineTransVerts) MemoryManager::Free(g_spineTransVerts);
    g_spineTransVerts = grown;
    g_numSpineTransVerts = n;
    return g_spineTransVerts;
}

// The length is compared first, so that data shorter than the magic is never read past its end.
bool Starts(const uint8_t* d, uint32_t n, std::initializer_list<uint8_t> magic) {
    if (n < magic.size()) return false;
    size_t i = 0;
    for (uint8_t m : magic)
        if (d[i++] != m) return false;
    return true;
}

// A page file name may only name a file below the atlas's folder.
bool SafePageName(const char* path) {
    // A leading separator would make the path absolute, so it is refused along with null and empty
    // names.
    if (!path || !*path || path[0] == '/' || path[0] == '\\') return false;
    const std::string p(path);
    size_t start = 0;
    // Walks the name segment by segment with both slashes as separators. In "a/../b" the middle
    // segment is exactly two dots and the name is refused, while "a..b" is one ordinary segment
    // and passes. The <= admits the empty segment after a trailing separator.
    while (start <= p.size()) {
        size_t end = p.find_first_of("/\\", start);
        if (end == std::string::npos) end = p.size();
        if (p.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// Reads a whole file from the save area, else the bundle.
uint8_t* ReadSaveOrBundle(const std::string& name, uint32_t* size) {
    *size = 0;
    // The save area comes first, so a saved file hides a bundled one of the same name. The caller
    // owns the returned buffer and releases it with MemoryManager::Free.
    if (LoadSave::SaveFileExists(name)) return LoadSave::ReadSaveFile(name, size);
    if (LoadSave::BundleFileExists(name)) return LoadSave::ReadBundleFile(name, size);
    return nullptr;
}

// Hangs a new record on the page; the page owns it until DisposePageTexture deletes it.
void SetTexture(spAtlasPage* page, int texture) {
    auto* record = new SpinePageTexture{};
    record->texture = texture;
    page->rendererObject = record;
}

// A page texture made from an image file's bytes; the page takes the decoded size.
void PageFromImage(spAtlasPage* page, const uint8_t* bytes, uint32_t length) {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    // When decoding or texture creation fails, the page keeps the size from the atlas text and
    // gets no record. SpinePageTextureId then gives -1 and DrawSkeleton leaves out the slots that
    // use the page.
    if (!DecodeSkeletonPageImage(bytes, length, &pixels, &w, &h)) return;
    const int id = GR_Texture_Create_And_Fill(w, h, pixels.data(), int(pixels.size()), 6, 0);
    if (id < 0) return;
    SetTexture(page, id);
    page->width = w;
    page->height = h;
}

// Called by the skeleton kit for each page while spAtlas_create runs. The atlas's rendererObject
// and g_NumSpineTextures choose the source: payload tables when there is no request and the count
// is not zero, the request's path list when there is a request, and otherwise the page's own file,
// read at once.
void CreatePageTexture(spAtlasPage* page, const char* path) {
    if (!page || !page->atlas) return;
    spAtlas* atlas = page->atlas;
    if (!atlas->rendererObject && g_NumSpineTextures != 0) {
        const uint32_t i = g_CurrSpineTexture;
        auto* record = new SpinePageTexture{};
        record->entry = g_SpineTPageEntries[i];
        page->rendererObject = record;
        page->width = g_SpineTextureWidth[i];
        page->height = g_SpineTextureHeight[i];
        // Only the constructor for versions 0 and 1 sets the embedded image. The decoded size
        // replaces the one from the payload header; if decoding fails, the header's size stays and
        // the record gets no new texture.
        if (i == 0 && g_pSpineEmbeddedImage) {
            // The embedded image of an old payload is this page's pixels.
            std::vector<uint8_t> pixels;
            int w = 0, h = 0;
            if (DecodeSkeletonPageImage(g_pSpineEmbeddedImage, g_SpineEmbeddedImageSize, &pixels, &w, &h)) {
                record->texture = GR_Texture_Create_And_Fill(w, h, pixels.data(), int(pixels.size()), 6, 0);
                page->width = w;
                page->height = h;
            }
        }
        // The index stops at the last entry: with three entries, pages take 0, 1 and 2, and a
        // fourth page takes 2 again.
        if (int64_t(g_CurrSpineTexture) < int64_t(g_NumSpineTextures) - 1) ++g_CurrSpineTexture;
        return;
    }
    if (atlas->rendererObject) {
        // A background load: the page file is read later, by the load manager.
        auto* r = static_cast<SSpriteLoadRequest*>(atlas->rendererObject);
        const int n = r->m_NumAtlasTextures;
        auto** grown = static_cast<char**>(
            MemoryManager::ReAlloc(r->m_ppAtlasPaths, size_t(n + 1) * sizeof(char*), __FILE__, __LINE__, true));
        // Without the larger array the old one stays with the request and the page is not counted.
        if (!grown) return;
        r->m_ppAtlasPaths = grown;
        // A page that names a file outside the atlas's folder is not read.
        char* copy = nullptr;
        if (SafePageName(page->name)) {
            const size_t length = std::strlen(path);
            copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
            if (copy) std::memcpy(copy, path, length + 1);
        }
        // A refused name still takes its place as a null path. FixupTexturesFromAsyncRequest pairs
        // data with pages by position, so leaving the place out would shift the images of the
        // pages behind it.
        r->m_ppAtlasPaths[n] = copy;
        r->m_NumAtlasTextures = n + 1;
        return;
    }
    // On this route the whole path is tested, folder included, so an absolute path or one with a
    // ".." segment is not read.
    if (!SafePageName(path)) return;
    uint32_t length = 0;
    uint8_t* bytes = ReadSaveOrBundle(path, &length);
    if (!bytes) return;
    PageFromImage(page, bytes, length);
    MemoryManager::Free(bytes);
}

void DisposePageTexture(spAtlasPage* page) {
    // Outside the destructor's disposal this returns early and leaves the record on the page.
    if (!g_bFreeingSpineSprite || !page || !page->rendererObject) return;
    auto* record = static_cast<SpinePageTexture*>(page->rendererObject);
    // Only a texture held by the record itself is freed. One reached through record->entry belongs
    // to the page tables and is left alone, as is one marked shared.
    if (record->texture != -1 && !record->shared) GR_Texture_Free(record->texture);
    delete record;
    page->rendererObject = nullptr;
}

char* ReadFileHook(const char* path, int* length) {
    *length = 0;
    uint32_t size = 0;
    uint8_t* bytes = ReadSaveOrBundle(path, &size);
    if (!bytes) return nullptr;
    // The kit takes ownership of this buffer and releases it through its own allocator, so the
    // text is copied into kit memory and the buffer just read is freed here. The extra byte holds
    // a terminating zero that is not counted in the length.
    char* out = static_cast<char*>(_spMalloc(size_t(size) + 1, __FILE__, __LINE__));
    if (out) {
        std::memcpy(out, bytes, size);
        out[size] = 0;
        *length = int(size);
    }
    MemoryManager::Free(bytes);
    return out;
}

// A null text still adds an item, so positions in the name lists keep matching the indices of the
// skeleton data.
void AppendString(CDS_List* list, const char* text) {
    RValue v{};
    ZVCreateString(&v, text ? text : "");
    list->Add(&v);
    FREE_RValue(&v);
}

void AppendNumber(CDS_List* list, double number) {
    RValue v;
    v.val = number;
    v.kind = KIND_NUMBER;
    list->Add(&v);
}

// Edge test of the slot search: negative on the inner side of a region or
// mesh triangle, positive on the inner side of a bounding polygon.
float Edge(float x0, float y0, float x1, float y1, float px, float py) {
    // Cross product of the edge and the point. For the edge (0,0) to (10,0) and the point (5,3) it
    // gives 0 * 5 - 10 * 3 = -30. A point exactly on the line gives 0, which the strict
    // comparisons of the callers count as a miss.
    return (y1 - y0) * (px - x0) - (x1 - x0) * (py - y0);
}

// Scales a colour part to a byte by truncation, so 0.5 becomes 127. Values past 1 stop at 255, and
// tint products are not clamped before this. The negated test also sends NaN to 0, which a plain c
// <= 0 would let through to the integer conversion.
uint32_t Byte(float v) {
    const float c = v * 255.0f;
    if (!(c > 0)) return 0;
    return c >= 255.0f ? 255u : uint32_t(c);
}

// The load hook of the sprite table: the skeleton header at `payload`.
CSkeletonSprite* LoadFromPayload(const DataFileView& f, uint32_t payload, const CSprite* sprite, const char** error) {
    // The length fields lie at the same offsets in the versions accepted here; what follows at
    // offset 16 depends on the version.
    const uint32_t version = f.U32(payload, "skeleton version");
    const uint32_t json = f.U32(payload + 8, "skeleton JSON length");
    const uint32_t atlas = f.U32(payload + 12, "skeleton atlas length");
    CSkeletonSprite* made = nullptr;
    // Versions 0 and 1 keep an image size, width and height at offsets 16 to 27, then from 28 the
    // JSON, the atlas text and the image, back to back.
    if (version <= 1) {
        const uint32_t size = f.U32(payload + 16, "skeleton image size");
        const uint32_t w = f.U32(payload + 20), h = f.U32(payload + 24);
        const uint64_t start = uint64_t(payload) + 28;
        // The sum is made in 64 bits, because three large 32-bit lengths could otherwise wrap to a
        // small total before the range is checked.
        f.Require(start, uint64_t(json) + atlas + size, "skeleton texts");
        made = new CSkeletonSprite(reinterpret_cast<char*>(f.base() + start), json, atlas, size, w, h);
    } else if (version <= 3) {
        // Versions 2 and 3 have a record count at offset 16 and the texts from 20. Behind the
        // texts comes one 12-byte record for each page, so 3 pages add 36 bytes.
        const uint32_t n = f.U32(payload + 16, "skeleton page record count");
        const uint64_t start = uint64_t(payload) + 20;
        f.Require(start, uint64_t(json) + atlas + uint64_t(n) * 12, "skeleton texts");
        // Each record is paired with the sprite's page entry of the same index, so more records
        // than entries is treated as damaged data. This throws, unlike the failures below, which
        // return null and set the error text.
        if (int64_t(n) > sprite->m_numTPE) throw DataFileError("skeleton page records beyond the sprite's pages");
        made = new CSkeletonSprite(reinterpret_cast<char*>(f.base() + start), json, atlas, n, sprite);
    } else {
        std::snprintf(g_kitError, sizeof g_kitError, "unsupported skeleton version %u", version);
        *error = g_kitError;
        return nullptr;
    }
    if (!made->HasData()) {
        // The JSON reader's own message is preferred, then the atlas error when no atlas was made,
        // then a general text.
        const char* why = made->m_pSkeletonJson && made->m_pSkeletonJson->error ? made->m_pSkeletonJson->error
                          : !made->m_pAtlas                                     ? spAtlas_getError()
                                                                                : "no skeleton data";
        // The message may belong to the JSON reader, which the delete below disposes of, so it is
        // copied out first.
        std::snprintf(g_kitError, sizeof g_kitError, "%s", why);
        *error = g_kitError;
        delete made;
        return nullptr;
    }
    return made;
}

void FreeSkeleton(CSkeletonSprite* s) { delete s; }

// The default animation's frames at the game's frame rate (one without animations).
int FrameCountOf(CSkeletonSprite* s) {
    if (!s || !s->m_pSkeletonData || s->m_pSkeletonData->animationsCount <= 0) return 1;
    // The frame rate is cut to a whole number before use, so 59.94 counts as 59.
    const float fps = float(int(g_GameTimer.GetFPS()));
    // Rounds to the nearest frame: 1.5 seconds at 30 frames a second gives 45.5, cut to 45. An
    // animation shorter than half a frame gives 0.
    return int(fps * s->m_pSkeletonData->animations[0]->duration + 0.5f);
}

}  // namespace

char* g_pLastSpineError = g_lastSpineError;  // the recorder's (ReportSpineError)
// When set, DrawSkeleton sets the blend states for each slot with an attachment from the slot's
// own mode, and the override flag below has no effect.
bool g_SpinePerSlotBlendmodes = false;
// Lets DrawSkeleton change the source blend for premultiplied pages, but only while the current
// states are the ones it tests for in overrideActs.
bool g_SpineOverrideDefaultBlendmode = true;

void* Spine_Malloc(size_t size, const char* file, int line) { return MemoryManager::Alloc(size, file, line, false); }
void Spine_Free(void* p) { MemoryManager::Free(p); }
void* Spine_Realloc(void* p, size_t size) { return MemoryManager::ReAlloc(p, size, __FILE__, __LINE__, true); }

// The outputs are cleared first, so a false return leaves no pixels and a size of 0 by 0. On true,
// pixels holds width * height * 4 bytes. The format is told by the leading bytes and not by a file
// name.
bool DecodeSkeletonPageImage(const uint8_t* d, uint32_t n, std::vector<uint8_t>* pixels, int* width, int* height) {
    *width = *height = 0;
    pixels->clear();
    if (!d) return false;
    // This form needs no decoder: a 16-byte header with the width at offset 4 and the height at 8,
    // followed by the pixels as they are. An image of 2 by 2 needs 16 + 16 = 32 bytes.
    if (Starts(d, n, {0x52, 0x41, 0x57, 0x20})) {
        if (n < 16) return false;
        uint32_t w = 0, h = 0;
        std::memcpy(&w, d + 4, 4);
        std::memcpy(&h, d + 8, 4);
        const uint64_t need = uint64_t(w) * h * 4;
        // The limit on each side is tested before need is used, so a product that wrapped is never
        // compared. Bytes beyond the needed ones are accepted and ignored.
        if (w == 0 || h == 0 || w > 16384 || h > 16384 || uint64_t(n) < 16 + need) return false;
        pixels->assign(d + 16, d + 16 + need);
        *width = int(w);
        *height = int(h);
        return true;
    }
    uint8_t* decoded = nullptr;
    // Starting at -1 makes a reader that leaves the size unset fail the test for a positive size.
    int w = -1, h = -1;
    // Stays null for PNG, whose release function takes no argument; the end of the function relies
    // on that to choose the right release.
    void (*release)(void*) = nullptr;
    if (Starts(d, n, {0x47, 0x49, 0x46, 0x38})) {
        decoded = ReadGIFFile(d, int(n), &w, &h, false, false);
        release = FreeGIFFile;
    } else if (Starts(d, n, {0x89, 0x50, 0x4E, 0x47})) {
        decoded = ReadPNGFile(d, int(n), &w, &h, false);
    } else if (Starts(d, n, {0x66, 0x69, 0x6F, 0x71}) || Starts(d, n, {0x32, 0x7A, 0x6F, 0x71})) {
        decoded = ReadQOIFFile(d, int(n), &w, &h, false);
        release = FreeQOIFFile;
    } else if (Starts(d, n, {0xFF, 0xD8, 0xFF})) {
        decoded = ReadJPEGFile(d, int(n), &w, &h, false);
        release = FreeJPEGFile;
    }
    // ASTC (13 AB A1 5C) and anything else: no RGBA pixels to make a texture of.
    if (!decoded) return false;
    // A bad size skips the copy but not the release below, so the reader's buffer is given back in
    // both cases.
    const bool ok = w > 0 && h > 0;
    if (ok) {
        pixels->assign(decoded, decoded + size_t(w) * size_t(h) * 4);
        *width = w;
        *height = h;
    }
    if (release)
        release(decoded);
    else
        FreePNGFile();
    return ok;
}

// Gives the values that DrawSkeleton stores in the source and destination blend states. The
// premultiplied flag matters only for the normal and additive modes, where it changes the source
// from 5 to 2; multiply, screen and unknown modes give the same pair either way.
void ConvertSpineBlend(int mode, bool premultiplied, int* source, int* destination) {
    switch (mode) {
        case SP_BLEND_MODE_NORMAL:
            *source = premultiplied ? 2 : 5;
            *destination = 6;
            return;
        case SP_BLEND_MODE_ADDITIVE:
            *source = premultiplied ? 2 : 5;
            *destination = 2;
            return;
        case SP_BLEND_MODE_MULTIPLY:
            *source = 9;
            *destination = 6;
            return;
        case SP_BLEND_MODE_SCREEN:
            *source = 2;
            *destination = 4;
            return;
        default:
            *source = 5;
            *destination = 6;
            return;
    }
}

// The page table entry wins over the record's own texture, and its id is read at each call, so a
// later change of the entry's texture is picked up. The result is -1 when the page has no record.
int SpinePageTextureId(const spAtlasPage* page) {
    if (!page || !page->rendererObject) return -1;
    const auto* record = static_cast<const SpinePageTexture*>(page->rendererObject);
    return record->entry ? record->entry->texture : record->texture;
}

// Has to run before the first atlas or skeleton is made: the kit's allocations, file reads and
// page textures go through these hooks, and memory taken from one allocator must not be released
// by another.
void SkeletonSprite_Init() {
    _spSetDebugMalloc(Spine_Malloc);
    _spSetFree(Spine_Free);
    _spSetRealloc(Spine_Realloc);
    spSetReadFileHook(ReadFileHook);
    spSetAtlasPageCallbacks(CreatePageTexture, DisposePageTexture);
    g_SkeletonSpriteHooks.load = LoadFromPayload;
    g_SkeletonSpriteHooks.free = FreeSkeleton;
    g_SkeletonSpriteHooks.frameCount = FrameCountOf;
}

// ---------------------------------------------------------------------------
// Construction.

void CSkeletonSprite::SimpleDecode(char* data, unsigned length) {
    // A running key, so that equal bytes do not scramble alike.
    uint8_t key = 0x5B;
    // The key depends only on the position and not on the data, so a second pass over the same
    // bytes would undo the first. It starts again with each call, which is why the JSON and the
    // atlas text are decoded separately.
    for (unsigned i = 0; i < length; ++i) {
        data[i] = char(uint8_t(data[i]) ^ key);
        // The cast keeps the low byte: after 0x5B comes 91 * 13 + 41 = 1224, which leaves 200, or
        // 0xC8.
        key = uint8_t(key * 13 + 0x29);
    }
}

void CSkeletonSprite::Parse(char* data, unsigned jsonLength, unsigned atlasLength, const char* dir) {
    // The game data stays as stored: each text is descrambled in a copy.
    std::string json(data, jsonLength), atlas(data + jsonLength, atlasLength);
    SimpleDecode(json.data(), jsonLength);
    SimpleDecode(atlas.data(), atlasLength);
    // The kit calls CreatePageTexture from inside this call, so the constructors fill the page
    // tables before they come here.
    m_pAtlas = spAtlas_create(atlas.data(), int(atlasLength), dir, nullptr);
    // The tables serve this one atlas. Left in force, they would be handed to the pages of the
    // next atlas loaded from a file, and the image pointer would go on pointing into the game
    // data.
    g_NumSpineTextures = 0;
    g_pSpineEmbeddedImage = nullptr;
    if (!m_pAtlas) return;
    // The reader resolves attachments to regions of this atlas, so the atlas has to outlive the
    // skeleton data; the destructor keeps that order. If reading fails, the data is null and the
    // reader holds the message that LoadFromPayload reports.
    m_pSkeletonJson = spSkeletonJson_create(m_pAtlas);
    m_pSkeletonData = spSkeletonJson_readSkeletonDataLength(m_pSkeletonJson, json.data(), int(jsonLength));
}

CSkeletonSprite::CSkeletonSprite(char* data, unsigned jsonLength, unsigned atlasLength, unsigned textureSize,
                                 unsigned width, unsigned height) {
    if (g_SpineTPageEntries.empty()) {
        g_SpineTPageEntries.resize(1);
        g_SpineTextureWidth.resize(1);
        g_SpineTextureHeight.resize(1);
        g_SpineTextureSize.resize(1);
    }
    // Without an entry, SpinePageTextureId falls back to the record's own texture, which
    // CreatePageTexture makes from the embedded image.
    g_SpineTPageEntries[0] = nullptr;
    g_SpineTextureWidth[0] = int32_t(width);
    g_SpineTextureHeight[0] = int32_t(height);
    g_SpineTextureSize[0] = int32_t(textureSize);
    // The image follows the two texts directly. Only a pointer into the caller's data is kept,
    // which is enough because Parse uses it before this constructor returns.
    g_pSpineEmbeddedImage = reinterpret_cast<const uint8_t*>(data) + jsonLength + atlasLength;
    g_SpineEmbeddedImageSize = textureSize;
    g_NumSpineTextures = 1;
    g_CurrSpineTexture = 0;
    Parse(data, jsonLength, atlasLength, "");
}

CSkeletonSprite::CSkeletonSprite(char* data, unsigned jsonLength, unsigned atlasLength, unsigned pageCount,
                                 const CSprite* sprite) {
    // The tables are kept between sprites and only grow. Entries past pageCount may be left from
    // an earlier sprite; the count set below keeps them out of use.
    if (g_SpineTPageEntries.size() < pageCount) {
        g_SpineTPageEntries.resize(pageCount);
        g_SpineTextureWidth.resize(pageCount);
        g_SpineTextureHeight.resize(pageCount);
        g_SpineTextureSize.resize(pageCount);
    }
    // With a page count of zero, CreatePageTexture treats the pages like those of a loose file and
    // looks for them by name.
    g_NumSpineTextures = int32_t(pageCount);
    g_CurrSpineTexture = 0;
    g_pSpineEmbeddedImage = nullptr;
    const uint8_t* records = reinterpret_cast<const uint8_t*>(data) + jsonLength + atlasLength;
    for (unsigned i = 0; i < pageCount; ++i) {
        uint32_t w[3];
        // The records follow texts of arbitrary length and may lie at an unaligned address, so
        // they are copied out instead of being read through an integer pointer.
        std::memcpy(w, records + size_t(i) * 12, 12);
        g_SpineTextureWidth[i] = int32_t(w[0]);
        g_SpineTextureHeight[i] = int32_t(w[1]);
        g_SpineTextureSize[i] = int32_t(w[2]);
        // An index without a page entry on the sprite, or no sprite at all, stores null, which
        // also clears what an earlier sprite left there.
        g_SpineTPageEntries[i] = sprite && int(i) < sprite->m_numTPE ? sprite->m_ppTPE[i] : nullptr;
    }
    Parse(data, jsonLength, atlasLength, "");
}

CSkeletonSprite::CSkeletonSprite(const char* path, int requestId) {
    const char* p = path ? path : "";
    const size_t len = std::strlen(p);
    size_t nameEnd = len, dirEnd = 0;  // dirEnd: one past the separator
    bool dotSeen = false;
    // Scans from the end, so the last dot ends the name and the last separator ends the folder.
    // "sprites/hero.v2.json" gives the folder "sprites/" and the name "hero.v2". Stopping at the
    // separator keeps a dot in a folder name from being taken for the extension.
    for (size_t i = len; i-- > 0;) {
        if (p[i] == '/' || p[i] == '\\') {
            dirEnd = i + 1;
            break;
        }
        if (p[i] == '.' && !dotSeen) {
            nameEnd = i;
            dotSeen = true;
        }
    }
    const std::string dir(p, dirEnd), name(p + dirEnd, nameEnd - dirEnd);
    g_NumSpineTextures = 0;
    // A negative id means that the load happens now; otherwise the request of that id carries it
    // on in the background. Neither result is passed on, since a constructor cannot return one.
    if (requestId < 0)
        LoadFromFile(name.c_str(), dir.c_str());
    else
        LoadFromFileAsync(name.c_str(), dir.c_str(), requestId);
}

bool CSkeletonSprite::LoadFromFile(const char* name, const char* dir) {
    // With the count at zero and no renderer object on the atlas, CreatePageTexture reads each
    // page image from its file while the atlas is being created.
    g_NumSpineTextures = 0;
    const std::string atlasName = std::string(dir) + name + ".atlas";
    const std::string jsonName = std::string(dir) + name + ".json";
    uint32_t atlasLength = 0, jsonLength = 0;
    uint8_t* atlasText = ReadSaveOrBundle(atlasName, &atlasLength);
    uint8_t* jsonText = ReadSaveOrBundle(jsonName, &jsonLength);
    bool ok = false;
    // Both texts are needed; with either one missing, nothing is created and the load fails.
    if (atlasText && jsonText) {
        m_pAtlas = spAtlas_create(reinterpret_cast<const char*>(atlasText), int(atlasLength), dir, nullptr);
        if (m_pAtlas) {
            if (m_pAtlas->regions)
                dbg_csol.Output("First region name: %s, x: %d, y: %d\n", m_pAtlas->regions->name, m_pAtlas->regions->x,
                                m_pAtlas->regions->y);
            if (m_pAtlas->pages)
                dbg_csol.Output("First page name: %s, size: %d, %d\n", m_pAtlas->pages->name, m_pAtlas->pages->width,
                                m_pAtlas->pages->height);
            m_pSkeletonJson = spSkeletonJson_create(m_pAtlas);
            m_pSkeletonData = spSkeletonJson_readSkeletonDataLength(
                m_pSkeletonJson, reinterpret_cast<const char*>(jsonText), int(jsonLength));
            if (m_pSkeletonData)
                dbg_csol.Output("Default skin name: %s\n",
                                m_pSkeletonData->defaultSkin && m_pSkeletonData->defaultSkin->name
                                    ? m_pSkeletonData->defaultSkin->name
                                    : "");
            else
                dbg_csol.Output("Error: %s\n", m_pSkeletonJson->error ? m_pSkeletonJson->error : "");
            ok = m_pSkeletonData != nullptr;
        } else {
            dbg_csol.Output("Error: %s\n", spAtlas_getError());
        }
    }
    // Each buffer is freed on its own, because one file may have been read while the other was
    // missing.
    if (atlasText) MemoryManager::Free(atlasText);
    if (jsonText) MemoryManager::Free(jsonText);
    return ok;
}

CSkeletonSprite::~CSkeletonSprite() {
    // The skeleton data goes before the atlas, since its attachments refer to the atlas's regions.
    if (m_pSkeletonData) spSkeletonData_dispose(m_pSkeletonData);
    if (m_pSkeletonJson) spSkeletonJson_dispose(m_pSkeletonJson);
    if (m_pClipper) spSkeletonClipping_dispose(m_pClipper);
    // Disposing of the atlas calls DisposePageTexture for its pages, and the flag is what allows
    // it to release their textures and records.
    g_bFreeingSpineSprite = true;
    if (m_pAtlas) spAtlas_dispose(m_pAtlas);
    g_bFreeingSpineSprite = false;
}

// ---------------------------------------------------------------------------
// Drawing.

void CSkeletonSprite::DrawSkeleton(spSkeleton* skeleton, float x, float y, unsigned colour, float alpha, float angle) {
    if (!skeleton) return;
    // Blending by slot takes precedence. Otherwise the override may act, which depends on the
    // states found below.
    const bool perSlot = g_SpinePerSlotBlendmodes;
    const bool override = !perSlot && g_SpineOverrideDefaultBlendmode;
    uint32_t kept[4] = {0, 0, 0, 0};
    bool overrideActs = false;
    if (perSlot || g_SpineOverrideDefaultBlendmode) {
        kept[0] = g_States.GetRenderState(eRS_SrcBlend);
        kept[1] = g_States.GetRenderState(eRS_DestBlend);
        kept[2] = g_States.GetRenderState(eRS_SrcBlendAlpha);
        kept[3] = g_States.GetRenderState(eRS_DestBlendAlpha);
        // The override acts only on this one combination of states. If the game has set another
        // blend, the premultiplied handling is left out entirely and the game's choice stays.
        overrideActs = override && kept[0] == 5 && kept[1] == 6 && kept[2] == 5 && kept[3] == 6;
    }
    // Two triangles over a region's four corners: 0, 1, 2 and 2, 3, 0.
    static const unsigned short kQuad[6] = {0, 1, 2, 2, 3, 0};
    static const spColor kNoDark = {0, 0, 0, 0};

    bool shaderChanged = false;
    // The uniform handle is looked up again only when the active shader differs from the last one
    // seen. With no shader the old handle stays, which does no harm because the uses below test
    // the shader first.
    if (g_ActiveUserShader != g_SpineCurrUserShader) {
        g_SpineCurrUserShader = g_ActiveUserShader;
        if (g_SpineCurrUserShader)
            g_SpineTintBlackUniform = Shader_Get_Uniform_Handle(g_SpineCurrUserShader, "kt_SpineTintBlackColour");
        shaderChanged = true;
    }
    // The lowest byte of the colour is red, so 0x0000FF gives full red and no green or blue.
    const float cr = float(colour & 0xFF) / 255.0f, cg = float((colour >> 8) & 0xFF) / 255.0f,
                cb = float((colour >> 16) & 0xFF) / 255.0f;
    // The sign is turned: at 90 degrees the cosine is about 0 and the sine about -1, so the point
    // (1, 0) goes to (0, -1), which is up where y grows downward.
    const double theta = double(angle) * kPi / -180.0;
    const float cs = float(std::cos(theta)), sn = float(std::sin(theta));
    bool lastPremultiplied = false;

    for (int s = 0; s < skeleton->slotsCount; ++s) {
        // Slots are taken in draw order, not in index order: this decides what lies on top, and
        // also which slots fall between the start and the end of a clip.
        spSlot* slot = skeleton->drawOrder[s];
        spAttachment* attachment = slot->attachment;
        if (!attachment) {
            // A clip can end at a slot that shows nothing, so the clipper has to hear of empty
            // slots too.
            if (m_pClipper) spSkeletonClipping_clipEnd(m_pClipper, slot);
            continue;
        }
        spColor ac = {1, 1, 1, 1};
        bool premultiplied = false;
        // Stays null for attachments other than regions and meshes; the texture lookup below then
        // gives -1 and nothing is drawn for them.
        const spAtlasRegion* region = nullptr;
        if (attachment->type == SP_ATTACHMENT_REGION) {
            auto* r = reinterpret_cast<spRegionAttachment*>(attachment);
            ac = r->color;
            region = static_cast<const spAtlasRegion*>(r->rendererObject);
        } else if (attachment->type == SP_ATTACHMENT_MESH) {
            auto* m = reinterpret_cast<spMeshAttachment*>(attachment);
            ac = m->color;
            region = static_cast<const spAtlasRegion*>(m->rendererObject);
        }
        if (region && region->page) premultiplied = region->page->pma != 0;
        // Skeleton, slot, attachment and call colours multiply together. The products stay
        // unclamped until Byte packs them.
        float r = skeleton->color.r * slot->color.r * ac.r * cr;
        float g = skeleton->color.g * slot->color.g * ac.g * cg;
        float b = skeleton->color.b * slot->color.b * ac.b * cb;
        const float a = skeleton->color.a * slot->color.a * ac.a * alpha;
        if (perSlot) {
            int src = 5, dst = 6;
            ConvertSpineBlend(int(slot->data->blendMode), premultiplied, &src, &dst);
            g_States.SetRenderState(eRS_SrcBlend, uint32_t(src));
            g_States.SetRenderState(eRS_SrcBlendAlpha, uint32_t(src));
            g_States.SetRenderState(eRS_DestBlend, uint32_t(dst));
            g_States.SetRenderState(eRS_DestBlendAlpha, uint32_t(dst));
            // The pixels of such a page already carry their alpha, so the tint has to be
            // multiplied by alpha as well, or a faded slot would come out too bright.
            if (premultiplied) r *= a, g *= a, b *= a;
        } else if (overrideActs) {
            // States are set only where the kind of page changes between slots. The starting
            // value, false, matches the states that overrideActs requires, so a skeleton without
            // premultiplied pages sets none.
            if (premultiplied != lastPremultiplied) {
                const uint32_t src = premultiplied ? 2 : 5;
                g_States.SetRenderState(eRS_SrcBlend, src);
                g_States.SetRenderState(eRS_SrcBlendAlpha, src);
                g_States.SetRenderState(eRS_DestBlend, 6);
                g_States.SetRenderState(eRS_DestBlendAlpha, 6);
                lastPremultiplied = premultiplied;
            }
            if (premultiplied) r *= a, g *= a, b *= a;
        }
        if (g_SpineCurrUserShader && g_SpineTintBlackUniform != -1) {
            const spColor* dark = slot->darkColor ? slot->darkColor : &kNoDark;
            // The dark colour is tinted by the call's colour, but the last part is the call's
            // alpha alone, without the skeleton's, slot's or attachment's.
            const float value[4] = {dark->r * cr, dark->g * cg, dark->b * cb, alpha};
            // A newly active shader has not had the value from this code yet, so it is sent even
            // when it equals the last one.
            if (shaderChanged || std::memcmp(value, g_SpineTintBlackCol, sizeof value) != 0) {
                // Vertices already batched belong to the old uniform value and have to be drawn
                // before it changes.
                Graphics::Flush();
                std::memcpy(g_SpineTintBlackCol, value, sizeof value);
                Shader_Set_Uniform_FA(g_SpineTintBlackUniform, 4, value);
                shaderChanged = false;
            }
        }

        const float* vertices = nullptr;
        const float* uvs = nullptr;
        const unsigned short* indices = nullptr;
        int vertexCount = 0, indexCount = 0;
        if (attachment->type == SP_ATTACHMENT_CLIPPING) {
            if (!m_pClipper) m_pClipper = spSkeletonClipping_create();
            spSkeletonClipping_clipStart(m_pClipper, slot, reinterpret_cast<spClippingAttachment*>(attachment));
            // Leaves before the clipEnd at the bottom of the loop: the clip has to stay in force
            // for the slots that follow. The clipper is made on first use and kept until the
            // destructor.
            continue;
        }
        if (attachment->type == SP_ATTACHMENT_REGION) {
            auto* ra = reinterpret_cast<spRegionAttachment*>(attachment);
            float* buffer = TransVerts(4);
            // Without a buffer the vertex count stays zero: the slot is not drawn, but the loop
            // still reaches its clipEnd.
            if (buffer) {
                spRegionAttachment_computeWorldVertices(ra, slot->bone, buffer, 0, 2);
                vertices = buffer;
                uvs = ra->uvs;
                indices = kQuad;
                vertexCount = 4;
                indexCount = 6;
            }
        } else if (attachment->type == SP_ATTACHMENT_MESH) {
            auto* ma = reinterpret_cast<spMeshAttachment*>(attachment);
            const int n = ma->super.worldVerticesLength;
            // The argument n counts floats while TransVerts counts pairs, so the buffer has at
            // least twice the room needed. A mesh of 10 vertices passes 20 and gets 32 pairs.
            float* buffer = TransVerts(n);
            if (buffer && n > 0) {
                spVertexAttachment_computeWorldVertices(&ma->super, slot, 0, n, buffer, 0, 2);
                vertices = buffer;
                uvs = ma->uvs;
                indices = ma->triangles;
                vertexCount = n / 2;
                indexCount = ma->trianglesCount;
            }
        }
        const int textureId = region ? SpinePageTextureId(region->page) : -1;
        RTexture* texture = textureId >= 0 && GR_Texture_Exists(textureId) ? GR_Texture_Get(textureId) : nullptr;
        // Clipping replaces the vertices, uvs and indices together, since cutting triangles makes
        // new corners. The arrays belong to the clipper and hold until its next use. A slot cut
        // away completely is left with no indices and is skipped below.
        if (m_pClipper && spSkeletonClipping_isClipping(m_pClipper) && vertexCount > 0) {
            spSkeletonClipping_clipTriangles(m_pClipper, vertices, 2 * vertexCount, indices, indexCount, uvs, 2);
            vertices = m_pClipper->clippedVertices->items;
            vertexCount = m_pClipper->clippedVertices->size / 2;
            uvs = m_pClipper->clippedUVs->items;
            indices = m_pClipper->clippedTriangles->items;
            indexCount = m_pClipper->clippedTriangles->size;
        }
        if (vertexCount > 0 && indexCount > 0 && texture) {
            // Red goes in the lowest byte and alpha in the highest, so opaque red is 0xFF0000FF.
            const uint32_t packed = Byte(r) | Byte(g) << 8 | Byte(b) << 16 | Byte(a) << 24;
            const float z = GR_Depth;
            // A mesh larger than the batch is sent in runs of whole triangles.
            int maxRun = Graphics::GetMaxDynamicVertexCount();
            // Rounded down to a multiple of three so that no triangle is split between runs: a
            // limit of 100 gives 99. A limit below three is raised to one triangle.
            maxRun = maxRun >= 3 ? maxRun - maxRun % 3 : 3;
            for (int start = 0; start < indexCount; start += maxRun) {
                const int run = std::min(maxRun, indexCount - start);
                // Vertices are sent unindexed, one for each index, at 24 bytes each: x, y, z, the
                // packed colour, u and v.
                auto* v = static_cast<float*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, texture->pTexture, 24, run));
                if (!v) break;
                for (int k = 0; k < run; ++k) {
                    const int i = indices[start + k];
                    if (i >= vertexCount) continue;  // damaged index: leave the vertex as reserved
                    const float vx = vertices[2 * i], vy = vertices[2 * i + 1];
                    float* out = v + size_t(k) * 6;
                    // Rotates about the skeleton's own origin first and then moves to the draw
                    // position; the other order would swing the skeleton around the room's origin.
                    out[0] = vx * cs - vy * sn + x;
                    out[1] = vx * sn + vy * cs + y;
                    out[2] = z;
                    // Copies the bits of the colour into the float's place; an assignment would
                    // convert the number and lose its bytes.
                    std::memcpy(&out[3], &packed, 4);
                    out[4] = uvs[2 * i];
                    out[5] = uvs[2 * i + 1];
                }
            }
        }
        // Comes after the drawing, so the slot at which a clip ends is still clipped itself.
        if (m_pClipper) spSkeletonClipping_clipEnd(m_pClipper, slot);
    }
    // Ends a clip whose end slot never came up, so that it does not carry over into the next
    // skeleton drawn with this clipper.
    if (m_pClipper) spSkeletonClipping_clipEnd2(m_pClipper);
    // With the override, the states need putting back only if the last slot left them
    // premultiplied; after an ordinary slot they already equal the kept ones. Blending by slot
    // restores them in each case.
    if (perSlot || (overrideActs && lastPremultiplied)) {
        g_States.SetRenderState(eRS_SrcBlend, kept[0]);
        g_States.SetRenderState(eRS_DestBlend, kept[1]);
        g_States.SetRenderState(eRS_SrcBlendAlpha, kept[2]);
        g_States.SetRenderState(eRS_DestBlendAlpha, kept[3]);
    }
}

void CSkeletonSprite::DrawCollisionBounds(spSkeletonBounds* bounds, float x, float y) {
    if (!bounds) return;
    auto line = [&](float x1, float y1, float x2, float y2) {
        // With a user shader active, the line goes into the batch as two vertices on the solid
        // white texture, and the shader works on them like other textured vertices. Without one,
        // the ordinary line call is enough.
        if (!g_ActiveUserShader) {
            GR_Draw_Line(x1 + x, y1 + y, x2 + x, y2 + y);
            return;
        }
        if (!g_SolidWhiteTexturePtr) return;
        auto* v = static_cast<float*>(Graphics::AllocVerts(PRIM_LINELIST, g_SolidWhiteTexturePtr->pTexture, 24, 2));
        if (!v) return;
        const uint32_t c = GR_Draw_Get_Color();
        const float pts[2][2] = {{x1 + x, y1 + y}, {x2 + x, y2 + y}};
        for (int k = 0; k < 2; ++k) {
            float* out = v + k * 6;
            out[0] = pts[k][0];
            out[1] = pts[k][1];
            out[2] = GR_Depth;
            std::memcpy(&out[3], &c, 4);
            out[4] = out[5] = 0;
        }
    };
    // The four sides of the box around the polygons. Only x and y are added to the points; a draw
    // angle has no part here.
    line(bounds->minX, bounds->minY, bounds->minX, bounds->maxY);
    line(bounds->minX, bounds->maxY, bounds->maxX, bounds->maxY);
    line(bounds->maxX, bounds->maxY, bounds->maxX, bounds->minY);
    line(bounds->maxX, bounds->minY, bounds->minX, bounds->minY);
    for (int p = 0; p < bounds->count; ++p) {
        const spPolygon* poly = bounds->polygons[p];
        if (!poly || poly->count < 2) continue;
        const float* v = poly->vertices;
        // The polygon's count is in floats. With 8 floats the loop draws from the points at 0, 2
        // and 4, and the line after it closes the outline from the last point to the first.
        for (int i = 0; i + 3 < poly->count; i += 2) line(v[i], v[i + 1], v[i + 2], v[i + 3]);
        line(v[poly->count - 2], v[poly->count - 1], v[0], v[1]);
    }
}

// ---------------------------------------------------------------------------
// Queries.

bool CSkeletonSprite::PointInMesh(spSlot* slot, float px, float py) {
    if (!slot || !slot->attachment || slot->attachment->type != SP_ATTACHMENT_MESH) return false;
    auto* mesh = reinterpret_cast<spMeshAttachment*>(slot->attachment);
    const int n = mesh->super.worldVerticesLength;
    if (n <= 0) return false;
    // Uses its own buffer instead of the shared scratch vertices, so a query does not touch what
    // the drawing code holds.
    std::vector<float> w(static_cast<size_t>(n));
    spVertexAttachment_computeWorldVertices(&mesh->super, slot, 0, n, w.data(), 0, 2);
    for (int t = 0; t + 2 < mesh->trianglesCount; t += 3) {
        const int ia = mesh->triangles[t], ib = mesh->triangles[t + 1], ic = mesh->triangles[t + 2];
        // Skips a triangle that points past the vertices: with 8 floats the highest usable index
        // is 3, since 2 * 3 + 1 = 7.
        if (2 * std::max({ia, ib, ic}) + 1 >= n) continue;
        const float ax = w[2 * ia], ay = w[2 * ia + 1], bx = w[2 * ib], by = w[2 * ib + 1], cx = w[2 * ic],
                    cy = w[2 * ic + 1];
        // The point has to lie strictly on the negative side of all three edges. A point on an
        // edge misses, and so does a triangle without area.
        if (Edge(ax, ay, bx, by, px, py) < 0 && Edge(bx, by, cx, cy, px, py) < 0 && Edge(cx, cy, ax, ay, px, py) < 0)
            return true;
    }
    return false;
}

bool CSkeletonSprite::PointInBoundingBox(spSlot* slot, float px, float py) {
    if (!slot || !slot->attachment || slot->attachment->type != SP_ATTACHMENT_BOUNDING_BOX) return false;
    auto* box = reinterpret_cast<spBoundingBoxAttachment*>(slot->attachment);
    const int n = box->super.worldVerticesLength;
    if (n < 2) return false;
    std::vector<float> w(static_cast<size_t>(n));
    spVertexAttachment_computeWorldVertices(&box->super, slot, 0, n, w.data(), 0, 2);
    // Works on the positive side, opposite to the mesh test. One edge that does not give a
    // positive value ends the search, and the negated comparison makes NaN a miss too.
    for (int i = 0; i + 3 < n; i += 2)
        if (!(Edge(w[i], w[i + 1], w[i + 2], w[i + 3], px, py) > 0)) return false;
    // The closing edge, from the last point to the first. With a single point both ends are the
    // same, the result is 0 and the test fails.
    return Edge(w[n - 2], w[n - 1], w[0], w[1], px, py) > 0;
}

void CSkeletonSprite::SlotsAtPoint(spSkeleton* skeleton, float px, float py, CDS_List* list) {
    if (!skeleton || !list) return;
    std::vector<const char*> hits;
    // Goes through the slots in draw order and collects the names of those hit.
    for (int s = 0; s < skeleton->slotsCount; ++s) {
        spSlot* slot = skeleton->drawOrder[s];
        spAttachment* a = slot->attachment;
        if (!a) continue;
        bool hit = false;
        if (a->type == SP_ATTACHMENT_REGION) {
            float c[8];
            spRegionAttachment_computeWorldVertices(reinterpret_cast<spRegionAttachment*>(a), slot->bone, c, 0, 2);
            hit = true;
            for (int k = 0; k < 4 && hit; ++k) {
                // Wraps the fourth corner round to the first. The region counts as hit only if the
                // point is strictly inside all four edges; the loop stops at the first one that
                // fails.
                const int n = (k + 1) % 4;
                hit = Edge(c[2 * k], c[2 * k + 1], c[2 * n], c[2 * n + 1], px, py) < 0;
            }
        } else if (a->type == SP_ATTACHMENT_MESH) {
            hit = PointInMesh(slot, px, py);
        } else if (a->type == SP_ATTACHMENT_BOUNDING_BOX) {
            hit = PointInBoundingBox(slot, px, py);
        }
        if (hit) hits.push_back(slot->data->name);
    }
    // Reversed, so the slot drawn last, which lies on top, comes first in the list.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) AppendString(list, *it);
}

// Names are added behind what the list already holds, in index order; without data the list is
// left as it is. The skin, bone and slot lists work the same way.
void CSkeletonSprite::GetAnimationList(CDS_List* list) const {
    if (!list || !m_pSkeletonData) return;
    for (int i = 0; i < m_pSkeletonData->animationsCount; ++i) AppendString(list, m_pSkeletonData->animations[i]->name);
}

void CSkeletonSprite::GetSkinList(CDS_List* list) const {
    if (!list || !m_pSkeletonData) return;
    for (int i = 0; i < m_pSkeletonData->skinsCount; ++i) AppendString(list, m_pSkeletonData->skins[i]->name);
}

void CSkeletonSprite::GetBoneList(CDS_List* list) const {
    if (!list || !m_pSkeletonData) return;
    for (int i = 0; i < m_pSkeletonData->bonesCount; ++i) AppendString(list, m_pSkeletonData->bones[i]->name);
}

void CSkeletonSprite::GetSlotList(CDS_List* list) const {
    if (!list || !m_pSkeletonData) return;
    for (int i = 0; i < m_pSkeletonData->slotsCount; ++i) AppendString(list, m_pSkeletonData->slots[i]->name);
}

void CSkeletonSprite::GetSlotData(CDS_List* list) const {
    if (!list || !m_pSkeletonData) return;
    for (int i = 0; i < m_pSkeletonData->slotsCount; ++i) {
        const spSlotData* slot = m_pSkeletonData->slots[i];
        // One new map for each slot. The list receives only the map's id as a plain number.
        const int map = CreateDsMap();
        AddToDsMap(map, "name", slot->name ? slot->name : "");
        AddToDsMap(map, "bone", slot->boneData && slot->boneData->name ? slot->boneData->name : "");
        AddToDsMap(map, "attachment", slot->attachmentName ? slot->attachmentName : "(none)");
        AppendNumber(list, map);
    }
}

std::vector<std::string> CSkeletonSprite::GetAttachmentsForSlot(const char* slotName) const {
    std::vector<std::string> out;
    if (!slotName || !m_pSkeletonData) return out;
    const int index = spSkeletonData_findSlotIndex(m_pSkeletonData, slotName);
    if (index < 0) return out;
    // The same attachment name may occur in several skins. The set keeps one of each and puts them
    // in sorted order, so the result does not follow the order of the skins.
    std::set<std::string> names;
    for (int s = 0; s < m_pSkeletonData->skinsCount; ++s) {
        const spSkin* skin = m_pSkeletonData->skins[s];
        for (int e = 0; e < skin->entriesCount; ++e)
            if (skin->entries[e].slotIndex == index && skin->entries[e].name) names.insert(skin->entries[e].name);
    }
    out.assign(names.begin(), names.end());
    return out;
}

int CSkeletonSprite::GetNumAtlasTextures() const {
    int n = 0;
    for (const spAtlasPage* p = m_pAtlas ? m_pAtlas->pages : nullptr; p; p = p->next) ++n;
    return n;
}

// A page number past the end falls back to the first page, as a negative one does: with two pages,
// page 5 gives the id of page 0. The result is -1 without pages or when the chosen page has no
// texture record.
int CSkeletonSprite::GetAtlasTextureID(int page) const {
    if (!m_pAtlas || !m_pAtlas->pages) return -1;
    const spAtlasPage* p = m_pAtlas->pages;
    if (page > 0) {
        const spAtlasPage* q = p;
        for (int i = 0; i < page && q; ++i) q = q->next;
        if (q) p = q;
    }
    return SpinePageTextureId(p);
}

// ---------------------------------------------------------------------------
// Loading in the background.
//
// What a background load keeps besides the request: the directory and the
// two texts, found by request id. Completions may run on the file layer's
// threads and jobs on workers; all of them work under the load manager's
// lock, which is also what the main thread holds when it destroys a
// request (and with it the skeleton), so no job ever works on a skeleton
// that is being destroyed.

namespace {

struct SkeletonLoad {
    std::string dir;
    std::string atlas, json;
    bool hasAtlas = false, hasJson = false;
    // Texts still to be accounted for. It starts at 2 and drops by one for each text, found or
    // not; at 0 the check job may go on.
    std::atomic<int> pending{0};
};

std::map<int, std::unique_ptr<SkeletonLoad>> g_skeletonLoads;  // under the load manager's lock

// Call only under the load manager's lock, and do not keep the pointer past it: a check job may
// erase the record once the lock is free.
SkeletonLoad* LoadOf(int id) {
    auto it = g_skeletonLoads.find(id);
    return it == g_skeletonLoads.end() ? nullptr : it->second.get();
}

// The id itself travels in the user pointer, not an address. A completion that arrives after its
// request is gone looks the id up, finds nothing and has no dead object to touch.
void* IdUser(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int UserId(void* user) { return int(reinterpret_cast<intptr_t>(user)); }

void StoreText(void* user, uint8_t* data, uint32_t length, bool atlas) {
    TextureLoadLock lock;
    SSpriteLoadRequest* r = TextureLoadManager::GetSpriteLoadRequest(UserId(user));
    SkeletonLoad* load = r ? LoadOf(UserId(user)) : nullptr;
    // An empty file is treated like a missing one: its flag stays false and the check job fails
    // the load.
    if (load && data && length > 0) {
        (atlas ? load->atlas : load->json).assign(reinterpret_cast<const char*>(data), length);
        (atlas ? load->hasAtlas : load->hasJson) = true;
    }
    // The buffer is owned here and freed even when the request has gone in the meantime.
    if (data) MemoryManager::Free(data);
    if (load) load->pending.fetch_sub(1);
}

// Reads one text from the save area now, from the bundle in the background,
// or counts it as read without text when it is in neither.
void StartText(const std::string& file, int id, bool atlas) {
    // The three ways out below all end in this completion, so the pending count drops once for
    // each text, whichever way it was read.
    void (*done)(uint8_t*, uint32_t, void*) = atlas ? SkeletonLoadAtlasFileFunc : SkeletonLoadJSONFileFunc;
    if (LoadSave::SaveFileExists(file)) {
        uint32_t size = 0;
        uint8_t* data = LoadSave::ReadSaveFile(file, &size);
        done(data, size, IdUser(id));
        return;
    }
    // If the background read cannot be started, the code falls through and reports the text as
    // missing; otherwise the check job would wait for it without end.
    if (LoadSave::BundleFileExists(file) && LoadSave::ReadBundleFileAsync(file, done, IdUser(id))) return;
    done(nullptr, 0, IdUser(id));
}

// False when there is no job manager or it refuses the job. Callers then have to fail the request
// themselves, since nothing else would finish it.
bool Requeue(JobFunction job, int64_t id) {
    return g_pJobMan && g_pJobMan->AddNewJob(job, nullptr, id, -1, nullptr, 0, false) != -1;
}

// Keeps the full width of the pointer, where UserId cuts to an int, because the value packs a
// request id above a page number.
int64_t PageUser(void* user) { return int64_t(reinterpret_cast<intptr_t>(user)); }

}  // namespace

bool CSkeletonSprite::LoadFromFileAsync(const char* name, const char* dir, int requestId) {
    {
        TextureLoadLock lock;
        SSpriteLoadRequest* r = TextureLoadManager::GetSpriteLoadRequest(requestId);
        if (!r) return false;
        // The constructor calls this, so the request may know the skeleton before its construction
        // is over. FixupTexturesFromAsyncRequest later insists on this same pointer.
        if (!r->m_pSkeleton) r->m_pSkeleton = this;
        auto load = std::make_unique<SkeletonLoad>();
        load->dir = dir ? dir : "";
        // Set to the full count before either read starts, so a first text that finishes at once
        // cannot make the load look complete.
        load->pending.store(2);
        g_skeletonLoads[requestId] = std::move(load);
    }
    const std::string base = std::string(dir ? dir : "") + (name ? name : "");
    StartText(base + ".atlas", requestId, true);
    StartText(base + ".json", requestId, false);
    // The check job is queued after both reads have been started, and it queues itself again for
    // as long as either is pending.
    if (!Requeue(SkeletonLoadCheckCompleteFunc, requestId)) {
        // Without the job manager the load cannot finish: it fails now.
        TextureLoadLock lock;
        if (SSpriteLoadRequest* r = TextureLoadManager::GetSpriteLoadRequest(requestId))
            r->m_State.store(eSLS_ReadFailed);
        g_skeletonLoads.erase(requestId);
    }
    return true;
}

void SkeletonLoadAtlasFileFunc(uint8_t* data, uint32_t length, void* user) { StoreText(user, data, length, true); }
void SkeletonLoadJSONFileFunc(uint8_t* data, uint32_t length, void* user) { StoreText(user, data, length, false); }

void SkeletonLoadCheckCompleteFunc(int64_t requestId) {
    TextureLoadLock lock;
    const int id = int(requestId);
    SSpriteLoadRequest* r = TextureLoadManager::GetSpriteLoadRequest(id);
    SkeletonLoad* load = LoadOf(id);
    // The request was destroyed or the load is already over: only the leftover record is dropped,
    // and no skeleton is touched.
    if (!r || !load) {
        g_skeletonLoads.erase(id);
        return;
    }
    if (load->pending.load() > 0) {
        // Waits by queueing itself again instead of blocking, which would hold the lock that the
        // completions need.
        if (!Requeue(SkeletonLoadCheckCompleteFunc, requestId)) {
            r->m_State.store(eSLS_ReadFailed);
            g_skeletonLoads.erase(id);
        }
        return;
    }
    auto* skeleton = static_cast<CSkeletonSprite*>(r->m_pSkeleton);
    if (!load->hasAtlas || !load->hasJson) {
        r->m_State.store(eSLS_ReadFailed);
    } else if (!skeleton) {
        r->m_State.store(eSLS_NothingToLoad);
    } else {
        // Passing the request as renderer object makes CreatePageTexture add each page's path to
        // it instead of reading the image here. The lock is held throughout, so the skeleton
        // cannot be destroyed during the parsing.
        skeleton->m_pAtlas = spAtlas_create(load->atlas.data(), int(load->atlas.size()), load->dir.c_str(), r);
        if (skeleton->m_pAtlas) {
            skeleton->m_pSkeletonJson = spSkeletonJson_create(skeleton->m_pAtlas);
            skeleton->m_pSkeletonData = spSkeletonJson_readSkeletonDataLength(
                skeleton->m_pSkeletonJson, load->json.data(), int(load->json.size()));
        }
        if (skeleton->m_pSkeletonData) {
            r->m_State.store(eSLS_SkeletonRead);
        } else {
            dbg_csol.Output("Error: %s\n", skeleton->m_pSkeletonJson && skeleton->m_pSkeletonJson->error
                                               ? skeleton->m_pSkeletonJson->error
                                               : spAtlas_getError());
            r->m_State.store(eSLS_ReadFailed);
        }
    }
    // Frees both texts with the record. Parsing is over by now, and on failure the error has
    // already been printed.
    g_skeletonLoads.erase(id);
}

void SkeletonLoadTextureFileFunc(uint8_t* data, uint32_t length, void* user) {
    const int64_t packed = PageUser(user);
    // The page number is in the low 16 bits and the request id above them: 196610 is 3 * 65536 +
    // 2, meaning request 3, page 2.
    const int id = int(packed >> 16), page = int(packed & 0xFFFF);
    TextureLoadLock lock;
    SSpriteLoadRequest* r = TextureLoadManager::GetSpriteLoadRequest(id);
    // With no place to put the data it is freed here, since this function owns the buffer it is
    // given.
    if (!r || !r->m_ppAtlasData || page >= r->m_NumAtlasTextures) {
        if (data) MemoryManager::Free(data);
        return;
    }
    // Stored lengths are signed 32-bit, so a longer file is refused instead of turning negative.
    // On success the buffer passes to the request and is not freed here.
    if (data && length > 0 && length <= uint32_t(INT32_MAX)) {
        r->m_ppAtlasData[page] = data;
        r->m_pAtlasLengths[page] = int32_t(length);
    } else if (data) {
        MemoryManager::Free(data);
    }
    // A page that failed counts as well: the load goes on to the end, and that page is left
    // without data for the fixup to skip.
    r->m_AtlasPending.fetch_sub(1);
}

void SkeletonLoadTextureCheckCompleteFunc(int64_t requestId) {
    TextureLoadLock lock;
    SSpriteLoadRequest* r = TextureLoadManager::GetSpriteLoadRequest(int(requestId));
    if (!r) return;
    // The same waiting scheme as for the texts: queue again while pages are pending, and fail the
    // request if that is refused.
    if (r->m_AtlasPending.load() > 0) {
        if (!Requeue(SkeletonLoadTextureCheckCompleteFunc, requestId)) r->m_State.store(eSLS_ReadFailed);
        return;
    }
    // Page files are decoded on the main thread when their textures are made.
    r->m_State.store(eSLS_Ready);
}

bool CSkeletonSprite::FixupTexturesFromAsyncRequest(int requestId) {
    TextureLoadLock lock;
    SSpriteLoadRequest* r = TextureLoadManager::GetSpriteLoadRequest(requestId);
    // The atlas still pointing at this request shows that the fixup has not been done. It is
    // cleared below, so a second call returns false and makes no second set of textures.
    if (!r || r->m_pSkeleton != this || !m_pAtlas || m_pAtlas->rendererObject != r) return false;
    int i = 0;
    // The paths were listed in the order in which the kit created the pages, so the entry at i
    // belongs to the page at i.
    for (spAtlasPage* page = m_pAtlas->pages; page && i < r->m_NumAtlasTextures; page = page->next, ++i) {
        // A page without data keeps the size from the atlas text and gets no texture; the others
        // are still made.
        if (!r->m_ppAtlasData || !r->m_ppAtlasData[i]) continue;
        PageFromImage(page, r->m_ppAtlasData[i], uint32_t(r->m_pAtlasLengths[i]));
    }
    // The request does not live as long as the atlas, so its pointer must not stay behind.
    m_pAtlas->rendererObject = nullptr;
    // The page sizes are known only now: the regions' uvs follow them.
    for (spAtlasRegion* region = m_pAtlas->regions; region; region = region->next) {
        const spAtlasPage* owner = region->page;
        // A page of unknown size divides by 1, which avoids a division by zero.
        const float w = owner->width > 0 ? float(owner->width) : 1.0f;
        const float h = owner->height > 0 ? float(owner->height) : 1.0f;
        // A rotated region lies on its side in the page: one 30 wide and 10 high covers 10 across
        // and 30 down.
        const int across = region->rotate ? region->height : region->width;
        const int down = region->rotate ? region->width : region->height;
        // Pixels over page size: x 64 on a page 256 wide gives 0.25.
        region->u = float(region->x) / w;
        region->v = float(region->y) / h;
        region->u2 = float(region->x + across) / w;
        region->v2 = float(region->y + down) / h;
    }
    // And the attachments' uvs, which were taken from the regions when the
    // skeleton was read.
    for (int s = 0; m_pSkeletonData && s < m_pSkeletonData->skinsCount; ++s) {
        const spSkin* skin = m_pSkeletonData->skins[s];
        for (int e = 0; e < skin->entriesCount; ++e) {
            spAttachment* a = skin->entries[e].attachment;
            if (a && a->type == SP_ATTACHMENT_REGION) {
                auto* ra = reinterpret_cast<spRegionAttachment*>(a);
                const auto* region = static_cast<const spAtlasRegion*>(ra->rendererObject);
                // The attachment holds uvs of its own, so the new region values have to be written
                // into it; changing the region alone would leave the old ones in the drawing.
                if (region) spRegionAttachment_setUVs(ra, region->u, region->v, region->u2, region->v2, region->rotate);
            } else if (a && a->type == SP_ATTACHMENT_MESH) {
                auto* mesh = reinterpret_cast<spMeshAttachment*>(a);
                const auto* region = static_cast<const spAtlasRegion*>(mesh->rendererObject);
                // Leaves out a mesh without a region or uv arrays and goes on to the next entry.
                if (!region || !mesh->regionUVs || !mesh->uvs) continue;
                const float du = region->u2 - region->u, dv = region->v2 - region->v;
                for (int i = 0; i + 1 < mesh->super.worldVerticesLength; i += 2) {
                    const float u = mesh->regionUVs[i], v = mesh->regionUVs[i + 1];
                    // regionUVs are fractions within the region. With u from 0.25 to 0.5, a
                    // fraction of 0.5 becomes 0.25 + 0.5 * 0.25 = 0.375. For a rotated region the
                    // axes change places and the fraction u runs backwards along v, so the corner
                    // (0, 0) lands at u, v2.
                    mesh->uvs[i] = region->rotate ? region->u + v * du : region->u + u * du;
                    mesh->uvs[i + 1] = region->rotate ? region->v + (1 - u) * dv : region->v + v * dv;
                }
            }
        }
    }
    return true;
}
