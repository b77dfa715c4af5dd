// The script face of keyframes: class "SequenceKeyframe" with "frame",
// "length", "stretch", "disabled" and "channels", one shared prototype made
// by its first face (the keyframe data faces are SequenceKeyDataProperties.h).
// Getters read the keyframe as it is now and setters change it at once,
// stamping the change (a track's cached points follow its keyframes).
//
// Invariants: a face keeps the class name its type gives (the names the
// keyframe built-ins report); its prototype is that of its script class.
#pragma once

class ZVObjectBase;
struct SharedPrototypeProperty;

void SequenceKeyframe_Setup(ZVObjectBase* face);
// The property list, in order.
const SharedPrototypeProperty* SequenceKeyframe_Properties(int* count);
// Forgets the prototypes (a new runtime makes them again).
void SequenceKeyframe_ForgetPrototypes();
