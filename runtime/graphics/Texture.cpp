// The texture slots.
#include "runtime/graphics/Texture.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLTexture.h"

// While false, a query without forceLoad on a slot without internalGroup only reports the slot's
// state and never calls the loader.
bool g_TextureAutoLoad = true;
// Address of a page entry, not of a texture; it must be registered, or it resolves to slot -1 and
// no fallback is found.
const void* g_pFallbackTexture = nullptr;

namespace {

// A slot id is an index here. Each record has its own allocation, so RTexture pointers handed out
// stay valid when the vector grows.
std::vector<std::unique_ptr<RTexture>> tex_textures;
// Addresses accepted as page entries; membership is tested before an address is ever read through.
std::unordered_set<const void*> s_pageEntries;
TexturePlaceholderSource s_placeholderSource = nullptr;
TextureLoader s_loader = nullptr;

struct EmbeddedImage {
    std::string name;
    const void* entry;
};
std::vector<EmbeddedImage> s_embedded;

// Every slot below this one is in use, so the search for the lowest free
// slot starts here instead of at 0 (tens of thousands of surfaces made one
// after another would otherwise each pass all the others).
int s_firstMaybeFree = 0;

std::atomic<uint64_t> s_pictureGeneration{0};
std::atomic<uint64_t> s_texturePixelGeneration{0};

int Count() { return static_cast<int>(tex_textures.size()); }

RTexture* InUse(int id) {
    if (id < 0 || id >= Count()) return nullptr;
    RTexture* t = tex_textures[static_cast<size_t>(id)].get();
    return t->inUse ? t : nullptr;
}

// A placeholder's pTexture belongs to another slot, so it doesn't count as loaded and the slot can
// still get its own.
bool Loaded(const RTexture* t) { return t->pTexture && !t->placeholder; }

// Links a back-end texture to a fresh slot; the stored sizes are the slot's
// own (asked for) and the texture's.
int Attach(int id, Texture* texture, int width, int height, int texWidth, int texHeight) {
    RTexture* t = tex_textures[static_cast<size_t>(id)].get();
    t->pTexture = texture;
    // The back pointer lets the back-end texture name its slot; id must come from AllocTexture, as
    // no range is checked here.
    if (texture) texture->slot = id;
    t->inUse = 1;
    t->placeholder = 0;
    t->width = static_cast<int16_t>(width);
    t->height = static_cast<int16_t>(height);
    t->textureWidth = static_cast<int16_t>(texWidth);
    t->textureHeight = static_cast<int16_t>(texHeight);
    // Size of one texel in texture coordinates: a 256 wide texture gives 1/256. A zero size gives
    // 1 instead of dividing by zero.
    t->texelW = texWidth > 0 ? 1.0f / static_cast<float>(texWidth) : 1.0f;
    t->texelH = texHeight > 0 ? 1.0f / static_cast<float>(texHeight) : 1.0f;
    return id;
}

void FreeSlot(RTexture* t) {
    Texture_PixelsChanged();
    // A borrowed placeholder texture is left alone, since the slot that owns it frees it; freeing
    // it here too would free it twice.
    if (t->pTexture && !t->placeholder) {
        Graphics::FreeTexture(t->pTexture);
        t->pTexture = nullptr;
    }
    TextureGroupInfo_MarkNotLoaded(t->groupIndex);
    // With a listIndex other than -1 the slot stays in use after its texture is gone, so
    // AllocTexture can't hand its id to another texture.
    if (t->listIndex == -1) t->inUse = 0;
}

// The slot behind a value that is an id or the address of a registered page entry.
int ResolveId(int64_t value) {
    // Values below the slot count are always ids. With 10 slots, 9 is slot 9, while 10 is looked
    // up as an address and gives -1 unless registered.
    if (value >= 0 && value < Count()) return static_cast<int>(value);
    return TexturePageEntry_TextureId(value);
}

}  // namespace

const char* TextureFormat_Name(int format) {
    switch (format) {
        case 6:
            return "surface_rgba8unorm";
        case 9:
            return "surface_r16float";
        case 10:
            return "surface_r32float";
        case 11:
            return "surface_rgba4unorm";
        case 12:
            return "surface_r8unorm";
        case 13:
            return "surface_rg8unorm";
        case 14:
            return "surface_rgba16float";
        case 15:
            return "surface_rgba32float";
        default:
            return "surface_unknown";
    }
}

int AllocTexture() {
    // With slots 0 to 4 and only 2 free, the hint is 2: slot 2 is taken and the hint becomes 3.
    // The next call passes 3 and 4 and appends slot 5.
    int id = s_firstMaybeFree < Count() ? s_firstMaybeFree : Count();
    while (id < Count() && tex_textures[static_cast<size_t>(id)]->inUse) ++id;
    if (id == Count()) tex_textures.push_back(std::make_unique<RTexture>());
    s_firstMaybeFree = id + 1;  // every caller puts the slot in use at once
    // A reused slot starts from a default record, so no group, list index or size of its former
    // texture carries over.
    RTexture* t = tex_textures[static_cast<size_t>(id)].get();
    *t = RTexture{};
    return id;
}

int GR_Texture_Create_Empty(int width, int height, bool renderTarget, bool special, int format, bool blueFirst) {
    const int id = AllocTexture();
    int flags =
        renderTarget
            ? (TEXCREATE_RENDER_TARGET | (special ? TEXCREATE_SPECIAL : 0) | (blueFirst ? TEXCREATE_BLUE_FIRST : 0))
            : 0;
    // Formats 7 and 8 are the depth formats; they get the depth flag even when the texture is no
    // render target.
    if (format == 7 || format == 8) flags |= TEXCREATE_DEPTH;
    Texture* tex = Graphics::CreateTexture(width, height, 0, flags, format);
    // The back end may pick another size than asked for, so both are kept. On null the slot is
    // still taken and its id returned.
    return Attach(id, tex, width, height, tex ? tex->width : width, tex ? tex->height : height);
}

int GR_Texture_Create_From_File(const void* data, int length) {
    const int id = AllocTexture();
    ImageInfo info{};
    Texture* tex = Graphics::CreateTextureFromFile(data, length, &info, 6, false);
    return Attach(id, tex, info.width, info.height, info.width, info.height);
}

int GR_Texture_Create(const void* data, int size, bool, bool scalable) {
    const int id = AllocTexture();
    // Without data the slot is only reserved: 1x1 with no texture, so it reads as not loaded and a
    // later GR_Texture_Get goes to the loader.
    if (!data) return Attach(id, nullptr, 1, 1, 1, 1);
    ImageInfo info{};
    Texture* tex = Graphics::CreateTextureFromFile(data, size, &info, 6, scalable);
    return Attach(id, tex, info.width, info.height, info.width, info.height);
}

int GR_Texture_Add(Texture* texture, int width, int height) {
    // The slot takes over the texture: freeing the slot passes it to Graphics::FreeTexture.
    return Attach(AllocTexture(), texture, width, height, width, height);
}

int GR_Texture_Create_And_Fill(int width, int height, const void* bytes, int length, int format, int flags) {
    // 64-bit: a script's width and height must not wrap into a match.
    const int64_t raw = int64_t(width) * int64_t(height) * TextureFormatBytes(format);
    // The length decides how the bytes are read: for 64x64 in format 6, 16384 bytes are raw pixels
    // and any other length goes to the image file decoder. In 32 bits, 65536 x 65536 would wrap to
    // 0 and match an empty buffer.
    if ((flags & TEXCREATE_NO_STORAGE) != 0 || int64_t(length) == raw) {
        const int id = AllocTexture();
        ImageInfo info{};
        Texture* tex = Graphics::CreateTextureFromData(bytes, length, width, height, &info, format, flags);
        return Attach(id, tex, width, height, tex ? tex->width : width, tex ? tex->height : height);
    }
    const int id = AllocTexture();
    ImageInfo info{};
    Texture* tex = Graphics::CreateTextureFromFile(bytes, length, &info, 6, false);
    return Attach(id, tex, width, height, info.width, info.height);
}

int GR_Texture_Create_Direct(CBitmap32* bitmap) {
    if (!bitmap) return -1;
    const CBitmap32::PixelData* data = bitmap->GetData();
    // Format 6 takes 4 bytes a pixel, so this length equals the raw size
    // GR_Texture_Create_And_Fill computes and the pixels aren't taken for an image file.
    const int64_t length = int64_t(bitmap->GetWidth()) * bitmap->GetHeight() * 4;
    // An invalid or empty bitmap has no pixels to make a texture of.
    if (!bitmap->IsValid() || !data->pixels || length <= 0 || length > INT32_MAX) return -1;
    return GR_Texture_Create_And_Fill(bitmap->GetWidth(), bitmap->GetHeight(), data->pixels, static_cast<int>(length),
                                      6, 0);
}

int GR_Texture_Create_Bitmap(IBitmap* bitmap, bool removeBackground, bool smooth) {
    if (!bitmap) return -1;
    CBitmap32 converted(bitmap, removeBackground, smooth);
    return GR_Texture_Create_Direct(&converted);
}

int GR_Texture_Create_Bytes(int width, int height, const uint8_t* bytes) {
    if (width <= 0 || height <= 0 || !bytes) return -1;
    const int64_t count = int64_t(width) * int64_t(height);
    // Keeps the byte length within the int that CopySurface takes: 23170 x 23170 still fits, 23171
    // x 23171 doesn't.
    if (count * 4 > INT32_MAX) return -1;
    std::vector<uint32_t> pixels(static_cast<size_t>(count));
    // Each byte becomes the alpha of a white pixel: 0x80 gives 0x80FFFFFF.
    for (int64_t i = 0; i < count; ++i) pixels[size_t(i)] = 0x00FFFFFFu | uint32_t(bytes[i]) << 24;
    const int id = GR_Texture_Create_Empty(width, height, false, false, 6);
    RTexture* t = GR_Texture_Get(id, false, true, true, true);
    // When creation failed, GR_Texture_Get may lend a placeholder; copying into that would
    // overwrite another slot's pixels.
    if (!t || t->placeholder ||
        !Graphics::CopySurface(t->pTexture, 0, width, height, pixels.data(), static_cast<int>(count * 4), 6)) {
        // Gives the slot back, so a failed call uses up no id.
        GR_Texture_Free(id);
        return -1;
    }
    return id;
}

bool GR_Texture_Fill(int id, const uint32_t* pixels, int format) {
    RTexture* t = GR_Texture_Get(id, false, true, true, true);
    if (!t || t->placeholder || !t->pTexture || !pixels) return false;
    // The caller must supply the slot's full width x height in the given format; the size is the
    // one asked for, not the back-end texture's.
    const int64_t length = int64_t(t->width) * t->height * TextureFormatBytes(format);
    Texture_PixelsChanged();
    return Graphics::CopySurface(t->pTexture, 0, t->width, t->height, pixels, static_cast<int>(length), format);
}

bool GR_Texture_Is_Format_Supported(int format) {
    switch (format) {
        case 6:
        case 11:
            return true;
        case 9:
            // Formats with fewer than four channels need two capabilities, the number type and the
            // narrow layout; 14 and 15 need only the type.
            return g_SupportHalfFloatSurfs && g_SupportSubFourChannelHalfFloatSurfs;
        case 10:
            return g_SupportFloatSurfs && g_SupportSubFourChannelFloatSurfs;
        case 12:
        case 13:
            return g_SupportSubFourChannelIntSurfs != 0;
        case 14:
            return g_SupportHalfFloatSurfs != 0;
        case 15:
            return g_SupportFloatSurfs != 0;
        default:
            return false;
    }
}

bool GR_Texture_Exists(int id, bool acceptUnloaded, bool forceLoad, bool synchronous, bool viaGroup) {
    RTexture* t = InUse(id);
    if (!t) return false;
    const bool loaded = Loaded(t);
    // The early way out: nothing may be loaded here, so the answer is the present state, or true
    // when the caller accepts an unloaded slot.
    if (!forceLoad && !t->internalGroup && !g_TextureAutoLoad) return acceptUnloaded || loaded;
    if (loaded) return true;
    // Group requests and the load queue belong to the load manager, reached
    // through the loader it installs.
    const bool now = s_loader ? s_loader(id, synchronous, viaGroup) : false;
    // The slot is looked at again because the loader may have filled it even when it returned
    // false.
    return acceptUnloaded || now || Loaded(t);
}

RTexture* GR_Texture_Get(int id, bool acceptUnloaded, bool forceLoad, bool synchronous, bool viaGroup) {
    RTexture* t = InUse(id);
    if (!t) return nullptr;
    // A loaded texture exists however it is asked for: the common case of
    // every draw is answered without a second look-up of the slot.
    if (Loaded(t)) return t;
    // With acceptUnloaded the slot comes back even when nothing was loaded, so such callers must
    // expect a null pTexture.
    if (GR_Texture_Exists(id, acceptUnloaded, forceLoad, synchronous, viaGroup)) return t;
    Texture* found = nullptr;
    const int sprite = s_placeholderSource ? s_placeholderSource() : -1;
    // The slot can't stand in for itself. An unloaded sprite is accepted here, but its null
    // texture leaves found empty and the fallback is tried next.
    if (sprite >= 0 && sprite != id && GR_Texture_Exists(sprite, true, true, false, false)) {
        RTexture* p = InUse(sprite);
        if (p && !p->placeholder) found = p->pTexture;
    }
    if (!found && g_pFallbackTexture) {
        const int fb = TexturePageEntry_TextureId(reinterpret_cast<intptr_t>(g_pFallbackTexture));
        if (fb == id || !GR_Texture_Exists(fb, false, true, false, false)) return nullptr;
        RTexture* p = InUse(fb);
        // Borrowing from a slot that itself borrows is refused, so a placeholder always points at
        // a texture its source slot owns.
        if (!p || p->placeholder) return nullptr;
        found = p->pTexture;
    }
    if (!found) return nullptr;
    t->pTexture = found;
    // Marks the texture as borrowed: FreeSlot won't free it, and the next GR_Texture_Get asks
    // GR_Texture_Exists again, so the real texture can replace it.
    t->placeholder = 1;
    Texture_PixelsChanged();
    return t;
}

RTexture* GR_Texture_Get_NoLoad(int id) { return InUse(id); }

void GR_Texture_Free(int id) {
    if (id < 0 || id >= Count()) return;
    FreeSlot(tex_textures[static_cast<size_t>(id)].get());
    // Lowering the hint keeps the rule that every slot below it is in use; a slot held by its
    // listIndex isn't free and leaves the hint alone.
    if (!tex_textures[static_cast<size_t>(id)]->inUse && id < s_firstMaybeFree) s_firstMaybeFree = id;
}

float GR_Texture_Get_Width(int64_t idOrEntry) {
    if (idOrEntry == -1) return 1.0f;
    RTexture* t = GR_Texture_Get(ResolveId(idOrEntry), true);
    // The share of the texture the image covers: 100 pixels wide in a 128 wide texture gives
    // 100/128 = 0.78125. -1 and unknown slots give 1.
    return t ? float(t->width) * t->texelW : 1.0f;
}

float GR_Texture_Get_Height(int64_t idOrEntry) {
    if (idOrEntry == -1) return 1.0f;
    RTexture* t = GR_Texture_Get(ResolveId(idOrEntry), true);
    return t ? float(t->height) * t->texelH : 1.0f;
}

void GR_Texture_Preload(int id) {
    // The first query goes through the group without forcing a load; only when it succeeds does
    // the forced GR_Texture_Get follow.
    if (!GR_Texture_Exists(id, false, false, false, true)) return;
    RTexture* t = GR_Texture_Get(id, false, true);
    if (t) Graphics::PreLoadTexture(t->pTexture);
}

void GR_Texture_Set_Priority(int id, int priority) {
    RTexture* t = GR_Texture_Get(id);
    if (t) Graphics::SetTexturePriority(t->pTexture, priority);
}

void GR_Texture_Set(int id) {
    RTexture* t = GR_Texture_Get(id);
    // An id without a texture sets null on the stage, so the texture set before doesn't stay in
    // use.
    Graphics::SetTexture(g_DefaultTextureStage, t ? t->pTexture : nullptr);
}

Texture* GR_Texture_Get_Surface(int id) {
    RTexture* t = GR_Texture_Get(id);
    // A placeholder reports null, so callers that want the slot's own pixels never get another
    // slot's texture.
    return t && !t->placeholder ? t->pTexture : nullptr;
}

void GR_Texture_Init() {
    // Only drops the records; handing textures back to the back end is left to GR_Texture_End.
    tex_textures.clear();
    s_firstMaybeFree = 0;
    s_pageEntries.clear();
}

void GR_Texture_End() {
    // Every slot's own texture must be freed before the records go, since the table holds the only
    // list of them.
    for (auto& t : tex_textures) FreeSlot(t.get());
    tex_textures.clear();
    s_firstMaybeFree = 0;
    s_pageEntries.clear();
    // The surfaces' slots went with the table: an entry kept would name slot
    // ids that later textures take, and free those with the surface.
    Surfaces_ForgetAll();
    // Its slot is gone: the next start-up must make it again, not keep a dangling record.
    g_SolidWhiteTexture = -1;
    g_SolidWhiteTexturePtr = nullptr;
}

int GR_Texture_Count() { return Count(); }

void FINALIZE_Graphics_Texture() { GR_Texture_End(); }

void TexturePageEntry_Register(const void* entry) {
    if (entry) s_pageEntries.insert(entry);
}
void TexturePageEntry_Unregister(const void* entry) { s_pageEntries.erase(entry); }
bool TexturePageEntry_IsKnown(const void* entry) { return s_pageEntries.count(entry) != 0; }

// Unregistered addresses give -1 without being read, which lets ResolveId pass on any number a
// caller supplies.
int TexturePageEntry_TextureId(int64_t address) {
    const void* entry = reinterpret_cast<const void*>(static_cast<intptr_t>(address));
    if (!TexturePageEntry_IsKnown(entry)) return -1;
    int16_t id = 0;
    // Copies the 16-bit id byte by byte, so the field needs no particular alignment or type behind
    // the address.
    std::memcpy(&id, static_cast<const uint8_t*>(entry) + kPageEntryTextureOffset, sizeof id);
    return id;
}

void Texture_SetPlaceholderSource(TexturePlaceholderSource source) { s_placeholderSource = source; }
void Texture_SetLoader(TextureLoader loader) { s_loader = loader; }

void EmbeddedImage_Add(const char* name, const void* pageEntry) { s_embedded.push_back({name ? name : "", pageEntry}); }
void EmbeddedImage_Clear() {
    s_embedded.clear();
    // The fallback points at an entry from this list, so it is dropped along with it.
    g_pFallbackTexture = nullptr;
}

// The first image whose name contains the word wins, in the order added; without a match the
// fallback stays null.
void SetupFallbackTexture() {
    g_pFallbackTexture = nullptr;
    for (const EmbeddedImage& e : s_embedded)
        if (e.name.find("fallbacktexture") != std::string::npos) {
            g_pFallbackTexture = e.entry;
            return;
        }
}

// The first call returns 1, so 0 can stand for no generation yet; the atomic add gives concurrent
// callers different numbers.
uint64_t PictureGeneration_Next() { return s_pictureGeneration.fetch_add(1) + 1; }

uint64_t Texture_PixelGeneration() { return s_texturePixelGeneration.load(std::memory_order_relaxed); }

// Takes its number from the shared picture counter, so values may skip: after picture generations
// 1 and 2, a pixel change stores 3. Compare for equality, not for steps of one.
void Texture_PixelsChanged() { s_texturePixelGeneration.store(PictureGeneration_Next(), std::memory_order_relaxed); }
