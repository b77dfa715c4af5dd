// The program's own machine code and constants on huge pages.
//
// A resting frame's code is spread over the program's 9 MB of text, and each
// frame starts after a 16 ms sleep with the TLB holding other work's entries:
// every 4 KB page of code it reaches is a miss, and on a virtual machine each
// miss walks two sets of page tables.
// Mapped with 2 MB pages the same text takes a handful of entries.
//
// The programs are linked with their segments aligned to 2 MB, their file
// offsets congruent with their addresses (cmake/Kestova.cmake), so that the
// page cache can hold a segment's 2 MB windows as huge folios that map with
// one entry each. At start `ProgramText_PrepareForStart` asks for huge pages
// over the whole windows of the program's read-only segments and has the
// kernel rebuild them at once; a later start finds them in the page cache
// already. The mappings stay the executable file's own, so profilers and
// debuggers read its symbols as before, and nothing is copied into
// anonymous memory.
//
// Where huge pages cannot be had (a kernel without transparent huge pages or
// set to "never", a filesystem that keeps small pages, a link without the
// alignment) the segments stay as they were mapped and nothing else changes.
#pragma once

#include <cstddef>
#include <cstdint>

// The part of a mapped segment that huge pages can back: whole 2 MB windows.
struct TextWindows {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    bool Empty() const { return end <= begin; }
    size_t Bytes() const { return Empty() ? 0 : end - begin; }
};

// The whole 2 MB windows of a segment mapped at `address`, `bytes` long, from
// file offset `offset`; empty when the offset is not congruent with the
// address modulo 2 MB (a file's huge folio could never line up with the
// mapping) or no whole window lies inside.
TextWindows ProgramText_HugeWindows(uintptr_t address, size_t bytes, uint64_t offset);

// What asking for huge pages over some windows came to.
enum class TextPagesOutcome {
    NoWindows,  // nothing to ask for
    Declined,   // the kernel refused the advice: the pages are as they were
    Advised,    // advised, not rebuilt now (later faults or the kernel's own scan may)
    Rebuilt,    // advised and rebuilt as huge pages
};

// The call that gives the kernel advice on a range (madvise's signature), so
// that a test can have it refuse.
using AdviseFn = int (*)(void* address, size_t bytes, int advice);

// Advises `windows` for huge pages and asks the kernel to rebuild them now.
// A refused advice ends it there.
TextPagesOutcome ProgramText_AskForHugePages(TextWindows windows, AdviseFn advise);

// The most read-only segments a program is looked at for (its text, its
// constants and the loader's tables).
constexpr size_t kMostTextSegments = 4;

// The windows of the program's own read-only loaded segments, as loaded, into
// `out`: how many of them have any (at most kMostTextSegments).
size_t ProgramText_Windows(TextWindows (&out)[kMostTextSegments]);

// Once per process, at the top of `main`: asks for huge pages over the
// program's read-only segments (see above). Left alone where the system's
// transparent huge pages are set to "never". The outcome of the largest
// (the text); a later call repeats the first one's outcome.
TextPagesOutcome ProgramText_PrepareForStart();
