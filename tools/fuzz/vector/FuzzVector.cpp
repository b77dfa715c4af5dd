// One run of the vector sprite builders over arbitrary bytes.
#include "tools/fuzz/vector/FuzzVector.h"

#include <memory>
#include <vector>

#include "runtime/graphics/Texture.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/VectorShapes.h"

namespace {

// The layouts a vector payload has had: below 4 one frame of shape 0, from 5
// and 6 longer sub-shape headers, from 8 gradients with a page entry.
constexpr int kVectorVersions[] = {3, 4, 5, 6, 8};

// A refused payload leaves nothing of itself behind.
void CheckRefused(const CSprite& sprite) {
    if (sprite.m_numFrames != 0) __builtin_trap();
}

}  // namespace

int FuzzVectorOnce(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // A copy of exactly the given length, so reading past it is caught.
    const std::vector<uint8_t> payload(data, data + size);
    const uint8_t* bytes = payload.empty() ? nullptr : payload.data();
    const auto length = static_cast<uint32_t>(payload.size());
    GR_Texture_Init();
    int accepted = 0;
    {
        auto sprite = std::make_unique<CSprite>();
        if (sprite->BuildSWFData(bytes, length, 0, 0))
            ++accepted;
        else
            CheckRefused(*sprite);
    }
    for (int version : kVectorVersions) {
        auto sprite = std::make_unique<CSprite>();
        if (sprite->BuildVectorData(bytes, length, 0, 0, version))
            ++accepted;
        else
            CheckRefused(*sprite);
    }
    // Built shapes are cached by the vector module: the cache goes with them.
    VectorShapes_ResetForTest();
    GR_Texture_End();
    return accepted;
}
