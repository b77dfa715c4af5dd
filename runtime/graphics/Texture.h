// The texture slots: every texture above the back end is named by an integer
// id, the index of a slot in one table. A slot owns a back-end Texture or,
// while its own is not in memory, borrows another slot's as a placeholder.
#pragma once

#include <cstdint>

struct Texture;
class CBitmap32;
class IBitmap;

struct RTexture {
    Texture* pTexture = nullptr;  // back-end texture; null when not in memory
    int16_t width = 0;            // the slot's size in pixels (the size asked for)
    int16_t height = 0;
    float texelW = 0.0f;  // 1 / the back-end texture's width
    float texelH = 0.0f;
    int16_t textureWidth = 0;  // the back-end texture's size (after clamping or decoding)
    int16_t textureHeight = 0;
    int32_t mipCount = 0;    // mip levels the game data asks for (0 for none)
    int32_t listIndex = -1;  // position in the data file's texture list; -1 run time, -2 run-time group page
    int32_t fileIndex = 0;   // the texture's number among its group's files
    int32_t groupIndex = -1;
    int32_t loadError = 0;  // -1 after a failed load
    uint8_t inUse = 0;
    uint8_t placeholder = 0;    // pTexture is borrowed from another slot, not owned
    uint8_t internalGroup = 0;  // its group loads on demand even with automatic loading off
};

// Texture formats (shared with surfaces and the back end).
enum eTextureFormat : int32_t {
    eTextureFormat_DXT = 5,
    eTextureFormat_A8R8G8B8 = 6,
    eTextureFormat_Depth16 = 7,
    eTextureFormat_Depth24 = 8,
    eTextureFormat_R16F = 9,
    eTextureFormat_R32F = 10,
    eTextureFormat_A4R4G4B4 = 11,
    eTextureFormat_R8 = 12,
    eTextureFormat_R8G8 = 13,
    eTextureFormat_RGBA16F = 14,
    eTextureFormat_RGBA32F = 15,
};

// The name scripts see for a format ("surface_unknown" for the unnamed ones).
const char* TextureFormat_Name(int format);

int AllocTexture();
// blueFirst: an 8-bit colour target stored in the window's channel order
// where the device allows it (the texture's TEX_BLUE_FIRST says whether).
int GR_Texture_Create_Empty(int width, int height, bool renderTarget, bool special, int format, bool blueFirst = false);
int GR_Texture_Create_From_File(const void* data, int length);
// The game data's form: null bytes make a 1 x 1 slot without a texture (an external file).
int GR_Texture_Create(const void* data, int size, bool unused, bool scalable);
int GR_Texture_Add(Texture* texture, int width, int height);
int GR_Texture_Create_And_Fill(int width, int height, const void* bytes, int length, int format, int flags);
// From a bitmap's 32-bit pixels (format 6); -1 for no bitmap or an empty one.
int GR_Texture_Create_Direct(CBitmap32* bitmap);
// The platform bitmap converted to 32 bits with the two conversion choices,
// then as GR_Texture_Create_Direct; -1 for no bitmap.
int GR_Texture_Create_Bitmap(IBitmap* bitmap, bool removeBackground, bool smooth);
// Pixels white with each byte as alpha; -1 on failure.
int GR_Texture_Create_Bytes(int width, int height, const uint8_t* bytes);
bool GR_Texture_Fill(int id, const uint32_t* pixels, int format);
bool GR_Texture_Is_Format_Supported(int format);
bool GR_Texture_Exists(int id, bool acceptUnloaded = false, bool forceLoad = false, bool synchronous = false,
                       bool viaGroup = true);
RTexture* GR_Texture_Get(int id, bool acceptUnloaded = false, bool forceLoad = false, bool synchronous = false,
                         bool viaGroup = true);
RTexture* GR_Texture_Get_NoLoad(int id);
void GR_Texture_Free(int id);
// The share of the back-end texture the slot covers; the value may also be the
// address of a page entry the runtime registered. 1 when nothing is found.
float GR_Texture_Get_Width(int64_t idOrEntry);
float GR_Texture_Get_Height(int64_t idOrEntry);
void GR_Texture_Preload(int id);
void GR_Texture_Set_Priority(int id, int priority);
void GR_Texture_Set(int id);
Texture* GR_Texture_Get_Surface(int id);
void GR_Texture_Init();
// Frees every slot and empties the table; the white texture and the surface
// table's entries go with it.
void GR_Texture_End();
int GR_Texture_Count();
void FINALIZE_Graphics_Texture();

// Picture generations: one counter, shared by the texture slots and the
// sprites, that only ever moves forward. Whatever keeps a picture painted
// from a texture or a sprite compares the generation it painted at with the
// current one instead of painting again every frame.
// A new generation, larger than every one handed out before (any thread).
uint64_t PictureGeneration_Next();
// The generation of the last change to the pixels any texture slot shows:
// a texture loaded, filled, flushed or freed, or a placeholder lent to a
// slot whose own texture is not in memory yet.
uint64_t Texture_PixelGeneration();
void Texture_PixelsChanged();

// Whether textures load on demand (off: only internal groups load).
extern bool g_TextureAutoLoad;

// Texture page entries the runtime holds (the data file's, sprites', fonts',
// run-time groups'): only a registered address is ever read as an entry. The
// texture id is the 16-bit field at kPageEntryTextureOffset.
constexpr int kPageEntryTextureOffset = 20;
// The entry's place on its page and its trimmed size (16-bit fields).
constexpr int kPageEntryXOffset = 0;
constexpr int kPageEntryYOffset = 2;
constexpr int kPageEntryCropWidthOffset = 12;
constexpr int kPageEntryCropHeightOffset = 14;
void TexturePageEntry_Register(const void* entry);
void TexturePageEntry_Unregister(const void* entry);
bool TexturePageEntry_IsKnown(const void* entry);
// The texture id of a registered entry, -1 for anything else.
int TexturePageEntry_TextureId(int64_t address);

// Registration from the layers above: the texture id of the placeholder
// sprite's first frame (-1 for none), and a loader that brings a slot's
// texture in, through its group when viaGroup (true when it counts as loaded).
using TexturePlaceholderSource = int (*)();
void Texture_SetPlaceholderSource(TexturePlaceholderSource source);
using TextureLoader = bool (*)(int id, bool synchronous, bool viaGroup);
void Texture_SetLoader(TextureLoader loader);

// Embedded images: the fallback texture is the first whose name contains "fallbacktexture".
void EmbeddedImage_Add(const char* name, const void* pageEntry);
void EmbeddedImage_Clear();
extern const void* g_pFallbackTexture;  // its page entry, or null
void SetupFallbackTexture();

// The application surface (0xFEEEDEAD until room drawing makes it; kept by the surfaces).
extern int g_ApplicationSurface;
