// The check of a "UILR" chunk before any UI layer is built from it.
#include "runtime/flex/UILayerRecords.h"

#include <unordered_set>

namespace kt::uilayer::records {

namespace {

// Which units a length of a record takes (bit per unit: undefined, point,
// percent, auto). Units above 3 are taken: they set nothing.
enum : uint32_t {
    // Unit checks a record's unit number n against bit 1 << n, so these bits must stay in the
    // order of the unit numbers. kBound is 1 + 2 + 4 = 7, and unit 3 tests bit 8, which gives 8 &
    // 7 = 0 and a refusal.
    kTakesUndefined = 1u << 0,
    kTakesPoint = 1u << 1,
    kTakesPercent = 1u << 2,
    kTakesAuto = 1u << 3,
};
constexpr uint32_t kSize = kTakesPoint | kTakesPercent | kTakesAuto;
constexpr uint32_t kBound = kTakesUndefined | kTakesPoint | kTakesPercent;  // min, max, position, padding
constexpr uint32_t kMargin = kTakesPoint | kTakesPercent | kTakesAuto;

// The lengths of a panel record's item properties (offset, units taken).
struct LengthField {
    // Counted from the start of the panel data record. The length takes 8 bytes, with its unit in
    // the last four.
    uint32_t at;
    uint32_t units;
    const char* what;
};
// Unit does no bounds check of its own, so each offset here plus 8 must stay within
// kPanelDataSize. The last entry ends at 120 + 8 = 128 of 200.
constexpr LengthField kPanelLengths[] = {
    {4, kSize, "width"},           {12, kSize, "height"},
    {20, kBound, "minimum width"}, {28, kBound, "minimum height"},
    {36, kBound, "maximum width"}, {44, kBound, "maximum height"},
    {52, kBound, "left position"}, {60, kBound, "right position"},
    {68, kBound, "top position"},  {76, kBound, "bottom position"},
    {96, kMargin, "left margin"},  {104, kMargin, "right margin"},
    {112, kMargin, "top margin"},  {120, kMargin, "bottom margin"},
};
// Paddings inside the container properties.
constexpr uint32_t kPaddingAt[] = {24, 32, 40, 48};

// One walk over one chunk. The first failure ends it and leaves its reason in m_why. A Checker is
// good for a single Run, because m_seen keeps the records of the first walk and a second would
// report them as reached twice.
class Checker {
public:
    Checker(const uint8_t* base, size_t fileSize, uint32_t chunkOffset, uint32_t chunkLength, std::string* why)
        : m_base(base),
          m_fileSize(fileSize),
          m_begin(chunkOffset),
          m_end(uint64_t(chunkOffset) + chunkLength),
          m_why(why) {}

    bool Run() {
        if (!Inside(m_begin, 4, "layer count")) return false;
        const uint32_t count = ReadU32(m_base + m_begin);
        // The 4ull keeps the product in 64 bits. A count of 0x40000000 asks for 0x100000000 bytes
        // and is refused, where a 32-bit product would wrap to 0 and pass.
        if (!Inside(m_begin + 4ull, 4ull * count, "layer list")) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = ReadU32(m_base + m_begin + 4 + 4ull * i);
            if (at != 0 && !Layer(at)) return false;
        }
        return true;
    }

private:
    // Returns false so that a check can fail and give its reason in one return statement. The text
    // is dropped when the caller passed no string.
    bool Fail(std::string text) {
        if (m_why) *m_why = std::move(text);
        return false;
    }
    static std::string At(uint64_t offset) { return " at offset " + std::to_string(offset); }

    // [offset, offset + length) lies inside the chunk.
    bool Inside(uint64_t offset, uint64_t length, const char* what) {
        // The order matters: m_end - offset is unsigned and would wrap if offset were past m_end.
        // For a chunk covering 100 to 200, offset 190 with 12 bytes fails because 12 > 10, while
        // offset 200 with 0 bytes passes.
        if (offset >= m_begin && offset <= m_end && length <= m_end - offset) return true;
        return Fail(std::string(what) + At(offset) + " (" + std::to_string(length) + " bytes) lies outside the chunk");
    }
    // A text at an image offset, 0 allowed when not required.
    bool Text(uint32_t offset, bool required, const char* what) {
        if (offset == 0) return required ? Fail(std::string(what) + " is missing") : true;
        // Texts may lie outside the chunk, so the bound is the file size. This test also keeps the
        // length given to memchr above zero.
        if (offset >= m_fileSize) return Fail(std::string(what) + At(offset) + " lies outside the file");
        if (!std::memchr(m_base + offset, 0, m_fileSize - offset))
            return Fail(std::string(what) + At(offset) + " is not terminated");
        return true;
    }
    // The caller must have checked the record that holds the field. The length's value is not
    // looked at, just its unit.
    bool Unit(const uint8_t* field, uint32_t units, const char* what, uint32_t recordAt) {
        const uint32_t unit = ReadU32(field + 4);
        // The test for units above 3 comes first because a shift by 32 or more is undefined.
        if (unit > 3 || (units & (1u << unit))) return true;
        return Fail(std::string(what) + " of the record" + At(recordAt) + " has unit " + std::to_string(unit) +
                    ", which it does not take");
    }
    // The last padding ends at 48 + 8 = 56, inside the 64 bytes of container properties, which the
    // size check of the layer or panel data already covers.
    bool ContainerProps(const uint8_t* props, uint32_t recordAt) {
        for (uint32_t at : kPaddingAt)
            if (!Unit(props + at, kBound, "padding", recordAt)) return false;
        return true;
    }
    // A node head with its child list, reached once.
    bool Head(uint32_t at) {
        if (!Inside(at, kHeadSize, "node record")) return false;
        // Refusing a second visit rules out cycles and shared subtrees, so the walk ends.
        if (!m_seen.insert(at).second) return Fail("node record" + At(at) + " is reached twice");
        const uint32_t children = ReadU32(m_base + at + 8);
        return Inside(uint64_t(at) + kHeadSize, 4ull * children, "child list");
    }
    // Needs a node that Head has passed, since it reads the head at once. Data records do not
    // enter m_seen, so two nodes may share one.
    bool Data(uint32_t at, uint32_t size, const char* what, uint32_t* dataAt) {
        *dataAt = ReadU32(m_base + at + 4);
        if (*dataAt == 0) return Fail(std::string(what) + " of the node" + At(at) + " is missing");
        return Inside(*dataAt, size, what);
    }
    bool Layer(uint32_t at) {
        if (!Inside(at, 4, "node record")) return false;
        if (ReadU32(m_base + at) != kUILayer)
            return Fail("top-level record" + At(at) + " has type " + std::to_string(ReadU32(m_base + at)) +
                        ", not a UI layer");
        uint32_t data = 0;
        // Head must run before Data, which reads the data offset from the head.
        if (!Head(at) || !Data(at, kLayerDataSize, "UI layer data", &data)) return false;
        if (!Text(ReadU32(m_base + data), true, "UI layer name")) return false;
        const uint32_t space = ReadU32(m_base + data + 4);
        if (space != 1 && space != 2)
            return Fail("UI layer" + At(at) + " has draw space " + std::to_string(space) + ", not 1 or 2");
        if (!ContainerProps(m_base + data + kLayerPropsAt, data)) return false;
        return Children(at, 1);
    }
    // Relies on Head having checked the child list. The depth test comes before the count is read,
    // so a panel at depth 256 is refused even with no children, as its own call gets depth 257.
    bool Children(uint32_t at, int32_t depth) {
        if (depth > kMaxTreeDepth) return Fail("UI layer tree is deeper than " + std::to_string(kMaxTreeDepth));
        const uint32_t children = ReadU32(m_base + at + 8);
        for (uint32_t i = 0; i < children; ++i) {
            const uint32_t child = ReadU32(m_base + at + kHeadSize + 4 * i);
            if (child != 0 && !Node(child, depth)) return false;
        }
        return true;
    }
    // Shares m_seen with Head, so one offset cannot serve as both a container and an element.
    bool Element(uint32_t at, uint32_t size) {
        if (!Inside(at, size, "element record")) return false;
        if (!m_seen.insert(at).second) return Fail("element record" + At(at) + " is reached twice");
        return true;
    }
    bool Node(uint32_t at, int32_t depth) {
        if (!Inside(at, 4, "node record")) return false;
        // Read in the cases below after Element has checked the whole record, which the && order
        // ensures.
        const uint8_t* e = m_base + at + kElementDataAt;
        switch (ReadU32(m_base + at)) {
            case kFlexPanel: {
                uint32_t data = 0;
                if (!Head(at) || !Data(at, kPanelDataSize, "panel data", &data)) return false;
                if (!Text(ReadU32(m_base + data), false, "panel name")) return false;
                for (const LengthField& f : kPanelLengths)
                    if (!Unit(m_base + data + f.at, f.units, f.what, data)) return false;
                if (!ContainerProps(m_base + data + kPanelPropsAt, data)) return false;
                return Children(at, depth + 1);
            }
            case kInstance:
                return Element(at, kInstanceRecordSize);
            case kSequence:
            case kSprite:
                return Element(at, kAssetRecordSize) && Text(ReadU32(e), false, "element name");
            case kText:
                return Element(at, kTextRecordSize) && Text(ReadU32(e), false, "element name") &&
                       Text(ReadU32(e + 40), false, "element text");
            default:
                return true;  // reported and skipped when the tree is built
        }
    }

    const uint8_t* m_base;
    size_t m_fileSize;
    // The chunk body as a half-open range. Both ends are 64 bits wide so that offset plus length
    // cannot wrap.
    uint64_t m_begin, m_end;
    std::string* m_why;
    std::unordered_set<uint32_t> m_seen;
};

}  // namespace

bool UILRCheck(const uint8_t* base, size_t fileSize, uint32_t chunkOffset, uint32_t chunkLength, std::string* why) {
    // The sum is taken in 64 bits: 0xFFFFFFF0 + 0x20 gives 0x100000010 and is refused, not 0x10.
    if (!base || uint64_t(chunkOffset) + chunkLength > fileSize) {
        if (why) *why = "the chunk lies outside the file";
        return false;
    }
    return Checker(base, fileSize, chunkOffset, chunkLength, why).Run();
}

}  // namespace kt::uilayer::records
