// Sprite textures over the texture slots and the back end's CPU-side copies.
#include "runtime/sprites/SpriteTextures.h"

#include <cstring>

#include "runtime/graphics/Texture.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/graphics/images/GifReader.h"
#include "runtime/graphics/images/JpegReader.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/images/QoifReader.h"
#include "runtime/graphics/opengl/GLTexture.h"

namespace {

constexpr int kMipmapFlag = 0x100;

// Gives null for a negative id, a missing slot or a slot still on its placeholder, so the callers
// below need one null test for all three.
Texture* BackEnd(int id) {
    if (id < 0) return nullptr;
    RTexture* slot = GR_Texture_Get(id, false, true, true);
    return slot && !slot->placeholder ? slot->pTexture : nullptr;
}

}  // namespace

int SpriteTexture_FromBitmap(CBitmap32* bitmap, int format, bool /*fromRaw*/, bool mipmaps) {
    if (!bitmap || !bitmap->IsValid()) return -1;
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    CBitmap32::PixelData* data = bitmap->GetData();
    // Bitmaps hold 8-bit RGBA words; other formats are made by their own paths.
    (void)format;
    return GR_Texture_Create_And_Fill(w, h, data->pixels, data->length, 6, mipmaps ? kMipmapFlag : 0);
}

// Each output pointer may be null when the caller does not want that value.
bool SpriteTexture_Info(int id, int* format, int* width, int* height) {
    Texture* t = BackEnd(id);
    if (!t) return false;
    if (format) *format = t->format;
    if (width) *width = t->width;
    if (height) *height = t->height;
    return true;
}

// On false, out keeps what it held: its fields are written only once the pixels are in hand.
bool SpriteTexture_Read(int id, SpriteTexturePixels* out) {
    Texture* t = BackEnd(id);
    if (!t || !out || t->width <= 0 || t->height <= 0) return false;
    bool png = false, qoif = false, gif = false, jpeg = false;
    uint8_t* pixels = _GetCPUSideTextureData(t, &png, &qoif, &gif, &jpeg);
    if (!pixels) return false;
    out->width = t->width;
    out->height = t->height;
    // Decoded images are 8-bit RGBA whatever the record says.
    out->format = (png || qoif || gif || jpeg) ? 6 : t->format;
    // The factors are widened before they are multiplied, so a large texture cannot overflow int.
    // 64 x 32 pixels of 8-bit RGBA give 8192 bytes.
    const size_t bytes = size_t(t->width) * size_t(t->height) * size_t(TextureFormatBytes(out->format));
    // The copy must come before the frees below, which give up the decoded buffer. With no flag
    // set, nothing was decoded and nothing is freed here.
    out->bytes.assign(pixels, pixels + bytes);
    if (png) FreePNGFile();
    if (qoif) FreeQOIFFile(pixels);
    if (gif) FreeGIFFile(pixels);
    if (jpeg) FreeJPEGFile(pixels);
    return true;
}

int SpriteTexture_Copy(int id) {
    SpriteTexturePixels p;
    if (!SpriteTexture_Read(id, &p)) return -1;
    // The flags are 0, so a copy does not ask for mipmaps even when its source was made with them.
    return GR_Texture_Create_And_Fill(p.width, p.height, p.bytes.data(), int(p.bytes.size()), p.format, 0);
}
