// The overlay's log: every text written to a console is appended here (the
// console output hook) for the log window to show. Any thread may write;
// readers and the "Clear" button take the same lock.
//
// Invariant: after an append the text is at most kOverlayLogLimit characters
// long, or longer only by what follows the last line break inside the first
// excess characters (whole lines go from the front; a log without a break
// that could be cut is kept whole until one arrives).
#pragma once

#include <mutex>
#include <string>

struct ImGuiTextBuffer;

constexpr int kOverlayLogLimit = 10240;

// The shared text and its lock ("g_ImGuiTextMutex").
extern ImGuiTextBuffer g_ImGuiTextBuff;
extern std::mutex g_ImGuiTextMutex;

// The console output hook: appends and trims.
void ImGui_OutputFunc(const char* text);
// Where to cut a text of `length` characters that is `excess` too long: the
// end of the first line break ("\n", "\r", "\r\n" or "\n\r") ending past the
// first `excess` characters; 0 when there is none.
size_t OverlayLog_CutPoint(const char* text, size_t length, size_t excess);
// A copy of the text (tests and the window's copy button).
std::string OverlayLog_Text();
// Empties the log and frees its storage.
void OverlayLog_Clear();
