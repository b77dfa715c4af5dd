// The program's text on huge pages: which windows of a segment can have
// them, what a refusal leaves, and that the program's own text, as linked,
// offers windows that stay the executable file's pages.
#include "runtime/core/memory/PageMapping.h"
#include "runtime/platform/ProgramText.h"
#include "tests/support/core/Mappings.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uintptr_t kMB = uintptr_t(1) << 20;
constexpr uintptr_t kBase = uintptr_t(0x7f1200000000);

struct WindowCase {
    const char* what;
    uintptr_t address;
    size_t bytes;
    uint64_t offset;
    uintptr_t begin;  // 0 0: no windows
    uintptr_t end;
};

TEST(ProgramText, HugeWindowsAreTheWholeAlignedWindowsOfACongruentSegment) {
    const WindowCase cases[] = {
        {"text after a 2.8 MB first segment, linked aligned", kBase + 0x4cbd10, 0x969230, 0x2cbd10, kBase + 6 * kMB,
         kBase + 14 * kMB},
        {"the same text as linked to 4 KB pages: offsets one page off", kBase + 0x2cbd10, 0x969230, 0x2cad10, 0, 0},
        {"one window exactly", kBase + 4 * kMB, 2 * kMB, 2 * kMB, kBase + 4 * kMB, kBase + 6 * kMB},
        {"a byte short of the window", kBase + 4 * kMB, 2 * kMB - 1, 2 * kMB, 0, 0},
        {"straddling a boundary, no whole window", kBase + 3 * kMB, 2 * kMB, 1 * kMB, 0, 0},
        {"small and congruent", kBase + 0x1000, 0x3000, 0x1000, 0, 0},
        {"empty", kBase, 0, 0, 0, 0},
    };
    for (const WindowCase& c : cases) {
        const TextWindows windows = ProgramText_HugeWindows(c.address, c.bytes, c.offset);
        EXPECT_EQ(windows.Empty() ? 0 : windows.begin, c.begin) << c.what;
        EXPECT_EQ(windows.Empty() ? 0 : windows.end, c.end) << c.what;
        EXPECT_EQ(windows.Bytes(), c.end - c.begin) << c.what;
    }
}

// A kernel that answers each advice as the case says and records what it was asked.
struct AdviceCall {
    void* address;
    size_t bytes;
    int advice;
};
std::vector<AdviceCall> g_calls;
int g_refuseAdvice = -1;

int FakeAdvise(void* address, size_t bytes, int advice) {
    g_calls.push_back({address, bytes, advice});
    return advice == g_refuseAdvice ? -1 : 0;
}

TEST(ProgramText, ARefusedAdviceStopsThereAndARefusedRebuildStillCountsAsAdvised) {
    const TextWindows windows{kBase + 2 * kMB, kBase + 8 * kMB};
    struct Case {
        const char* what;
        int refused;
        TextPagesOutcome outcome;
        std::vector<int> asked;
    } const cases[] = {
        {"both granted", -1, TextPagesOutcome::Rebuilt, {MADV_HUGEPAGE, kCollapseToHugePages}},
        {"no huge pages at all (the advice refused)", MADV_HUGEPAGE, TextPagesOutcome::Declined, {MADV_HUGEPAGE}},
        {"the file keeps small pages (the rebuild refused)",
         kCollapseToHugePages,
         TextPagesOutcome::Advised,
         {MADV_HUGEPAGE, kCollapseToHugePages}},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        g_refuseAdvice = c.refused;
        EXPECT_EQ(ProgramText_AskForHugePages(windows, &FakeAdvise), c.outcome) << c.what;
        ASSERT_EQ(g_calls.size(), c.asked.size()) << c.what;
        for (size_t i = 0; i < g_calls.size(); ++i) {
            EXPECT_EQ(g_calls[i].advice, c.asked[i]) << c.what;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(g_calls[i].address), windows.begin) << c.what;
            EXPECT_EQ(g_calls[i].bytes, 6 * kMB) << c.what;
        }
    }
    g_calls.clear();
    g_refuseAdvice = -1;
    EXPECT_EQ(ProgramText_AskForHugePages(TextWindows{}, &FakeAdvise), TextPagesOutcome::NoWindows);
    EXPECT_TRUE(g_calls.empty()) << "advice asked for no windows";
}

// The mapping holding `address`: its file offset and path ("" when anonymous
// or not mapped).
struct Mapping {
    uint64_t offset = 0;
    uintptr_t from = 0;
    std::string path;
};
Mapping MappingOf(const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long from = 0, to = 0, offset = 0;
        char path[4096] = "";
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %lx %*s %*s %4095s", &from, &to, &offset, path) < 3) continue;
        if (at >= from && at < to) return {offset, from, path};
    }
    return {};
}

TEST(ProgramText, TheProgramsTextOffersWindowsThatStayTheExecutablesOwnPages) {
    TextWindows windows[kMostTextSegments];
    const size_t count = ProgramText_Windows(windows);
    // This program is linked as every program is: its text (megabytes of the
    // runtime) must offer whole windows, or the link lost its alignment.
    ASSERT_GE(count, 1u) << "no segment of this program can have huge pages";
    const TextWindows* text = nullptr;
    for (size_t i = 0; i < count; ++i)
        if (!text || windows[i].Bytes() > text->Bytes()) text = &windows[i];

    const TextPagesOutcome outcome = ProgramText_PrepareForStart();
    EXPECT_EQ(ProgramText_PrepareForStart(), outcome) << "a second call changed its answer";
    if (test_mappings::HugePagesOffered()) {
        EXPECT_NE(outcome, TextPagesOutcome::Declined);
    }

    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    for (const uintptr_t at : {text->begin, text->end - kMapPage}) {
        const Mapping mapping = MappingOf(reinterpret_cast<const void*>(at));
        // Still the file's own pages (profilers and debuggers read symbols
        // from them), not a copy in anonymous memory.
        ASSERT_EQ(mapping.path, exe) << std::hex << at;
        if (outcome == TextPagesOutcome::Rebuilt || outcome == TextPagesOutcome::Advised) {
            EXPECT_NE(test_mappings::MappingFlags(reinterpret_cast<const void*>(at)).find(" hg"), std::string::npos);
        }
        // And what is mapped there is the file's bytes at that offset.
        std::FILE* file = std::fopen(exe, "rb");
        ASSERT_NE(file, nullptr);
        std::vector<char> bytes(kMapPage);
        ASSERT_EQ(std::fseek(file, long(mapping.offset + (at - mapping.from)), SEEK_SET), 0);
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        EXPECT_EQ(std::memcmp(bytes.data(), reinterpret_cast<const void*>(at), bytes.size()), 0) << std::hex << at;
    }
}

}  // namespace
