#include "runtime/platform/ProgramText.h"

#include "runtime/core/memory/PageMapping.h"

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

// Where the kernel says whether it offers transparent huge pages at all.
constexpr const char* kHugePagePolicy = "/sys/kernel/mm/transparent_hugepage/enabled";

// Whether the system's policy forbids huge pages outright ("[never]"); a
// kernel without the file has none to give, and the advice fails by itself.
// Read without the C library's buffered files: nothing here touches the heap
// before the start has set it up.
bool HugePagesForbidden() {
    const int policy = open(kHugePagePolicy, O_RDONLY | O_CLOEXEC);
    if (policy < 0) return false;
    char line[128] = {};
    const ssize_t got = read(policy, line, sizeof line - 1);
    close(policy);
    return got > 0 && std::strstr(line, "[never]") != nullptr;
}

struct SegmentScan {
    TextWindows* out;
    size_t found = 0;
};

// The first object the loader lists is the program itself.
int ScanProgram(dl_phdr_info* info, size_t, void* context) {
    auto& scan = *static_cast<SegmentScan*>(context);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && scan.found < kMostTextSegments; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        // Writable segments are the process's private copies: only the
        // file's shared read-only pages can come from the page cache's folios.
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
        const TextWindows windows =
            ProgramText_HugeWindows(info->dlpi_addr + segment.p_vaddr, segment.p_filesz, segment.p_offset);
        if (!windows.Empty()) scan.out[scan.found++] = windows;
    }
    return 1;
}

}  // namespace

TextWindows ProgramText_HugeWindows(uintptr_t address, size_t bytes, uint64_t offset) {
    if ((address - offset) % kMapHugePage != 0) return {};
    const uintptr_t begin = MapRoundUp(address, kMapHugePage);
    const uintptr_t end = (address + bytes) & ~(kMapHugePage - 1);
    if (end <= begin) return {};
    return {begin, end};
}

TextPagesOutcome ProgramText_AskForHugePages(TextWindows windows, AdviseFn advise) {
    if (windows.Empty()) return TextPagesOutcome::NoWindows;
    void* const at = reinterpret_cast<void*>(windows.begin);
    if (advise(at, windows.Bytes(), MADV_HUGEPAGE) != 0) return TextPagesOutcome::Declined;
    // Rebuilding copies the windows' small pages into huge folios in the page
    // cache (once per copy of the file there) and maps them; a window it
    // cannot rebuild keeps its small pages, the rest still count.
    return advise(at, windows.Bytes(), kCollapseToHugePages) == 0 ? TextPagesOutcome::Rebuilt
                                                                  : TextPagesOutcome::Advised;
}

size_t ProgramText_Windows(TextWindows (&out)[kMostTextSegments]) {
    SegmentScan scan{out};
    dl_iterate_phdr(&ScanProgram, &scan);
    return scan.found;
}

TextPagesOutcome ProgramText_PrepareForStart() {
    static bool s_prepared = false;
    static TextPagesOutcome s_outcome = TextPagesOutcome::NoWindows;
    if (s_prepared) return s_outcome;
    s_prepared = true;
    if (HugePagesForbidden()) return s_outcome;
    TextWindows windows[kMostTextSegments];
    const size_t count = ProgramText_Windows(windows);
    size_t largest = 0;
    for (size_t i = 0; i < count; ++i) {
        const TextPagesOutcome outcome = ProgramText_AskForHugePages(windows[i], &madvise);
        if (windows[i].Bytes() > largest) {
            largest = windows[i].Bytes();
            s_outcome = outcome;
        }
    }
    return s_outcome;
}
