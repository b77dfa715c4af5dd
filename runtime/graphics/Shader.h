// Shader resources: the records read from the data file's shader chunk, each
// built into an entry of the GLSL shader manager, and the lookups by id and
// name that scripts and the asset built-ins use.
#pragma once

#include <cstdint>
#include <vector>

// The uniforms a shader is given when it is applied, in handle order.
enum eShaderHandle {
    eShaderHandle_Matrices,
    eShaderHandle_LightsDirection,
    eShaderHandle_LightsPosRange,
    eShaderHandle_LightsColour,
    eShaderHandle_AmbientColour,
    eShaderHandle_LightingEnabled,
    eShaderHandle_VSFogEnabled,
    eShaderHandle_PSFogEnabled,
    eShaderHandle_FogStart,
    eShaderHandle_RcpFogRange,
    eShaderHandle_FogColour,
    eShaderHandle_AlphaTestEnabled,
    eShaderHandle_AlphaRefValue,
    eShaderHandle_Count
};

struct Shader {
    int32_t id = -1;
    const char* name = nullptr;  // inside the data file
    int32_t type = 1;
    // Texts 2 and 3 are the GLSL vertex and fragment texts; the others are carried.
    const char* sources[8] = {};
    const uint8_t* blocks[4] = {};
    uint32_t blockLengths[4] = {};
    char* error = nullptr;  // owned (std::malloc); null while the shader is good
    bool fragmentFailed = false;
    int32_t attributeCount = 0;
    const char** attributeNames = nullptr;  // owned array of pointers into the data file
    int32_t managerIndex = -1;
    int32_t baseTextureStage = 0;
    int32_t handles[eShaderHandle_Count] = {};
};

// The reference type tag of a shader.
constexpr uint32_t kShaderRefTag = 0x1000008;

extern int g_ShaderTotal;
extern Shader** g_ShaderArray;

// Reads the "SHDR" chunk: frees the previous records, then reads and builds
// every shader. Offsets outside the file stop the load with DataFileError and
// leave the previous table in place.
void Shader_Load(uint8_t* data, uint32_t length, uint8_t* base);
// Builds a record's GLSL texts in the manager: true when added.
bool Shader_Load(Shader* shader);
// Builds a record and, when built, finds its base texture stage and handles.
bool Shader_Setup(Shader* shader);
// Frees every record and empties the table.
void Shader_FreeAll();
// Makes a record in an existing slot from separate values, without building
// it; the slot's previous record is freed. Attribute offsets count from the
// data file's start (0 is no name) and must lie inside it. False, and
// nothing changed, for a slot outside the table or an offset outside the file.
bool AddShader(const char* name, int type, const char* const texts[8], const uint8_t* const blocks[4],
               const uint32_t blockLengths[4], int attributeCount, const uint32_t* attributeOffsets, int slot);

Shader* GetShader(int id);
bool ShaderExists(int id);
int Shader_Find(const char* name);
// Appends the id of every filled slot; the slot count.
int Shader_List(std::vector<int>& ids);
const char* Shader_Name(int id);

// The index of the uniform-table entry at the location of `name`, or -1.
int Shader_Get_Uniform_Handle(const Shader* shader, const char* name);
// The stage of the sampler named `name`, or -1.
int Shader_Get_Sampler_Index(const Shader* shader, const char* name);

// Selection on the drawing side: the requested and the applied shader (null
// for the built-in shaders) and whether they differ.
extern Shader* g_NextActiveUserShader;
extern Shader* g_ActiveUserShader;
extern bool g_ShaderDirty;

// Requests a shader (null: the built-in shaders); FlushShader applies it.
void Shader_Set(Shader* shader);
// Flushes the batch, applies the request and gives an applied shader its
// matrices and lights.
void FlushShader();
// Names the record's manager entry (or none) in the back end's request.
void SetShader(const Shader* shader);
void SetShaderUniforms_Lighting();
void SetShaderUniforms_Matrices();
// The selection back at its start (tests and a new run).
void Shader_ResetSelection();

// Uniform setters by handle, on the applied shader; a handle outside its
// uniform table sets nothing.
void Shader_Set_Uniform_F(int handle, int count, const double values[4]);
void Shader_Set_Uniform_I(int handle, int count, const double values[4]);
void Shader_Set_Uniform_B(int handle, int count, const double values[4]);
void Shader_Set_Uniform_FA(int handle, int count, const float* values);
void Shader_Set_Uniform_IA(int handle, int count, const int* values);
void Shader_Set_Uniform_Matrix_N(int handle, int matrices, const float* values);
