// The effect and layer effect built-ins.
#pragma once

class CInstance;
struct RValue;

void F_FXCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FXGetName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FXGetParameterNames(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FXGetParameter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FXGetParameters(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FXGetSingleLayer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FXSetParameter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FXSetParameters(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FXSetSingleLayer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerSetFX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerGetFX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerClearFX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerEnableFX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerFXIsEnabled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers fx_create ... layer_fx_is_enabled in the resource family's order.
void InitEffectFunctions();
