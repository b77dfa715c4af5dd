/*
 * Matches playbacks with the ends reported for their sources and turns each pair into an event.
 * RegisterPlayback adds to a queue per source name, stops and mixer reports add names to one
 * shared list, and ProcessQueue joins the two, oldest first. One lock guards the queues and the
 * list, since reports come from the mixing thread.
 */
#include "runtime/audio/zval/EndOfPlayback.h"

#include <algorithm>
#include <mutex>

#include "runtime/audio/core/mix/Mix.h"

EndOfPlaybackManager* g_EndOfPlaybackManager = nullptr;
uint32_t* g_pAudioSources = nullptr;

std::deque<EndOfPlaybackData>& EndOfPlaybackManager::Pending(uint32_t name) { return m_pending[name]; }

bool EndOfPlaybackManager::HasUnreportedPlayback(uint32_t name) {
    const auto noted = std::count(m_finished.begin(), m_finished.end(), name);
    // With two playbacks pending and the name noted once, 1 < 2 lets another end in; after that 2
    // < 2 turns it away. An unknown name gives 0 < 0, also false. The caller holds m_lock.
    return size_t(noted) < Pending(name).size();
}

void EndOfPlaybackManager::RegisterPlayback(int voiceSlot, int voiceHandle, int assetIndex) {
    if (g_pAudioSources == nullptr) return;
    const uint32_t name = g_pAudioSources[voiceSlot];
    std::lock_guard<zval::mutex> hold(m_lock);
    Pending(name).emplace_back(voiceHandle, assetIndex);
}

void EndOfPlaybackManager::RegisterStoppage(int voiceSlot) {
    if (g_pAudioSources == nullptr) return;
    const uint32_t name = g_pAudioSources[voiceSlot];
    std::lock_guard<zval::mutex> hold(m_lock);
    if (!HasUnreportedPlayback(name)) return;
    // The newest playback is the one flagged; an earlier one on the same source may have ended
    // already and still wait for ProcessQueue.
    Pending(name).back().FlagAsStopped();
    m_finished.push_back(name);
    m_anyFinished.store(true);
}

void EndOfPlaybackManager::QueueFinishedSources(std::vector<uint32_t>& names) {
    if (names.empty()) return;
    {
        std::lock_guard<zval::mutex> hold(m_lock);
        for (uint32_t name : names) {
            if (HasUnreportedPlayback(name)) m_finished.push_back(name);
        }
        m_anyFinished.store(!m_finished.empty());
    }
    names.clear();
}

void EndOfPlaybackManager::ProcessQueue() {
    if (!m_anyFinished.load()) return;
    std::lock_guard<zval::mutex> hold(m_lock);
    while (!m_finished.empty()) {
        const uint32_t name = m_finished.front();
        std::deque<EndOfPlaybackData>& pending = Pending(name);
        // There is an entry to take, because a name is noted only after HasUnreportedPlayback has
        // found one for it.
        m_events.push_back(pending.front());
        pending.pop_front();
        m_finished.pop_front();
    }
    m_anyFinished.store(false);
}

void EndOfPlaybackManager::Reset() {
    std::lock_guard<zval::mutex> hold(m_lock);
    for (auto& [name, pending] : m_pending) {
        for (EndOfPlaybackData& playback : pending) {
            playback.FlagAsStopped();
            m_events.push_back(playback);
        }
    }
    m_pending.clear();
    m_finished.clear();
    m_anyFinished.store(false);
}

void EndOfPlaybackManager::ListenToMixer() {
    aluSetFinishedSourcesHandler([](std::vector<uint32_t>& ids) {
        if (EndOfPlaybackManager* manager = g_EndOfPlaybackManager) manager->QueueFinishedSources(ids);
    });
}
