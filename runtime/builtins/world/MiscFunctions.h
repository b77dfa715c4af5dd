// Registration of the miscellaneous family of built-ins (events, debug
// output, variables and structs, GIFs, the collector, dates, game speed,
// extensions), and the collector, alarm, game-speed and extension members.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

void F_GCCollect(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GCEnable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GCIsEnabled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GCGetStats(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GCTargetFrameTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GCGetTargetFrameTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AlarmSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AlarmGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameSetSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameGetSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetVersion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetOptions(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetOptionCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetOptionNames(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetOptionValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_WindowPostMessage(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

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
