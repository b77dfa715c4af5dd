// Least forms of the shader manager's calls: no user shaders and no built-in
// programs yet, so there is nothing to build, upload or release.
#include "runtime/graphics/opengl/ForwardCalls.h"

int g_ActiveUserShaderM = -1;

void InitShaderManagerResources() {}
void FreeShaderManagerResources() {}
void DeleteShaderManagerResources() {}
void InitVertexBuilderResources() {}
void FreeVertexBuilderResources() {}
void DeleteVertexBuilderResources() {}
void Shader_UploadMatrices(const float*) {}
void Shader_ApplyUser(int index) { g_ActiveUserShaderM = index; }
