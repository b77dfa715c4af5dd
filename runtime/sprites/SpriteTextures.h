// What sprites need of texture slots: textures made from their bitmaps,
// copies of textures, and the pixels of a texture read back on the CPU.
#pragma once

#include <cstdint>
#include <vector>

class CBitmap32;

// A texture's pixels as the CPU holds them, in the texture's own format.
struct SpriteTexturePixels {
    int width = 0;
    int height = 0;
    int format = 0;
    std::vector<uint8_t> bytes;  // width x height x bytes per pixel
};

// A new texture id from a bitmap (8-bit RGBA), -1 when none could be made.
int SpriteTexture_FromBitmap(CBitmap32* bitmap, int format, bool fromRaw, bool mipmaps);
// A new texture with the same size, format and pixels; -1 when the source
// is missing or cannot be read.
int SpriteTexture_Copy(int id);
// The back-end texture of a slot, loaded when needed: its format, size and
// whether it is ready; false when the slot has no texture.
bool SpriteTexture_Info(int id, int* format, int* width, int* height);
// Every pixel of a texture; false when it cannot be read.
bool SpriteTexture_Read(int id, SpriteTexturePixels* out);
