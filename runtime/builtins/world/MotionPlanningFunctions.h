// The motion-planning built-ins: the straight-line and potential-field
// planners acting on the calling instance, and the mp_grid table.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"

BuiltinFunction F_MpLinearStep;
BuiltinFunction F_MpLinearPath;
BuiltinFunction F_MpLinearStepObject;
BuiltinFunction F_MpLinearPathObject;
BuiltinFunction F_MpPotentialSettings;
BuiltinFunction F_MpPotentialStep;
BuiltinFunction F_MpPotentialPath;
BuiltinFunction F_MpPotentialStepObject;
BuiltinFunction F_MpPotentialPathObject;
BuiltinFunction F_MpGridCreate;
BuiltinFunction F_MpGridDestroy;
BuiltinFunction F_MpGridClearAll;
BuiltinFunction F_MpGridClearCell;
BuiltinFunction F_MpGridClearRectangle;
BuiltinFunction F_MpGridAddCell;
BuiltinFunction F_MpGridGetCell;
BuiltinFunction F_MpGridAddRectangle;
BuiltinFunction F_MpGridAddInstances;
BuiltinFunction F_MpGridPath;
BuiltinFunction F_MpGridDraw;
BuiltinFunction F_MpGridToDsGrid;
