// The script, time line and object built-ins: asking about scripts and
// calling a built-in or script by its index, time lines made and edited at
// run time, and the properties of objects.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

#define KESTOVA_SCRIPT_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

KESTOVA_SCRIPT_BUILTIN(F_ScriptExists);
KESTOVA_SCRIPT_BUILTIN(F_ScriptGetName);
KESTOVA_SCRIPT_BUILTIN(F_ScriptExecute);
KESTOVA_SCRIPT_BUILTIN(F_ScriptExecuteExt);

KESTOVA_SCRIPT_BUILTIN(F_TimeLineExists);
KESTOVA_SCRIPT_BUILTIN(F_TimeLineGetName);
KESTOVA_SCRIPT_BUILTIN(F_TimeLineAdd);
KESTOVA_SCRIPT_BUILTIN(F_TimeLineDelete);
KESTOVA_SCRIPT_BUILTIN(F_TimeLineMomentClear);
KESTOVA_SCRIPT_BUILTIN(F_TimeLineClearAll);
KESTOVA_SCRIPT_BUILTIN(F_TimeLineMomentAddScript);
KESTOVA_SCRIPT_BUILTIN(F_TimeLineSize);
KESTOVA_SCRIPT_BUILTIN(F_TimeLineMaxMoment);

KESTOVA_SCRIPT_BUILTIN(F_ObjectExists);
KESTOVA_SCRIPT_BUILTIN(F_ObjectGetName);
KESTOVA_SCRIPT_BUILTIN(F_ObjectGetSprite);
KESTOVA_SCRIPT_BUILTIN(F_ObjectGetSolid);
KESTOVA_SCRIPT_BUILTIN(F_ObjectGetVisible);
KESTOVA_SCRIPT_BUILTIN(F_ObjectGetPersistent);
KESTOVA_SCRIPT_BUILTIN(F_ObjectGetMask);
KESTOVA_SCRIPT_BUILTIN(F_ObjectGetParent);
KESTOVA_SCRIPT_BUILTIN(F_ObjectGetPhysics);
KESTOVA_SCRIPT_BUILTIN(F_ObjectIsAncestor);
KESTOVA_SCRIPT_BUILTIN(F_ObjectSetSprite);
KESTOVA_SCRIPT_BUILTIN(F_ObjectSetSolid);
KESTOVA_SCRIPT_BUILTIN(F_ObjectSetVisible);
KESTOVA_SCRIPT_BUILTIN(F_ObjectSetPersistent);
KESTOVA_SCRIPT_BUILTIN(F_ObjectSetMask);

#undef KESTOVA_SCRIPT_BUILTIN

// The scripts, time lines and objects rows of the resource family, in its order.
void InitScriptFunctions();
void InitTimeLineFunctions();
void InitObjectFunctions();
