// The debugger's pending tags: short formatted notes the runtime leaves for a
// connected debugger (texture flushes, memory dumps, ...). The list is capped
// so a runtime without a debugger never grows it without bound.
#pragma once

#include <string>
#include <vector>

constexpr int kDebugTagMaxLength = 512;  // characters kept of one tag
constexpr int kDebugTagMaxCount = 4096;  // further tags are dropped

struct DebugTag {
    int kind;
    std::string text;
};

// Appends a formatted tag; nothing once the list holds kDebugTagMaxCount.
void Debug_AddTag(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Hands the pending tags over (the debugger link sends them) and empties the list.
std::vector<DebugTag> Debug_TakeTags();
