// The shader manager on the headless context: failed builds and their texts,
// sampler, uniform and attribute discovery, selection and lazy binding,
// uploads, shader files, and the rebuild after a context loss.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/LoadSave.h"
#include "tests/runtime/graphics/opengl/ShaderTest.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

// Linear search by exact name. The pointer returned points into the shader's own table, and null
// means no such sampler, so callers assert it before reading through it.
const GLSLSampler* SamplerNamed(const GLSLShader* shader, const char* name) {
    for (int i = 0; i < shader->m_NumSamplers; ++i)
        if (std::strcmp(shader->m_pSamplers[i].name, name) == 0) return &shader->m_pSamplers[i];
    return nullptr;
}

// Entries without a name are stepped over before the comparison. Names are as GL reports them, so
// an array is found as "u_Many[0]" and not as "u_Many".
const GLSLUniform* UniformNamed(const GLSLShader* shader, const char* name) {
    for (int i = 0; i < shader->m_NumUniforms; ++i)
        if (shader->m_pUniforms[i].name && std::strcmp(shader->m_pUniforms[i].name, name) == 0)
            return &shader->m_pUniforms[i];
    return nullptr;
}

GLint UniformValue(GLuint program, GLint location) {
    // GL writes nothing here when the query fails, so the start value of -1 keeps a failed read
    // from passing for stage 0.
    GLint value = -1;
    glGetUniformiv(program, location, &value);
    return value;
}

}  // namespace

TEST_F(ShaderTest, AnEmptySourceAddsNothingAndSaysNothing) {
    const int count = g_Shaders.count;
    char* error = nullptr;
    // Starts as true so that a write of false would show. The error pointer starts as null for the
    // same reason.
    bool fragmentFailed = true;
    // An empty vertex text, an empty fragment text and a null text are each turned down with -1,
    // and neither the error pointer nor the flag is written.
    EXPECT_EQ(Shader_Add("", kUserFragment, &error, &fragmentFailed, 0, nullptr), -1);
    EXPECT_EQ(Shader_Add(kUserVertex, "", &error, &fragmentFailed, 0, nullptr), -1);
    EXPECT_EQ(Shader_Add(nullptr, kUserFragment, &error, &fragmentFailed, 0, nullptr), -1);
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(fragmentFailed) << "the flag is not touched";
    EXPECT_EQ(g_Shaders.count, count);
    EXPECT_EQ(Output(), "");
}

// Walks through the three places where a build can fail: the vertex stage, the fragment stage and
// the link. Each returns -1 and hands back a log, and the table's count is checked once at the end
// for all three.
TEST_F(ShaderTest, AFailedStageGivesItsLogAndTheFlagSaysWhichStage) {
    const int count = g_Shaders.count;
    const char* const broken = "#version 120\nvoid main() { gl_Position = nonsense; }\n";

    char* error = nullptr;
    // Set to the opposite of what is expected, so the check for false proves that the failed build
    // wrote the flag.
    bool fragmentFailed = true;
    EXPECT_EQ(Shader_Add(broken, kUserFragment, &error, &fragmentFailed, 0, nullptr), -1);
    EXPECT_FALSE(fragmentFailed) << "the vertex stage failed";
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("nonsense"), std::string::npos) << error;
    // A search backwards from position 0 can match only at the very start, so this is a prefix
    // test: the heading has to be the first thing printed.
    EXPECT_EQ(Output().rfind("Error compiling shader:\n", 0), 0u) << Output();
    EXPECT_NE(Output().find(std::string("\n") + broken + "\n"), std::string::npos) << "the text compiled follows";
    EXPECT_NE(Output().find(std::string("Copying error ") + error), std::string::npos);

    const char* const brokenFragment = "#version 120\nvoid main() { gl_FragColor = vec4(oops); }\n";
    EXPECT_EQ(Shader_Add(kUserVertex, brokenFragment, &error, &fragmentFailed, 0, nullptr), -1);
    EXPECT_TRUE(fragmentFailed) << "a good vertex stage, then a broken fragment";
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("oops"), std::string::npos) << error;

    // Stages that compile but do not link: the fragment reads what the vertex stage never writes.
    Output().clear();
    // The output was cleared just above because the prefix test that follows looks at position 0,
    // where the first compile message would otherwise still stand.
    const char* const unmatched = "#version 120\nvarying vec4 v_missing;\nvoid main() { gl_FragColor = v_missing; }\n";
    EXPECT_EQ(Shader_Add(kUserVertex, unmatched, &error, &fragmentFailed, 0, nullptr), -1);
    // The flag was true after the build before, so a link failure resets it. False therefore does
    // not by itself mean that the vertex stage was at fault; the log has to tell.
    EXPECT_FALSE(fragmentFailed);
    EXPECT_EQ(Output().rfind("Error linking program:\n", 0), 0u) << Output();
    EXPECT_NE(std::string(error).find("v_missing"), std::string::npos) << error;
    // The error text belongs to the caller and is released with std::free.
    std::free(error);
    EXPECT_EQ(g_Shaders.count, count) << "failed builds add nothing";
}

TEST_F(ShaderTest, SamplersAndUniformsAreDiscovered) {
    // Both uniforms feed gl_Position, because a linker may drop a uniform that has no effect and
    // it would then be missing from the table. All eight elements are read, which also keeps the
    // array at its full length.
    const char* const vertex = R"(#version 120
attribute vec3 in_Position;
uniform vec4 u_Many[8];
uniform mat3 u_Rot;
void main() {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; i++) sum += u_Many[i];
    gl_Position = vec4(u_Rot * in_Position, 1.0) + sum;
}
)";
    // "a" is declared ahead of the base texture, so finding the base texture first in the table
    // shows that its name decides its place. The cube sampler is used but must appear neither
    // among the samplers nor among the uniforms.
    const char* const fragment = R"(#version 120
uniform sampler2D a;
uniform sampler2D kt_BaseTexture;
uniform samplerCube c;
void main() { gl_FragColor = texture2D(a, vec2(0.5)) + texture2D(kt_BaseTexture, vec2(0.5)) + textureCube(c, vec3(1.0)); }
)";
    const int index = Shader_Add(vertex, fragment, nullptr, nullptr, 0, nullptr);
    ASSERT_GE(index, 0) << Output();
    EXPECT_EQ(index, g_Shaders.count - 1) << "appended last";
    const GLSLShader* shader = Shader_Get(index);
    ASSERT_EQ(shader->m_NumSamplers, 2) << "the cube sampler is in no table";
    const GLSLSampler* a = SamplerNamed(shader, "a");
    const GLSLSampler* base = SamplerNamed(shader, "kt_BaseTexture");
    ASSERT_TRUE(a && base);
    EXPECT_EQ(base->stage, 0);
    // The base texture takes entry 0 as well as stage 0, and the other 2D sampler moves on to
    // stage 1.
    EXPECT_EQ(&shader->m_pSamplers[0], base);
    EXPECT_EQ(a->stage, 1);
    EXPECT_EQ(UniformValue(shader->m_Program, a->location), 1) << "each sampler reads its own stage";
    EXPECT_EQ(UniformValue(shader->m_Program, base->location), 0);
    EXPECT_EQ(shader->m_BaseTextureLoc, base->location);

    // Samplers are not counted here: five uniforms are declared, two of them 2D samplers and one a
    // cube sampler, which leaves u_Many and u_Rot.
    ASSERT_EQ(shader->m_NumUniforms, 2);
    const GLSLUniform* many = UniformNamed(shader, "u_Many[0]");
    const GLSLUniform* rot = UniformNamed(shader, "u_Rot");
    ASSERT_TRUE(many && rot);
    // The size is per element and the count is the array's length: vec4[8] gives 4 columns, 1 row,
    // size 4 and count 8, so 32 floats in all. The mat3 below gives 3 by 3, size 9 and count 1.
    EXPECT_EQ(many->count, 8);
    EXPECT_EQ(many->columns, 4);
    EXPECT_EQ(many->rows, 1);
    EXPECT_EQ(many->size, 4);
    EXPECT_EQ(many->location, glGetUniformLocation(shader->m_Program, "u_Many"));
    EXPECT_EQ(rot->type, uint32_t(GL_FLOAT_MAT3));
    EXPECT_EQ(rot->columns, 3);
    EXPECT_EQ(rot->rows, 3);
    EXPECT_EQ(rot->size, 9);
    EXPECT_EQ(rot->count, 1);
    // GL's own binding and the id tracked beside it are checked together, since the two have to
    // agree.
    EXPECT_EQ(CurrentProgram(), 0) << "discovery ends with no program bound";
    EXPECT_EQ(g_currentNativeShaderID, 0);

    // Without "kt_BaseTexture" the samplers take stages from 0 in GL's order.
    const char* const two = R"(#version 120
uniform sampler2D a;
uniform sampler2D b;
void main() { gl_FragColor = texture2D(a, vec2(0.5)) * texture2D(b, vec2(0.5)); }
)";
    const int second = Shader_Add(kUserVertex, two, nullptr, nullptr, 0, nullptr);
    ASSERT_GE(second, 0);
    const GLSLShader* other = Shader_Get(second);
    ASSERT_EQ(other->m_NumSamplers, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(other->m_pSamplers[i].stage, i);
        EXPECT_EQ(UniformValue(other->m_Program, other->m_pSamplers[i].location), i);
    }
    // -1 stands for no base texture; location 0 would be a valid one.
    EXPECT_EQ(other->m_BaseTextureLoc, -1);
}

TEST_F(ShaderTest, ListedAttributesTakeTheirUsageFromTheirNames) {
    const char* const vertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec4 in_Colour1;
attribute vec2 in_TextureCoord;
attribute vec3 in_Normal;
attribute vec2 foo;
void main() { gl_Position = vec4(in_Position + in_Normal, 1.0) + in_Colour + in_Colour1 + vec4(in_TextureCoord, foo); }
)";
    // This list, the kinds and the indices below run in parallel, so an attribute added to one has
    // to be added to all of them and to the count of 6 passed to Shader_Add.
    const char* const names[] = {"in_Position", "in_Colour", "in_Colour1", "in_TextureCoord", "in_Normal", "foo"};
    const int index =
        Shader_Add(vertex, "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n", nullptr, nullptr, 6, names);
    ASSERT_GE(index, 0) << Output();
    const GLSLShader* shader = Shader_Get(index);
    ASSERT_EQ(shader->m_NumAttribs, 6u);
    // Position is 1, colour 2, normal 3, and whatever name is not recognised falls to 4, the kind
    // that in_TextureCoord has too.
    const int kinds[] = {1, 2, 2, 4, 3, 4};
    // Two attributes of the same kind get different indices. foo carries no number, yet gets 1,
    // because in_TextureCoord has already taken index 0 of kind 4.
    const int indices[] = {0, 0, 1, 0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(shader->m_pAttribUsage[i], kinds[i]) << names[i];
        EXPECT_EQ(shader->m_pAttribUsageIndex[i], indices[i]) << names[i];
        // The vertex text uses each of the six attributes, so the linker keeps them and none has
        // location -1.
        EXPECT_GE(shader->m_pAttribLocations[i], 0) << names[i];
        EXPECT_EQ(shader->m_pAttribLocations[i], glGetAttribLocation(shader->m_Program, names[i]));
    }
    EXPECT_EQ(shader->m_PositionLoc, shader->m_pAttribLocations[0]);
    EXPECT_EQ(shader->m_NormalLoc, shader->m_pAttribLocations[4]);

    // A colour may be spelt either way and may carry a number: 0, 9 and 16 are accepted, while 17,
    // a leading zero as in "01" and a letter all fall to kind 4. Position and normal are matched
    // whole, so "in_Normal1" is kind 4 as well.
    const std::pair<const char*, int> usages[] = {
        {"in_Color", 2},    {"in_Colour0", 2}, {"in_Color16", 2}, {"in_Colour17", 4},
        {"in_Colour01", 4}, {"in_Colourx", 4}, {"in_Normal", 3},  {"in_Normal1", 4},
        {"in_Position", 1}, {"", 4},           {"in_Color9", 2}};
    for (const auto& [name, usage] : usages) EXPECT_EQ(AttributeUsageFromName(name), usage) << name;
}

TEST_F(ShaderTest, ARequestBecomesActiveAtTheNextFlush) {
    const int user = Shader_Add(kUserVertex, kUserFragment, nullptr, nullptr, 0, nullptr);
    ASSERT_GE(user, 0);
    // Only records the request and raises the dirty flag. The flush below makes it active, so code
    // that needs the program bound must flush first.
    Shader_SetM(user);
    EXPECT_TRUE(g_ShaderDirtyM);
    EXPECT_EQ(g_ActiveUserShaderM, -1) << "still the old active shader before a flush";
    Graphics::Flush();
    EXPECT_EQ(g_ActiveUserShaderM, user);
    EXPECT_FALSE(g_ShaderDirtyM);
    EXPECT_EQ(CurrentProgram(), ProgramOf(user));

    // A request taken back before the flush changes nothing.
    Shader_SetM(-1);
    Shader_SetM(user);
    // The flag says whether the request differs from the active shader, not whether a request was
    // made: after -1 and then the active index again there is nothing left to commit.
    EXPECT_FALSE(g_ShaderDirtyM);

    // None, or an index outside the table: no user shader, nothing unbound.
    for (int request : {-1, g_Shaders.count + 5}) {
        Shader_SetM(user);
        Graphics::Flush();
        Shader_SetM(request);
        Graphics::Flush();
        // An index past the table counts as none, the same as -1. The program stays bound all the
        // same, so the program bound in GL does not tell whether a user shader is active.
        EXPECT_EQ(g_ActiveUserShaderM, -1) << request;
        EXPECT_EQ(CurrentProgram(), ProgramOf(user)) << request;
    }
}

TEST_F(ShaderTest, AUserShaderWinsOverTheBuiltInProgramsAndGetsTheMatrices) {
    const int user = Shader_Add(kUserVertex, kUserFragment, nullptr, nullptr, 0, nullptr);
    ASSERT_GE(user, 0);
    Shader_SetM(user);
    Graphics::Flush();
    PixelMatrices();  // uploaded to the active user shader as they are set
    // The quad is queued in red but the user shader puts it out as blue, so the colour of the
    // pixel tells which program drew it.
    Quad16(100, 100, 200, 200, kRed);
    Graphics::Flush();
    std::vector<uint8_t> pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 150, 150), kBlue) << "drawn by the user shader";

    Shader_SetM(-1);
    // No flush lies between the request and this quad: a quad queued after a request is drawn with
    // the shader requested.
    Quad16(300, 100, 400, 200, kRed);
    Graphics::Flush();
    pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 350, 150), kRed) << "back to the built-in programs";
}

TEST_F(ShaderTest, IntegerAndMatrixUploadsFlushTheBatchFirstFloatUploadsDoNot) {
    const char* const fragment = R"(#version 120
uniform int u_Count;
uniform vec2 u_Pair;
uniform mat2 u_Turn;
void main() { gl_FragColor = vec4(float(u_Count), u_Turn * u_Pair, 1.0); }
)";
    const int index = Shader_Add(kUserVertex, fragment, nullptr, nullptr, 0, nullptr);
    ASSERT_GE(index, 0) << Output();
    const GLuint program = Shader_Get(index)->m_Program;
    const GLint count = glGetUniformLocation(program, "u_Count");
    const GLint pair = glGetUniformLocation(program, "u_Pair");
    const GLint turn = glGetUniformLocation(program, "u_Turn");

    // Requested, not yet bound: the upload's flush commits it first, so the value reaches it.
    Shader_SetM(index);
    const int three = 3;
    // The arguments are location, components per element, number of elements and values, so this
    // sends one single integer.
    Shader_Set_Uniform_I(count, 1, 1, &three);
    EXPECT_EQ(CurrentProgram(), GLint(program));
    EXPECT_EQ(UniformValue(program, count), 3);

    // Opens a batch for the uploads below to leave alone or to draw. g_LastPrimType holds the open
    // batch's primitive type and is -1 when no batch is open.
    Quad16(0, 0, 10, 10, kRed);
    const float values[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    Shader_Set_Uniform_F(pair, 2, 1, values);
    EXPECT_EQ(g_LastPrimType, int(PRIM_TRIANGLELIST)) << "the float upload leaves the batch open";
    Shader_Set_Uniform_Matrix(turn, 2, 1, values);
    EXPECT_EQ(g_LastPrimType, -1) << "the matrix upload draws the batch first";
    // The matrix upload closed the last batch, so a new one is needed for the integer upload to
    // have something to draw.
    Quad16(0, 0, 10, 10, kRed);
    Shader_Set_Uniform_I(count, 1, 1, &three);
    EXPECT_EQ(g_LastPrimType, -1) << "so does the integer upload";

    GLfloat read[4] = {};
    glGetUniformfv(program, pair, read);
    EXPECT_EQ(read[0], 0.25f);
    EXPECT_EQ(read[1], 0.5f);
    glGetUniformfv(program, turn, read);
    // The matrix is 2 by 2, so the fourth value is its last; reading it back as 1 shows that all
    // four arrived.
    EXPECT_EQ(read[3], 1.0f);

    // Location -1, no values, or a size the uploads do not know: nothing, no error.
    const float nine[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    Shader_Set_Uniform_F(-1, 2, 1, values);
    // The calls with an unknown size carry nines, so a value that slipped through would show in
    // the read-back, where 0.25 is still expected. GL itself would raise an error for a size that
    // does not match the uniform, hence the check of glGetError at the end.
    Shader_Set_Uniform_F(pair, 5, 1, nine);
    Shader_Set_Uniform_F(pair, 2, 1, nullptr);
    Shader_Set_Uniform_Matrix(turn, 5, 1, nine);
    Shader_Set_Uniform_Matrix(turn, 1, 1, nine);
    glGetUniformfv(program, pair, read);
    EXPECT_EQ(read[0], 0.25f);
    glGetUniformfv(program, turn, read);
    EXPECT_EQ(read[0], 0.25f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderTest, AContextLossRebuildsEveryEntryAtItsIndex) {
    // Built-ins fresh from start-up: none compiled before its first use.
    DeleteVertexBuilderResources();
    DeleteShaderManagerResources();
    InitVertexBuilderResources();
    const int user = Shader_Add(kUserVertex, kUserFragment, nullptr, nullptr, 0, nullptr);
    ASSERT_GE(user, 0);
    Shader_SetM(user);
    Graphics::Flush();
    const int count = g_Shaders.count;
    const int sv = g_SVShaders[0];

    // One built-in variation never used holds nothing to lose.
    const int unused = g_SVNLitShaders[15];
    // Read straight from the table, because Shader_Get builds an entry that waits for its first
    // use and would spoil the very state checked here.
    ASSERT_EQ(g_Shaders.entries[unused]->m_Program, 0u);

    InvalidateOGLResources();
    for (int i = 0; i < count; ++i) {
        const GLSLShader* shader = g_Shaders.entries[i];
        if (shader->m_BuildOnFirstUse) continue;
        // A lost object gets a marker of its own rather than 0, since 0 already stands for a
        // program that was never built. The rebuild has to tell the two apart.
        EXPECT_EQ(shader->m_Program, kLostGLObject) << i;
        EXPECT_EQ(shader->m_VertexShader, kLostGLObject) << i;
    }
    EXPECT_TRUE(g_Shaders.entries[unused]->m_BuildOnFirstUse);
    EXPECT_EQ(CurrentProgram(), 0);

    InitOGLResources();
    EXPECT_EQ(g_Shaders.count, count) << "nothing added or lost";
    EXPECT_EQ(g_SVShaders[0], sv) << "the built-in ids stay";
    EXPECT_EQ(g_Shaders.entries[unused]->m_Program, 0u) << "an unused variation waits for its first use";
    for (int i = 0; i < count; ++i) {
        // Shader_Get builds the waiting variations as it reaches them, so from here on the unused
        // entry has a program too. The check that it is still 0 has to come before this loop.
        const GLuint program = Shader_Get(i)->m_Program;
        ASSERT_TRUE(program != 0 && program != kLostGLObject) << i;
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << i;
        // Were an old matrix set id kept, the new program could be taken for up to date and draw
        // without its matrices.
        EXPECT_EQ(Shader_Get(i)->m_MatrixSetID, -1) << "a new program has received no matrices";
    }
    EXPECT_EQ(g_ActiveUserShaderM, user);
    EXPECT_EQ(g_NextActiveUserShaderM, user);
    EXPECT_EQ(CurrentProgram(), ProgramOf(user)) << "the active user shader is bound again";

    // Both kinds draw again: the user shader with matrices sent anew, the
    // built-in programs with the matrices they had lost.
    PixelMatrices();
    Quad16(100, 100, 200, 200, kRed);
    Graphics::Flush();
    Shader_SetM(-1);
    Graphics::Flush();
    Graphics::DrawQuad(nullptr, 300, 100, 400, 200, 0, 0, 1, 1, kRed);
    Graphics::Flush();
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 150, 150), kBlue);
    EXPECT_EQ(PixelAt(pixels, 350, 150), kRed);
    EXPECT_EQ(Output().find("Error"), std::string::npos) << Output();
}

TEST_F(ShaderTest, AShaderFilePairIsJoinedToTheCommonCode) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestova-shader-files";
    std::filesystem::create_directories(folder);
    // Moves the save area into a folder of the test's own. The prefixes are reset after the
    // variable changes, here and again at the end, so that the paths follow it.
    test_env::Set("XDG_DATA_HOME", folder.c_str());
    Platform_ResetPrePends();
    // The bodies use what the common code declares.
    const std::string vertex =
        "attribute vec3 in_Position;\nvoid main() { gl_Position = kt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * "
        "vec4(in_Position, 1.0); }\n";
    const std::string fragment = "void main() { gl_FragColor = DoFog(vec4(1.0), 0.0); }\n";
    ASSERT_TRUE(LoadSave::WriteFile("pair.vsh", vertex.data(), vertex.size()));
    ASSERT_TRUE(LoadSave::WriteFile("pair.fsh", fragment.data(), fragment.size()));

    const int index = Shader_Load("pair.vsh", "pair.fsh");
    ASSERT_GE(index, 0) << Output();
    const GLSLShader* shader = Shader_Get(index);
    // The order is preamble, common code, then the file's text, joined with nothing between them.
    EXPECT_EQ(std::string(shader->m_pVertexSource), std::string(VS_Preamble_GL) + VS_Common + vertex);
    EXPECT_EQ(std::string(shader->m_pFragmentSource), std::string(PS_Preamble_GL) + PS_Common + fragment);
    EXPECT_NE(shader->m_MatricesLoc, -1);

    uint32_t length = 0;
    uint8_t* bytes = LoadFile("pair.fsh", &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(length, fragment.size());
    // The buffer belongs to the caller and goes back through MemoryManager::Free. The length
    // counts the file's bytes alone.
    MemoryManager::Free(bytes);

    const int count = g_Shaders.count;
    EXPECT_EQ(Shader_Load("pair.vsh", "missing.fsh"), -1);
    EXPECT_EQ(Shader_Load(nullptr, "pair.fsh"), -1);
    // A file beside the save area exists, but no name reaches out of it.
    { std::ofstream(folder / "outside.vsh") << vertex; }
    EXPECT_EQ(Shader_Load("../outside.vsh", "pair.fsh"), -1);
    EXPECT_EQ(LoadFile("missing.fsh", &length), nullptr);
    // The length still held the size of pair.fsh, so the failed load has to write the 0 itself.
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(g_Shaders.count, count);
    EXPECT_EQ(Output().find("Error"), std::string::npos) << "a missing file says nothing";
    test_env::Unset("XDG_DATA_HOME");
    Platform_ResetPrePends();
}

TEST_F(ShaderTest, TheManualClearSetsTheUserShaderAsideAndBack) {
    const int user = Shader_Add(kUserVertex, kUserFragment, nullptr, nullptr, 0, nullptr);
    ASSERT_GE(user, 0);
    Shader_SetM(user);
    Graphics::Flush();
    PixelMatrices();
    g_UseManualClear = true;
    // Drawn with a built-in program: the colour as given, not turned round.
    Graphics::Clear(kRed, 1, 0, CLEAR_TARGET);
    // The user shader would have turned the red into blue, so a red pixel shows that it was set
    // aside while the clear was drawn.
    EXPECT_EQ(PixelAt(Pixels(), 10, 10), kRed);
    EXPECT_EQ(g_ActiveUserShaderM, user);
    EXPECT_EQ(CurrentProgram(), ProgramOf(user));
    // The user shader draws on with the matrices it had.
    Quad16(300, 100, 400, 200, kRed);
    Graphics::Flush();
    EXPECT_EQ(PixelAt(Pixels(), 350, 150), kBlue);
}
