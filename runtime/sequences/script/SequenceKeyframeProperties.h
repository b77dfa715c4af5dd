// The script faces of keyframes and keyframe data: class "SequenceKeyframe"
// with "frame", "length", "stretch", "disabled" and "channels", and the "channel" that
// every keyframe data object has, each class with one shared prototype made
// by its first face. Getters read the keyframe (key) as it is now and
// setters change it at once, stamping no change.
//
// Invariants: a face keeps the class name its type gives (the names the
// keyframe built-ins report); its prototype is that of its script class.
#pragma once

class ZVObjectBase;
struct SharedPrototypeProperty;

void SequenceKeyframe_Setup(ZVObjectBase* face);
void SequenceKeyframeData_Setup(ZVObjectBase* face);
// The property lists, in order.
const SharedPrototypeProperty* SequenceKeyframe_Properties(int* count);
const SharedPrototypeProperty* SequenceKeyframeData_Properties(int* count);
// Forgets the prototypes (a new runtime makes them again).
void SequenceKeyframe_ForgetPrototypes();
