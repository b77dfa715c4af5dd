// Cached points of parameter tracks and their lookups, the audio-effect
// parameter mapping, sprite-frames lookup and clip-mask part replacement.
#include "runtime/sequences/SequenceParameterTracks.h"

#include <algorithm>
#include <cmath>

#include "runtime/audio/AudioStructs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"

// Turns the keyframes of a sequence track into values at a head position. Lookups come in through
// getValue or getCachedChannelVal, which first ask NeedsRebuild whether the channel's cached
// points are stale; RebuildSlots then refills them through the virtual UpdateCachedPoints, and a
// search over the sorted points gives the value. Colour tracks join four channel lookups into one
// packed colour, and audio-effect tracks add the parameter's default and whole-number rule.
// Sprite-frames tracks search their keyframes directly, with no cache. The slots, the store's
// change stamp and the global change counter are the shared state that decides when points are
// rebuilt.
const char* const kMissingAnimCurveText = "Could not find anim curve.\n";
const char* const kUnsupportedAudioEffectError = "Unsupported audio effect track type";

namespace {

constexpr float kColourScale = 255.0f;
constexpr uint32_t kByteMax = 0xFF;

// Starts with null hooks, so createEffect and describeParam are tested before each call.
SequenceAudioEffectHooks g_AudioEffectHooks;

// The key data a keyframe holds for the channel, or null.
CTrackKey* KeyForChannel(const Keyframe* k, int32_t channel) {
    // An entry whose use count is zero is passed over even when its channel number matches.
    for (const Keyframe::Channel& c : k->m_channels)
        if (c.uses > 0 && c.channel == channel) return c.key;
    return nullptr;
}

bool NamesCurve(const CCurveReferenceKey* key) { return key->m_curveEmbedded || key->m_curveId != -1; }

// The value at the head over points in x order (binary search for the last
// point at or before the head); `interpolate` decides between the segment's
// first value and the straight line to the next point.
float Lookup(const std::vector<CachedPoint>& p, float h, bool interpolate, bool* interpolated) {
    *interpolated = false;
    // The list must not be empty, since p[0] is read unchecked, and must be in x order. Outside
    // the points the nearest end's value holds.
    const int32_t n = int32_t(p.size());
    if (p[0].x > h) return p[0].value;
    if (h > p[size_t(n) - 1].x) return p[size_t(n) - 1].value;
    int32_t lo = 0, hi = n, mid = n / 2;
    // Keeps p[lo].x at or before the head and hi either past the head or at n. For x = 0, 10, 20
    // and head 10: mid 1 moves lo to 1, mid 2 moves hi to 2, and mid falls back to 1. Of several
    // points at one x the last wins, which lets two points at the same x make a sudden step.
    while (mid != lo) {
        if (p[size_t(mid)].x > h)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    }
    // The last point has no successor to lead to, so a head exactly on it returns here and p[lo +
    // 1] is not read past the end.
    if (lo == n - 1 || !interpolate) return p[size_t(lo)].value;
    const CachedPoint& a = p[size_t(lo)];
    const CachedPoint& b = p[size_t(lo) + 1];
    const float d = b.x - a.x;
    const float t = d > 0 ? (h - a.x) / d : 0;
    *interpolated = true;
    return (1 - t) * a.value + t * b.value;
}

// A colour component from a 0..1 value: truncated toward zero, taken as
// unsigned and limited to 255, so a negative value gives 255.
uint32_t ColourByte(float v) {
    const double scaled = double(v) * kColourScale;
    // Converting a double outside the int32 range is undefined, so such values leave here. The
    // test is written negated so that NaN, which fails both comparisons, also gives 255.
    if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return kByteMax;
    // 0.5 scales to 127.5 and gives 127. -0.01 scales to -2.55, truncates to -2, wraps to a huge
    // unsigned number and is limited to 255; -0.001 truncates to 0 and stays 0.
    return std::min(uint32_t(int32_t(scaled)), kByteMax);
}

// Colour channel c of a packed colour as 0..1: 0 alpha, 1 red, 2 green, 3 blue.
float ColourComponent(uint32_t colour, int32_t channel) {
    // Red sits in the lowest byte and alpha in the highest, the same layout
    // CSequenceColorTrack::getValue packs. For 0x80000040, channel 0 gives 128/255 and channel 1
    // gives 64/255.
    static constexpr int32_t kShift[] = {24, 0, 8, 16};
    if (channel < 0 || channel > 3) return 0;
    return float((colour >> kShift[channel]) & kByteMax) / kColourScale;
}

}  // namespace

void SetSequenceAudioEffectHooks(const SequenceAudioEffectHooks& hooks) { g_AudioEffectHooks = hooks; }
const SequenceAudioEffectHooks& GetSequenceAudioEffectHooks() { return g_AudioEffectHooks; }

// ---- the parameter track ------------------------------------------------------------

const CKeyFrameStoreBase* CSequenceParameterTrack::UsableStore() const {
    // A store with no keyframes counts as no store. The getCachedChannelVal methods don't make
    // this test, so a direct call to them also answers for a disabled track.
    if (GetTag(SEQ_TAG_DISABLE)) return nullptr;
    const CKeyFrameStoreBase* store = m_pKeyframes;
    return store && store->Count() > 0 ? store : nullptr;
}

bool CSequenceParameterTrack::AreKeyframesDirty(int32_t since) {
    return m_pKeyframes ? m_pKeyframes->IsDirty(since) : false;
}

int32_t CSequenceParameterTrack::GetKeyframeChangeIndex() const {
    return m_pKeyframes ? m_pKeyframes->changeIndex : -1;
}

CSequenceParameterTrack::Slot& CSequenceParameterTrack::SlotFor(int32_t channel) {
    // Growing the vector can move every slot, so a Slot reference or points reference taken
    // earlier must not be used after a call that may grow it. The channel must not be negative.
    if (channel >= channelCount()) m_slots.resize(size_t(channel) + 1);
    return m_slots[size_t(channel)];
}

CSequenceParameterTrack::Slot* CSequenceParameterTrack::StartSlot(int32_t channel) {
    if (channel < 0) return nullptr;
    Slot& slot = SlotFor(channel);
    slot.points.clear();
    // Marked before any point is added, so a channel whose keyframes yield nothing counts as built
    // but empty. NeedsRebuild treats an empty slot as stale, so each lookup of it builds again.
    slot.built = true;
    return &slot;
}

const std::vector<CachedPoint>* CSequenceParameterTrack::CachedPoints(int32_t channel) const {
    if (channel < 0 || channel >= channelCount() || !m_slots[size_t(channel)].built) return nullptr;
    return &m_slots[size_t(channel)].points;
}

CachedPoint* CSequenceParameterTrack::AllocNewCachedPoint(int32_t channel) {
    if (channel < 0) return nullptr;
    std::vector<CachedPoint>& points = SlotFor(channel).points;
    points.push_back({0, 0});
    // The pointer holds until the channel's list or the slot vector next grows or is rebuilt. The
    // built flag is left as it was.
    return &points.back();
}

bool CSequenceParameterTrack::NeedsRebuild(int32_t channel) {
    if (channel >= channelCount()) return true;
    const Slot& slot = m_slots[size_t(channel)];
    if (!slot.built || slot.points.empty()) return true;
    // After one lookup has asked at this counter value, the others trust the answer. That works
    // because RebuildSlots refreshes every built slot at once: if channel 0's lookup finds the
    // store dirty, channel 1's lookup returns false here and reads points already renewed.
    // Rebuilding just the requested channel would leave the others stale.
    if (m_dirtinessCheckIndex >= g_CurrSeqObjChangeIndex) return false;
    m_dirtinessCheckIndex = g_CurrSeqObjChangeIndex;
    return AreKeyframesDirty(m_changeIndex);
}

void CSequenceParameterTrack::RebuildSlots(int32_t channel, float length) {
    const int32_t slots = std::max(channelCount(), channel + 1);
    // Both counts are taken before the loop because UpdateCachedPoints grows m_slots as it runs.
    // With 2 slots and channel 3 requested, slots is 4 and existing is 2: the built ones among 0
    // and 1 are refreshed, and 2 and 3 are created. Testing i against existing first keeps
    // m_slots[i] from being read before it exists.
    const int32_t existing = channelCount();
    for (int32_t i = 0; i < slots; ++i)
        if (i >= existing || m_slots[size_t(i)].built) UpdateCachedPoints(i, length);
    // Without a store the index is -1, and the maximum then keeps the stamp from moving backwards.
    m_changeIndex = std::max(m_changeIndex, GetKeyframeChangeIndex());
}

void CSequenceParameterTrack::AddCurvePoints(const CCurveReferenceKey* key, int32_t channel, float start, float span,
                                             float scale) {
    CAnimCurve* curve = key->Curve();
    if (!curve) {
        dbg_csol.Output("%s", kMissingAnimCurveText);
        return;
    }
    // Must come before the clamp below, where size() - 1 would wrap around for an empty list.
    if (curve->channels.empty()) return;
    // A channel past the curve's last uses the last one, so a curve with a single channel drives
    // every channel of the track.
    const size_t which = std::min(size_t(std::max(channel, 0)), curve->channels.size() - 1);
    CAnimCurveChannel* source = curve->channels[which];
    if (!source) return;
    int32_t count = 0;
    const CachedPoint* samples = source->GetCachedPoints(&count);
    std::vector<CachedPoint>& points = SlotFor(channel).points;
    // Curve x is stretched over the keyframe's span: a sample at x 0.5 with start 10 and span 20
    // lands at 20.
    for (int32_t i = 0; i < count; ++i) points.push_back({samples[i].x * span + start, samples[i].value * scale});
}

void CSequenceParameterTrack::UpdateCachedPoints(int32_t channel, float length) {
    // The old points go before the store is looked at, so a track that lost its store ends with an
    // empty slot, not with outdated values.
    Slot* slot = StartSlot(channel);
    if (!slot) return;
    const CKeyFrameStoreBase* store = m_pKeyframes;
    if (!store) return;
    const float end = length + 1;
    const int32_t count = store->Count();
    for (int32_t i = 0; i < count; ++i) {
        const Keyframe* k = store->At(i);
        // A null next marks the last keyframe, whose stretch runs to the end of the sequence
        // instead.
        const Keyframe* next = store->At(i + 1);
        auto* key = static_cast<CRealTrackKey*>(KeyForChannel(k, channel));
        if (!key) {
            // Another channel's data serves only when it brings a curve.
            key = static_cast<CRealTrackKey*>(k->FirstKey());
            if (!key || !NamesCurve(key)) continue;
        }
        if (!NamesCurve(key)) {
            std::vector<CachedPoint>& points = m_slots[size_t(channel)].points;
            points.push_back({k->m_key, key->m_value});
            if (!k->m_stretch) {
                // A second point holds the value over the keyframe's length: key 10, length 5,
                // value 2 gives (10, 2) and (15, 2). After that, an interpolating track heads for
                // the next keyframe's value.
                if (k->m_length > 1) points.push_back({k->m_key + k->m_length, key->m_value});
            } else if (next) {
                // The closing point shares its x with the next keyframe's own first point. With
                // keys at 10 and 20 the old value holds up to 20, and Lookup, taking the later of
                // the two points, switches to the new value exactly there, even when
                // interpolating.
                if (k->m_key + 1 < next->m_key) points.push_back({next->m_key, key->m_value});
            } else if (end - k->m_key > 1) {
                points.push_back({end, key->m_value});
            }
            continue;
        }
        float span = std::trunc(k->m_length);
        if (k->m_stretch) {
            if (next) {
                // A next keyframe at the same position or earlier would give a zero or negative
                // span, so the keyframe's own length stays in use.
                if (next->m_key > k->m_key) span = std::trunc(next->m_key - k->m_key);
            } else {
                if (end <= 0) continue;
                span = std::trunc(end - k->m_key);
            }
        }
        AddCurvePoints(key, channel, k->m_key, span, 1);
    }
}

bool CSequenceParameterTrack::getCachedChannelVal(int32_t channel, float head, float length, float* out) {
    if (!out || channel < 0) return false;
    if (NeedsRebuild(channel)) RebuildSlots(channel, length);
    // The index is valid because a rebuild creates the slot through StartSlot; an override of
    // UpdateCachedPoints has to do the same.
    const std::vector<CachedPoint>& points = m_slots[size_t(channel)].points;
    if (points.empty()) return false;
    bool interpolated;
    *out = Lookup(points, head, interpolation != 0, &interpolated);
    return true;
}

bool CSequenceParameterTrack::getValue(int32_t channel, float head, float length, void* out) {
    if (!UsableStore()) return false;
    return getCachedChannelVal(channel, head, length, static_cast<float*>(out));
}

bool CSequenceParameterTrack::evaluate(int32_t channel, float head, float length, void* out) {
    // The disable tag, interpolation and keyframes that count are those of the chain's end. An end
    // that is not a parameter track gives false.
    auto* end = dynamic_cast<CSequenceParameterTrack*>(GetLinkedEnd());
    return end ? end->getValue(channel, head, length, out) : false;
}

bool CSequenceParameterTrack::calculateAnimDistance(int32_t channel, float from, float to, float, float* out) {
    if (!out || !UsableStore()) return false;
    if (channel < 0) return false;
    if (NeedsRebuild(channel)) RebuildSlots(channel, 0);
    const std::vector<CachedPoint>& p = m_slots[size_t(channel)].points;
    if (p.empty()) return false;
    float sum = 0;
    // An empty or backward range succeeds with a distance of 0.
    if (to - from > 0) {
        if (p.size() == 1) {
            sum = (to - from) * p[0].value;
        } else {
            // The first value holds before the first point, matching Lookup.
            const float before = std::min(p[0].x, to) - from;
            if (before > 0) sum = before * p[0].value;
            for (size_t i = 1; i < p.size(); ++i) {
                const CachedPoint& a = p[i - 1];
                const CachedPoint& q = p[i];
                if (to <= a.x) break;
                if (q.x <= from) continue;
                const float e = std::min(q.x, to);
                // Two points at the same x form a segment without width; skipping it also keeps
                // the slope below from dividing by zero.
                if (e - a.x <= 0) continue;
                // s is how far into the segment the range begins, and w the width covered from
                // there.
                const float s = std::max(from - a.x, 0.0f);
                const float w = (e - a.x) - s;
                if (interpolation == 1) {
                    const float slope = (q.value - a.value) / (q.x - a.x);
                    // A rectangle at the entry value plus the triangle above it. For points (0, 1)
                    // and (10, 3) and a range of 5 to 10: slope 0.2, s 5, w 5, so 2 * 5 + 0.2 * 25
                    // / 2 = 12.5.
                    sum += (a.value + slope * s) * w + slope * w * w / 2;
                } else {
                    sum += w * a.value;
                }
            }
            // Past the last point its value holds (measured from `from` when
            // that lies beyond it).
            const CachedPoint& tail = p.back();
            // With the last point at 10 and a range of 15 to 20 this gives 5, not 10, because the
            // part before the range must not count.
            const float after = to - std::max(tail.x, from);
            if (after > 0) sum += after * tail.value;
            if (sum < 0) sum = 0;
        }
    }
    *out = sum;
    return true;
}

// ---- colour ---------------------------------------------------------------------------

void CSequenceColorTrack::UpdateCachedPoints(int32_t channel, float length) {
    Slot* slot = StartSlot(channel);
    if (!slot) return;
    const CKeyFrameStoreBase* store = m_pKeyframes;
    if (!store) return;
    const float end = length + 1;
    const int32_t count = store->Count();
    for (int32_t i = 0; i < count; ++i) {
        const Keyframe* k = store->At(i);
        const Keyframe* next = store->At(i + 1);
        CTrackKey* found = KeyForChannel(k, channel);
        // Unlike the real track's rule, any key will do as a substitute, since one colour key
        // carries all four components.
        auto* key = static_cast<CColorTrackKey*>(found ? found : k->FirstKey());
        if (!key) continue;
        if (!NamesCurve(key)) {
            const float v = ColourComponent(key->m_colour, channel);
            std::vector<CachedPoint>& points = m_slots[size_t(channel)].points;
            points.push_back({k->m_key, v});
            if (!k->m_stretch) {
                // The hold ends one unit before the keyframe does: key 10 with length 5 gives
                // points at 10 and 14.
                if (k->m_length > 1) points.push_back({k->m_key + k->m_length - 1, v});
            } else if (next) {
                // With keys at 10 and 20 the colour holds to 19, and an interpolating track blends
                // to the next colour between 19 and 20. The real track has no such blend for a
                // stretched keyframe.
                if (k->m_key + 1 < next->m_key) points.push_back({next->m_key - 1, v});
            } else if (end - k->m_key > 1) {
                points.push_back({end, v});
            }
            continue;
        }
        float span = std::trunc(k->m_length);
        if (k->m_stretch) {
            if (next) {
                if (next->m_key > k->m_key) span = std::trunc(next->m_key - k->m_key);
            } else {
                if (end <= 0) continue;
                span = std::trunc(end - k->m_key);
            }
        }
        // Curve samples are divided by 255 so that they share the 0..1 range of the components
        // taken from key colours.
        AddCurvePoints(key, channel, k->m_key, span, 1 / kColourScale);
    }
}

bool CSequenceColorTrack::getValue(int32_t, float head, float length, void* out) {
    if (!UsableStore()) return false;
    uint32_t bytes[4];
    for (int32_t c = 0; c < 4; ++c) {
        float v = 1;
        // One channel without points fails the whole colour. The output is written after all four
        // succeed, so a failure leaves it untouched.
        if (!getCachedChannelVal(c, head, length, &v)) return false;
        bytes[c] = ColourByte(v);
    }
    *static_cast<uint32_t*>(out) = (bytes[0] << 24) | (bytes[3] << 16) | (bytes[2] << 8) | bytes[1];
    return true;
}

// ---- audio effects ------------------------------------------------------------------

int32_t AudioEffectTypeFromTrackName(int32_t kind) {
    // Effect types in kind order from "audioEffect_bitcrusher" to "audioEffect_tremolo".
    static constexpr int32_t kTypes[] = {0, 11, 1, 2, 8, 3, 9, 4, 7, 5, 6};
    // Guards the table index below. Kind 37, for example, reads entry 2 and gives type 1.
    if (kind < eBT_AudioEffectFirst || kind > eBT_AudioEffectLast) {
        ZVErrorC(kUnsupportedAudioEffectError);
        return -1;
    }
    return kTypes[kind - eBT_AudioEffectFirst];
}

void CSequenceAudioEffectTrack::InstantiateEffect() {
    // Makes repeated calls harmless: a second effect would replace the pointer to the first and be
    // pushed as well.
    if (m_pEffect) return;
    const int32_t type = AudioEffectTypeFromTrackName(m_builtinName);
    if (type < 0 || !g_AudioEffectHooks.createEffect) return;
    AudioEffectStruct* effect = g_AudioEffectHooks.createEffect(type);
    if (!effect) return;
    m_pEffect = effect;
    // A track without a parent still keeps its effect, but no bus receives it then.
    if (m_pParentTrack) m_pParentTrack->PushEffectStruct(effect);
}

bool CSequenceAudioEffectTrack::DescribeParameter(int32_t channel, float* defaultValue, bool* integer) const {
    if (m_builtinName == eBT_AudioEffectBus) {
        // The bus's own parameters, whatever effects its slots hold.
        const AudioParamTable params = AudioBusStruct::GetParamDescriptors();
        if (channel < 0 || size_t(channel) >= params.size()) return false;
        *defaultValue = float(params[size_t(channel)].defaultValue);
        *integer = params[size_t(channel)].wholeNumber;
        return true;
    }
    // False when the effect has not been made or the hook is not installed.
    return m_pEffect && g_AudioEffectHooks.describeParam &&
           g_AudioEffectHooks.describeParam(m_pEffect, channel, defaultValue, integer);
}

bool CSequenceAudioEffectTrack::getCachedChannelVal(int32_t channel, float head, float length, float* out) {
    if (!out || channel < 0) return false;
    if (NeedsRebuild(channel)) RebuildSlots(channel, length);
    const std::vector<CachedPoint>& p = m_slots[size_t(channel)].points;
    if (p.empty()) return false;
    float defaultValue = 0;
    bool integer = false;
    if (!DescribeParameter(channel, &defaultValue, &integer)) {
        // A failed description may have written part of its results, so both are set back to
        // neutral values.
        defaultValue = 0;
        integer = false;
    }
    // Channel 0 (the effect's bypass) is never interpolated.
    const bool interpolate = interpolation != 0 && channel != 0;
    float value;
    bool interpolated = false;
    // Differs from the base lookup, where the first point's value holds here.
    if (head < p[0].x) {
        // Before the first point the default holds, or leads up to it from 0.
        value = defaultValue;
        if (interpolate && p[0].x > 0 && head > 0) {
            // With default 1, first point (10, 3) and head 5, t is 0.5 and the value 2. A head at
            // or below 0 keeps the plain default.
            const float t = head / p[0].x;
            value = (1 - t) * defaultValue + t * p[0].value;
            interpolated = true;
        }
    } else {
        value = Lookup(p, head, interpolate, &interpolated);
    }
    // A whole-number parameter is floored just when the value was blended: 2.7 becomes 2. Held
    // values and the plain default pass through as they are.
    if (interpolated && integer) value = std::floor(value);
    *out = value;
    return true;
}

// ---- sprite frames ------------------------------------------------------------------

float CSequenceSpriteFramesTrack::getValue(float head) const {
    const CKeyFrameStoreBase* store = m_pKeyframes;
    const int32_t count = store ? store->Count() : 0;
    if (count == 0) return -1;
    // Ranges include their start and exclude their end: key 10 with length 5 covers 10 up to, not
    // including, 15. A stretched keyframe reaches to the next one, and the last stretched keyframe
    // has no end.
    auto covers = [&](int32_t i) {
        const Keyframe* k = store->At(i);
        if (head < k->m_key) return false;
        if (!k->m_stretch) return head < k->m_key + k->m_length;
        const Keyframe* next = store->At(i + 1);
        return !next || head < next->m_key;
    };
    int32_t lo = 0, hi = count, mid = count / 2, found = -1;
    for (;;) {
        if (covers(mid)) {
            found = mid;
            break;
        }
        if (head < store->At(mid)->m_key)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
        // The search stops once mid falls back to lo, perhaps before lo itself was tested. With
        // two keyframes and a head before the second, mid goes from 1 to 0 and the loop ends, so
        // the check after it is what finds keyframe 0.
        if (mid == lo) break;
    }
    if (found < 0 && covers(lo)) found = lo;
    if (found < 0) return -1;
    const Keyframe* k = store->At(found);
    const Keyframe* n = store->At(found + 1);
    const auto* a = CKeyFrameStore<const CSpriteFramesTrackKey*>::KeyOf(k);
    const auto* b = n ? CKeyFrameStore<const CSpriteFramesTrackKey*>::KeyOf(n) : nullptr;
    // The frame runs evenly towards the next keyframe's, whether or not this one is stretched:
    // image 2 at 10 and image 6 at 20 give 4 at head 15.
    if (a && b)
        return float(a->m_imageIndex) +
               float(b->m_imageIndex - a->m_imageIndex) * (head - k->m_key) / (n->m_key - k->m_key);
    if (a) {
        // Avoids dividing by zero, or by a length too small to change the key's position at float
        // precision.
        const float d = k->m_key + k->m_length == k->m_key ? 1 : k->m_length;
        // With no next key the frame advances by one over the keyframe's length: image 3 at 10
        // with length 4 gives 3.5 at head 12. A stretched keyframe goes on at that rate past its
        // length.
        return float(a->m_imageIndex) + (head - k->m_key) / d;
    }
    if (b) return float(b->m_imageIndex);
    return -1;
}

// ---- clip masks -----------------------------------------------------------------------

CSequenceBaseTrack* CSequenceClipMaskTrack::ReplaceTrack(CSequenceBaseTrack* track, int32_t type) {
    int32_t position = 0;
    CSequenceBaseTrack* old = m_pChildren;
    // The position counts children of every type, because the base method used below replaces by
    // place in the whole list.
    for (; old && old->m_type != type; old = old->m_pNext) ++position;
    if (!old) {
        if (track) AddTrack(track, true);
        return nullptr;
    }
    if (!track) {
        old->Detach();
        return old;
    }
    // The base class must be named: this method hides the base one, and an unqualified call would
    // come back here and take the position for a type.
    return CSequenceBaseTrack::ReplaceTrack(track, position);
}

// The caller owns the new track and has to handle null. A new track class needs a case here, or
// its type falls through to the default.
CSequenceBaseTrack* Sequence_NewTrack(int32_t type) {
    switch (type) {
        case SEQ_TRACK_REAL:
            return new CSequenceRealTrack();
        case SEQ_TRACK_COLOUR:
            return new CSequenceColorTrack();
        case SEQ_TRACK_AUDIOEFFECT:
            return new CSequenceAudioEffectTrack();
        case SEQ_TRACK_SPRITEFRAMES:
            return new CSequenceSpriteFramesTrack();
        case SEQ_TRACK_CLIPMASK:
            return new CSequenceClipMaskTrack();
        case SEQ_TRACK_GRAPHIC:
            return new CSequenceGraphicTrack();
        case SEQ_TRACK_AUDIO:
            return new CSequenceAudioTrack();
        case SEQ_TRACK_BOOL:
            return new CSequenceBoolTrack();
        case SEQ_TRACK_STRING:
            return new CSequenceStringTrack();
        case SEQ_TRACK_SEQUENCE:
            return new CSequenceSequenceTrack();
        case SEQ_TRACK_CLIPMASK_MASK:
            return new CSequenceClipMask_MaskTrack();
        case SEQ_TRACK_CLIPMASK_SUBJECT:
            return new CSequenceClipMask_SubjectTrack();
        case SEQ_TRACK_GROUP:
            return new CSequenceGroupTrack();
        case SEQ_TRACK_INSTANCE:
            return new CSequenceInstanceTrack();
        case SEQ_TRACK_TEXT:
            return new CSequenceTextTrack();
        case SEQ_TRACK_PARTICLE:
            return new CSequenceParticleTrack();
        default:
            return nullptr;
    }
}
