// The headless EGL context on Mesa's surfaceless platform.
#include "runtime/graphics/opengl/HeadlessContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "runtime/graphics/opengl/GLHeaders.h"

namespace {

// The stencil's depth the configuration asks for, and the masks a new
// context starts with.
constexpr int kStencilBits = 8;
constexpr GLuint kStencilMask = (1u << kStencilBits) - 1;

// eglGetError reports on the calling thread's latest EGL call and then resets, so this must run
// straight after the failing call, before any other EGL call. A failed eglInitialize with code
// 0x3003 gives "eglInitialize failed (EGL error 0x3003)".
std::string EglFailure(const char* step) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", step, static_cast<unsigned>(eglGetError()));
    return text;
}

// Opening the display loads and starts the driver, the longest part of a
// headless start; whoever asks first opens it while the other waits.
std::mutex g_displayLock;

// The surfaceless display, initialised once and kept for the run: terminating
// it would take every other context on it along.
EGLDisplay SurfacelessDisplay(std::string* whyNot) {
    // Held through eglInitialize as well, so a second caller blocks until the first is done and
    // then finds the display already set.
    const std::lock_guard<std::mutex> lock(g_displayLock);
    static EGLDisplay display = EGL_NO_DISPLAY;
    if (display != EGL_NO_DISPLAY) return display;
    // With EGL_NO_DISPLAY this asks for the client extensions, which need no open display. It
    // returns null where EGL cannot answer that, hence the null test below.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        *whyNot = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return EGL_NO_DISPLAY;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        *whyNot = "EGL lacks eglGetPlatformDisplayEXT";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay candidate = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (candidate == EGL_NO_DISPLAY) {
        *whyNot = EglFailure("eglGetPlatformDisplayEXT");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(candidate, &major, &minor)) {
        *whyNot = EglFailure("eglInitialize");
        return EGL_NO_DISPLAY;
    }
    // Stored only after eglInitialize succeeded. A failed attempt leaves the static empty, so the
    // next call tries again from the start and reports its own reason.
    display = candidate;
    return display;
}

// The thread opening the display ahead of the first context; joined by the
// first context made, or at the program's end when none was.
class DisplayOpener {
public:
    void Start() {
        const std::lock_guard<std::mutex> lock(m_lock);
        // One start per process: the flag is never cleared, so later calls do nothing, even after
        // a join.
        if (m_started) return;
        m_started = true;
        m_owner = getpid();
        // Set before the thread exists, so Opening cannot answer false between the start and the
        // thread's first step.
        m_opening.store(true);
        m_thread = std::thread([this] {
            // The reason for a failure can be dropped here because Create calls SurfacelessDisplay
            // again and then gets the reason itself.
            std::string ignored;
            SurfacelessDisplay(&ignored);
            m_opening.store(false);
        });
    }
    // Reads the atomic without m_lock, so a poll does not block while Join holds that lock and
    // waits.
    bool Opening() const { return m_opening.load(); }
    void Join() {
        const std::lock_guard<std::mutex> lock(m_lock);
        // A child forked after the start holds the handle but not the thread.
        if (m_thread.joinable() && getpid() == m_owner) m_thread.join();
    }

private:
    std::mutex m_lock;
    std::thread m_thread;
    bool m_started = false;
    pid_t m_owner = 0;
    std::atomic<bool> m_opening{false};
};

// Never destroyed: the program joins it at its end (a process ending
// otherwise lets the thread go with it).
DisplayOpener& TheOpener() {
    // Destroying a std::thread that is still joinable ends the process through std::terminate,
    // which a plain static object would risk at exit if nothing had joined the thread.
    static DisplayOpener* const opener = new DisplayOpener;
    return *opener;
}

}  // namespace

void HeadlessGLContext::PrepareDisplay() { TheOpener().Start(); }

bool HeadlessGLContext::DisplayOpening() { return TheOpener().Opening(); }

// Does nothing when the thread was never started or Create has already joined it, since the handle
// is then not joinable.
void HeadlessGLContext::FinishPreparedDisplay() { TheOpener().Join(); }

std::unique_ptr<HeadlessGLContext> HeadlessGLContext::Create(int width, int height, std::string* whyNot) {
    std::string ignored;
    if (!whyNot) whyNot = &ignored;
    if (width <= 0 || height <= 0) {
        *whyNot = "the size must be positive";
        return nullptr;
    }
    TheOpener().Join();
    EGLDisplay display = SurfacelessDisplay(whyNot);
    if (display == EGL_NO_DISPLAY) return nullptr;
    // The bound API is state of each thread and starts as OpenGL ES, so it is chosen here before
    // the context is created and again in MakeCurrent, which may run on another thread.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *whyNot = EglFailure("eglBindAPI(EGL_OPENGL_API)");
        return nullptr;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_STENCIL_SIZE,
                                       kStencilBits,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, with a count of 0, so both results are
    // tested.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
        *whyNot = "no EGL configuration with RGBA 8, depth 24, stencil 8 and desktop OpenGL pbuffers";
        return nullptr;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
        *whyNot = EglFailure("eglCreatePbufferSurface");
        return nullptr;
    }
    // A compatibility context: the back end is written for OpenGL 2.1.
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        *whyNot = EglFailure("eglCreateContext");
        // No object owns the surface yet, so it is released by hand. The display stays open for
        // later calls.
        eglDestroySurface(display, surface);
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not reach. From here on the
    // destructor releases the surface and the context.
    std::unique_ptr<HeadlessGLContext> result(new HeadlessGLContext());
    result->m_Display = display;
    result->m_Surface = surface;
    result->m_Context = context;
    result->m_Width = width;
    result->m_Height = height;
    return result;
}

HeadlessGLContext::~HeadlessGLContext() {
    // EGL puts off destroying a context or surface while it is current, so it is let go first. The
    // shared display is left initialised.
    ReleaseCurrent();
    eglDestroyContext(m_Display, m_Context);
    eglDestroySurface(m_Display, m_Surface);
}

bool HeadlessGLContext::MakeCurrent() {
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    if (eglMakeCurrent(m_Display, m_Surface, m_Surface, m_Context) != EGL_TRUE) return false;
    // Read once only: a later call could find buffers the program has since changed, or those of
    // another bound framebuffer.
    if (m_InitialDrawBuffer < 0) {
        glGetIntegerv(GL_DRAW_BUFFER, &m_InitialDrawBuffer);
        glGetIntegerv(GL_READ_BUFFER, &m_InitialReadBuffer);
    }
    return true;
}

void HeadlessGLContext::ReleaseCurrent() {
    if (eglGetCurrentContext() == m_Context) eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void HeadlessGLContext::ResetToNewState() {
    glUseProgram(0);
    // Must come before the draw and read buffer calls, the clear and the viewport below, so that
    // they meet the pbuffer and not a render target left bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // glVertexAttribPointer records the buffer bound at the time, so unbinding here makes the null
    // pointers set below refer to no buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    GLint fixedUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &fixedUnits);
    for (GLint unit = 0; unit < units; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, 0);
        // Fixed-function enables and texture matrices exist for fewer units than bindings do. With
        // 8 fixed units and 96 combined ones, units 8 to 95 only lose their binding, as the other
        // calls would raise errors there.
        if (unit < fixedUnits) {
            glDisable(GL_TEXTURE_2D);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
        }
    }
    glActiveTexture(GL_TEXTURE0);
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    for (GLint i = 0; i < attributes; ++i) {
        glDisableVertexAttribArray(static_cast<GLuint>(i));
        glVertexAttribPointer(static_cast<GLuint>(i), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    // GL_MODELVIEW comes last because it is the matrix mode a new context starts in.
    for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
    for (GLenum cap : {GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_FOG, GL_ALPHA_TEST,
                       GL_COLOR_LOGIC_OP})
        glDisable(cap);
    // These two capabilities start enabled, unlike the ones in the loop above.
    glEnable(GL_DITHER);
    glEnable(GL_MULTISAMPLE);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glDepthFunc(GL_LESS);
    glDepthRange(0.0, 1.0);
    // The masks of a new context cover the stencil's 8 bits (the configuration's).
    glStencilFunc(GL_ALWAYS, 0, kStencilMask);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    // Still -1 if MakeCurrent never succeeded on this object; the buffers are then left alone.
    if (m_InitialDrawBuffer >= 0) {
        glDrawBuffer(static_cast<GLenum>(m_InitialDrawBuffer));
        glReadBuffer(static_cast<GLenum>(m_InitialReadBuffer));
    }
    glViewport(0, 0, m_Width, m_Height);
    glScissor(0, 0, m_Width, m_Height);
    // A new framebuffer holds zeros; the masks and clear values end at their
    // defaults.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // glClear obeys the write masks, so they are opened before it. The scissor test, which would
    // also limit it, is already off.
    glDepthMask(GL_TRUE);
    glStencilMask(kStencilMask);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(0.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearDepth(1.0);
    // Each glGetError call takes one pending error, so several need several calls.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void HeadlessGLContext::SwapBuffers() {
    // glFinish acts on whichever context is current, so it is skipped when that is another one.
    if (eglGetCurrentContext() == m_Context) glFinish();
}

// A non-null pointer does not prove that the driver supports the function.
void* HeadlessGLContext::GetProcAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

std::vector<uint8_t> HeadlessGLContext::ReadPixels() const {
    // OpenGL returns the bottom row first, so the rows are copied in reverse. For 2 x 3 pixels a
    // row is 8 bytes, and output row 0 comes from input row 2, at byte 16.
    const size_t row = static_cast<size_t>(m_Width) * 4;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(m_Height));
    // This is context state and stays at 1 after the call.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int y = 0; y < m_Height; ++y)
        std::memcpy(&topDown[row * static_cast<size_t>(y)], &bottomUp[row * static_cast<size_t>(m_Height - 1 - y)],
                    row);
    return topDown;
}
