// SyncGroup: sound assets that start together and stay in step. Play sets
// up one voice per track, ties every track's source to the first one (the
// sync leader) and starts them all in one call; pause, resume and stop act
// on all of them. States: 0 stopped, 1 playing, 2 paused, 3 stopping (a
// stop's fade-outs still sounding); the engine tick returns a group to
// stopped once none of its voices still plays it. Only the sources whose
// voice still plays the group's track are paused, resumed and stopped: a
// voice that ended on its own may already play another sound. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CNoise;

class SyncGroup {
public:
    enum State : int32_t { kStopped = 0, kPlaying = 1, kPaused = 2, kStopping = 3 };

    struct TrackInfo {
        int32_t asset;
        CNoise* voice;   // null while idle
        int32_t handle;  // -1 while idle
    };

    explicit SyncGroup(bool loop) : m_loop(loop) {}
    // A group that is not stopped is force-stopped.
    ~SyncGroup();
    SyncGroup(const SyncGroup&) = delete;
    SyncGroup& operator=(const SyncGroup&) = delete;

    void Add(int32_t asset);
    // Starts every track on a voice of its own, all sources in one call.
    // When a track cannot start, nothing plays and the voices taken for the
    // earlier tracks are let go again.
    void Play();
    void Pause();
    void Resume();
    // Fades every source out; stopped at once when all were silent.
    void Stop();
    // Stops every source at once.
    void ForceStop();
    // Every track idle, no sources, stopped; no checks.
    void Reset();
    // Stopped once no voice still plays one of the group's tracks.
    void Tick();
    // The first source's position while playing or paused, else 0.
    float GetPlaybackPosition() const;
    int32_t GetState() const { return m_state; }
    size_t GetSize() const { return m_tracks.size(); }
    const std::vector<TrackInfo>& GetTracks() const { return m_tracks; }

private:
    // Whether the track's voice still plays it.
    static bool StillPlays(const TrackInfo& track);
    // The sources whose voice still plays the group's track. A track that
    // ended frees its voice for other sounds: pausing, resuming or stopping
    // the group must not reach a source that now plays something else.
    std::vector<uint32_t> LiveSources() const;
    // Lets go of the voices taken so far by a Play that could not finish.
    void Abandon();

    std::vector<TrackInfo> m_tracks;
    std::vector<uint32_t> m_sources;
    std::vector<uint8_t> m_fadeResults;
    int32_t m_state = kStopped;
    bool m_loop;
};
