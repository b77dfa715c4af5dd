// Least forms of the OpenGL textures' calls: no device textures exist yet, so
// the blank texture is texture object 0 and there is nothing to refresh or release.
#include "runtime/graphics/opengl/ForwardCalls.h"
#include "runtime/graphics/opengl/GLHeaders.h"

bool g_bForceSurfaceFlush = false;

void InitTextureResources() {}
void FreeTextureResources() {}
void _InvalidateTextureState() { glBindTexture(GL_TEXTURE_2D, 0); }
void UpdateCurrentTextureSettings(int) {}
namespace Graphics {
void TextureFlush(bool) {}
}  // namespace Graphics
