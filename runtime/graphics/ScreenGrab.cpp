// Reading pixels back from the current drawing target.
#include "runtime/graphics/ScreenGrab.h"

#include <cstring>

#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"

uint8_t* Graphics::GrabScreenRect(int w, int h, int x, int y, int, int, int* format) {
    if (format) *format = 6;
    if (g_GraphicsInitialised != 1 || w <= 0 || h <= 0 || x < 0 || y < 0) return nullptr;
    // The framebuffer's size is the viewport OpenGL was last given for it.
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    GLint fbHeight = 0;
    GLint drawFb = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFb);
    fbHeight = drawFb == 0 ? vp[1] + vp[3] : 0;
    Graphics::Flush();
    uint8_t* out = new uint8_t[size_t(w) * size_t(h) * 4];
    std::memset(out, 0, size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int row = 0; row < h; ++row) {
        // The window's rows run bottom-up in OpenGL; a surface keeps its rows as drawn.
        const int glY = drawFb == 0 ? fbHeight - 1 - (y + row) : y + row;
        if (glY < 0) continue;
        glReadPixels(x, glY, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, out + size_t(row) * w * 4);
    }
    return out;
}
