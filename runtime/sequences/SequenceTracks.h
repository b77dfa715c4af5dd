// The parts of a sequence that playback and drawing read: tracks in a tree
// (children and next siblings), their keyframe stores, the keyframes with
// their channel keys, and the evaluation nodes an instance's tracks are
// evaluated into.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/graphics/Matrix.h"
#include "runtime/sequences/SequenceBase.h"
#include "runtime/sequences/SequenceEval.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sprites/Sprite.h"

// True for the parameter tracks (and audio effects), which get no evaluation node.
inline bool SequenceTrackHasNoNode(int32_t type) {
    return (type >= SEQ_TRACK_REAL && type <= SEQ_TRACK_STRING) || type == SEQ_TRACK_AUDIOEFFECT;
}

// A keyframe: where it starts and how long it lasts (in frames), whether it
// stretches to the next keyframe, whether scripts disabled it (playback does
// not read that), and its keys by channel. A new keyframe is at 0 with
// length 0, both flags false and no keys.
struct Keyframe : CSeqChangeStamps {
    struct Channel {
        int32_t channel = 0;
        CTrackKey* key = nullptr;  // owned
        int32_t uses = 0;          // 0: a free slot
    };
    using Channels = std::vector<Channel>;

    Keyframe() = default;
    Keyframe(const Keyframe&) = delete;
    Keyframe& operator=(const Keyframe&) = delete;
    ~Keyframe() override;

    float m_key = 0;  // position
    float m_length = 0;
    bool m_stretch = false;
    bool m_disabled = false;
    Channels m_channels;
    // The store that holds (and owns) it, or null while it is in none.
    class CKeyFrameStoreBase* m_pStore = nullptr;

    // Takes the key for the channel (a new slot).
    void AddKey(int32_t channel, CTrackKey* key);
    // Puts the key under the channel, taking it off the keyframe it was in
    // first; returns the key it replaced there, now in no keyframe (null
    // when there was none or it was this key).
    CTrackKey* PutChannel(int32_t channel, CTrackKey* key);
    // Makes the keys given the only ones, each under its own `m_channel`
    // (of two with one channel the later stays), in the order given. Returns
    // the keys no longer held (now in no keyframe).
    std::vector<CTrackKey*> ReplaceChannels(const std::vector<CTrackKey*>& keys);
    // Takes the key off the keyframe (it is then in none); false when it is not here.
    bool TakeKey(CTrackKey* key);
    // The key of the first slot in use, or null.
    CTrackKey* FirstKey() const;
    // Raises the stamp to the newest of its keys' (or, for keys that name a
    // curve, of those curves').
    void UpdateDirtiness() override;
};

// The keyframes of a track or event list, ascending by key with no two keys
// equal (for the keyframes inserted here). The array grows by doubling.
class CKeyFrameStoreBase : public CSeqChangeStamps {
public:
    // Playback modes the range lookup knows.
    enum : int32_t { kPlayOnce = 0, kPlayLoop = 1, kPlayPingPong = 2 };

    CKeyFrameStoreBase() = default;
    CKeyFrameStoreBase(const CKeyFrameStoreBase&) = delete;
    CKeyFrameStoreBase& operator=(const CKeyFrameStoreBase&) = delete;
    ~CKeyFrameStoreBase() override;

    // Inserts a keyframe at its key, taking `channels` (left empty) on
    // success. False, with nothing changed and the channels still the
    // caller's, when a keyframe with exactly this key is already there.
    bool AddKeyframeCommon(float key, float length, bool stretch, bool disabled, Keyframe::Channels& channels);
    // Inserts a made keyframe at its key and takes it; null (the caller
    // keeps it) when its key is already there.
    Keyframe* Add(Keyframe* k);
    // Puts the keyframe at the index (0 to Count(); Count() appends),
    // taking it off the store it was in first, and returns the keyframe it
    // replaced, now in no store (null when it appended or was already there).
    // The key order is the caller's.
    Keyframe* PutAt(int32_t index, Keyframe* k);
    // Makes the list the keyframes given, sorted by key (stable); of equal
    // keys, or a keyframe given twice, the first stays. The keyframes taken
    // leave the stores they were in. Returns the old keyframes not kept (now
    // in no store); `refused` gets those given but not taken (left as they were).
    std::vector<Keyframe*> ReplaceAll(const std::vector<Keyframe*>& list, std::vector<Keyframe*>* refused);
    // Takes the keyframe off the list (it is then in no store); false when
    // the store does not hold it.
    bool Take(Keyframe* k);
    int32_t Count() const { return int32_t(m_keyframes.size()); }
    int32_t getKeyframeCount() const { return Count(); }
    int32_t Capacity() const { return m_capacity; }
    Keyframe* At(int32_t i) const { return i >= 0 && i < Count() ? m_keyframes[size_t(i)] : nullptr; }
    int32_t IndexOf(const Keyframe* k) const;
    // Where the keyframe's window ends: position + length, or with stretch
    // the next keyframe's position (none for the last: `open` is set).
    float WindowEnd(int32_t i, bool* open) const;

    // The keyframes a head movement from `from` to `to` touched, in playback
    // order (first > last going backwards). Forwards a keyframe ending at the
    // lower end counts and one starting at the upper end does not, unless
    // `inclusiveEnds` and the upper end is the sequence's length; backwards
    // the reverse, with 0 as the inclusive outer end. On false `first` and
    // `last` are not written.
    bool GetKeyframeIndexRange(float from, float to, int32_t& first, int32_t& last, float direction, bool inclusiveEnds,
                               float sequenceLength) const;
    // One step of the head under a playback mode, split into at most two
    // intervals where it wrapped (loop) or reflected (ping-pong). Both pairs
    // are set to -1 first; true when either interval touched a keyframe.
    bool GetKeyframeIndexRanges(int32_t playbackMode, float reflectionScale, float sequenceLength, float from, float to,
                                float direction, int32_t* firsts, int32_t* lasts, bool inclusiveEnds,
                                bool wrapped) const;
    // The index of the keyframe whose window holds the head, or -1. A head
    // standing exactly on the sequence's end still finds a last keyframe
    // that ends there.
    int32_t GetKeyframeIndexAtFrame(float head, float sequenceLength) const;
    Keyframe* GetKeyframeAtFrame(float frame, float sequenceLength) const {
        return At(GetKeyframeIndexAtFrame(frame, sequenceLength));
    }

    // Raises the stamp to the newest of its keyframes'.
    void UpdateDirtiness() override;

private:
    bool Holds(int32_t i, float frame) const;
    // The last index whose key is at most x (below x when strict), or 0.
    int32_t HalvingSearch(float x, bool strict) const;
    // Whether an end (key + length) at `low` is below the interval, given
    // whether an end at low counts.
    static bool EndsBefore(const Keyframe* k, float low, bool endAtLowCounts);
    int32_t InsertionIndex(float key) const;
    void Insert(int32_t at, Keyframe* k);

    std::vector<Keyframe*> m_keyframes;
    int32_t m_capacity = 0;
};

// A store whose keys are of one kind (K points to it).
template <typename KeyPtr>
class CKeyFrameStore : public CKeyFrameStoreBase {
public:
    static KeyPtr KeyOf(const Keyframe* k) { return k ? static_cast<KeyPtr>(k->FirstKey()) : nullptr; }
};

// Tags a track may carry, at most one of each kind.
enum : int32_t { SEQ_TAG_LINK = 0, SEQ_TAG_INVISIBLE = 1, SEQ_TAG_DISABLE = 2 };

struct TrackTag {
    explicit TrackTag(int32_t type) : tagType(type) {}
    virtual ~TrackTag() = default;
    int32_t tagType;
};
// The track shares the keyframes of the track `targetID` names (resolved on
// first use and then kept in `target`).
struct TagLink : TrackTag {
    explicit TagLink(int32_t id) : TrackTag(SEQ_TAG_LINK), targetID(id) {}
    ~TagLink() override { target = nullptr; }
    int32_t targetID;
    class CSequenceBaseTrack* target = nullptr;
};
struct TagInvisible : TrackTag {
    TagInvisible() : TrackTag(SEQ_TAG_INVISIBLE) {}
};
struct TagDisable : TrackTag {
    TagDisable() : TrackTag(SEQ_TAG_DISABLE) {}
};

class AudioBusStruct;
class AudioEffectStruct;
class CAnimCurve;

extern const char* const kPushEffectError;
extern const char* const kAssignEffectError;

// The next track id; ids start at 0 and are never reused.
int32_t GetTrackID();
// The live track with the id, or null.
class CSequenceBaseTrack* Sequence_FindTrack(int32_t trackID);

// A track. Its kind is its type; the keys in its store are of that kind.
// Every track has an id of its own, entered in the track map while it lives.
class CSequenceBaseTrack {
public:
    explicit CSequenceBaseTrack(int32_t type);
    CSequenceBaseTrack(const CSequenceBaseTrack&) = delete;
    CSequenceBaseTrack& operator=(const CSequenceBaseTrack&) = delete;
    // Frees the children, the store, the tags, the name and the following
    // siblings, and leaves the track map.
    virtual ~CSequenceBaseTrack();

    int32_t m_trackID;
    int32_t m_type;
    char* m_pName = nullptr;           // owned, may be null
    int32_t m_builtinName = eBT_None;  // what the track drives (eBuiltinTrack)
    int32_t m_traits = 0;
    // A creation-only parameter: it gives its value only while the
    // evaluation has not applied its kind yet.
    bool m_appliesOnce = false;
    // Curves of the curve table that the track brought with it.
    std::vector<CAnimCurve*> m_curves;
    bool m_enabled = true;
    bool m_visible = true;
    CSequenceBaseTrack* m_pChildren = nullptr;   // owned
    CSequenceBaseTrack* m_pNext = nullptr;       // owned
    CKeyFrameStoreBase* m_pKeyframes = nullptr;  // owned; null for tracks without keys
    // Audio tracks: the bus of the sound interface the track plays through,
    // made when first needed (none while the interface does not run). The
    // track keeps it alive (a global object while collection is on) and
    // lets it go with itself.
    AudioBusStruct* m_pBus = nullptr;
    // Audio-effect tracks: the effect driven, made by the audio glue when first
    // needed and let go with the track (it leaves its audio track's bus then).
    AudioEffectStruct* m_pEffect = nullptr;

    bool enabled() const { return m_enabled; }
    bool visible() const { return m_visible; }
    // Shows or hides (enables or disables) the track: false gives it the
    // invisible (disable) tag, true takes the tag away; the flag follows.
    void setVisible(bool visible);
    void setEnabled(bool enabled);
    // The keyframes the track plays: those of the end of its link chain.
    CKeyFrameStoreBase* getKeyframes() const { return GetLinkedKeyframes(); }
    // Appends a child track (taken) at the end of the children.
    CSequenceBaseTrack* AddChild(CSequenceBaseTrack* child) { return AddTrack(child, true); }
    // Takes the track off its current owner's list and puts it at the back
    // (or the front) of this track's sub-tracks; null does nothing, nor does
    // this track or one of its owners (it would own itself).
    CSequenceBaseTrack* AddTrack(CSequenceBaseTrack* track, bool atBack);
    // Puts the track in place of the sub-track at the 0-based position and
    // hands the replaced track, detached, back to the caller (who then owns
    // it); null, and nothing changes, for a null track or a position outside
    // the list.
    CSequenceBaseTrack* ReplaceTrack(CSequenceBaseTrack* track, int32_t position);
    // Takes the track off its owner's list: no owner, no siblings.
    void Detach();
    // Whether the track is this one or one of its owners.
    bool IsWithin(const CSequenceBaseTrack* track) const;

    // The owner: a sequence or a track (at most one is set).
    CSequence* m_pParentSequence = nullptr;
    CSequenceBaseTrack* m_pParentTrack = nullptr;
    // A new store for this track's keys, made when missing.
    CKeyFrameStoreBase* Keys();
    void SetName(const char* name);

    // Tags: one per kind; a new tag of a kind replaces the old (taken).
    void SetTag(TrackTag* tag);
    TrackTag* GetTag(int32_t type) const;
    void RemoveTag(int32_t type);
    // The track the link tag names (looked up again while not found), or null.
    CSequenceBaseTrack* getLinkedTrack() const;
    // The store whose keyframes this track plays: that of the last track of
    // its link chain (its own without a link). A chain that loops back ends
    // at the track before the loop closes.
    CKeyFrameStoreBase* GetLinkedKeyframes() const;
    // The last track of the link chain (this one without a link).
    CSequenceBaseTrack* GetLinkedEnd() const;
    // The keyframe count of the link chain's end, 0 without a store.
    int32_t getKeyframeCount() const;

    // Sets the builtin kind from the name (BuiltinTrackKindFromName).
    void AssignBuiltinTrackName();
    // The first sub-track of the builtin kind, or null; the second argument is not used.
    CSequenceBaseTrack* GetRemappedParameter(int32_t kind, int32_t unused = 0) const;
    // The first owned curve with the id, or null.
    CAnimCurve* GetCurve(int32_t id) const;
    // Takes a sub-track of this track off the list (its links cleared); a
    // track of another owner is left alone. The caller then owns it.
    void RemoveTrack(CSequenceBaseTrack* track);
    // Fills `eval` from the parameter sub-tracks at the head. `mask` holds the
    // kinds whose creation record may be kept (bit 16, origin, never is).
    void EvaluateTrack(float head, float length, TrackEval* eval, uint32_t mask);

    // Audio tracks: the bus, made when missing; null when the sound
    // interface gives none (then the two below change nothing).
    AudioBusStruct* InstantiateBus();
    // Puts the effect into the highest empty slot of the bus; with all eight
    // taken raises kPushEffectError and changes nothing.
    void PushEffectStruct(AudioEffectStruct* effect);
    // Rebuilds the bus's slots from the audio-effect sub-tracks that have an
    // effect, in list order from slot 7 down, and empties the slots below.
    void UpdateBusLayout();

private:
    std::vector<TrackTag*> m_tags;  // owned
};

// Takes the track off its current owner's list and puts it at the back (or
// the front) of the sequence's top-level tracks.
CSequenceBaseTrack* Sequence_AddTrack(CSequence* sequence, CSequenceBaseTrack* track, bool atBack = true);
// As CSequenceBaseTrack::ReplaceTrack, for the top-level tracks.
CSequenceBaseTrack* Sequence_ReplaceTrack(CSequence* sequence, CSequenceBaseTrack* track, int32_t position);

// What a track evaluates to for one frame, with the track it evaluates.
// One node per enabled track that has nodes (SequenceTrackHasNoNode), in
// track order; the nodes of a track's sub-tracks are its children, and those
// of a nested sequence's tracks the children of its sequence track's node.
struct TrackEvalNode : TrackEval {
    TrackEvalNode() = default;
    explicit TrackEvalNode(TrackEvalNode* parentNode) : m_pParent(parentNode) {}
    TrackEvalNode(const TrackEvalNode&) = delete;
    TrackEvalNode& operator=(const TrackEvalNode&) = delete;
    // Frees the children and the following siblings.
    ~TrackEvalNode();

    const CSequenceBaseTrack* m_pTrack = nullptr;  // not owned
    TrackEvalNode* m_pNext = nullptr;              // owned
    TrackEvalNode* m_pParent = nullptr;            // not owned
    TrackEvalNode* m_pChildren = nullptr;          // owned

    TrackEvalNode* AddChild(TrackEvalNode* child);
};

// Applies the sequence's playback type to a head position: 0 clamps to
// [0, length], 1 wraps round the length, 2 bounces back and forth turning
// the direction. `wrapped` is set when the head wrapped or bounced,
// `finished` when a clamped head reached an end.
void HandleSequenceWrapping(const CSequence* sequence, float* head, float* direction, bool* wrapped, bool* finished);
