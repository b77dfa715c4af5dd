/*
 * Console text collects in one shared buffer under a mutex, and each append that pushes it over
 * the limit drops whole lines from the front.
 */
#include "runtime/debug/overlay/OverlayLog.h"

#include <imgui.h>

#include <cstring>

ImGuiTextBuffer g_ImGuiTextBuff;
// Not recursive: a thread holding it deadlocks if it calls the append, copy or clear functions
// below.
std::mutex g_ImGuiTextMutex;

size_t OverlayLog_CutPoint(const char* text, size_t length, size_t excess) {
    size_t i = 0;
    while (i < length) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        size_t end = i + 1;
        // A pair of different break characters counts as one break.
        if (end < length && (text[end] == '\n' || text[end] == '\r') && text[end] != c) ++end;
        // For "ab\r\ncd" with excess 3, the pair ends at 4, so 4 is returned.
        if (end > excess) return end;
        i = end;
    }
    return 0;
}

void ImGui_OutputFunc(const char* text) {
    if (!text) return;
    std::lock_guard<std::mutex> lock(g_ImGuiTextMutex);
    g_ImGuiTextBuff.append(text);
    const int size = g_ImGuiTextBuff.size();
    if (size <= kOverlayLogLimit) return;
    const size_t cut = OverlayLog_CutPoint(g_ImGuiTextBuff.c_str(), size_t(size), size_t(size - kOverlayLogLimit));
    if (cut == 0) return;
    // Move the kept text and its terminator to the front.
    ImVector<char>& buf = g_ImGuiTextBuff.Buf;
    const size_t kept = size_t(size) - cut;
    // The ranges can overlap, hence memmove; size() leaves out the terminator, so one extra byte
    // moves and the resize counts it too.
    std::memmove(buf.Data, buf.Data + cut, kept + 1);
    buf.resize(int(kept + 1));
}

std::string OverlayLog_Text() {
    std::lock_guard<std::mutex> lock(g_ImGuiTextMutex);
    return std::string(g_ImGuiTextBuff.c_str(), size_t(g_ImGuiTextBuff.size()));
}

void OverlayLog_Clear() {
    std::lock_guard<std::mutex> lock(g_ImGuiTextMutex);
    g_ImGuiTextBuff.clear();
    g_ImGuiTextBuff.Buf.clear();
}
