// The texture table: one entry per texture id with its size, texel size, mip
// count and where it came from; the back-end image is attached when it loads.
#pragma once

#include <cstdint>

struct RTexture {
    void* pImage = nullptr;  // back-end image; null until the image is loaded
    uint32_t flags = 0;      // 0x10: mipmapped
    uint16_t width = 0;
    uint16_t height = 0;
    float texelW = 0.0f;
    float texelH = 0.0f;
    int mipCount = 0;
    int listIndex = -1;  // position in the data file's texture list
    int groupIndex = -1;
    const uint8_t* pData = nullptr;  // the image data (in the data file)
    int dataSize = 0;
    bool renderTarget = false;
    bool scaled = false;
};

// Creates a texture from image data; returns its id (ids are dense from 0).
int GR_Texture_Create(const void* data, int size, bool renderTarget, bool scaled);
// The entry of a texture id, or null.
RTexture* GR_Texture_Get(int id);
int GR_Texture_Count();
// Frees every entry.
void FINALIZE_Graphics_Texture();

// The application surface (-1 until the drawing set-up makes it).
extern int g_ApplicationSurface;
// The size of the texture pages fonts are rendered into.
extern int g_nFontTextureSize;
