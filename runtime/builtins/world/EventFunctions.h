// The event built-ins, the native-call built-ins, debug output and the
// overlay switches, with the direct forms compiled code calls.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"

class CInstance;

BuiltinFunction F_EventInherited;
BuiltinFunction F_EventPerform;
BuiltinFunction F_EventPerformAsync;
BuiltinFunction F_EventUser;
BuiltinFunction F_EventPerformObject;
BuiltinFunction F_ExternalDefine;
BuiltinFunction F_ExternalCall;
BuiltinFunction F_ExternalFree;
BuiltinFunction F_ShowDebugMessage;
BuiltinFunction F_ShowDebugMessageExt;
BuiltinFunction F_ShowDebugOverlay;
BuiltinFunction F_IsDebugOverlayOpen;
BuiltinFunction F_ShowDebugLog;

// The direct forms: each does what its built-in does.
void ZVKTL_event_inherited(CInstance* self, CInstance* other);
bool ZVKTL_event_perform(CInstance* self, CInstance* other, int type, int number);
void ZVKTL_event_user(CInstance* self, CInstance* other, int number);
void ZVKTL_event_perform_async(int eventNumber, int map);
bool ZVKTL_event_object(CInstance* self, CInstance* other, int object, int type, int number);
void ZVKTL_show_debug_message(const char* text);

// Where debug messages and debug_event commands go for the debugger (a tag
// of the given kind, the text as it stands). None installed: nowhere.
using DebugTagHook = void (*)(int kind, const char* text);
void Misc_SetDebugTagHook(DebugTagHook hook);
// Hands `text` to the debugger's tags unless the data file is a debug build.
void Misc_AddDebugTag(const char* text);

// Writes a debug message to the release console: one line, or pieces of at
// most 1,023 bytes cut between characters, the last with the line end.
void WriteDebugMessage(const char* text);
