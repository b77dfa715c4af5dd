// The view's render target on OpenGL.
#include "runtime/graphics/view/GLRenderTarget.h"

// Builds an off-screen framebuffer from a colour texture and a combined depth-stencil
// renderbuffer, and can write the bound framebuffer's pixels to a PNG. The constructor runs create
// at once, and the flag it leaves in bOk decides whether the bind and unbind calls do anything.
// Every call here, the destructor's included, needs the owning GL context to be current.
#define GL_GLEXT_PROTOTYPES 1
#include "runtime/graphics/opengl/GLHeaders.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/RenderTargets.h"

GLRenderTarget::GLRenderTarget(double width, double height) : m_width(width), m_height(height) { create(); }

GLRenderTarget::~GLRenderTarget() {
    if (m_renderBuffer) glDeleteFramebuffers(1, &m_renderBuffer);
    if (m_textureName) glDeleteTextures(1, &m_textureName);
    // Despite its name this is a renderbuffer, so it takes the renderbuffer delete and can't be
    // bound as a texture.
    if (m_depthTextureName) glDeleteRenderbuffers(1, &m_depthTextureName);
    bOk = false;
}

bool GLRenderTarget::create() {
    // Fractions are cut off, so 1280.7 gives 1280; saveToPNGNamed cuts the same way and so reads
    // exactly this size.
    const int w = static_cast<int>(m_width), h = static_cast<int>(m_height);
    glGenTextures(1, &m_textureName);
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    SetLastTextureDirty();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 is allocated, and GL's default minifying filter expects mipmaps: without this
    // the texture would be incomplete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

    glGenRenderbuffers(1, &m_depthTextureName);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthTextureName);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);

    glGenFramebuffers(1, &m_renderBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_renderBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textureName, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // This colour-only result serves just the message below; the check after the depth-stencil
    // attachment overwrites it.
    bOk = status == GL_FRAMEBUFFER_COMPLETE;
    if (!bOk)
        dbg_csol.Output("Frame buffer error prior to depth generation 0x%04x (%d)\n", static_cast<unsigned>(status),
                        static_cast<int>(status));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthTextureName);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    bOk = status == GL_FRAMEBUFFER_COMPLETE;
    if (!bOk)
        dbg_csol.Output("Ooops frame buffer Kaput 0x%04x (%d)\n", static_cast<unsigned>(status),
                        static_cast<int>(status));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return bOk;
}

void GLRenderTarget::unbindRenderTarget() {
    if (bOk) bindFBO(0, -1, -1);
}

void GLRenderTarget::bindTexture() {
    if (!bOk) return;
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    SetLastTextureDirty();
}

void GLRenderTarget::unbindTexture() {
    if (!bOk) return;
    glBindTexture(GL_TEXTURE_2D, 0);
    SetLastTextureDirty();
}

bool GLRenderTarget::saveToPNGNamed(const char* path) {
    bindRenderTarget();
    const int w = static_cast<int>(m_width), h = static_cast<int>(m_height);
    // Stops negative sizes before the size_t casts, where they would turn into huge allocations.
    if (w <= 0 || h <= 0 || !path) return false;
    const size_t row = size_t(w) * 4;
    std::vector<uint8_t> read(row * size_t(h));
    // Keeps GL's rows as tightly packed as the vector: at width 3 a row is 12 bytes, which an
    // alignment of 8 would stretch to 16, past the buffer's end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    // GL's first row is the bottom one: reversed, the image is upright.
    std::vector<uint8_t> upright(read.size());
    // With h = 3, row 0 goes to row 2, row 1 stays and row 2 goes to row 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(read.data() + size_t(y) * row, row, upright.data() + size_t(h - 1 - y) * row);
    const bool ok = WritePNG32(path, upright.data(), w, h, -1);
    unbindRenderTarget();
    return ok;
}
