// The keyboard built-ins whose platform form belongs to the view: numlock,
// synthetic key presses and releases, and the on-screen keyboard (none here).
// The interaction family registers them among its own rows, in its order.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"

BuiltinFunction F_KeyboardGetNumlock;
BuiltinFunction F_KeyboardSetNumlock;
BuiltinFunction F_KeyboardKeyPress;
BuiltinFunction F_KeyboardKeyRelease;
BuiltinFunction F_KeyboardVirtualShow;
BuiltinFunction F_KeyboardVirtualHide;
BuiltinFunction F_KeyboardVirtualGetStatus;
BuiltinFunction F_KeyboardVirtualGetHeight;
