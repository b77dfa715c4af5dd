// The animation curve and sequence built-ins.
#pragma once

class CInstance;
struct RValue;

void F_AnimcurveGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AnimcurveGetChannel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AnimcurveGetChannelIndex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AnimcurveChannelEvaluate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AnimcurveCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AnimcurveDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AnimcurveExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AnimcurveChannelNew(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AnimcurvePointNew(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

void F_SequenceCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SequenceDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SequenceGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SequenceExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SequenceTrackNew(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SequenceKeyframeNew(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SequenceKeyframeDataNew(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SequenceGetObjects(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SequenceInstanceOverrideObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers animcurve_get ... sequence_instance_override_object in the
// resource family's order.
void InitAnimCurveSequenceFunctions();
