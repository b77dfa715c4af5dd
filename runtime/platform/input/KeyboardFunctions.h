// The keyboard built-ins whose platform form belongs to the view: numlock,
// synthetic key presses and releases, and the on-screen keyboard (none here).
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

void F_KeyboardGetNumlock(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardSetNumlock(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardKeyPress(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardKeyRelease(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardVirtualShow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardVirtualHide(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardVirtualGetStatus(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardVirtualGetHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Registers the built-ins above under their script names (the interaction
// family calls it among its own rows).
void InitViewKeyboardFunctions();
