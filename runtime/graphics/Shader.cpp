#include "runtime/graphics/Shader.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/DataFileView.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/ShaderManager.h"

int g_ShaderTotal = 0;
Shader** g_ShaderArray = nullptr;

namespace {

constexpr const char* kHandleNames[eShaderHandle_Count] = {
    "kt_Matrices",      "kt_Lights_Direction", "kt_Lights_PosRange", "kt_Lights_Colour", "kt_AmbientColour",
    "kt_LightingEnabled", "kt_VS_FogEnabled",  "kt_PS_FogEnabled",   "kt_FogStart",      "kt_RcpFogRange",
    "kt_FogColour",     "kt_AlphaTestEnabled", "kt_AlphaRefValue"};

constexpr uint32_t kExtensionBit = 0x80000000u;

void FreeRecord(Shader* shader) {
    if (!shader) return;
    delete[] shader->attributeNames;
    std::free(shader->error);
    delete shader;
}

char* CopyText(const char* text) {
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// Reads one record; every offset is checked against the file.
Shader* ReadRecord(const DataFileView& f, uint32_t record, int id) {
    auto shader = std::make_unique<Shader>();
    shader->id = id;
    shader->name = f.Text(f.U32(record, "shader name"), "shader name");
    const uint32_t type = f.U32(uint64_t(record) + 4, "shader type");
    shader->type = static_cast<int32_t>(type & ~kExtensionBit);
    for (int i = 0; i < 8; ++i)
        shader->sources[i] = f.Text(f.U32(uint64_t(record) + 8 + 4 * uint64_t(i), "shader text"), "shader text");
    const uint64_t countAt = uint64_t(record) + 40;
    const uint32_t count = f.U32(countAt, "shader attribute count");
    f.Require(countAt + 4, uint64_t(count) * 4, "shader attribute list");
    shader->attributeCount = static_cast<int32_t>(count);
    if (count > 0) {
        shader->attributeNames = new const char*[count];
        // The array belongs to the record from here on, so a damaged name frees it.
        for (uint32_t a = 0; a < count; ++a)
            shader->attributeNames[a] = nullptr;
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
                    shader->blocks[b] = offset ? f.At(offset, length, "shader data block") : nullptr;
                    shader->blockLengths[b] = offset ? length : 0;
                }
            }
        }
    } catch (...) {
        delete[] shader->attributeNames;
        shader->attributeNames = nullptr;
        throw;
    }
    return shader.release();
}

}  // namespace

void Shader_FreeAll() {
    for (int i = 0; i < g_ShaderTotal; ++i) FreeRecord(g_ShaderArray[i]);
    delete[] g_ShaderArray;
    g_ShaderArray = nullptr;
    g_ShaderTotal = 0;
}

void Shader_Load(uint8_t* data, uint32_t length, uint8_t* base) {
    // Offsets count from the start of the file; when the chunk is not inside
    // the loaded file, nothing past the chunk may be read.
    const bool inFile = base == g_pWADBaseAddress && g_pWADEndAddress && data >= base && data <= g_pWADEndAddress;
    const size_t size = inFile ? size_t(g_pWADEndAddress - base) : size_t(data + length - base);
    DataFileView f(base, size);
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
    Shader_FreeAll();
    g_ShaderArray = slots.release();
    g_ShaderTotal = static_cast<int>(n);
    for (int i = 0; i < g_ShaderTotal; ++i) {
        Shader* shader = g_ShaderArray[i];
        if (!shader) continue;
        if (!Shader_Setup(shader) && !shader->error) {
            dbg_csol.Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                            shader->name ? shader->name : "");
            shader->error = CopyText("Invalid shader");
        }
    }
}

bool Shader_Load(Shader* shader) {
    if (!g_UsingGL2) {
        dbg_csol.Output("NOGL2!!! Shader_Load\n");
        return false;
    }
    shader->managerIndex = Shader_Add(shader->sources[2], shader->sources[3], &shader->error,
                                      &shader->fragmentFailed, shader->attributeCount, shader->attributeNames);
    return shader->managerIndex >= 0;
}

bool Shader_Setup(Shader* shader) {
    if (!shader || !Shader_Load(shader)) return false;
    shader->baseTextureStage = Shader_Get_Sampler_Index(shader, "kt_BaseTexture");
    for (int h = 0; h < eShaderHandle_Count; ++h) shader->handles[h] = Shader_Get_Uniform_Handle(shader, kHandleNames[h]);
    return true;
}

Shader* GetShader(int id) { return id >= 0 && id < g_ShaderTotal ? g_ShaderArray[id] : nullptr; }

bool ShaderExists(int id) { return GetShader(id) != nullptr; }

int Shader_Find(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < g_ShaderTotal; ++i) {
        const Shader* shader = g_ShaderArray[i];
        if (shader && shader->name && std::strcmp(shader->name, name) == 0) return i;
    }
    return -1;
}

int Shader_List(std::vector<int>& ids) {
    for (int i = 0; i < g_ShaderTotal; ++i)
        if (g_ShaderArray[i]) ids.push_back(i);
    return g_ShaderTotal;
}

const char* Shader_Name(int id) {
    const Shader* shader = GetShader(id);
    return shader && shader->name ? shader->name : "<undefined>";
}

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

int Shader_Get_Sampler_Index(const Shader* shader, const char* name) {
    if (!shader || !name || !g_UsingGL2) return -1;
    const GLSLShader* entry = Shader_Get(shader->managerIndex);
    if (!entry || !entry->m_pSamplers) return -1;
    for (int i = 0; i < entry->m_NumSamplers; ++i)
        if (entry->m_pSamplers[i].name && std::strcmp(entry->m_pSamplers[i].name, name) == 0)
            return entry->m_pSamplers[i].stage;
    return -1;
}
