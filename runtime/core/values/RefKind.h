// Typed references: the tag table that names what a reference's id indexes
// (assets, data structures, run-time instances and handles).
#pragma once

#include <cstdint>

// The tags by what their ids index: the one place a built-in, a record or a
// writer takes a reference's tag from.
namespace reftag {
inline constexpr uint32_t kInstance = 0x04000001;
inline constexpr uint32_t kDsList = 0x02000001;
inline constexpr uint32_t kDsMap = 0x02000002;
inline constexpr uint32_t kDsGrid = 0x02000004;
inline constexpr uint32_t kDsQueue = 0x02000008;
inline constexpr uint32_t kDsStack = 0x02000010;
inline constexpr uint32_t kDsPriority = 0x02000020;
inline constexpr uint32_t kObject = 0x01000000;
inline constexpr uint32_t kSprite = 0x01000001;
inline constexpr uint32_t kSound = 0x01000002;
inline constexpr uint32_t kRoom = 0x01000003;
inline constexpr uint32_t kPath = 0x01000004;
inline constexpr uint32_t kScript = 0x01000005;
inline constexpr uint32_t kFont = 0x01000006;
inline constexpr uint32_t kTimeline = 0x01000007;
inline constexpr uint32_t kShader = 0x01000008;
inline constexpr uint32_t kSequence = 0x01000009;
inline constexpr uint32_t kAnimCurve = 0x0100000A;
inline constexpr uint32_t kParticleSystemResource = 0x0100000B;
inline constexpr uint32_t kDbgRef = 0x04000002;
inline constexpr uint32_t kParticleSystemInstance = 0x04000004;
inline constexpr uint32_t kParticleEmitter = 0x04000008;
inline constexpr uint32_t kParticleType = 0x04000010;
inline constexpr uint32_t kBuffer = 0x08000001;
inline constexpr uint32_t kVertexBuffer = 0x08000002;
inline constexpr uint32_t kVertexFormat = 0x08000003;
inline constexpr uint32_t kSurface = 0x08000004;
inline constexpr uint32_t kTimeSource = 0x08000005;
inline constexpr uint32_t kLayer = 0x08000006;
inline constexpr uint32_t kFlexpanel = 0x08000007;
inline constexpr uint32_t kTilemap = 0x0100000C;
inline constexpr uint32_t kTileset = 0x0100000D;
}  // namespace reftag

struct RefNameEntry {
    const char* name;
    uint32_t tag;
};

// The 32 tags in lookup order.
extern const RefNameEntry g_name2ref[32];

// The name of the first row with that tag, or "unknown".
const char* RefName(uint32_t tag);
// The tag of the first row whose name is byte-equal to `name`, or 0xFFFFFFFF.
uint32_t Name2Ref(const char* name);
