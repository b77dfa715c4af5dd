// The view's keyboard built-ins.
#include "runtime/platform/input/KeyboardFunctions.h"

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/platform/window/GLView.h"

// Connects the script names of the keyboard built-ins to their functions when
// InitViewKeyboardFunctions runs. Key press and release read their first argument as an integer
// and pass it to FakeKeyDown or FakeKeyUp. The height query answers 0, and the numlock, show, hide
// and status functions have empty bodies, so they leave the result as the caller set it.
void F_KeyboardGetNumlock(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardSetNumlock(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // A call without arguments does nothing, since args holds no key code to read.
    if (argc >= 1) FakeKeyDown(ZVGetInt32(args, 0));
}

void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) FakeKeyUp(ZVGetInt32(args, 0));
}

void F_KeyboardVirtualShow(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardVirtualHide(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardVirtualGetStatus(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_KeyboardVirtualGetHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Whatever the result held is released first; overwriting the kind before that would lose
    // track of it.
    FREE_RValue(&result);
    result.kind = KIND_NUMBER;
    result.flags = 0;
    result.val = 0.0;
}

void InitViewKeyboardFunctions() {
    Function_Add("keyboard_get_numlock", F_KeyboardGetNumlock, 0, true);
    Function_Add("keyboard_set_numlock", F_KeyboardSetNumlock, 1, true);
    Function_Add("keyboard_key_press", F_KeyboardKeyPress, 1, true);
    Function_Add("keyboard_key_release", F_KeyboardKeyRelease, 1, true);
    Function_Add("keyboard_virtual_show", F_KeyboardVirtualShow, 4, true);
    Function_Add("keyboard_virtual_hide", F_KeyboardVirtualHide, 0, true);
    Function_Add("keyboard_virtual_status", F_KeyboardVirtualGetStatus, 0, true);
    Function_Add("keyboard_virtual_height", F_KeyboardVirtualGetHeight, 0, true);
}
