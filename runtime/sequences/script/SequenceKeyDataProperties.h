// The properties of keyframe data by kind: after the "channel" every key
// has, the sprite of a graphic key, the object of an instance key, the sound
// of an audio key, the text and its layout of a text key, the value or curve
// of a real, audio-effect or colour key, the messages of a message-event key,
// and so on. Each kind has one shared prototype, made by its first face.
// Getters read the key as it is now; setters store through the key's own
// rules (SequenceKeys.h), which convert, refuse with their errors and stamp
// the change.
//
// Invariants: a kind without a list of its own (moment events) gets the
// "channel" list alone; every list starts with "channel".
#pragma once

#include <cstdint>

class ZVObjectBase;
struct SharedPrototypeProperty;

// Gives a key's face the properties of its kind (a track type, or 15 and 16
// for the event keys).
void SequenceKeyData_Setup(ZVObjectBase* face, int32_t type);
// The property list of a kind, in order.
const SharedPrototypeProperty* SequenceKeyData_Properties(int32_t type, int32_t* count);
// Forgets the prototypes (a new runtime makes them again).
void SequenceKeyData_ForgetPrototypes();
