// The script face of a track: the properties of the track classes
// "SequenceTrack", "SequenceClipMaskTrack", "SequenceRealTrack",
// "SequenceAudioEffectTrack" and "SequenceColourTrack", one shared prototype
// per class made by the first face of that class. The getters read the
// track as it is now and the setters change it at once.
//
// Invariants: every face of a track type gets the list of its class; a face
// keeps the class name its type gives (the names the track built-ins report),
// its prototype is that of its class.
#pragma once

#include <cstdint>

class ZVObjectBase;
struct SharedPrototypeProperty;

// Gives a track's face the properties of the class its track type uses.
void SequenceTrack_Setup(ZVObjectBase* face, int32_t type);
// The property list of the class a track type uses, in order.
const SharedPrototypeProperty* SequenceTrack_Properties(int32_t type, int32_t* count);
// Forgets the prototypes (a new runtime makes them again).
void SequenceTrack_ForgetPrototypes();
