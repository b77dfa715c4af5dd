// Texture records, their device textures and their sampler settings.
#include "runtime/graphics/opengl/GLTexture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/images/DdsReader.h"
#include "runtime/graphics/images/GifReader.h"
#include "runtime/graphics/images/HalfTexture.h"
#include "runtime/graphics/images/ImageLimits.h"
#include "runtime/graphics/images/JpegReader.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/images/QoifReader.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/RenderTargetPool.h"
#include "runtime/graphics/opengl/ShaderManager.h"
#include "runtime/graphics/view/OpenGLUtility.h"

#ifndef GL_HALF_FLOAT_OES
// This token differs in value from GL_HALF_FLOAT, so the two cannot be swapped: ConvertTexFormat
// pairs this one with unsized half-float formats and GL_HALF_FLOAT with sized ones.
#define GL_HALF_FLOAT_OES 0x8D61
#endif

// Head of a doubly linked list of the records. NewRecord pushes at the front,
// Graphics::FreeTexture unlinks, and Graphics::TextureFlush walks it.
Texture* Texture::ms_pFirst = nullptr;
// The record last bound through GLTexture_Bind or BindBlank on each of the eight stages. It
// describes the device only while the stage's dirty mark is clear; null means that nothing is
// recorded.
Texture* _pLastTexture[8] = {};
// Mirrors the unit chosen with glActiveTexture. MakeStageActive skips the device call when the two
// agree, so a change of unit made elsewhere has to be written here as well.
int32_t g_CurrActiveTexture = 0;
// Non-zero when something was bound on the stage without updating _pLastTexture. GLTexture_Bind
// then gives up its early return and binds again.
uint8_t g_LastTextureDirty[8] = {};
// Raised by ResetCurrentTextures for the length of its loop, to make GLTexture_Bind send bindings
// that the records claim are already in place.
bool g_ForceTextureSet = false;
// A 16 by 16 white texture that stands in for a null texture and for one that has no device
// texture to show. Null outside the span between InitTextureResources and FreeTextureResources.
Texture* g_pBlankTexture = nullptr;
int32_t g_numTextureSwaps = 0;
// While false, FlushDevice leaves depth records and records with a framebuffer alone, so a general
// flush drops ordinary textures and keeps the surfaces.
bool g_bForceSurfaceFlush = false;

namespace {

TextureStatusHook s_StatusHook = nullptr;

// The kinds of encoded image, by their first bytes.
enum class ImageKind { kNone, kRaw, kGif, kPng, kQoif, kJpeg, kDds, kAstc, kPvr, kUnknown };

// A raw block opens with four 32-bit words: the tag, the width, the height and a word that selects
// the texel format. The pixels start right after them.
constexpr int kRawHeaderBytes = 16;

// Little-endian whatever the host's byte order: bytes 00 01 00 00 give 256. The caller must have
// checked that four bytes are there.
uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Each test checks the length before it touches the bytes, so a truncated image falls through to
// kUnknown instead of being read past its end.
ImageKind KindOf(const Texture* t) {
    const uint8_t* d = t->image;
    const int n = t->imageLength;
    if (!d || n <= 0) return ImageKind::kNone;
    if (n >= 4 && std::memcmp(d, "RAW ", 4) == 0) return ImageKind::kRaw;
    if (n >= 4 && std::memcmp(d, "GIF8", 4) == 0) return ImageKind::kGif;
    if (n >= 4 && d[0] == 0x89 && std::memcmp(d + 1, "PNG", 3) == 0) return ImageKind::kPng;
    if (n >= 4 && (std::memcmp(d, "fioq", 4) == 0 || std::memcmp(d, "2zoq", 4) == 0)) return ImageKind::kQoif;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageKind::kJpeg;
    if (n >= 4 && std::memcmp(d, "DDS ", 4) == 0) return ImageKind::kDds;
    if (n >= 4 && d[0] == 0x13 && d[1] == 0xAB && d[2] == 0xA1 && d[3] == 0x5C) return ImageKind::kAstc;
    // This tag sits at offset 44, not at the start. The 48-byte minimum also covers the size words
    // that _SetTextureInfo reads at offsets 4 and 8.
    if (n >= 48 && std::memcmp(d + 44, "PVR!", 4) == 0) return ImageKind::kPvr;
    return ImageKind::kUnknown;
}

// An image shorter than four bytes is padded with zeros. The word is printed in little-endian
// order, so bytes 42 4D 00 00 show as 00004d42.
void ReportUnknown(const Texture* t) {
    uint8_t first[4] = {0, 0, 0, 0};
    if (t->image) std::memcpy(first, t->image, size_t(std::min(t->imageLength, 4)));
    dbg_csol.Output("FAILED: Unknown texture format. %08x\n", Word(first));
}

// A raw block's size, checked against the bytes that follow its header.
bool RawSize(const Texture* t, int* width, int* height, int* format) {
    if (t->imageLength < kRawHeaderBytes) return false;
    const int w = int(Word(t->image + 4)), h = int(Word(t->image + 8));
    // A format word of 1 selects format 11 with two bytes a texel; any other value is taken as
    // format 6 with four. A 64 by 64 block therefore needs 16 + 8192 = 8208 bytes in the first
    // case and 16400 in the second.
    const int f = Word(t->image + 12) == 1 ? 11 : 6;
    // The sum is done in 64 bits so that a large width and height from the header cannot wrap and
    // pass the test. The outputs are written only once the test holds, so on failure the caller's
    // values stay as they were.
    if (!ImageSizeAcceptable(w, h) ||
        int64_t(kRawHeaderBytes) + int64_t(w) * h * TextureFormatBytes(f) > t->imageLength)
        return false;
    *width = w, *height = h, *format = f;
    return true;
}

// Subtracting one and masking clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64.
// Zero would pass that test too, hence the check on the sign first.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The flag is only raised here, not cleared, so a record that later takes power-of-two sides keeps
// it.
void SetNPOTFlag(Texture* t) {
    if (!IsPowerOfTwo(t->width) || !IsPowerOfTwo(t->height)) t->flags |= TEX_NPOT;
}

// The status is 1 when a record gets its device texture, 0 when a ready record loses it, and -1
// when making it failed.
void Notify(Texture* t, int status) {
    if (s_StatusHook) s_StatusHook(t, status);
}

void MakeStageActive(int stage) {
    if (g_CurrActiveTexture == stage) return;
    glActiveTexture(GLenum(GL_TEXTURE0 + stage));
    g_CurrActiveTexture = stage;
}

// A new device texture bound on the active stage (whose binding is then stale).
GLuint GenerateAndBind(Texture* t) {
    // A name the record already holds would be overwritten without being deleted, which is why
    // _CreateTextureIfInvalid flushes the record before creation.
    GLuint name = 0;
    glGenTextures(1, &name);
    GLErrorCheck("glGenTextures");
    glBindTexture(GL_TEXTURE_2D, name);
    GLErrorCheck("glBindTexture");
    SetLastTextureDirty();
    t->texture = int32_t(name);
    return name;
}

// Each kind of object is marked absent with -1, so a second call does nothing. The CPU-side pixels
// and the encoded image are not touched.
void DeleteDeviceObjects(Texture* t) {
    if (t->texture >= 0) {
        const GLuint name = GLuint(t->texture);
        glDeleteTextures(1, &name);
        for (int s = 0; s < 8; ++s)
            if (_pLastTexture[s] == t) {
                // Were the record left in place, a texture made again for the same Texture would
                // look already bound to GLTexture_Bind, although the unit holds nothing of it.
                _pLastTexture[s] = nullptr;
                SetLastTextureDirty(s);
            }
        t->texture = -1;
    }
    if (t->framebuffer >= 0) {
        const GLuint name = GLuint(t->framebuffer);
        glDeleteFramebuffers(1, &name);
        t->framebuffer = -1;
    }
    // Depth and stencil renderbuffers exist only for depth records made without packed
    // depth-stencil, so these are usually both absent.
    for (int32_t* buffer : {&t->depthBuffer, &t->stencilBuffer})
        if (*buffer >= 0) {
            const GLuint name = GLuint(*buffer);
            glDeleteRenderbuffers(1, &name);
            *buffer = -1;
        }
}

// The one format for which CreateTexture accepts a blue-first target: four channels of eight bits.
constexpr int kEightBitRGBA = 6;

// A target stored blue first has the same values in each channel as one
// stored red first: every upload, read-back and sample names its channels
// and the device converts. Only where the two orders meet in memory, as a
// framebuffer copy onto the window, does the order show, as a cheap row copy
// instead of a conversion. The internal format is left unsized, so that the
// device follows the order of the (absent) data given.
void RenderTargetFormat(const Texture* t, int* internal, GLenum* pf, GLenum* type) {
    // The type from ConvertTexFormat is kept in both cases. It fits GL_BGRA because CreateTexture
    // raises TEX_BLUE_FIRST only for format 6, whose type is GL_UNSIGNED_BYTE.
    ConvertTexFormat(t->format, internal, pf, type);
    if (t->flags & TEX_BLUE_FIRST) {
        *internal = GL_RGBA;
        *pf = GL_BGRA;
    }
}

// The pool key of a colour target or depth texture made now with the
// record's size and format (the internal format the device gives it).
PooledTargetKey ColourKey(const Texture* t) {
    // The format goes through RenderTargetFormat, the same call that precedes glTexImage2D, so the
    // key names the storage really made. A change to one path has to reach the other, or a kept
    // texture would be handed out under the wrong description.
    int internal = 0;
    GLenum pf = 0, type = 0;
    RenderTargetFormat(t, &internal, &pf, &type);
    return {PooledTargetKind::kColour, t->width, t->height, internal, (t->flags & TEX_BLUE_FIRST) != 0};
}

// The internal format must match the one MakeDepthStorage passes to glTexImage2D for the same
// device setting.
PooledTargetKey DepthKey(const Texture* t) {
    const int internal = g_SupportPackedDepthStencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT;
    return {PooledTargetKind::kDepthTexture, t->width, t->height, internal};
}

// A freed record's device objects kept for the next target of their kind
// while the context that made them is up.
void OfferToPool(Texture* t) {
    // A depth record held in renderbuffers has no texture name and so is not offered. FreeTexture
    // calls DeleteDeviceObjects straight afterwards, which deletes whatever names the record still
    // holds.
    if (g_GraphicsInitialised != 1 || t->texture < 0) return;
    RenderTargetPool_Offer(t, (t->flags & TEX_DEPTH) ? DepthKey(t) : ColourKey(t));
}

// A kept texture name bound on the active stage in place of a new one.
bool TakeAndBind(Texture* t, const PooledTargetKey& key) {
    // On success the record's texture field holds the kept name. On false nothing has been bound,
    // and the caller has to make a texture with GenerateAndBind before it specifies any storage.
    if (!RenderTargetPool_Take(t, key)) return false;
    glBindTexture(GL_TEXTURE_2D, GLuint(t->texture));
    // The bind above goes round GLTexture_Bind, so the record of this stage no longer tells what
    // is bound.
    SetLastTextureDirty();
    return true;
}

// A depth record's storage at its size: a depth (and stencil) texture where
// the device samples depth, else depth and stencil renderbuffers.
void MakeDepthStorage(Texture* t) {
    const int width = t->width, height = t->height;
    if (g_SupportPackedDepthStencil || g_SupportDepthTexture) {
        // A kept texture gets its storage specified again, as a new one.
        if (!TakeAndBind(t, DepthKey(t))) GenerateAndBind(t);
        // The packed format carries the stencil in the same texture, which is why the separate
        // stencil buffer further down is skipped for it.
        if (g_SupportPackedDepthStencil)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, width, height, 0, GL_DEPTH_STENCIL,
                         GL_UNSIGNED_INT_24_8, nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                         nullptr);
        GLErrorCheck("glTexImage2D");
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
        // Leaves nothing bound on the unit. The stage was already marked stale when the texture
        // was bound, so the next GLTexture_Bind does not trust the old record.
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        // A renderbuffer can be rendered to but not sampled. The name goes into depthBuffer and
        // texture stays at -1, so code that asks whether depth storage exists has to look at both
        // fields, as _CreateTexture does.
        GLuint name = 0;
        glGenRenderbuffers(1, &name);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        glRenderbufferStorage(GL_RENDERBUFFER, g_Support24bitDepth ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, width,
                              height);
        GLErrorCheck("CGL_RENDERBUFFER_STORAGE");
        t->depthBuffer = int32_t(name);
    }
    // This runs after either branch above: an unpacked depth texture and a depth renderbuffer both
    // carry no stencil of their own.
    if (!g_SupportPackedDepthStencil && g_SupportSeparate8bitStencil) {
        GLuint name = 0;
        glGenRenderbuffers(1, &name);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
        GLErrorCheck("CGL_RENDERBUFFER_STORAGE");
        t->stencilBuffer = int32_t(name);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

// A new device texture starts with the device's default parameters, so values cached for the old
// one must not suppress a send. The -1 marks alone would not do, since -1.0 is a possible LOD
// bias; settingsDirty forces each value out, and the update id of -1 defeats the early return in
// _SetCurrentTextureSettings.
void ForgetSettings(Texture* t) {
    t->magFilter = t->minFilter = t->mipFilter = t->wrapU = t->wrapV = -1;
    t->minLod = t->maxLod = t->lodBias = -1.0f;
    t->anisotropy = -1;
    t->settingsDirty = 1;
    t->settingsUpdateId = -1;
}

// Drops the device objects; the data stays. The decode-failed mark stays
// unless asked: a failed image is tried again only on an explicit flush.
void FlushDevice(Texture* t, bool clearFailure) {
    if (!t) return;
    // A surface's framebuffer and its depth record are made once, with the
    // surface; nothing but a flush of the surfaces too may drop them.
    if ((t->framebuffer >= 0 || (t->flags & TEX_DEPTH)) && !g_bForceSurfaceFlush) return;
    // Only a record that had been reported ready is reported as lost, so the status hook sees
    // matching pairs. It is called before the device objects go.
    if (t->flags & TEX_READY) {
        t->flags &= ~TEX_READY;
        Notify(t, 0);
    }
    // The next device texture may be made without a chain. If this mark stayed, it would be given
    // a mipmapped minification filter with only its base level, which the device treats as
    // incomplete.
    t->flags &= ~TEX_MIPS_GENERATED;
    if (clearFailure) t->flags &= ~TEX_DECODE_FAILED;
    DeleteDeviceObjects(t);
    ForgetSettings(t);
}

// Mode 1 asks for mips on every texture, except that with ownChainCounts a record marked
// TEX_OWN_MIPS is left out. Mode 2 asks for them only where TEX_WANTS_MIPS is set. Modes 0 and -1
// make none. The pixels must be four bytes a texel, and the texture must still be bound, since
// GenerateMips uploads to the current binding.
void ApplyMipRule(Texture* t, int mode, bool ownChainCounts, const uint8_t* pixels) {
    const bool wanted = (mode == 1 && (!ownChainCounts || (t->flags & TEX_OWN_MIPS) == 0)) ||
                        (mode == 2 && (t->flags & TEX_WANTS_MIPS) != 0);
    if (wanted) GenerateMips(t, t->width, t->height, 4, pixels);
}

// The record's width and height must already describe the pixels. TEX_FROM_PIXELS marks the
// texture as one whose mips can be made from its texels, which NeedsRecreation relies on when mode
// 1 is switched on later.
void UploadRGBA(Texture* t, const uint8_t* pixels, int mode, bool ownChainCounts) {
    GenerateAndBind(t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    GLErrorCheck("glTexImage2D");
    t->flags |= TEX_FROM_PIXELS;
    ApplyMipRule(t, mode, ownChainCounts, pixels);
}

// The decoders of the PNG family: each gives pixels (or null) and releases them.
struct Decoder {
    const char* failure;
    // Gives four-byte RGBA pixels and their size. Only the PNG entry passes the scale argument on;
    // the others ignore it.
    uint8_t* (*decode)(const Texture* t, bool scale, int* w, int* h);
    // Must be the release that belongs to the same reader. The PNG one takes no pointer, so its
    // entry drops the argument.
    void (*release)(uint8_t* pixels);
};

const Decoder kPngDecoder = {
    "LoadTextureFromPNG :: a PNG error occured",
    [](const Texture* t, bool scale, int* w, int* h) { return ReadPNGFile(t->image, t->imageLength, w, h, scale); },
    [](uint8_t*) { FreePNGFile(); }};
const Decoder kQoifDecoder = {
    "LoadTextureFromQOIF :: a QOIF error occured",
    [](const Texture* t, bool, int* w, int* h) { return ReadQOIFFile(t->image, t->imageLength, w, h, false); },
    [](uint8_t* p) { FreeQOIFFile(p); }};
const Decoder kGifDecoder = {
    "LoadTextureFromGIF :: a GIF error occured",
    [](const Texture* t, bool, int* w, int* h) { return ReadGIFFile(t->image, t->imageLength, w, h, false, true); },
    [](uint8_t* p) { FreeGIFFile(p); }};
const Decoder kJpegDecoder = {
    "LoadTextureFromJPEG :: a JPEG error occured",
    [](const Texture* t, bool, int* w, int* h) { return ReadJPEGFile(t->image, t->imageLength, w, h, false); },
    [](uint8_t* p) { FreeJPEGFile(p); }};

// Decodes first and touches the record only on success, so a failed image keeps the size its
// header gave. The decoded size replaces that size, because a reader allowed to scale may return
// another one.
bool LoadTextureFromDecoder(Texture* t, int mode, const Decoder& decoder) {
    int w = 0, h = 0;
    uint8_t* pixels = decoder.decode(t, (t->flags & TEX_NO_SCALE) == 0, &w, &h);
    if (!pixels) {
        dbg_csol.Output("%s", decoder.failure);
        return false;
    }
    // Puts the blank texture on the active stage before the new one is generated and bound over
    // it.
    if (g_UsingGL2) _InvalidateTextureState();
    t->width = w;
    t->height = h;
    UploadRGBA(t, pixels, mode, false);
    // Released after the upload and the mip pass, both of which read the pixels. The device has
    // taken its own copy by the time glTexImage2D returns.
    decoder.release(pixels);
    t->format = 6;
    return true;
}

// Sends the file's compressed blocks as they are, without decoding. The size, format and level
// count come from the record, as _SetTextureInfo read them from the header.
bool LoadTextureFromDDS(Texture* t) {
    uint8_t* data = ReadDDSFile(t->image, t->imageLength, nullptr, nullptr, false);
    const int64_t length = DDSPayloadLength(t->image, t->imageLength);
    if (!data) {
        dbg_csol.Output("LoadTextureFromDDS: error occurred reading from DDS data");
        return false;
    }
    GenerateAndBind(t);
    int w = t->width, h = t->height;
    int64_t offset = 0;
    // A level count of 0 still sends the base level.
    for (int level = 0; level < std::max(t->mipCount, 1); ++level) {
        // Blocks cover 4 by 4 texels at 16 bytes each, and a partial block counts as a whole one.
        // A 256 by 256 level takes 64 * 64 * 16 = 65536 bytes; a 2 by 2 level still takes 16.
        const int64_t bytes = int64_t((w + 3) / 4) * ((h + 3) / 4) * 16;
        // Each level is sent only when the file holds all of it.
        if (w <= 0 || h <= 0 || offset + bytes > length) break;
        glCompressedTexImage2D(GL_TEXTURE_2D, level, t->format == 5 ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : 0, w, h, 0,
                               GLsizei(bytes), data + offset);
        GLErrorCheck("glCompressedTexImage2D");
        offset += bytes;
        w = (w + 1) / 2;
        h = (h + 1) / 2;
    }
    FreeDDSFile(data);
    return true;
}

// A PVR image: the platform's upload decodes its PVRTC data into the bound
// texture (the header's size, RGBA). Data it refuses leaves no device texture.
bool LoadTextureFromPVR(Texture* t) {
    // The texture must be bound before the platform call, which writes into the current binding
    // and is given no name.
    GenerateAndBind(t);
    if (!GLUploadPVRTTexture(t->width, t->height, t->image, t->imageLength)) {
        dbg_csol.Output("LoadTextureFromPVR :: the PVR data could not be decoded\n");
        // Takes the name back out of the record, so that _CreateTexture finds texture at -1 and
        // marks the image as failed.
        DeleteDeviceObjects(t);
        return false;
    }
    GLErrorCheck("GLUploadPVRTTexture");
    t->format = 6;
    return true;
}

// The image's device texture, by its kind; false when none could be made.
bool CreateFromImage(Texture* t, int mode) {
    // Which loader runs depends on the bytes, not on the record's format field, which the loaders
    // set themselves where they decode.
    switch (KindOf(t)) {
        case ImageKind::kRaw: {
            int w = 0, h = 0, format = 6;
            if (!RawSize(t, &w, &h, &format)) {
                dbg_csol.Output("FAILED: Raw texture data is shorter than its header says\n");
                return false;
            }
            t->width = w, t->height = h, t->format = format;
            const uint8_t* pixels = t->image + kRawHeaderBytes;
            // Format 11 goes up directly instead of through UploadRGBA. GenerateMips averages
            // whole bytes, and here a byte holds two four-bit channels. TEX_FROM_PIXELS stays
            // unset as well, so switching to mode 1 does not rebuild such a texture for mips.
            if (format == 11) {
                GenerateAndBind(t);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, pixels);
                GLErrorCheck("glTexImage2D");
            } else {
                UploadRGBA(t, pixels, mode, true);
            }
            return true;
        }
        case ImageKind::kGif:
            return LoadTextureFromDecoder(t, mode, kGifDecoder);
        case ImageKind::kPng:
            return LoadTextureFromDecoder(t, mode, kPngDecoder);
        case ImageKind::kQoif:
            return LoadTextureFromDecoder(t, mode, kQoifDecoder);
        case ImageKind::kJpeg:
            return LoadTextureFromDecoder(t, mode, kJpegDecoder);
        case ImageKind::kDds:
            return LoadTextureFromDDS(t);
        case ImageKind::kAstc:
            return false;
        case ImageKind::kPvr:
            return LoadTextureFromPVR(t);
        case ImageKind::kUnknown:
            ReportUnknown(t);
            return false;
        case ImageKind::kNone:
            return false;
    }
    return false;
}

// Tells whether the device texture is missing or was built under a different mip mode. A missing
// one is wanted again unless its decoding failed, which keeps a broken image from being decoded at
// each bind.
bool NeedsRecreation(const Texture* t, int mode) {
    if (t->texture < 0) return (t->flags & TEX_DECODE_FAILED) == 0;
    const uint32_t f = t->flags;
    switch (mode) {
        case 0:
            // Mips were switched off for the stage but the texture carries a generated chain, so
            // it is rebuilt with its base level only.
            return (f & TEX_MIPS_GENERATED) != 0;
        case 1:
            // Mips are wanted and can be made from texels, but there is no chain yet. GenerateMips
            // sets its mark even for a 1 by 1 texture, so such a texture is not rebuilt again and
            // again.
            return (f & TEX_FROM_PIXELS) != 0 && (f & TEX_MIPS_GENERATED) == 0;
        case 2:
            return (f & 0x30) == 0x10 || (f & 0x430) == 0x20;
        default:
            return false;
    }
}

// Skips the device call when the cached value already matches. The dirty mark overrides the cache,
// and the caller clears it only after the last setting has been sent, so one dirty record has all
// its values sent in one pass.
void SendFilter(Texture* t, GLenum name, int32_t value, int32_t* cached) {
    if (!t->settingsDirty && *cached == value) return;
    glTexParameteri(GL_TEXTURE_2D, name, value);
    *cached = value;
}

void SendFloat(Texture* t, GLenum name, float value, float* cached) {
    if (!t->settingsDirty && *cached == value) return;
    glTexParameterf(GL_TEXTURE_2D, name, value);
    *cached = value;
}

// The stage's sampler values to the texture bound on the active stage.
void _SetCurrentTextureSettings() {
    // Works on the active unit, so the caller must have called MakeStageActive and bound the
    // texture first; otherwise the values would go to another texture.
    const int s = g_CurrActiveTexture;
    Texture* t = _pLastTexture[s] ? _pLastTexture[s] : g_pBlankTexture;
    // Parameters belong to the texture object, not to the unit. A texture sent stage 0's values
    // and then bound on stage 1 needs them again, so the stage is compared as well as the update
    // id.
    if (!t || t->texture < 0 || (t->settingsUpdateId == int32_t(g_TexParamUpdateID) && t->settingsStage == s)) return;
    const uint32_t minFilter = g_TextureFilterMin[s], mipFilter = g_TextureFilterMip[s];
    SendFilter(t, GL_TEXTURE_MAG_FILTER, g_TextureFilterMag[s] == 1 ? GL_LINEAR : GL_NEAREST, &t->magFilter);
    // Tested before mipFilter is overwritten near the end. The mipmapped filter combines both
    // states, so a change of either has to resend it.
    const bool minChanged = t->settingsDirty || t->mipFilter != int32_t(mipFilter);
    // A mipmapped filter is used only with a generated chain; without one the plain filter in the
    // other branch is chosen. For example, minFilter 1 with mipFilter 0 gives
    // GL_LINEAR_MIPMAP_NEAREST here and GL_LINEAR there.
    if (t->flags & TEX_MIPS_GENERATED) {
        const GLint filter = mipFilter == 0 ? (minFilter == 0 ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST)
                                            : (minFilter == 0 ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
        if (minChanged || t->minFilter != filter) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            t->minFilter = filter;
        }
        // Sampler states are held as 32-bit words, and for this one the word carries the bits of a
        // float: 0x3F800000 is 1.0. A numeric conversion would give a huge bias instead. The LOD
        // limits below are stored the same way.
        if (g_SupportLODBias) SendFloat(t, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(g_TextureMipBias[s]), &t->lodBias);
        if (g_SupportAniso) {
            // Anisotropy applies only when the mip filter state is 2, and is cut to the device's
            // limit: 16 asked on a device that allows 8 gives 8. Otherwise 1 is sent, which turns
            // it off again after an earlier use.
            const int32_t aniso = mipFilter == 2 ? std::min(int32_t(g_TextureMaxAniso[s]), g_MaxAniso) : 1;
            if (t->settingsDirty || t->anisotropy != aniso) {
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(aniso));
                t->anisotropy = aniso;
            }
        }
        if (g_SupportMinMaxLOD) {
            SendFloat(t, GL_TEXTURE_MIN_LOD, std::bit_cast<float>(g_TextureMinMip[s]), &t->minLod);
            SendFloat(t, GL_TEXTURE_MAX_LOD, std::bit_cast<float>(g_TextureMaxMip[s]), &t->maxLod);
        }
    } else {
        const GLint filter = minFilter == 1 ? GL_LINEAR : GL_NEAREST;
        if (minChanged || t->minFilter != filter) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            t->minFilter = filter;
        }
    }
    t->mipFilter = int32_t(mipFilter);
    SendFilter(t, GL_TEXTURE_WRAP_S, g_TextureWrapModeU[s] == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT, &t->wrapU);
    SendFilter(t, GL_TEXTURE_WRAP_T, g_TextureWrapModeV[s] == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT, &t->wrapV);
    GLErrorCheck("glTexParameterf");
    // Cleared last, because each send above consults it. The stage and update id stored next make
    // the following call for the same binding return early.
    t->settingsDirty = 0;
    t->settingsStage = int8_t(s);
    t->settingsUpdateId = int32_t(g_TexParamUpdateID);
}

// Inserts at the head, so a new record is first in the list. Both directions are linked because
// FreeTexture removes a record through its prev pointer without searching.
Texture* NewRecord() {
    auto* t = new Texture;
    t->next = Texture::ms_pFirst;
    t->prev = nullptr;
    if (Texture::ms_pFirst) Texture::ms_pFirst->prev = t;
    Texture::ms_pFirst = t;
    return t;
}

// Binds on whichever unit is active, so callers that want a given stage make it active first. With
// no blank texture at all it binds name 0 and records null.
void BindBlank() {
    Texture* blank = g_pBlankTexture;
    // blankFirst is false on purpose: true would call _InvalidateTextureState, which comes back
    // here while the blank still has no texture, and would recurse without end. Mode -1 keeps mips
    // out of it.
    if (blank && blank->texture < 0) _CreateTexture(blank, false, -1, nullptr, 0, 0);
    ++g_numTextureSwaps;
    glBindTexture(GL_TEXTURE_2D, blank && blank->texture >= 0 ? GLuint(blank->texture) : 0);
    _pLastTexture[g_CurrActiveTexture] = blank;
    g_LastTextureDirty[g_CurrActiveTexture] = 0;
    _SetCurrentTextureSettings();
}

}  // namespace

// One hook at a time: a new one replaces the last, and null stops the reports.
void Texture_SetStatusHook(TextureStatusHook hook) { s_StatusHook = hook; }

// Sizes the CPU copies and the row strides. Formats without a case, 7 and 12 among them, count as
// one byte.
int TextureFormatBytes(int format) {
    switch (format) {
        case 6:
        case 8:
        case 10:
            return 4;
        case 9:
        case 11:
        case 13:
            return 2;
        case 14:
            return 8;
        case 15:
            return 16;
        default:
            return 1;
    }
}

// Any of the output pointers may be null. When the device lacks support the result is false, but
// the outputs are still written, with the RGBA8 defaults set at the top.
bool ConvertTexFormat(int format, int* internalFormat, uint32_t* pixelFormat, uint32_t* type) {
    int internal = GL_RGBA8;
    GLenum pf = GL_RGBA, ty = GL_UNSIGNED_BYTE;
    bool ok = true;
    switch (format) {
        case 9:
            ok = g_SupportHalfFloatSurfs && g_SupportSubFourChannelHalfFloatSurfs;
            if (ok) {
                // Sized formats go with the standard half-float type. Where the device wants
                // unsized ones, the channel count alone names the format and the precision comes
                // from the type, so both choices hang on the same setting.
                internal = g_HalfFloatSurfsUseSizedFormats ? GL_R16F : GL_RED;
                pf = GL_RED;
                ty = g_HalfFloatSurfsUseSizedFormats ? GL_HALF_FLOAT : GL_HALF_FLOAT_OES;
            }
            break;
        case 10:
            ok = g_SupportFloatSurfs && g_SupportSubFourChannelFloatSurfs;
            if (ok) internal = g_FloatSurfsUseSizedFormats ? GL_R32F : GL_RED, pf = GL_RED, ty = GL_FLOAT;
            break;
        case 11:
            internal = g_UsingGL2 ? GL_RGBA4 : GL_RGBA, ty = GL_UNSIGNED_SHORT_4_4_4_4;
            break;
        case 12:
            ok = g_SupportSubFourChannelIntSurfs;
            if (ok) internal = g_IntSurfsUseSizedFormats ? GL_R8 : GL_RED, pf = GL_RED;
            break;
        case 13:
            ok = g_SupportSubFourChannelIntSurfs;
            if (ok) internal = g_IntSurfsUseSizedFormats ? GL_RG8 : GL_RG, pf = GL_RG;
            break;
        case 14:
            ok = g_SupportHalfFloatSurfs;
            if (ok)
                internal = g_HalfFloatSurfsUseSizedFormats ? GL_RGBA16F : GL_RGBA,
                ty = g_HalfFloatSurfsUseSizedFormats ? GL_HALF_FLOAT : GL_HALF_FLOAT_OES;
            break;
        case 15:
            ok = g_SupportFloatSurfs;
            if (ok) internal = g_FloatSurfsUseSizedFormats ? GL_RGBA32F : GL_RGBA, ty = GL_FLOAT;
            break;
        default:
            // Format 6 and formats above 15 accept the RGBA8 defaults; 7, 8 and those below 6
            // report false.
            ok = format == 6 || format > 15;
            break;
    }
    if (internalFormat) *internalFormat = internal;
    if (pixelFormat) *pixelFormat = pf;
    if (type) *type = ty;
    return ok;
}

// The value is the mip mode that NeedsRecreation and ApplyMipRule interpret: 0, 1 or 2.
int Texture_StageMipMode(int stage) { return int(g_States.GetSamplerState(stage, eSS_MipEnable)); }

namespace Graphics {

// One of four outcomes: a bare record, depth storage, a render target made at once, or a CPU-side
// block. In the last case no device texture is made here; that waits for CopySurface or the first
// bind.
Texture* CreateTexture(int width, int height, int mipCount, int flags, int format, const void*) {
    Texture* t = NewRecord();
    t->format = format;
    // The record is returned and listed even for an unusable size, so the caller still has to free
    // it.
    if (width <= 0 || height <= 0) return t;
    // Clamped whatever the device says of other sizes: a side above the limit
    // would give no usable device texture.
    if (MAX_TEXTURE_SIZE > 0) {
        width = std::min(width, int(MAX_TEXTURE_SIZE));
        height = std::min(height, int(MAX_TEXTURE_SIZE));
    }
    t->width = width;
    t->height = height;
    t->mipCount = mipCount;
    // Such a record has neither an image nor pixels. If it is bound, _CreateTexture treats it as a
    // render target of this size.
    if (flags & TEXCREATE_NO_STORAGE) return t;
    if ((flags & TEXCREATE_DEPTH) || format == 7 || format == 8) {
        t->flags = TEX_DEPTH;
        MakeDepthStorage(t);
        return t;
    }
    if (flags & TEXCREATE_RENDER_TARGET) {
        // Blue-first order is honoured only for format 6 and not on GLES; elsewhere the request is
        // dropped silently and the target is stored red first.
        if ((flags & TEXCREATE_BLUE_FIRST) && format == kEightBitRGBA && !g_IsGLES) t->flags |= TEX_BLUE_FIRST;
        int internal = 0;
        GLenum pf = 0, type = 0;
        RenderTargetFormat(t, &internal, &pf, &type);
        // A kept target of this size and format is cleared as a new one is.
        if (!TakeAndBind(t, ColourKey(t))) {
            GenerateAndBind(t);
            glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, pf, type, nullptr);
            GLErrorCheck("CreateTexture");
        }
        SetNPOTFlag(t);
        _SetupRenderTargetFBO(t, width, height);
        return t;
    }
    // Widened before multiplying, so the byte count is not limited to 32 bits. 1024 by 1024 in
    // format 15 takes 16777216 bytes.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(TextureFormatBytes(format));
    t->pixelBlock = static_cast<uint8_t*>(MemoryManager::_Alloc(bytes, __FILE__, __LINE__, false));
    t->pixels = t->pixelBlock;
    return t;
}

// Reads just the header; decoding waits until the texture is first needed. The bytes are not
// copied. With ownsData they are released through MemoryManager when the record is freed, so they
// must come from there; without it the caller must keep them alive as long as the record.
Texture* CreateTextureFromFile(const void* data, int length, ImageInfo* info, int format, bool scaleAllowed,
                               bool ownsData) {
    Texture* t = NewRecord();
    t->format = format;
    t->image = static_cast<const uint8_t*>(data);
    // Null data or a length that is not positive becomes length 0, which KindOf reports as kNone,
    // so no later code reads from it.
    t->imageLength = data && length > 0 ? length : 0;
    t->ownsImage = ownsData;
    // Assigned before _SetTextureInfo runs, because that call may add TEX_OWN_MIPS to the flags.
    t->flags = scaleAllowed ? 0u : uint32_t(TEX_NO_SCALE);
    _SetTextureInfo(t);
    if (info) {
        info->width = t->width;
        info->height = t->height;
        info->bitsPerPixel = t->format == 6 ? 32 : 16;
        info->format = t->format;
    }
    return t;
}

Texture* CreateTextureFromData(const void* pixels, int length, int width, int height, ImageInfo* info, int format,
                               int flags) {
    // CreateTexture may clamp the size, yet the copy below still gets the caller's width and
    // height. That width is the source's row stride, so rows stay aligned and the excess columns
    // are cut off.
    Texture* t = CreateTexture(width, height, 0, flags, format);
    if ((flags & TEXCREATE_NO_STORAGE) == 0) CopySurface(t, 0, width, height, pixels, length, format);
    if (info) {
        // Bits per texel for formats 6 to 15, indexed by format - 6: format 9 gives 16 and format
        // 15 gives 128. The size reported with it is the clamped one.
        static const int kBits[] = {32, 8, 32, 16, 32, 16, 8, 16, 64, 128};
        info->width = t->width;
        info->height = t->height;
        info->bitsPerPixel = format >= 6 && format <= 15 ? kBits[format - 6] : 8;
        info->format = format;
    }
    return t;
}

bool CopySurface(Texture* t, int, int w, int h, const void* pixels, int length, int format) {
    // An empty copy counts as done, and so does a null texture. The unnamed second argument has no
    // effect.
    if (!t || w == 0 || h == 0) return true;
    if (format != t->format) {
        dbg_csol.Output("Graphics::CopySurface - source buffer does not match format of destination texture\n");
        return false;
    }
    const int bpp = TextureFormatBytes(format);
    const int rows = std::min(h, t->height), columns = std::min(w, t->width);
    // Only the rows that will be copied have to be present, each at the source's full stride. A 4
    // by 4 source in format 6 needs 64 bytes for a destination at least 4 high, and 32 for one
    // that is 2 high.
    if (w < 0 || h < 0 || !pixels || int64_t(length) < int64_t(rows) * w * bpp) {
        dbg_csol.Output("Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    if (!t->pixels) {
        dbg_csol.Output("Graphics::CopySurface - destination texture has no pixel copy\n");
        return false;
    }
    // Where the source leaves part of the texture uncovered, that part becomes zero instead of
    // keeping old texels. This comes after the checks, so a refused copy leaves the pixels as they
    // were.
    if (w < t->width || h < t->height) std::memset(t->pixels, 0, size_t(t->width) * t->height * bpp);
    const auto* in = static_cast<const uint8_t*>(pixels);
    // Copied row by row because the strides differ: w texels in the source, t->width in the
    // destination.
    for (int y = 0; y < rows; ++y)
        std::memcpy(t->pixels + size_t(y) * t->width * bpp, in + size_t(y) * w * bpp, size_t(columns) * bpp);
    // Makes the device texture at once if there is none, clearing an earlier failure mark since
    // the contents are new. For a texture that already exists, UpdateRegion is the call that sends
    // changed pixels to the device.
    if (t->texture < 0) {
        FlushDevice(t, true);
        _CreateTexture(t, true, -1, nullptr, 0, 0);
    }
    return true;
}

// The order matters: pending drawing, then every pointer that could lead back to the record, then
// device objects, then memory, and the list entry last.
void FreeTexture(Texture* t) {
    if (!t) return;
    // What the open batch drew with it is drawn before it goes.
    if (g_pLastTexture == t) Flush();
    if (g_pLastTexture == t) g_pLastTexture = nullptr;
    // Removes the texture from the render states too, since ResetCurrentTextures would otherwise
    // bind the freed record from there.
    g_States.ClearTexture(t);
    for (int s = 0; s < 8; ++s)
        if (_pLastTexture[s] == t) {
            _pLastTexture[s] = nullptr;
            SetLastTextureDirty(s);
        }
    if (t->flags & TEX_READY) {
        t->flags &= ~TEX_READY;
        Notify(t, 0);
    }
    // Has to come before the deletion, which would leave the pool nothing to keep.
    OfferToPool(t);
    DeleteDeviceObjects(t);
    // The encoded image is freed only if ownership was handed over at creation; the pixel block
    // was allocated by CreateTexture and is the record's own.
    if (t->ownsImage) MemoryManager::Free(const_cast<uint8_t*>(t->image));
    MemoryManager::Free(t->pixelBlock);
    // Points at the slot that should refer to this record: the neighbour's next, or the list head
    // for the first one. If it refers to something else, the list is left alone.
    Texture** link = t->prev ? &t->prev->next : &Texture::ms_pFirst;
    if (*link != t) {
        ZVAssertFailed("(pCurr != NULL) && \"Should have found the texture in this list\"", __FILE__, __LINE__);
        return;
    }
    *link = t->next;
    if (t->next) t->next->prev = t->prev;
    if (g_pBlankTexture == t) g_pBlankTexture = nullptr;
    delete t;
}

// Clears the failure mark, so an image that could not be decoded gets another attempt at its next
// bind.
void FlushTexture(Texture* t) { FlushDevice(t, true); }

void PrefetchTexture(Texture* t) {
    // Uses the mip mode of stage 0. If the texture is later bound on a stage with another mode,
    // NeedsRecreation may have it built again.
    if (t) _CreateTextureIfInvalid(t, Texture_StageMipMode(0));
}

// Spares the decoding when the caller already holds RGBA pixels. They are used only for a record
// that has an encoded image, and their size then replaces the record's. Nothing happens if the
// device texture is already in order.
void PrefetchTextureWithData(Texture* t, const void* pixels, int width, int height) {
    if (!t || !NeedsRecreation(t, Texture_StageMipMode(0))) return;
    FlushDevice(t, false);
    _CreateTexture(t, true, Texture_StageMipMode(0), pixels, width, height);
}

bool UpdateRegion(Texture* t, int x, int y, int w, int h) {
    if (!t || !t->pixels) return false;
    // With no device texture there is nothing to update: the next creation uploads the whole pixel
    // copy, including this region.
    if (t->texture < 0) return true;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The far edge is added in 64 bits, so a large x + w cannot overflow. On a 64-wide texture, x
    // = -4 with w = 10 becomes columns 0 to 5, and x = 60 with w = 10 becomes 60 to 63.
    const int x1 = int(std::min<int64_t>(int64_t(x) + w, t->width)),
              y1 = int(std::min<int64_t>(int64_t(y) + h, t->height));
    if (x1 <= x0 || y1 <= y0) return true;
    const int bpp = TextureFormatBytes(t->format);
    const size_t rowBytes = size_t(x1 - x0) * bpp;
    // Rows of the region lie t->width texels apart in the pixel copy. They are packed into a block
    // of their own, since the upload is given only the region's width and would read full rows
    // otherwise.
    auto* block = static_cast<uint8_t*>(MemoryManager::_Alloc(rowBytes * size_t(y1 - y0), __FILE__, __LINE__, false));
    if (!block) return false;
    for (int row = y0; row < y1; ++row)
        std::memcpy(block + size_t(row - y0) * rowBytes, t->pixels + (size_t(row) * t->width + x0) * bpp, rowBytes);
    int internal = 0;
    GLenum pf = 0, type = 0;
    ConvertTexFormat(t->format, &internal, &pf, &type);
    if (g_UsingGL2) _InvalidateTextureState();
    glBindTexture(GL_TEXTURE_2D, GLuint(t->texture));
    SetLastTextureDirty();
    glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, pf, type, block);
    GLErrorCheck("glTexSubImage2D");
    MemoryManager::Free(block);
    return true;
}

int GetMaxTextureSize() { return MAX_TEXTURE_SIZE; }
void PreLoadTexture(Texture*) {}
void SetTexturePriority(Texture*, int) {}

void TextureFlush(bool) {
    // FlushDevice does not unlink records, so next stays valid during the walk. Surfaces are
    // passed over unless g_bForceSurfaceFlush is set.
    for (Texture* t = Texture::ms_pFirst; t; t = t->next) FlushDevice(t, true);
}

}  // namespace Graphics

// Fills in size and format from the image's header without decoding or touching the device. A
// header that cannot be read leaves the size as it was.
void _SetTextureInfo(Texture* t) {
    int w = 0, h = 0;
    switch (KindOf(t)) {
        case ImageKind::kRaw: {
            int format = 6;
            if (!RawSize(t, &w, &h, &format)) {
                dbg_csol.Output("FAILED: Raw texture data is shorter than its header says\n");
                return;
            }
            t->width = w, t->height = h, t->format = format;
            return;
        }
        case ImageKind::kGif:
            if (ReadGIFFileHeader(t->image, t->imageLength, &w, &h, false)) t->width = w, t->height = h;
            t->format = 6;
            return;
        case ImageKind::kPng:
            getTextureInfo(t);
            return;
        case ImageKind::kQoif:
            // At most the first 16 bytes are handed over, and fewer when the image is shorter.
            if (ReadQOIFFileHeader(t->image, std::min(t->imageLength, 16), &w, &h, false)) t->width = w, t->height = h;
            t->format = 6;
            return;
        case ImageKind::kJpeg:
            if (ReadJPEGFileHeader(t->image, t->imageLength, &w, &h, false)) t->width = w, t->height = h;
            t->format = 6;
            return;
        case ImageKind::kDds: {
            int mips = 0, format = t->format;
            if (!ReadDDSFileHeader(t->image, t->imageLength, &w, &h, &mips, &format, false)) {
                ReportUnknown(t);
                return;
            }
            t->width = w, t->height = h, t->format = format;
            t->mipCount = 1;
            // A file that brings more than one level is marked, so that ApplyMipRule can leave its
            // chain alone in mode 1.
            if (mips > 1) {
                t->mipCount = mips;
                t->flags |= TEX_OWN_MIPS;
            }
            return;
        }
        case ImageKind::kAstc:
            // Byte 12 is the last one read below, so 13 bytes are the least that will do.
            if (t->imageLength < 13) return;
            // Each side is a 24-bit little-endian number: bytes 00 01 00 give 256.
            t->width = int(t->image[7] | t->image[8] << 8 | t->image[9] << 16);
            t->height = int(t->image[10] | t->image[11] << 8 | t->image[12] << 16);
            t->format = 6;
            return;
        case ImageKind::kPvr:
            // This header stores the height at offset 4, before the width at offset 8. KindOf has
            // already required 48 bytes, so both words are present.
            t->width = int(Word(t->image + 8));
            t->height = int(Word(t->image + 4));
            t->format = 6;
            return;
        case ImageKind::kUnknown:
            ReportUnknown(t);
            return;
        case ImageKind::kNone:
            return;
    }
}

void getTextureInfo(Texture* t) {
    int w = 0, h = 0;
    bool badSignature = false;
    if (!ReadPNGSize(t->image, t->imageLength, &w, &h, &badSignature)) {
        if (badSignature) dbg_csol.Output("Not a PNG\n");
        dbg_csol.Output("getTextureInfo :: a PNG error occured\n");
        return;
    }
    t->width = w;
    t->height = h;
    t->format = 6;
}

// Builds the device texture from the first source available: the caller's pixels, the encoded
// image, an empty render target, or the CPU copy. It does not delete an earlier texture, so
// callers flush the record or check that it has none. Mode -1 makes no mips, whatever the stage
// asks.
void _CreateTexture(Texture* t, bool blankFirst, int mode, const void* pixels, int width, int height) {
    if (!t) return;
    if (blankFirst && g_UsingGL2) _InvalidateTextureState();
    if (t->flags & TEX_DEPTH) {
        // A depth record is never a colour target: dropped with the
        // surfaces, it gets its depth storage again, as when it was made.
        if (t->texture < 0 && t->depthBuffer < 0 && t->width > 0 && t->height > 0) MakeDepthStorage(t);
        return;
    }
    bool made = true;
    if (t->image) {
        if (pixels && width > 0 && height > 0) {
            t->width = width;
            t->height = height;
            t->format = 6;
            UploadRGBA(t, static_cast<const uint8_t*>(pixels), mode, true);
        } else {
            made = CreateFromImage(t, mode);
        }
    } else if (t->width <= 0 || t->height <= 0) {
        made = false;
    } else if (!t->pixels) {
        // Neither image nor pixels means a render target, for instance one whose storage went in a
        // surface flush. The texture and its framebuffer are made again, but the old contents are
        // not restored.
        int internal = 0;
        GLenum pf = 0, type = 0;
        RenderTargetFormat(t, &internal, &pf, &type);
        GenerateAndBind(t);
        glTexImage2D(GL_TEXTURE_2D, 0, internal, t->width, t->height, 0, pf, type, nullptr);
        GLErrorCheck("CreateTexture");
        _SetupRenderTargetFBO(t, t->width, t->height);
    } else {
        int internal = 0;
        GLenum pf = 0, type = 0;
        ConvertTexFormat(t->format, &internal, &pf, &type);
        GenerateAndBind(t);
        glTexImage2D(GL_TEXTURE_2D, 0, internal, t->width, t->height, 0, pf, type, t->pixels);
        GLErrorCheck("glTexImage2D");
        // GenerateMips expects four 8-bit channels, so other formats go up with their base level
        // alone.
        if (t->format == 6) {
            t->flags |= TEX_FROM_PIXELS;
            ApplyMipRule(t, mode, true, t->pixels);
        }
    }
    // A texture whose image could not be decoded is not ready: its group must
    // not count it as fetched, and it is not decoded again at every bind.
    if (!made || t->texture < 0) {
        t->flags |= TEX_DECODE_FAILED;
        Notify(t, -1);
        return;
    }
    // Reported only on the change to ready, so rebuilding a record that was not flushed does not
    // announce it twice.
    if ((t->flags & TEX_READY) == 0) {
        t->flags |= TEX_READY;
        Notify(t, 1);
    }
    SetNPOTFlag(t);
    // The device texture is new and holds default parameters; the next bind sends the stage's
    // values in full.
    ForgetSettings(t);
}

// The flush removes a texture built for another mip mode before its replacement is made. It keeps
// the failure mark, since this is not an explicit request to try again.
void _CreateTextureIfInvalid(Texture* t, int mode) {
    if (!t || !NeedsRecreation(t, mode)) return;
    FlushDevice(t, false);
    _CreateTexture(t, true, mode, nullptr, 0, 0);
}

// Halves the image on the CPU down to 1 by 1 and uploads each level to the texture currently
// bound. The uploads name GL_RGBA bytes, so bpp has to be 4.
void GenerateMips(Texture* t, int width, int height, int bpp, const uint8_t* pixels) {
    if (!t || !pixels || width <= 0 || height <= 0) return;
    // Rounds down but stops at 1, as the device expects of a full chain: 5 gives 2, then 1. An 8
    // by 2 image runs through 4 by 1, 2 by 1 and 1 by 1.
    auto next = [](int s) { return s >= 2 ? s / 2 : 1; };
    // Both buffers have the size of the first reduced level, the largest one written. They take
    // turns, so a level is not written over the one it is read from.
    const size_t firstBytes = size_t(next(width)) * next(height) * bpp;
    auto* a = static_cast<uint8_t*>(MemoryManager::_Alloc(firstBytes, __FILE__, __LINE__, false));
    auto* b = static_cast<uint8_t*>(MemoryManager::_Alloc(firstBytes, __FILE__, __LINE__, false));
    // Returns without the mark, so the texture keeps its base level and is sampled with a plain
    // filter.
    if (!a || !b) {
        MemoryManager::Free(a);
        MemoryManager::Free(b);
        return;
    }
    const uint8_t* source = pixels;
    uint8_t* work[2] = {a, b};
    int w = width, h = height, level = 0, turn = 0;
    while (w != 1 || h != 1) {
        const int nw = next(w), nh = next(h);
        uint8_t* out = work[turn];
        if (w >= 2 && h >= 2) {
            for (int y = 0; y < nh; ++y)
                for (int x = 0; x < nw; ++x)
                    for (int k = 0; k < bpp; ++k) {
                        // Each channel is the mean of a 2 by 2 block, rounded down: 10, 20, 30 and
                        // 41 give 101 / 4 = 25. With an odd side the last row or column is not
                        // read.
                        const auto at = [&](int sx, int sy) { return int(source[(size_t(sy) * w + sx) * bpp + k]); };
                        out[(size_t(y) * nw + x) * bpp + k] =
                            uint8_t((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                     at(2 * x + 1, 2 * y + 1)) /
                                    4);
                    }
        } else {
            // One side is 1: pairs along the other.
            const int count = nw * nh;
            // Texels lie one after another whether the strip is a row or a column, so one index
            // serves both. A 4 by 1 strip pairs texels 0 with 1 and 2 with 3.
            for (int i = 0; i < count; ++i)
                for (int k = 0; k < bpp; ++k)
                    out[size_t(i) * bpp + k] =
                        uint8_t((source[size_t(2 * i) * bpp + k] + source[size_t(2 * i + 1) * bpp + k]) / 2);
        }
        ++level;
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, out);
        GLErrorCheck("glTexImage2D");
        source = out;
        turn ^= 1;
        w = nw;
        h = nh;
    }
    // Also set when the image was 1 by 1 and the loop did not run: its base level is already the
    // whole chain.
    t->flags |= TEX_MIPS_GENERATED;
    MemoryManager::Free(a);
    MemoryManager::Free(b);
}

// Overwrites the caller's pixels: each level is halved into the buffer it was read from. The base
// level is therefore uploaded first.
void gluBuild2DMipmaps(uint32_t target, int internalFormat, int width, int height, uint32_t pixelFormat, uint32_t type,
                       void* pixels) {
    glTexImage2D(target, 0, internalFormat, width, height, 0, pixelFormat, type, pixels);
    // The halving reads 8-bit channels: other types keep their one level.
    if ((pixelFormat != GL_RGB && pixelFormat != GL_RGBA) || type != GL_UNSIGNED_BYTE || width < 4 || height < 4)
        return;
    const bool rgba = pixelFormat == GL_RGBA;
    for (int level = 1;; ++level) {
        const int w = width / 2, h = height / 2;
        // Stops before a side falls under 4, so 32 by 16 gives 16 by 8 and 8 by 4 and then ends.
        if (w < 4 || h < 4) break;
        if (rgba)
            HalfTextureRGBA(w, h, pixels, width, height, pixels);
        else
            HalfTextureRGB(w, h, pixels, width, height, pixels);
        width = w, height = h;
        glTexImage2D(target, level, internalFormat, width, height, 0, pixelFormat, type, pixels);
    }
}

// Only colour type 2 is sent as RGB; any other is sent as RGBA. The stride and the colour type
// serve the log, and no row padding is passed on. The pixels may be changed by the mip pass.
void _PNG_setTexture(Texture* t, int colourType, int width, int height, int stride, int bitDepth, void* pixels) {
    dbg_csol.Output("width=%d, height=%d, stride=%d bit_depth=%d, color_type=%d", width, height, stride, bitDepth,
                    colourType);
    if (!t) return;
    GenerateAndBind(t);
    const GLenum pf = colourType == 2 ? GL_RGB : GL_RGBA;
    // 16-bit samples are sent as such: read as bytes they would be a wrong image.
    gluBuild2DMipmaps(GL_TEXTURE_2D, GLint(pf), width, height, pf,
                      bitDepth == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, pixels);
}

// Decodes a PNG at its own bit depth and returns the device name, or -1 on failure. It does not go
// through _CreateTexture, so the ready mark is not set and the status hook is not called.
int loadTexture(Texture* t) {
    if (!t) return -1;
    _InvalidateTextureState();
    int w = 0, h = 0, rowBytes = 0, depth = 0;
    bool badSignature = false;
    uint8_t* pixels = ReadPNGKeepingDepth(t->image, t->imageLength, &w, &h, &rowBytes, &depth, &badSignature);
    if (!pixels) {
        if (badSignature) dbg_csol.Output("Not a PNG\n");
        dbg_csol.Output("a PNG error occured\n");
        return -1;
    }
    t->width = w;
    t->height = h;
    _PNG_setTexture(t, 6, w, h, rowBytes, depth, pixels);
    // The reader hands out an array the caller owns, unlike ReadPNGFile, whose pixels go back
    // through FreePNGFile.
    delete[] pixels;
    t->format = 6;
    return t->texture;
}

// The flags tell the caller who owns the result. A flag set to true means the pixels were decoded
// for this call and must go back through that format's release function. With no flag set, a
// non-null result points into the record itself and must not be freed.
uint8_t* _GetCPUSideTextureData(Texture* t, bool* fromPNG, bool* fromQOIF, bool* fromGIF, bool* fromJPEG) {
    for (bool* flag : {fromPNG, fromQOIF, fromGIF, fromJPEG})
        if (flag) *flag = false;
    if (!t) return nullptr;
    if (t->pixels) return t->pixels;
    int w = 0, h = 0;
    uint8_t* pixels = nullptr;
    switch (KindOf(t)) {
        case ImageKind::kRaw: {
            int format = 6;
            // Two-byte raw texels are refused, so a raw image yields a result only when it holds
            // four bytes a texel.
            if (!RawSize(t, &w, &h, &format) || format == 11) return nullptr;
            return const_cast<uint8_t*>(t->image) + kRawHeaderBytes;
        }
        case ImageKind::kPng:
            pixels = ReadPNGFile(t->image, t->imageLength, &w, &h, false);
            if (pixels && fromPNG) *fromPNG = true;
            return pixels;
        case ImageKind::kQoif:
            pixels = ReadQOIFFile(t->image, t->imageLength, &w, &h, false);
            if (pixels && fromQOIF) *fromQOIF = true;
            return pixels;
        case ImageKind::kGif:
            pixels = ReadGIFFile(t->image, t->imageLength, &w, &h, false, false);
            if (pixels && fromGIF) *fromGIF = true;
            return pixels;
        case ImageKind::kJpeg:
            pixels = ReadJPEGFile(t->image, t->imageLength, &w, &h, false);
            if (pixels && fromJPEG) *fromJPEG = true;
            return pixels;
        case ImageKind::kPvr:
        case ImageKind::kNone:
            return nullptr;
        default:
            dbg_csol.Output("FAILED\n");
            return nullptr;
    }
}

// Brings the stage in line with the record at the least cost: nothing if it is already bound, else
// the unit is made active, the texture built if needed, bound, and given the stage's sampler
// values.
void GLTexture_Bind(int stage, Texture* t) {
    if (stage < 0 || stage >= 8 || !g_UsingGL2) return;
    if (!g_ForceTextureSet && !g_LastTextureDirty[stage]) {
        // The texture test matters after a flush: a record without a device texture must go on to
        // be created.
        if (t && _pLastTexture[stage] == t && t->texture >= 0) return;
        if (!t && g_pBlankTexture && _pLastTexture[stage] == g_pBlankTexture && g_pBlankTexture->texture >= 0) return;
    }
    if (!g_GraphicsInitialised) return;
    MakeStageActive(stage);
    if (!t) {
        BindBlank();
        return;
    }
    // Sampling a texture while rendering into it has undefined results, so the call is dropped and
    // the unit keeps its previous binding.
    if (isTextureBoundAsRenderTarget(t)) {
        dbg_csol.Output("Trying to set texture that is also bound as surface2 - bailing...%p\n", static_cast<void*>(t));
        return;
    }
    // Comes before the bind below because creation binds textures of its own on this unit.
    _CreateTextureIfInvalid(t, Texture_StageMipMode(stage));
    if (t->texture < 0) {
        // Nothing to show: the blank texture stands in, and the stage keeps
        // no record of the texture so that it is tried again only after a flush.
        BindBlank();
        return;
    }
    ++g_numTextureSwaps;
    glBindTexture(GL_TEXTURE_2D, GLuint(t->texture));
    _pLastTexture[stage] = t;
    g_LastTextureDirty[stage] = 0;
    _SetCurrentTextureSettings();
}

void InitTextureResources() {
    // Lets this be called again without leaking the earlier blank texture.
    FreeTextureResources();
    for (int s = 0; s < 8; ++s) {
        _pLastTexture[s] = nullptr;
        g_LastTextureDirty[s] = 0;
    }
    // The device and its mirror are set together, without MakeStageActive, because the mirror may
    // not match the unit at this point.
    glActiveTexture(GL_TEXTURE0);
    g_CurrActiveTexture = 0;
    Texture* blank = Graphics::CreateTexture(16, 16, 1, 0, 6);
    uint8_t white[16 * 16 * 4];
    std::memset(white, 0xFF, sizeof white);
    Graphics::CopySurface(blank, 0, 16, 16, white, int(sizeof white), 6);
    // Stored only after the copy. CopySurface creates the device texture and may call BindBlank on
    // the way; finding the unfinished blank there, it would create it as well, and the outer call
    // would then overwrite that name.
    g_pBlankTexture = blank;
    GLErrorCheck("SetupBlankTexture");
}

void FreeTextureResources() {
    if (!g_pBlankTexture) return;
    Texture* blank = g_pBlankTexture;
    // Cleared first, so drawing flushed by FreeTexture cannot bind the blank texture while it is
    // being released.
    g_pBlankTexture = nullptr;
    Graphics::FreeTexture(blank);
    GLErrorCheck("FreeTextureResources");
}

// Replaces the active stage's texture with the blank one, and records it, before code that binds
// textures directly.
void _InvalidateTextureState() {
    if (!g_UsingGL2) return;
    BindBlank();
}

void UpdateCurrentTextureSettings(int stage) {
    if (!g_UsingGL2 || stage < 0 || stage >= 8 || !g_GraphicsInitialised) return;
    // Only a texture known to be bound on the stage's unit takes the values
    // now. On a stale stage (another texture bound over the one recorded) or
    // one that records none, they would land on whatever is bound there, and
    // the texture marked as up to date would never get them: its next bind
    // sends them instead.
    if (g_LastTextureDirty[stage] || !_pLastTexture[stage]) return;
    MakeStageActive(stage);
    _SetCurrentTextureSettings();
}

// Sends all eight stages to the device again from the render states, ignoring what the binding
// records say. A stage with no texture gets the blank one. The force mark must drop again
// afterwards, or later binds would lose their early return.
void ResetCurrentTextures() {
    g_ForceTextureSet = true;
    for (int s = 0; s < 8; ++s) GLTexture_Bind(s, static_cast<Texture*>(g_States.GetTexture(s)));
    g_ForceTextureSet = false;
    GLErrorCheck("ResetCurrentTextures");
}
