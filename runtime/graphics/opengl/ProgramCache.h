// The linked-program cache: a program that compiled and linked is kept as
// the driver's own binary (GL_ARB_get_program_binary) in a file of the cache
// folder, so a later run links it from there instead of compiling its
// sources again (a compile costs about ten times a binary load).
//
// A file is named by a digest of the key (renderer, GL version, GLSL version
// and both sources) and holds a header with that whole digest, the driver's
// binary format, the payload length and a checksum of the payload. A file is
// used only when every one of them matches and the driver accepts and links
// the binary; anything else (missing, short, damaged, another driver's, a
// refused binary) is a miss, the caller compiles as before and the file is
// written anew. Nothing here ever fails a build: a cache that cannot be read
// or written only costs the compile.
#pragma once

#include <cstdint>
#include <string>

// A program linked from its cached binary, or 0 on a miss. The program is
// linked (GL_LINK_STATUS true); its attribute locations are those the
// binary was made with.
uint32_t ProgramCache_Load(const char* vertexSource, const char* fragmentSource);
// Keeps a linked program's binary for its sources (nothing when the driver
// offers no binary format or the folder cannot be written).
void ProgramCache_Store(uint32_t program, const char* vertexSource, const char* fragmentSource);

// The folder the files live in: "<cache folder>shaders/" unless set (tests
// set their own; an empty text goes back to the default).
void ProgramCache_SetFolder(const std::string& folder);
std::string ProgramCache_FileFor(const char* vertexSource, const char* fragmentSource);

// Counts since the start (or the last reset), for tests and benchmarks.
struct ProgramCacheCounts {
    int loaded = 0;    // programs linked from a file
    int stored = 0;    // files written
    int rejected = 0;  // files present but not used (damaged, stale or refused)
};
ProgramCacheCounts ProgramCache_Counts();
void ProgramCache_ResetCounts();
