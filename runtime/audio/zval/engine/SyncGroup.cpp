/*
 * Plays several assets as one unit, with one voice and one source per track. Play moves a stopped
 * group to playing, Pause and Resume switch it back and forth, and Stop leads to stopped directly
 * or through kStopping while sources fade. Tick must be called regularly to notice that the voices
 * have ended. Tracks, sources and fade results share an index, though m_sources can be shorter. A
 * voice may be handed to another sound meanwhile, so the later operations check StillPlays before
 * touching one.
 */
#include "runtime/audio/zval/engine/SyncGroup.h"

#include <algorithm>
#include <cfloat>
#include <memory>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/Sound.h"
#include "runtime/audio/zval/Voices.h"
#include "runtime/audio/zval/decode/DecodingTask.h"
#include "runtime/audio/zval/engine/Engine.h"

namespace {

// Tracks start above every priority a request can have.
constexpr double kTrackPriority = FLT_MAX;
// The fade result of a source that has already stopped; Stop takes other values to mean it is
// still fading.
constexpr uint8_t kStoppedAtOnce = 1;

void Refuse(const char* text) { zval::log::_prelog(zval::log::kError, "%s", text); }

}  // namespace

SyncGroup::~SyncGroup() {
    // Checked first because ForceStop logs an error on a stopped group.
    if (m_state != kStopped) ForceStop();
}

bool SyncGroup::StillPlays(const TrackInfo& track) {
    // The voice object outlives the playback, but its handle changes with a new sound: a track
    // that noted 12 and now finds 15 is over.
    return track.voice != nullptr && track.voice->handle == track.handle;
}

std::vector<uint32_t> SyncGroup::LiveSources() const {
    std::vector<uint32_t> sources;
    // Both bounds are needed: a track added during kStopping has no source yet.
    for (size_t i = 0; i < m_tracks.size() && i < m_sources.size(); ++i) {
        if (StillPlays(m_tracks[i])) sources.push_back(m_sources[i]);
    }
    return sources;
}

void SyncGroup::Add(int32_t asset) {
    // Adding during a fade is allowed: the new track has no voice, so the rest of that fade passes
    // over it.
    if (m_state != kStopped && m_state != kStopping) {
        Refuse("Error: Cannot add assets to a sync group that isn't stopped\n");
        return;
    }
    m_tracks.push_back({asset, nullptr, -1});
    m_fadeResults.push_back(0);
}

// Keeps the track list, so the group can be played again. It stops no source and frees no voice;
// callers deal with those first.
void SyncGroup::Reset() {
    for (TrackInfo& track : m_tracks) {
        track.voice = nullptr;
        track.handle = -1;
    }
    std::fill(m_fadeResults.begin(), m_fadeResults.end(), uint8_t(0));
    m_sources.clear();
    m_state = kStopped;
}

// Undoes a Play that failed partway. If the third track gets no voice, the first two are unlinked
// and released here.
void SyncGroup::Abandon() {
    for (size_t i = 0; i < m_tracks.size() && i < m_sources.size(); ++i) {
        CNoise* voice = m_tracks[i].voice;
        if (voice == nullptr) continue;
        // The source leaves the group's leader, so no later playback waits for it.
        zvalSourcei(m_sources[i], AL_SYNC_SOURCE, int32_t(m_sources[i]));
        ZVAL_CHECK_AL("Setting source sync");
        Audio_SetNoiseInactive(voice);
    }
    Reset();
}

void SyncGroup::Play() {
    // Cuts a running fade short; ForceStop ends in kStopped, so the check below lets the restart
    // through.
    if (m_state == kStopping) ForceStop();
    if (m_state != kStopped) {
        Refuse("Error: Cannot play a sync group that isn't stopped\n");
        return;
    }
    if (m_tracks.empty()) {
        Refuse("Error: Cannot play a sync group that contains no tracks\n");
        return;
    }
    // Every track gets its voice before any decoding starts or any playback
    // is noted, so that a track that cannot start leaves nothing behind.
    for (TrackInfo& track : m_tracks) {
        AudioPlaybackProperties props(track.asset, kTrackPriority, m_loop);
        if (props.Invalid()) {
            Refuse("Error: Failed to play sync group - playback configuration was invalid\n");
            Abandon();
            return;
        }
        CNoise* voice = Audio_GetSoundSourceToPlay(track.asset, props.priority);
        if (voice == nullptr) {
            Refuse("Error: Failed to play sync group - could not acquire voice for channel\n");
            Abandon();
            return;
        }
        const uint32_t source = g_pAudioSources[voice->sourceIndex];
        m_sources.push_back(source);
        // The first source is already in the list, so it leads itself: sources 7, 9 and 11 all get
        // 7.
        zvalSourcei(source, AL_SYNC_SOURCE, int32_t(m_sources.front()));
        ZVAL_CHECK_AL("Setting source sync");
        voice->streamed = props.sound->IsDecodedWhilePlaying() ? 1 : 0;
        voice->LoadProps(props);
        voice->active = 1;
        track.voice = voice;
        // Noted so that StillPlays can later tell this playback from another on the same voice.
        track.handle = voice->handle;
    }
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        CNoise* voice = m_tracks[i].voice;
        cAudio_Sound* sound = Audio_GetSound(m_tracks[i].asset);
        // A streamed voice needs a task to decode its samples; the others have their data in the
        // sound's core buffer, which just gets a debug name.
        if (voice->streamed != 0) {
            Engine::DelegateDecodingTask(std::make_unique<DecodingTask>(*sound, *voice));
        } else {
            zvalBufferDebugName(sound->coreBuffer, sound->name.c_str());
            ZVAL_CHECK_AL("Setting source buffer name");
        }
        if (g_EndOfPlaybackManager != nullptr)
            g_EndOfPlaybackManager->RegisterPlayback(voice->sourceIndex, voice->handle, m_tracks[i].asset);
    }
    // One call for the whole list, so the tracks start together and not one after another.
    zvalSourcePlayv(int32_t(m_sources.size()), m_sources.data());
    ZVAL_CHECK_AL("Playing sources");
    m_state = kPlaying;
}

void SyncGroup::Pause() {
    if (m_state != kPlaying) {
        Refuse("Error: Cannot pause a sync group that isn't playing\n");
        return;
    }
    // Finished tracks are left out, since their sources may be playing some other sound by now.
    const std::vector<uint32_t> sources = LiveSources();
    zvalSourcePausev(int32_t(sources.size()), sources.data());
    ZVAL_CHECK_AL("Pausing sources");
    m_state = kPaused;
}

void SyncGroup::Resume() {
    if (m_state != kPaused) {
        Refuse("Error: Cannot resume a sync group that isn't paused\n");
        return;
    }
    // Gathered anew, because a voice may have been reassigned during the pause.
    const std::vector<uint32_t> sources = LiveSources();
    zvalSourcePlayv(int32_t(sources.size()), sources.data());
    ZVAL_CHECK_AL("Playing sources");
    m_state = kPlaying;
}

void SyncGroup::Stop() {
    if (m_state != kPlaying && m_state != kPaused) {
        Refuse("Error: Cannot stop a sync group that isn't playing\n");
        return;
    }
    // A track whose voice moved on to another sound is over already.
    std::vector<size_t> live;
    std::vector<uint32_t> sources;
    for (size_t i = 0; i < m_tracks.size() && i < m_sources.size(); ++i) {
        // Tracks that are already over keep this value; live ones get their real result below.
        m_fadeResults[i] = kStoppedAtOnce;
        if (!StillPlays(m_tracks[i])) continue;
        live.push_back(i);
        sources.push_back(m_sources[i]);
        if (g_EndOfPlaybackManager != nullptr) g_EndOfPlaybackManager->RegisterStoppage(m_tracks[i].voice->sourceIndex);
    }
    std::vector<uint8_t> results(sources.size(), kStoppedAtOnce);
    zvalSourceFadev(int32_t(sources.size()), sources.data(), results.data());
    ZVAL_CHECK_AL("Fading sources");
    bool allStopped = true;
    for (size_t k = 0; k < live.size(); ++k) {
        // Results follow the live list, not the track list: if track 1 of three is over, live
        // holds 0 and 2, and results[1] belongs to track 2.
        m_fadeResults[live[k]] = results[k];
        if (results[k] == kStoppedAtOnce) {
            // A voice that is still fading is not released here; it stays active and Tick waits
            // for it.
            Audio_SetNoiseInactive(m_tracks[live[k]].voice);
        } else {
            allStopped = false;
        }
    }
    // Also true when no track was live, so such a group is stopped at once.
    if (allStopped) {
        Reset();
    } else {
        m_state = kStopping;
    }
}

void SyncGroup::ForceStop() {
    if (m_state == kStopped) {
        Refuse("Error: Cannot force stop a sync group that is already stopped\n");
        return;
    }
    const std::vector<uint32_t> sources = LiveSources();
    // In kStopping, Stop has already registered these stoppages, so they are not registered twice.
    if (m_state != kStopping && g_EndOfPlaybackManager != nullptr) {
        for (const TrackInfo& track : m_tracks) {
            if (StillPlays(track)) g_EndOfPlaybackManager->RegisterStoppage(track.voice->sourceIndex);
        }
    }
    zvalSourceStopv(int32_t(sources.size()), sources.data());
    ZVAL_CHECK_AL("Stopping sources");
    for (const TrackInfo& track : m_tracks) {
        if (StillPlays(track)) Audio_SetNoiseInactive(track.voice);
    }
    // Has to come last, as it clears the voice pointers and sources used above.
    Reset();
}

void SyncGroup::Tick() {
    if (m_state == kStopped) return;
    for (const TrackInfo& track : m_tracks) {
        // One live, active voice keeps the whole group going, so the group ends with its longest
        // track.
        if (StillPlays(track) && track.voice->active != 0) return;
    }
    Reset();
}

float SyncGroup::GetPlaybackPosition() const {
    // A group that is fading out answers 0 too, not just a stopped one.
    if ((m_state != kPlaying && m_state != kPaused) || m_sources.empty()) return 0.0f;
    float seconds = 0.0f;
    // The first source is the one the others are synced to, so its offset stands for the group.
    zvalGetSourcef(m_sources.front(), AL_SEC_OFFSET, &seconds);
    ZVAL_CHECK_AL("Getting source offset");
    return seconds;
}
