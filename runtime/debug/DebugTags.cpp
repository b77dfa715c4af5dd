#include "runtime/debug/DebugTags.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex g_tagLock;
std::vector<DebugTag> g_tags;

}  // namespace

void Debug_AddTag(int kind, const char* format, ...) {
    char text[kDebugTagMaxLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(g_tagLock);
    if (g_tags.size() >= size_t(kDebugTagMaxCount)) return;
    g_tags.push_back({kind, text});
}

std::vector<DebugTag> Debug_TakeTags() {
    std::lock_guard<std::mutex> hold(g_tagLock);
    std::vector<DebugTag> out;
    out.swap(g_tags);
    return out;
}
