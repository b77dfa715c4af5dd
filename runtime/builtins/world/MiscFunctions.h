// Registration of the miscellaneous family of built-ins (events, debug
// output, variables and structs, GIFs, the collector, dates, game speed,
// extensions), and the collector, alarm, game-speed and extension members.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/values/RValue.h"

class CInstance;

BuiltinFunction F_GCCollect;
BuiltinFunction F_GCEnable;
BuiltinFunction F_GCIsEnabled;
BuiltinFunction F_GCGetStats;
BuiltinFunction F_GCTargetFrameTime;
BuiltinFunction F_GCGetTargetFrameTime;
BuiltinFunction F_AlarmSet;
BuiltinFunction F_AlarmGet;
BuiltinFunction F_GameSetSpeed;
BuiltinFunction F_GameGetSpeed;
BuiltinFunction F_ExtensionExists;
BuiltinFunction F_ExtensionGetVersion;
BuiltinFunction F_ExtensionGetOptions;
BuiltinFunction F_ExtensionGetOptionCount;
BuiltinFunction F_ExtensionGetOptionNames;
BuiltinFunction F_ExtensionGetOptionValue;
BuiltinFunction F_WindowPostMessage;

// The flex-panel family registers first; its module hands its registration
// over when it lands (none: nothing is registered before the family).
using MiscRegistrationHook = void (*)();
void Misc_SetFlexPanelRegistration(MiscRegistrationHook hook);
// debug_get_callstack belongs to the debugger's interpreter writers; they
// hand it over (none: the name is not registered).
void Misc_SetCallStackBuiltin(void (*routine)(RValue& result, CInstance* self, CInstance* other, int argc,
                                              RValue* args));
// The restricted workshop mode ("-steam", or the data file's flag), in which
// the native-call built-ins are not registered.
bool Misc_WorkshopMode();

// Installs what the layers below call back: the deep copy of an instance's
// variables that instance copies use.
void MiscFunctions_Link();

// Registers the family's built-ins, flex panels first, in the family's order.
void InitMiscFunctions();
