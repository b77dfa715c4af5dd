// Applying a shader resource on the headless context: the base texture
// stage, the matrices and lights it receives, and the uniform setters by
// handle, read back from the program.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtins/drawing/MatrixFunctions.h"
#include "runtime/builtins/drawing/ShaderFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/graphics/Lights.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "tests/runtime/graphics/opengl/ShaderTest.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

// Both shaders share this vertex stage. GL need only keep a uniform array up to the highest
// element in use, so reading kt_Matrices[4] keeps all five matrices active, and the tests can read
// back element 2 although no shader code uses it.
const char* const kVertex = R"(#version 120
attribute vec3 in_Position;
uniform mat4 kt_Matrices[5];
void main() { gl_Position = kt_Matrices[4] * vec4(in_Position, 1.0); }
)";
// Every uniform the tests set is used, so that the program keeps it.
const char* const kFragment = R"(#version 120
uniform vec4 kt_AmbientColour;
uniform vec4 kt_Lights_Direction[8];
uniform vec4 kt_Lights_PosRange[8];
uniform vec4 kt_Lights_Colour[8];
uniform bool kt_LightingEnabled;
uniform vec2 u_two;
uniform vec4 u_four;
uniform vec4 u_pair[2];
uniform ivec4 u_ipair[2];
uniform mat4 u_mat;
uniform sampler2D kt_BaseTexture;
void main() {
    vec4 c = kt_AmbientColour + kt_Lights_Direction[7] + kt_Lights_PosRange[7] + kt_Lights_Colour[7];
    c += vec4(u_two, 0.0, 0.0) + u_four + u_pair[0] + u_pair[1] + vec4(u_ipair[0] + u_ipair[1]);
    c += u_mat[3] + texture2D(kt_BaseTexture, vec2(0.0));
    gl_FragColor = kt_LightingEnabled ? c : -c;
}
)";
// Lacks the base texture and lights of the full shader and has a single fragment uniform, so it
// covers the case of no texture stage and that of a uniform table too short for the other shader's
// handles.
const char* const kSmallFragment = R"(#version 120
uniform vec4 u_only;
void main() { gl_FragColor = u_only; }
)";

// A data file holding one shader chunk, laid out by hand.
class Chunk {
public:
    // Offsets count from the start of m_bytes, including the 8 zero bytes put in front. After the
    // count comes a list of record offsets, then one 48-byte record per shader, then the texts.
    // With two shaders the list is at 12, the records are at 20 and 68, and the first text is at
    // 116.
    explicit Chunk(const std::vector<std::pair<const char*, const char*>>& shaders) {
        m_bytes.assign(8, 0);
        Word(uint32_t(shaders.size()));
        const size_t list = m_bytes.size();
        for (size_t i = 0; i < shaders.size(); ++i) Word(0);
        // Pairs the place of each text offset with its text. The texts go after the last record,
        // so their positions are known only once the records are written; until then the words
        // hold 0.
        std::vector<std::pair<size_t, const char*>> texts;
        for (size_t i = 0; i < shaders.size(); ++i) {
            Patch(list + 4 * i, uint32_t(m_bytes.size()));
            texts.push_back({m_bytes.size(), shaders[i].first});  // the name
            Word(0);
            Word(1);
            for (int t = 0; t < 8; ++t) Word(0);
            // The eight words just written take the last 32 bytes, so size - 24 is the third of
            // them and size - 20 the fourth. Adding a word between the loop and these two lines
            // would shift both.
            texts.push_back({m_bytes.size() - 24, kVertex});
            texts.push_back({m_bytes.size() - 20, shaders[i].second});
            Word(1);
            texts.push_back({m_bytes.size(), "in_Position"});
            Word(0);
        }
        // Fills in each waiting offset with the current end of the data, then appends the text
        // there with its terminating zero.
        for (auto& [at, text] : texts) {
            Patch(at, uint32_t(m_bytes.size()));
            m_bytes.insert(m_bytes.end(), text, text + std::strlen(text) + 1);
        }
    }
    // Passes the chunk's body without the 8 leading bytes, but gives the start of the buffer as
    // the base, because the stored offsets count from there. It can be called again on the same
    // bytes, as the reload test does.
    void Load() { Shader_Load(m_bytes.data() + 8, uint32_t(m_bytes.size() - 8), m_bytes.data()); }

private:
    void Word(uint32_t v) {
        m_bytes.resize(m_bytes.size() + 4);
        Patch(m_bytes.size() - 4, v);
    }
    // Overwrites four bytes that must already exist, in the machine's own byte order; Word makes
    // room before calling it.
    void Patch(size_t at, uint32_t v) { std::memcpy(&m_bytes[at], &v, 4); }
    std::vector<uint8_t> m_bytes;
};

class ShaderSelectionTest : public ShaderTest {
protected:
    void SetUp() override {
        ShaderTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be tested again
        // here before anything is loaded.
        if (IsSkipped()) return;
        Lights_Reset();
        Shader_ResetSelection();
        m_chunk.Load();
        // A shader that failed to load stops the test here, with the error text in the output. The
        // text is streamed only on failure, so a null error is never printed.
        ASSERT_EQ(GetShader(0)->error, nullptr) << GetShader(0)->error;
        ASSERT_EQ(GetShader(1)->error, nullptr) << GetShader(1)->error;
    }
    void TearDown() override {
        Shader_FreeAll();
        Lights_Reset();
        ShaderTest::TearDown();
    }
    // Shader_Set leaves the choice pending and FlushShader makes it the active one. Null goes back
    // to no user shader.
    static void Apply(Shader* shader) {
        Shader_Set(shader);
        FlushShader();
    }
    static GLuint Program(const Shader* s) { return Shader_Get(s->managerIndex)->m_Program; }
    // GL writes as many values as the uniform's type holds, without knowing the buffer's size, so
    // there is room for a mat4 whatever n is; n must not exceed 16. An unknown name gives location
    // -1, nothing is written, and the -99 filler makes the comparison fail. The program is named
    // in the call, so it need not be the current one.
    static std::vector<float> Floats(const Shader* s, const char* name, int n) {
        std::vector<float> v(16, -99.0f);
        glGetUniformfv(Program(s), glGetUniformLocation(Program(s), name), v.data());
        v.resize(n);
        return v;
    }
    // Works as Floats does, for ivec4 and also for bool uniforms, which read back as 0 or 1.
    static std::vector<int> Ints(const Shader* s, const char* name, int n) {
        std::vector<int> v(16, -99);
        glGetUniformiv(Program(s), glGetUniformLocation(Program(s), name), v.data());
        v.resize(n);
        return v;
    }
    // The order fixes the indices used throughout: GetShader(0) is the full shader and
    // GetShader(1) the small one.
    Chunk m_chunk{{{"sh_full", kFragment}, {"sh_small", kSmallFragment}}};
};

}  // namespace

TEST_F(ShaderSelectionTest, ApplyingAShaderGivesItsStageMatricesAndLights) {
    Shader* full = GetShader(0);
    const float world[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    Graphics::SetMatrices(world, nullptr, nullptr);
    Light_SetAmbient(0x80FF4000u);
    Light_DefinePoint(7, 10, 20, 30, 100, 0x0000FF);
    Light_Enable(7, true);
    Light_SetLighting(true);

    Apply(full);
    EXPECT_EQ(g_ActiveUserShader, full);
    EXPECT_FALSE(g_ShaderDirty);
    EXPECT_EQ(g_DefaultTextureStage, 0);
    EXPECT_EQ(Floats(full, "kt_Matrices[2]", 16), std::vector<float>(world, world + 16));
    // The lowest byte of 0x80FF4000 is red: 0x00 gives 0, 0x40 gives 64/255, 0xFF gives 1, and the
    // top byte 0x80 gives an alpha of 128/255.
    EXPECT_EQ(Floats(full, "kt_AmbientColour", 4), (std::vector<float>{0, 64 / 255.0f, 1, 128 / 255.0f}));
    EXPECT_EQ(Floats(full, "kt_Lights_PosRange[7]", 4), (std::vector<float>{10, 20, 30, 100}));
    // The light was defined as 0x0000FF, whose low byte is red; alpha arrives as 1 although the
    // top byte is 0.
    EXPECT_EQ(Floats(full, "kt_Lights_Colour[7]", 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(Ints(full, "kt_LightingEnabled", 1), std::vector<int>{1});

    // A light switched off reaches the shader with range 0.
    Light_Enable(7, false);
    // Deselecting first makes the next Apply a real change of shader, which sends the lights
    // again.
    Apply(nullptr);
    EXPECT_EQ(g_ActiveUserShader, nullptr);
    Apply(full);
    EXPECT_EQ(Floats(full, "kt_Lights_PosRange[7]", 4), (std::vector<float>{10, 20, 30, 0}));

    Apply(GetShader(1));
    EXPECT_EQ(g_DefaultTextureStage, -1) << "the small shader has no base texture";
    Apply(nullptr);
    EXPECT_EQ(g_DefaultTextureStage, 0);
}

TEST_F(ShaderSelectionTest, VectorSettersUploadNoMoreComponentsThanTheUniformOrTheValues) {
    Shader* full = GetShader(0);
    Apply(full);
    const int two = Shader_Get_Uniform_Handle(full, "u_two");
    const int four = Shader_Get_Uniform_Handle(full, "u_four");
    ASSERT_GE(two, 0);
    ASSERT_GE(four, 0);
    // Gives u_four a value other than GL's initial zeros, so that a refused upload can be told
    // from one that wrote something.
    const double nine[4] = {9, 9, 9, 9};
    Shader_Set_Uniform_F(four, 4, nine);
    const double values[4] = {1.5, 2.5, 3.5, 0};
    Shader_Set_Uniform_F(two, 3, values);
    EXPECT_EQ(Floats(full, "u_two", 2), (std::vector<float>{1.5f, 2.5f}));
    // Three values on a four-component uniform are sent as one
    // three-component element, never padded up; GL refuses that size.
    while (glGetError() != GL_NO_ERROR) {
    }
    Shader_Set_Uniform_F(four, 3, values);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
    EXPECT_EQ(Floats(full, "u_four", 4), (std::vector<float>{9, 9, 9, 9}));
    Shader_Set_Uniform_F(four, 4, values);
    EXPECT_EQ(Floats(full, "u_four", 4), (std::vector<float>{1.5f, 2.5f, 3.5f, 0}));
}

TEST_F(ShaderSelectionTest, ArraySettersPadAPartialLastElementWithZeros) {
    Shader* full = GetShader(0);
    Apply(full);
    const float five[5] = {1, 2, 3, 4, 5};
    Shader_Set_Uniform_FA(Shader_Get_Uniform_Handle(full, "u_pair"), 5, five);
    EXPECT_EQ(Floats(full, "u_pair[0]", 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(Floats(full, "u_pair[1]", 4), (std::vector<float>{5, 0, 0, 0}));
    // u_four is not an array, and GL refuses a count above one for such a uniform. Reading back 1
    // to 4 shows that the fifth value was dropped, not sent as a second element.
    Shader_Set_Uniform_FA(Shader_Get_Uniform_Handle(full, "u_four"), 5, five);
    EXPECT_EQ(Floats(full, "u_four", 4), (std::vector<float>{1, 2, 3, 4}));

    const int ints[6] = {1, 2, 3, 4, 5, 6};
    Shader_Set_Uniform_IA(Shader_Get_Uniform_Handle(full, "u_ipair"), 6, ints);
    EXPECT_EQ(Ints(full, "u_ipair[1]", 4), (std::vector<int>{5, 6, 0, 0}));

    // Twenty values make one matrix; the extra four are ignored.
    std::vector<float> twenty(20);
    for (int i = 0; i < 20; ++i) twenty[i] = float(i);
    // Unlike the vectors above, an incomplete last matrix is dropped, not padded: 20 values hold
    // one whole set of 16.
    Shader_Set_Uniform_FA(Shader_Get_Uniform_Handle(full, "u_mat"), 20, twenty.data());
    EXPECT_EQ(Floats(full, "u_mat", 16), std::vector<float>(twenty.begin(), twenty.begin() + 16));
}

TEST_F(ShaderSelectionTest, AHandleIsAnIndexIntoTheAppliedShadersTable) {
    Shader* full = GetShader(0);
    Shader* small = GetShader(1);
    const int beyond = Shader_Get_Uniform_Handle(full, "u_four");
    const int only = Shader_Get_Uniform_Handle(small, "u_only");
    ASSERT_GE(only, 0);
    // The test needs a handle that is valid for the full shader but past the end of the small
    // one's table; otherwise the first setter below would hit a real uniform.
    ASSERT_GE(beyond, Shader_Get(small->managerIndex)->m_NumUniforms);

    const double values[4] = {1, 2, 3, 4};
    Apply(small);
    Shader_Set_Uniform_F(beyond, 4, values);  // nothing there: nothing set
    // Uniforms start at zero when a program is linked, so zeros mean that nothing was uploaded.
    EXPECT_EQ(Floats(small, "u_only", 4), (std::vector<float>{0, 0, 0, 0}));
    Shader_Set_Uniform_F(only, 4, values);
    EXPECT_EQ(Floats(small, "u_only", 4), (std::vector<float>{1, 2, 3, 4}));

    Apply(nullptr);
    const double other[4] = {7, 7, 7, 7};
    Shader_Set_Uniform_F(only, 4, other);  // no shader applied
    EXPECT_EQ(Floats(small, "u_only", 4), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(ShaderSelectionTest, ReloadingTheChunkForgetsTheSelection) {
    Apply(GetShader(0));
    // Not flushed on purpose: shader 0 is active while shader 1 is still pending, so the reload
    // has both to clear.
    Shader_Set(GetShader(1));
    m_chunk.Load();
    EXPECT_EQ(g_ActiveUserShader, nullptr);
    EXPECT_EQ(g_NextActiveUserShader, nullptr);
    EXPECT_FALSE(g_ShaderDirty);
}

namespace {

// Runs a registered shader built-in by name; the caller frees the result.
RValue Builtin(const char* name, std::vector<RValue> args) {
    int id = -1;
    // The built-ins are registered only when the name is not found; the second lookup then fills
    // in the id.
    if (!Code_Function_Find(name, &id)) {
        FINALIZE_Code_Function();
        InitShaderFunctions();
        InitMatrixFunctions();
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    }
    return builtincall::Call(the_functions[id].f_routine, std::move(args));
}

}  // namespace

TEST_F(ShaderSelectionTest, TheBuiltInsSelectOnceAndReportTheSelection) {
    Quad16(0, 0, 4, 4, 0xFFFFFFFF);
    RValue r = Builtin("shader_set", {Num(1)});
    EXPECT_EQ(g_ActiveUserShader, GetShader(1));
    EXPECT_EQ(g_CurrentVertexCount, 0) << "a new shader ends the batch";
    // Puts six vertices in the batch again, since the change of shader emptied it; they must still
    // be there after the repeated call.
    Quad16(0, 0, 4, 4, 0xFFFFFFFF);
    r = Builtin("shader_set", {Num(1)});
    EXPECT_EQ(g_CurrentVertexCount, 6) << "the applied shader again flushes nothing";

    r = Builtin("shader_current", {});
    ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_REF));
    // The reference carries its type tag in the upper 32 bits and the shader index, here 1, in the
    // lower 32.
    EXPECT_EQ(uint64_t(r.v64), (uint64_t(kShaderRefTag) << 32) | 1u);
    r = Builtin("shader_reset", {});
    EXPECT_EQ(g_ActiveUserShader, nullptr);
    r = Builtin("shader_current", {});
    EXPECT_EQ(r.val, -1);
    r = Builtin("shader_set", {Num(0)});
    // Shader 0 was selected just before, so that -1 has a selection to undo.
    r = Builtin("shader_set", {Num(-1)});
    EXPECT_EQ(g_ActiveUserShader, nullptr) << "-1 resets";
    // One past the last slot changes nothing (its error is the builtins' test's).
    r = Builtin("shader_set", {Num(0)});
    try {
        r = Builtin("shader_set", {Num(2)});
    } catch (const ZVKTLException&) {
    }
    EXPECT_EQ(g_ActiveUserShader, GetShader(0));
    r = Builtin("shader_is_compiled", {Num(0)});
    EXPECT_EQ(r.val, 1);
    r = Builtin("shader_get_name", {Num(1)});
    EXPECT_EQ(std::string(RValueStringText(&r)), "sh_small");
    FREE_RValue(&r);
}

TEST_F(ShaderSelectionTest, TheArrayBuiltInsUploadPaddedElementsAndWholeMatrices) {
    Shader* full = GetShader(0);
    RValue r = Builtin("shader_set", {Num(0)});
    const int ipair = Shader_Get_Uniform_Handle(full, "u_ipair");
    r = Builtin("shader_set_uniform_i_array",
                {Num(ipair), builtincall::Array({Num(1), Num(2), Num(3), Num(4), Num(5)})});
    EXPECT_EQ(Ints(full, "u_ipair[1]", 4), (std::vector<int>{5, 0, 0, 0}));
    std::vector<RValue> twenty;
    // Values run from 0.5 to 19.5. Halves are exact in float, so the results can be compared for
    // equality, and element 15 must be 15.5.
    for (int i = 0; i < 20; ++i) twenty.push_back(Num(i + 0.5));
    r = Builtin("shader_set_uniform_matrix_array",
                {Num(Shader_Get_Uniform_Handle(full, "u_mat")), builtincall::Array(std::move(twenty))});
    const std::vector<float> m = Floats(full, "u_mat", 16);
    EXPECT_EQ(m[0], 0.5f);
    EXPECT_EQ(m[15], 15.5f);
    r = Builtin("shader_set_uniform_f", {Num(Shader_Get_Uniform_Handle(full, "u_two")), Num(7), Num(8), Num(9)});
    EXPECT_EQ(Floats(full, "u_two", 2), (std::vector<float>{7, 8}));
}

TEST_F(ShaderSelectionTest, AWorldMatrixSetByScriptReachesTheAppliedShader) {
    // Each number is exactly representable as a float, so the trip through script reals and back
    // must return the same values.
    const float t[16] = {0.5f, 1, 0, 0, -1, 0.5f, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    std::vector<RValue> items;
    for (float f : t) items.push_back(Num(f));
    RValue r = Builtin("matrix_set", {Num(2), builtincall::Array(std::move(items))});
    r = Builtin("matrix_get", {Num(2)});
    ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_ARRAY));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r.pRefArray->m_items[i].val, double(t[i])) << i;
    FREE_RValue(&r);
    // Selected after matrix_set, so the new world matrix has to arrive with the shader's
    // application, in the same slot 2 that the script wrote.
    r = Builtin("shader_set", {Num(0)});
    EXPECT_EQ(Floats(GetShader(0), "kt_Matrices[2]", 16), std::vector<float>(t, t + 16));
}
