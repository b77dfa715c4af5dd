// The key data a keyframe holds per channel, one class per track kind: the
// sprite of a graphic key, the value or curve of a real key, the messages of
// a message-event key, and so on, with their starting values and the rules
// by which script values are stored into them (conversions and errors).
//
// Invariants: every key starts with channel -1; a key with a curve reference
// uses the embedded curve when `m_curveEmbedded`, else the curve manager's
// curve `m_curveId` (-1: none), else its plain value; storing a plain value
// or a whole colour clears the reference. A failed store raises its error
// (ZVError) and leaves the key as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/values/RValue.h"
#include "runtime/sequences/SequenceBase.h"

class CAnimCurve;

// Track types.
enum : int32_t {
    SEQ_TRACK_GRAPHIC = 1,
    SEQ_TRACK_AUDIO = 2,
    SEQ_TRACK_REAL = 3,
    SEQ_TRACK_COLOUR = 4,
    SEQ_TRACK_BOOL = 5,
    SEQ_TRACK_STRING = 6,
    SEQ_TRACK_SEQUENCE = 7,
    SEQ_TRACK_CLIPMASK = 8,
    SEQ_TRACK_CLIPMASK_MASK = 9,
    SEQ_TRACK_CLIPMASK_SUBJECT = 10,
    SEQ_TRACK_GROUP = 11,
    SEQ_TRACK_SPRITEFRAMES = 13,
    SEQ_TRACK_INSTANCE = 14,
    SEQ_KEYS_MESSAGE_EVENT = 15,  // a sequence's message events
    SEQ_KEYS_MOMENT_EVENT = 16,   // a sequence's moment events
    SEQ_TRACK_TEXT = 17,
    SEQ_TRACK_PARTICLE = 18,
    SEQ_TRACK_AUDIOEFFECT = 19,
};

// The key a keyframe holds in one channel; the kinds are told apart by the
// store's track type. A key is stamped when it changes, so the keyframe
// holding it (and that keyframe's store) reads as changed.
struct Keyframe;
struct CTrackKey : CSeqChangeStamps {
    CTrackKey() = default;
    CTrackKey(const CTrackKey&) = delete;
    CTrackKey& operator=(const CTrackKey&) = delete;
    // Lets go of the key's script face, if any.
    ~CTrackKey() override;
    int32_t m_channel = -1;
    // The keyframe that holds (and owns) the key, or null while none does.
    Keyframe* m_pKeyframe = nullptr;
    // Whether the key may name an animation curve (CCurveReferenceKey): its
    // keyframe then takes its dirtiness from the key and from that curve.
    virtual bool TakesDirtinessFromCurve() const { return false; }
};

struct CGraphicTrackKey : CTrackKey {
    int32_t m_spriteIndex = -1;
};
struct CSequenceTrackKey : CTrackKey {
    int32_t m_sequenceID = -1;
};
struct CInstanceTrackKey : CTrackKey {
    int32_t m_objectIndex = -1;
};
struct CParticleTrackKey : CTrackKey {
    int32_t m_systemIndex = -1;
};
struct CSpriteFramesTrackKey : CTrackKey {
    int32_t m_imageIndex = 0;
};
struct CAudioTrackKey : CTrackKey {
    int32_t m_soundIndex = -1;
    int32_t m_emitterIndex = -1;
    int32_t m_playbackMode = 0;
};
struct CBoolTrackKey : CTrackKey {
    bool m_value = false;
};
struct CStringTrackKey : CTrackKey {
    std::string m_value;
};

struct CTextTrackKey : CTrackKey {
    enum : int32_t { kAlignmentMask = 0xFF, kVerticalShift = 8 };
    ~CTextTrackKey() override;
    char* m_pText = nullptr;  // owned, may be null
    bool m_wrap = false;
    int32_t m_wrapMode = 0;
    int32_t m_alignment = 0;  // bits 0-7 horizontal, 8-15 vertical
    int32_t m_origin = 0;
    int32_t m_fontIndex = -1;
    void SetText(const char* text);
    // What scripts read: "wrapMode" is 1 for any mode but 0.
    int32_t WrapModeRead() const { return m_wrapMode != 0 ? 1 : 0; }
    int32_t AlignmentH() const { return m_alignment & kAlignmentMask; }
    int32_t AlignmentV() const { return m_alignment >> kVerticalShift; }
    void SetAlignmentH(int32_t h);
    void SetAlignmentV(int32_t v);
};

// A value or a curve: the three keys that animate a number.
struct CCurveReferenceKey : CTrackKey {
    // Lets go of an embedded curve the key holds for the game data.
    ~CCurveReferenceKey() override;
    bool m_curveEmbedded = false;
    int32_t m_curveId = -1;
    // A curve outside the table. The key holds it alive (a global object
    // while collection is on, counted over every key holding it, so a curve
    // two keys share stays while either does) and lets it go with itself.
    CAnimCurve* m_pEmbeddedCurve = nullptr;
    // Takes a curve read with the key's record: the key owns it (with
    // collection off the last key holding it deletes it).
    void KeepEmbeddedCurve(CAnimCurve* curve);

    bool TakesDirtinessFromCurve() const override { return true; }
    // Holds the curve as the embedded one (null: none), letting go of the
    // one held before; `owned` for a curve that came with the game data.
    void HoldEmbeddedCurve(CAnimCurve* curve, bool owned);
    // The curve in use: the embedded one, the table's, or null.
    CAnimCurve* Curve() const;
    void ClearCurve();
    // A curve object (embedded when it has no id), or a number naming a
    // curve of the table; anything else raises the invalid-curve error.
    void SetCurve(const RValue* value);
};
struct CRealTrackKey : CCurveReferenceKey {
    float m_value = 0;
    // Stores the number and drops the curve.
    void SetValue(const RValue* value);
};
struct CAudioEffectTrackKey : CRealTrackKey {};

struct CColorTrackKey : CCurveReferenceKey {
    // Byte order from the lowest: red, green, blue, alpha.
    enum : int32_t { kElements = 4 };
    uint32_t m_colour = 0xFFFFFFFF;
    // Element 0 alpha, 1 red, 2 green, 3 blue, each 0..1.
    double Element(int32_t index) const;
    // The script's [alpha, red, green, blue] (or a packed number); drops the curve.
    void SetColour(const RValue* value);
    // One element; keeps the curve.
    void SetElement(int32_t index, const RValue* value);
};

struct CMessageEventKey : CTrackKey {
    std::vector<std::string> m_events;
    int32_t EventCount() const { return int32_t(m_events.size()); }
    // Every element must be a string; a value that is no array is ignored.
    void SetEvents(const RValue* value);
    // Replaces entry `index` or appends at the count.
    void SetEvent(int32_t index, const RValue* value);
};
struct CMomentEventKey : CTrackKey {
    CMomentEventKey();
    ~CMomentEventKey() override;
    CMomentEventKey(const CMomentEventKey&) = delete;
    CMomentEventKey& operator=(const CMomentEventKey&) = delete;
    // The function the keyframe calls, by name until the sequences' functions
    // are bound (then empty).
    std::string m_eventName;
    // The "event" property: -1, or the method bound from the name.
    RValue m_event;
    void SetEvent(const RValue* method);
};

// A new key of a track type's kind, or null for a type without keys.
CTrackKey* SequenceNewKey(int32_t type);

// The texts of the errors key stores raise.
extern const char* const kInvalidCurveError;
extern const char* const kInvalidColourArrayError;
extern const char* const kColourIndexError;
extern const char* const kEventEntryNotStringError;
extern const char* const kEventNotStringError;
extern const char* const kEventIndexError;
