// The animation curve and sequence built-ins.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"

// Declares the curve and sequence built-ins with the one signature they share, so that they can
// all be entered in the function table by the registration call at the end.
struct RValue;

BuiltinFunction F_AnimcurveGet;
BuiltinFunction F_AnimcurveGetChannel;
BuiltinFunction F_AnimcurveGetChannelIndex;
BuiltinFunction F_AnimcurveChannelEvaluate;
BuiltinFunction F_AnimcurveCreate;
BuiltinFunction F_AnimcurveDestroy;
BuiltinFunction F_AnimcurveExists;
BuiltinFunction F_AnimcurveChannelNew;
BuiltinFunction F_AnimcurvePointNew;

// Sequences are handed to script through a separate object, which create and get return.
BuiltinFunction F_SequenceCreate;
BuiltinFunction F_SequenceDestroy;
BuiltinFunction F_SequenceGet;
BuiltinFunction F_SequenceExists;
BuiltinFunction F_SequenceTrackNew;
BuiltinFunction F_SequenceKeyframeNew;
BuiltinFunction F_SequenceKeyframeDataNew;
BuiltinFunction F_SequenceGetObjects;
BuiltinFunction F_SequenceInstanceOverrideObject;

// Registers animcurve_get ... sequence_instance_override_object in the
// resource family's order.
void InitAnimCurveSequenceFunctions();
