/*
 * Keeps the table of shader records read from the data file, compiles them through the shader
 * manager and feeds their uniforms. Shader_Load reads a whole chunk, swaps the table and then runs
 * Shader_Setup on each record, which stores a manager index and the handles of the built-in
 * uniforms. Selecting a shader is done in two steps: Shader_Set notes the request, and FlushShader
 * draws what is pending, applies the request and uploads matrices and lighting. The uniform
 * setters act on the applied shader, not the requested one, so values set before FlushShader go to
 * the previous shader.
 */
#include "runtime/graphics/Shader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/DataFileView.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Lights.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/ShaderManager.h"

int g_ShaderTotal = 0;
// Indexed by shader id, with null for an id that has no shader. The table owns its records, and
// g_ShaderTotal counts slots, including the null ones.
Shader** g_ShaderArray = nullptr;

namespace {

// The order must follow the eShaderHandle values, because Shader_Setup stores the handle of name h
// in handles[h]; a name out of place would send one uniform's data to another.
constexpr const char* kHandleNames[eShaderHandle_Count] = {
    "kt_Matrices",        "kt_Lights_Direction", "kt_Lights_PosRange", "kt_Lights_Colour", "kt_AmbientColour",
    "kt_LightingEnabled", "kt_VS_FogEnabled",    "kt_PS_FogEnabled",   "kt_FogStart",      "kt_RcpFogRange",
    "kt_FogColour",       "kt_AlphaTestEnabled", "kt_AlphaRefValue"};

// Top bit of a record's type word: when set, a version and four data blocks follow the attribute
// names. 0x80000001 is type 1 with that extra part.
constexpr uint32_t kExtensionBit = 0x80000000u;

// The error text comes from malloc and is released with free, the names array with delete[]. The
// strings the array points to are not freed; the record does not own them.
void FreeRecord(Shader* shader) {
    if (!shader) return;
    delete[] shader->attributeNames;
    std::free(shader->error);
    delete shader;
}

// Allocates with malloc because FreeRecord releases the error text with free. Returns null when
// the allocation fails.
char* CopyText(const char* text) {
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// Reads one record; every offset is checked against the file.
Shader* ReadRecord(const DataFileView& f, uint32_t record, int id) {
    // Record layout in bytes: name offset at 0, type at 4, eight text offsets from 8, attribute
    // count at 40, name offsets from 44. With two attributes the version, if there is one, is at
    // 40 + 4 + 8 = 52.
    auto shader = std::make_unique<Shader>();
    shader->id = id;
    shader->name = f.Text(f.U32(record, "shader name"), "shader name");
    const uint32_t type = f.U32(uint64_t(record) + 4, "shader type");
    shader->type = static_cast<int32_t>(type & ~kExtensionBit);
    for (int i = 0; i < 8; ++i)
        shader->sources[i] = f.Text(f.U32(uint64_t(record) + 8 + 4 * uint64_t(i), "shader text"), "shader text");
    // Positions are computed in 64 bits so that a large offset or count cannot wrap round to a
    // small one before it is checked.
    const uint64_t countAt = uint64_t(record) + 40;
    const uint32_t count = f.U32(countAt, "shader attribute count");
    // Checked before the array is allocated, so a damaged count is caught before it sets the size
    // of the allocation.
    f.Require(countAt + 4, uint64_t(count) * 4, "shader attribute list");
    shader->attributeCount = static_cast<int32_t>(count);
    if (count > 0) {
        shader->attributeNames = new const char*[count];
        // The array belongs to the record from here on, so a damaged name frees it.
        for (uint32_t a = 0; a < count; ++a) shader->attributeNames[a] = nullptr;
    }
    try {
        for (uint32_t a = 0; a < count; ++a)
            shader->attributeNames[a] =
                f.Text(f.U32(countAt + 4 + 4 * uint64_t(a), "shader attribute"), "shader attribute name");
        if (type & kExtensionBit) {
            const uint64_t versionAt = countAt + 4 + 4 * uint64_t(count);
            const int32_t version = f.I32(versionAt, "shader version");
            if (version > 0) {
                for (int b = 0; b < 4; ++b) {
                    const uint32_t offset = f.U32(versionAt + 4 + 8 * uint64_t(b), "shader data block");
                    const uint32_t length = f.U32(versionAt + 8 + 8 * uint64_t(b), "shader data block length");
                    // Offset 0 means the block is absent, and its length is then stored as 0
                    // whatever the file says.
                    shader->blocks[b] = offset ? f.At(offset, length, "shader data block") : nullptr;
                    shader->blockLengths[b] = offset ? length : 0;
                }
            }
        }
    } catch (...) {
        // The unique_ptr deletes the record when the exception leaves, but not the names array it
        // points to, so that is released by hand.
        delete[] shader->attributeNames;
        shader->attributeNames = nullptr;
        throw;
    }
    return shader.release();
}

}  // namespace

void Shader_FreeAll() {
    // The selection must not keep pointers to the records freed here.
    Shader_ResetSelection();
    for (int i = 0; i < g_ShaderTotal; ++i) FreeRecord(g_ShaderArray[i]);
    delete[] g_ShaderArray;
    g_ShaderArray = nullptr;
    g_ShaderTotal = 0;
}

void Shader_Load(uint8_t* data, uint32_t length, uint8_t* base) {
    const DataFileView f = DataFileView::OfChunk(data, length, base);
    // Word 0 of the chunk is the number of shaders and words 1 to n are their record offsets. An
    // offset of 0 leaves a null slot, so later shaders keep their ids.
    ChunkView chunk(f, uint32_t(data - base), length);
    const uint32_t n = chunk.Count(0, "shader list");
    // Every record is read before the old table goes, so a damaged chunk
    // leaves the previous shaders as they were.
    auto slots = std::make_unique<Shader*[]>(n);
    for (uint32_t i = 0; i < n; ++i) slots[i] = nullptr;
    try {
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t record = chunk.Word(1 + i);
            if (record != 0) slots[i] = ReadRecord(f, record, static_cast<int>(i));
        }
    } catch (...) {
        for (uint32_t i = 0; i < n; ++i) FreeRecord(slots[i]);
        throw;
    }
    // From here the new records are in place. Compiling comes after the swap, and a shader that
    // fails to compile stays in the table with its error text.
    Shader_FreeAll();
    g_ShaderArray = slots.release();
    g_ShaderTotal = static_cast<int>(n);
    for (int i = 0; i < g_ShaderTotal; ++i) {
        Shader* shader = g_ShaderArray[i];
        if (!shader) continue;
        // The general text is used only when the compile step left no message of its own, as
        // happens when g_UsingGL2 is unset.
        if (!Shader_Setup(shader) && !shader->error) {
            dbg_csol.Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                            shader->name ? shader->name : "");
            shader->error = CopyText("Invalid shader");
        }
    }
}

// Compiles one record; the overload above reads the whole chunk. A negative manager index means
// failure, and Shader_Add is given the addresses of the error text and the fragment flag to report
// through.
bool Shader_Load(Shader* shader) {
    if (!g_UsingGL2) {
        dbg_csol.Output("NOGL2!!! Shader_Load\n");
        return false;
    }
    shader->managerIndex = Shader_Add(shader->sources[2], shader->sources[3], &shader->error, &shader->fragmentFailed,
                                      shader->attributeCount, shader->attributeNames);
    return shader->managerIndex >= 0;
}

bool Shader_Setup(Shader* shader) {
    if (!shader || !Shader_Load(shader)) return false;
    // These lookups need the manager index set by Shader_Load. A uniform the shader lacks gets -1,
    // which AppliedUniform refuses, so later uploads to it do nothing.
    shader->baseTextureStage = Shader_Get_Sampler_Index(shader, "kt_BaseTexture");
    for (int h = 0; h < eShaderHandle_Count; ++h)
        shader->handles[h] = Shader_Get_Uniform_Handle(shader, kHandleNames[h]);
    return true;
}

// Replaces the record in an existing slot; the table does not grow. The checks all come before the
// old record is freed, so a false return leaves the slot as it was. Name, texts and blocks are
// stored as pointers and must outlive the record. Nothing is compiled here: that is Shader_Setup's
// work.
bool AddShader(const char* name, int type, const char* const texts[8], const uint8_t* const blocks[4],
               const uint32_t blockLengths[4], int attributeCount, const uint32_t* attributeOffsets, int slot) {
    if (slot < 0 || slot >= g_ShaderTotal || attributeCount < 0 || (attributeCount > 0 && !attributeOffsets))
        return false;
    const uint8_t* base = g_pWADBaseAddress;
    // With no data file the size is 0, so any attribute offset other than 0 is refused.
    const size_t size = base && g_pWADEndAddress > base ? size_t(g_pWADEndAddress - base) : 0;
    auto shader = std::make_unique<Shader>();
    shader->id = slot;
    shader->name = name;
    shader->type = type;
    for (int i = 0; i < 8; ++i) shader->sources[i] = texts ? texts[i] : nullptr;
    for (int b = 0; b < 4; ++b) {
        shader->blocks[b] = blocks ? blocks[b] : nullptr;
        shader->blockLengths[b] = blocks && blocks[b] && blockLengths ? blockLengths[b] : 0;
    }
    if (attributeCount > 0) {
        // Held by a unique_ptr so that the early return on a bad offset frees the array.
        auto names = std::make_unique<const char*[]>(size_t(attributeCount));
        for (int a = 0; a < attributeCount; ++a) {
            const uint32_t offset = attributeOffsets[a];
            // A name must start, and end, inside the data file.
            if (offset != 0 && (offset >= size || !std::memchr(base + offset, 0, size - offset))) return false;
            names[a] = offset ? reinterpret_cast<const char*>(base + offset) : nullptr;
        }
        shader->attributeNames = names.release();
    }
    shader->attributeCount = attributeCount;
    // The selection must not keep a pointer to the record freed here.
    if (g_NextActiveUserShader == g_ShaderArray[slot] || g_ActiveUserShader == g_ShaderArray[slot])
        Shader_ResetSelection();
    FreeRecord(g_ShaderArray[slot]);
    g_ShaderArray[slot] = shader.release();
    return true;
}

// Null stands both for an id outside the table and for an empty slot, so callers need one test.
Shader* GetShader(int id) { return id >= 0 && id < g_ShaderTotal ? g_ShaderArray[id] : nullptr; }

bool ShaderExists(int id) { return GetShader(id) != nullptr; }

// Compares exactly, case included, and returns the lowest id when several shaders share the name;
// -1 when none has it.
int Shader_Find(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < g_ShaderTotal; ++i) {
        const Shader* shader = g_ShaderArray[i];
        if (shader && shader->name && std::strcmp(shader->name, name) == 0) return i;
    }
    return -1;
}

// Appends to ids without clearing it. The result is the number of slots, not of ids added: with
// slot 1 of three empty, it appends 0 and 2 and returns 3.
int Shader_List(std::vector<int>& ids) {
    for (int i = 0; i < g_ShaderTotal; ++i)
        if (g_ShaderArray[i]) ids.push_back(i);
    return g_ShaderTotal;
}

const char* Shader_Name(int id) {
    const Shader* shader = GetShader(id);
    return shader && shader->name ? shader->name : "<undefined>";
}

// A handle is an index into the manager's uniform table, not a GL location. GL resolves the name
// first, so an array is found without its [0], and the table is then searched for that location.
int Shader_Get_Uniform_Handle(const Shader* shader, const char* name) {
    if (!shader || !name || !g_UsingGL2) return -1;
    const GLSLShader* entry = Shader_Get(shader->managerIndex);
    if (!entry || !entry->m_pUniforms) return -1;
    const GLint location = glGetUniformLocation(entry->m_Program, name);
    if (location < 0) return -1;
    for (int i = 0; i < entry->m_NumUniforms; ++i)
        if (entry->m_pUniforms[i].location == location) return i;
    return -1;
}

// Returns the texture stage the sampler reads from, not its place in the sampler table.
int Shader_Get_Sampler_Index(const Shader* shader, const char* name) {
    if (!shader || !name || !g_UsingGL2) return -1;
    const GLSLShader* entry = Shader_Get(shader->managerIndex);
    if (!entry || !entry->m_pSamplers) return -1;
    for (int i = 0; i < entry->m_NumSamplers; ++i)
        if (entry->m_pSamplers[i].name && std::strcmp(entry->m_pSamplers[i].name, name) == 0)
            return entry->m_pSamplers[i].stage;
    return -1;
}

// The next shader is the one asked for and the active one is the one applied; they differ between
// Shader_Set and FlushShader. Neither owns its record, so code that frees records resets them
// first.
Shader* g_NextActiveUserShader = nullptr;
Shader* g_ActiveUserShader = nullptr;
bool g_ShaderDirty = false;

void Shader_Set(Shader* shader) {
    if (shader == g_NextActiveUserShader) return;
    // Going back to the applied shader cancels the change: with A applied, setting B makes this
    // true and setting A again makes it false, so no switch is pending.
    g_ShaderDirty = shader != g_ActiveUserShader;
    g_NextActiveUserShader = shader;
}

void SetShader(const Shader* shader) {
    if (!g_UsingGL2) return;
    Shader_SetM(shader ? shader->managerIndex : -1);
}

void FlushShader() {
    // The pending vertices were batched for the old shader, so they are drawn before the active
    // pointer changes.
    Graphics::Flush();
    g_ShaderDirty = false;
    g_ActiveUserShader = g_NextActiveUserShader;
    SetShader(g_ActiveUserShader);
    Shader_Commit();
    if (g_ActiveUserShader) {
        g_DefaultTextureStage = g_ActiveUserShader->baseTextureStage;
        // The uploads go through AppliedUniform, which reads g_ActiveUserShader, so they have to
        // follow the assignment above.
        SetShaderUniforms_Matrices();
        SetShaderUniforms_Lighting();
    } else {
        g_DefaultTextureStage = 0;
    }
}

// Clears the pointers without a GL call, so it can run just before the records they point to are
// deleted.
void Shader_ResetSelection() {
    g_NextActiveUserShader = g_ActiveUserShader = nullptr;
    g_ShaderDirty = false;
}

namespace {

// The uniform at a handle of the applied shader, with its program bound; null
// when there is none.
const GLSLUniform* AppliedUniform(int handle) {
    if (handle < 0 || !g_UsingGL2 || !g_ActiveUserShader) return nullptr;
    const GLSLShader* entry = Shader_Get(g_ActiveUserShader->managerIndex);
    // The handle is checked against the applied shader's table only. One looked up on another
    // shader may be in range here and yet name a different uniform.
    if (!entry || !entry->m_pUniforms || handle >= entry->m_NumUniforms) return nullptr;
    BindShader(entry->m_Program);
    return &entry->m_pUniforms[handle];
}

void SetVector(int handle, int count, const double values[4], bool integers) {
    const GLSLUniform* u = AppliedUniform(handle);
    if (!u || count <= 0) return;
    // Sends no more components than the uniform has or the caller gave: four values for a
    // two-column uniform send two.
    const int n = std::min(std::min(u->columns, count), 4);
    if (integers) {
        int v[4] = {};
        // Integer and boolean uniforms share this path, and the cast drops the fraction: 2.9
        // becomes 2.
        for (int i = 0; i < n; ++i) v[i] = static_cast<int>(values[i]);
        Shader_Set_Uniform_I(u->location, n, 1, v);
    } else {
        float v[4] = {};
        for (int i = 0; i < n; ++i) v[i] = static_cast<float>(values[i]);
        Shader_Set_Uniform_F(u->location, n, 1, v);
    }
}

// The elements an array of `count` values fills: a partial last element is
// kept (its missing components zero) while the array has room for it.
int ElementCount(const GLSLUniform& u, int count) {
    const int n = std::max(u.columns, 1);
    // For an array of three four-column elements, 6 values give (6 + 3) / 4 = 2 elements, while 20
    // values are held to 3.
    if (count < n * u.count) return (count + n - 1) / n;
    return u.count;
}

}  // namespace

void Shader_Set_Uniform_F(int handle, int count, const double values[4]) { SetVector(handle, count, values, false); }
void Shader_Set_Uniform_I(int handle, int count, const double values[4]) { SetVector(handle, count, values, true); }
void Shader_Set_Uniform_B(int handle, int count, const double values[4]) { SetVector(handle, count, values, true); }

void Shader_Set_Uniform_FA(int handle, int count, const float* values) {
    const GLSLUniform* u = AppliedUniform(handle);
    if (!u || count <= 0 || !values) return;
    if (u->rows >= 2) {
        // Only whole matrices are sent: with a size of 16, 40 values make 2 matrices and the last
        // 8 are dropped. Fewer than 16 send nothing.
        const int matrices = u->size > 0 ? count / u->size : 0;
        if (matrices > 0) Shader_Set_Uniform_Matrix(u->location, u->rows, matrices, values);
        return;
    }
    const int elements = ElementCount(*u, count);
    // A partial last element is read from a padded copy, never past the values.
    std::vector<float> padded(size_t(elements) * size_t(std::max(u->columns, 1)), 0.0f);
    // The copy stops at the shorter of the two: 6 values go into a buffer of 8 and leave two
    // zeros, while 20 values for three four-column elements are cut to 12.
    std::copy(values, values + std::min<size_t>(size_t(count), padded.size()), padded.begin());
    Shader_Set_Uniform_F(u->location, u->columns, elements, padded.data());
}

void Shader_Set_Uniform_IA(int handle, int count, const int* values) {
    const GLSLUniform* u = AppliedUniform(handle);
    if (!u || count <= 0 || !values) return;
    if (u->rows >= 2) {
        const int matrices = u->size > 0 ? count / u->size : 0;
        if (matrices <= 0) return;
        // GL has no integer matrix uniforms, so the values are converted to floats first.
        std::vector<float> floats(values, values + size_t(matrices) * size_t(u->size));
        Shader_Set_Uniform_Matrix(u->location, u->rows, matrices, floats.data());
        return;
    }
    const int elements = ElementCount(*u, count);
    std::vector<int> padded(size_t(elements) * size_t(std::max(u->columns, 1)), 0);
    std::copy(values, values + std::min<size_t>(size_t(count), padded.size()), padded.begin());
    Shader_Set_Uniform_I(u->location, u->columns, elements, padded.data());
}

void Shader_Set_Uniform_Matrix_N(int handle, int matrices, const float* values) {
    const GLSLUniform* u = AppliedUniform(handle);
    // The upload below is fixed at dimension 4, so a uniform with another column count is refused.
    // The caller must supply 16 floats for each matrix.
    if (!u || u->columns != 4 || matrices <= 0 || !values) return;
    Shader_Set_Uniform_Matrix(u->location, 4, matrices, values);
}

void SetShaderUniforms_Matrices() {
    if (!g_ActiveUserShader) return;
    float matrices[MATRIX_MAX * 16];
    // Matrix k goes to floats 16k to 16k + 15, so a shader indexes kt_Matrices by the eMatrix
    // values.
    for (int k = 0; k < MATRIX_MAX; ++k) Graphics::GetMatrix(static_cast<eMatrix>(k), matrices + 16 * k);
    Shader_Set_Uniform_Matrix_N(g_ActiveUserShader->handles[eShaderHandle_Matrices], MATRIX_MAX, matrices);
}

void SetShaderUniforms_Lighting() {
    if (!g_ActiveUserShader) return;
    const int32_t* h = g_ActiveUserShader->handles;
    // The lowest byte becomes the first component: 0xFF336699 gives 0.6, 0.4, 0.2 and 1.0.
    const float ambient[4] = {float(g_AmbientColour & 0xFF) / 255.0f, float((g_AmbientColour >> 8) & 0xFF) / 255.0f,
                              float((g_AmbientColour >> 16) & 0xFF) / 255.0f, float(g_AmbientColour >> 24) / 255.0f};
    Shader_Set_Uniform_FA(h[eShaderHandle_AmbientColour], 4, ambient);
    float direction[kLightCount * 4], posRange[kLightCount * 4];
    for (int i = 0; i < kLightCount; ++i) {
        for (int c = 0; c < 3; ++c) {
            direction[4 * i + c] = g_Light_Direction[i][c];
            posRange[4 * i + c] = g_Light_Point[i][c];
        }
        // The fourth component is scaled by the enable value, so a light whose enable is 0 sends 0
        // there, while its direction and position are still sent.
        direction[4 * i + 3] = g_Light_Direction[i][3] * g_Light_Enable[i];
        posRange[4 * i + 3] = g_Light_Point[i][3] * g_Light_Enable[i];
    }
    Shader_Set_Uniform_FA(h[eShaderHandle_LightsDirection], kLightCount * 4, direction);
    Shader_Set_Uniform_FA(h[eShaderHandle_LightsColour], kLightCount * 4, &g_Light_Colours[0][0]);
    Shader_Set_Uniform_FA(h[eShaderHandle_LightsPosRange], kLightCount * 4, posRange);
    // Only the first value is used, as the count passed is 1; it is sent as an integer, the form
    // in which SetVector passes booleans.
    const double lighting[4] = {double(g_LightingEnabled), 0, 0, 0};
    Shader_Set_Uniform_B(h[eShaderHandle_LightingEnabled], 1, lighting);
}
