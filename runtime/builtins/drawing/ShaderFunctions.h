// The shader built-ins: selecting a shader resource, looking up its uniforms
// and samplers, and setting uniforms by handle.
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"

void InitShaderFunctions();

// The selection as compiled code reaches it.
void ZVKTL_shader_set(int32_t id);
void ZVKTL_shader_reset();
int32_t ZVKTL_shader_current();
// The uniform setters as compiled code reaches them: argument 0 is the
// handle, then one to four values.
void ZVKTL_shader_set_uniform_i(int argc, const int32_t* args);
void ZVKTL_shader_set_uniform_f(int argc, const double* args);

// What a texture argument names: a texture slot, nothing (-1 or a small id
// without a texture: the stage is unbound), or nothing the runtime knows (a
// large number that is no registered page entry: nothing changes).
enum class TextureArgument { Slot, Nothing, Unknown };
TextureArgument ResolveTextureArgument(int64_t value, int* id);

// The body of a built-in a platform lacks: -1 and "Function not supported on
// this platform". Registered by nothing here.
BuiltinFunction F_Function_Not_Supported;
