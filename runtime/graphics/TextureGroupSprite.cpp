// Collision masks of sprites assembled at run time.
#include "runtime/graphics/TextureGroupSprite.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/core/support/Console.h"

namespace {

// Builds the collision masks of a sprite definition and holds the function pointer through which a
// definition becomes a sprite. SetMaskData sizes the masks from the definition's box, then fills
// them by kind: bytes copied from arrays, or an ellipse or diamond drawn bit by bit through
// SetColMaskBit. The box and the frame list must be set before it runs, because the size and
// number of masks come from them. The builder is null until one is installed.
TexGroupSpriteBuilder s_builder = nullptr;

// The largest mask a definition may ask for; a box beyond it is a definition
// problem (a huge box from a script would otherwise allocate without bound).
constexpr int64_t kMaxMaskBytes = int64_t(64) << 20;

void Report(const std::string& text) { dbg_csol.Output("%s\n", text.c_str()); }

}  // namespace

void TexGroupSprite_SetBuilder(TexGroupSpriteBuilder builder) { s_builder = builder; }
TexGroupSpriteBuilder TexGroupSprite_GetBuilder() { return s_builder; }

// Pixel x sits in byte x / 8 of its row, highest bit first: x = 10, y = 2 with 3-byte rows is byte
// 1 + 6 = 7, bit 5. A negative coordinate or a byte past the end is ignored.
void SetColMaskBit(int x, int y, int rowBytes, uint8_t* mask, int maskSize) {
    if (!mask || x < 0 || y < 0) return;
    const int64_t byte = int64_t(x / 8) + int64_t(y) * rowBytes;
    if (byte < maskSize) mask[byte] |= uint8_t(1u << (7 - (x % 8)));
}

void SetMaskData(TexGroupSpriteDefinition& sprite, const char* name, const std::vector<std::vector<double>>& arrays,
                 int kind) {
    const std::string quoted = std::string("\"") + (name ? name : "") + "\"";
    if (kind < 0 && arrays.empty()) return;
    const int left = int(sprite.bboxLeft), right = int(sprite.bboxRight);
    const int top = int(sprite.bboxTop), bottom = int(sprite.bboxBottom);
    // Both box edges count and rows round up to whole bytes: left 0, right 9 is 10 pixels, so 2
    // bytes.
    const int64_t rowBytes = (int64_t(right) - left + 1 + 7) / 8;
    const int64_t size = rowBytes * (int64_t(bottom) - top + 1);
    if (rowBytes <= 0 || size <= 0) return;
    // Two or more arrays of kind -1 or 0 ask for one mask per frame; without frames the count is 0
    // and no mask is made.
    const int count = (kind != -1 && kind != 0) || arrays.size() <= 1 ? 1 : int(sprite.frames.size());
    if (size * std::max(count, 1) > kMaxMaskBytes) {
        Report("error collision mask of sprite " + quoted + " is too large");
        return;
    }
    sprite.separateMasks = count > 1;
    sprite.maskRowBytes = int32_t(rowBytes);
    sprite.masks.assign(size_t(std::max(count, 0)), std::vector<uint8_t>(size_t(size), 0));
    if (sprite.masks.empty()) return;
    const int maskSize = int(size);
    switch (kind) {
        case -1:
        case 0: {
            if (int(arrays.size()) != count)
                Report("error unexpected number of masks for sprite " + quoted + " expected " + std::to_string(count) +
                       " got " + std::to_string(arrays.size()));
            const size_t n = std::min(size_t(count), arrays.size());
            for (size_t i = 0; i < n; ++i) {
                const std::vector<double>& a = arrays[i];
                if (int64_t(a.size()) != size)
                    Report("error unexpected size of mask " + std::to_string(i) + " for sprite " + quoted +
                           " expected " + std::to_string(size) + " got " + std::to_string(a.size()));
                const size_t m = std::min(a.size(), size_t(size));
                // Going through int64_t lets negative values wrap, so -1 becomes 255.
                for (size_t k = 0; k < m; ++k) sprite.masks[i][k] = uint8_t(int64_t(a[k]));
            }
            break;
        }
        case 2:
        case 3: {
            const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
            // The extra half pixel keeps the radii above zero for a box one pixel wide. In a 4 by
            // 4 box both are 2, and a corner pixel (0.75, 0.75) falls outside either shape.
            const double rx = cx - left + 0.5, ry = cy - top + 0.5;
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x) {
                    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                    const bool inside = kind == 2 ? dx * dx + dy * dy < 1.0 : std::fabs(dx) + std::fabs(dy) < 1.0;
                    if (inside) SetColMaskBit(x - left, y - top, int(rowBytes), sprite.masks[0].data(), maskSize);
                }
            break;
        }
        case 4:
            Report("error unable to set a spine collision for sprite " + quoted);
            break;
        default:
            break;  // rectangles and unknown kinds keep empty masks
    }
}
