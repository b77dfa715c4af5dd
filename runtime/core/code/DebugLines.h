// Line lookups for bytecode: from a code offset to the source position, the
// text of that source line and its line number (with "#line" directives).
#pragma once

#include <cstdint>

#include "runtime/core/support/CHashMap.h"

class VMBuffer;

// One entry of a code block's line table.
struct VMDebugInfoEntry {
    int32_t codeOffset;
    int32_t sourcePosition;  // in characters
};

// The line table of one source text.
struct SScriptCacheInfo {
    struct Line {
        int32_t charIndex;  // of the line feed before the line
        int32_t line;       // number of the line that follows it
        char* file;         // from a "#line" directive, or null
    };
    int32_t count;
    int32_t textLength;
    Line* lines;
};

extern CHashMap<void*, SScriptCacheInfo*, 3>* g_scriptSourceLookup;

namespace VM {

// The last entry at or before the offset, or null (no table, no entry, or the
// first entry lies after the offset).
const VMDebugInfoEntry* DebugInfo(VMBuffer* table, int codeOffset);
// The text of the entry's source line (a static buffer of 255 bytes, overwritten
// by the next call), or "<unknown source line>".
const char* DebugLine(const VMDebugInfoEntry* entry, const char* source);
// The entry's line number, or -1; with `file`, a new copy of the file name a
// "#line" directive gave (the caller frees it), else null.
int DebugLineNumber(const VMDebugInfoEntry* entry, const char* source, char** file);

}  // namespace VM

// Frees the cached line tables (tests, shut-down).
void DebugLines_Clear();
