// The motion-planning built-ins: the straight-line and potential-field
// planners acting on the calling instance, and the mp_grid table.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

void F_MpLinearStep(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpLinearPath(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpLinearStepObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpLinearPathObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialSettings(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialStep(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialPath(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialStepObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpPotentialPathObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridClearAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridClearCell(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridClearRectangle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridAddCell(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridGetCell(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridAddRectangle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridAddInstances(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridPath(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridDraw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MpGridToDsGrid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
