// The GLSL shader manager: building programs from kept sources, discovering
// their uniforms, samplers and attributes, selecting the user shader, binding
// lazily and uploading by location, and surviving the loss of the context.
#include "runtime/graphics/opengl/ShaderManager.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/ProgramCache.h"

// The calls here append records or delete the whole table, so an index stays with its record for
// as long as the table lives.
GLSLShaderTable g_Shaders;
// The index last asked for, while g_ActiveUserShaderM is the one last committed; they differ
// between Shader_SetM and Shader_Commit.
int g_NextActiveUserShaderM = -1;
int g_ActiveUserShaderM = -1;
// Mirrors the program bound in GL so that BindShader can skip repeated binds. Any direct
// glUseProgram must update it as well. The initial -1 matches neither 0 nor a usual program name,
// so the first bind goes through.
int32_t g_currentNativeShaderID = -1;
uint8_t g_IsGLES = 0;
uint8_t g_AppendDerivativesExtToShader = 0;

namespace {

constexpr int kNameBufferSize = 128;

// Allocates with malloc because the owners release these texts with std::free. Null in gives null
// out.
char* CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// Two values mean there is no object: 0 after a failed build step, and kLostGLObject after a
// release. RebuildLost looks for the second alone.
bool IsLive(uint32_t object) { return object != 0 && object != kLostGLObject; }

// Deletes the GL objects but keeps the sources and tables, which a later build needs. Names
// already marked lost are skipped, so a second release deletes nothing twice. GL ignores a name of
// 0, as the stages of a program from the cache have. A record whose build failed is marked lost
// here as well, and therefore gets another try at the next rebuild.
void DeleteObjects(GLSLShader* shader, bool check) {
    // Never built: nothing to release, and it must stay unbuilt rather than lost.
    if (shader->m_BuildOnFirstUse) return;
    if (shader->m_Program != kLostGLObject) glDeleteProgram(shader->m_Program);
    if (shader->m_VertexShader != kLostGLObject) glDeleteShader(shader->m_VertexShader);
    if (shader->m_FragmentShader != kLostGLObject) glDeleteShader(shader->m_FragmentShader);
    if (check) GLErrorCheck("FreeShaderManagerResources 2");
    shader->m_Program = shader->m_VertexShader = shader->m_FragmentShader = kLostGLObject;
}

// The names go before the array that holds them. Pointer and count are reset because
// InitialiseUniforms calls this on each build and the destructor calls it again.
void FreeSamplers(GLSLShader* shader) {
    for (int i = 0; i < shader->m_NumSamplers; ++i) std::free(shader->m_pSamplers[i].name);
    std::free(shader->m_pSamplers);
    shader->m_pSamplers = nullptr;
    shader->m_NumSamplers = 0;
}

void FreeUniforms(GLSLShader* shader) {
    for (int i = 0; i < shader->m_NumUniforms; ++i) std::free(shader->m_pUniforms[i].name);
    std::free(shader->m_pUniforms);
    shader->m_pUniforms = nullptr;
    shader->m_NumUniforms = 0;
}

// The three arrays run in parallel under one count and are therefore released together.
void FreeAttribs(GLSLShader* shader) {
    std::free(shader->m_pAttribLocations);
    std::free(shader->m_pAttribUsage);
    std::free(shader->m_pAttribUsageIndex);
    shader->m_pAttribLocations = shader->m_pAttribUsage = shader->m_pAttribUsageIndex = nullptr;
    shader->m_NumAttribs = 0;
}

// The program's log (or a stage's), fetched with at least 1024 bytes when GL reports none.
std::string ReadLog(uint32_t object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminating zero, so 1 is an empty log and is treated like
    // no report at all.
    if (length <= 1) length = 1024;
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    if (program)
        glGetProgramInfoLog(object, length, &written, log.data());
    else
        glGetShaderInfoLog(object, length, &written, log.data());
    // A written count outside 1 to length - 1 is not used; the text then ends at its first zero.
    log.resize(written > 0 && written < length ? static_cast<size_t>(written) : std::strlen(log.c_str()));
    return log;
}

// Has to run after every link, since a new program may place its variables elsewhere. A name the
// program does not use gives -1, and the upload calls skip that value.
void LookUpBuiltInLocations(GLSLShader* s) {
    const GLuint p = s->m_Program;
    s->m_PositionLoc = glGetAttribLocation(p, "in_Position");
    s->m_NormalLoc = glGetAttribLocation(p, "in_Normal");
    s->m_TexCoordLoc = glGetAttribLocation(p, "in_TextureCoord");
    s->m_ColourLoc = glGetAttribLocation(p, "in_Colour");
    s->m_MatricesLoc = glGetUniformLocation(p, "kt_Matrices");
    s->m_BaseTextureLoc = glGetUniformLocation(p, "kt_BaseTexture");
    s->m_LightingEnabledLoc = glGetUniformLocation(p, "kt_LightingEnabled");
    s->m_VSFogEnabledLoc = glGetUniformLocation(p, "kt_VS_FogEnabled");
    s->m_FogStartLoc = glGetUniformLocation(p, "kt_FogStart");
    s->m_RcpFogRangeLoc = glGetUniformLocation(p, "kt_RcpFogRange");
    s->m_PSFogEnabledLoc = glGetUniformLocation(p, "kt_PS_FogEnabled");
    s->m_FogColourLoc = glGetUniformLocation(p, "kt_FogColour");
    s->m_AlphaTestEnabledLoc = glGetUniformLocation(p, "kt_AlphaTestEnabled");
    s->m_AlphaRefValueLoc = glGetUniformLocation(p, "kt_AlphaRefValue");
    s->m_AmbientColLoc = glGetUniformLocation(p, "u_LightEnv.ambientcol");
    s->m_DirLightsDirLoc = glGetUniformLocation(p, "u_LightEnv.m_dirLights_dir");
    s->m_DirLightsColLoc = glGetUniformLocation(p, "u_LightEnv.m_dirLights_diffusecol");
    s->m_PointLightsPosRangeLoc = glGetUniformLocation(p, "u_LightEnv.m_pointLights_posrange");
    s->m_PointLightsColLoc = glGetUniformLocation(p, "u_LightEnv.m_pointLights_diffusecol");
}

// Rebuilds every entry that lost its program; the attribute table of the first build stays.
void RebuildLost() {
    // Reads the table directly and not through Shader_Get, which would also build the records
    // still waiting for their first use.
    for (int i = 0; i < g_Shaders.count; ++i) {
        GLSLShader* shader = g_Shaders.entries[i];
        if (shader && shader->m_Program == kLostGLObject) Shader_Build(shader, nullptr, nullptr, 0, nullptr);
    }
}

// The entry usable for drawing: it exists and has a linked program.
GLSLShader* UsableEntry(int index) {
    // The lookup can build a waiting record, so asking whether an entry is usable already counts
    // as its first use.
    GLSLShader* shader = Shader_Get(index);
    return shader && IsLive(shader->m_Program) ? shader : nullptr;
}

// Unbinds first, because GL only marks a program for deletion while it is in use. The active index
// is kept, which lets InitShaderManagerResources bind the same user shader again after the
// rebuild.
void ReleaseAll(bool check) {
    glUseProgram(0);
    if (check) GLErrorCheck("FreeShaderManagerResources 1");
    g_currentNativeShaderID = 0;
    for (int i = 0; i < g_Shaders.count; ++i)
        if (g_Shaders.entries[i]) DeleteObjects(g_Shaders.entries[i], check);
}

}  // namespace

// ---- the record -----------------------------------------------------------------------

GLSLShader::GLSLShader(const char* vertexSource, const char* fragmentSource)
    : m_pVertexSource(CopyText(vertexSource)), m_pFragmentSource(CopyText(fragmentSource)) {}

// Makes no GL delete calls for names that are 0 or lost, so a record that was released before can
// be destroyed without its old context.
GLSLShader::~GLSLShader() {
    if (m_Program != kLostGLObject && m_Program != 0) glDeleteProgram(m_Program);
    if (m_VertexShader != kLostGLObject && m_VertexShader != 0) glDeleteShader(m_VertexShader);
    if (m_FragmentShader != kLostGLObject && m_FragmentShader != 0) glDeleteShader(m_FragmentShader);
    std::free(m_pVertexSource);
    std::free(m_pFragmentSource);
    FreeSamplers(this);
    FreeAttribs(this);
    FreeUniforms(this);
}

// Together with GetRowsFromType this gives a uniform's size in components: a mat3 is 3 x 3 = 9, a
// vec3 is 3 x 1 = 3. Types that are not listed fall to 4 columns and 1 row.
int GetColumnsFromType(uint32_t type) {
    switch (type) {
        case GL_INT:
        case GL_FLOAT:
        case GL_BOOL:
            return 1;
        case GL_FLOAT_VEC2:
        case GL_INT_VEC2:
        case GL_BOOL_VEC2:
        case GL_FLOAT_MAT2:
            return 2;
        case GL_FLOAT_VEC3:
        case GL_INT_VEC3:
        case GL_BOOL_VEC3:
        case GL_FLOAT_MAT3:
            return 3;
        default:
            return 4;
    }
}

int GetRowsFromType(uint32_t type) {
    switch (type) {
        case GL_FLOAT_MAT2:
            return 2;
        case GL_FLOAT_MAT3:
            return 3;
        case GL_FLOAT_MAT4:
            return 4;
        default:
            return 1;
    }
}

// Returns 1 for the position, 2 for a colour, 3 for the normal and 4 for everything else, null and
// texture coordinates included. InitialisePreParsedAttribs uses the result as an array index, so a
// new code needs a larger counter array there.
int AttributeUsageFromName(const char* name) {
    if (!name) return 4;
    if (std::strcmp(name, "in_Position") == 0) return 1;
    if (std::strcmp(name, "in_Normal") == 0) return 3;
    // "in_Colour", "in_Color" and either followed by 0 to 16.
    for (const char* stem : {"in_Colour", "in_Color"}) {
        const size_t n = std::strlen(stem);
        if (std::strncmp(name, stem, n) != 0) continue;
        const char* rest = name + n;
        if (*rest == '\0') return 2;
        const size_t digits = std::strspn(rest, "0123456789");
        // The rest must be all digits, two at most and without a leading zero: "in_Colour16"
        // passes, while "in_Colour07", "in_Colour100" and "in_ColourX" end up as 4. "in_Colour17"
        // gets through here and fails the limit below.
        if (digits == std::strlen(rest) && digits <= 2 && !(digits == 2 && rest[0] == '0')) {
            if (std::atoi(rest) <= 16) return 2;
        }
    }
    return 4;
}

// ---- building -------------------------------------------------------------------------

void SetupErrorString(char** error, const char* text) {
    if (!error || !text) return;
    dbg_csol.Output("Copying error %s\n", text);
    // The new text replaces the old, so *error must be null or a malloc block on entry; the caller
    // owns what is left in it.
    std::free(*error);
    *error = CopyText(text);
}

// Returns a compiled stage object that the caller owns, or 0 with nothing left to delete. On
// failure `error` receives the compile log, or a fixed text when no object could be created.
uint32_t LoadShader(uint32_t stage, const char* source, char** error) {
    const GLuint shader = glCreateShader(stage);
    GLErrorCheck("LoadShader #1");
    if (shader == 0) {
        SetupErrorString(error, "Could not create GL shader object\n");
        return 0;
    }
    // Declared out here because `text` may point into it until the source has been passed to GL
    // and, on failure, printed.
    std::string withExtension;
    const char* text = source;
    if (stage == GL_FRAGMENT_SHADER && g_IsGLES && g_AppendDerivativesExtToShader) {
        withExtension = std::string("#extension GL_OES_standard_derivatives : enable\n") + source;
        text = withExtension.c_str();
    }
    glShaderSource(shader, 1, &text, nullptr);
    GLErrorCheck("LoadShader #2");
    glCompileShader(shader);
    GLErrorCheck("LoadShader #3");
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    GLErrorCheck("LoadShader #4");
    if (compiled) return shader;

    // The log belongs to the shader object and has to be read before the delete below.
    const std::string log = ReadLog(shader, false);
    GLErrorCheck("LoadShader #5");
    dbg_csol.Output("Error compiling shader:\n%s\n", log.c_str());
    dbg_csol.Output("\n%s\n", text);
    SetupErrorString(error, log.c_str());
    glDeleteShader(shader);
    GLErrorCheck("LoadShader #6");
    return 0;
}

namespace {

// The tables of a freshly linked program.
void FinishLinked(GLSLShader* shader, int attribCount, const char* const* attribNames) {
    // Shared by cached and freshly linked programs, so both end with the same tables. Rebuilds
    // pass no attribute names and skip the attribute step. InitialiseUniforms leaves no program
    // bound, which callers have to allow for.
    LookUpBuiltInLocations(shader);
    GLErrorCheck("Shader_Build #6");
    InitialiseUniforms(shader);
    if (attribCount > 0 && attribNames) InitialisePreParsedAttribs(shader, attribCount, attribNames);
    GLErrorCheck("Shader_Build #7");
}

}  // namespace

// Overwrites the object names without deleting them, so old objects must have been released
// before. The cache is tried first; only on a miss are both stages compiled and linked.
// `fragmentFailed` becomes true for a fragment compile error and false for every other failure,
// and stays untouched on success. After a false return, objects made so far remain in the record;
// Shader_Setup gets rid of them by deleting it.
bool Shader_Build(GLSLShader* shader, char** error, bool* fragmentFailed, int attribCount,
                  const char* const* attribNames) {
    if (!shader) return false;
    // A failed rebuild leaves its failed objects at 0 rather than marked lost.
    shader->m_Program = 0;
    // A new program holds no matrices yet, whatever the old one received.
    shader->m_MatrixSetID = -1;
    shader->m_MatricesMoved = false;
    // A program this driver linked before comes from its kept binary.
    if (const uint32_t cached = ProgramCache_Load(shader->m_pVertexSource, shader->m_pFragmentSource)) {
        // A program linked from a binary has no stage objects; 0 is a value the delete calls
        // accept.
        shader->m_VertexShader = shader->m_FragmentShader = 0;
        shader->m_Program = cached;
        FinishLinked(shader, attribCount, attribNames);
        return true;
    }
    shader->m_VertexShader = LoadShader(GL_VERTEX_SHADER, shader->m_pVertexSource, error);
    if (shader->m_VertexShader == 0) {
        // The fragment stage was not tried, so a name from an earlier build must not stay behind.
        shader->m_FragmentShader = 0;
        if (fragmentFailed) *fragmentFailed = false;
        return false;
    }
    shader->m_FragmentShader = LoadShader(GL_FRAGMENT_SHADER, shader->m_pFragmentSource, error);
    if (shader->m_FragmentShader == 0) {
        if (fragmentFailed) *fragmentFailed = true;
        return false;
    }
    shader->m_Program = glCreateProgram();
    GLErrorCheck("Shader_Build #1");
    if (shader->m_Program == 0) {
        SetupErrorString(error, "Could not create GL program object\n");
        if (fragmentFailed) *fragmentFailed = false;
        return false;
    }
    glAttachShader(shader->m_Program, shader->m_VertexShader);
    GLErrorCheck("Shader_Build #2");
    glAttachShader(shader->m_Program, shader->m_FragmentShader);
    GLErrorCheck("Shader_Build #3");
    glLinkProgram(shader->m_Program);
    GLErrorCheck("Shader_Build #4");
    GLint linked = 0;
    glGetProgramiv(shader->m_Program, GL_LINK_STATUS, &linked);
    GLErrorCheck("Shader_Build #5");
    if (linked) {
        // Reached after a successful link only, so the cache receives no program that failed.
        ProgramCache_Store(shader->m_Program, shader->m_pVertexSource, shader->m_pFragmentSource);
        FinishLinked(shader, attribCount, attribNames);
        return true;
    }
    const std::string log = ReadLog(shader->m_Program, true);
    dbg_csol.Output("Error linking program:\n%s\n", log.c_str());
    SetupErrorString(error, log.c_str());
    if (fragmentFailed) *fragmentFailed = false;
    return false;
}

// Walks the active uniforms once to count them and again to fill tables of exactly that size. 2D
// samplers get a table of their own, cube samplers go into neither, and all other types go into
// the plain table. It can run again after a rebuild, because both old tables are freed before new
// ones are made.
void InitialiseUniforms(GLSLShader* shader) {
    if (!shader || !IsLive(shader->m_Program)) return;
    const GLuint program = shader->m_Program;
    // glUniform1i below writes to the bound program, so the program has to be current before the
    // samplers are set.
    BindShader(program);
    GLint active = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);

    char name[kNameBufferSize];
    GLint arraySize = 0;
    GLenum type = 0;
    int samplers = 0, plain = 0, baseTexture = -1;
    for (GLint i = 0; i < active; ++i) {
        name[0] = '\0';
        glGetActiveUniform(program, GLuint(i), kNameBufferSize, nullptr, &arraySize, &type, name);
        if (type == GL_SAMPLER_2D) {
            ++samplers;
            if (std::strcmp(name, "kt_BaseTexture") == 0) baseTexture = i;
        } else if (type != GL_SAMPLER_CUBE) {
            ++plain;
        }
    }

    FreeSamplers(shader);
    if (samplers > 0) {
        shader->m_pSamplers = static_cast<GLSLSampler*>(std::calloc(size_t(samplers), sizeof(GLSLSampler)));
        shader->m_NumSamplers = samplers;
        // Unit 0 is reserved for kt_BaseTexture wherever GL lists it. With the samplers listed as
        // A, kt_BaseTexture, B, the units are 1, 0 and 2; without a base texture they run from 0
        // in GL's order.
        int next = baseTexture >= 0 ? 1 : 0;
        for (GLint i = 0; i < active; ++i) {
            name[0] = '\0';
            glGetActiveUniform(program, GLuint(i), kNameBufferSize, nullptr, &arraySize, &type, name);
            if (type != GL_SAMPLER_2D) continue;
            const int slot = i == baseTexture ? 0 : next++;
            GLSLSampler& sampler = shader->m_pSamplers[slot];
            sampler.name = CopyText(name);
            sampler.location = glGetUniformLocation(program, name);
            sampler.stage = slot;
            // The sampler reads this texture unit for the life of the program.
            glUniform1i(sampler.location, slot);
        }
    }

    FreeUniforms(shader);
    if (plain > 0) {
        shader->m_pUniforms = static_cast<GLSLUniform*>(std::malloc(size_t(plain) * sizeof(GLSLUniform)));
        // malloc leaves the memory unset; these defaults give every slot a null name and location
        // -1 until the loop below fills it.
        for (int n = 0; n < plain; ++n) shader->m_pUniforms[n] = {nullptr, -1, GL_FLOAT_VEC4, 4, 1, 4, 1};
        shader->m_NumUniforms = plain;
        int next = 0;
        for (GLint i = 0; i < active && next < plain; ++i) {
            name[0] = '\0';
            glGetActiveUniform(program, GLuint(i), kNameBufferSize, nullptr, &arraySize, &type, name);
            // Must leave out the same types as the counting pass, or the slots and the count no
            // longer agree.
            if (type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE) continue;
            GLSLUniform& uniform = shader->m_pUniforms[next++];
            uniform.name = CopyText(name);
            uniform.location = glGetUniformLocation(program, name);
            uniform.type = type;
            uniform.columns = GetColumnsFromType(type);
            uniform.rows = GetRowsFromType(type);
            uniform.size = uniform.columns * uniform.rows;
            // The number of array elements, which is 1 for a uniform that is no array.
            uniform.count = arraySize;
        }
    }
    // Whatever was bound before is not restored; callers that need a program bind it again, as
    // BuildNow and InitShaderManagerResources do.
    glUseProgram(0);
    g_currentNativeShaderID = 0;
}

// Keeps one slot per given name, in the caller's order, even for names the program does not use
// (their location is -1). The usage index counts within a kind: in_Position, in_Colour,
// in_TextureCoord, in_Colour1 give usages 1, 2, 4, 2 and indices 0, 0, 0, 1.
void InitialisePreParsedAttribs(GLSLShader* shader, int count, const char* const* names) {
    if (!shader || count <= 0 || !names) return;
    FreeAttribs(shader);
    const size_t n = size_t(count);
    shader->m_pAttribLocations = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
    shader->m_pAttribUsage = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
    shader->m_pAttribUsageIndex = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
    shader->m_NumAttribs = uint32_t(count);
    // Indexed by usage code 1 to 4; element 0 stays unused.
    int perKind[5] = {};
    for (int i = 0; i < count; ++i) {
        const char* name = names[i] ? names[i] : "";
        const int usage = AttributeUsageFromName(name);
        shader->m_pAttribLocations[i] = glGetAttribLocation(shader->m_Program, name);
        shader->m_pAttribUsage[i] = usage;
        shader->m_pAttribUsageIndex[i] = perKind[usage]++;
    }
}

// Null means either a missing or empty source, in which case `error` and `fragmentFailed` are
// untouched, or a failed build, which fills them. On success the caller owns the record.
GLSLShader* Shader_Setup(const char* vertexSource, const char* fragmentSource, char** error, bool* fragmentFailed,
                         int attribCount, const char* const* attribNames) {
    if (!vertexSource || !*vertexSource || !fragmentSource || !*fragmentSource) return nullptr;
    auto* shader = new GLSLShader(vertexSource, fragmentSource);
    if (!Shader_Build(shader, error, fragmentFailed, attribCount, attribNames)) {
        delete shader;
        return nullptr;
    }
    return shader;
}

namespace {

// Appends a record to the table: its index, or -1 (the record deleted) when the table cannot grow.
int Append(GLSLShader* shader) {
    auto** grown =
        static_cast<GLSLShader**>(std::realloc(g_Shaders.entries, size_t(g_Shaders.count + 1) * sizeof(GLSLShader*)));
    // A failed realloc leaves the old block valid, so the table and the indices already given out
    // stay as they were.
    if (!grown) {
        delete shader;
        return -1;
    }
    g_Shaders.entries = grown;
    g_Shaders.entries[g_Shaders.count] = shader;
    return g_Shaders.count++;
}

void BuildNow(GLSLShader* shader) {
    // Cleared before the build, so a record that fails to build is not compiled again at every
    // lookup.
    shader->m_BuildOnFirstUse = false;
    // The build binds the new program to set its samplers and then unbinds.
    const int32_t bound = g_currentNativeShaderID;
    Shader_Build(shader, nullptr, nullptr, 0, nullptr);
    // With nothing bound before there is nothing to restore, as the build ends unbound. If the
    // build failed before binding, this returns at once.
    if (bound > 0) BindShader(uint32_t(bound));
}

}  // namespace

// Gives the table index, or -1 when a source is empty, the build fails or the table cannot grow.
int Shader_Add(const char* vertexSource, const char* fragmentSource, char** error, bool* fragmentFailed,
               int attribCount, const char* const* attribNames) {
    GLSLShader* shader = Shader_Setup(vertexSource, fragmentSource, error, fragmentFailed, attribCount, attribNames);
    if (!shader) return -1;
    return Append(shader);
}

// Makes no GL call, so it works before a context exists. A valid index therefore says nothing
// about whether the sources compile; a later build error goes to the console and the entry is then
// unusable.
int Shader_AddOnFirstUse(const char* vertexSource, const char* fragmentSource) {
    if (!vertexSource || !*vertexSource || !fragmentSource || !*fragmentSource) return -1;
    auto* shader = new GLSLShader(vertexSource, fragmentSource);
    shader->m_BuildOnFirstUse = true;
    return Append(shader);
}

// More than a lookup: a record waiting for its first use is compiled and linked here, which needs
// a current context. The returned record may still have no usable program, so drawing code goes
// through UsableEntry.
GLSLShader* Shader_Get(int index) {
    if (index < 0 || index >= g_Shaders.count) return nullptr;
    GLSLShader* shader = g_Shaders.entries[index];
    if (shader && shader->m_BuildOnFirstUse) BuildNow(shader);
    return shader;
}

// ---- selection and binding ------------------------------------------------------------

void Shader_SetM(int index) {
    if (index == g_NextActiveUserShaderM) return;
    // Going back to the committed shader cancels the request: with 2 active, asking for 5 sets the
    // flag and asking for 2 again clears it, so no bind takes place.
    g_ShaderDirtyM = index != g_ActiveUserShaderM;
    g_NextActiveUserShaderM = index;
}

// Installed as g_pShaderCommit by InitShaderManagerResources, so a selection can wait until it is
// needed. The flag is cleared on both paths, which means an unusable entry is not tried again at
// each commit.
void Shader_Commit() {
    if (!g_ShaderDirtyM) return;
    if (GLSLShader* shader = UsableEntry(g_NextActiveUserShaderM)) {
        g_ActiveUserShaderM = g_NextActiveUserShaderM;
        BindShader(shader->m_Program);
    } else {
        // No program is bound on this path; -1 says that no user shader is active.
        g_ActiveUserShaderM = -1;
    }
    g_ShaderDirtyM = false;
}

void BindShader(uint32_t program) {
    if (int32_t(program) == g_currentNativeShaderID) return;
    glUseProgram(program);
    g_currentNativeShaderID = int32_t(program);
}

// ---- uploads --------------------------------------------------------------------------

void Shader_Set_Uniform_F(int location, int components, int count, const float* values) {
    // `count` is a number of vectors, not floats: 3 components and a count of 2 read 6 values. The
    // upload goes to the bound program, and location -1 stands for a uniform the program lacks.
    if (location == -1 || !values || count <= 0) return;
    switch (components) {
        case 1:
            glUniform1fv(location, count, values);
            break;
        case 2:
            glUniform2fv(location, count, values);
            break;
        case 3:
            glUniform3fv(location, count, values);
            break;
        case 4:
            glUniform4fv(location, count, values);
            break;
        default:
            break;
    }
}

void Shader_Set_Uniform_I(int location, int components, int count, const int* values) {
    if (location == -1 || !values || count <= 0 || components < 1 || components > 4) return;
    // Vertices already batched must be drawn with the old value before the uniform changes.
    Graphics::Flush();
    switch (components) {
        case 1:
            glUniform1iv(location, count, values);
            break;
        case 2:
            glUniform2iv(location, count, values);
            break;
        case 3:
            glUniform3iv(location, count, values);
            break;
        default:
            glUniform4iv(location, count, values);
            break;
    }
}

void Shader_Set_Uniform_Matrix(int location, int dimension, int count, const float* values) {
    // Each matrix takes dimension x dimension floats, so dimension 3 with a count of 2 reads 18
    // values.
    if (location == -1 || !values || count <= 0 || dimension < 2 || dimension > 4) return;
    Graphics::Flush();
    if (dimension == 2)
        glUniformMatrix2fv(location, count, GL_FALSE, values);
    else if (dimension == 3)
        glUniformMatrix3fv(location, count, GL_FALSE, values);
    else
        glUniformMatrix4fv(location, count, GL_FALSE, values);
}

void Shader_Set_Texture(int stage, void* texture) {
    // Setting the texture a stage already has returns before the flush, so it does not break the
    // current batch.
    if (stage < 0 || stage >= kTextureStageCount || g_States.GetTexture(stage) == texture) return;
    Graphics::Flush();
    Graphics::SetTexture(stage, texture);
}

// ---- context loss and shut-down -------------------------------------------------------

void FreeShaderManagerResources() { ReleaseAll(true); }

// The same release as FreeShaderManagerResources, without the GL error checks.
void Shader_Flush_All() { ReleaseAll(false); }

void InitShaderManagerResources() {
    g_pShaderCommit = Shader_Commit;
    // Has to come before the bind below, because each successful rebuild ends with no program
    // bound.
    RebuildLost();
    if (GLSLShader* active = UsableEntry(g_ActiveUserShaderM)) {
        BindShader(active->m_Program);
        // A request that was not committed before the loss is dropped in favour of the active
        // shader, so the cleared dirty flag below matches the two indices.
        g_NextActiveUserShaderM = g_ActiveUserShaderM;
    } else {
        g_ActiveUserShaderM = g_NextActiveUserShaderM = -1;
    }
    g_ShaderDirtyM = false;
}

// Builds again what Shader_Flush_All released. Unlike InitShaderManagerResources it leaves the
// requested index and the dirty flag alone.
void Shader_Reload_All() {
    RebuildLost();
    if (GLSLShader* active = UsableEntry(g_ActiveUserShaderM))
        BindShader(active->m_Program);
    else
        g_ActiveUserShaderM = -1;
}

void Shader_Reload(int index) {
    GLSLShader* shader = Shader_Get(index);
    if (!shader) return;
    // The old objects go first: a rebuild makes new ones.
    if (IsLive(shader->m_Program) && int32_t(shader->m_Program) == g_currentNativeShaderID) {
        // Unbinding here also keeps the mirror honest: GL may give the freed name to the new
        // program, and BindShader would then take it for bound already.
        glUseProgram(0);
        g_currentNativeShaderID = 0;
    }
    DeleteObjects(shader, false);
    Shader_Build(shader, nullptr, nullptr, 0, nullptr);
}

// Each record's destructor releases its GL objects and texts. The table is left null with a count
// of 0, from which Append can start again.
void DeleteShaderManagerResources() {
    for (int i = 0; i < g_Shaders.count; ++i) delete g_Shaders.entries[i];
    std::free(g_Shaders.entries);
    g_Shaders.entries = nullptr;
    g_Shaders.count = 0;
}

// ---- shader files ---------------------------------------------------------------------

uint8_t* LoadFile(const char* path, uint32_t* length) {
    // Set first, so the length is 0 on every failing path.
    if (length) *length = 0;
    if (!path || !*path) return nullptr;
    uint32_t size = 0;
    uint8_t* data = nullptr;
    // Both reads resolve the name inside the save area or the bundle only.
    if (LoadSave::SaveFileExists(path)) data = LoadSave::ReadSaveFile(path, &size);
    // A file in the save area wins over one of the same name in the bundle; the bundle is also
    // tried when the save file exists but could not be read.
    if (!data) data = LoadSave::ReadBundleFile(path, &size);
    if (data && length) *length = size;
    return data;
}

// Each stage is put together as preamble, common part and file text, in that order, so the file
// can use what the first two declare. Returns -1 when either file cannot be read or the build
// fails; the errors then go to the console alone.
int Shader_Load(const char* vertexPath, const char* fragmentPath) {
    if (!vertexPath || !fragmentPath) return -1;
    uint32_t vertexLength = 0, fragmentLength = 0;
    uint8_t* vertexFile = LoadFile(vertexPath, &vertexLength);
    uint8_t* fragmentFile = LoadFile(fragmentPath, &fragmentLength);
    int index = -1;
    if (vertexFile && fragmentFile) {
        // The file's bytes are taken by length, as nothing here shows a terminating zero after
        // them.
        const std::string vertex = std::string(VS_Preamble_GL) + VS_Common +
                                   std::string(reinterpret_cast<const char*>(vertexFile), vertexLength);
        const std::string fragment = std::string(PS_Preamble_GL) + PS_Common +
                                     std::string(reinterpret_cast<const char*>(fragmentFile), fragmentLength);
        index = Shader_Add(vertex.c_str(), fragment.c_str(), nullptr, nullptr, 0, nullptr);
    }
    // Both files were copied into the strings above, so they are released on success and failure
    // alike.
    MemoryManager::Free(vertexFile);
    MemoryManager::Free(fragmentFile);
    return index;
}

void F_Dummy_Shader_Func(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The old value is released before its fields are overwritten with the number -1.
    FREE_RValue(&result);
    result.val = -1.0;
    result.kind = KIND_NUMBER;
}

// ---- the device's calls ---------------------------------------------------------------

void Shader_UploadMatrices(const float* matrices) {
    GLSLShader* shader = UsableEntry(g_ActiveUserShaderM);
    if (!shader || !matrices || shader->m_MatricesLoc == -1) return;
    // The active user shader is the bound one; binding again costs nothing.
    BindShader(shader->m_Program);
    // Sends five 4 x 4 matrices, so `matrices` must point to at least 80 floats.
    glUniformMatrix4fv(shader->m_MatricesLoc, 5, GL_FALSE, matrices);
}

// Selects and commits in one step. A negative index matches no entry and so ends with no active
// user shader.
void Shader_ApplyUser(int index) {
    Shader_SetM(index);
    Shader_Commit();
}
