// The effect and layer effect built-ins.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"

struct RValue;

BuiltinFunction F_FXCreate;
BuiltinFunction F_FXGetName;
BuiltinFunction F_FXGetParameterNames;
BuiltinFunction F_FXGetParameter;
BuiltinFunction F_FXGetParameters;
BuiltinFunction F_FXGetSingleLayer;
BuiltinFunction F_FXSetParameter;
BuiltinFunction F_FXSetParameters;
BuiltinFunction F_FXSetSingleLayer;
BuiltinFunction F_LayerSetFX;
BuiltinFunction F_LayerGetFX;
BuiltinFunction F_LayerClearFX;
BuiltinFunction F_LayerEnableFX;
BuiltinFunction F_LayerFXIsEnabled;

// Registers fx_create ... layer_fx_is_enabled in the resource family's order.
void InitEffectFunctions();
