// The properties of class "SequenceEvalNode", and the faces that show nodes.
#include "runtime/sequences/script/SequenceEvalNodeProperties.h"
#include "runtime/core/objects/PropertyIndex.h"

#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"

namespace {

using Accessor = ZVRValue& (*)(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**);

// Handed by address to the class set-up each time a face is made, and set back to null by
// `SequenceEvalNode_ForgetPrototype`.
ZVObjectBase* g_pSequenceEvalNodePrototype = nullptr;

// What `PropertyIndexArg` gives when the script named the whole property instead of one element.
// The array properties test for it before any range check, since it is not a position.
constexpr int64_t kNoIndex = int64_t(ARRAY_INDEX_NONE);
// The reference tag of a run-time instance, and the id of no instance.
constexpr uint32_t kRefInstance = 0x4000001u;
constexpr int32_t kNoInstance = -4;
constexpr int32_t kMatrixSize = 16;
constexpr int32_t kColourSize = 4;

// Kinds a write marks in `writtenKinds` beyond its own (the matrix stands for all three).
constexpr uint64_t Bit(int32_t kind) { return uint64_t(1) << kind; }
// Origin is not among them. `Bit` shifts a 64-bit one, so a kind has to lie in 0 to 63.
constexpr uint64_t kMatrixKinds = Bit(eBT_Rotation) | Bit(eBT_Position) | Bit(eBT_Scale);

// The face of each node that has one; the collector may free faces on its
// own thread, so the map is locked.
std::mutex g_nodeFacesLock;
// A function-local static, built on first use. The reference returned carries no lock of its own,
// so callers hold `g_nodeFacesLock` for as long as they use the map or an iterator into it. The
// map owns neither the nodes nor the faces.
std::unordered_map<const TrackEvalNode*, CSequenceEvalNodeObject*>& NodeFaces() {
    static std::unordered_map<const TrackEvalNode*, CSequenceEvalNodeObject*> faces;
    return faces;
}

// The accessors receive their object as a CInstance whatever it really is, so the kind is tested
// before the cast down. Null also comes back for a face whose node has gone, because
// `Sequence_ForgetEvalNodeFace` clears `m_pNode`; one null test in the accessors therefore covers
// both cases.
TrackEvalNode* NodeOf(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    if (!obj || obj->m_kind != OBJECT_KIND_TRACKEVALNODE) return nullptr;
    return static_cast<CSequenceEvalNodeObject*>(obj)->m_pNode;
}

// The node of a scalar property's accessor, after the index test: an index
// raises and gives null.
TrackEvalNode* Scalar(CInstance* self, ZVRValue** args, int indexAt) {
    // `indexAt` is 0 for getters and 1 for setters, as a setter's `args[0]` is the value being
    // written.
    return PropertyIndexedScalar(args, indexAt) ? nullptr : NodeOf(self);
}

using resultset::SetNumber;

// A null object reads as the number -1 in scripts, which is how a missing parent or sequence
// shows. The old value of `result` is freed before its fields are overwritten.
void SetStruct(RValue& result, ZVObjectBase* obj) {
    FREE_RValue(&result);
    result.flags = 0;
    if (!obj) {
        result.val = -1;
        result.kind = KIND_NUMBER;
        return;
    }
    result.pObj = obj;
    result.kind = KIND_STRUCT;
}

// A new array of numbers in `result`.
void SetNumbers(RValue& result, const double* values, int32_t count) {
    resultset::SetNewArray(result, 0);
    // From the back, so the array grows once.
    for (int32_t i = count - 1; i >= 0; --i) {
        RValue v{};
        v.kind = KIND_NUMBER;
        v.val = values[i];
        SET_RValue(&result, &v, nullptr, i);
    }
}

// The elements of an array value of exactly `count` elements with storage, or null.
const RValue* ArrayOf(const RValue* value, int32_t count) {
    // The length has to match exactly: for a colour, arrays of three and of five elements both
    // give null. The kind is tested first because `pRefArray` means something only in an array
    // value. The pointer returned is borrowed from the array and is good only while that storage
    // stays.
    if (KIND_OF(value) != KIND_ARRAY || !value->pRefArray) return nullptr;
    const RefDynamicArrayOfRValue* a = value->pRefArray;
    return a->m_length == count && a->m_items ? a->m_items : nullptr;
}

// Lets the colour setters tell an array of the wrong length, which raises an error, from a plain
// number, which they read as a packed colour. `ArrayOf` alone gives null for both.
bool IsArray(const RValue* value) { return KIND_OF(value) == KIND_ARRAY; }

// -1 stands for the type of a node without a track, so callers need not test `m_pTrack`
// themselves.
int32_t TrackType(const TrackEvalNode& node) { return node.m_pTrack ? node.m_pTrack->m_type : -1; }
bool IsText(const TrackEvalNode& node) { return TrackType(node) == SEQ_TRACK_TEXT; }

// ---- transform, audio and image values --------------------------------------

// A float of the block, the kind its write marks, the value flag it sets and
// whether it is part of the transform (so the matrix is rebuilt).
template <float TrackEval::*Field>
ZVRValue& GetFloat(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // With a refused index or no node, `result` keeps what it held on entry. The getters below
    // follow the same rule when there is no node.
    if (const TrackEvalNode* node = Scalar(self, args, 0)) SetNumber(result, node->*Field);
    return result;
}

// Starts from identity, so nothing of the old matrix survives. Elements a script wrote through
// `matrix` are lost at its next write to a position, scale, rotation or origin value; a script
// that wants both has to write the matrix last.
void RebuildMatrix(TrackEvalNode& node) {
    node.matrix.SetIdentity();
    MultiplyTrackMatrix(node.matrix, node.posx, node.posy, node.scalex, node.scaley, node.rotation, node.xorigin,
                        node.yorigin);
}

// The table picks the steps through the parameters. `posx` has flag 0 and Transform true: the
// value is stored, `valueFlags` stays as it was, the matrix is rebuilt and the position kind is
// marked. `xorigin` sets its flag as well, while `imageindex` sets a flag but leaves the matrix
// alone.
template <float TrackEval::*Field, int32_t Kind, uint8_t Flag, bool Transform>
ZVRValue& SetFloat(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    TrackEvalNode* node = Scalar(self, args, 1);
    if (!node || !args || !args[0]) return result;
    node->*Field = float(REAL_RValue_Ex(args[0]));
    node->valueFlags |= Flag;
    // Has to follow the store above, as the rebuild reads the field from the node.
    if (Transform) RebuildMatrix(*node);
    node->writtenKinds |= Bit(Kind);
    return result;
}

// ---- the matrix ---------------------------------------------------------------

ZVRValue& GetMatrix(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // Uses `NodeOf` and not `Scalar`, because an index is allowed here: it picks one of the 16
    // elements, and without one the whole matrix is returned as a new array. Changing that array
    // in a script does not change the node.
    const TrackEvalNode* node = NodeOf(self);
    if (!node) return result;
    const int64_t index = PropertyIndexArg(args, 0);
    if (index == kNoIndex) {
        double values[kMatrixSize];
        for (int32_t i = 0; i < kMatrixSize; ++i) values[i] = node->matrix.m[i];
        SetNumbers(result, values, kMatrixSize);
        return result;
    }
    // The range is tested on the full 64-bit index; only the number in the message is narrowed.
    if (index < 0 || index >= kMatrixSize) {
        ZVError("trying to access index %d from an array with 16 elements", int(index));
        return result;
    }
    SetNumber(result, node->matrix.m[index]);
    return result;
}

ZVRValue& SetMatrix(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    TrackEvalNode* node = NodeOf(self);
    if (!node || !args || !args[0]) return result;
    const int64_t index = PropertyIndexArg(args, 1);
    if (index != kNoIndex) {
        const int32_t at = int32_t(index);
        // The unsigned comparison catches negative positions too: -1 becomes 4294967295, which is
        // not below 16.
        if (uint32_t(at) >= uint32_t(kMatrixSize)) {
            ZVError("Trying to access index %d from an array with 16 elements", at);
            return result;
        }
        node->matrix.m[at] = float(REAL_RValue_Ex(args[0]));
    } else {
        const RValue* items = ArrayOf(args[0], kMatrixSize);
        if (!items) {
            ZVError("Invalid array passed to matrix property");
            return result;
        }
        // Converted before anything is stored: a bad element changes nothing.
        float values[kMatrixSize];
        for (int32_t i = 0; i < kMatrixSize; ++i) values[i] = float(REAL_RValue_Ex(&items[i]));
        for (int32_t i = 0; i < kMatrixSize; ++i) node->matrix.m[i] = values[i];
    }
    // Writing a single element marks all three kinds, just as a whole array does. The position,
    // scale and rotation fields are not worked out from the new matrix, so they still read as
    // before. The error paths above return before this and mark nothing.
    node->writtenKinds |= kMatrixKinds;
    return result;
}

// ---- colour multiply and add --------------------------------------------------

// Script colour arrays run alpha, red, green, blue; the block keeps red,
// green, blue, alpha.
constexpr int32_t kComponentOf[kColourSize] = {3, 0, 1, 2};

// `Field` names one of the block's four-float colours, so this template serves both multiply and
// add, under either spelling of the property.
template <float (TrackEval::*Field)[4]>
ZVRValue& GetBlend(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const TrackEvalNode* node = NodeOf(self);
    if (!node) return result;
    const float* c = node->*Field;
    const int64_t index = PropertyIndexArg(args, 0);
    if (index == kNoIndex) {
        double values[kColourSize];
        // Reorders for the script: its element 0 is alpha, taken from component 3, and its
        // elements 1 to 3 are red, green and blue, taken from components 0 to 2.
        for (int32_t i = 0; i < kColourSize; ++i) values[i] = c[kComponentOf[i]];
        SetNumbers(result, values, kColourSize);
        return result;
    }
    if (uint32_t(index) >= uint32_t(kColourSize) || index < 0) {
        ZVError("trying to access index %d from an array with 4 elements", int(index));
        return result;
    }
    SetNumber(result, c[kComponentOf[index]]);
    return result;
}

// The 0xAARRGGBB form, as four 0..1 values in script order.
void FromPacked(int32_t packed, float out[kColourSize]) {
    // Made unsigned first, so shifting a colour whose top bit is set brings in zeros and not
    // copies of the sign. 0x80FF0000 gives alpha 128 / 255, about 0.502, then red 1, green 0 and
    // blue 0.
    const uint32_t c = uint32_t(packed);
    out[0] = float(c >> 24) / 255.0f;
    out[1] = float((c >> 16) & 0xFF) / 255.0f;
    out[2] = float((c >> 8) & 0xFF) / 255.0f;
    out[3] = float(c & 0xFF) / 255.0f;
}

// Takes three forms of write: one element by index, an array of four, or a number in the packed
// form. Values from an index or an array are stored as given, without clamping to 0..1.
template <float (TrackEval::*Field)[4], int32_t Kind>
ZVRValue& SetBlend(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    TrackEvalNode* node = NodeOf(self);
    if (!node || !args || !args[0]) return result;
    float* c = node->*Field;
    const int64_t index = PropertyIndexArg(args, 1);
    if (index != kNoIndex) {
        const int32_t at = int32_t(index);
        if (uint32_t(at) >= uint32_t(kColourSize)) {
            ZVError("Trying to access index %d from an array with 4 elements", at);
            return result;
        }
        c[kComponentOf[at]] = float(REAL_RValue_Ex(args[0]));
    } else {
        float values[kColourSize];
        if (IsArray(args[0])) {
            const RValue* items = ArrayOf(args[0], kColourSize);
            if (!items) {
                // Both spellings of a property share one instantiation, so the message is the same
                // for either. `Kind` is a constant here and picks the text for multiply or add.
                ZVError(Kind == eBT_BlendMultiply ? "Invalid array passed to colorMultiply property"
                                                  : "Invalid array passed to colorAdd property");
                return result;
            }
            for (int32_t i = 0; i < kColourSize; ++i) values[i] = float(REAL_RValue_Ex(&items[i]));
        } else {
            // Anything that is not an array is read as a packed number. 0xFF00FF00 becomes 1, 0,
            // 1, 0 in script order: opaque green.
            FromPacked(INT32_RValue(args[0]), values);
        }
        // Both whole-colour forms arrive here in script order, so the change to block order is
        // made once. The opaque green above ends as red 0, green 1, blue 0, alpha 1. Filling
        // `values` first also means a colour is stored only after all four parts have been
        // converted.
        for (int32_t i = 0; i < kColourSize; ++i) c[kComponentOf[i]] = values[i];
    }
    node->writtenKinds |= Bit(Kind);
    return result;
}

// ---- per-type values ----------------------------------------------------------

template <int32_t TrackEval::*Field, int32_t Type>
ZVRValue& GetTyped(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // The track's type decides, not the field: `emitterIndex` on a graphic track reads -1 whatever
    // the block holds there. `spriteIndex` answers only for graphic tracks, `emitterIndex` and
    // `soundIndex` only for audio tracks.
    if (const TrackEvalNode* node = Scalar(self, args, 0))
        SetNumber(result, TrackType(*node) == Type ? node->*Field : -1);
    return result;
}

ZVRValue& GetInstanceID(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const TrackEvalNode* node = Scalar(self, args, 0);
    if (!node) return result;
    // On any other kind of track the script still gets an instance reference, one that holds the
    // id of no instance, and not a plain -1.
    const int32_t id = TrackType(*node) == SEQ_TRACK_INSTANCE ? node->instanceID : kNoInstance;
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = KIND_REF;
    // The tag fills the upper 32 bits and the id the lower: id 5 gives 0x0400000100000005. The id
    // goes through uint32_t first, because -4 widened with its sign would set all the upper bits
    // and wipe out the tag; this way it stays 0xFFFFFFFC in the lower half.
    result.v64 = int64_t((uint64_t(kRefInstance) << 32) | uint32_t(id));
    return result;
}

ZVRValue& GetSequence(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const TrackEvalNode* node = Scalar(self, args, 0);
    if (!node) return result;
    CSequenceObject* obj = nullptr;
    // The node's pointer is only compared here, not followed. The object is given only while the
    // manager still holds that same sequence under the id; if the id now finds nothing or another
    // sequence, the script reads -1.
    if (TrackType(*node) == SEQ_TRACK_SEQUENCE && node->sequence &&
        g_SequenceManager.GetSequenceFromID(node->sequenceID) == node->sequence)
        obj = g_SequenceManager.GetSequenceObject(node->sequenceID);
    SetStruct(result, obj);
    return result;
}

// Frame size and spacings: a text track's, -1 on any other.
template <float TrackEval::*Field>
ZVRValue& GetTextFloat(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const TrackEvalNode* node = Scalar(self, args, 0)) SetNumber(result, IsText(*node) ? node->*Field : -1);
    return result;
}

// A write on a track that is not a text track is dropped without an error, and no kind is marked.
// These values are no part of the transform, so the matrix is not rebuilt.
template <float TrackEval::*Field, int32_t Kind>
ZVRValue& SetTextFloat(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    TrackEvalNode* node = Scalar(self, args, 1);
    if (!node || !args || !args[0] || !IsText(*node)) return result;
    node->*Field = float(REAL_RValue_Ex(args[0]));
    node->writtenKinds |= Bit(Kind);
    return result;
}

// ---- text effects ------------------------------------------------------------

// The node's text effect record when its track is a text track, else null.
TextEffectParams* Effects(const TrackEvalNode& node) { return IsText(node) ? node.textEffects : nullptr; }

template <float TextEffectParams::*Field>
ZVRValue& GetEffectFloat(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const TrackEvalNode* node = Scalar(self, args, 0);
    if (!node) return result;
    const TextEffectParams* fx = Effects(*node);
    // Without a record this reads 0, unlike the frame size and spacings above, which read -1 off a
    // text track.
    SetNumber(result, fx ? fx->*Field : 0);
    return result;
}

template <float TextEffectParams::*Field, int32_t Kind>
ZVRValue& SetEffectFloat(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    TrackEvalNode* node = Scalar(self, args, 1);
    // Folds the tests for the node, the value and the record into one pointer: once `fx` is not
    // null, `node` and `args[0]` are known to be there for the lines below.
    TextEffectParams* fx = node && args && args[0] ? Effects(*node) : nullptr;
    if (!fx) return result;
    fx->*Field = float(REAL_RValue_Ex(args[0]));
    node->writtenKinds |= Bit(Kind);
    return result;
}

template <bool TextEffectParams::*Field>
ZVRValue& GetEffectFlag(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const TrackEvalNode* node = Scalar(self, args, 0);
    if (!node) return result;
    const TextEffectParams* fx = Effects(*node);
    // Flags read as the numbers 1 and 0.
    SetNumber(result, fx && fx->*Field ? 1 : 0);
    return result;
}

template <bool TextEffectParams::*Field>
ZVRValue& SetEffectFlag(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    TrackEvalNode* node = Scalar(self, args, 1);
    TextEffectParams* fx = node && args && args[0] ? Effects(*node) : nullptr;
    // Unlike the float and colour setters of the record, this one has no kind parameter and leaves
    // `writtenKinds` as it was.
    if (fx) fx->*Field = BOOL_RValue(args[0]);
    return result;
}

// A channel of 0..1 as its byte: the low 8 bits of value x 255 truncated, so
// 1.5 gives 126 (382); a value with no integer form gives 0.
uint32_t ChannelByte(double v) {
    // Truncates, so 0.5 gives 127 and reads back as about 0.498. Negative values wrap like those
    // above 1: -0.5 becomes -127, whose low byte is 129.
    const double scaled = std::trunc(v * 255.0);
    // Converting a double outside the range of int64_t is undefined in C++, as is converting
    // infinity or NaN. The limit lies just under the largest int64_t, about 9.223e18.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) return 0;
    return uint32_t(int64_t(scaled)) & 0xFF;
}

// Red sits in the lowest byte of an effect colour, then green, then blue.
constexpr int32_t kByteShift[kColourSize] = {0, 0, 8, 16};

// Alpha is kept apart from the packed colour as a float, so it reads back at full float precision
// while red, green and blue come in steps of 1 / 255.
template <uint32_t TextEffectParams::*Colour, float TextEffectParams::*Alpha>
ZVRValue& GetEffectColour(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const TrackEvalNode* node = NodeOf(self);
    if (!node) return result;
    const TextEffectParams* fx = Effects(*node);
    double values[kColourSize] = {0, 0, 0, 0};
    if (fx) {
        values[0] = fx->*Alpha;
        // Starts at 1 because element 0 is alpha; the first entry of `kByteShift` only fills its
        // place. A colour of 0x00FF0080 gives red 128 / 255, green 0 and blue 1.
        for (int32_t i = 1; i < kColourSize; ++i) values[i] = double(((fx->*Colour) >> kByteShift[i]) & 0xFF) / 255.0;
    }
    const int64_t index = PropertyIndexArg(args, 0);
    if (index == kNoIndex) {
        SetNumbers(result, values, kColourSize);
        return result;
    }
    // Off a text track the colour is all zeros, with no components to run
    // out of, so every index reads 0.
    if (!fx) {
        SetNumber(result, 0);
        return result;
    }
    if (index < 0 || index >= kColourSize) {
        ZVError("trying to access index %d from an array with 4 elements", int(index));
        return result;
    }
    SetNumber(result, values[index]);
    return result;
}

// Takes the same three forms as `SetBlend`, but stores red, green and blue as bytes and alpha as a
// float. `name` serves only the array error; because of that extra parameter the function cannot
// go into the property table itself, and the wrappers made by the macro below do.
template <uint32_t TextEffectParams::*Colour, float TextEffectParams::*Alpha, int32_t Kind>
ZVRValue& SetEffectColour(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args, const char* name) {
    TrackEvalNode* node = NodeOf(self);
    TextEffectParams* fx = node && args && args[0] ? Effects(*node) : nullptr;
    if (!fx) return result;
    const int64_t index = PropertyIndexArg(args, 1);
    if (index != kNoIndex) {
        const int32_t at = int32_t(index);
        if (uint32_t(at) >= uint32_t(kColourSize)) {
            ZVError("Trying to access index %d from an array with 4 elements", at);
            return result;
        }
        const double v = REAL_RValue_Ex(args[0]);
        if (at == 0) {
            fx->*Alpha = float(v);
        } else {
            // Clears only the byte of the channel written, so the other two stay. For green, `at`
            // is 2 and the mask 0x0000FF00.
            const uint32_t mask = 0xFFu << kByteShift[at];
            fx->*Colour = ((fx->*Colour) & ~mask) | (ChannelByte(v) << kByteShift[at]);
        }
    } else if (IsArray(args[0])) {
        const RValue* items = ArrayOf(args[0], kColourSize);
        if (!items) {
            ZVError("Invalid array passed to %s property", name);
            return result;
        }
        // All four elements are converted into locals before either field is stored, so alpha and
        // colour change together.
        const double alpha = REAL_RValue_Ex(&items[0]);
        uint32_t colour = 0;
        for (int32_t i = 1; i < kColourSize; ++i) colour |= ChannelByte(REAL_RValue_Ex(&items[i])) << kByteShift[i];
        fx->*Alpha = float(alpha);
        fx->*Colour = colour;
    } else {
        // The number is 0xAARRGGBB while the record keeps red lowest, so red and blue change
        // places: 0xFF112233 gives alpha 1 and colour 0x332211.
        const uint32_t c = uint32_t(INT32_RValue(args[0]));
        fx->*Alpha = float(c >> 24) / 255.0f;
        fx->*Colour = ((c >> 16) & 0xFF) | (((c >> 8) & 0xFF) << 8) | ((c & 0xFF) << 16);
    }
    node->writtenKinds |= Bit(Kind);
    return result;
}

// One setter per colour, so the error names the property the script wrote.
#define EFFECT_COLOUR_SETTER(fnName, colour, alpha, kind, propertyName)                                              \
    ZVRValue& fnName(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {               \
        return SetEffectColour<&TextEffectParams::colour, &TextEffectParams::alpha, kind>(self, other, result, argc, \
                                                                                          args, propertyName);       \
    }
// The two spellings of a colour write the same fields and mark the same kind; only the name in the
// error differs.
EFFECT_COLOUR_SETTER(SetCoreColor, coreColour, coreAlpha, eBT_TextEffectCoreColour, "coreColor")
EFFECT_COLOUR_SETTER(SetCoreColour, coreColour, coreAlpha, eBT_TextEffectCoreColour, "coreColour")
EFFECT_COLOUR_SETTER(SetGlowColor, glowColour, glowAlpha, eBT_TextEffectGlowColour, "glowColor")
EFFECT_COLOUR_SETTER(SetGlowColour, glowColour, glowAlpha, eBT_TextEffectGlowColour, "glowColour")
EFFECT_COLOUR_SETTER(SetOutlineColor, outlineColour, outlineAlpha, eBT_TextEffectOutlineColour, "outlineColor")
EFFECT_COLOUR_SETTER(SetOutlineColour, outlineColour, outlineAlpha, eBT_TextEffectOutlineColour, "outlineColour")
EFFECT_COLOUR_SETTER(SetShadowColor, shadowColour, shadowAlpha, eBT_TextEffectShadowColour, "shadowColor")
EFFECT_COLOUR_SETTER(SetShadowColour, shadowColour, shadowAlpha, eBT_TextEffectShadowColour, "shadowColour")
#undef EFFECT_COLOUR_SETTER

// ---- links --------------------------------------------------------------------

ZVRValue& GetTrack(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // The node holds its track as const while the face function takes it without, hence the cast.
    // Nothing is written to the track here.
    if (const TrackEvalNode* node = Scalar(self, args, 0))
        SetStruct(result, Sequence_TrackFace(const_cast<CSequenceBaseTrack*>(node->m_pTrack)));
    return result;
}

ZVRValue& GetParent(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // A node with no parent has no face to show, so its `parent` reads -1.
    if (const TrackEvalNode* node = Scalar(self, args, 0)) SetStruct(result, SequenceEvalNode_Face(node->m_pParent));
    return result;
}

ZVRValue& GetActiveTracks(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // Calls `NodeOf` and not `Scalar` so that an index passes through: `activeTracks[2]` gives the
    // face of the third child, and plain `activeTracks` a new array of them all.
    if (const TrackEvalNode* node = NodeOf(self)) SequenceEvalNode_ListGet(node->m_pChildren, result, args);
    return result;
}

template <typename Fn>
void* Routine(Fn fn) {
    // The table stores plain pointers, so the compiler no longer checks the signature. A routine
    // put there must have the accessor form used throughout this section: self, other, result,
    // argument count and arguments.
    return reinterpret_cast<void*>(fn);
}

using TE = TrackEval;
using FX = TextEffectParams;

// A row is the name, the getter and the setter; a null setter goes with the properties that have
// no write routine here. A new float that takes part in the transform needs Transform set to true,
// or the matrix keeps its old value after a write.
const SharedPrototypeProperty kEvalNodeProperties[] = {
    {"posx", Routine(&GetFloat<&TE::posx>), Routine(&SetFloat<&TE::posx, eBT_Position, 0, true>)},
    {"posy", Routine(&GetFloat<&TE::posy>), Routine(&SetFloat<&TE::posy, eBT_Position, 0, true>)},
    {"rotation", Routine(&GetFloat<&TE::rotation>), Routine(&SetFloat<&TE::rotation, eBT_Rotation, 0, true>)},
    {"scalex", Routine(&GetFloat<&TE::scalex>), Routine(&SetFloat<&TE::scalex, eBT_Scale, 0, true>)},
    {"scaley", Routine(&GetFloat<&TE::scaley>), Routine(&SetFloat<&TE::scaley, eBT_Scale, 0, true>)},
    {"xorigin", Routine(&GetFloat<&TE::xorigin>), Routine(&SetFloat<&TE::xorigin, eBT_Origin, TE::kXOriginSet, true>)},
    {"yorigin", Routine(&GetFloat<&TE::yorigin>), Routine(&SetFloat<&TE::yorigin, eBT_Origin, TE::kYOriginSet, true>)},
    {"gain", Routine(&GetFloat<&TE::gain>), Routine(&SetFloat<&TE::gain, eBT_Gain, 0, false>)},
    {"pitch", Routine(&GetFloat<&TE::pitch>), Routine(&SetFloat<&TE::pitch, eBT_Pitch, 0, false>)},
    {"falloffRef", Routine(&GetFloat<&TE::falloffRef>), Routine(&SetFloat<&TE::falloffRef, eBT_Falloff, 0, false>)},
    {"falloffMax", Routine(&GetFloat<&TE::falloffMax>), Routine(&SetFloat<&TE::falloffMax, eBT_Falloff, 0, false>)},
    {"falloffFactor", Routine(&GetFloat<&TE::falloffFactor>),
     Routine(&SetFloat<&TE::falloffFactor, eBT_Falloff, 0, false>)},
    {"imageindex", Routine(&GetFloat<&TE::imageindex>),
     Routine(&SetFloat<&TE::imageindex, eBT_ImageIndex, TE::kImageIndexSet, false>)},
    {"imagespeed", Routine(&GetFloat<&TE::imagespeed>),
     Routine(&SetFloat<&TE::imagespeed, eBT_ImageSpeed, TE::kImageSpeedSet, false>)},
    {"matrix", Routine(&GetMatrix), Routine(&SetMatrix)},
    {"colormultiply", Routine(&GetBlend<&TE::colourmultiply>),
     Routine(&SetBlend<&TE::colourmultiply, eBT_BlendMultiply>)},
    {"colourmultiply", Routine(&GetBlend<&TE::colourmultiply>),
     Routine(&SetBlend<&TE::colourmultiply, eBT_BlendMultiply>)},
    {"coloradd", Routine(&GetBlend<&TE::colouradd>), Routine(&SetBlend<&TE::colouradd, eBT_BlendAdd>)},
    {"colouradd", Routine(&GetBlend<&TE::colouradd>), Routine(&SetBlend<&TE::colouradd, eBT_BlendAdd>)},
    {"spriteIndex", Routine(&GetTyped<&TE::spriteIndex, SEQ_TRACK_GRAPHIC>), nullptr},
    {"emitterIndex", Routine(&GetTyped<&TE::emitterIndex, SEQ_TRACK_AUDIO>), nullptr},
    {"soundIndex", Routine(&GetTyped<&TE::soundIndex, SEQ_TRACK_AUDIO>), nullptr},
    {"instanceID", Routine(&GetInstanceID), nullptr},
    {"particleSystemID", Routine(&GetTyped<&TE::particleSystemID, SEQ_TRACK_PARTICLE>), nullptr},
    {"sequenceID", Routine(&GetTyped<&TE::sequenceID, SEQ_TRACK_SEQUENCE>), nullptr},
    {"sequence", Routine(&GetSequence), nullptr},
    {"frameSizeX", Routine(&GetTextFloat<&TE::frameSizeX>), Routine(&SetTextFloat<&TE::frameSizeX, eBT_FrameSize>)},
    {"frameSizeY", Routine(&GetTextFloat<&TE::frameSizeY>), Routine(&SetTextFloat<&TE::frameSizeY, eBT_FrameSize>)},
    {"characterSpacing", Routine(&GetTextFloat<&TE::characterSpacing>),
     Routine(&SetTextFloat<&TE::characterSpacing, eBT_CharacterSpacing>)},
    {"lineSpacing", Routine(&GetTextFloat<&TE::lineSpacing>),
     Routine(&SetTextFloat<&TE::lineSpacing, eBT_LineSpacing>)},
    {"paragraphSpacing", Routine(&GetTextFloat<&TE::paragraphSpacing>),
     Routine(&SetTextFloat<&TE::paragraphSpacing, eBT_ParagraphSpacing>)},
    {"thickness", Routine(&GetEffectFloat<&FX::thickness>),
     Routine(&SetEffectFloat<&FX::thickness, eBT_TextEffectThickness>)},
    {"coreColor", Routine(&GetEffectColour<&FX::coreColour, &FX::coreAlpha>), Routine(&SetCoreColor)},
    {"coreColour", Routine(&GetEffectColour<&FX::coreColour, &FX::coreAlpha>), Routine(&SetCoreColour)},
    {"glowStart", Routine(&GetEffectFloat<&FX::glowStart>),
     Routine(&SetEffectFloat<&FX::glowStart, eBT_TextEffectGlowStart>)},
    {"glowEnd", Routine(&GetEffectFloat<&FX::glowEnd>), Routine(&SetEffectFloat<&FX::glowEnd, eBT_TextEffectGlowEnd>)},
    {"glowColor", Routine(&GetEffectColour<&FX::glowColour, &FX::glowAlpha>), Routine(&SetGlowColor)},
    {"glowColour", Routine(&GetEffectColour<&FX::glowColour, &FX::glowAlpha>), Routine(&SetGlowColour)},
    {"outlineDist", Routine(&GetEffectFloat<&FX::outlineDist>),
     Routine(&SetEffectFloat<&FX::outlineDist, eBT_TextEffectOutlineDist>)},
    {"outlineColor", Routine(&GetEffectColour<&FX::outlineColour, &FX::outlineAlpha>), Routine(&SetOutlineColor)},
    {"outlineColour", Routine(&GetEffectColour<&FX::outlineColour, &FX::outlineAlpha>), Routine(&SetOutlineColour)},
    {"shadowSoftness", Routine(&GetEffectFloat<&FX::shadowSoftness>),
     Routine(&SetEffectFloat<&FX::shadowSoftness, eBT_TextEffectShadowSoftness>)},
    {"shadowOffsetX", Routine(&GetEffectFloat<&FX::shadowOffsetX>),
     Routine(&SetEffectFloat<&FX::shadowOffsetX, eBT_TextEffectShadowOffset>)},
    {"shadowOffsetY", Routine(&GetEffectFloat<&FX::shadowOffsetY>),
     Routine(&SetEffectFloat<&FX::shadowOffsetY, eBT_TextEffectShadowOffset>)},
    {"shadowColor", Routine(&GetEffectColour<&FX::shadowColour, &FX::shadowAlpha>), Routine(&SetShadowColor)},
    {"shadowColour", Routine(&GetEffectColour<&FX::shadowColour, &FX::shadowAlpha>), Routine(&SetShadowColour)},
    {"effectsEnabled", Routine(&GetEffectFlag<&FX::effectsEnabled>), Routine(&SetEffectFlag<&FX::effectsEnabled>)},
    {"glowEnabled", Routine(&GetEffectFlag<&FX::glowEnabled>), Routine(&SetEffectFlag<&FX::glowEnabled>)},
    {"outlineEnabled", Routine(&GetEffectFlag<&FX::outlineEnabled>), Routine(&SetEffectFlag<&FX::outlineEnabled>)},
    {"dropShadowEnabled", Routine(&GetEffectFlag<&FX::dropShadowEnabled>),
     Routine(&SetEffectFlag<&FX::dropShadowEnabled>)},
    {"track", Routine(&GetTrack), nullptr},
    {"parent", Routine(&GetParent), nullptr},
    {"activeTracks", Routine(&GetActiveTracks), nullptr},
};

// Follows from the table, so adding a row needs no other change.
constexpr int32_t kEvalNodePropertyCount = int32_t(sizeof kEvalNodeProperties / sizeof kEvalNodeProperties[0]);

}  // namespace

// The kind is set at once because `NodeOf` knows a face by it. The map entry is made last, when
// the set-up is done, so a lookup does not find a half-built face.
CSequenceEvalNodeObject::CSequenceEvalNodeObject(TrackEvalNode* node) : ZVObjectBase(0, KIND_UNSET), m_pNode(node) {
    m_kind = OBJECT_KIND_TRACKEVALNODE;
    GCRegisterNewObject(this);
    // After registration: the class set-up stores the prototype through the write barrier.
    JS_SharedPrototypeObjectConstructor(this, &g_pSequenceEvalNodePrototype, "SequenceEvalNode",
                                        "SequenceEvalNodePrototype", kEvalNodeProperties, kEvalNodePropertyCount);
    // A face made without a node is complete at this point but has no entry in the map, and its
    // destructor has none to remove.
    if (!m_pNode) return;
    const std::lock_guard<std::mutex> lock(g_nodeFacesLock);
    NodeFaces()[m_pNode] = this;
}

CSequenceEvalNodeObject::~CSequenceEvalNodeObject() {
    // The pointer is null when the node was forgotten first; its entry is already gone by then.
    if (!m_pNode) return;
    const std::lock_guard<std::mutex> lock(g_nodeFacesLock);
    NodeFaces().erase(m_pNode);
    m_pNode = nullptr;
}

void CSequenceEvalNodeObject::Free(bool) {
    FreeVars(this, false, nullptr);
    // Runs the destructor, which takes the face out of the map.
    delete this;
}

void CSequenceEvalNodeObject::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

// Gives the node's existing face when there is one, so repeated reads from a script get the same
// object while it lives. A null node gives null, which `SetStruct` turns into -1.
CSequenceEvalNodeObject* SequenceEvalNode_Face(TrackEvalNode* node) {
    if (!node) return nullptr;
    {
        // The inner block ends the lock before a new face is made: the constructor takes this same
        // mutex, which is not recursive, and would wait for itself for ever.
        const std::lock_guard<std::mutex> lock(g_nodeFacesLock);
        if (auto it = NodeFaces().find(node); it != NodeFaces().end()) return it->second;
    }
    return new CSequenceEvalNodeObject(node);
}

// Cuts the tie between a node and its face, to be called before the node's memory is released. The
// face itself stays for any script that still holds it, and its accessors then find no node and do
// nothing.
void Sequence_ForgetEvalNodeFace(const TrackEvalNode* node) {
    const std::lock_guard<std::mutex> lock(g_nodeFacesLock);
    auto it = NodeFaces().find(node);
    if (it == NodeFaces().end()) return;
    // With the pointer cleared, the face's destructor does not touch the map later, when a new
    // node at the same address may have an entry of its own.
    it->second->m_pNode = nullptr;
    NodeFaces().erase(it);
}

// Shows a list of sibling nodes as a script array, or as one element of it when an index is given.
// A bad index raises an error and leaves `result` untouched.
void SequenceEvalNode_ListGet(TrackEvalNode* first, ZVRValue& result, ZVRValue** args) {
    int32_t count = 0;
    // The list keeps no count, so it is walked once before anything else; both the range test and
    // the order of filling need the number.
    for (const TrackEvalNode* n = first; n; n = n->m_pNext) ++count;
    const int64_t index = PropertyIndexArg(args, 0);
    if (index != kNoIndex) {
        if (index < 0 || index >= count) {
            ZVError("trying to access index %d from an array with %d elements", int(index), int(count));
            return;
        }
        TrackEvalNode* n = first;
        // The index is below the count, so this walk does not run off the end.
        for (int64_t i = 0; i < index; ++i) n = n->m_pNext;
        SetStruct(result, SequenceEvalNode_Face(n));
        return;
    }
    resultset::SetNewArray(result, 0);
    // An empty list still gives the script an array, one with no elements.
    if (count == 0) return;
    // The last element first, so the array grows once.
    std::vector<TrackEvalNode*> nodes;
    // The siblings link forwards only, so their pointers are gathered first to let the loop below
    // run from the last to the first.
    nodes.reserve(size_t(count));
    for (TrackEvalNode* n = first; n; n = n->m_pNext) nodes.push_back(n);
    for (int32_t i = count - 1; i >= 0; --i) {
        RValue v{};
        v.kind = KIND_STRUCT;
        v.pObj = SequenceEvalNode_Face(nodes[size_t(i)]);
        SET_RValue(&result, &v, nullptr, i);
    }
}

const SharedPrototypeProperty* SequenceEvalNode_Properties(int32_t* count) {
    // `count` may be null when the caller wants only the table.
    if (count) *count = kEvalNodePropertyCount;
    return kEvalNodeProperties;
}

// Only clears the pointer; nothing is released here. The next face made hands a null prototype to
// the class set-up.
void SequenceEvalNode_ForgetPrototype() { g_pSequenceEvalNodePrototype = nullptr; }
