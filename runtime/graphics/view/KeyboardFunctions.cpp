// The view's keyboard built-ins.
#include "runtime/graphics/view/KeyboardFunctions.h"

#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/graphics/view/GLView.h"

// The empty body leaves the result as the caller prepared it, whatever the arguments.
void F_KeyboardGetNumlock(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardSetNumlock(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The count is checked first, so a call without arguments reads nothing and presses no key.
    if (argc >= 1) FakeKeyDown(ZVGetInt32(args, 0));
}

void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) FakeKeyUp(ZVGetInt32(args, 0));
}

void F_KeyboardVirtualShow(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardVirtualHide(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardVirtualGetStatus(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_KeyboardVirtualGetHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // What the result held is released while its old kind still describes it; only then are kind,
    // flags and value overwritten.
    FREE_RValue(&result);
    result.kind = KIND_NUMBER;
    result.flags = 0;
    result.val = 0.0;
}
