// The back end's textures: a Texture record keeps its encoded image or a CPU
// copy of its pixels, and its OpenGL texture is made on first use, dropped by
// a flush and re-made when a stage's mip mode asks for another mip chain.
#pragma once

#include <cstdint>

// Flags of a texture record.
enum eTextureRecordFlags : uint32_t {
    TEX_NO_SCALE = 0x2,          // decoded without the texture scale
    TEX_NPOT = 0x4,              // a side is not a power of two
    TEX_WANTS_MIPS = 0x10,       // the game data gave a mip count
    TEX_MIPS_GENERATED = 0x20,   // a generated mip chain is on the device
    TEX_FROM_PIXELS = 0x40,      // uploaded as 8-bit RGBA from decoded or CPU pixels
    TEX_READY = 0x80,            // uploaded to the device
    TEX_DEPTH = 0x200,           // depth texture
    TEX_OWN_MIPS = 0x400,        // the image carries its own mip chain (DDS)
    TEX_DECODE_FAILED = 0x1000,  // its image could not be decoded; not retried until flushed
    TEX_BLUE_FIRST = 0x2000,     // a colour target stored in the window's channel order (blue first)
};

// Creation flags of Graphics::CreateTexture.
enum eTextureFlags : int {
    TEXCREATE_RENDER_TARGET = 2,
    TEXCREATE_DEPTH = 4,
    TEXCREATE_SPECIAL = 8,
    // An 8-bit colour target stored blue first, as the window is, where the
    // device allows it (desktop OpenGL); TEX_BLUE_FIRST then marks it.
    TEXCREATE_BLUE_FIRST = 0x10,
    TEXCREATE_NO_STORAGE = 0x80,
};

struct Texture {
    int32_t format = 6;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipCount = 0;
    int32_t slot = -1;  // the RTexture slot using it
    uint32_t flags = 0;
    int32_t texture = -1;            // OpenGL texture name
    int32_t framebuffer = -1;        // OpenGL framebuffer name (render targets)
    int32_t depthBuffer = -1;        // depth renderbuffer name
    uint8_t* pixelBlock = nullptr;   // owned CPU copy, width x height x bytes per pixel
    uint8_t* pixels = nullptr;       // read and written through this (the same block)
    const uint8_t* image = nullptr;  // encoded image
    int32_t imageLength = 0;
    // The list of every texture (ms_pFirst), linked both ways so that
    // freeing one of tens of thousands does not search for it.
    Texture* next = nullptr;
    Texture* prev = nullptr;
    int32_t stencilBuffer = -1;
    // A render target's: the depth record whose objects a set last attached
    // to its framebuffer (null for none). A reset binds a framebuffer again
    // as it is, so this may be another surface's depth. Only compared, never
    // read through: the record it names may be gone.
    const Texture* attachedDepth = nullptr;
    // The sampler values last sent for it (-1 unset).
    int32_t magFilter = -1, minFilter = -1, mipFilter = -1, wrapU = -1, wrapV = -1;
    float minLod = -1.0f, maxLod = -1.0f, lodBias = -1.0f;
    int32_t anisotropy = -1;
    uint8_t settingsDirty = 1;
    // The stage whose values it took at settingsUpdateId: the same texture
    // bound on another stage takes that stage's values, even when none changed.
    int8_t settingsStage = -1;
    int32_t settingsUpdateId = -1;
    // Whether the encoded image is a memory-manager block released with the
    // record (false for bytes inside the game data).
    bool ownsImage = false;

    static Texture* ms_pFirst;
};

// What the two creation functions report.
struct ImageInfo {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    int32_t format;
};

// Shared back-end state.
extern Texture* _pLastTexture[8];    // bound on each stage
extern int32_t g_CurrActiveTexture;  // the active stage
extern uint8_t g_LastTextureDirty[8];
extern bool g_ForceTextureSet;
extern Texture* g_pBlankTexture;  // 16 x 16 opaque white, standing for no texture
extern int32_t g_numTextureSwaps;
extern bool g_bForceSurfaceFlush;

// What the slot layer learns of a texture: it became ready (1), it was
// flushed (0), or its image could not be decoded (-1). Installed by the
// layer that owns the slots; none by default.
using TextureStatusHook = void (*)(Texture* texture, int status);
void Texture_SetStatusHook(TextureStatusHook hook);

// Bytes per pixel of a texture format (1 for the unnamed ones).
int TextureFormatBytes(int format);
// The OpenGL internal format, pixel format and type of a texture format;
// false (with the 8-bit RGBA triple) when the device lacks it or it is not a colour format.
bool ConvertTexFormat(int format, int* internalFormat, uint32_t* pixelFormat, uint32_t* type);

namespace Graphics {

Texture* CreateTexture(int width, int height, int mipCount, int flags, int format, const void* pixels = nullptr);
// Keeps the bytes (released with the record when ownsData, which must then be
// a memory-manager block) and reads only the header.
Texture* CreateTextureFromFile(const void* data, int length, ImageInfo* info, int format, bool scaleAllowed,
                               bool ownsData = false);
Texture* CreateTextureFromData(const void* pixels, int length, int width, int height, ImageInfo* info, int format,
                               int flags);
bool CopySurface(Texture* texture, int unused, int width, int height, const void* pixels, int length, int format);
void FreeTexture(Texture* texture);
void FlushTexture(Texture* texture);
void PrefetchTexture(Texture* texture);
void PrefetchTextureWithData(Texture* texture, const void* pixels, int width, int height);
bool UpdateRegion(Texture* texture, int x, int y, int width, int height);
int GetMaxTextureSize();
void PreLoadTexture(Texture* texture);
void SetTexturePriority(Texture* texture, int priority);
// Releases every texture's device objects (render targets too while
// g_bForceSurfaceFlush is set).
void TextureFlush(bool force);

}  // namespace Graphics

// The binding half of Graphics::SetTexture on a stage (the OpenGL device's BindTexture).
void GLTexture_Bind(int stage, Texture* texture);
// Makes the device texture (see the creation rules); pixels, when given, are
// decoded RGBA uploaded in place of decoding the image.
void _CreateTexture(Texture* texture, bool blankFirst, int mipMode, const void* pixels, int width, int height);
// Re-creates the device texture when the mip mode asks for another chain or it is missing.
void _CreateTextureIfInvalid(Texture* texture, int mipMode);
// Reads size and format from the encoded image's header.
void _SetTextureInfo(Texture* texture);
// Sets size and format 6 from a PNG image's header.
void getTextureInfo(Texture* texture);
// Decodes a PNG image at its own bit depth and uploads it with halved mip
// levels; the device texture name, or -1.
int loadTexture(Texture* texture);
// The box-filtered mip chain below level 0, uploaded to the bound texture.
void GenerateMips(Texture* texture, int width, int height, int bytesPerPixel, const uint8_t* pixels);
// Level 0, then halved levels while both sides stay at least 4 (RGB and RGBA only).
void gluBuild2DMipmaps(uint32_t target, int internalFormat, int width, int height, uint32_t pixelFormat, uint32_t type,
                       void* pixels);
void _PNG_setTexture(Texture* texture, int colourType, int width, int height, int stride, int bitDepth, void* pixels);
// The texture's pixels for a read-back: the CPU copy, a raw block's pixels or
// a fresh decode, whose reader is reported so the caller can release it.
uint8_t* _GetCPUSideTextureData(Texture* texture, bool* fromPNG, bool* fromQOIF, bool* fromGIF, bool* fromJPEG);
// The mip mode (sampler state 9) a stage asks for.
int Texture_StageMipMode(int stage);

void InitTextureResources();
void FreeTextureResources();
void _InvalidateTextureState();
void UpdateCurrentTextureSettings(int stage);
void ResetCurrentTextures();
