// Reading pixels and depths back from textures and surfaces, writing them
// in, copying between surfaces, and which formats the device can draw into.
#include <algorithm>
#include <cstring>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/images/GifReader.h"
#include "runtime/graphics/images/JpegReader.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/images/QoifReader.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/GLTexture.h"

namespace {

// Sizes in 64 bits: a script's width and height must not wrap into a small buffer.
uint8_t* AllocPixels(int width, int height, int bytesPerPixel) {
    // Turning down sizes of zero or less also keeps a negative int from becoming a huge unsigned
    // count below.
    if (width <= 0 || height <= 0) return nullptr;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(bytesPerPixel);
    return static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
}

// The sums are made in 64 bits so that a large x plus width cannot wrap and pass. In a texture 64
// wide, x = 60 with width 4 fits and width 5 does not.
bool InsideTexture(const Texture* t, int x, int y, int width, int height) {
    return x >= 0 && y >= 0 && width > 0 && height > 0 && int64_t(x) + width <= t->width &&
           int64_t(y) + height <= t->height;
}

// glGetError also clears the flag it reads, so an error logged here is not blamed on a later call.
void BindCurrentFramebuffer(const char* label) {
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_CurrentFrameBuffer));
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) dbg_csol.Output("OpenGL Error: %s: 0x%04X\n", label, unsigned(error));
}

// With packed support the depth texture carries stencil as well, so it has to go on the combined
// attachment point.
uint32_t DepthAttachment() { return g_SupportPackedDepthStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT; }

}  // namespace

namespace Graphics {

bool IsTextureFormatSupported(int format) { return GR_Texture_Is_Format_Supported(format); }

// Takes the pixels from the CPU-side image where it can, otherwise through a temporary
// framebuffer. The caller owns the result and releases it with MemoryManager::Free; a rectangle
// not wholly inside the texture gives null.
uint8_t* Texture_GrabRect(Texture* texture, int x, int y, int width, int height) {
    if (!texture || !InsideTexture(texture, x, y, width, height)) return nullptr;
    const int bpp = TextureFormatBytes(texture->format);
    // Only a texture without its own framebuffer takes this path, when it has no GL texture yet or
    // g_TextureScale is not 1. If no image comes back, control falls through to the GL read.
    if (texture->framebuffer < 0 && (g_TextureScale != 1 || texture->texture < 0)) {
        bool png = false, qoif = false, gif = false, jpeg = false;
        uint8_t* image = _GetCPUSideTextureData(texture, &png, &qoif, &gif, &jpeg);
        if (image) {
            uint8_t* out = AllocPixels(width, height, bpp);
            const size_t rowBytes = size_t(width) * bpp;
            // Source rows are a full texture width apart. For a texture 8 wide at 4 bytes per
            // pixel, x = 2 and y = 3 start at (3 * 8 + 2) * 4 = byte 104.
            for (int r = 0; out && r < height; ++r)
                std::memcpy(out + size_t(r) * rowBytes, image + (size_t(y + r) * texture->width + x) * bpp, rowBytes);
            // The flag that was set names the decoder that made the image, and so the matching
            // release. With no flag set the image is not freed here.
            if (png)
                FreePNGFile();
            else if (qoif)
                FreeQOIFFile(image);
            else if (gif)
                FreeGIFFile(image);
            else if (jpeg)
                FreeJPEGFile(image);
            return out;
        }
    }
    if (texture->texture < 0) return nullptr;
    // Batched draws must reach GL first, or the read would miss them.
    Flush();
    glFlush();
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(texture->texture), 0);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        dbg_csol.Output("OpenGL Error: glFramebufferTexture2DOES(2): 0x%04X\n", unsigned(error));
        // Deleting the bound framebuffer drops the binding to 0, so the current target has to be
        // bound again on this exit, as on the normal one.
        glDeleteFramebuffers(1, &fb);
        BindCurrentFramebuffer("glBindFramebufferOES(1)");
        return nullptr;
    }
    int internal = 0;
    uint32_t format = 0, type = 0;
    ConvertTexFormat(texture->format, &internal, &format, &type);
    uint8_t* out = AllocPixels(width, height, bpp);
    // Rows are written without padding, as AllocPixels sizes them. At the default alignment of 4,
    // a 3 x 3 one-byte image would start its rows at 0, 4 and 8 and end at byte 11 of a 9-byte
    // block.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (out) glReadPixels(x, y, width, height, format, type, out);
    // Taken before the framebuffer is deleted, so that the error tested belongs to the read.
    error = glGetError();
    glDeleteFramebuffers(1, &fb);
    if (error != GL_NO_ERROR) {
        dbg_csol.Output("OpenGL Error: glReadPixels(2): 0x%04X\n", unsigned(error));
        MemoryManager::Free(out);
        out = nullptr;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_CurrentFrameBuffer));
    GLErrorCheck("glBindFramebufferOES(1)");
    return out;
}

// Reads through the texture's own framebuffer, so a texture that is not a render target gives
// null. The caller releases the result with MemoryManager::Free.
uint8_t* Surface_GrabRect(Texture* texture, int x, int y, int width, int height) {
    if (!texture || texture->framebuffer < 0 || !InsideTexture(texture, x, y, width, height)) return nullptr;
    Flush();
    glFlush();
    // Allocated before the bind, so that running out of memory leaves the framebuffer binding as
    // it was.
    uint8_t* out = AllocPixels(width, height, TextureFormatBytes(texture->format));
    if (!out) return nullptr;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(texture->framebuffer));
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        dbg_csol.Output("OpenGL Error: glBindFramebufferOES(1): 0x%04X\n", unsigned(error));
        MemoryManager::Free(out);
        // A bind that fails leaves the earlier framebuffer in place, so there is nothing to
        // restore here.
        return nullptr;
    }
    int internal = 0;
    uint32_t format = 0, type = 0;
    ConvertTexFormat(texture->format, &internal, &format, &type);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, format, type, out);
    error = glGetError();
    if (error != GL_NO_ERROR) {
        dbg_csol.Output("OpenGL Error: glReadPixels: 0x%04X\n", unsigned(error));
        MemoryManager::Free(out);
        out = nullptr;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_CurrentFrameBuffer));
    // Failing to go back to the current target counts as a failed grab, even when the pixels were
    // read.
    error = glGetError();
    if (error != GL_NO_ERROR) {
        dbg_csol.Output("OpenGL Error: glBindFramebufferOES(2): 0x%04X\n", unsigned(error));
        MemoryManager::Free(out);
        return nullptr;
    }
    return out;
}

// The depth texture goes on a framebuffer of its own for the read, so that
// whatever the current target has attached stays as it is.
float* Surface_GrabDepth(Texture* texture) {
    // Returns the whole texture as floats from -1 to 1, the range Surface_SetDepth takes back.
    // Null without depth texture support or without a GL texture.
    if (!(g_SupportPackedDepthStencil || g_SupportDepthTexture) || !texture || texture->texture < 0) return nullptr;
    Flush();
    glFlush();
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, DepthAttachment(), GL_TEXTURE_2D, GLuint(texture->texture), 0);
    // This framebuffer has no colour attachment, and some drivers call it incomplete unless both
    // buffers are set to none. The setting belongs to the framebuffer object and goes when that is
    // deleted.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    float* out = nullptr;
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        dbg_csol.Output("OpenGL Framebuffer Error: 0x%x\n", unsigned(status));
    } else {
        const uint64_t count = uint64_t(texture->width) * uint64_t(texture->height);
        out = static_cast<float*>(MemoryManager::Alloc(count * sizeof(float), __FILE__, __LINE__, true));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, texture->width, texture->height, GL_DEPTH_COMPONENT, GL_FLOAT, out);
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            dbg_csol.Output("OpenGL Error Check: glReadPixels: 0x%04X\n", unsigned(error));
            MemoryManager::Free(out);
            out = nullptr;
        } else {
            // GL gives depth from 0 to 1, stretched here to -1 to 1: 0.25 becomes -0.5.
            for (uint64_t i = 0; i < count; ++i) out[i] = static_cast<float>(2.0 * double(out[i]) - 1.0);
        }
    }
    glDeleteFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_CurrentFrameBuffer));
    return out;
}

// Writes the part of the rectangle that lies on the texture. The pixels must still hold the full
// width x height, since source offsets are counted in unclipped rows.
void Surface_SetRect(const void* pixels, Texture* texture, int x, int y, int width, int height) {
    if (!pixels || !texture || width <= 0 || height <= 0) return;
    Flush();
    const int sx = std::max(x, 0), sy = std::max(y, 0);
    // A negative x shortens the width, and the texture's right edge limits what is left. With x =
    // -3, width = 10 and a texture 5 wide, sx is 0 and cw is min(7, 5) = 5.
    const int cw = static_cast<int>(std::min<int64_t>(int64_t(width) + std::min(x, 0), int64_t(texture->width) - sx));
    const int ch = static_cast<int>(std::min<int64_t>(int64_t(height) + std::min(y, 0), int64_t(texture->height) - sy));
    if (cw <= 0 || ch <= 0 || texture->texture < 0) return;
    glBindTexture(GL_TEXTURE_2D, GLuint(texture->texture));
    // The bind above goes straight to GL, so the state tracking has to be told that its last
    // texture no longer holds.
    SetLastTextureDirty();
    int internal = 0;
    uint32_t format = 0, type = 0;
    ConvertTexFormat(texture->format, &internal, &format, &type);
    const int bpp = TextureFormatBytes(texture->format);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const auto* source = static_cast<const uint8_t*>(pixels);
    // Nothing was clipped, so the source rows are contiguous and one upload does.
    if (cw == width && ch == height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, sx, sy, cw, ch, format, type, source);
        return;
    }
    // The clipped-off left columns and top rows are skipped in the source. Rows go one at a time
    // because they lie width pixels apart while only cw are wanted: x = -3, y = -1 and width 10
    // start at pixel 1 * 10 + 3 = 13.
    const int col = -std::min(x, 0), row0 = -std::min(y, 0);
    for (int r = 0; r < ch; ++r)
        glTexSubImage2D(GL_TEXTURE_2D, 0, sx, sy + r, cw, 1, format, type,
                        source + (size_t(row0 + r) * size_t(width) + size_t(col)) * size_t(bpp));
}

// Takes one value per texel of the whole texture. The result tells whether the upload was
// attempted: GL errors go to GLErrorCheck and do not change it.
bool Surface_SetDepth(const float* values, Texture* texture) {
    if (!texture || texture->texture < 0 || !values) return false;
    Flush();
    GLint bound = 0;
    // The caller's texture binding is remembered, and put back at the end.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture->texture));
    GLErrorCheck("glBindTexture 1");
    SetLastTextureDirty();
    const uint64_t count = uint64_t(texture->width) * uint64_t(texture->height);
    auto* copy = static_cast<float*>(MemoryManager::Alloc(count * sizeof(float), __FILE__, __LINE__, false));
    if (copy) {
        // The reverse of the mapping in Surface_GrabDepth, -0.5 becoming 0.25. It goes into a copy
        // because the caller's values are const.
        for (uint64_t i = 0; i < count; ++i) copy[i] = static_cast<float>(double(values[i]) * 0.5 + 0.5);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->width, texture->height, GL_DEPTH_COMPONENT, GL_FLOAT, copy);
        GLErrorCheck("glTexSubImage2D");
        MemoryManager::Free(copy);
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    GLErrorCheck("glBindTexture 2");
    return copy != nullptr;
}

// Copies by drawing the source as a textured quad into the destination's framebuffer, so matrices,
// framebuffer and viewport are changed on the way and put back afterwards.
void SurfaceCopy(Texture* destination, int dx, int dy, Texture* source, int sx, int sy, int width, int height) {
    // The source size divides the texture coordinates below, so it must not be zero.
    if (!destination || !source || destination->framebuffer < 0 || source->width <= 0 || source->height <= 0) return;
    // Draws already batched belong to the current target and must go out before the framebuffer
    // changes.
    Flush();
    zvMatrix world, view, proj;
    GetMatrix(MATRIX_WORLD, world.m);
    GetMatrix(MATRIX_VIEW, view.m);
    GetMatrix(MATRIX_PROJECTION, proj.m);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(destination->framebuffer));
    const int32_t active = g_RenderTargetActive;
    // SetCoordFix takes -1 to mean that a surface is the target. The value is held only while
    // projection and viewport are set for the destination, then the real one returns.
    g_RenderTargetActive = -1;
    GR_3D_Projection_Ortho(0, 0, static_cast<float>(destination->width), static_cast<float>(destination->height), 0);
    glViewport(0, 0, destination->width, destination->height);
    glScissor(0, 0, destination->width, destination->height);
    g_RenderTargetActive = active;
    const float sw = static_cast<float>(source->width), sh = static_cast<float>(source->height);
    const float x0 = static_cast<float>(dx), y0 = static_cast<float>(dy);
    const float x1 = static_cast<float>(dx + width), y1 = static_cast<float>(dy + height);
    // Texture coordinates are fractions of the source: sx = 16 and width = 32 in a source 64 wide
    // run from 0.25 to 0.75.
    DrawIt_Color(source, x0, y0, x1, y0, x1, y1, x0, y1, sx / sw, sy / sh, (sx + width) / sw, (sy + height) / sh,
                 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // The quad is only batched until this flush; restoring the framebuffer first would send it to
    // the wrong target.
    Flush();
    SetMatrices(world.m, view.m, proj.m);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_CurrentFrameBuffer));
    SetViewPort(old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h);
}

}  // namespace Graphics
