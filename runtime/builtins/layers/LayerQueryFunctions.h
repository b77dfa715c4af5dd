// The layer built-ins that list layers and elements, read a layer's name and
// draw space, change a layer's depth, move elements between layers, read an
// instance element's instance and force one drawing depth.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

#define KESTOVA_QUERY_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

KESTOVA_QUERY_BUILTIN(F_LayerGetAll);
KESTOVA_QUERY_BUILTIN(F_LayerGetAllElements);
KESTOVA_QUERY_BUILTIN(F_LayerGetName);
KESTOVA_QUERY_BUILTIN(F_LayerGetType);
KESTOVA_QUERY_BUILTIN(F_LayerDepth);
KESTOVA_QUERY_BUILTIN(F_LayerGetElementLayer);
KESTOVA_QUERY_BUILTIN(F_LayerGetElementType);
KESTOVA_QUERY_BUILTIN(F_LayerElementMove);
KESTOVA_QUERY_BUILTIN(F_LayerInstanceGetInstance);
KESTOVA_QUERY_BUILTIN(F_LayerForceDrawDepth);
KESTOVA_QUERY_BUILTIN(F_LayerIsDrawDepthForced);
KESTOVA_QUERY_BUILTIN(F_LayerGetForcedDepth);

#undef KESTOVA_QUERY_BUILTIN
