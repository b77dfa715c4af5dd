// The texture table.
#include "runtime/graphics/Texture.h"

#include <memory>
#include <vector>

int g_ApplicationSurface = -1;
int g_nFontTextureSize = 2048;

namespace {

std::vector<std::unique_ptr<RTexture>> tex_textures;

}  // namespace

int GR_Texture_Create(const void* data, int size, bool renderTarget, bool scaled) {
    auto t = std::make_unique<RTexture>();
    t->pData = static_cast<const uint8_t*>(data);
    t->dataSize = size;
    t->renderTarget = renderTarget;
    t->scaled = scaled;
    tex_textures.push_back(std::move(t));
    return static_cast<int>(tex_textures.size()) - 1;
}

RTexture* GR_Texture_Get(int id) {
    if (id < 0 || static_cast<size_t>(id) >= tex_textures.size()) return nullptr;
    return tex_textures[static_cast<size_t>(id)].get();
}

int GR_Texture_Count() { return static_cast<int>(tex_textures.size()); }

void FINALIZE_Graphics_Texture() { tex_textures.clear(); }
