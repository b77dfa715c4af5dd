// The path built-ins: creating, editing, transforming and reading paths of
// the path table.
#pragma once

#include "runtime/core/values/RValue.h"

// A forward declaration is enough, as the signatures below only use pointers to it.
class CInstance;

// Spells out the shared handler signature once for the declarations below and is undefined after
// them, so it doesn't leak into including files. The result is returned through the reference, and
// args points to argc values.
#define KESTOVA_PATH_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Each signature has to match its definition exactly: C++ would take a differing one as a separate
// overload, and the mismatch would show up only at link time.
KESTOVA_PATH_BUILTIN(F_PathExists);
KESTOVA_PATH_BUILTIN(F_PathGetName);
KESTOVA_PATH_BUILTIN(F_PathGetLength);
KESTOVA_PATH_BUILTIN(F_PathGetKind);
KESTOVA_PATH_BUILTIN(F_PathGetClosed);
KESTOVA_PATH_BUILTIN(F_PathGetPrecision);
KESTOVA_PATH_BUILTIN(F_PathGetNumber);
KESTOVA_PATH_BUILTIN(F_PathGetPointX);
KESTOVA_PATH_BUILTIN(F_PathGetPointY);
KESTOVA_PATH_BUILTIN(F_PathGetPointSpeed);
KESTOVA_PATH_BUILTIN(F_PathGetX);
KESTOVA_PATH_BUILTIN(F_PathGetY);
KESTOVA_PATH_BUILTIN(F_PathGetSpeed);
KESTOVA_PATH_BUILTIN(F_PathSetKind);
KESTOVA_PATH_BUILTIN(F_PathSetClosed);
KESTOVA_PATH_BUILTIN(F_PathSetPrecision);
KESTOVA_PATH_BUILTIN(F_PathAdd);
KESTOVA_PATH_BUILTIN(F_PathDuplicate);
KESTOVA_PATH_BUILTIN(F_PathAssign);
KESTOVA_PATH_BUILTIN(F_PathAppend);
KESTOVA_PATH_BUILTIN(F_PathDelete);
KESTOVA_PATH_BUILTIN(F_PathAddPoint);
KESTOVA_PATH_BUILTIN(F_PathInsertPoint);
KESTOVA_PATH_BUILTIN(F_PathChangePoint);
KESTOVA_PATH_BUILTIN(F_PathDeletePoint);
KESTOVA_PATH_BUILTIN(F_PathClearPoints);
KESTOVA_PATH_BUILTIN(F_PathReverse);
KESTOVA_PATH_BUILTIN(F_PathMirror);
KESTOVA_PATH_BUILTIN(F_PathFlip);
KESTOVA_PATH_BUILTIN(F_PathRotate);
KESTOVA_PATH_BUILTIN(F_PathReScale);
KESTOVA_PATH_BUILTIN(F_PathShift);

#undef KESTOVA_PATH_BUILTIN

// Registers the path built-ins in the resource family's order.
void InitPathFunctions();
