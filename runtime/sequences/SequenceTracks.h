// The parts of a sequence that playback and drawing read: tracks in a tree
// (children and next siblings), their keyframe stores, the keyframes with
// their channel keys, and the evaluation nodes an instance's tracks are
// evaluated into.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/graphics/Matrix.h"
#include "runtime/sprites/Sprite.h"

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
    SEQ_TRACK_TEXT = 17,
    SEQ_TRACK_PARTICLE = 18,
    SEQ_TRACK_AUDIOEFFECT = 19,
};

// True for the parameter tracks (and audio effects), which get no evaluation node.
inline bool SequenceTrackHasNoNode(int32_t type) {
    return (type >= SEQ_TRACK_REAL && type <= SEQ_TRACK_STRING) || type == SEQ_TRACK_AUDIOEFFECT;
}

// The key a keyframe holds in one channel; the kinds are told apart by the
// store's track type.
struct CTrackKey {
    virtual ~CTrackKey() = default;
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
struct CTextTrackKey : CTrackKey {
    ~CTextTrackKey() override;
    char* m_pText = nullptr;  // owned, may be null
    bool m_wrap = false;
    int32_t m_wrapMode = 0;
    int32_t m_alignment = 0;  // bits 0-7 horizontal, 8-15 vertical
    int32_t m_fontIndex = -1;
    void SetText(const char* text);
};
struct CSpriteFramesTrackKey : CTrackKey {
    int32_t m_imageIndex = 0;
};

// A keyframe: where it starts and how long it lasts (in frames), whether it
// stretches to the next keyframe, and its keys by channel.
struct Keyframe {
    struct Channel {
        int32_t channel = 0;
        CTrackKey* key = nullptr;  // owned
        int32_t uses = 0;          // 0: a free slot
    };
    Keyframe() = default;
    Keyframe(const Keyframe&) = delete;
    Keyframe& operator=(const Keyframe&) = delete;
    ~Keyframe();

    float m_key = 0;  // position
    float m_length = 1;
    bool m_stretch = false;
    std::vector<Channel> m_channels;

    // Takes the key for the channel (a new slot).
    void AddKey(int32_t channel, CTrackKey* key);
    // The key of the first slot in use, or null.
    CTrackKey* FirstKey() const;
};

// Keyframes in position order.
class CKeyFrameStoreBase {
public:
    CKeyFrameStoreBase() = default;
    CKeyFrameStoreBase(const CKeyFrameStoreBase&) = delete;
    CKeyFrameStoreBase& operator=(const CKeyFrameStoreBase&) = delete;
    ~CKeyFrameStoreBase();

    // Takes the keyframe; the caller adds them in position order.
    Keyframe* Add(Keyframe* k);
    int32_t Count() const { return int32_t(m_keyframes.size()); }
    Keyframe* At(int32_t i) const { return i >= 0 && i < Count() ? m_keyframes[size_t(i)] : nullptr; }
    int32_t IndexOf(const Keyframe* k) const;
    // Where the keyframe's window ends: position + length, or with stretch
    // the next keyframe's position (none for the last: `open` is set).
    float WindowEnd(int32_t i, bool* open) const;
    // The keyframe whose window holds the frame, or null. A head standing
    // exactly on the sequence's end still finds a last keyframe that ends there.
    Keyframe* GetKeyframeAtFrame(float frame, float sequenceLength) const;

private:
    bool Holds(int32_t i, float frame) const;
    std::vector<Keyframe*> m_keyframes;
};

template <typename KeyPtr>
class CKeyFrameStore : public CKeyFrameStoreBase {
public:
    static KeyPtr KeyOf(const Keyframe* k) { return k ? static_cast<KeyPtr>(k->FirstKey()) : nullptr; }
};

// A track. Its kind is its type; the keys in its store are of that kind.
class CSequenceBaseTrack {
public:
    explicit CSequenceBaseTrack(int32_t type) : m_type(type) {}
    CSequenceBaseTrack(const CSequenceBaseTrack&) = delete;
    CSequenceBaseTrack& operator=(const CSequenceBaseTrack&) = delete;
    // Frees the children, the store and the following siblings.
    ~CSequenceBaseTrack();

    int32_t m_type;
    bool m_enabled = true;
    bool m_visible = true;
    CSequenceBaseTrack* m_pChildren = nullptr;   // owned
    CSequenceBaseTrack* m_pNext = nullptr;       // owned
    CKeyFrameStoreBase* m_pKeyframes = nullptr;  // owned; null for tracks without keys

    bool enabled() const { return m_enabled; }
    bool visible() const { return m_visible; }
    CKeyFrameStoreBase* getKeyframes() const { return m_pKeyframes; }
    // Appends a child track (taken) at the end of the children.
    CSequenceBaseTrack* AddChild(CSequenceBaseTrack* child);
    // A new store for this track's keys, made when missing.
    CKeyFrameStoreBase* Keys();
};

// Appends a track (taken) at the end of the sequence's top-level tracks.
CSequenceBaseTrack* Sequence_AddTrack(CSequence* sequence, CSequenceBaseTrack* track);

// What a track evaluates to for one frame. One node per enabled track that
// has nodes (SequenceTrackHasNoNode), in track order; the nodes of a nested
// sequence's tracks are the children of its sequence track's node.
struct TrackEvalNode {
    TrackEvalNode() = default;
    TrackEvalNode(const TrackEvalNode&) = delete;
    TrackEvalNode& operator=(const TrackEvalNode&) = delete;
    // Frees the children and the following siblings.
    ~TrackEvalNode();

    enum : uint8_t { kImageSpeedSet = 4, kImageIndexSet = 8 };
    enum : uint32_t {
        kFrameSizeSet = 0x100000,
        kCharSpacingSet = 0x200000,
        kLineSpacingSet = 0x400000,
        kParagraphSpacingSet = 0x800000,
    };

    zvMatrix m_matrix;
    uint8_t m_overrides = 0;
    uint32_t m_paramFlags = 0;
    float m_colourMultiply[4] = {1, 1, 1, 1};
    float m_colourAdd[4] = {0, 0, 0, 0};
    float m_imageIndex = 0;
    float m_imageSpeed = 1;
    const void* m_pFontEffect = nullptr;
    float m_frameWidth = 0, m_frameHeight = 0;
    float m_charSpacing = 0, m_lineSpacing = 0, m_paragraphSpacing = 0;
    TrackEvalNode* m_pNext = nullptr;      // owned
    TrackEvalNode* m_pChildren = nullptr;  // owned

    TrackEvalNode* AddChild(TrackEvalNode* child);
};

// Applies the sequence's playback type to a head position: 0 clamps to
// [0, length], 1 wraps round the length, 2 bounces back and forth turning
// the direction. `wrapped` is set when the head wrapped or bounced,
// `finished` when a clamped head reached an end.
void HandleSequenceWrapping(const CSequence* sequence, float* head, float* direction, bool* wrapped, bool* finished);
