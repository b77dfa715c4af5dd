// The "UILR" chunk: the UI layers of the game as trees of node records read
// in place from the loaded image through u32 offsets from its start (0 means
// absent). This unit knows the record layouts, checks a whole chunk before
// anything is built from it, and gives the builders typed reads of records
// that the check has passed.
//
// The check (UILRCheck) refuses a chunk when a record it would follow lies
// outside the chunk, a text outside the file, a top-level record is not a UI
// layer, a layer lacks its data or name or has a draw space other than 1 or 2,
// a panel lacks its data, a length has a unit its property does not take, a
// record is reached twice or the tree is deeper than kMaxTreeDepth. A child of
// an unknown type passes (the builder reports and skips it).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace kt::uilayer::records {

enum NodeType : uint32_t {
    kUILayer = 0,
    kFlexPanel = 1,
    kInstance = 3,
    kSequence = 4,
    kSprite = 5,
    kText = 6,
};

// Node head: type, data offset, child count, then the child offsets.
inline constexpr uint32_t kHeadSize = 12;
// Data records.
inline constexpr uint32_t kLayerDataSize = 76;
inline constexpr uint32_t kLayerPropsAt = 12;
inline constexpr uint32_t kPanelDataSize = 200;
inline constexpr uint32_t kPanelItemAt = 4;
inline constexpr uint32_t kPanelClipAt = 84;
inline constexpr uint32_t kPanelPropsAt = 136;
inline constexpr uint32_t kContainerPropsSize = 64;
inline constexpr uint32_t kFlexPropsSize = 28;
// Element records: the element's data from byte 12, its flex properties after it.
inline constexpr uint32_t kElementDataAt = 12;
inline constexpr uint32_t kInstanceFlexAt = 60;
inline constexpr uint32_t kAssetFlexAt = 56;
inline constexpr uint32_t kTextFlexAt = 92;
inline constexpr uint32_t kInstanceRecordSize = kInstanceFlexAt + kFlexPropsSize;
inline constexpr uint32_t kAssetRecordSize = kAssetFlexAt + kFlexPropsSize;
inline constexpr uint32_t kTextRecordSize = kTextFlexAt + kFlexPropsSize;
// Deeper trees are refused: building and layout recurse once per level.
inline constexpr int32_t kMaxTreeDepth = 256;

inline uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(ReadU32(p)); }
inline float ReadF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// A node record of a checked chunk: typed reads relative to the image base.
class NodeRecord {
public:
    NodeRecord(const uint8_t* base, uint32_t offset) : m_base(base), m_offset(offset) {}
    const uint8_t* base() const { return m_base; }
    uint32_t offset() const { return m_offset; }
    const uint8_t* bytes() const { return m_base + m_offset; }
    uint32_t type() const { return ReadU32(bytes()); }
    // Container nodes only.
    const uint8_t* data() const { return m_base + ReadU32(bytes() + 4); }
    uint32_t child_count() const { return ReadU32(bytes() + 8); }
    uint32_t child_offset(uint32_t i) const { return ReadU32(bytes() + kHeadSize + 4 * i); }
    NodeRecord child(uint32_t i) const { return NodeRecord(m_base, child_offset(i)); }
    // Element nodes: their data.
    const uint8_t* element() const { return bytes() + kElementDataAt; }
    // The text at an image offset (null for 0).
    const char* text(uint32_t offset) const {
        return offset == 0 ? nullptr : reinterpret_cast<const char*>(m_base + offset);
    }

private:
    const uint8_t* m_base;
    uint32_t m_offset;
};

// Checks a chunk body at [chunkOffset, chunkOffset + chunkLength) of an
// image of fileSize bytes; false, with the reason, when it is refused.
bool UILRCheck(const uint8_t* base, size_t fileSize, uint32_t chunkOffset, uint32_t chunkLength, std::string* why);

}  // namespace kt::uilayer::records
