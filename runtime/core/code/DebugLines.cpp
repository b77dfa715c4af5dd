// Line lookups for bytecode.
#include "runtime/core/code/DebugLines.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/VMBuffer.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/String.h"

CHashMap<void*, SScriptCacheInfo*, 3>* g_scriptSourceLookup = nullptr;

VMBuffer::~VMBuffer() {
    freeBuffer();
    if (m_owned) MemoryManager::Free(m_pBuffer);
    m_pBuffer = nullptr;
}

namespace {

// Length in bytes of the UTF-8 character that starts with `lead`.
inline int CharLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;  // a stray continuation byte counts as one character
}

// Advances one character without passing the terminator.
inline const char* NextChar(const char* p) {
    const int n = CharLength(static_cast<unsigned char>(*p));
    for (int i = 0; i < n; ++i)
        if (!*p++) return p - 1;
    return p;
}

int CountChars(const char* text) {
    int n = 0;
    for (const char* p = text; *p; p = NextChar(p)) ++n;
    return n;
}

SScriptCacheInfo* BuildCache(const char* source) {
    std::vector<SScriptCacheInfo::Line> lines;
    lines.push_back({0, 1, nullptr});
    char* currentFile = nullptr;
    int index = 0;
    for (const char* p = source; *p; p = NextChar(p), ++index) {
        if (*p != '\n') continue;
        int number = lines.back().line + 1;
        const char* next = p + 1;
        if (std::strncmp(next, "#line ", 6) == 0) {
            const char* word = next + 6;
            while (*word == ' ') ++word;
            const char* wordEnd = word;
            while (*wordEnd && *wordEnd != ' ' && *wordEnd != '\n' && *wordEnd != '\r') ++wordEnd;
            if (wordEnd > word) {
                const std::string name(word, size_t(wordEnd - word));
                currentFile = ZVStrDup(name.c_str());
                number = int(std::strtol(wordEnd, nullptr, 10));
            }
        }
        lines.push_back({index, number, currentFile});
    }
    auto* info = static_cast<SScriptCacheInfo*>(ZV_ALLOC(sizeof(SScriptCacheInfo)));
    info->count = int32_t(lines.size());
    info->textLength = int32_t(std::strlen(source));
    info->lines = static_cast<SScriptCacheInfo::Line*>(ZV_ALLOC(sizeof(SScriptCacheInfo::Line) * lines.size()));
    std::memcpy(info->lines, lines.data(), sizeof(SScriptCacheInfo::Line) * lines.size());
    return info;
}

void FreeCache(SScriptCacheInfo* info) {
    char* last = nullptr;
    for (int i = 0; i < info->count; ++i)
        if (info->lines[i].file && info->lines[i].file != last) {
            last = info->lines[i].file;
            ZVStrFree(last);
        }
    MemoryManager::Free(info->lines);
    MemoryManager::Free(info);
}

}  // namespace

namespace VM {

const VMDebugInfoEntry* DebugInfo(VMBuffer* table, int codeOffset) {
    if (!table || !table->m_pBuffer) return nullptr;
    const int count = table->m_size / int(sizeof(VMDebugInfoEntry));
    if (count <= 0) return nullptr;
    const auto* entries = reinterpret_cast<const VMDebugInfoEntry*>(table->m_pBuffer);
    if (entries[0].codeOffset > codeOffset) return nullptr;
    for (int i = 1; i < count; ++i)
        if (entries[i].codeOffset > codeOffset) return &entries[i - 1];
    return &entries[count - 1];
}

const char* DebugLine(const VMDebugInfoEntry* entry, const char* source) {
    static char s_line[256];
    if (!entry || !source) return "<unknown source line>";
    int target = entry->sourcePosition;
    const int length = CountChars(source);
    if (target >= length) target = length - 1;
    const char* lineStart = source;
    const char* p = source;
    for (int i = 0; i < target && *p; ++i) {
        if (*p == '\n') lineStart = p + 1;
        p = NextChar(p);
    }
    size_t n = 0;
    for (const char* q = lineStart; *q && *q != '\n' && n < sizeof s_line - 1; ++q) s_line[n++] = *q;
    s_line[n] = '\0';
    return s_line;
}

int DebugLineNumber(const VMDebugInfoEntry* entry, const char* source, char** file) {
    if (file) *file = nullptr;
    if (!entry || !source) return -1;
    if (!g_scriptSourceLookup) g_scriptSourceLookup = new CHashMap<void*, SScriptCacheInfo*, 3>();
    void* key = const_cast<char*>(source);
    SScriptCacheInfo* info = nullptr;
    if (!g_scriptSourceLookup->Find(key, info)) {
        info = BuildCache(source);
        g_scriptSourceLookup->Insert(key, info);
    }
    const int position = entry->sourcePosition;
    int lo = 0, hi = info->count - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const SScriptCacheInfo::Line& line = info->lines[mid];
        const bool after = mid + 1 < info->count && info->lines[mid + 1].charIndex <= position;
        if (line.charIndex > position) {
            hi = mid - 1;
        } else if (after) {
            lo = mid + 1;
        } else {
            if (file && line.file) *file = ZVStrDup(line.file);
            return line.line;
        }
    }
    return -1;
}

}  // namespace VM

void DebugLines_Clear() {
    if (!g_scriptSourceLookup) return;
    for (int i = 0; i < g_scriptSourceLookup->GetCapacity(); ++i) {
        auto& e = g_scriptSourceLookup->ElementAt(i);
        if (e.hash > 0) FreeCache(e.v);
    }
    delete g_scriptSourceLookup;
    g_scriptSourceLookup = nullptr;
}
