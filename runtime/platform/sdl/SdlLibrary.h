// libSDL2, opened after `main` rather than by the dynamic loader before it.
// Linked as a needed library, libSDL2 and the forty-odd shared objects under
// it (X11, Wayland, sound servers, ...) were mapped and relocated on every
// start before anything else could run; here the first SDL call opens it (a
// headless start makes that call while the OpenGL driver loads on its own
// thread, so the load overlaps it).
//
// The program calls SDL as before, through SDL's own headers: every SDL
// function it uses is defined in the program (SdlEntryPoints.cpp, from the
// names in SdlEntryPointList.h) as a jump through a slot this unit fills.
// Until then a slot leads to a resolver that opens the library (once: a
// call on another thread meanwhile waits for it), so the first SDL call from
// any thread, in any order, finds the library's function.
//
// Invariants: the library is opened at most once per process and stays open.
// Every slot holds either its resolver or the library's function, and is set
// to the function only once every listed name has been found. A library or a
// function that cannot be found ends the process (status
// kSdlLibraryMissingStatus) with a line on stderr naming it and the loader's
// reason: no SDL function runs, and no jump goes through an empty slot.
#pragma once

#include <cstddef>

// The status of a program that could not start (as a refused data file).
constexpr int kSdlLibraryMissingStatus = 1;

// Returns once every slot holds the library's function, opening the library
// on this thread unless another is opening it. Any thread.
void SdlLibrary_Load();

// The file opened (default "libSDL2-2.0.so.0"); a test names another before
// the first load to see a load fail. `fileName` must outlive the process.
void SdlLibrary_UseFileName(const char* fileName);

// The listed functions: their count, and by index their name and what their
// slot holds now (the resolver's entry until the library is loaded).
size_t SdlLibrary_EntryCount();
const char* SdlLibrary_EntryName(size_t index);
const void* SdlLibrary_EntryTarget(size_t index);
