// Small OpenGL services of the view: images into textures, the splash drawn
// over the view or fitted with its aspect, a texture drawn into a rectangle,
// and compressed PVR textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/graphics/view/GLView.h"

namespace ZVOpenGLUtility {

// Uploads width x height pixels of `bpp` bytes each (1 luminance, 2
// luminance-alpha, 3 RGB, 4 RGBA, any other RGB) as a new texture with four
// components and linear filters; the record gets its size and name.
bool loadTextureData(const void* pixels, int width, int height, int bpp, ZVTextureRecord& record);
// An image file (or, when no file is at the path, the bundle's file of that
// name) into a texture; false when it cannot be read or decoded.
bool loadTextureFile(const char* path, ZVTextureRecord& record);
// Image bytes into a texture: a PNG through the PNG reader, else a JPEG, GIF
// (its first image) or QOIF through the runtime's own readers; false when
// they are none of these or cannot be decoded.
bool loadTextureEncoded(const void* bytes, int length, ZVTextureRecord& record);
// The texture over the whole view (fixed-function pipeline).
void renderFullScreen(const ZVTextureRecord& record, const ZVGLView& view);
// The texture fitted into the view keeping its aspect: with shaders in
// normalised coordinates, without them in view pixels.
void renderFullScreenProportional(const ZVTextureRecord& record, const ZVGLView& view);
// A texture drawn over a rectangle in the current matrices.
void renderImage(unsigned texture, const ZVRect& rect);

// An image held as RGBA bytes (not premultiplied), four per pixel, rows
// from the top.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};
// A new image of the size (whole pixels) into which the whole image is drawn
// scaled, source over the new image's transparent pixels at full opacity:
// each pixel is the bilinear sample of the source at its centre, blended on
// premultiplied colours so transparent pixels lend no colour to their
// neighbours. An empty image when the source has no pixels (or fewer bytes
// than its size needs) or the size is not one the image readers accept.
Image imageResizeTo(const Image& image, const ZVSize& size);

// The splash's quad with shaders: x from -x to x and y from -y to y.
struct Extent {
    float x, y;
};
Extent ProportionalExtent(double viewWidth, double viewHeight, int textureWidth, int textureHeight);
// Without shaders: the margins (left and right, top and bottom) in view pixels.
struct Margins {
    int horizontal, vertical;
};
Margins ProportionalMargins(double viewWidth, double viewHeight, int textureWidth, int textureHeight);

}  // namespace ZVOpenGLUtility

// Uploads a PVR texture (a version 2 header tagged "PVR!" and its PVRTC data)
// to the bound 2D texture as RGBA; data without the tag, or shorter than the
// header and what its size and bits per pixel need, is ignored. The width and
// height arguments are not used. True when it uploaded.
bool GLUploadPVRTTexture(int width, int height, const void* data, int length);
// The header and PVRTC data of a PVR file decoded into RGBA (the checks of
// GLUploadPVRTTexture, without OpenGL); false when it is not one to upload.
bool DecodePVRFile(const void* data, size_t length, int* width, int* height, std::vector<uint8_t>& rgba);
// Decodes PVRTC data of width x height pixels (two or four bits per pixel)
// into RGBA; false when the size is not one it decodes.
bool DecodePVRTC(const uint8_t* data, int width, int height, bool twoBitsPerPixel, uint8_t* rgba);
// Bytes of PVRTC data for an image (blocks of 8 bytes, at least 2 x 2 blocks).
size_t PVRTCDataSize(int width, int height, bool twoBitsPerPixel);
