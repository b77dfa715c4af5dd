// The OpenGL device: the context's fixed state, the capability probe, the
// scene bracket, the viewport and scissor, and the device objects.
#include "runtime/graphics/opengl/GLDevice.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/StartupStamps.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/ForwardCalls.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/graphics/opengl/RenderTargetPool.h"
#include "runtime/graphics/view/OpenGLView.h"
#include "runtime/platform/window/GLContext.h"
#include "runtime/platform/window/WindowSize.h"

// Brings up an OpenGL context, records what it supports, and tears it down again.
// Graphics::OpenWindow creates the context, sets its fixed state and runs GetOpenGLInfo, which
// passes the driver's strings to GetOpenGLInfoFrom to fill the capability globals below;
// FINALIZE_Graphics_Display undoes this while the context still exists. Between the two,
// SceneBegin and SceneEnd bracket drawing through begin_end. SetViewPort and ScissorRect take
// top-down rectangles, remember them as given, and flip them for OpenGL only when sending them.
uint8_t g_SupportNPOT = 1;
uint8_t g_Support24bitDepth = 1;
uint8_t g_SupportDepthTexture = 1;
uint8_t g_SupportMinMaxLOD = 1;
uint8_t g_SupportLODBias = 0;
int32_t g_SupportMinMaxBlending = 1;
uint8_t g_SupportPackedDepthStencil = 0;
uint8_t g_SupportSeparate8bitStencil = 0;
uint8_t g_SupportAniso = 0;
uint8_t g_SupportHalfFloatSurfs = 0;
uint8_t g_SupportSubFourChannelHalfFloatSurfs = 0;
uint8_t g_SupportFloatSurfs = 0;
uint8_t g_SupportSubFourChannelFloatSurfs = 0;
uint8_t g_SupportSubFourChannelIntSurfs = 0;
uint8_t g_HalfFloatSurfsUseSizedFormats = 0;
uint8_t g_FloatSurfsUseSizedFormats = 0;
uint8_t g_IntSurfsUseSizedFormats = 0;
// Stays 0 until GetOpenGLInfoFrom stores the driver's limit.
int32_t MAX_TEXTURE_SIZE = 0;
int32_t g_MaxAniso = 1;
// Raised to 16 when the detected version is at least 1.4.
float g_MaxLODBias = 4.0f;

int32_t g_GLVersionMajor = 1;
int32_t g_GLVersionMinor = 0;
// Owned here and allocated with malloc, so it must be released with std::free. Null before the
// first probe and after a reset; a probe always leaves a string, "0" if the driver gave none.
char* g_GLSLVersionString = nullptr;

uint8_t g_KeepAspectRatio = 0;
// 1 while a scene is open, 0 otherwise; it doesn't count nesting.
int32_t begin_end = 0;
int32_t g_SceneBegin = 0;
int32_t old_view_port_x = 0, old_view_port_y = 0, old_view_port_w = 0, old_view_port_h = 0;
// Kept in the caller's top-down coordinates, not the flipped ones handed to glScissor.
GLScissorRect g_scissorRect = {0, 0, 0, 0};
// The value -1 makes FlipY pass y through unchanged; with any other value y is measured from the
// window's bottom edge.
int32_t g_RenderTargetActive = 1;
uint8_t g_Sync = 1;
int32_t g_MultisampleAvail = 0;

namespace {

// These are the characters an extension name is built from, so HasExtension uses this to tell
// where a name stops.
bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number at text, saturating instead of overflowing; text moves past its digits.
int ReadNumber(const char*& text) {
    // The long long gives room for one step past INT_MAX: once value reaches that limit no digit
    // is added, so it can't overflow, yet the remaining digits are still consumed. "99999999999"
    // therefore returns INT_MAX with text at its end.
    long long value = 0;
    while (IsDigit(*text)) {
        if (value < INT_MAX) value = value * 10 + (*text - '0');
        ++text;
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The caller owns the copy and releases it with std::free. The text must not be null.
char* CopyText(const char* text) {
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

// The string belongs to the driver and must not be freed; null means the query failed, and callers
// have to handle it.
const char* GLText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : nullptr;
}

// Whether a texture accepts an anisotropy of 1.0 without an error; the
// largest anisotropy goes into g_MaxAniso when it does.
bool ProbeAnisotropy() {
    if (!Graphics_GetContext()) return false;
    // OpenGL keeps errors until they are read. Draining them first means the check after
    // glTexParameterf can only see an error raised by this probe.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    const bool ok = glGetError() == GL_NO_ERROR;
    if (ok) {
        GLfloat largest = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
        g_MaxAniso = static_cast<int32_t>(largest);
    }
    // Both outcomes reach this cleanup. Texture unit state changes here: the active unit ends with
    // no 2D texture bound, whatever it had before.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    return ok;
}

int WindowHeight() { return static_cast<int>(GetBrowserHeightM()); }

// The rectangle in OpenGL's bottom-up window coordinates when drawing into the window.
int FlipY(int y, int h) { return g_RenderTargetActive == -1 ? y : WindowHeight() - h - y; }

}  // namespace

// Reading an error also clears it, so a logged error belongs to the calls made since the previous
// check and isn't reported again by the next one.
void GLErrorCheck(const char* label) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) dbg_csol.Output("OpenGL Error Check: %s: 0x%04X\n", label, static_cast<unsigned>(error));
}

void GLError(const char* label) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) dbg_csol.Output("OpenGL Error: %s  -  0x%04X\n", label, static_cast<unsigned>(error));
}

// Looks for the name followed by a non-word character or the end of the list. Searching
// "GL_EXT_texture" in "GL_EXT_texture_filter_anisotropic" hits at once, but the next character is
// '_', so the search goes on from one character further. A null list, a null name or an empty name
// gives false.
bool HasExtension(const char* extensions, const char* name) {
    if (!extensions || !name || !*name) return false;
    const size_t length = std::strlen(name);
    for (const char* hit = std::strstr(extensions, name); hit; hit = std::strstr(hit + 1, name))
        if (!IsWordChar(hit[length])) return true;
    return false;
}

// Takes the first two runs of digits as major and minor, skipping whatever lies around them:
// "OpenGL ES 3.0" gives 3 and 0, "4.6.0" gives 4 and 6. With no digits, or null text, both globals
// keep their earlier values and the result is false.
bool ParseVersionString(const char* text) {
    bool major = false, minor = false;
    if (text) {
        while (*text && !IsDigit(*text)) ++text;
        if (*text) {
            g_GLVersionMajor = ReadNumber(text);
            major = true;
            while (*text && !IsDigit(*text)) ++text;
            if (*text) {
                g_GLVersionMinor = ReadNumber(text);
                minor = true;
            }
        }
    }
    if (major && minor) {
        dbg_csol.Output("OpenGL version - detected %d.%d\n", g_GLVersionMajor, g_GLVersionMinor);
        return true;
    }
    dbg_csol.Output("OpenGL version - could not detect\n");
    return false;
}

// The minor number counts only when the majors are equal: 4.0 satisfies (3, 3), while 2.1 doesn't
// satisfy (3, 0).
bool CheckGLVersion(int major, int minor) {
    return g_GLVersionMajor > major || (g_GLVersionMajor == major && g_GLVersionMinor >= minor);
}

// Takes the driver's answers as arguments, so apart from the anisotropy probe it makes no OpenGL
// call itself. Support flags are only ever raised here, never lowered, so a second run keeps what
// an earlier one found. Any of the strings may be null.
void GetOpenGLInfoFrom(const char* version, const char* vendor, const char* glslVersion, const char* extensions,
                       int maxTextureSize) {
    dbg_csol.Output("OpenGL: version string %s\n", version ? version : "");
    std::free(g_GLSLVersionString);
    g_GLSLVersionString = nullptr;
    dbg_csol.Output("OpenGL: vendor string %s\n", vendor ? vendor : "");
    MAX_TEXTURE_SIZE = maxTextureSize;

    if (!glslVersion) {
        dbg_csol.Output("Error finding GLSL version, using 0\n");
        g_GLSLVersionString = CopyText("0");
    } else {
        g_GLSLVersionString = CopyText(glslVersion);
        dbg_csol.Output("OpenGL GLSL: version string %s\n", g_GLSLVersionString);
    }

    // Must come before the CheckGLVersion tests below, which read the globals it sets. If no
    // version is found they use the values already there, 1.0 at startup.
    ParseVersionString(version);

    if (CheckGLVersion(1, 1)) {
        g_SupportVBOs = 1;
        dbg_csol.Output("OpenGL: VBOs supported\n");
        if (CheckGLVersion(2, 0)) {
            g_SupportNPOT = 1;
            dbg_csol.Output("OpenGL: Non-power-of-two textures supported\n");
        }
    }

    // Without an extension string every extension test fails; the version tests still count.
    const char* ext = extensions ? extensions : "";
    dbg_csol.Output("Extensions: %s\n", ext);

    if (HasExtension(ext, "GL_OES_depth24")) {
        g_Support24bitDepth = 1;
        dbg_csol.Output("OpenGL: 24bit depth supported\n");
    }
    if (CheckGLVersion(3, 0) || HasExtension(ext, "GL_OES_packed_depth_stencil") ||
        HasExtension(ext, "GL_EXT_packed_depth_stencil") || HasExtension(ext, "WEBGL_depth_texture")) {
        g_SupportPackedDepthStencil = 1;
        dbg_csol.Output("OpenGL: packed 24bit depth/8bit stencil supported\n");
    }
    if (!g_SupportMinMaxBlending) {
        if (CheckGLVersion(3, 0)) {
            dbg_csol.Output("OpenGL: min max blending supported\n");
            g_SupportMinMaxBlending = 1;
        } else if (HasExtension(ext, "GL_EXT_blend_minmax")) {
            g_SupportMinMaxBlending = 1;
            dbg_csol.Output("OpenGL: min max blending supported through extensions\n");
        }
    }
    if (CheckGLVersion(2, 0)) {
        g_SupportSeparate8bitStencil = 1;
        dbg_csol.Output("OpenGL: seperate 8bit stencil supported\n");
    }
    if (CheckGLVersion(1, 4)) g_MaxLODBias = 16.0f;
    // The extension test goes first, so the probe, which creates a texture, runs only where the
    // extension is listed.
    if (HasExtension(ext, "GL_EXT_texture_filter_anisotropic") && ProbeAnisotropy()) {
        g_SupportAniso = 1;
        dbg_csol.Output("Anisotropic filtering supported, max aniso %d\n", g_MaxAniso);
    }
    if (HasExtension(ext, "GL_OES_texture_npot")) {
        g_SupportNPOT = 1;
        dbg_csol.Output("OpenGL: Non-power-of-two textures supported (through extension)\n");
    }
    // Version 3.0 turns on the whole set at once and the extensions aren't consulted. Below that,
    // float surfaces need both ARB extensions, half-float surfaces need a third on top, and the
    // integer flag is left alone.
    if (CheckGLVersion(3, 0)) {
        g_SupportHalfFloatSurfs = g_SupportFloatSurfs = 1;
        g_SupportSubFourChannelHalfFloatSurfs = g_SupportSubFourChannelFloatSurfs = g_SupportSubFourChannelIntSurfs = 1;
        g_HalfFloatSurfsUseSizedFormats = g_FloatSurfsUseSizedFormats = g_IntSurfsUseSizedFormats = 1;
        dbg_csol.Output("OpenGL: 1 and 2 channel integer surface formats supported\n");
        dbg_csol.Output("OpenGL: 4 channel half-float surface formats supported\n");
        dbg_csol.Output("OpenGL: 1 and 2 channel half-float surface formats supported\n");
        dbg_csol.Output("OpenGL: 4 channel float surface formats supported\n");
        dbg_csol.Output("OpenGL: 1 and 2 channel float surface formats supported\n");
    } else if (HasExtension(ext, "GL_ARB_color_buffer_float") && HasExtension(ext, "GL_ARB_texture_float")) {
        g_SupportFloatSurfs = g_SupportSubFourChannelFloatSurfs = g_FloatSurfsUseSizedFormats = 1;
        dbg_csol.Output("OpenGL: 4 channel float surface formats supported (through extensions)\n");
        dbg_csol.Output("OpenGL: 1 and 2 channel float surface formats supported\n");
        if (HasExtension(ext, "GL_ARB_half_float_pixel")) {
            g_SupportHalfFloatSurfs = g_HalfFloatSurfsUseSizedFormats = g_SupportSubFourChannelHalfFloatSurfs = 1;
            dbg_csol.Output("OpenGL: 4 channel half-float surface formats supported (through extensions)\n");
            dbg_csol.Output("OpenGL: 1 and 2 channel half-float surface formats supported (through extension)\n");
        }
    }
}

void GetOpenGLInfo() {
    GLint maxTextureSize = 0;
    // The zero set above remains if the query fails, so MAX_TEXTURE_SIZE then reads 0.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    GetOpenGLInfoFrom(GLText(GL_VERSION), GLText(GL_VENDOR), GLText(GL_SHADING_LANGUAGE_VERSION), GLText(GL_EXTENSIONS),
                      maxTextureSize);
}

// Each key is added even when its query returns null, with an empty string as the value, so a
// reader finds the same keys on any driver. The shading language version comes from the stored
// copy and is empty until GetOpenGLInfo has run.
void AddGraphicsInfo(CDS_Map* map) {
    if (!map) return;
    const char* version = GLText(GL_VERSION);
    const char* vendor = GLText(GL_VENDOR);
    const char* renderer = GLText(GL_RENDERER);
    const char* extensions = GLText(GL_EXTENSIONS);
    map->AddString("GL_VERSION", version ? version : "");
    map->AddString("GL_VENDOR", vendor ? vendor : "");
    map->AddString("GL_RENDERER", renderer ? renderer : "");
    map->AddString("GL_EXTENSIONS", extensions ? extensions : "");
    map->AddString("GL_SHADING_LANGUAGE_VERSION", g_GLSLVersionString ? g_GLSLVersionString : "");
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // A failed query leaves 0, which is reported as 1024 here, although MAX_TEXTURE_SIZE itself
    // gets no such fallback.
    map->AddNumber("GL_MAX_TEXTURE_SIZE", maxTextureSize > 0 ? maxTextureSize : 1024);
}

// Puts the capability globals back to their starting values. This matters because
// GetOpenGLInfoFrom only raises flags: one missing from this list would carry a test's result into
// the next.
void GLDevice_ResetForTest() {
    RenderTargetPool_Forget();
    g_SupportVBOs = 1;
    g_SupportNPOT = g_Support24bitDepth = g_SupportDepthTexture = g_SupportMinMaxLOD = 1;
    g_SupportLODBias = 0;
    g_SupportMinMaxBlending = 1;
    g_SupportPackedDepthStencil = g_SupportSeparate8bitStencil = g_SupportAniso = 0;
    g_SupportHalfFloatSurfs = g_SupportSubFourChannelHalfFloatSurfs = 0;
    g_SupportFloatSurfs = g_SupportSubFourChannelFloatSurfs = g_SupportSubFourChannelIntSurfs = 0;
    g_HalfFloatSurfsUseSizedFormats = g_FloatSurfsUseSizedFormats = g_IntSurfsUseSizedFormats = 0;
    MAX_TEXTURE_SIZE = 0;
    g_MaxAniso = 1;
    g_MaxLODBias = 4.0f;
    g_GLVersionMajor = 1;
    g_GLVersionMinor = 0;
    std::free(g_GLSLVersionString);
    g_GLSLVersionString = nullptr;
    g_KeepAspectRatio = 0;
    begin_end = 0;
    g_SceneBegin = 0;
    old_view_port_x = old_view_port_y = old_view_port_w = old_view_port_h = 0;
    g_scissorRect = {0, 0, 0, 0};
    g_RenderTargetActive = 1;
    g_DisplayWidth = g_DeviceWidth = g_CurrFBOWidth = 1024;
    g_DisplayHeight = g_DeviceHeight = g_CurrFBOHeight = 768;
    g_Sync = 1;
    g_fFlip = false;
}

void InitOGLResources() {
    InitTextureResources();
    InitShaderManagerResources();
    InitVertexBuilderResources();
}

// Releases in the reverse order of InitOGLResources, then empties the render target pool. Needs a
// live context.
void InvalidateOGLResources() {
    FreeVertexBuilderResources();
    FreeShaderManagerResources();
    FreeTextureResources();
    RenderTargetPool_Empty();
    // The force flag is raised only around this one flush and lowered right after, so later
    // flushes behave normally.
    g_bForceSurfaceFlush = true;
    Graphics::TextureFlush(true);
    g_bForceSurfaceFlush = false;
}

void DeleteOGLResources() {
    DeleteVertexBuilderResources();
    DeleteShaderManagerResources();
}

void FINALIZE_Graphics_Display() {
    // Releasing device objects needs the context the window opened.
    if (!g_GraphicsInitialised) return;
    InvalidateOGLResources();
    DeleteOGLResources();
    // Another device may have been installed since, and that one is left in place.
    if (g_pGraphicsDevice == GetOpenGLDevice()) Graphics_SetDevice(nullptr);
    g_GraphicsInitialised = 0;
    begin_end = 0;
    // Last, because the releases above still need the context.
    DestroyHeadlessOpenGLContext();
}

int GR_D3D_Get_AA_Levels() { return g_MultisampleAvail; }

namespace Graphics {

bool OpenWindow(void*, int, int, int flags) {
    // Kept targets of an earlier context are not this one's to reuse.
    RenderTargetPool_Forget();
    // Set before the context is created, so code reached from CreateOpenGLContext already sees it
    // as 1; a failure takes it back.
    g_GraphicsInitialised = 1;
    if (!CreateOpenGLContext()) {
        // No context: nothing may reach OpenGL, and the caller must know.
        g_GraphicsInitialised = 0;
        return false;
    }
    StartupStamp(StartupPhase::GLContext);
    GLErrorCheck("GLError  #1");
    glDepthRange(0.0, 1.0);
    GLErrorCheck("GLError  #2");
    glEnable(GL_SCISSOR_TEST);
    GLErrorCheck("GLError  #3");
    glDisable(GL_BLEND);
    GLErrorCheck("GLError  #4");
    glDisable(GL_CULL_FACE);
    GLErrorCheck("GLError  #5");
    glDisable(GL_STENCIL_TEST);
    GLErrorCheck("GLError  #6");
    glDisable(GL_DITHER);
    GLErrorCheck("GLError  #7");
    // Lets a fragment at equal depth pass, so something drawn later at the same depth covers what
    // is there; OpenGL's default would reject it.
    glDepthFunc(GL_LEQUAL);
    GLErrorCheck("GLError  #13");
    GetOpenGLInfo();
    GLErrorCheck("GLError  #14");
    // OpenGL's default pads rows to 4 bytes. With 1, rows are tightly packed: three RGB pixels of
    // one byte per channel take 9 bytes, not 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Two independent bits of flags: 0x18 turns on both settings, 0x10 only the aspect ratio.
    g_InterpolatePixels = (flags & 0x8) ? 1 : 0;
    g_KeepAspectRatio = (flags & 0x10) ? 1 : 0;

    // Without a context object the device size keeps its earlier value.
    if (const GLContext* context = Graphics_GetContext()) {
        g_DeviceWidth = context->DrawableWidth();
        g_DeviceHeight = context->DrawableHeight();
    }
    Graphics_SetDevice(GetOpenGLDevice());
    // A new context holds OpenGL's defaults, not what the state cache last sent.
    g_States.MarkAllDirty();
    if (g_UsingGL2) InitOGLResources();
    StartupStamp(StartupPhase::Shaders);
    return true;
}

// Copies the device size, so it has to run after OpenWindow has set it to pick up the new
// drawable's size.
void Init() {
    g_CurrFBOWidth = g_DeviceWidth;
    g_CurrFBOHeight = g_DeviceHeight;
}

// The overlay's frame is opened by the main loop just after the scene begins
// and closed just before it ends (and its drawing state made once at the
// run's start), in the order a scene would; a scene begun by anything else
// (a test, a message screen) opens no overlay frame and resets no statistic.
void SceneBegin() {
    // A begin inside an open scene is ignored and not counted, so the first SceneEnd closes the
    // scene however many begins came before it.
    if (begin_end || !g_GraphicsInitialised) return;
    ++g_SceneBegin;
    begin_end = 1;
    g_fFlip = false;
    _InvalidateTextureState();
}

void SceneEnd() {
    if (!begin_end) return;
    if (g_GraphicsInitialised) {
        // Pending batches are drawn before the vertex buffers holding them are reset; the other
        // way round their vertices would be lost.
        Flush();
        ResetVBuffers();
        // What draws in OpenGL after the scene (the panels, the splash) finds
        // no array of the scene's draws on.
        TurnOffVertexArrays();
        // The call and the cached index go together: if only one changed, g_CurrActiveTexture
        // would no longer name the unit OpenGL is using.
        glActiveTexture(GL_TEXTURE0);
        g_CurrActiveTexture = 0;
    }
    begin_end = 0;
}

// Only records the request; no buffers are swapped here, and the next SceneBegin clears the flag.
bool Flip() {
    g_fFlip = true;
    return true;
}

void SetViewPort(int x, int y, int w, int h) {
    old_view_port_x = x;
    old_view_port_y = y;
    old_view_port_w = w;
    old_view_port_h = h;
    // OpenGL measures y from the bottom. In a window 768 high, y = 100 and h = 200 give 768 - 200
    // - 100 = 468. The result depends on g_RenderTargetActive, so the target must be chosen before
    // this call.
    const int glY = FlipY(y, h);
    glEnable(GL_SCISSOR_TEST);
    glViewport(x, glY, w, h);
    // The scissor follows the viewport, replacing any narrower rectangle; a caller wanting one
    // calls ScissorRect afterwards.
    g_scissorRect = {x, y, w, h};
    glScissor(x, glY, w, h);
}

// Narrows drawing without touching the viewport or its remembered values. It doesn't enable the
// scissor test, relying on OpenWindow or SetViewPort for that.
void ScissorRect(int x, int y, int w, int h) {
    g_scissorRect = {x, y, w, h};
    glScissor(x, FlipY(y, h), w, h);
}

// Stores the setting only; nothing is sent to the context here.
void SetVSync(bool on) { g_Sync = on ? 1 : 0; }

bool GraphicsReset() {
    GraphicsResetM();
    return true;
}

bool ShadersSupported() { return g_UsingGL2 == 1; }
bool PickResolution(int, int) { return false; }
int CheckDoFrameFirst() { return 0; }
int64_t GetTimerFreq() { return 0; }
int64_t GetTimer() { return 0; }
void SetMultiSample(int) {}
void EndInit() {}
void UpdateWindowSize() {}
void Quit() {}

}  // namespace Graphics

// The display size is separate from g_DeviceWidth, which OpenWindow takes from the drawable, so
// the two can differ.
int Graphics_DisplayWidth() { return g_DisplayWidth; }
int Graphics_DisplayHeight() { return g_DisplayHeight; }
