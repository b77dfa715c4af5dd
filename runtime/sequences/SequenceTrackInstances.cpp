// What a sequence instance's tracks make in the game: the object instances
// of instance tracks, the emitters and voices of audio tracks and the
// particle systems of particle tracks, each recorded under the path (the
// sequence stack) that leads to its key, and their set-up and clean-up.
//
// A linked track's records follow the keyframes at the end of its link
// chain, in the set-up as in the handlers, so one track's clean-up never
// touches what another track made.
#include "runtime/audio/AudioPlayback.h"
#include "runtime/audio/AudioSpatial.h"
#include "runtime/audio/AudioStructs.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"

namespace {

// Replacements from this value up are instance ids, below it object indices.
constexpr int32_t kFirstInstanceID = 10000;
// The override filter that replaces every object.
constexpr int32_t kOverrideAll = -3;
// Deep enough for any real nesting; a sequence that nests itself stops here.
constexpr int32_t kMaxStackDepth = 256;

CInstance* LiveInstance(int32_t id) {
    if (id < 0) return nullptr;
    CInstance* inst = CInstance::ms_ID2Instance.Find(id);
    return inst && !(inst->m_InstFlags & INSTANCE_REMOVED) ? inst : nullptr;
}

// Walks the keys of a track: for each channel in use whose key names an asset
// (its index is not -1), the keyframe and the key are on the stack while
// `visit` runs on the key (given the pushes, to push more under it).
template <typename Key, typename Visit>
void ForNamingKeys(const CSequenceBaseTrack* track, int32_t Key::*index, Visit visit) {
    const CKeyFrameStoreBase* store = track->getKeyframes();
    for (int32_t i = 0; store && i < store->Count(); ++i) {
        const Keyframe* k = store->At(i);
        SeqStackScope keyframe;
        keyframe.Push(k);
        for (const Keyframe::Channel& c : k->m_channels) {
            const auto* key = c.uses > 0 ? static_cast<const Key*>(c.key) : nullptr;
            if (!key || key->*index == -1) continue;
            SeqStackScope data;
            data.Push(key);
            visit(key, data);
        }
    }
}

// Walks the keys of a nested-sequence track: for each channel naming a live
// sequence, the keyframe, the key and the sequence are on the stack while
// `visit` runs on the nested sequence's tracks.
template <typename Visit>
void ForNestedSequences(const CSequenceBaseTrack* track, Visit visit) {
    ForNamingKeys(track, &CSequenceTrackKey::m_sequenceID, [&](const CSequenceTrackKey* key, SeqStackScope& data) {
        const CSequence* nested = g_SequenceManager.GetSequenceFromID(key->m_sequenceID);
        if (!nested) return;
        data.Push(nested);
        visit(nested->m_pTracks);
    });
}

CInstance* CreateDriven(int32_t object, int32_t layerID, CSequenceInstance* owner) {
    if (layerID != -1) return Command_Create_Layer(object, 0, 0, layerID, owner, nullptr);
    return Command_Create_Depth(object, 0, 0, 0, owner, nullptr);
}

void ReleaseDriven(CInstance* inst) {
    inst->m_InstFlags &= ~uint32_t(INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_PAIR);
    inst->i_sequenceinst = nullptr;
}

}  // namespace

void CSequenceInstance::SetupInstances(const CSequenceBaseTrack* tracks, int32_t filterObject, int32_t replacement,
                                       int32_t layerID) {
    if (g_SeqStack.count > kMaxStackDepth) return;
    const bool ownedReplacement = replacement < kFirstInstanceID;
    const int32_t replObject = ownedReplacement ? replacement : -1;
    const int32_t replInstance = ownedReplacement ? -1 : replacement;
    for (const CSequenceBaseTrack* track = tracks; track; track = track->m_pNext) {
        SeqStackScope pushes;
        pushes.Push(track);
        if (track->m_type == SEQ_TRACK_SEQUENCE) {
            ForNestedSequences(track, [&](const CSequenceBaseTrack* first) {
                SetupInstances(first, filterObject, replacement, layerID);
            });
        } else if (track->m_type == SEQ_TRACK_INSTANCE) {
            ForNamingKeys(track, &CInstanceTrackKey::m_objectIndex, [&](const CInstanceTrackKey* key, SeqStackScope&) {
                CSeqStackSnapshot path = SeqStackSnapshot();
                auto it = m_instanceInfoMap.find(path);
                if (filterObject == kOverrideAll || filterObject == key->m_objectIndex) {
                    // An override: the replacement is made (or driven) at the next set-up.
                    if (it != m_instanceInfoMap.end()) {
                        CInstance* old = LiveInstance(it->second.drivenInstance);
                        if (old && it->second.owned) Command_Destroy(old);
                        m_instanceInfoMap.erase(it);
                    }
                    m_instanceInfoMap.emplace(std::move(path),
                                              CSeqTrackInstanceInfo{key, replObject, replInstance, ownedReplacement});
                } else if (it != m_instanceInfoMap.end()) {
                    CSeqTrackInstanceInfo& info = it->second;
                    if (info.pendingObject != -1 && info.drivenInstance == -1)
                        if (CInstance* made = CreateDriven(info.pendingObject, layerID, this))
                            info.drivenInstance = made->i_id;
                } else if (CInstance* made = CreateDriven(key->m_objectIndex, layerID, this)) {
                    m_instanceInfoMap.emplace(std::move(path), CSeqTrackInstanceInfo{key, -1, made->i_id, true});
                }
            });
        }
        SetupInstances(track->m_pChildren, filterObject, replacement, layerID);
    }
}

void CSequenceInstance::SetupAudioEmitters(const CSequenceBaseTrack* tracks) {
    if (g_SeqStack.count > kMaxStackDepth) return;
    for (const CSequenceBaseTrack* track = tracks; track; track = track->m_pNext) {
        SeqStackScope pushes;
        pushes.Push(track);
        // A clip mask's mask and subject are walked as its sub-tracks, each on
        // the stack as the track walk puts it there, so that the records of
        // their audio tracks are found under the same path when they play.
        if (track->m_type == SEQ_TRACK_SEQUENCE) {
            ForNestedSequences(track, [&](const CSequenceBaseTrack* first) { SetupAudioEmitters(first); });
        } else if (track->m_type == SEQ_TRACK_AUDIO) {
            ForNamingKeys(track, &CAudioTrackKey::m_soundIndex, [&](const CAudioTrackKey*, SeqStackScope&) {
                CSeqStackSnapshot path = SeqStackSnapshot();
                if (m_audioInfoMap.count(path)) return;
                const int32_t emitter = Audio_EmitterCreate();
                if (emitter != -1) m_audioInfoMap.emplace(std::move(path), CSeqTrackAudioInfo{-1, 1, emitter});
            });
        }
        SetupAudioEmitters(track->m_pChildren);
    }
}

void CSequenceInstance::SetInstanceInSequenceStatus(bool on) {
    for (const auto& [path, info] : m_instanceInfoMap) {
        CInstance* inst = LiveInstance(info.drivenInstance);
        if (!inst) continue;
        if (on) {
            inst->m_InstFlags |= INSTANCE_IN_SEQUENCE;
            inst->i_sequenceinst = this;
            DeterminePotentialRoot(inst, this);
        } else {
            inst->m_InstFlags &= ~uint32_t(INSTANCE_IN_SEQUENCE);
            inst->i_sequenceinst = nullptr;
        }
    }
}

void CSequenceInstance::CleanUpInstances() {
    for (auto& [path, info] : m_instanceInfoMap) {
        if (CInstance* inst = LiveInstance(info.drivenInstance)) {
            ReleaseDriven(inst);
            if (info.owned) Command_Destroy(inst);
        }
        info.drivenInstance = -1;
    }
}

void CSequenceInstance::CleanupAudioEmitters() {
    for (auto& [path, info] : m_audioInfoMap) {
        if (!Audio_EmitterExists(info.emitter)) continue;
        if (info.soundInstance != -1) Audio_SoundStop(info.soundInstance);
        Audio_EmitterFree(info.emitter);
        info.soundInstance = -1;
        info.emitter = -1;
    }
}

void CSequenceInstance::StopAllSounds() {
    for (auto& [path, info] : m_audioInfoMap) {
        if (info.soundInstance != -1) Audio_SoundStop(info.soundInstance);
        if (info.emitter != -1 && Audio_EmitterExists(info.emitter)) Audio_EmitterFree(info.emitter);
    }
    decltype(m_audioInfoMap)().swap(m_audioInfoMap);
}

void CSequenceInstance::StopAllSoundsAndKeepEmitters() {
    for (auto& [path, info] : m_audioInfoMap) {
        if (info.soundInstance != -1) Audio_SoundStop(info.soundInstance);
        // A track's own bus lets its emitters go; the main bus keeps them.
        AudioBusStruct* bus = Audio_EmitterExists(info.emitter) ? Audio_EmitterGetBus(info.emitter) : nullptr;
        if (bus && bus != AudioBusStructManager::GetMainBusStruct()) Audio_BusClearEmitters(bus);
        info.soundInstance = -1;
    }
}

void CSequenceInstance::CleanUpParticles() {
    for (const auto& [path, info] : m_particleInfoMap)
        if (info.particleSystem != -1) ParticleSystem_Destroy(info.particleSystem);
    decltype(m_particleInfoMap)().swap(m_particleInfoMap);
}
