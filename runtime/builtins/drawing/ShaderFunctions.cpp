/*
 * Selects shaders and feeds them uniforms and textures, both for script handlers and for compiled
 * code, which calls the ZVKTL_ functions with plain numbers. Selecting a shader through Shader_Set
 * may leave g_ShaderDirty set, and FlushShader then brings the pending choice into force. Uniform
 * setters share one order: flush the batch, flush a pending shader, then write the value, so that
 * it reaches the shader just chosen and not geometry already queued. Texture arguments, which may
 * be ids or addresses, are sorted out by ResolveTextureArgument.
 */
#include "runtime/builtins/drawing/ShaderFunctions.h"

#include <cstdint>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"

// An id of -1 selects no user shader, and 0 to g_ShaderTotal - 1 names a table slot. An empty slot
// raises no error and keeps the present choice. Anything else is an error and returns before a
// pending shader is flushed.
void ZVKTL_shader_set(int32_t id) {
    if (id == -1) {
        Shader_Set(nullptr);
    } else if (id >= 0 && id < g_ShaderTotal) {
        if (Shader* shader = GetShader(id)) Shader_Set(shader);
    } else {
        ZVError("Illegal shader handle");
        return;
    }
    if (g_ShaderDirty) FlushShader();
}

void ZVKTL_shader_reset() {
    // Must come first: geometry gathered under the user shader has to be drawn before that shader
    // is dropped.
    Graphics::Flush();
    if (g_NextActiveUserShader) Shader_Set(nullptr);
    if (g_ShaderDirty) FlushShader();
}

int32_t ZVKTL_shader_current() {
    const Shader* shader = g_NextActiveUserShader;
    // The shader counts as current only while the table still holds this very object under its id.
    // If the slot is empty or holds another shader, the answer is -1.
    return shader && GetShader(shader->id) == shader ? shader->id : -1;
}

namespace {

// Compiled code's uniform setters: the handle first, then up to four values;
// what is drawn so far is drawn under the uniform's old value.
template <typename T>
void SetUniformFromCompiled(int argc, const T* args, void (*set)(int32_t handle, int count, const double* values)) {
    // Without a handle there is nothing to set, so not even the batch is flushed.
    if (argc < 1) return;
    Graphics::Flush();
    if (g_ShaderDirty) FlushShader();
    // Doubles hold every int32_t exactly, so one buffer serves both the integer and the
    // floating-point setter.
    double values[4] = {};
    const int count = argc - 1 < 4 ? argc - 1 : 4;
    // The handle sits in args[0], so values start one further on: with argc = 3 two are copied and
    // the other two stay 0.
    for (int i = 0; i < count; ++i) values[i] = args[i + 1];
    set(int32_t(args[0]), argc - 1, values);
}

}  // namespace

void ZVKTL_shader_set_uniform_i(int argc, const int32_t* args) {
    SetUniformFromCompiled(argc, args, Shader_Set_Uniform_I);
}

void ZVKTL_shader_set_uniform_f(int argc, const double* args) {
    SetUniformFromCompiled(argc, args, Shader_Set_Uniform_F);
}

// Sorts a number into an existing texture slot, no texture, or something unrecognised. The id is
// -1 unless the answer is Slot.
TextureArgument ResolveTextureArgument(int64_t value, int* id) {
    *id = -1;
    // The range test must precede the cast, or a large number could be cut down to an existing id:
    // 4294967297 would turn into 1.
    if (value >= INT32_MIN && value <= INT32_MAX && GR_Texture_Exists(int(value))) {
        *id = int(value);
        return TextureArgument::Slot;
    }
    // Small numbers without a texture behind them, negative ones such as -1 included, mean no
    // texture. What remains is at or above the texture count and may be an address.
    if (value < GR_Texture_Count()) return TextureArgument::Nothing;
    // Only an entry the runtime registered is read: any other large number
    // is no address at all.
    const int slot = TexturePageEntry_TextureId(value);
    if (slot >= 0 && GR_Texture_Exists(slot)) {
        *id = slot;
        return TextureArgument::Slot;
    }
    return TextureArgument::Unknown;
}

// The result is set to -1 before the error is raised, so it holds a defined value whatever the
// error does next.
void F_Function_Not_Supported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    FREE_RValue(&result);
    result.kind = KIND_NUMBER;
    result.val = -1;
    ZVError("Function not supported on this platform");
}

namespace {

using resultset::SetNumber;

// A shader argument checked against the table (an empty slot passes).
int ShaderArg(RValue* args, int i) { return ZVGetRef(args, i, kShaderRefTag, g_ShaderTotal, nullptr, false, false); }

// Uniforms go to the batch drawn so far with the old values first.
void FlushAndApply() {
    Graphics::Flush();
    if (g_ShaderDirty) FlushShader();
}

// Null means that the error has already been raised, so callers simply return. An array value
// without storage is refused too.
RefDynamicArrayOfRValue* ArrayArg(RValue* args, int i) {
    if (KIND_OF(&args[i]) != KIND_ARRAY || !args[i].pRefArray) {
        ZVError("Illegal argument type");
        return nullptr;
    }
    return args[i].pRefArray;
}

void F_ShaderSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The range is judged in ZVKTL_shader_set, which also takes -1 for no user shader.
    ZVKTL_shader_set(ZVGetRef(args, 0, kShaderRefTag, 0, nullptr, true, false));
}

void F_ShaderGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const Shader* shader = GetShader(ShaderArg(args, 0));
    FREE_RValue(&result);
    // An empty slot leaves the name undefined, while a shader without a name gives an empty
    // string, so a script can tell them apart.
    result.kind = KIND_UNDEFINED;
    if (shader) ZVCreateString(&result, shader->name ? shader->name : "");
}

void F_ShaderReset(RValue&, CInstance*, CInstance*, int, RValue*) { ZVKTL_shader_reset(); }

void F_ShaderCurrent(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const int32_t id = ZVKTL_shader_current();
    // No shader is reported as the plain number -1, not as a reference.
    if (id < 0) return SetNumber(result, -1);
    FREE_RValue(&result);
    result.kind = KIND_REF;
    // A reference carries its type tag in the upper 32 bits and the id in the lower 32. The
    // unsigned casts keep the id from spilling into the tag.
    result.v64 = int64_t((uint64_t(kShaderRefTag) << 32) | uint32_t(id));
}

void F_ShaderGetUniform(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const Shader* shader = GetShader(ShaderArg(args, 0));
    // A missing shader gives -1 without the name argument being read.
    SetNumber(result, shader ? Shader_Get_Uniform_Handle(shader, ZVGetString(args, 1)) : -1);
}

void F_ShaderGetSamplerIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const Shader* shader = GetShader(ShaderArg(args, 0));
    SetNumber(result, shader ? Shader_Get_Sampler_Index(shader, ZVGetString(args, 1)) : -1);
}

void SetVectorArgs(int argc, RValue* args, bool integers) {
    FlushAndApply();
    // Components the script leaves out stay 0. The values start at argument 1, after the handle.
    double values[4] = {};
    const int count = argc - 1 < 4 ? argc - 1 : 4;
    for (int i = 0; i < count; ++i) values[i] = ZVGetReal(args, i + 1);
    const int handle = ZVGetInt32(args, 0);
    if (integers)
        Shader_Set_Uniform_I(handle, argc - 1, values);
    else
        Shader_Set_Uniform_F(handle, argc - 1, values);
}

void F_ShaderSetUniformI(RValue&, CInstance*, CInstance*, int argc, RValue* args) { SetVectorArgs(argc, args, true); }
void F_ShaderSetUniformF(RValue&, CInstance*, CInstance*, int argc, RValue* args) { SetVectorArgs(argc, args, false); }

void F_ShaderSetUniformIArray(RValue&, CInstance*, CInstance*, int, RValue* args) {
    RefDynamicArrayOfRValue* array = ArrayArg(args, 1);
    // Returning here, before the flush, means that a wrong argument type does not break up the
    // batch.
    if (!array) return;
    FlushAndApply();
    if (array->m_length <= 0) return ZVError("Illegal array count");
    std::vector<int> values(size_t(array->m_length));
    for (int i = 0; i < array->m_length; ++i) values[size_t(i)] = ZVGetInt32(array->m_items, i);
    Shader_Set_Uniform_IA(ZVGetInt32(args, 0), array->m_length, values.data());
}

void F_ShaderSetUniformFArray(RValue&, CInstance*, CInstance*, int, RValue* args) {
    RefDynamicArrayOfRValue* array = ArrayArg(args, 1);
    if (!array) return;
    FlushAndApply();
    if (array->m_length <= 0) return ZVError("Illegal array count");
    // Four zeros follow the real values, so reading a last, partly filled group of four stays
    // inside the vector: 5 values make 9 floats. The count passed on is still the array's own
    // length.
    std::vector<float> values(size_t(array->m_length) + 4, 0.0f);
    for (int i = 0; i < array->m_length; ++i) values[size_t(i)] = ZVGetFloat(array->m_items, i);
    Shader_Set_Uniform_FA(ZVGetInt32(args, 0), array->m_length, values.data());
}

// Takes the handle, a buffer, a byte offset and a count of 32-bit floats. The checks run before
// the flush, so a refused call leaves the batch alone.
void F_ShaderSetUniformFBuffer(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int slot = ZVGetRef(args, 1, REFTAG_BUFFER, BufferManager_GetBufferCount(), nullptr, false, false);
    IBuffer* buffer = GetIBuffer(slot);
    if (!buffer) return ZVError("Illegal Buffer Index %d", slot);
    const int32_t offset = ZVGetInt32(args, 2);
    if (offset < 0) return ZVError("Illegal Buffer Offset %d", offset);
    // Counts floats, not bytes: offset 8 with count 2 needs a buffer of at least 16 bytes.
    const int32_t count = ZVGetInt32(args, 3);
    // In 64 bits, so that a large count cannot wrap past the check.
    if (count < 1 || int64_t(offset) + 4 * int64_t(count) > int64_t(buffer->Size()))
        return ZVError("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
    FlushAndApply();
    std::vector<float> values(size_t(count) + 4, 0.0f);
    for (int i = 0; i < count; ++i) {
        RValue v;
        // Given a defined kind before Peek fills it, and freed again on each pass of the loop.
        v.kind = KIND_UNDEFINED;
        buffer->Peek(offset + 4 * i, eBuffer_F32, &v);
        values[size_t(i)] = float(REAL_RValue(&v));
        FREE_RValue(&v);
    }
    Shader_Set_Uniform_FA(ZVGetInt32(args, 0), count, values.data());
}

void F_ShaderSetUniformMatrix(RValue&, CInstance*, CInstance*, int, RValue* args) {
    FlushAndApply();
    float world[16];
    // The values come from the current world matrix, not from the script, so a later change to
    // that matrix needs another call to reach the uniform.
    Graphics::GetMatrix(MATRIX_WORLD, world);
    Shader_Set_Uniform_Matrix_N(ZVGetInt32(args, 0), 1, world);
}

void F_ShaderSetUniformMatrixArray(RValue&, CInstance*, CInstance*, int, RValue* args) {
    RefDynamicArrayOfRValue* array = ArrayArg(args, 1);
    if (!array) return;
    FlushAndApply();
    if (array->m_length < 16) return ZVError("Illegal array count");
    // Whole matrices only: 40 elements give 2 matrices, and the last 8 are ignored. The check
    // above ensures at least one.
    const int matrices = array->m_length / 16;
    std::vector<float> values(size_t(matrices) * 16);
    for (size_t i = 0; i < values.size(); ++i) values[i] = ZVGetFloat(array->m_items, int(i));
    Shader_Set_Uniform_Matrix_N(ZVGetInt32(args, 0), matrices, values.data());
}

void F_ShaderIsCompiled(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const Shader* shader = GetShader(ShaderArg(args, 0));
    FREE_RValue(&result);
    result.kind = KIND_BOOL;
    // False for an empty slot as well as for a shader with an error recorded.
    result.val = shader && !shader->error ? 1.0 : 0.0;
}

void F_ShadersAreSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    FREE_RValue(&result);
    result.kind = KIND_BOOL;
    result.val = Graphics::ShadersSupported() ? 1.0 : 0.0;
}

void F_TextureSetStage(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // References are refused before the flush, so this error has no effect on drawing or on the
    // stage.
    if (KIND_OF(&args[1]) == KIND_REF)
        return ZVError("texture_set_stage argument 2 incorrect type (ref) expecting a Number or Pointer");
    const int64_t value = ZVGetPtrOrInt(args, 1);
    // What is queued so far must be drawn with the stage's old texture before it is replaced.
    Graphics::Flush();
    int id;
    const TextureArgument kind = ResolveTextureArgument(value, &id);
    // An unrecognised number leaves the stage as it is, whereas Nothing goes on and clears it with
    // a null texture.
    if (kind == TextureArgument::Unknown) return;
    RTexture* texture = kind == TextureArgument::Slot ? GR_Texture_Get(id) : nullptr;
    Graphics::SetTexture(ZVGetInt32(args, 0), texture ? texture->pTexture : nullptr);
}

void TexelSize(RValue& result, RValue* args, bool width) {
    // Set first as the fallback: an argument that leads to no texture returns 1 without an error.
    SetNumber(result, 1);
    int id;
    if (ResolveTextureArgument(ZVGetPtrOrInt(args, 0), &id) != TextureArgument::Slot) return;
    const RTexture* texture = GR_Texture_Get(id);
    if (texture) SetNumber(result, width ? texture->texelW : texture->texelH);
}
void F_TextureGetTexelWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TexelSize(result, args, true);
}
void F_TextureGetTexelHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TexelSize(result, args, false);
}

}  // namespace

void InitShaderFunctions() {
    Function_Add("shader_set", F_ShaderSet, 1, false);
    Function_Add("shader_get_name", F_ShaderGetName, 1, false);
    Function_Add("shader_reset", F_ShaderReset, 1, false);
    Function_Add("shader_current", F_ShaderCurrent, 0, false);
    Function_Add("shader_get_uniform", F_ShaderGetUniform, 2, false);
    Function_Add("shader_get_sampler_index", F_ShaderGetSamplerIndex, 2, false);
    // The uniform_i and uniform_f forms take a varying number of components after the handle,
    // hence -1. The array and buffer forms have fixed counts.
    Function_Add("shader_set_uniform_i", F_ShaderSetUniformI, -1, false);
    Function_Add("shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2, false);
    Function_Add("shader_set_uniform_f", F_ShaderSetUniformF, -1, false);
    Function_Add("shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2, false);
    Function_Add("shader_set_uniform_f_buffer", F_ShaderSetUniformFBuffer, 4, false);
    Function_Add("shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1, false);
    Function_Add("shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2, false);
    Function_Add("shader_is_compiled", F_ShaderIsCompiled, 1, false);
    Function_Add("shaders_are_supported", F_ShadersAreSupported, 0, false);
    Function_Add("texture_set_stage", F_TextureSetStage, 2, false);
    Function_Add("texture_get_texel_width", F_TextureGetTexelWidth, 1, false);
    Function_Add("texture_get_texel_height", F_TextureGetTexelHeight, 1, false);
}
