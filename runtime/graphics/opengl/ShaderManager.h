// The GLSL shader manager: every program of the run (user shaders and the
// built-in variations) in one table whose indices never change, with its
// uniform, sampler and attribute discovery, the user-shader selection, the
// uploads by location, and the rebuild from kept sources after a context loss.
//
// An entry may be registered to build on first use: it takes its index at
// once but compiles only when Shader_Get first hands it out, so a start-up
// pays only for the programs its first frames draw with. Such an entry is
// never marked lost (it holds no GL objects until built).
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"

struct RValue;
// One sampler of a program: its texture unit is its position in the table.
struct GLSLSampler {
    char* name;
    int32_t location;
    int32_t stage;
};

// One plain (non-sampler) uniform; an array reports the name of its first element.
struct GLSLUniform {
    char* name;
    int32_t location;
    uint32_t type;
    int32_t columns;
    int32_t rows;
    int32_t size;   // rows x columns
    int32_t count;  // array elements, 1 for a non-array
};

// The GL-name value that marks an object lost with its context.
constexpr uint32_t kLostGLObject = 0xFFFFFFFFu;

// One entry of the manager.
class GLSLShader {
public:
    GLSLShader(const char* vertexSource, const char* fragmentSource);
    ~GLSLShader();
    GLSLShader(const GLSLShader&) = delete;
    GLSLShader& operator=(const GLSLShader&) = delete;

    uint32_t m_VertexShader = 0;    // 0 before the first build, when the stage failed or when
    uint32_t m_FragmentShader = 0;  // the program came from the program cache; kLostGLObject
                                    // after a context loss
    uint32_t m_Program = 0;
    char* m_pVertexSource = nullptr;
    char* m_pFragmentSource = nullptr;
    GLSLSampler* m_pSamplers = nullptr;
    int32_t m_NumSamplers = 0;
    // The built-in attributes.
    int32_t m_PositionLoc = -1;
    int32_t m_NormalLoc = -1;
    int32_t m_TexCoordLoc = -1;
    int32_t m_ColourLoc = -1;
    // The attribute table of a listed attribute order (three parallel arrays).
    int32_t* m_pAttribLocations = nullptr;
    uint32_t m_NumAttribs = 0;
    int32_t* m_pAttribUsage = nullptr;
    int32_t* m_pAttribUsageIndex = nullptr;
    // The built-in uniforms.
    int32_t m_MatricesLoc = -1;
    int32_t m_BaseTextureLoc = -1;
    int32_t m_LightingEnabledLoc = -1;
    int32_t m_VSFogEnabledLoc = -1;
    int32_t m_FogStartLoc = -1;
    int32_t m_RcpFogRangeLoc = -1;
    int32_t m_PSFogEnabledLoc = -1;
    int32_t m_FogColourLoc = -1;
    int32_t m_AlphaTestEnabledLoc = -1;
    int32_t m_AlphaRefValueLoc = -1;
    int32_t m_AmbientColLoc = -1;
    int32_t m_DirLightsDirLoc = -1;
    int32_t m_DirLightsColLoc = -1;
    int32_t m_PointLightsPosRangeLoc = -1;
    int32_t m_PointLightsColLoc = -1;
    GLSLUniform* m_pUniforms = nullptr;
    int32_t m_NumUniforms = 0;
    // g_MatrixSetID when "kt_Matrices" was last uploaded; -1 at creation.
    int32_t m_MatrixSetID = -1;
    // A built-in program last drew lines or points: "kt_Matrices" holds that
    // set moved for a viewport of this size, until a fill puts it back.
    bool m_MatricesMoved = false;
    int32_t m_MovedViewportWidth = 0;
    int32_t m_MovedViewportHeight = 0;
    // Registered but not built yet: Shader_Get builds it (once, failed or not).
    bool m_BuildOnFirstUse = false;
};

// The table.
struct GLSLShaderTable {
    int32_t count = 0;
    GLSLShader** entries = nullptr;
};
extern GLSLShaderTable g_Shaders;
// Selection: the requested and the active user shader (-1 for none); the
// pending flag g_ShaderDirtyM lives with the vertex batch, which reads it.
extern int g_NextActiveUserShaderM;
extern int g_ActiveUserShaderM;
// The program last bound through BindShader (-1 at start).
extern int32_t g_currentNativeShaderID;
// OpenGL ES contexts only: the fragment stage asks for the derivatives
// extension. Both 0 on desktop contexts.
extern uint8_t g_IsGLES;
extern uint8_t g_AppendDerivativesExtToShader;

// The common GLSL texts a shader file pair is joined with (the built-in
// shaders' own preambles and common code).
extern const char* const VS_Preamble_GL;
extern const char* const PS_Preamble_GL;
extern const char* const VS_Common;
extern const char* const PS_Common;

// Compiles one stage: the shader object, or 0 with the log in *error.
uint32_t LoadShader(uint32_t stage, const char* source, char** error);
// Compiles and links a record; true when linked. *fragmentFailed becomes true
// only when the vertex stage compiled and the fragment stage did not.
bool Shader_Build(GLSLShader* shader, char** error, bool* fragmentFailed, int attribCount,
                  const char* const* attribNames);
// Rebuilds the sampler and uniform tables of a linked program.
void InitialiseUniforms(GLSLShader* shader);
// Builds the attribute table from the listed attribute names.
void InitialisePreParsedAttribs(GLSLShader* shader, int count, const char* const* names);
// The usage kind of a listed attribute name (1 position, 2 colour, 3 normal, 4 otherwise).
int AttributeUsageFromName(const char* name);
int GetColumnsFromType(uint32_t type);
int GetRowsFromType(uint32_t type);

// A new built record, or null (the record is destroyed when the build fails).
GLSLShader* Shader_Setup(const char* vertexSource, const char* fragmentSource, char** error, bool* fragmentFailed,
                         int attribCount, const char* const* attribNames);
// Builds and appends an entry: its manager index, or -1 (empty sources: no error text).
int Shader_Add(const char* vertexSource, const char* fragmentSource, char** error, bool* fragmentFailed,
               int attribCount, const char* const* attribNames);
// Appends an entry that is built when Shader_Get first returns it: its
// manager index, or -1 for empty sources. A build that fails then leaves the
// entry with no program (nothing is drawn with it) and its log on the console.
int Shader_AddOnFirstUse(const char* vertexSource, const char* fragmentSource);
// The entry of an index, or null outside 0 to count-1; an entry registered
// for first use is built first (the current context must be the run's), and
// the program bound before stays bound.
GLSLShader* Shader_Get(int index);

// Requests a user shader (-1: none) for the next commit.
void Shader_SetM(int index);
// Applies the request (the last step of a batch flush).
void Shader_Commit();
// Binds a program unless it is the one bound.
void BindShader(uint32_t program);

// Uploads by GL location (-1, no values, or an unsupported size: nothing).
void Shader_Set_Uniform_F(int location, int components, int count, const float* values);
void Shader_Set_Uniform_I(int location, int components, int count, const int* values);
void Shader_Set_Uniform_Matrix(int location, int dimension, int count, const float* values);
// Binds a texture on a stage (0-7) after flushing, unless the stage holds it.
void Shader_Set_Texture(int stage, void* texture);

// Context loss and shut-down.
void InitShaderManagerResources();
void FreeShaderManagerResources();
void Shader_Flush_All();
void Shader_Reload_All();
void Shader_Reload(int index);
void DeleteShaderManagerResources();

// An entry from a vertex and a fragment file (save area first, then the
// bundle), each joined to the common code: its index, or -1.
int Shader_Load(const char* vertexPath, const char* fragmentPath);
// A file's bytes (NUL-terminated, freed with MemoryManager::Free) from the
// save area, else the bundle; null when neither has it.
uint8_t* LoadFile(const char* path, uint32_t* length);
// Prints "Copying error %s\n" and stores a copy of text in *error (freeing the old one).
void SetupErrorString(char** error, const char* text);
// The body of shader built-ins on a device without shaders: the number -1.
BuiltinFunction F_Dummy_Shader_Func;

// Uploads the five current matrices to the active user shader (the device's
// matrix setters call it).
void Shader_UploadMatrices(const float* matrices);
// Switches the user shader at once (-1: none): request and commit.
void Shader_ApplyUser(int index);
