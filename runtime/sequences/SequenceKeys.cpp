// Key data: defaults, and storing script values into keys.
#include "runtime/sequences/SequenceKeys.h"

#include <cmath>
#include <unordered_map>

#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceScript.h"

// Converts script values into key data, manages the curves that keys refer to, and makes the key
// object for a type. The setters that take a script value check and convert it first, then change
// the key and end with SignalChange; a refused value leaves the key as it was. Setting a real
// key's value or a colour key's whole colour drops the key's curve. Embedded curves are counted in
// one table shared by all keys, so a curve is let go only when its last holder releases it.
CTrackKey::~CTrackKey() { Sequence_ForgetKeyFace(this); }

const char* const kInvalidCurveError = "Invalid curve passed to curve property of keyframe channel";
const char* const kInvalidColourArrayError = "Invalid array passed to color property";
const char* const kColourIndexError = "Specified array index %d out of range trying to set colour track key value";
const char* const kEventEntryNotStringError = "Entry %d in array passed to events property is not a string";
const char* const kEventNotStringError = "Parameter passed to events property is not a string";
const char* const kEventIndexError =
    "Array index %d passed to events property is invalid\nYou can only overwrite an existing entry or add a new one "
    "just following the existing entries";

namespace {

constexpr uint32_t kByteMask = 0xFF;

// Byte position of script colour element i (alpha, red, green, blue) in the
// packed colour (red lowest).
constexpr int32_t kElementShift[CColorTrackKey::kElements] = {24, 0, 8, 16};

// Also tests the array pointer, so callers may use `pRefArray` straight away.
bool IsArray(const RValue* v) { return v && KIND_OF(v) == KIND_ARRAY && v->pRefArray; }
bool IsString(const RValue* v) { return v && KIND_OF(v) == KIND_STRING; }

}  // namespace

CTextTrackKey::~CTextTrackKey() { ZVStrFree(m_pText); }

// `text` must not be the key's own text, which is freed before the copy is made. Null leaves the
// key without text.
void CTextTrackKey::SetText(const char* text) {
    ZVStrFree(m_pText);
    m_pText = text ? ZVStrDup(text) : nullptr;
}

void CTextTrackKey::SetAlignmentH(int32_t h) {
    m_alignment = (m_alignment & ~kAlignmentMask) | (h & kAlignmentMask);
    SignalChange();
}

void CTextTrackKey::SetAlignmentV(int32_t v) {
    // Keeps only the horizontal bits, so everything above them is replaced, not just the vertical
    // field.
    m_alignment = (m_alignment & kAlignmentMask) | ((v & kAlignmentMask) << kVerticalShift);
    SignalChange();
}

// A curve known by id is looked up on each call instead of being held as a pointer, so the key
// does not keep it alive.
CAnimCurve* CCurveReferenceKey::Curve() const {
    if (m_curveEmbedded) return m_pEmbeddedCurve;
    return g_AnimCurveManager.GetCurveFromID(m_curveId);
}

namespace {

// The curves keys hold as their embedded curve: how many keys hold each, and
// whether it came with the game data (then the keys own it).
struct HeldCurve {
    int32_t holders = 0;
    bool owned = false;
};
std::unordered_map<CAnimCurve*, HeldCurve>& HeldCurves() {
    // Built on first use, so keys made during static initialisation find it ready.
    static std::unordered_map<CAnimCurve*, HeldCurve> held;
    return held;
}

void HoldCurve(CAnimCurve* curve, bool owned) {
    HeldCurve& h = HeldCurves()[curve];
    // Once a hold has marked the curve as owned it stays so until the last holder lets go,
    // whatever later holds say.
    h.owned = h.owned || owned;
    // The increment comes first so that holders are counted with collection off too. For two keys
    // on one curve the count goes 1, 2, and only the first adds the global object.
    if (h.holders++ == 0 && g_fGarbageCollection) AddGlobalObject(curve);
}

void ReleaseCurve(CAnimCurve* curve) {
    auto it = HeldCurves().find(curve);
    // A curve not in the table is ignored; with other holders left, only the count drops.
    if (it == HeldCurves().end() || --it->second.holders > 0) return;
    // Read before the erase, which ends the life of the entry.
    const bool owned = it->second.owned;
    HeldCurves().erase(it);
    // Out of the global objects either way (collection may have been turned
    // off since the curve joined them); with collection off only a curve of
    // the game data is the keys' to delete.
    RemoveGlobalObject(curve);
    if (!g_fGarbageCollection && owned) ZVObjectBase::Free(curve, true);
}

}  // namespace

CCurveReferenceKey::~CCurveReferenceKey() { HoldEmbeddedCurve(nullptr, false); }

void CCurveReferenceKey::HoldEmbeddedCurve(CAnimCurve* curve, bool owned) {
    // The new curve is held before the old one is released. Setting the same curve again takes its
    // count from 1 to 2 and back to 1; the other order would reach 0 and could free it.
    if (curve) HoldCurve(curve, owned);
    if (m_pEmbeddedCurve) ReleaseCurve(m_pEmbeddedCurve);
    m_pEmbeddedCurve = curve;
    m_curveEmbedded = curve != nullptr;
}

void CCurveReferenceKey::KeepEmbeddedCurve(CAnimCurve* curve) { HoldEmbeddedCurve(curve, true); }

void CCurveReferenceKey::ClearCurve() {
    HoldEmbeddedCurve(nullptr, false);
    m_curveId = -1;
}

void CCurveReferenceKey::SetCurve(const RValue* value) {
    if (!value) return;
    if (KIND_OF(value) == KIND_STRUCT && value->pObj && value->pObj->m_kind == OBJECT_KIND_ANIMCURVE) {
        auto* curve = static_cast<CAnimCurve*>(value->pObj);
        // An id of -1 means the manager cannot find the curve by number, so the key has to hold
        // the object itself.
        if (curve->id == -1) {
            HoldEmbeddedCurve(curve, false);
            m_curveId = -1;
        } else {
            // Must come before the id is stored, as ClearCurve sets it to -1.
            ClearCurve();
            m_curveId = curve->id;
        }
        SignalChange();
        return;
    }
    const int32_t id = INT32_RValue(value);
    // Checked before anything is cleared, so an unknown id leaves the key's present curve in
    // place.
    if (!g_AnimCurveManager.GetCurveFromID(id)) {
        ZVErrorC(kInvalidCurveError);
        return;
    }
    ClearCurve();
    m_curveId = id;
    SignalChange();
}

void CRealTrackKey::SetValue(const RValue* value) {
    if (!value) return;
    m_value = float(REAL_RValue(value));
    ClearCurve();
    SignalChange();
}

// Index 0 is alpha: for 0x80FF0000 element 0 is 128/255 (about 0.502) and element 3, blue, is 1.
// An index out of range gives 0.
double CColorTrackKey::Element(int32_t index) const {
    if (index < 0 || index >= kElements) return 0;
    return double((m_colour >> kElementShift[index]) & kByteMask) / 255.0;
}

// Takes an array of alpha, red, green and blue as fractions, or a packed number. The array [1,
// 0.5, 0, 0] gives bytes 255, 127, 0, 0 and so 0xFF00007F.
void CColorTrackKey::SetColour(const RValue* value) {
    if (!value) return;
    if (IsArray(value)) {
        const RefDynamicArrayOfRValue* a = value->pRefArray;
        if (a->m_length != kElements) {
            ZVErrorC(kInvalidColourArrayError);
            return;
        }
        uint32_t colour = 0;
        for (int32_t i = 0; i < kElements; ++i) {
            // Fractions beyond 1 wrap: 1.5 scales to 382, whose low byte is 126. The fmod below
            // keeps huge values within the range of the int64_t cast.
            const double scaled = std::trunc(REAL_RValue(&a->m_items[i]) * 255.0);
            // Only the low byte counts, as the packed form holds one byte each.
            const uint32_t byte = std::isfinite(scaled) ? uint32_t(int64_t(std::fmod(scaled, 4294967296.0))) : 0;
            colour |= (byte & kByteMask) << kElementShift[i];
        }
        m_colour = colour;
    } else {
        m_colour = uint32_t(INT32_RValue(value));
    }
    ClearCurve();
    SignalChange();
}

// Unlike SetColour it limits instead of wrapping, so 1.5 gives 255, and it leaves the key's curve
// alone. Only KIND_NUMBER is taken as a fraction; other kinds are converted to a whole byte value.
void CColorTrackKey::SetElement(int32_t index, const RValue* value) {
    if (!value) return;
    if (index < 0 || index >= kElements) {
        ZVError(kColourIndexError, index);
        return;
    }
    int32_t whole;
    if (KIND_OF(value) == KIND_NUMBER) {
        const double scaled = std::trunc(value->val * 255.0);
        // NaN, infinite and huge values become -1, which ends as byte 255 below.
        whole = std::isfinite(scaled) && std::fabs(scaled) < 2147483648.0 ? int32_t(scaled) : -1;
    } else {
        whole = INT32_RValue(value);
    }
    // Taken unsigned, so a negative result is the largest byte.
    const uint32_t byte = std::min(uint32_t(whole), kByteMask);
    const int32_t shift = kElementShift[index];
    m_colour = (m_colour & ~(kByteMask << shift)) | (byte << shift);
    SignalChange();
}

void CMessageEventKey::SetEvents(const RValue* value) {
    if (!IsArray(value)) return;
    const RefDynamicArrayOfRValue* a = value->pRefArray;
    // All entries are tested before the list is replaced, so one bad entry leaves the old events
    // whole.
    for (int32_t i = 0; i < a->m_length; ++i)
        if (!IsString(&a->m_items[i])) {
            ZVError(kEventEntryNotStringError, i);
            return;
        }
    std::vector<std::string> events;
    events.reserve(size_t(a->m_length));
    for (int32_t i = 0; i < a->m_length; ++i) events.emplace_back(RValueStringText(&a->m_items[i]));
    m_events = std::move(events);
    SignalChange();
}

void CMessageEventKey::SetEvent(int32_t index, const RValue* value) {
    if (!IsString(value)) {
        ZVErrorC(kEventNotStringError);
        return;
    }
    // The index may equal the count, which appends: with two events, 0 and 1 overwrite, 2 adds and
    // 3 is an error.
    if (index < 0 || index > EventCount()) {
        ZVError(kEventIndexError, index);
        return;
    }
    if (index == EventCount())
        m_events.emplace_back(RValueStringText(value));
    else
        m_events[size_t(index)] = RValueStringText(value);
    SignalChange();
}

CMomentEventKey::CMomentEventKey() {
    m_event = {};
    // The number -1 stands in until a method is set.
    m_event.val = -1;
    m_event.kind = KIND_NUMBER;
}

CMomentEventKey::~CMomentEventKey() { FREE_RValue(&m_event); }

void CMomentEventKey::SetEvent(const RValue* method) {
    if (!method) return;
    // Copied before the old value is freed, since `method` may be this key's own event. The copy
    // is then handed to `m_event` and so is not freed here.
    RValue copy{};
    COPY_RValue(&copy, method);
    FREE_RValue(&m_event);
    m_event = copy;
    SignalChange();
}

// The caller owns the new key and must expect null for a type with no key class.
CTrackKey* SequenceNewKey(int32_t type) {
    switch (type) {
        case SEQ_TRACK_GRAPHIC:
            return new CGraphicTrackKey();
        case SEQ_TRACK_AUDIO:
            return new CAudioTrackKey();
        case SEQ_TRACK_REAL:
            return new CRealTrackKey();
        case SEQ_TRACK_COLOUR:
            return new CColorTrackKey();
        case SEQ_TRACK_BOOL:
            return new CBoolTrackKey();
        case SEQ_TRACK_STRING:
            return new CStringTrackKey();
        case SEQ_TRACK_SEQUENCE:
            return new CSequenceTrackKey();
        case SEQ_TRACK_SPRITEFRAMES:
            return new CSpriteFramesTrackKey();
        case SEQ_TRACK_INSTANCE:
            return new CInstanceTrackKey();
        case SEQ_KEYS_MESSAGE_EVENT:
            return new CMessageEventKey();
        case SEQ_KEYS_MOMENT_EVENT:
            return new CMomentEventKey();
        case SEQ_TRACK_TEXT:
            return new CTextTrackKey();
        case SEQ_TRACK_PARTICLE:
            return new CParticleTrackKey();
        case SEQ_TRACK_AUDIOEFFECT:
            return new CAudioEffectTrackKey();
        default:
            return nullptr;
    }
}
