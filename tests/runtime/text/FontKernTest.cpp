// The 'kern' table reader on hand-made tables: which subtables give pairs,
// and tables whose subtables or pair lists run past their end.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/text/FontKern.h"

namespace {

struct Pair {
    uint16_t left, right;
    int16_t value;
};

void Put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// A format-0 subtable; `length` overrides the length field (0: the true length).
std::vector<uint8_t> Subtable(unsigned coverage, const std::vector<Pair>& pairs, unsigned length = 0) {
    std::vector<uint8_t> s;
    Put16(s, 0);
    Put16(s, length ? length : unsigned(14 + 6 * pairs.size()));
    Put16(s, coverage);
    Put16(s, unsigned(pairs.size()));
    Put16(s, 6), Put16(s, 0), Put16(s, 0);  // search fields, unused by the reader
    for (const Pair& p : pairs) {
        Put16(s, p.left);
        Put16(s, p.right);
        Put16(s, uint16_t(p.value));
    }
    return s;
}

std::vector<uint8_t> Table(const std::vector<std::vector<uint8_t>>& subtables, unsigned count = ~0u) {
    std::vector<uint8_t> t;
    Put16(t, 0);
    Put16(t, count == ~0u ? unsigned(subtables.size()) : count);
    for (const auto& s : subtables) t.insert(t.end(), s.begin(), s.end());
    return t;
}

std::vector<std::vector<int>> Read(const std::vector<uint8_t>& t) {
    std::vector<std::vector<int>> out;
    for (const KernPair& p : ReadKernTable(t.data(), t.size())) out.push_back({p.left, p.right, p.value});
    return out;
}

constexpr unsigned kHorizontal = 0x0001;

TEST(KernTable, OnlyHorizontalFormatZeroSubtablesWithoutMinimumGivePairs) {
    const auto t = Table({
        Subtable(kHorizontal, {{3, 4, -80}, {5, 6, 12}}),
        Subtable(0x0000, {{7, 8, -1}}),                // vertical
        Subtable(kHorizontal | 0x0002, {{9, 9, -2}}),  // minimum values
        Subtable(0x0200 | kHorizontal, {{1, 1, -3}}),  // format 2 (its bytes are skipped by length)
        Subtable(kHorizontal | 0x0004, {{10, 11, -4}}),
    });
    EXPECT_EQ(Read(t), (std::vector<std::vector<int>>{{3, 4, -80}, {5, 6, 12}, {10, 11, -4}}));
}

TEST(KernTable, RefusesWhatRunsPastTheTable) {
    const auto good = Subtable(kHorizontal, {{3, 4, -80}});
    struct Case {
        const char* what;
        std::vector<uint8_t> table;
        std::vector<std::vector<int>> pairs;
    } cases[] = {
        {"empty", {}, {}},
        {"header only", Table({}), {}},
        {"another version",
         [] {
             auto t = Table({Subtable(kHorizontal, {{1, 2, 3}})});
             t[1] = 1;
             return t;
         }(),
         {}},
        // A subtable longer than the table ends the walk; the one before it counts.
        {"subtable longer than the table", Table({good, Subtable(kHorizontal, {{5, 6, 7}}, 400)}), {{3, 4, -80}}},
        // The pair count promises more pairs than the table holds.
        {"pairs past the end",
         [&] {
             auto t = Table({good, Subtable(kHorizontal, {{5, 6, 7}})});
             t[t.size() - 6 - 8 + 1] = 200;  // the second subtable's pair count
             return t;
         }(),
         {{3, 4, -80}}},
        {"more subtables counted than present", Table({good}, 5), {{3, 4, -80}}},
        {"truncated subtable header",
         [&] {
             auto t = Table({good}, 2);
             t.push_back(0), t.push_back(0), t.push_back(0);
             return t;
         }(),
         {{3, 4, -80}}},
        {"length below the header", Table({good, Subtable(kHorizontal, {{5, 6, 7}}, 4)}), {{3, 4, -80}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.table), c.pairs) << c.what;
}

TEST(KernTable, APairListLongerThanItsLengthFieldIsReadAndEndsTheWalk) {
    // Large fonts overflow the 16-bit length: the pairs still lie in the
    // table, but the length cannot lead to a following subtable.
    auto first = Subtable(kHorizontal, {{1, 2, -5}, {3, 4, -6}}, 14 + 6);
    const auto t = Table({first, Subtable(kHorizontal, {{7, 8, -9}})});
    EXPECT_EQ(Read(t), (std::vector<std::vector<int>>{{1, 2, -5}, {3, 4, -6}}));
}

}  // namespace
