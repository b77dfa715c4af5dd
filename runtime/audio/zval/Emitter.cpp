/*
 * Keeps an emitter's settings, its voices and its mixer bus together. Linking goes through the
 * mixer when there is one, and SetBus passes a new bus on to each voice that has a source. Voices
 * are held as plain pointers in slots that are reused.
 */
#include "runtime/audio/zval/Emitter.h"

#include <algorithm>
#include <mutex>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/Noise.h"

CEmitter::CEmitter() : listenerMask(int32_t(g_GlobalListenerMask)) {
    if (AudioMixer* mixer = g_pAudioMixer) mixer->LinkEmitterToMainBus(this);
}

CEmitter::~CEmitter() {
    AudioMixer* mixer = g_pAudioMixer;
    if (mixer == nullptr || m_bus == nullptr) return;
    // The mixer's lock is held while the bus's list of emitters changes.
    std::lock_guard<zval::mutex> hold(mixer->GetMutex());
    m_bus->UnlinkEmitter(this);
}

void CEmitter::SetDefaults() {
    x = y = z = 0.0f;
    vx = vy = vz = 0.0f;
    active = false;
    falloffRef = kDefaultReferenceDistance;
    falloffMax = kDefaultMaxDistance;
    falloffFactor = kDefaultFalloffFactor;
    gain.Set(1.0f, 0);
    pitch = 1.0f;
    listenerMask = int32_t(g_GlobalListenerMask);
}

void CEmitter::Reset() {
    SetDefaults();
    // Emptied before the link, so a bus set from here on finds no old voices whose sources it
    // would move.
    m_voices.clear();
    if (AudioMixer* mixer = g_pAudioMixer) mixer->LinkEmitterToMainBus(this);
}

void CEmitter::AddNoiseToEmitter(CNoise* voice) {
    for (CNoise*& slot : m_voices) {
        if (slot == nullptr || slot->active == 0) {
            slot = voice;
            return;
        }
    }
    m_voices.push_back(voice);
}

void CEmitter::RemoveNoiseFromEmitter(CNoise* voice) {
    // A voice whose slot was already taken over is not found, and its emitter pointer is left
    // alone.
    auto found = std::find(m_voices.begin(), m_voices.end(), voice);
    if (found == m_voices.end()) return;
    *found = nullptr;
    voice->emitter = nullptr;
}

void CEmitter::SetBus(AudioBus* bus) {
    m_bus = bus;
    if (g_pAudioSources == nullptr) return;
    for (CNoise* voice : m_voices) {
        // Emptied slots and voices without a source (negative index) have nothing to move.
        if (voice == nullptr || voice->sourceIndex < 0) continue;
        zvalSourcePtr(g_pAudioSources[voice->sourceIndex], AL_SOURCE_BUS, bus);
        ZVAL_CHECK_AL("Setting source bus");
    }
}
