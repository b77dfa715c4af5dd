// An OpenGL framebuffer object with a colour texture and a depth-stencil
// buffer, which the view renders into and which can be saved as a PNG file.
#pragma once

class GLRenderTarget {
public:
    // Stores the size and creates the framebuffer (see isOk).
    GLRenderTarget(double width, double height);
    ~GLRenderTarget();
    GLRenderTarget(const GLRenderTarget&) = delete;
    GLRenderTarget& operator=(const GLRenderTarget&) = delete;

    // Creates the texture, the depth-stencil buffer and the framebuffer;
    // returns whether the framebuffer is complete.
    bool create();
    // No work: the view draws through the framebuffer stack.
    void bindRenderTarget() {}
    // Binds the default framebuffer when the target is usable.
    void unbindRenderTarget();
    void bindTexture();
    void unbindTexture();
    // Reads the bound framebuffer (the target's size) and writes it upright as
    // a PNG file of the save area; false when nothing was written.
    bool saveToPNGNamed(const char* path);

    bool isOk() const { return bOk; }
    unsigned textureName() const { return m_textureName; }
    unsigned depthTextureName() const { return m_depthTextureName; }
    unsigned renderBuffer() const { return m_renderBuffer; }
    float width() const { return static_cast<float>(m_width); }
    float height() const { return static_cast<float>(m_height); }
    float aspectWbyH() const { return static_cast<float>(m_width) / static_cast<float>(m_height); }

private:
    double m_width;
    double m_height;
    unsigned m_textureName = 0;
    unsigned m_depthTextureName = 0;
    unsigned m_renderBuffer = 0;
    bool bOk = false;
};
