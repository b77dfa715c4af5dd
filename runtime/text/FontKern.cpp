// The 'kern' table reader: big-endian fields read only after their bytes are
// known to lie inside the table.
#include "runtime/text/FontKern.h"

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(uint16_t(p[0]) << 8 | p[1]); }

constexpr size_t kTableHeader = 4;     // version, subtable count
constexpr size_t kSubtableHeader = 6;  // version, length, coverage
constexpr size_t kFormat0Header = 8;   // pair count, search range, entry selector, range shift
constexpr size_t kPairBytes = 6;       // left, right, value

constexpr uint16_t kHorizontal = 0x1;
constexpr uint16_t kMinimum = 0x2;

}  // namespace

std::vector<KernPair> ReadKernTable(const uint8_t* table, size_t length) {
    std::vector<KernPair> pairs;
    if (!table || length < kTableHeader || U16(table) != 0) return pairs;
    const unsigned count = U16(table + 2);
    size_t at = kTableHeader;
    for (unsigned i = 0; i < count; ++i) {
        if (length - at < kSubtableHeader) break;
        const uint8_t* sub = table + at;
        const size_t declared = U16(sub + 2);
        const uint16_t coverage = U16(sub + 4);
        if (declared < kSubtableHeader || declared > length - at) break;
        const unsigned format = coverage >> 8;
        bool last = false;
        if (format == 0 && (coverage & kHorizontal) && !(coverage & kMinimum) &&
            declared >= kSubtableHeader + kFormat0Header) {
            const size_t n = U16(sub + kSubtableHeader);
            const size_t room = length - at - kSubtableHeader - kFormat0Header;
            // The pair list must lie inside the table. A list longer than the
            // subtable's own 16-bit length is read (large fonts overflow that
            // field) but then the length cannot lead to a next subtable.
            if (n > room / kPairBytes) break;
            const uint8_t* p = sub + kSubtableHeader + kFormat0Header;
            pairs.reserve(pairs.size() + n);
            for (size_t k = 0; k < n; ++k, p += kPairBytes)
                pairs.push_back(KernPair{U16(p), U16(p + 2), int16_t(U16(p + 4))});
            last = kSubtableHeader + kFormat0Header + n * kPairBytes > declared;
        }
        if (last) break;
        at += declared;
    }
    return pairs;
}
