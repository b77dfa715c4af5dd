// The shader built-ins: selecting a shader resource, looking up its uniforms
// and samplers, and setting uniforms by handle.
#pragma once

#include <cstdint>

void InitShaderFunctions();

// The selection as compiled code reaches it.
void ZVKTL_shader_set(int32_t id);
void ZVKTL_shader_reset();
int32_t ZVKTL_shader_current();
