/*
 * Holds what a debugger fetches later: tags, console output and a pending error text, each kept
 * until a write call puts it into a buffer and clears it. Debug_AddTag formats on the stack, then
 * stores a heap copy under g_tagLock; writing or taking the tags frees those copies. Console text
 * gathers in one fixed buffer, allocated on first use, once Debug_RegisterOutput has routed it
 * here.
 */
#include "runtime/debug/DebugTags.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/core/support/Console.h"
#include "runtime/data/Buffer.h"
#include "runtime/debug/Profiler.h"

uint32_t g_DebuggerOutputBufferSize = 0;
const char* g_pszDebuggerErrorMsg = nullptr;

namespace {

struct TagEntry {
    uint32_t kind;
    char* text;
};

// Tags come from the main thread; the lock keeps a stray caller on another
// thread from tearing the list.
std::mutex g_tagLock;
TagEntry* g_tags = nullptr;
int g_tagCapacity = 0;
uint16_t g_tagCount = 0;
bool g_tagOverflow = false;

char* g_output = nullptr;
uint32_t g_outputLength = 0;

// The caller must already hold g_tagLock, which is not recursive. Only the texts are freed; the
// array and its capacity stay for the next tags.
void FreeTagsLocked() {
    for (int i = 0; i < g_tagCount; ++i) std::free(g_tags[i].text);
    g_tagCount = 0;
}

}  // namespace

void Debug_AddTag(int kind, const char* format, ...) {
    char text[kDebugTagMaxLength];
    va_list args;
    text[0] = '\0';
    va_start(args, format);
    // Done before the lock is taken. Text beyond 511 characters is cut, and a null format leaves
    // the empty string.
    if (format) std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(g_tagLock);
    if (g_tagCount >= kDebugTagMaxCount) {
        g_tagOverflow = true;
        return;
    }
    if (!g_tags) {
        g_tagCapacity = kDebugTagInitialCapacity;
        g_tags = static_cast<TagEntry*>(std::malloc(sizeof(TagEntry) * size_t(g_tagCapacity)));
    } else if (g_tagCount + 1 >= g_tagCapacity) {
        // Growth comes one slot early: with capacity 64, the tag arriving when 63 are stored
        // doubles the table to 128. The text pointers move across, so only the old array is freed.
        const int grown = g_tagCapacity * 2;
        auto* entries = static_cast<TagEntry*>(std::malloc(sizeof(TagEntry) * size_t(grown)));
        std::memcpy(entries, g_tags, sizeof(TagEntry) * size_t(g_tagCount));
        std::free(g_tags);
        g_tags = entries;
        g_tagCapacity = grown;
    }
    g_tags[g_tagCount++] = {uint32_t(kind), strdup(text)};
}

void Debug_FreeTags() {
    std::lock_guard<std::mutex> hold(g_tagLock);
    FreeTagsLocked();
}

void Debug_WriteTags(IBuffer* buffer) {
    std::lock_guard<std::mutex> hold(g_tagLock);
    WriteU16(buffer, g_tagCount);
    for (int i = 0; i < g_tagCount; ++i) {
        WriteU16(buffer, uint16_t(g_tags[i].kind));
        WriteString(buffer, g_tags[i].text);
    }
    FreeTagsLocked();
    g_tagOverflow = false;
}

std::vector<DebugTag> Debug_TakeTags() {
    std::lock_guard<std::mutex> hold(g_tagLock);
    std::vector<DebugTag> out;
    out.reserve(g_tagCount);
    // The std::string copies the text, so the freeing below leaves the caller's tags intact.
    for (int i = 0; i < g_tagCount; ++i) out.push_back({int(g_tags[i].kind), g_tags[i].text});
    FreeTagsLocked();
    g_tagOverflow = false;
    return out;
}

int Debug_TagCount() {
    std::lock_guard<std::mutex> hold(g_tagLock);
    return g_tagCount;
}

int Debug_TagCapacity() {
    std::lock_guard<std::mutex> hold(g_tagLock);
    return g_tagCapacity;
}

bool Debug_TagsOverflowed() {
    std::lock_guard<std::mutex> hold(g_tagLock);
    return g_tagOverflow;
}

void Debug_BufferOutput(const char* text) {
    if (!text) return;
    if (!g_output) {
        g_output = static_cast<char*>(std::malloc(kDebugOutputBufferSize));
        g_output[0] = 0;
        g_outputLength = 0;
        g_DebuggerOutputBufferSize = kDebugOutputBufferSize;
    }
    const size_t length = std::strlen(text);
    // The limit leaves room for the NUL: after 32766 bytes of text it lands at offset 32766,
    // inside the 32768-byte buffer.
    if (g_outputLength + length > size_t(kDebugOutputLimit)) return;
    std::memcpy(g_output + g_outputLength, text, length + 1);
    g_outputLength += uint32_t(length);
}

void Debug_WriteOutput(IBuffer* buffer) {
    if (!g_output) {
        WriteString(buffer, "");
        return;
    }
    // The count includes the NUL: "ab" is written as 3, then its two letters and the NUL.
    WriteU32(buffer, g_outputLength + 1);
    buffer->WriteBytes(reinterpret_cast<const uint8_t*>(g_output), int(g_outputLength) + 1);
    g_outputLength = 0;
    g_output[0] = 0;
}

void Debug_WriteErrorMessage(IBuffer* buffer) {
    WriteString(buffer, g_pszDebuggerErrorMsg ? g_pszDebuggerErrorMsg : "");
    g_pszDebuggerErrorMsg = nullptr;
}

void Debug_WriteProfileData(IBuffer* buffer) { g_Profiler.WriteProfileData(buffer); }

void Debug_RegisterOutput() { g_pDebuggerOutputFunc = Debug_BufferOutput; }
