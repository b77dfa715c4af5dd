// The end-of-playback manager: remembers which voice plays on which core
// source, learns when a source finished (the mixing thread) or was stopped
// (the main thread), and turns each ended playback into one event record,
// in the order the ends were noted. A source stands among the finished
// sources at most as often as it has pending playbacks, so a second report
// of one end, or a stop after a noted end, adds nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "runtime/audio/core/host/Mutex.h"

// One ended (or pending) playback: the voice, the sound, and whether it
// ended by a stop rather than by reaching its end.
class EndOfPlaybackData {
public:
    EndOfPlaybackData(int32_t voiceHandle, int32_t assetIndex) : m_voiceHandle(voiceHandle), m_assetIndex(assetIndex) {}

    int32_t GetVoiceHandle() const { return m_voiceHandle; }
    int32_t GetAssetIndex() const { return m_assetIndex; }
    bool WasStopped() const { return m_wasStopped; }
    void FlagAsStopped() { m_wasStopped = true; }

private:
    int32_t m_voiceHandle;
    int32_t m_assetIndex;
    bool m_wasStopped = false;
};

class EndOfPlaybackManager {
public:
    // Main thread: a playback has started on the voice slot's source.
    void RegisterPlayback(int voiceSlot, int voiceHandle, int assetIndex);
    // Main thread: the playback on the voice slot's source was stopped.
    void RegisterStoppage(int voiceSlot);
    // Mixing thread: the named sources finished; empties the vector (its
    // storage stays for the next mix). An empty vector takes no lock.
    void QueueFinishedSources(std::vector<uint32_t>& names);
    // Main thread, once per tick: every noted end becomes an event.
    void ProcessQueue();
    // Main thread: every pending playback becomes a stopped event, in order
    // of source name, and every source is forgotten.
    void Reset();
    // Main thread: the events ready for the host, oldest first.
    std::deque<EndOfPlaybackData>& GetEventQueue() { return m_events; }

    // Hands the sources the mixer reports finished to g_EndOfPlaybackManager
    // (when there is one); the engine installs this at its start.
    static void ListenToMixer();

private:
    // The source's pending queue, made empty when it has none.
    std::deque<EndOfPlaybackData>& Pending(uint32_t name);
    bool HasUnreportedPlayback(uint32_t name);

    std::map<uint32_t, std::deque<EndOfPlaybackData>> m_pending;
    std::deque<uint32_t> m_finished;
    // Whether m_finished may hold a source: set and cleared under the lock,
    // read without it, so that a tick with no end noted takes no lock. An
    // end noted as it is read becomes an event at the next tick.
    std::atomic<bool> m_anyFinished{false};
    std::deque<EndOfPlaybackData> m_events;
    zval::mutex m_lock;
};

// The engine's manager, from engine start to engine quit; null otherwise.
extern EndOfPlaybackManager* g_EndOfPlaybackManager;

// The engine's core source name of each voice slot (its length is the
// engine's voice count); null before the engine makes its sources.
extern uint32_t* g_pAudioSources;
