// Tracks, keyframes and their lookup by frame, evaluation nodes, and the
// playback rule that brings a head position into a sequence's range.
#include "runtime/sequences/SequenceTracks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>

#include "runtime/audio/AudioStructs.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sequences/SequenceScript.h"

// The keyframe owns the keys in its channels, unused ones included, and deletes them here. A key
// that must outlive it has to be taken out first, through TakeKey, PutChannel or ReplaceChannels.
Keyframe::~Keyframe() {
    Sequence_ForgetKeyframeFace(this);
    for (Channel& c : m_channels) delete c.key;
}

// Appends without looking for a key already on the channel and without signalling a change;
// PutChannel does both around this call. A null key still gets a channel entry, which is why
// readers of the channels test the key.
void Keyframe::AddKey(int32_t channel, CTrackKey* key) {
    m_channels.push_back({channel, key, 1});
    if (key) key->m_pKeyframe = this;
}

// Hands the key back to the caller, who then owns it. Erasing shifts the later channels down, so
// references into m_channels do not survive a successful call.
bool Keyframe::TakeKey(CTrackKey* key) {
    for (size_t i = 0; i < m_channels.size(); ++i)
        if (m_channels[i].uses > 0 && m_channels[i].key == key) {
            m_channels.erase(m_channels.begin() + ptrdiff_t(i));
            key->m_pKeyframe = nullptr;
            SignalChange();
            return true;
        }
    return false;
}

// Puts the key on the channel and returns the key it displaced, now the caller's to delete, or
// null when the channel was free. With A on channel 0 and B on 1, putting B on 0 first takes B off
// 1, then overwrites A's slot and returns A, leaving B on 0 alone.
CTrackKey* Keyframe::PutChannel(int32_t channel, CTrackKey* key) {
    if (!key) return nullptr;
    // The key has to leave its former keyframe first, or both would delete it in their
    // destructors.
    if (key->m_pKeyframe && key->m_pKeyframe != this) key->m_pKeyframe->TakeKey(key);
    for (Channel& c : m_channels)
        if (c.uses > 0 && c.channel == channel) {
            CTrackKey* old = c.key;
            // The key is already in place: nothing is displaced and no change is signalled.
            if (old == key) return nullptr;
            TakeKey(key);  // held here under another channel
            // The slot may have moved when the key left it.
            for (Channel& d : m_channels)
                if (d.uses > 0 && d.key == old) {
                    d.key = key;
                    break;
                }
            old->m_pKeyframe = nullptr;
            key->m_pKeyframe = this;
            SignalChange();
            return old;
        }
    TakeKey(key);
    AddKey(channel, key);
    SignalChange();
    return nullptr;
}

// Makes the given keys the whole content of the keyframe, each on the channel it names itself, and
// returns the keys that were held and no longer are, for the caller to own. For two keys of one
// channel the later wins: A on 0, B on 1 and C on 0 leave C on 0 and B on 1.
std::vector<CTrackKey*> Keyframe::ReplaceChannels(const std::vector<CTrackKey*>& keys) {
    Channels next;
    for (CTrackKey* key : keys) {
        if (!key) continue;
        bool placed = false;
        for (Channel& c : next)
            if (c.key == key || c.channel == key->m_channel) {
                c = {key->m_channel, key, 1};
                placed = true;
                break;
            }
        if (!placed) next.push_back({key->m_channel, key, 1});
    }
    auto held = [&next](const CTrackKey* key) {
        for (const Channel& c : next)
            if (c.key == key) return true;
        return false;
    };
    std::vector<CTrackKey*> dropped;
    // The old channels are compared with the finished new list before they are overwritten, since
    // afterwards nothing here would point to the keys that fell out.
    for (const Channel& c : m_channels)
        if (c.uses > 0 && c.key && !held(c.key)) {
            c.key->m_pKeyframe = nullptr;
            dropped.push_back(c.key);
        }
    // Keys given that another keyframe held leave it; those given but
    // displaced by a later key of their channel stay where they were.
    for (const Channel& c : next)
        if (c.key->m_pKeyframe && c.key->m_pKeyframe != this) c.key->m_pKeyframe->TakeKey(c.key);
    m_channels = std::move(next);
    for (const Channel& c : m_channels) c.key->m_pKeyframe = this;
    SignalChange();
    return dropped;
}

// First means first in storage order, not the lowest channel number. Null comes back when no
// channel is in use, or when the first one in use has a null key.
CTrackKey* Keyframe::FirstKey() const {
    for (const Channel& c : m_channels)
        if (c.uses > 0) return c.key;
    return nullptr;
}

// Raises the keyframe's stamp to the newest one found among its keys and the curves they refer to.
// Taking the maximum means the stamp cannot move back when a source carries an older one.
void Keyframe::UpdateDirtiness() {
    const int32_t since = changeIndex;
    auto pull = [&](CSeqChangeStamps* source) {
        if (source && source->IsDirty(since)) changeIndex = std::max(changeIndex, source->changeIndex);
    };
    for (const Channel& c : m_channels) {
        if (c.uses <= 0 || !c.key) continue;
        // A key that may name a curve changes with it, embedded or in the
        // table, and with its own value too: a script storing a new value or
        // colour must reach the track's cached points as a moved curve point
        // does.
        pull(c.key);
        // The cast relies on TakesDirtinessFromCurve being true just for keys derived from
        // CCurveReferenceKey. Curve() may give null, which pull ignores.
        if (c.key->TakesDirtinessFromCurve()) pull(static_cast<CCurveReferenceKey*>(c.key)->Curve());
    }
}

// The store owns its keyframes. Take, PutAt and ReplaceAll clear the store pointer of what they
// remove and leave its deletion to the caller.
CKeyFrameStoreBase::~CKeyFrameStoreBase() {
    Sequence_ForgetStoreFace(this);
    for (Keyframe* k : m_keyframes) delete k;
}

// Gives the place that keeps the keyframes in ascending order of time, which the halving searches
// below depend on. With keys at 0, 10 and 20, a key of 15 goes to index 2 and one of 25 to index
// 3, the end.
int32_t CKeyFrameStoreBase::InsertionIndex(float key) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (m_keyframes[size_t(i)]->m_key > key) return i;
    return Count();
}

// Links the keyframe in at an index the caller has worked out; order and duplicate times are not
// checked here. The capacity is counted by the store itself and grows 0, 1, 2, 4, 8.
void CKeyFrameStoreBase::Insert(int32_t at, Keyframe* k) {
    if (Count() >= m_capacity) {
        m_capacity = m_capacity == 0 ? 1 : m_capacity * 2;
        m_keyframes.reserve(size_t(m_capacity));
    }
    m_keyframes.insert(m_keyframes.begin() + at, k);
    k->m_pStore = this;
    k->SignalChange();
    SignalChange();
}

// Builds a keyframe from the channels and inserts it in order. When a keyframe already stands at
// exactly this time it returns false before touching the channels, so the caller still owns their
// keys; on success the list comes back empty and the keys belong to the new keyframe.
bool CKeyFrameStoreBase::AddKeyframeCommon(float key, float length, bool stretch, bool disabled,
                                           Keyframe::Channels& channels) {
    for (const Keyframe* k : m_keyframes)
        if (k->m_key == key) return false;
    auto* k = new Keyframe();
    k->m_key = key;
    k->m_length = length;
    k->m_stretch = stretch;
    k->m_disabled = disabled;
    k->m_channels = std::move(channels);
    channels.clear();
    for (const Keyframe::Channel& c : k->m_channels)
        if (c.key) c.key->m_pKeyframe = k;
    Insert(InsertionIndex(key), k);
    return true;
}

// Returns null when the time is taken, and the keyframe then stays the caller's. It does not
// remove the keyframe from another store, so it must be free when it comes here.
Keyframe* CKeyFrameStoreBase::Add(Keyframe* k) {
    for (const Keyframe* other : m_keyframes)
        if (other->m_key == k->m_key) return nullptr;
    Insert(InsertionIndex(k->m_key), k);
    return k;
}

namespace {

// Doubling stops at 2^30, since one more step would overflow int32_t. 5 gives 8, 8 gives 8, and 0
// or less gives 1.
int32_t PowerOfTwoAtLeast(int32_t n) {
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p *= 2;
    return p;
}

}  // namespace

// Unlinks the keyframe without deleting it; the caller owns it from here on. False means it was
// not in this store and nothing changed.
bool CKeyFrameStoreBase::Take(Keyframe* k) {
    auto it = std::find(m_keyframes.begin(), m_keyframes.end(), k);
    if (it == m_keyframes.end()) return false;
    m_keyframes.erase(it);
    k->m_pStore = nullptr;
    SignalChange();
    return true;
}

// Overwrites the keyframe at an index, or appends when the index equals the count, and returns the
// one displaced for the caller to own. Null comes back both for a refused call and for an append.
// Times are not compared, so the caller has to keep the ascending order the searches need.
Keyframe* CKeyFrameStoreBase::PutAt(int32_t index, Keyframe* k) {
    if (!k || index < 0 || index > Count()) return nullptr;
    if (At(index) == k) return nullptr;
    if (k->m_pStore) k->m_pStore->Take(k);
    // When the keyframe came from this same store, taking it out made the list one shorter. With
    // A, B and C held, putting A at 3 leaves B and C, so the index drops to 2 and A is appended.
    index = std::min(index, Count());
    if (index + 1 > m_capacity) m_capacity = PowerOfTwoAtLeast(index + 1);
    Keyframe* dropped = nullptr;
    if (index < Count()) {
        dropped = m_keyframes[size_t(index)];
        dropped->m_pStore = nullptr;
        m_keyframes[size_t(index)] = k;
    } else {
        m_keyframes.push_back(k);
    }
    k->m_pStore = this;
    SignalChange();
    return dropped;
}

// Makes the list the store's content and returns the keyframes it held that are not kept. Of two
// different keyframes with the same time the first given wins, and the other goes to `refused` if
// the caller passed it. Null entries and repeats of an accepted keyframe are skipped silently.
std::vector<Keyframe*> CKeyFrameStoreBase::ReplaceAll(const std::vector<Keyframe*>& list,
                                                      std::vector<Keyframe*>* refused) {
    std::vector<Keyframe*> wanted;
    for (Keyframe* k : list) {
        if (!k) continue;
        const bool taken = std::any_of(wanted.begin(), wanted.end(),
                                       [k](const Keyframe* w) { return w == k || w->m_key == k->m_key; });
        if (taken) {
            if (refused && std::find(wanted.begin(), wanted.end(), k) == wanted.end()) refused->push_back(k);
            continue;
        }
        wanted.push_back(k);
    }
    // The list may come in any order, but the lookups halve over ascending times.
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const Keyframe* a, const Keyframe* b) { return a->m_key < b->m_key; });
    std::vector<Keyframe*> dropped;
    for (Keyframe* k : m_keyframes)
        if (std::find(wanted.begin(), wanted.end(), k) == wanted.end()) {
            k->m_pStore = nullptr;
            dropped.push_back(k);
        }
    m_keyframes.clear();
    // Keyframes coming from another store are unlinked there first, so that two stores do not both
    // delete them.
    for (Keyframe* k : wanted)
        if (k->m_pStore && k->m_pStore != this) k->m_pStore->Take(k);
    m_keyframes = wanted;
    for (Keyframe* k : m_keyframes) k->m_pStore = this;
    if (Count() > m_capacity) m_capacity = PowerOfTwoAtLeast(Count());
    SignalChange();
    return dropped;
}

int32_t CKeyFrameStoreBase::IndexOf(const Keyframe* k) const {
    for (size_t i = 0; i < m_keyframes.size(); ++i)
        if (m_keyframes[i] == k) return int32_t(i);
    return -1;
}

// Gives the frame at which keyframe i stops. A stretched one runs up to the next keyframe's time
// whatever its own length; the last one, if stretched, has no end and sets `open`. At 10 with
// length 5 and a next key at 30, the end is 15 unstretched and 30 stretched.
float CKeyFrameStoreBase::WindowEnd(int32_t i, bool* open) const {
    const Keyframe* k = m_keyframes[size_t(i)];
    *open = false;
    if (!k->m_stretch) return k->m_key + k->m_length;
    if (i + 1 < Count()) return m_keyframes[size_t(i) + 1]->m_key;
    *open = true;
    return k->m_key + FLT_MAX;
}

// The window includes its start and excludes its end, so where one keyframe ends just as the next
// begins, the shared frame belongs to the later one.
bool CKeyFrameStoreBase::Holds(int32_t i, float frame) const {
    const Keyframe* k = m_keyframes[size_t(i)];
    if (frame < k->m_key) return false;
    bool open;
    const float end = WindowEnd(i, &open);
    return open || frame < end;
}

// Finds the keyframe whose window holds the head, or -1 in a gap. With keys at 0, 10 and 20 of
// length 5, head 12 hits index 1 at once; head 17 moves lo to 1, then hi to 2, and stops with
// keyframe 1 ended at 15, so the answer is -1.
int32_t CKeyFrameStoreBase::GetKeyframeIndexAtFrame(float head, float sequenceLength) const {
    const int32_t count = Count();
    if (count == 0) return -1;
    // Halving search; it may stop one keyframe short, which the test of lo after it covers.
    int32_t lo = 0, hi = count, mid = count / 2;
    if (count > 1) {
        for (;;) {
            if (Holds(mid, head)) return mid;
            if (m_keyframes[size_t(mid)]->m_key > head)
                hi = mid;
            else
                lo = mid;
            mid = (lo + hi) / 2;
            if (mid == lo) break;
        }
    }
    if (Holds(lo, head)) return lo;
    // Window ends are exclusive, so a head resting exactly on the sequence's end would find
    // nothing. The last keyframe is still given there if it ends at that very frame, as with one
    // at 50 of length 10 in a sequence of 60.
    if (head == sequenceLength && lo == count - 1) {
        bool open;
        const float end = WindowEnd(lo, &open);
        if (!open && end == sequenceLength) return lo;
    }
    return -1;
}

// Returns the last index whose key is at or below x, or strictly below x when `strict` is set. If
// no key qualifies it still returns 0, so callers have to check that case. With keys 0, 10 and 20
// and x at 10, the loose search gives 1 and the strict one 0.
int32_t CKeyFrameStoreBase::HalvingSearch(float x, bool strict) const {
    int32_t lo = 0, hi = Count(), mid = Count() / 2;
    while (mid != lo) {
        const float key = m_keyframes[size_t(mid)]->m_key;
        if (strict ? key >= x : key > x)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    }
    return lo;
}

// Tells whether the keyframe's own length ends it before the range starts; `endAtLowCounts`
// decides whether touching the low edge still counts as being in the range.
bool CKeyFrameStoreBase::EndsBefore(const Keyframe* k, float low, bool endAtLowCounts) {
    const float end = k->m_key + k->m_length;
    return end < low || (end == low && !endAtLowCounts);
}

// Finds the run of keyframes touched by a step from one head position to another. The outputs are
// written just on success. A forward step from 8 to 10 leaves out a keyframe starting at 10, which
// the next step from 10 picks up; backwards, it is a keyframe ending on the low edge that waits
// for the next step.
bool CKeyFrameStoreBase::GetKeyframeIndexRange(float from, float to, int32_t& first, int32_t& last, float direction,
                                               bool inclusiveEnds, float sequenceLength) const {
    const int32_t count = Count();
    if (count == 0) return false;
    const float low = std::min(from, to), high = std::max(from, to);
    // Which boundary touches count: see the header.
    bool endAtLowCounts, keyAtHighCounts;
    if (direction > 0) {
        endAtLowCounts = true;
        keyAtHighCounts = inclusiveEnds && high == sequenceLength;
    } else {
        keyAtHighCounts = true;
        endAtLowCounts = inclusiveEnds && low == 0;
    }
    const float firstKey = m_keyframes.front()->m_key;
    if (firstKey > high || (firstKey == high && !keyAtHighCounts)) return false;
    const Keyframe* lastFrame = m_keyframes.back();
    if (!lastFrame->m_stretch && EndsBefore(lastFrame, low, endAtLowCounts)) return false;

    // Starts at the last keyframe at or before the low edge and steps over it if it has already
    // ended. For keys at 0 and 10 of length 5 and a step from 6 to 8, start becomes 1 while end is
    // 0, so the step lies in a gap and touches nothing.
    int32_t start = HalvingSearch(low, false);
    if (EndsBefore(m_keyframes[size_t(start)], low, endAtLowCounts)) ++start;
    const int32_t end = HalvingSearch(high, !keyAtHighCounts);
    if (end < start) return false;
    // The indices follow the travel: on a backward step `first` is the higher one, and the caller
    // counts down to `last`.
    if (from > to) {
        first = end;
        last = start;
    } else {
        first = start;
        last = end;
    }
    return true;
}

// Splits a step that wraps or reflects into two straight ranges, pair 0 up to the end that was
// reached and pair 1 from there on. A pair that touches no keyframe stays at -1, and the result
// tells whether either of them hit.
bool CKeyFrameStoreBase::GetKeyframeIndexRanges(int32_t playbackMode, float reflectionScale, float sequenceLength,
                                                float from, float to, float direction, int32_t* firsts, int32_t* lasts,
                                                bool inclusiveEnds, bool wrapped) const {
    firsts[0] = firsts[1] = lasts[0] = lasts[1] = -1;
    const float length = sequenceLength;
    bool touched0 = false, touched1 = false;
    auto range = [&](int32_t pair, float a, float b, float d, bool e, float n) {
        const bool hit = GetKeyframeIndexRange(a, b, firsts[pair], lasts[pair], d, e, n);
        (pair == 0 ? touched0 : touched1) = hit;
    };
    switch (playbackMode) {
        case kPlayOnce:
            range(0, from, to, direction, inclusiveEnds, length);
            break;
        case kPlayLoop:
            // In a sequence of 60, a forward step from 58 to 2 becomes 58 to 60 and then 0 to 2.
            // `wrapped` forces the split even when the new position is past the old one, as after
            // a step of more than a whole length.
            if (direction > 0) {
                if (from <= to && !wrapped) {
                    range(0, from, to, direction, inclusiveEnds, length);
                } else {
                    // Past the end and on from 0.
                    if (!(inclusiveEnds && from == length)) range(0, from, length, direction, inclusiveEnds, length);
                    range(1, 0, to, direction, inclusiveEnds, length);
                }
            } else {
                if (to <= from && !wrapped) {
                    range(0, from, to, direction, inclusiveEnds, length);
                } else {
                    // With inclusive ends, a step that starts on the end itself has no first leg
                    // left to report.
                    if (!(inclusiveEnds && from == 0)) range(0, from, 0, direction, inclusiveEnds, length);
                    range(1, length, to, direction, inclusiveEnds, length);
                }
            }
            break;
        case kPlayPingPong: {
            // A step shorter than nearly a whole one in the direction of travel
            // can only come from a reflection.
            const float threshold = reflectionScale > 0 ? (1.0f / reflectionScale) * 0.99f : 0.0f;
            // `direction` is the one after the reflection, so the first leg runs against it. With
            // a scale of 1 the threshold is 0.99: a head at 0.4 moving back by 1 reflects to 0.6,
            // a gain of 0.2 in the new direction, and the step is split into 0.4 to 0 and 0 to
            // 0.6.
            if (direction > 0) {
                if (to < from || to - from < threshold || wrapped) {
                    if (!(inclusiveEnds && from <= 0)) range(0, from, 0, -direction, false, -1);
                    range(1, 0, to, direction, inclusiveEnds, length);
                } else {
                    range(0, from, to, direction, false, -1);
                }
            } else {
                if (from < to || from - to < threshold || wrapped) {
                    if (!(inclusiveEnds && length <= from)) range(0, from, length, -direction, false, -1);
                    range(1, length, to, direction, inclusiveEnds, length);
                } else {
                    range(0, from, to, direction, false, -1);
                }
            }
            break;
        }
        default:
            return false;
    }
    return touched0 || touched1;
}

void CKeyFrameStoreBase::UpdateDirtiness() {
    const int32_t since = changeIndex;
    for (Keyframe* k : m_keyframes)
        if (k->IsDirty(since)) changeIndex = std::max(changeIndex, k->changeIndex);
}

namespace {

int32_t g_CurrTrackID = 0;
// Finds live tracks by id and does not own them: the constructor adds a track and the destructor
// removes it. As a local static the map is built at first use, so it exists even for a track
// constructed during static initialisation.
std::unordered_map<int32_t, CSequenceBaseTrack*>& TrackMap() {
    static std::unordered_map<int32_t, CSequenceBaseTrack*> map;
    return map;
}

}  // namespace

namespace {

// Empties every slot of the bus that holds the effect.
void ClearEffectFromBus(AudioBusStruct* bus, const AudioEffectStruct* effect) {
    if (!bus || !effect) return;
    for (int32_t slot = 0; slot < kAudioBusEffectSlots; ++slot)
        if (bus->GetEffect(slot) == effect) bus->SetEffect(slot, nullptr);
}

}  // namespace

const char* const kPushEffectError =
    "Failed to push effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n";
const char* const kAssignEffectError =
    "Failed to assign effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n";

int32_t GetTrackID() { return g_CurrTrackID++; }

CSequenceBaseTrack* Sequence_FindTrack(int32_t trackID) {
    const auto it = TrackMap().find(trackID);
    return it == TrackMap().end() ? nullptr : it->second;
}

CSequenceBaseTrack::CSequenceBaseTrack(int32_t type) : m_trackID(GetTrackID()), m_type(type) {
    TrackMap()[m_trackID] = this;
}

// Deletes the track with everything under it and also the siblings after it. To delete one track
// alone, call Detach first, which clears m_pNext and removes the parent's pointer to it as well.
CSequenceBaseTrack::~CSequenceBaseTrack() {
    TrackMap().erase(m_trackID);
    Sequence_ForgetTrackFace(this);
    // The curves the track brought go with it (unless the table let them go first).
    for (CAnimCurve* curve : m_curves)
        if (g_AnimCurveManager.IsLiveCurve(curve)) g_AnimCurveManager.FreeCurve(curve);
    for (TrackTag* tag : m_tags) delete tag;
    if (m_pBus) {
        RemoveGlobalObject(m_pBus);
        // With the garbage collector on, dropping the global root is enough and the collector
        // frees the bus; otherwise it must be freed here.
        if (!g_fGarbageCollection) ZVObjectBase::Free(m_pBus, true);
        // Cleared before the children are deleted: an effect child's destructor looks at its
        // parent's m_pBus and must find null there, not the bus just released.
        m_pBus = nullptr;
    }
    ZVStrFree(m_pName);
    delete m_pKeyframes;
    delete m_pChildren;
    // An audio-effect track's effect goes with it, out of the bus that held it.
    if (m_pEffect) {
        // The effect leaves the parent's bus before it is released, so the bus does not keep a
        // pointer to it.
        if (m_pParentTrack) ClearEffectFromBus(m_pParentTrack->m_pBus, m_pEffect);
        if (const auto release = GetSequenceAudioEffectHooks().releaseEffect) release(m_pEffect);
        m_pEffect = nullptr;
    }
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

void CSequenceBaseTrack::SetName(const char* name) {
    ZVStrFree(m_pName);
    m_pName = name ? ZVStrDup(name) : nullptr;
}

// Takes ownership of the tag. A tag of the same type already on the track is deleted first, so a
// track holds one tag per type.
void CSequenceBaseTrack::SetTag(TrackTag* tag) {
    if (!tag) return;
    RemoveTag(tag->tagType);
    m_tags.push_back(tag);
}

TrackTag* CSequenceBaseTrack::GetTag(int32_t type) const {
    for (TrackTag* tag : m_tags)
        if (tag->tagType == type) return tag;
    return nullptr;
}

void CSequenceBaseTrack::RemoveTag(int32_t type) {
    for (size_t i = 0; i < m_tags.size(); ++i)
        if (m_tags[i]->tagType == type) {
            delete m_tags[i];
            m_tags.erase(m_tags.begin() + ptrdiff_t(i));
            return;
        }
}

namespace {

// Puts a tag of the kind on the track (when missing) or takes it off.
void SetTagPresent(CSequenceBaseTrack& track, int32_t kind, bool present) {
    if (!present) {
        track.RemoveTag(kind);
        return;
    }
    if (track.GetTag(kind)) return;
    if (kind == SEQ_TAG_INVISIBLE)
        track.SetTag(new TagInvisible());
    else
        track.SetTag(new TagDisable());
}

}  // namespace

// The flag and the tag say the same thing twice and have to change together, so code should go
// through this setter; setEnabled works alike.
void CSequenceBaseTrack::setVisible(bool visible) {
    m_visible = visible;
    SetTagPresent(*this, SEQ_TAG_INVISIBLE, !visible);
}

void CSequenceBaseTrack::setEnabled(bool enabled) {
    m_enabled = enabled;
    SetTagPresent(*this, SEQ_TAG_DISABLE, !enabled);
}

// The link stores the target's id and caches its pointer. The id is looked up again on each call:
// once the target is destroyed the lookup gives null, the cached pointer no longer matches and is
// dropped. A target not found yet is retried on the next call.
CSequenceBaseTrack* CSequenceBaseTrack::getLinkedTrack() const {
    auto* link = static_cast<TagLink*>(GetTag(SEQ_TAG_LINK));
    if (!link) return nullptr;
    // A target destroyed since it was found must not be followed.
    if (link->target && Sequence_FindTrack(link->targetID) != link->target) link->target = nullptr;
    if (!link->target) link->target = Sequence_FindTrack(link->targetID);
    return link->target;
}

// Follows links to the last track of this type and returns this track itself when there is none,
// so the result is not null. With A linked to B and B back to A, the walk from A stops at B; a
// loop further along that misses A is ended by the step count.
CSequenceBaseTrack* CSequenceBaseTrack::GetLinkedEnd() const {
    const CSequenceBaseTrack* track = this;
    // A chain can hold at most every live track once; a longer walk loops.
    size_t steps = TrackMap().size();
    while (steps-- > 0) {
        const CSequenceBaseTrack* next = track->getLinkedTrack();
        // Keys are read as the kind of the track playing them: a link to a
        // track of another type is not followed.
        if (!next || next == this || next->m_type != m_type) break;
        track = next;
    }
    return const_cast<CSequenceBaseTrack*>(track);
}

CKeyFrameStoreBase* CSequenceBaseTrack::GetLinkedKeyframes() const { return GetLinkedEnd()->m_pKeyframes; }

int32_t CSequenceBaseTrack::getKeyframeCount() const {
    const CKeyFrameStoreBase* store = GetLinkedKeyframes();
    return store ? store->Count() : 0;
}

// Must be called again after a rename, as SetName leaves m_builtinName alone and
// GetRemappedParameter matches by it.
void CSequenceBaseTrack::AssignBuiltinTrackName() { m_builtinName = BuiltinTrackKindFromName(m_pName); }

// Looks through the direct children and gives the first whose built-in name matches; the second
// argument is not used.
CSequenceBaseTrack* CSequenceBaseTrack::GetRemappedParameter(int32_t kind, int32_t) const {
    for (CSequenceBaseTrack* child = m_pChildren; child; child = child->m_pNext)
        if (child->m_builtinName == kind) return child;
    return nullptr;
}

CAnimCurve* CSequenceBaseTrack::GetCurve(int32_t id) const {
    for (CAnimCurve* curve : m_curves)
        if (curve && curve->id == id) return curve;
    return nullptr;
}

// Unlinks a direct child without deleting it, so the caller owns it afterwards. A track with
// another parent is left alone.
void CSequenceBaseTrack::RemoveTrack(CSequenceBaseTrack* track) {
    if (track && track->m_pParentTrack == this) track->Detach();
}

// Makes the bus on first need and returns the same one afterwards. With the garbage collector on
// it is registered as a global root, which the destructor takes away again. The result is null if
// no bus could be created.
AudioBusStruct* CSequenceBaseTrack::InstantiateBus() {
    if (!m_pBus) {
        m_pBus = Audio_BusCreate();
        if (m_pBus && g_fGarbageCollection) AddGlobalObject(m_pBus);
    }
    return m_pBus;
}

// Slots are filled from the highest down, the same order UpdateBusLayout uses. When the bus is
// full an error is raised and the effect is not stored.
void CSequenceBaseTrack::PushEffectStruct(AudioEffectStruct* effect) {
    AudioBusStruct* bus = InstantiateBus();
    if (!bus) return;
    for (int32_t slot = kAudioBusEffectSlots - 1; slot >= 0; --slot)
        if (!bus->GetEffect(slot)) {
            bus->SetEffect(slot, effect);
            return;
        }
    ZVError(kPushEffectError, int(kAudioBusEffectSlots));
}

// Lays the effects of the child tracks out on the bus in list order, the first in the highest
// slot. No bus is created for a track without effect children.
void CSequenceBaseTrack::UpdateBusLayout() {
    int32_t slot = kAudioBusEffectSlots - 1;
    for (const CSequenceBaseTrack* child = m_pChildren; child; child = child->m_pNext) {
        if (child->m_type != SEQ_TRACK_AUDIOEFFECT || !child->m_pEffect) continue;
        AudioBusStruct* bus = InstantiateBus();
        if (!bus) return;
        if (slot < 0) {
            ZVError(kAssignEffectError, int(kAudioBusEffectSlots));
            return;
        }
        // Slots that already hold the right effect are left untouched.
        if (bus->GetEffect(slot) != child->m_pEffect) bus->SetEffect(slot, child->m_pEffect);
        --slot;
    }
    if (!m_pBus) return;
    // The slots below the last effect are emptied, so effects of children that have gone or moved
    // up do not linger.
    for (; slot >= 0; --slot)
        if (m_pBus->GetEffect(slot)) m_pBus->SetEffect(slot, nullptr);
}

CKeyFrameStoreBase* CSequenceBaseTrack::Keys() {
    if (!m_pKeyframes) m_pKeyframes = new CKeyFrameStoreBase();
    return m_pKeyframes;
}

namespace {

// Gives the address of the head pointer, which lets the list code treat the head like any other
// link. The sequence comes first if both are given; null means the track is in no list.
CSequenceBaseTrack** ListOf(CSequence* sequence, CSequenceBaseTrack* track) {
    if (sequence) return &sequence->m_pTracks;
    if (track) return &track->m_pChildren;
    return nullptr;
}

void SetOwner(CSequenceBaseTrack* track, CSequence* sequence, CSequenceBaseTrack* parent) {
    track->m_pParentSequence = sequence;
    track->m_pParentTrack = parent;
}

// Detaching first keeps a track in one list at a time and also lets it be moved within its own
// list. Callers pass either a sequence or a parent, since the list pointer is not tested here.
CSequenceBaseTrack* AddToList(CSequence* sequence, CSequenceBaseTrack* parent, CSequenceBaseTrack* track, bool atBack) {
    if (!track) return nullptr;
    track->Detach();
    CSequenceBaseTrack** list = ListOf(sequence, parent);
    if (atBack) {
        while (*list) list = &(*list)->m_pNext;
        *list = track;
    } else {
        track->m_pNext = *list;
        *list = track;
    }
    SetOwner(track, sequence, parent);
    return track;
}

// Puts the track in place of the one at the position and returns the old one, unlinked and owned
// by the caller. A position past the end is refused before anything moves. For A, B, C and C
// placed at 0, the list becomes C, B and A is returned.
CSequenceBaseTrack* ReplaceInList(CSequence* sequence, CSequenceBaseTrack* parent, CSequenceBaseTrack* track,
                                  int32_t position) {
    if (!track || position < 0) return nullptr;
    CSequenceBaseTrack** at = ListOf(sequence, parent);
    for (int32_t i = 0; *at && i < position; ++i) at = &(*at)->m_pNext;
    CSequenceBaseTrack* old = *at;
    if (!old || old == track) return nullptr;
    track->Detach();
    // Detaching may have moved the list's links: find the old track again.
    at = ListOf(sequence, parent);
    while (*at != old) at = &(*at)->m_pNext;
    track->m_pNext = old->m_pNext;
    *at = track;
    SetOwner(track, sequence, parent);
    old->m_pNext = nullptr;
    SetOwner(old, nullptr, nullptr);
    return old;
}

}  // namespace

// Takes the track out of its list and leaves it free, without deleting it. The bus has to be
// cleared before SetOwner, which wipes the parent pointer it is reached through.
void CSequenceBaseTrack::Detach() {
    // An effect track that leaves its audio track leaves that track's bus.
    if (m_pEffect && m_pParentTrack) ClearEffectFromBus(m_pParentTrack->m_pBus, m_pEffect);
    CSequenceBaseTrack** at = ListOf(m_pParentSequence, m_pParentTrack);
    if (at) {
        while (*at && *at != this) at = &(*at)->m_pNext;
        if (*at == this) *at = m_pNext;
    }
    m_pNext = nullptr;
    SetOwner(this, nullptr, nullptr);
}

// True for the track itself too, which is how AddTrack and ReplaceTrack refuse both a track under
// itself and one of its own ancestors.
bool CSequenceBaseTrack::IsWithin(const CSequenceBaseTrack* track) const {
    for (const CSequenceBaseTrack* t = this; t; t = t->m_pParentTrack)
        if (t == track) return true;
    return false;
}

CSequenceBaseTrack* CSequenceBaseTrack::AddTrack(CSequenceBaseTrack* track, bool atBack) {
    // A track taken under itself would own itself.
    return track && !IsWithin(track) ? AddToList(nullptr, this, track, atBack) : nullptr;
}

CSequenceBaseTrack* CSequenceBaseTrack::ReplaceTrack(CSequenceBaseTrack* track, int32_t position) {
    return track && !IsWithin(track) ? ReplaceInList(nullptr, this, track, position) : nullptr;
}

// A null sequence is refused before the track is detached, so the track stays where it was.
CSequenceBaseTrack* Sequence_AddTrack(CSequence* sequence, CSequenceBaseTrack* track, bool atBack) {
    return sequence ? AddToList(sequence, nullptr, track, atBack) : nullptr;
}

CSequenceBaseTrack* Sequence_ReplaceTrack(CSequence* sequence, CSequenceBaseTrack* track, int32_t position) {
    return sequence ? ReplaceInList(sequence, nullptr, track, position) : nullptr;
}

// Frees the children and the siblings that follow. Each sibling is cut from its successor before
// deletion, so a long list is freed in a loop instead of by nested destructor calls.
TrackEvalNode::~TrackEvalNode() {
    Sequence_ForgetEvalNodeFace(this);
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

// Appends at the end, so children keep the order they were added in, and takes ownership. A null
// child leaves the list as it was.
TrackEvalNode* TrackEvalNode::AddChild(TrackEvalNode* child) {
    TrackEvalNode** at = &m_pChildren;
    while (*at) at = &(*at)->m_pNext;
    *at = child;
    if (child) child->m_pParent = this;
    return child;
}

// Brings the head back into the sequence's range by its loop mode and writes the result to the
// pointers given. `finished` is reset on entry, but `wrapped` is only ever set, so the caller has
// to clear it beforehand. Without a direction pointer the travel counts as forward.
void HandleSequenceWrapping(const CSequence* sequence, float* head, float* direction, bool* wrapped, bool* finished) {
    if (finished) *finished = false;
    if (!sequence || !head) return;
    const float length = sequence->m_length;
    // With no length a loop or a ping-pong has nothing to wrap into: the head
    // stays. A one-shot still ends: its head is held at the length and it
    // finishes, below.
    if (!(length > 0) && sequence->m_loopmode != CKeyFrameStoreBase::kPlayOnce) return;
    float h = *head;
    // A NaN would fail every range test below and stay in the head for good.
    if (std::isnan(h)) h = 0;
    const float dir = direction ? *direction : 1.0f;
    auto flag = [](bool* b) {
        if (b) *b = true;
    };
    switch (sequence->m_loopmode) {
        case CKeyFrameStoreBase::kPlayLoop:
            // The length itself already counts as outside, so a head exactly on it wraps.
            if (h < 0 || h >= length) {
                h = fwrap(h, length);
                flag(wrapped);
            }
            break;
        case CKeyFrameStoreBase::kPlayPingPong:
            // The number of whole lengths passed decides the direction
            // outright: odd runs back from the end, even runs on from 0.
            if (h < 0 || h >= length) {
                // With a length of 60, a head of 70 has passed one length with 10 left over, so it
                // lands on 50 running backwards; 130 has passed two and lands on 10 running
                // forwards. A head of -5 is mirrored to 5 and runs forwards.
                if (h < 0) h = -h;
                // Worked out in double, so that rounding a float quotient up to a whole number
                // does not flip odd and even.
                const double passes = std::trunc(double(h) / double(length));
                const float r = fwrap(h, length);
                const bool odd = std::fmod(passes, 2.0) == 1.0;
                h = odd ? length - r : r;
                if (direction) *direction = odd ? -1.0f : 1.0f;
                flag(wrapped);
            }
            break;
        case CKeyFrameStoreBase::kPlayOnce:
            // Reaching an end finishes only when moving towards it.
            if (h <= 0) {
                h = 0;
                if (dir < 0) {
                    flag(finished);
                    flag(wrapped);
                }
            } else if (h >= length) {
                // The head is held at the end whichever way it moves, but a head set there and
                // moving backwards goes on playing.
                h = length;
                if (dir > 0) {
                    flag(finished);
                    flag(wrapped);
                }
            }
            break;
        default:
            break;
    }
    *head = h;
}
