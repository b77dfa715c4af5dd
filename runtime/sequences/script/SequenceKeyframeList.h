// The keyframe lists scripts read and write: a track's "keyframes" (those of
// the end of its link chain) and a sequence's "messageEventKeyframes" and
// "momentKeyframes", and a keyframe store's own "keyframes" (class
// "SequenceKeyframeStore", one shared prototype made by the first store
// face and forgotten with the other sequence classes'). Reads give the keyframes' faces (whole, or one by
// index); writes put one keyframe at an index or replace the whole list,
// validated in full before anything changes.
//
// Invariants: a store holds only keyframes of its own type (a keyframe of
// another type is refused as not a keyframe, so the keys a track reads are
// always of its kind); a whole list is installed sorted by key, with one
// keyframe per key; a keyframe that leaves a store is owned by its face, or
// destroyed when it has none.
#pragma once

#include <cstdint>

class CInstance;
class CKeyFrameStoreBase;
class ZVObjectBase;
struct SharedPrototypeProperty;
struct ZVRValue;

// The messages of one property's writes.
struct KeyframeListMessages {
    const char* notAKeyframe;  // "Parameter passed to %s property is not a keyframe"
    const char* badIndex;      // "Array index %d passed to ..."
    const char* badEntry;      // "Invalid value found in keyframe array passed to ..."
};

// Reads the store's keyframes (of the type) into `result`; args[0] is the index.
void KeyframeList_Get(CKeyFrameStoreBase* store, int32_t type, ZVRValue& result, ZVRValue** args);
// Writes args[0] to the store; args[1] is the index.
void KeyframeList_Set(CKeyFrameStoreBase* store, int32_t type, ZVRValue** args, const KeyframeListMessages& messages);

ZVRValue& SequenceTrack_prop_GetKeyframes(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                          ZVRValue** args);
ZVRValue& SequenceTrack_prop_SetKeyframes(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                          ZVRValue** args);
ZVRValue& Sequence_prop_GetMessageEventKeyframes(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                 ZVRValue** args);
ZVRValue& Sequence_prop_SetMessageEventKeyframes(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                 ZVRValue** args);
ZVRValue& Sequence_prop_GetMomentKeyframes(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                           ZVRValue** args);
ZVRValue& Sequence_prop_SetMomentKeyframes(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                           ZVRValue** args);

// A store face's "keyframes": the store's keyframes read whole or by index; a
// store with no owner left (its track or sequence went) reads nothing. A
// write replaces the whole list; one element cannot be written.
ZVRValue& SequenceKeyframeStore_prop_GetKeyframes(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                  ZVRValue** args);
ZVRValue& SequenceKeyframeStore_prop_SetKeyframes(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                                  ZVRValue** args);
// Gives a store face its class and the shared prototype holding "keyframes".
void SequenceKeyframeStore_Setup(ZVObjectBase* face);
// The property list of "SequenceKeyframeStore", in order.
const SharedPrototypeProperty* SequenceKeyframeStore_Properties(int* count);
// Forgets the prototype (a new runtime makes it again).
void SequenceKeyframeStore_ForgetPrototype();
