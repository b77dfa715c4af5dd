// The compiled suite's five workloads in their general form: the same
// algorithms and results as the fast forms in CompiledSuite.cpp, written
// the other way a compiled script may equally be written (see
// GeneralForms.cpp). The speed of a script must not depend on which of the
// two forms it was written in; the suite runs both side by side.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

// Makes the constants and slots the general forms use. `fibId` is the
// function id under which the script table holds FibGeneralScript;
// `newObjectId` the id of the struct literal built-in.
void GeneralForms_SetUp(int fibId, int newObjectId);

// The general form's recursive script, to be entered in the script table.
ZVRValue& FibGeneralScript(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** argv);

double FibGeneral(int n);
double LoopsGeneral(int n);
double ArraysGeneral(int n);
double StringsGeneral(int n);
double StructsGeneral(int n);
