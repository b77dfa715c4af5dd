// A headless context kept between a process's runs: its state put back as a
// new context's, and the view handing it out again only at the same size.
#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/graphics/view/OpenGLView.h"
#include "runtime/platform/window/GLContext.h"
#include "runtime/platform/window/WindowSize.h"

namespace {

// Width and height differ, so a reset that swapped them would show in the viewport and scissor box
// probes.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// One readable piece of state: a name for the failure and how to read it.
struct Probe {
    const char* name;
    // A plain function pointer is enough because the readers in the table capture nothing. Every
    // state comes back as doubles, which hold a 32-bit integer or a float exactly, so values of
    // different kinds can be compared with plain equality.
    std::vector<double> (*read)();
};

std::vector<double> Integers(GLenum name, int count) {
    // The GL writes as many values as the name has, whatever `count` says, so the array has room
    // for 16. `count` only picks how many are kept and must not exceed 16.
    GLint values[16] = {};
    glGetIntegerv(name, values);
    return std::vector<double>(values, values + count);
}

std::vector<double> Floats(GLenum name, int count) {
    // The matrix probes fill all 16 values.
    GLfloat values[16] = {};
    glGetFloatv(name, values);
    return std::vector<double>(values, values + count);
}

// One integer of each name, in order.
std::vector<double> EachInteger(std::initializer_list<GLenum> names) {
    std::vector<double> v;
    // Only the first value of each name is kept, so names with several values, such as the
    // viewport, go through Integers instead.
    for (GLenum name : names) v.push_back(Integers(name, 1)[0]);
    return v;
}

std::vector<double> Enabled(GLenum cap) { return {glIsEnabled(cap) ? 1.0 : 0.0}; }

// The 2D texture bound to `unit`, the active unit left as it was.
std::vector<double> TextureOfUnit(int unit) {
    // The binding query answers for the active unit alone, hence the switch. Without the restore,
    // every later probe that depends on the active unit would read a different one.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    std::vector<double> v = Integers(GL_TEXTURE_BINDING_2D, 1);
    glActiveTexture(static_cast<GLenum>(active));
    return v;
}

// ReadAll keeps this order and the test pairs its results by index. A new entry also needs a line
// in Disturb that moves its state, or the test's "was not disturbed" check fails.
const Probe kProbes[] = {
    {"program", [] { return Integers(GL_CURRENT_PROGRAM, 1); }},
    {"framebuffer", [] { return Integers(GL_FRAMEBUFFER_BINDING, 1); }},
    {"renderbuffer", [] { return Integers(GL_RENDERBUFFER_BINDING, 1); }},
    {"array buffer", [] { return Integers(GL_ARRAY_BUFFER_BINDING, 1); }},
    {"active texture", [] { return Integers(GL_ACTIVE_TEXTURE, 1); }},
    {"texture of unit 0", [] { return TextureOfUnit(0); }},
    {"texture of unit 3", [] { return TextureOfUnit(3); }},
    {"attribute array 2 on",
     [] {
         GLint on = 0;
         glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
         return std::vector<double>{static_cast<double>(on)};
     }},
    {"scissor test", [] { return Enabled(GL_SCISSOR_TEST); }},
    {"stencil test", [] { return Enabled(GL_STENCIL_TEST); }},
    {"depth test", [] { return Enabled(GL_DEPTH_TEST); }},
    {"blend", [] { return Enabled(GL_BLEND); }},
    {"cull face", [] { return Enabled(GL_CULL_FACE); }},
    {"texture 2D", [] { return Enabled(GL_TEXTURE_2D); }},
    {"alpha test", [] { return Enabled(GL_ALPHA_TEST); }},
    {"dither", [] { return Enabled(GL_DITHER); }},
    {"blend factors",
     [] {
         return EachInteger({GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA,
                             GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA});
     }},
    {"depth func and mask",
     [] {
         return EachInteger({GL_DEPTH_FUNC, GL_DEPTH_WRITEMASK});
     }},
    {"stencil",
     [] {
         return EachInteger({GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL,
                             GL_STENCIL_PASS_DEPTH_PASS, GL_STENCIL_WRITEMASK});
     }},
    {"colour mask", [] { return Integers(GL_COLOR_WRITEMASK, 4); }},
    {"clear colour", [] { return Floats(GL_COLOR_CLEAR_VALUE, 4); }},
    {"clear depth", [] { return Floats(GL_DEPTH_CLEAR_VALUE, 1); }},
    {"viewport", [] { return Integers(GL_VIEWPORT, 4); }},
    {"scissor box", [] { return Integers(GL_SCISSOR_BOX, 4); }},
    {"pixel storage",
     [] {
         return EachInteger({GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS});
     }},
    {"draw and read buffers",
     [] {
         return EachInteger({GL_DRAW_BUFFER, GL_READ_BUFFER});
     }},
    {"projection matrix", [] { return Floats(GL_PROJECTION_MATRIX, 16); }},
    {"modelview matrix", [] { return Floats(GL_MODELVIEW_MATRIX, 16); }},
    {"matrix mode", [] { return Integers(GL_MATRIX_MODE, 1); }},
};

// What a run may leave behind: every probe's state away from its default.
void Disturb() {
    // Nothing generated here is deleted: the names belong to the context and go with it. The
    // texture is bound to unit 0, which is active in a new context, then to units 3 and 1. Unit 1
    // stays active, so the active texture probe differs from its default too.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(2);
    // GL_TEXTURE_2D is switched per texture unit, so it is turned on for unit 1, which is also the
    // unit its probe reads while it stays active.
    for (GLenum cap :
         {GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_TEXTURE_2D, GL_ALPHA_TEST})
        glEnable(cap);
    // Dithering is the one switch here that starts on, so disturbing it means turning it off.
    glDisable(GL_DITHER);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
    glDepthFunc(GL_GEQUAL);
    glDepthMask(GL_FALSE);
    glStencilFunc(GL_EQUAL, 3, 0x0f);
    glStencilOp(GL_REPLACE, GL_INCR, GL_DECR);
    glStencilMask(0x0f);
    // Clears obey this mask and the scissor box set below. A clear made while both still hold
    // would miss red and blue, and every pixel outside the 5 x 6 box, so the order of steps in a
    // reset matters to the picture check.
    glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    glClearColor(0.5f, 0.25f, 1.0f, 1.0f);
    glClearDepth(0.25);
    glViewport(3, 4, 10, 11);
    glScissor(1, 2, 5, 6);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 2);
    // Draw and read buffers are stored per framebuffer. They are set before the new framebuffer is
    // bound at the end; set later, they would land in that object and leave the starting
    // framebuffer untouched.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    // Both matrices start as the identity, so multiplying once moves them away from it. The mode
    // ends on GL_TEXTURE because modelview, the default, would leave the matrix mode probe
    // undisturbed.
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, 10, 0, 10, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(2.0f, 3.0f, 0.0f);
    glMatrixMode(GL_TEXTURE);
    const char* vertex = "void main() { gl_Position = gl_Vertex; }";
    const char* fragment = "void main() { gl_FragColor = vec4(1.0); }";
    const GLuint program = glCreateProgram();
    // A program that failed to link could not be made current; the program probe would then still
    // read 0 and the test would report it as not disturbed.
    for (const auto& [kind, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
    }
    glLinkProgram(program);
    glUseProgram(program);
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // An error left pending, as a failing call of the run would.
    glBindTexture(GL_TEXTURE_2D, 0xffffff);
    // 0x1 is no capability, so this raises GL_INVALID_ENUM. It stays pending until glGetError
    // takes it, which state queries do not do.
    glEnable(0x1);
}

std::vector<std::vector<double>> ReadAll() {
    // Reads whichever context is current, so the caller makes the right one current first.
    std::vector<std::vector<double>> all;
    for (const Probe& probe : kProbes) all.push_back(probe.read());
    return all;
}

class HeadlessKeep : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here keeps the test body from running, so the tests may use m_fresh without a
        // null check.
        m_fresh = HeadlessGLContext::Create(kWidth, kHeight, &m_whyNot);
        if (!m_fresh) GTEST_SKIP() << "no headless OpenGL context: " << m_whyNot;
    }
    std::unique_ptr<HeadlessGLContext> m_fresh;
    std::string m_whyNot;
};

TEST_F(HeadlessKeep, PuttingBackGivesEveryStateANewContextHasAndAClearedFramebuffer) {
    // The expected values come from a real new context, not from a written table, so defaults that
    // depend on the driver or the window size are right by construction.
    ASSERT_TRUE(m_fresh->MakeCurrent());
    const std::vector<std::vector<double>> expected = ReadAll();

    // The size must match m_fresh's, since the default viewport and scissor box follow it. Making
    // this context current leaves `expected` valid, as it holds copies.
    std::unique_ptr<HeadlessGLContext> used = HeadlessGLContext::Create(kWidth, kHeight, &m_whyNot);
    ASSERT_TRUE(used && used->MakeCurrent());
    // The picture is painted before Disturb, whose colour mask, scissor box and framebuffer would
    // keep this clear from filling it.
    glClearColor(0.5f, 0.25f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Disturb();
    const std::vector<std::vector<double>> disturbed = ReadAll();
    used->ResetToNewState();
    const std::vector<std::vector<double>> after = ReadAll();

    for (size_t i = 0; i < std::size(kProbes); ++i) {
        EXPECT_NE(disturbed[i], expected[i]) << kProbes[i].name << " was not disturbed: the case shows nothing";
        EXPECT_EQ(after[i], expected[i]) << kProbes[i].name;
    }
    // Passes only if the reset also took the error that Disturb left pending.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> pixels = used->ReadPixels();
    // Every byte must be 0, alpha included, where the run had painted (0.5, 0.25, 1, 1).
    EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), 0)) << "the last run's picture is still there";
}

TEST_F(HeadlessKeep, TheViewHandsTheKeptContextBackOnlyAtTheSameSize) {
    // The fixture's context has shown that one can be made; it goes now, since the view makes its
    // own.
    m_fresh.reset();
    // The display size is global to the process, so it is saved here and put back at the end.
    const int width = g_DisplayWidth, height = g_DisplayHeight;
    OpenGLView_KeepHeadlessContext(true);
    g_DisplayWidth = kWidth;
    g_DisplayHeight = kHeight;
    ASSERT_TRUE(CreateOpenGLContext());
    const EGLContext first = eglGetCurrentContext();
    // A visible mark of the first run, which must be gone when the context is handed out again.
    glEnable(GL_BLEND);
    DestroyHeadlessOpenGLContext();
    EXPECT_EQ(Graphics_GetContext(), nullptr);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT) << "a kept context stays current after its run";

    ASSERT_TRUE(CreateOpenGLContext());
    EXPECT_EQ(eglGetCurrentContext(), first) << "the same size makes a new context";
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "the kept context's state was not put back";
    // Leaves the context kept once more, so the next request has one to turn down for its size.
    DestroyHeadlessOpenGLContext();

    // One pixel in one direction is enough to count as another size; the height stays the same.
    g_DisplayWidth = kWidth + 1;
    ASSERT_TRUE(CreateOpenGLContext());
    EXPECT_NE(eglGetCurrentContext(), first);
    EXPECT_EQ(Graphics_GetContext()->DrawableWidth(), kWidth + 1);
    DestroyHeadlessOpenGLContext();

    OpenGLView_KeepHeadlessContext(false);
    g_DisplayWidth = width;
    g_DisplayHeight = height;
}

}  // namespace
