// What the runtime leaves for a debugger: a list of tags (short formatted
// notes, in the order they happened, such as a room switch or a surface
// creation), a buffer collecting console output, and the pending error text.
//
// Invariants: at most kDebugTagMaxCount tags are pending (later ones are
// dropped and the overflow flag says so until the next flush); a tag keeps at
// most kDebugTagMaxLength - 1 characters; the output buffer holds at most
// kDebugOutputLimit bytes between two flushes (a line that does not fit is
// dropped whole).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

// The kinds of tags.
enum eTagNameType : int {
    eTagMessages = 1,  // errors, dialogs, debug messages and events
    eTagGameFlow = 2,  // restarts, saves, loads and room switches
    eTagGraphics = 4,  // texture flushes and surfaces
};

constexpr int kDebugTagMaxLength = 512;  // the formatting buffer, its NUL included
constexpr int kDebugTagMaxCount = 4096;  // further tags are dropped
constexpr int kDebugTagInitialCapacity = 64;
constexpr int kDebugOutputBufferSize = 32768;
constexpr int kDebugOutputLimit = 32766;

struct DebugTag {
    int kind;
    std::string text;
};

// Appends a formatted tag; dropped (the overflow flag set) while
// kDebugTagMaxCount are pending.
void Debug_AddTag(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Frees every pending tag and empties the list (the overflow flag stays).
void Debug_FreeTags();
// The debugger's tag field: u16 count, then per tag u16 kind and its string;
// the list is emptied and the overflow flag cleared.
void Debug_WriteTags(IBuffer* buffer);
// Hands the pending tags over as they are and empties the list, as
// Debug_WriteTags does.
std::vector<DebugTag> Debug_TakeTags();
int Debug_TagCount();
int Debug_TagCapacity();
bool Debug_TagsOverflowed();

// Console output for the debugger (while g_bSendDebuggerOutput is set).
extern uint32_t g_DebuggerOutputBufferSize;
void Debug_BufferOutput(const char* text);
// The collected output as a debugger string (count 1 and a NUL when nothing
// was ever collected); the buffer is emptied.
void Debug_WriteOutput(IBuffer* buffer);
// The pending error message as a debugger string (empty when there is none);
// the pointer is cleared, the text is its owner's.
extern const char* g_pszDebuggerErrorMsg;
void Debug_WriteErrorMessage(IBuffer* buffer);
// The profiler's record.
void Debug_WriteProfileData(IBuffer* buffer);
// Routes the console's debugger output into Debug_BufferOutput.
void Debug_RegisterOutput();
