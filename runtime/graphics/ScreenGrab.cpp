// Reading pixels back from the current drawing target.
#include "runtime/graphics/ScreenGrab.h"

#include <cstring>

#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLTexture.h"

namespace {

constexpr int kFormatRGBA8 = 6;

}  // namespace

uint8_t* Graphics::GrabScreenRect(int w, int h, int x, int y, int, int, int* format) {
    if (format) *format = kFormatRGBA8;
    if (g_GraphicsInitialised != 1 || w <= 0 || h <= 0 || x < 0 || y < 0) return nullptr;
    // The window's rows are counted from its top, as the viewport's are when
    // it is set (Graphics::SetViewPort flips by the same height): whatever
    // viewport drawing last aimed at, row y is the window's row y.
    GLint drawFb = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFb);
    const int fbHeight = drawFb == 0 ? GR_Window_Get_Height() : 0;
    // A surface is read in its own format (floats stay floats); the window is rgba8.
    int targetFormat = drawFb == 0 ? kFormatRGBA8 : g_CurrentFrameBufferFormat;
    int internal = 0;
    uint32_t pixelFormat = GL_RGBA, type = GL_UNSIGNED_BYTE;
    int bytes = TextureFormatBytes(targetFormat);
    if (bytes <= 0 || !ConvertTexFormat(targetFormat, &internal, &pixelFormat, &type)) {
        targetFormat = kFormatRGBA8;
        pixelFormat = GL_RGBA;
        type = GL_UNSIGNED_BYTE;
        bytes = 4;
    }
    if (format) *format = targetFormat;
    Graphics::Flush();
    const size_t rowBytes = size_t(w) * size_t(bytes);
    uint8_t* out = new uint8_t[rowBytes * size_t(h)];
    std::memset(out, 0, rowBytes * size_t(h));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int row = 0; row < h; ++row) {
        // The window's rows run bottom-up in OpenGL; a surface keeps its rows as drawn.
        const int glY = drawFb == 0 ? fbHeight - 1 - (y + row) : y + row;
        if (glY < 0) continue;
        glReadPixels(x, glY, w, 1, GLenum(pixelFormat), GLenum(type), out + size_t(row) * rowBytes);
    }
    return out;
}
