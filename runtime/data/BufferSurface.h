// What the buffer's surface copies need of the surfaces, handed in by the
// surface module (which lives beside the drawing code): without it no surface
// exists for a buffer.
#pragma once

#include <cstdint>

struct BufferSurfaceHooks {
    bool (*exists)(int surface) = nullptr;
    int (*width)(int surface) = nullptr;
    int (*height)(int surface) = nullptr;
    // The texture format number of the colour and the depth texture; -1 when
    // the surface has none.
    int (*colourFormat)(int surface) = nullptr;
    int (*depthFormat)(int surface) = nullptr;
    // The pixels, height rows of width x bytes per pixel, in a malloc block
    // the caller frees; null when they cannot be had.
    uint8_t* (*grabRect)(int surface) = nullptr;
    uint8_t* (*grabDepth)(int surface) = nullptr;
    // Uploads width x height pixels (or depth values) and resets the
    // texture's pending clear; false when the surface cannot take them.
    bool (*setRect)(int surface, const uint8_t* data) = nullptr;
    bool (*setDepth)(int surface, const uint8_t* data) = nullptr;
};

void Buffer_SetSurfaceHooks(const BufferSurfaceHooks& hooks);
const BufferSurfaceHooks& Buffer_SurfaceHooks();
// True when the installed hooks know the surface.
bool Buffer_SurfaceExists(int surface);
// Bytes per pixel of a texture format number, as the graphics module above
// the buffers knows them (it hands in its table at start); 0 before.
int Buffer_BytesPerPixel(int format);
void Buffer_SetBytesPerPixelSource(int (*bytesPerPixel)(int format));
