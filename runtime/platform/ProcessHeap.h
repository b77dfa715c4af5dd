// The process heap's set-up for a program's start.
//
// A start touches some hundred megabytes for the first time (the data file,
// the game's tables, the software driver's buffers and code). On machines
// where a first touch of a page is dear (a virtual machine that pages the
// guest's tables in software pays microseconds a page), that cost dominates
// the start. Backing the heap with huge pages makes one first touch cover
// 2 MB instead of 4 KB.
//
// `ProcessHeap_PrepareForStart` runs once, at the top of `main`, before the
// start allocates: it grows the heap in large steps that the kernel may back
// with huge pages, starting on a huge-page boundary, keeps large blocks in
// that heap instead of separate mappings, and does not give the heap's top
// back to the system (the next growth would be a fresh, unadvised region).
// The runtime's block pools take huge pages from their first byte as well. Where the kernel offers no
// transparent huge pages the heap is left as it is. What allocation returns
// and when memory is freed are unchanged; the process may keep up to one
// growth step of free heap.
#pragma once

void ProcessHeap_PrepareForStart();
