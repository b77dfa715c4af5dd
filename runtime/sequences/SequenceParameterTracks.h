// Parameter tracks: real, colour and audio-effect tracks give a value per
// channel at a head position from cached points (x on the timeline, value)
// built from their keyframes and the animation curves those name; the
// sprite-frames track gives the frame at a head position; the clip-mask
// track swaps its mask and subject parts.
//
// Invariants: a channel slot is either never built (looked up, it is built
// first) or holds the points of the keyframe store as of the track's
// `changeIndex`; a lookup rebuilds every built slot once the store (or a
// curve behind it) is newer; the dirtiness question is asked at most once
// per advance of the global change counter.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceTracks.h"

// The text printed when key data names a curve that does not exist.
extern const char* const kMissingAnimCurveText;
// The error raised for an audio-effect kind outside 35 to 45.
extern const char* const kUnsupportedAudioEffectError;

class CSequenceParameterTrack : public CSequenceBaseTrack {
public:
    explicit CSequenceParameterTrack(int32_t type) : CSequenceBaseTrack(type) {}

    // 0 holds each cached value until the next point; any other value
    // interpolates linearly between points.
    int32_t interpolation = 0;

    // The value of a channel at the head: a float for real and audio-effect
    // tracks, a colour (uint32, red lowest) for colour tracks, which ignore
    // the channel. False, with nothing written, for a disabled track or one
    // without keyframes.
    virtual bool getValue(int32_t channel, float head, float length, void* out);
    // The cached value of a channel at the head; false without points.
    virtual bool getCachedChannelVal(int32_t channel, float head, float length, float* out);
    // Rebuilds the channel's points.
    virtual void UpdateCachedPoints(int32_t channel, float length);
    bool AreKeyframesDirty(int32_t since);
    int32_t GetKeyframeChangeIndex() const;
    // getValue of the link chain's end.
    bool evaluate(int32_t channel, float head, float length, void* out);
    // Appends a zeroed point to the channel's list.
    CachedPoint* AllocNewCachedPoint(int32_t channel);
    // The area under a channel between two head positions (the distance an
    // image speed covers); false as getValue is.
    bool calculateAnimDistance(int32_t channel, float from, float to, float unused, float* out);

    int32_t channelCount() const { return int32_t(m_slots.size()); }
    // The channel's points, or null for a slot never built.
    const std::vector<CachedPoint>* CachedPoints(int32_t channel) const;

protected:
    struct Slot {
        bool built = false;
        std::vector<CachedPoint> points;
    };
    // Whether a lookup of the channel must rebuild the slots first.
    bool NeedsRebuild(int32_t channel);
    void RebuildSlots(int32_t channel, float length);
    // The keyframes in use and whether the track can give values at all.
    const CKeyFrameStoreBase* UsableStore() const;
    Slot& SlotFor(int32_t channel);
    // The channel's slot emptied and marked built, as a rebuild of its points
    // starts; null for a negative channel.
    Slot* StartSlot(int32_t channel);
    // Adds the samples of a key's curve spanning [start, start + span).
    void AddCurvePoints(const CCurveReferenceKey* key, int32_t channel, float start, float span, float scale);

    std::vector<Slot> m_slots;
    // The store's stamp the slots were built from, and the counter value at
    // which dirtiness was last asked.
    int32_t m_changeIndex = -1;
    int32_t m_dirtinessCheckIndex = -1;
};

class CSequenceRealTrack : public CSequenceParameterTrack {
public:
    CSequenceRealTrack() : CSequenceParameterTrack(SEQ_TRACK_REAL) {}

protected:
    explicit CSequenceRealTrack(int32_t type) : CSequenceParameterTrack(type) {}
};

class CSequenceColorTrack : public CSequenceParameterTrack {
public:
    CSequenceColorTrack() : CSequenceParameterTrack(SEQ_TRACK_COLOUR) {}
    bool getValue(int32_t channel, float head, float length, void* out) override;
    void UpdateCachedPoints(int32_t channel, float length) override;
};

// How audio-effect tracks reach the audio engine's effects (installed by the
// audio glue; without it an effect is never made and parameters take 0 as
// their default). Parameters are numbered from 0.
struct SequenceAudioEffectHooks {
    AudioEffectStruct* (*createEffect)(int32_t effectType) = nullptr;
    int32_t (*paramCount)(AudioEffectStruct* effect) = nullptr;
    float (*getParam)(AudioEffectStruct* effect, int32_t param) = nullptr;
    void (*setParam)(AudioEffectStruct* effect, int32_t param, float value) = nullptr;
    // The parameter's default and whether it takes whole numbers only.
    bool (*describeParam)(AudioEffectStruct* effect, int32_t param, float* defaultValue, bool* integer) = nullptr;
    // Lets go of an effect createEffect made, as the track that drove it goes.
    void (*releaseEffect)(AudioEffectStruct* effect) = nullptr;
};
void SetSequenceAudioEffectHooks(const SequenceAudioEffectHooks& hooks);
const SequenceAudioEffectHooks& GetSequenceAudioEffectHooks();

class CSequenceAudioEffectTrack : public CSequenceRealTrack {
public:
    CSequenceAudioEffectTrack() : CSequenceRealTrack(SEQ_TRACK_AUDIOEFFECT) {}
    bool getCachedChannelVal(int32_t channel, float head, float length, float* out) override;
    // Makes the effect the builtin kind selects and pushes it onto the
    // parent audio track's bus; nothing when there is one already.
    void InstantiateEffect();
    // The default and the whole-number flag of the parameter a channel
    // drives: a parameter of the parent's bus itself (kind 34: its bypass and
    // gain), else one of the track's own effect. False when there is none.
    bool DescribeParameter(int32_t channel, float* defaultValue, bool* integer) const;
};

// The effect type of an audio-effect kind (35 to 45); other kinds raise
// kUnsupportedAudioEffectError and give -1.
int32_t AudioEffectTypeFromTrackName(int32_t kind);

class CSequenceSpriteFramesTrack : public CSequenceBaseTrack {
public:
    CSequenceSpriteFramesTrack() : CSequenceBaseTrack(SEQ_TRACK_SPRITEFRAMES) {}
    // The frame (fractional between keyframes) at the head, or -1 where no
    // keyframe covers it.
    float getValue(float head) const;
};

class CSequenceClipMaskTrack : public CSequenceBaseTrack {
public:
    CSequenceClipMaskTrack() : CSequenceBaseTrack(SEQ_TRACK_CLIPMASK) {}
    // Puts `track` in place of the first sub-track of `type` (appended when
    // there is none; null removes that sub-track). The replaced track comes
    // back detached and the caller owns it; null when nothing was replaced.
    CSequenceBaseTrack* ReplaceTrack(CSequenceBaseTrack* track, int32_t type);
};

// The track classes that add nothing to the base track but their type: the
// keys of their store are of their type's kind (SequenceNewKey), and the
// audio track's bus is the base track's (InstantiateBus, PushEffectStruct,
// UpdateBusLayout). Mask and subject tracks, and groups, have no keyframes.
template <int32_t Type>
class CSequenceTypedTrack : public CSequenceBaseTrack {
public:
    CSequenceTypedTrack() : CSequenceBaseTrack(Type) {}
};
class CSequenceGraphicTrack final : public CSequenceTypedTrack<SEQ_TRACK_GRAPHIC> {};
class CSequenceAudioTrack final : public CSequenceTypedTrack<SEQ_TRACK_AUDIO> {};
class CSequenceBoolTrack final : public CSequenceTypedTrack<SEQ_TRACK_BOOL> {};
class CSequenceStringTrack final : public CSequenceTypedTrack<SEQ_TRACK_STRING> {};
class CSequenceSequenceTrack final : public CSequenceTypedTrack<SEQ_TRACK_SEQUENCE> {};
class CSequenceClipMask_MaskTrack final : public CSequenceTypedTrack<SEQ_TRACK_CLIPMASK_MASK> {};
class CSequenceClipMask_SubjectTrack final : public CSequenceTypedTrack<SEQ_TRACK_CLIPMASK_SUBJECT> {};
class CSequenceGroupTrack final : public CSequenceTypedTrack<SEQ_TRACK_GROUP> {};
class CSequenceInstanceTrack final : public CSequenceTypedTrack<SEQ_TRACK_INSTANCE> {};
class CSequenceTextTrack final : public CSequenceTypedTrack<SEQ_TRACK_TEXT> {};
class CSequenceParticleTrack final : public CSequenceTypedTrack<SEQ_TRACK_PARTICLE> {};

// A new, unattached track of the type's class; null for a type no class has
// (0, 12, 15, 16 and past 19).
CSequenceBaseTrack* Sequence_NewTrack(int32_t type);
