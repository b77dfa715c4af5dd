// Filters on the headless context: the uniforms a filter's shader is given
// (time, surface size, time-modulated floats, integer arrays, samplers), the
// two modes at layer begin and end, the pool of temporary surfaces over
// frames, and a whole room frame under an inverting filter in both modes,
// written as PNGs to look at.
#include "runtime/graphics/opengl/GLHeaders.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/code/EventContext.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/Array.h"
#include "runtime/data/GameHeader.h"
#include "runtime/effects/Effects.h"
#include "runtime/effects/FilterHost.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/graphics/opengl/ShaderManager.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/sprites/SpriteAdd.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Event.h"
#include "runtime/world/Room.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/layers/draw/DrawFixture.h"
#include "tests/support/HeadlessDrawing.h"

namespace {

// Runs filter effects on a GL context and checks what reached the shader and the pixels. The
// fixture puts two small shaders in the global shader table: one inverts colours, so results can
// be worked out by hand, the other makes its inputs visible. Tests call a filter host's step and
// layer methods directly, or draw a whole room, then read uniforms, pixels or the effects
// manager's pool of surfaces. A host filters only in the Draw event and with a surface as target.
// The clock, console output and shader table are globals that the fixture swaps and puts back.
constexpr int kW = 64;
constexpr int kH = 64;

const char* kAttributes[3] = {"in_Position", "in_Colour", "in_TextureCoord"};

// Both fragment shaders read v_uv from here, so its name and type have to stay alike in all three.
const char* const kVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 kt_Matrices[5];
varying vec2 v_uv;
void main() { gl_Position = kt_Matrices[4] * vec4(in_Position, 1.0); v_uv = in_TextureCoord; }
)";

// The inverted colour with the alpha kept; premultiplied when asked to.
const char* const kInvertFragment = R"(#version 120
varying vec2 v_uv;
uniform sampler2D kt_BaseTexture;
uniform float kt_pPreMultiplyAlpha;
void main() {
    vec4 c = texture2D(kt_BaseTexture, v_uv);
    vec3 inverted = vec3(1.0) - c.rgb;
    if (kt_pPreMultiplyAlpha > 0.5) inverted *= c.a;
    gl_FragColor = vec4(inverted, c.a);
}
)";

// Shows the sampler's centre texel in red, its width in green (one level a
// pixel) and its texel height in blue; every other uniform is used (a
// vanishing share) so that none is optimised away.
const char* const kProbeFragment = R"(#version 120
varying vec2 v_uv;
uniform sampler2D kt_BaseTexture;
uniform float kt_vTime;
uniform float kt_pTime;
uniform vec2 kt_pSurfaceDimensions;
uniform vec2 kt_pSurfaceTexelSize;
uniform vec2 kt_pCamOffset;
uniform float kt_pPreMultiplyAlpha;
uniform float g_Wave;
uniform int g_Steps[3];
uniform sampler2D g_Noise;
uniform vec2 g_NoiseDimensions;
uniform vec2 g_NoiseTexelSize;
void main() {
    float s = kt_vTime + kt_pTime + kt_pSurfaceDimensions.x + kt_pSurfaceDimensions.y + kt_pSurfaceTexelSize.x +
              kt_pSurfaceTexelSize.y + kt_pCamOffset.x + kt_pCamOffset.y + kt_pPreMultiplyAlpha + g_Wave +
              float(g_Steps[0] + g_Steps[1] + g_Steps[2]) + g_NoiseDimensions.y + g_NoiseTexelSize.x;
    vec4 noise = texture2D(g_Noise, vec2(0.5, 0.5));
    gl_FragColor = vec4(noise.r, g_NoiseDimensions.x / 255.0, g_NoiseTexelSize.y, 1.0) +
                   texture2D(kt_BaseTexture, v_uv) * 1e-9 + vec4(s * 1e-9);
}
)";

// The names have to match the uniforms of kProbeFragment. The order matters too: it gives g_Wave,
// g_Steps and g_Noise the indices 0, 1 and 2 in the host's handle arrays. g_Noise has no default
// here, so a test sets it to a sprite when it needs one.
const char* const kProbeJson = R"({"name": "_filter_probe", "type": "filter", "parameters": [
    {"name": "g_Wave", "type": "float", "elements": 1, "default": 0.25, "convertValueToTimeModulated": 1},
    {"name": "g_Steps", "type": "int", "elements": 1, "arraysize": 3, "defaults": [4, 5, 6]},
    {"name": "g_Noise", "type": "sampler", "elements": 1, "options": "filter"}
  ]})";

constexpr uint32_t kRed = 0xFF2828C8u;    // (200, 40, 40), red lowest
constexpr uint32_t kGreen = 0xFF28C828u;  // (40, 200, 40)

class FakeClock : public TimingClock {
public:
    int64_t NowMicros() override { return now; }
    // Moves time on instead of waiting, so a frame that sleeps costs no real time and still sees
    // the clock advance.
    void SleepMicros(int64_t micros) override { now += micros; }
    // Not 0, so a host that took the reading itself for the elapsed time would be found out.
    int64_t now = 1000000;
};

// The Draw event for the life of the scope.
class InDrawEvent {
public:
    // Saves both globals before overwriting them, so scopes can follow or contain each other, and
    // an early return from a failed ASSERT still puts them back.
    explicit InDrawEvent(int type = EVENT_DRAW) : m_type(Current_Event_Type), m_number(Current_Event_Number) {
        Current_Event_Type = type;
        Current_Event_Number = 0;
    }
    ~InDrawEvent() {
        Current_Event_Type = m_type;
        Current_Event_Number = m_number;
    }

private:
    int m_type, m_number;
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
// Lets a failed comparison print the colours; it has to be in the namespace of Rgb to be found.
std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

class FilterGL : public DrawGLFixture<kW, kH> {
protected:
    void SetUpDrawing() override {
        Effects_Link();

        m_savedOutput = g_pOutputFunc;
        g_pOutputFunc = Capture;
        g_fInhibitDefaultOutput = true;
        Console().clear();
        // The fake clock goes in before Timing_Init, so that the timing starts from its reading
        // and not from real time.
        m_savedClock = Timing_SetClock(&m_clock);
        Timing_Init();

        // The shader is named after its effect with _shader added; the probe's JSON names no
        // shader, so this name is the link between the two.
        MakeShader(m_invert, 0, "_filter_invert_shader", kInvertFragment);
        MakeShader(m_probe, 1, "_filter_probe_shader", kProbeFragment);
        m_savedShaders = g_ShaderArray;
        m_savedTotal = g_ShaderTotal;
        // The global points into the fixture from here on, so TearDown has to put the old table
        // back before the object dies.
        g_ShaderArray = m_shaders;
        g_ShaderTotal = 2;
        ASSERT_TRUE(Shader_Setup(&m_invert)) << (m_invert.error ? m_invert.error : "");
        ASSERT_TRUE(Shader_Setup(&m_probe)) << (m_probe.error ? m_probe.error : "");
        g_EffectsManager.AddEffectInfo("_filter_probe", kProbeJson);

        Load({Obj("o")});
        MakeRoom(kW, kH);
        // Loading and room making may print; tests that compare the whole console expect only
        // their own output.
        Console().clear();
    }
    void TearDown() override {
        // Without a context the restore is skipped, or the null defaults of the saved members
        // could be written over the globals.
        if (HeadlessDrawing::Context()) {
            // Effects go first, while the shaders they use are still in the table.
            g_EffectsManager.Clean();
            FINALIZE_Effects();
            // The selected shader may be a member of this fixture, so the selection is dropped
            // before the members go.
            Shader_ResetSelection();
            g_ShaderArray = m_savedShaders;
            g_ShaderTotal = m_savedTotal;
            Sprite_Init();
            Timing_SetClock(m_savedClock);
            g_pOutputFunc = m_savedOutput;
            g_fInhibitDefaultOutput = false;
        }
        HeadlessDrawingTest::TearDown();
    }

    static void MakeShader(Shader& s, int id, const char* name, const char* fragment) {
        s.id = id;
        s.name = name;
        s.sources[2] = kVertex;
        s.sources[3] = fragment;
        s.attributeCount = 3;
        s.attributeNames = kAttributes;
    }
    // Static because g_pOutputFunc is a plain function pointer with no object behind it. The text
    // therefore carries over from test to test until it is cleared in set-up.
    static std::string& Console() {
        static std::string text;
        return text;
    }
    static void Capture(const char* text) { Console() += text; }

    EffectInstance* Create(const char* kind) {
        EffectInstance* fx = g_EffectsManager.CreateNewEffectInstance(kind, false);
        if (fx) m_keep.push_back(fx);
        return fx;
    }
    static CFilterHost* Host(EffectInstance* fx) { return static_cast<CFilterHost*>(fx->m_pHost); }
    // The mode is a value of the host found by name. Set it before LayerBegin, so that both ends
    // of the layer run in the same mode.
    static void SetSingleLayer(EffectInstance* fx, bool on) {
        RValue v{};
        v.kind = KIND_INT32;
        v.v32 = on ? 1 : 0;
        *fx->m_pHost->FindOrAllocValue("ktAffectsSingleLayerOnly") = v;
    }
    // A surface of the test's size filled with one colour, made the target.
    static int Target(uint32_t colour) {
        const int s = GR_Surface_Create(kW, kH, -1, 6);
        // The surface stays the target after the return; resetting it is left to the caller.
        ZVKTL_surface_set_target_ext(0, s, -1);
        // The clear takes alpha apart from the colour: the top byte is cut off and 1 makes the
        // surface opaque.
        GR_Draw_Clear_Alpha(colour & 0xFFFFFF, 1);
        return s;
    }
    // A pixel of the current target.
    static Rgb ReadTarget(int x, int y) {
        // Draws may still be waiting in the batch; without the flush the read would miss them.
        Graphics::Flush();
        uint8_t p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
    static Rgb At(const std::vector<uint8_t>& pixels, int x, int y) {
        // Rows of kW pixels at four bytes: (2, 2) starts at (2 * 64 + 2) * 4 = 520.
        const uint8_t* p = &pixels[(size_t(y) * kW + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    GLuint Program(const Shader& s) const { return Shader_Get(s.managerIndex)->m_Program; }
    std::vector<float> UniformF(const Shader& s, const char* name, int components) const {
        // GL writes the whole uniform whatever was asked for, so there is room for a 4 x 4 matrix.
        // The -999 marks values that were not read.
        std::vector<float> v(16, -999.0f);
        const GLint location = glGetUniformLocation(Program(s), name);
        // A uniform the shader does not use has location -1, which is why the probe uses all of
        // its own.
        EXPECT_GE(location, 0) << name;
        if (location >= 0) glGetUniformfv(Program(s), location, v.data());
        v.resize(size_t(components));
        return v;
    }
    int UniformI(const Shader& s, const char* name) const {
        GLint v = -999;
        const GLint location = glGetUniformLocation(Program(s), name);
        EXPECT_GE(location, 0) << name;
        if (location >= 0) glGetUniformiv(Program(s), location, &v);
        return v;
    }
    void Seconds(double s) { m_clock.now += int64_t(s * 1000000.0); }

    // The running room: a background of red under a layer "filter_invert"
    // with a green 32 x 32 square at (16, 16); the layer gets its filter.
    CLayer* InvertRoom() {
        // The greater depth is drawn first, so the background lies under the layer at depth 0.
        CLayer* back = AddLayer(100, LAYER_SPACE_ROOM);
        auto* fill = CLayerManager::GetNewBackgroundElement();
        fill->m_pBackground = new CBackKT2;
        fill->m_pBackground->m_blend = kRed;
        CLayerManager::AddNewElement(m_room, back, fill, false);
        CLayer* layer = CLayerManager::AddLayer(m_room, 0, "filter_invert", LAYER_SPACE_ROOM);
        std::vector<uint32_t> square(32 * 32, kGreen);
        const int sprite = Sprite_Add_BIN(square.data(), 32, 32, 1, false, false, 0, 0);
        EXPECT_GE(sprite, 0);
        auto* e = CLayerManager::GetNewSpriteElement();
        e->m_spriteIndex = sprite;
        // The square covers 16 to 47 on both axes, which the edge checks at 15, 16, 47 and 48 rely
        // on.
        e->m_x = 16;
        e->m_y = 16;
        CLayerManager::AddNewElement(m_room, layer, e, false);
        // Still without its filter: a frame drawn before SetupLayerEffect is the plain picture to
        // compare with.
        return layer;
    }
    std::vector<uint8_t> DrawFrame() {
        // With the application surface on, the room is drawn into a surface, which a filter needs,
        // and autodraw brings it to the window that is read back.
        g_AppSurfaceEnabled = 1;
        g_Application_Surface_Autodraw = true;
        Draw_Room();
        return HeadlessDrawing::Context()->ReadPixels();
    }

    FakeClock m_clock;
    TimingClock* m_savedClock = nullptr;
    void (*m_savedOutput)(const char*) = nullptr;
    Shader m_invert, m_probe;
    Shader* m_shaders[2] = {&m_invert, &m_probe};
    Shader** m_savedShaders = nullptr;
    int m_savedTotal = 0;
    std::vector<EffectInstance*> m_keep;
};

// The result is the share passed of a period of modulation / value seconds, with the sign of the
// value: 0.5 with 2 has a period of 4 s and gives 0.75 at 3 s. Modulation 0 returns the value as
// it is, and value 0 has no period and gives 0.
TEST(FilterTimeModulation, FloatsRunThroughTheirPeriod) {
    struct Case {
        double value, modulation, seconds, expected;
    } cases[] = {
        {0.25, 1, 0, 0},      {0.25, 1, 1, 0.25},        {0.25, 1, 3.99, 0.9975}, {0.25, 1, 4, 0},    {0.25, 1, 6, 0.5},
        {-0.25, 1, 1, -0.25}, {-0.25, 1, 3.99, -0.9975}, {0.5, 2, 3, 0.75},       {0.25, 0, 3, 0.25}, {0, 1, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FilterTimeModulated(c.value, c.modulation, c.seconds), c.expected, 1e-9)
            << c.value << " with " << c.modulation << " at " << c.seconds << " s";
}

TEST_F(FilterGL, TheHostAnswersTheEffectEventsWithItsOwnMethods) {
    EffectInstance* fx = Create("_filter_probe");
    ASSERT_NE(fx, nullptr);
    CFilterHost* host = Host(fx);
    EXPECT_STREQ(host->m_className, "FilterHost");
    ASSERT_NE(host->m_pPrototype, nullptr);
    EXPECT_STREQ(host->m_pPrototype->m_className, "FilterHostPrototype");
    for (const char* m : {"cleanup", "step", "layer_begin", "layer_end", "room_start", "room_end", "@@Dispose@@"})
        EXPECT_TRUE(host->HasValue(m)) << m;
    // Every common uniform is found in the probe; the sampler gets its stage.
    for (int h = 0; h < FILTER_UNIFORM_COUNT; ++h) EXPECT_GE(host->m_commonHandles[h], 0) << h;
    ASSERT_EQ(host->m_paramHandles.size(), 3u);
    // Holds a texture stage, not a location, and stage 0 belongs to kt_BaseTexture.
    EXPECT_GE(host->m_paramHandles[2], 1);
    EXPECT_GE(host->m_dimensionHandles[2], 0);
    EXPECT_EQ(host->m_dimensionHandles[0], -1);
    // "step" through the member, as the effects manager calls it.
    EXPECT_TRUE(CallObjectFunc(host, "step", 0, nullptr));
    Seconds(2);
    EXPECT_TRUE(CallObjectFunc(host, "step", 0, nullptr));
    EXPECT_EQ(host->m_elapsed, 2000000);
}

TEST_F(FilterGL, TimeIsZeroBeforeTheFirstStepAndThenTheElapsedSeconds) {
    EffectInstance* fx = Create("_filter_probe");
    ASSERT_NE(fx, nullptr);
    CFilterHost* host = Host(fx);
    const int target = Target(kRed);
    InDrawEvent draw;
    Seconds(5);
    // Five seconds have gone by with no step, and the time is still 0: drawing does not read the
    // clock.
    host->LayerEnd(0);
    EXPECT_FLOAT_EQ(UniformF(m_probe, "kt_vTime", 1)[0], 0);
    // Starts the count now, so the five seconds before it do not show up in the 1.5.
    host->Step();
    Seconds(1.5);
    host->Step();
    host->LayerEnd(0);
    EXPECT_FLOAT_EQ(UniformF(m_probe, "kt_vTime", 1)[0], 1.5f);
    EXPECT_FLOAT_EQ(UniformF(m_probe, "kt_pTime", 1)[0], 1.5f);
    EXPECT_EQ(UniformF(m_probe, "kt_pSurfaceDimensions", 2), (std::vector<float>{64, 64}));
    EXPECT_EQ(UniformF(m_probe, "kt_pSurfaceTexelSize", 2), (std::vector<float>{1.0f / 64, 1.0f / 64}));
    EXPECT_FLOAT_EQ(UniformF(m_probe, "kt_pPreMultiplyAlpha", 1)[0], 0);
    EXPECT_EQ(ZVKTL_surface_get_target(), target);
    ZVKTL_surface_reset_target();
}

TEST_F(FilterGL, TimeModulatedFloatsAndIntegerArraysReachTheShader) {
    EffectInstance* fx = Create("_filter_probe");
    ASSERT_NE(fx, nullptr);
    CFilterHost* host = Host(fx);
    Target(kRed);
    InDrawEvent draw;
    host->Step();
    Seconds(3);
    host->Step();
    host->LayerEnd(0);
    // 0.25 with modulation 1: a period of 4 s, three quarters through it.
    EXPECT_NEAR(UniformF(m_probe, "g_Wave", 1)[0], 0.75f, 1e-6);
    EXPECT_EQ(UniformI(m_probe, "g_Steps[0]"), 4);
    EXPECT_EQ(UniformI(m_probe, "g_Steps[1]"), 5);
    EXPECT_EQ(UniformI(m_probe, "g_Steps[2]"), 6);

    RValue negative{};
    negative.kind = KIND_NUMBER;
    negative.val = -0.25;
    // No step follows, so the elapsed time is still 3 s and the new value alone turns the result
    // to -0.75.
    ASSERT_TRUE(fx->SetParamVar("g_Wave", &negative));
    host->LayerEnd(0);
    EXPECT_NEAR(UniformF(m_probe, "g_Wave", 1)[0], -0.75f, 1e-6);
    ZVKTL_surface_reset_target();
}

TEST_F(FilterGL, ASamplerNamingASpriteBindsItsTextureWithItsSizes) {
    // An 8 x 4 sprite of one colour: red 200 is what the filter samples.
    std::vector<uint32_t> pixels(8 * 4, 0xFF0A0AC8u);
    const int sprite = Sprite_Add_BIN(pixels.data(), 8, 4, 1, false, false, 0, 0);
    ASSERT_GE(sprite, 0);
    EffectInstance* fx = Create("_filter_probe");
    ASSERT_NE(fx, nullptr);
    RValue ref{};
    ref.kind = KIND_INT32;
    ref.v32 = sprite;
    ASSERT_TRUE(fx->SetParamVar("g_Noise", &ref));
    // Opaque black, so that the target adds nothing to the colours read below.
    Target(0xFF000000u);
    InDrawEvent draw;
    Host(fx)->LayerEnd(0);
    EXPECT_EQ(UniformF(m_probe, "g_NoiseDimensions", 2), (std::vector<float>{8, 4}));
    EXPECT_EQ(UniformF(m_probe, "g_NoiseTexelSize", 2), (std::vector<float>{0.125f, 0.25f}));
    // The default mode copied the filtered pixels back: the sampled red, the
    // width 8 in green and the texel height 0.25 in blue.
    const Rgb c = ReadTarget(kW / 2, kH / 2);
    // The width 8 / 255 is stored as the byte 8, and the texel height 0.25 * 255 = 63.75 as 64;
    // the tolerances leave room for rounding.
    EXPECT_NEAR(c.r, 200, 2) << c;
    EXPECT_NEAR(c.g, 8, 1) << c;
    EXPECT_NEAR(c.b, 64, 1) << c;
    ZVKTL_surface_reset_target();
}

TEST_F(FilterGL, TheDefaultModeFiltersTheTargetInPlace) {
    EffectInstance* fx = Create("_filter_invert");
    ASSERT_NE(fx, nullptr);
    const int target = Target(kRed);
    InDrawEvent draw;
    // In this mode the layer is drawn straight onto what is already there, and the work is left to
    // LayerEnd.
    Host(fx)->LayerBegin(0);
    EXPECT_EQ(ZVKTL_surface_get_target(), target) << "layer begin changes nothing";
    EXPECT_TRUE(g_EffectsManager.m_tempSurfaces.empty());
    Host(fx)->LayerEnd(0);
    EXPECT_EQ(ZVKTL_surface_get_target(), target);
    // 255 - 200 = 55 and 255 - 40 = 215; the two points lie far apart to catch a copy that covers
    // only a part.
    EXPECT_EQ(ReadTarget(5, 5), (Rgb{55, 215, 215}));
    EXPECT_EQ(ReadTarget(40, 60), (Rgb{55, 215, 215}));
    // The second surface went back to the pool.
    ASSERT_EQ(g_EffectsManager.m_tempSurfaces.size(), 1u);
    EXPECT_FALSE(g_EffectsManager.m_tempSurfaces[0]->inUse);
    ZVKTL_surface_reset_target();
}

TEST_F(FilterGL, TheSingleLayerModeDrawsTheLayerIntoAClearedSurface) {
    EffectInstance* fx = Create("_filter_probe");
    ASSERT_NE(fx, nullptr);
    SetSingleLayer(fx, true);
    CFilterHost* host = Host(fx);
    const int target = Target(kRed);
    InDrawEvent draw;
    // Takes a surface from the pool, clears it and makes it the target; the layer's draws then go
    // there until LayerEnd.
    host->LayerBegin(0);
    const int temp = ZVKTL_surface_get_target();
    EXPECT_NE(temp, target);
    EXPECT_EQ(host->m_tempSurface, temp);
    EXPECT_EQ(ReadTarget(10, 10), (Rgb{0, 0, 0}));
    // Alpha adds up in the cleared surface.
    EXPECT_EQ(g_States.GetRenderState(eRS_SeparateAlphaBlend), 1u);
    EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlendAlpha), 8u);
    EXPECT_EQ(g_States.GetRenderState(eRS_DestBlendAlpha), 2u);
    host->LayerEnd(0);
    EXPECT_EQ(ZVKTL_surface_get_target(), target);
    EXPECT_EQ(host->m_tempSurface, -1);
    // The layer's picture is blended over the target here, so the shader is told to premultiply,
    // unlike in the default mode.
    EXPECT_FLOAT_EQ(UniformF(m_probe, "kt_pPreMultiplyAlpha", 1)[0], 1);
    EXPECT_EQ(g_States.GetRenderState(eRS_SeparateAlphaBlend), 0u) << "the states are back";
    ASSERT_EQ(g_EffectsManager.m_tempSurfaces.size(), 1u);
    EXPECT_FALSE(g_EffectsManager.m_tempSurfaces[0]->inUse);
    ZVKTL_surface_reset_target();
}

TEST_F(FilterGL, OutsideTheDrawEventOrWithoutASurfaceNothingHappens) {
    EffectInstance* fx = Create("_filter_invert");
    ASSERT_NE(fx, nullptr);
    Target(kRed);
    {
        InDrawEvent step(EVENT_STEP);
        // LayerBegin has work to do only in the single-layer mode, and LayerEnd is tried in the
        // default one, so both are tested against the wrong event.
        SetSingleLayer(fx, true);
        Host(fx)->LayerBegin(0);
        SetSingleLayer(fx, false);
        Host(fx)->LayerEnd(0);
    }
    EXPECT_EQ(ReadTarget(5, 5), (Rgb{200, 40, 40}));
    ZVKTL_surface_reset_target();
    {
        // The window is the target: no surface to filter.
        InDrawEvent draw;
        Host(fx)->LayerEnd(0);
    }
    EXPECT_TRUE(g_EffectsManager.m_tempSurfaces.empty());
    EXPECT_EQ(Host(fx)->m_tempSurface, -1);
}

TEST_F(FilterGL, TwoFiltersOfOneSizeShareThePoolFromFrameToFrame) {
    const int a = g_EffectsManager.AcquireTempSurface(32, 32);
    const int b = g_EffectsManager.AcquireTempSurface(32, 32);
    EXPECT_NE(a, b);
    g_EffectsManager.ReleaseTempSurface(a);
    g_EffectsManager.ReleaseTempSurface(b);
    g_EffectsManager.StepEffectsForRoom(m_room);
    const std::set<int> next = {g_EffectsManager.AcquireTempSurface(32, 32),
                                g_EffectsManager.AcquireTempSurface(32, 32)};
    EXPECT_EQ(next, (std::set<int>{a, b}));
    // Another size takes a surface of its own.
    const int other = g_EffectsManager.AcquireTempSurface(16, 32);
    EXPECT_NE(other, a);
    EXPECT_NE(other, b);
    EXPECT_EQ(GR_Surface_Get_Width(other), 16);
}

TEST_F(FilterGL, ASurfaceNobodyTakesAgainIsFreedByTheCleanUps) {
    const int s = g_EffectsManager.AcquireTempSurface(32, 32);
    g_EffectsManager.ReleaseTempSurface(s);
    // A release in the current frame or the one before is kept: the first
    // two clean-ups keep it, the third frees it.
    g_EffectsManager.StepEffectsForRoom(m_room);
    EXPECT_TRUE(GR_Surface_Exists(s));
    g_EffectsManager.StepEffectsForRoom(m_room);
    EXPECT_TRUE(GR_Surface_Exists(s));
    EXPECT_EQ(g_EffectsManager.m_tempSurfaces.size(), 1u);
    g_EffectsManager.StepEffectsForRoom(m_room);
    EXPECT_FALSE(GR_Surface_Exists(s));
    EXPECT_TRUE(g_EffectsManager.m_tempSurfaces.empty());
    // One in use is never freed.
    const int held = g_EffectsManager.AcquireTempSurface(32, 32);
    // One step more than it took to free the released surface.
    for (int i = 0; i < 4; ++i) g_EffectsManager.StepEffectsForRoom(m_room);
    EXPECT_TRUE(GR_Surface_Exists(held));
}

TEST_F(FilterGL, RoomEndFreesTheHostsSurfaceAndTheCleanUpDropsItsRecord) {
    EffectInstance* fx = Create("_filter_invert");
    ASSERT_NE(fx, nullptr);
    SetSingleLayer(fx, true);
    Target(kRed);
    InDrawEvent draw;
    Host(fx)->LayerBegin(0);
    const int temp = Host(fx)->m_tempSurface;
    ASSERT_GE(temp, 0);
    // LayerBegin made the pool surface the target. It is taken off before room_end frees it; the
    // test's own target is left for the end.
    ZVKTL_surface_reset_target();
    EXPECT_TRUE(CallObjectFunc(Host(fx), "room_end", 0, nullptr));
    EXPECT_EQ(Host(fx)->m_tempSurface, -1);
    EXPECT_FALSE(GR_Surface_Exists(temp));
    EXPECT_EQ(g_EffectsManager.CleanupOldTempSurfaces(), 0);
    // LayerEnd did not run, so the states that LayerBegin changed are restored here.
    g_States.RestoreStates(true);
    ZVKTL_surface_reset_target();
}

TEST_F(FilterGL, ReleasingASurfaceTwiceSaysSo) {
    const int s = g_EffectsManager.AcquireTempSurface(32, 32);
    g_EffectsManager.ReleaseTempSurface(s);
    // The first release is silent, so the message below can only come from the second.
    EXPECT_EQ(Console(), "");
    g_EffectsManager.ReleaseTempSurface(s);
    EXPECT_EQ(Console(), "Trying to release temp surface " + std::to_string(s) + " which isn't in use\n");
}

TEST_F(FilterGL, AFilterEveryFrameMakesItsSurfacesOnceAndGameEndFreesThem) {
    CLayer* layer = InvertRoom();
    g_EffectsManager.SetupLayerEffect(m_room, layer);
    ASSERT_TRUE(EffectsManager::IsRValueAnEffect(&layer->m_effect));
    SetSingleLayer(static_cast<EffectInstance*>(layer->m_effect.pObj), true);
    std::set<int> used;
    for (int frame = 0; frame < 10; ++frame) {
        // The step runs the pool's clean-up, as in the pool tests above. The surface is taken and
        // released again in the draw of each frame, so it does not stay idle long enough to be
        // freed.
        g_EffectsManager.StepEffectsForRoom(m_room);
        DrawFrame();
        for (const auto& t : g_EffectsManager.m_tempSurfaces) used.insert(t->surface);
    }
    EXPECT_EQ(used.size(), 1u);
    EXPECT_EQ(g_EffectsManager.m_tempSurfaces.size(), 1u);
    g_EffectsManager.Clean();
    EXPECT_TRUE(g_EffectsManager.m_tempSurfaces.empty());
    for (int s : used) EXPECT_FALSE(GR_Surface_Exists(s));
}

TEST_F(FilterGL, AnInvertingFilterOverTheWholeFrame) {
    CLayer* layer = InvertRoom();
    const auto plain = DrawFrame();
    g_EffectsManager.SetupLayerEffect(m_room, layer);
    ASSERT_TRUE(EffectsManager::IsRValueAnEffect(&layer->m_effect));
    const auto pixels = DrawFrame();
    // The picture gets full alpha so that it can be looked at; the checks below use the pixels as
    // read.
    std::vector<uint8_t> opaque = pixels;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 0xFF;
    EXPECT_TRUE(WriteFramePNG("filter_invert_default.png", opaque, kW, kH));

    EXPECT_EQ(At(plain, 32, 32), (Rgb{40, 200, 40}));
    EXPECT_EQ(At(plain, 2, 2), (Rgb{200, 40, 40}));
    EXPECT_EQ(At(pixels, 32, 32), (Rgb{215, 55, 215}));
    // The background belongs to another layer and is inverted all the same, as this mode filters
    // all that the target holds so far.
    EXPECT_EQ(At(pixels, 2, 2), (Rgb{55, 215, 215}));
    EXPECT_EQ(At(pixels, 61, 61), (Rgb{55, 215, 215}));
    // The square's edges stay where they were.
    for (int x : {15, 16, 47, 48})
        EXPECT_EQ(At(pixels, x, 32) == (Rgb{215, 55, 215}), At(plain, x, 32) == (Rgb{40, 200, 40})) << x;
}

TEST_F(FilterGL, AnInvertingFilterOverItsLayerOnly) {
    CLayer* layer = InvertRoom();
    const auto plain = DrawFrame();
    g_EffectsManager.SetupLayerEffect(m_room, layer);
    ASSERT_TRUE(EffectsManager::IsRValueAnEffect(&layer->m_effect));
    // The one difference in set-up from the test above: the filter now sees the layer's own
    // picture alone.
    SetSingleLayer(static_cast<EffectInstance*>(layer->m_effect.pObj), true);
    const auto pixels = DrawFrame();
    std::vector<uint8_t> opaque = pixels;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 0xFF;
    EXPECT_TRUE(WriteFramePNG("filter_invert_single_layer.png", opaque, kW, kH));

    EXPECT_EQ(At(pixels, 32, 32), (Rgb{215, 55, 215}));
    // The layer has nothing here, so the red under it shows through unfiltered.
    EXPECT_EQ(At(pixels, 2, 2), (Rgb{200, 40, 40}));
    // Nothing outside the square changed; inside, everything did.
    for (int y = 0; y < kH; y += 3)
        for (int x = 0; x < kW; x += 3) {
            const bool inSquare = At(plain, x, y) == (Rgb{40, 200, 40});
            EXPECT_EQ(At(pixels, x, y), inSquare ? (Rgb{215, 55, 215}) : At(plain, x, y)) << x << ", " << y;
        }
}

}  // namespace
