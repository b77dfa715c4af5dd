// Tracks, keyframes and their lookup by frame, evaluation nodes, and the
// playback rule that brings a head position into a sequence's range.
#include "runtime/sequences/SequenceTracks.h"

#include <cmath>

#include "runtime/core/values/String.h"

CTextTrackKey::~CTextTrackKey() { ZVStrFree(m_pText); }

void CTextTrackKey::SetText(const char* text) {
    ZVStrFree(m_pText);
    m_pText = text ? ZVStrDup(text) : nullptr;
}

Keyframe::~Keyframe() {
    for (Channel& c : m_channels) delete c.key;
}

void Keyframe::AddKey(int32_t channel, CTrackKey* key) { m_channels.push_back({channel, key, 1}); }

CTrackKey* Keyframe::FirstKey() const {
    for (const Channel& c : m_channels)
        if (c.uses > 0) return c.key;
    return nullptr;
}

CKeyFrameStoreBase::~CKeyFrameStoreBase() {
    for (Keyframe* k : m_keyframes) delete k;
}

Keyframe* CKeyFrameStoreBase::Add(Keyframe* k) {
    m_keyframes.push_back(k);
    return k;
}

int32_t CKeyFrameStoreBase::IndexOf(const Keyframe* k) const {
    for (size_t i = 0; i < m_keyframes.size(); ++i)
        if (m_keyframes[i] == k) return int32_t(i);
    return -1;
}

float CKeyFrameStoreBase::WindowEnd(int32_t i, bool* open) const {
    const Keyframe* k = m_keyframes[size_t(i)];
    *open = false;
    if (!k->m_stretch) return k->m_key + k->m_length;
    if (i + 1 < Count()) return m_keyframes[size_t(i) + 1]->m_key;
    *open = true;
    return 0;
}

bool CKeyFrameStoreBase::Holds(int32_t i, float frame) const {
    const Keyframe* k = m_keyframes[size_t(i)];
    if (frame < k->m_key) return false;
    bool open;
    const float end = WindowEnd(i, &open);
    return open || frame < end;
}

Keyframe* CKeyFrameStoreBase::GetKeyframeAtFrame(float frame, float sequenceLength) const {
    const int32_t count = Count();
    if (count == 0) return nullptr;
    // Halving search; it may stop one keyframe short, which the test of lo after it covers.
    int32_t lo = 0, hi = count, mid = count / 2;
    if (count > 1) {
        for (;;) {
            if (Holds(mid, frame)) return m_keyframes[size_t(mid)];
            if (frame < m_keyframes[size_t(mid)]->m_key) {
                const int32_t m = (lo + mid) / 2;
                if (m == lo) break;
                hi = mid;
                mid = m;
            } else {
                const int32_t m = (mid + hi) / 2;
                lo = mid;
                if (m == mid) break;
                mid = m;
            }
        }
    }
    if (Holds(lo, frame)) return m_keyframes[size_t(lo)];
    if (frame == sequenceLength && lo == count - 1) {
        bool open;
        const float end = WindowEnd(lo, &open);
        if (!open && end == sequenceLength) return m_keyframes[size_t(lo)];
    }
    return nullptr;
}

CSequenceBaseTrack::~CSequenceBaseTrack() {
    delete m_pKeyframes;
    delete m_pChildren;
    // Siblings one by one: a long list must not recurse through the stack.
    CSequenceBaseTrack* next = m_pNext;
    m_pNext = nullptr;
    while (next) {
        CSequenceBaseTrack* after = next->m_pNext;
        next->m_pNext = nullptr;
        delete next;
        next = after;
    }
}

CSequenceBaseTrack* CSequenceBaseTrack::AddChild(CSequenceBaseTrack* child) {
    CSequenceBaseTrack** at = &m_pChildren;
    while (*at) at = &(*at)->m_pNext;
    *at = child;
    return child;
}

CKeyFrameStoreBase* CSequenceBaseTrack::Keys() {
    if (!m_pKeyframes) m_pKeyframes = new CKeyFrameStoreBase();
    return m_pKeyframes;
}

CSequenceBaseTrack* Sequence_AddTrack(CSequence* sequence, CSequenceBaseTrack* track) {
    CSequenceBaseTrack** at = &sequence->m_pTracks;
    while (*at) at = &(*at)->m_pNext;
    *at = track;
    return track;
}

TrackEvalNode::~TrackEvalNode() {
    delete m_pChildren;
    TrackEvalNode* next = m_pNext;
    m_pNext = nullptr;
    while (next) {
        TrackEvalNode* after = next->m_pNext;
        next->m_pNext = nullptr;
        delete next;
        next = after;
    }
}

TrackEvalNode* TrackEvalNode::AddChild(TrackEvalNode* child) {
    TrackEvalNode** at = &m_pChildren;
    while (*at) at = &(*at)->m_pNext;
    *at = child;
    return child;
}

void HandleSequenceWrapping(const CSequence* sequence, float* head, float* direction, bool* wrapped, bool* finished) {
    if (wrapped) *wrapped = false;
    if (finished) *finished = false;
    if (!sequence || !head) return;
    const float length = sequence->m_length;
    if (!(length > 0)) {
        *head = 0;
        return;
    }
    float h = *head;
    if (std::isnan(h)) h = 0;
    switch (sequence->m_loopmode) {
        case 1:  // wrap
            if (h < 0 || h >= length) {
                h = std::fmod(h, length);
                if (h < 0) h += length;
                if (wrapped) *wrapped = true;
            }
            break;
        case 2: {  // ping-pong: reflect at either end, turning the direction each time
            const float period = 2 * length;
            if (h < 0 || h > length) {
                float p = std::fmod(h, period);
                if (p < 0) p += period;
                // An odd number of reflections turns the direction.
                const double turns = std::floor(double(h) / double(length));
                const bool odd = std::fmod(std::fabs(turns), 2.0) == 1.0;
                h = p > length ? period - p : p;
                if (odd && direction) *direction = -*direction;
                if (wrapped) *wrapped = true;
            }
            break;
        }
        default:  // clamp
            if (h < 0) {
                h = 0;
                if (finished) *finished = true;
            } else if (h > length) {
                h = length;
                if (finished) *finished = true;
            }
            break;
    }
    *head = h;
}
