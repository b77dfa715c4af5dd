// The keyboard built-ins whose platform form belongs to the view: numlock,
// synthetic key presses and releases, and the on-screen keyboard (none here).
// The interaction family registers them among its own rows, in its order.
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
