// Core sources: the pool, the properties with their ranges and errors, the
// position queries, and the playback states with buffer queues, fades and
// sync groups (rendered through a manual device).
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <vector>

#include "runtime/audio/core/sources/BufferQueue.h"
#include "tests/runtime/audio/CoreFixture.h"

namespace {

using Ends = std::vector<std::tuple<int, int, bool>>;

class Sources : public audiotest::CoreTest {
protected:
    // A constant level of 0.25, not a wave, so a rendered sample shows the applied gain directly.
    // The default length is one second at 48000 Hz.
    uint32_t Tone(int frames = 48000) {
        return MakeBuffer(AL_FORMAT_MONO_FLOAT32, 48000, std::vector<float>(size_t(frames), 0.25f));
    }
};

TEST_F(Sources, ANewSourceReportsItsDefaults) {
    const uint32_t id = m_sources[0];
    int32_t value = 0;
    zvalGetSourcei(id, AL_SOURCE_STATE, &value);
    EXPECT_EQ(value, AL_INITIAL);
    zvalGetSourcei(id, AL_DISTANCE_MODEL, &value);
    EXPECT_EQ(value, 0xD002);
    zvalGetSourcei(id, AL_MAX_DISTANCE, &value);
    EXPECT_EQ(value, INT32_MAX) << "the largest float, limited to an integer";
    float number = 0;
    zvalGetSourcef(id, AL_GAIN, &number);
    EXPECT_EQ(number, 1.0f);
    zvalGetSourcef(id, AL_MAX_DISTANCE, &number);
    EXPECT_EQ(number, FLT_MAX);
    EXPECT_EQ(zvalGetError(), AL_NO_ERROR);
    zvalGetSourcei(id + 100, AL_SOURCE_STATE, &value);
    EXPECT_EQ(zvalGetError(), AL_INVALID_NAME);
    // The sync leader can be set through the integer setter, but this getter does not know the
    // parameter.
    zvalGetSourcei(id, AL_SYNC_SOURCE, &value);
    EXPECT_EQ(zvalGetError(), AL_INVALID_ENUM);
    zvalGetSourcef(id, AL_GAIN, nullptr);
    EXPECT_EQ(zvalGetError(), AL_INVALID_VALUE);
}

TEST_F(Sources, DeletedSourcesComeBackLastDeletedFirstWithTheirProperties) {
    const uint32_t doomed[3] = {m_sources[0], m_sources[1], m_sources[2]};
    zvalSourcef(m_sources[1], AL_PITCH, 2.0f);
    zvalDeleteSources(3, doomed);
    EXPECT_FALSE(zvalIsSource(m_sources[1]));
    uint32_t again[3] = {};
    zvalGenSources(3, again);
    // Freed ids are reused like a stack: 1, 2, 3 go in and 3, 2, 1 come out.
    EXPECT_EQ((std::vector<uint32_t>(again, again + 3)), (std::vector<uint32_t>{3, 2, 1}));
    float pitch = 0;
    zvalGetSourcef(2, AL_PITCH, &pitch);
    // Source 2 still has the pitch set before it was deleted: a reused source is not reset to its
    // defaults.
    EXPECT_EQ(pitch, 2.0f);
    uint32_t fresh = 0;
    zvalGenSources(1, &fresh);
    // The three freed ids are used up again, so the pool has to grow past the fixture's kSources
    // sources.
    EXPECT_EQ(fresh, uint32_t(kSources + 1));
}

TEST_F(Sources, SettersCheckTheirRanges) {
    const uint32_t id = m_sources[0];
    struct Row {
        int32_t parameter;
        float value;
        int32_t error;
    };
    // Every ordered comparison with NaN is false, so a check that only looks for values below the
    // minimum would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Row rows[] = {
        {AL_PITCH, -1, AL_INVALID_VALUE},
        {AL_PITCH, nan, AL_INVALID_VALUE},
        {AL_CONE_INNER_ANGLE, 361, AL_INVALID_VALUE},
        {AL_MIN_GAIN, 1.5f, AL_INVALID_VALUE},
        {AL_DOPPLER_FACTOR, 0.5f, AL_NO_ERROR},
        {AL_ROLLOFF_FACTOR, 3, AL_NO_ERROR},
        {AL_LOOPING, 1, AL_INVALID_ENUM},
        {AL_GAIN, -0.1f, AL_INVALID_VALUE},
    };
    for (const Row& row : rows) {
        zvalSourcef(id, row.parameter, row.value);
        // Reading the error after each row also clears it, so no row sees the error of the one
        // before.
        EXPECT_EQ(zvalGetError(), row.error) << std::hex << row.parameter << " " << row.value;
    }
    // The integer setter knows this parameter but takes only 0 or 1, while the float setter in the
    // table refuses the parameter itself. Pitch is the reverse: the integer setter refuses it
    // below even though 1 is a valid pitch.
    zvalSourcei(id, AL_LOOPING, 2);
    EXPECT_EQ(zvalGetError(), AL_INVALID_VALUE);
    zvalSourcei(id, AL_SOURCE_TYPE, 0x1031);
    EXPECT_EQ(zvalGetError(), AL_INVALID_VALUE);
    zvalSourcei(id, AL_PITCH, 1);
    EXPECT_EQ(zvalGetError(), AL_INVALID_ENUM);
    zvalSource3f(id, AL_GAIN, 0, 0, 0);
    EXPECT_EQ(zvalGetError(), AL_INVALID_ENUM);
    zvalSourcePtr(id + 100, AL_SOURCE_BUS, nullptr);
    EXPECT_EQ(zvalGetError(), AL_INVALID_NAME);
    zvalSourcef(id + 100, AL_PITCH, -1);  // no source: nothing, not even an error
    EXPECT_EQ(zvalGetError(), AL_NO_ERROR);
}

TEST_F(Sources, ABufferCannotBeSetOnAPlayingSource) {
    const uint32_t first = Tone();
    const uint32_t second = Tone();
    Play(0, first);
    // Play alone leaves the source waiting; it takes one rendered period to make it play, which is
    // the state the refusal depends on.
    m_device->Render(64);
    ASSERT_EQ(State(0), AL_PLAYING);
    zvalSourcei(m_sources[0], AL_BUFFER, int32_t(second));
    EXPECT_EQ(zvalGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(Source(0)->buffer->id, first);
}

TEST_F(Sources, OffsetsAreClampedToTheDataAndPositionsFollowWaypoints) {
    const uint32_t id = m_sources[0];
    std::vector<int16_t> samples(44100);
    zvalSourcei(id, AL_BUFFER, int32_t(MakeBuffer(AL_FORMAT_MONO16, 44100, samples)));
    // 2 s at 44100 Hz would be frame 88200, but the buffer has only 44100 frames.
    zvalSourcef(id, AL_SEC_OFFSET, 2.0f);
    EXPECT_EQ(Source(0)->offset, 44100u) << "clamped to the sample count, not one below";
    zvalSourcef(id, AL_SAMPLE_OFFSET, 600);
    EXPECT_EQ(Source(0)->offset, 600u);
    int32_t value = -1;
    zvalGetSourcei(id, AL_SAMPLE_OFFSET, &value);
    EXPECT_EQ(value, 0) << "not under way";

    // A paused streamed source whose stream looped at buffer frame 500.
    const Waypoints waypoints = {{0, 1000}, {500, 0}};
    Source(0)->buffer->waypoints = &waypoints;
    Source(0)->state = AL_PAUSED;
    Source(0)->sourceType = AL_STREAMING;
    float seconds = 0;
    zvalGetSourcef(id, AL_SEC_OFFSET, &seconds);
    EXPECT_FLOAT_EQ(seconds, 100.0f / 44100);
    zvalGetSourcei(id, AL_SAMPLE_OFFSET, &value);
    EXPECT_EQ(value, 600);
    // The buffer points at a local variable, so the pointer is cleared before that variable goes
    // out of scope.
    Source(0)->buffer->waypoints = nullptr;
    Source(0)->state = AL_INITIAL;
}

TEST_F(Sources, GainIsIgnoredWhileFading) {
    Play(0, Tone());
    m_device->Render(64);
    // Any value other than 0 and 1 would do: it shows that the call really wrote its answer, where
    // 0 means that the fade is still running.
    uint8_t done = 9;
    zvalSourceFade(m_sources[0], &done);
    ASSERT_EQ(done, 0);
    zvalSourcef(m_sources[0], AL_GAIN, 0.5f);
    EXPECT_EQ(zvalGetError(), AL_NO_ERROR);
    // The fade works by aiming the gain at zero. The setter reports no error, yet 0.5 must not
    // replace that target, or the source would not fade out.
    EXPECT_EQ(Source(0)->targetGain, 0.0f);
}

TEST_F(Sources, SyncingToItselfLeavesTheGroupAndAnUnknownLeaderIsRefused) {
    zvalSourcei(m_sources[1], AL_SYNC_SOURCE, int32_t(m_sources[0]));
    EXPECT_EQ(Source(1)->syncLeader, Source(0));
    // The link is kept on both sides, so leaving the group must clear the leader's list as well as
    // the follower's pointer.
    EXPECT_EQ(Source(0)->observers, (std::vector<ALsource*>{Source(1)}));
    zvalSourcei(m_sources[1], AL_SYNC_SOURCE, int32_t(m_sources[1]));
    EXPECT_EQ(Source(1)->syncLeader, nullptr);
    EXPECT_TRUE(Source(0)->observers.empty());
    zvalSourcei(m_sources[1], AL_SYNC_SOURCE, 999);
    EXPECT_EQ(zvalGetError(), AL_INVALID_VALUE);
}

TEST_F(Sources, AStoppedSourceWaitsForTheNextPeriodAndAPausedOnePlaysAtOnce) {
    const uint32_t id = Play(0, Tone());
    EXPECT_EQ(State(0), AL_WAITING);
    int32_t pending = 0;
    zvalGetSourcei(id, AL_PENDING_STATE, &pending);
    EXPECT_EQ(pending, AL_PLAYING);
    m_device->Render(64);
    EXPECT_EQ(State(0), AL_PLAYING);
    zvalSourcePause(id);
    EXPECT_EQ(State(0), AL_PAUSED);
    m_device->Render(64);
    EXPECT_EQ(Source(0)->offset, 64u) << "a paused source keeps its position";
    zvalSourcePlay(id);
    // No render comes before this check: resuming takes effect in the call, unlike the first
    // start, which waits for a period.
    EXPECT_EQ(State(0), AL_PLAYING);

    // Paused while waiting, it takes the pause when its data arrives.
    zvalSourceStop(id);
    zvalSourcei(id, AL_BUFFER, int32_t(Tone()));
    zvalSourcePlay(id);
    zvalSourcePause(id);
    m_device->Render(64);
    EXPECT_EQ(State(0), AL_PAUSED);
}

TEST_F(Sources, AFadeStopsAPlayingSourceAfterOneMixAndAPausedOneAtOnce) {
    Play(0, Tone());
    m_device->Render(64);
    uint8_t done = 9;
    zvalSourceFade(m_sources[0], &done);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(State(0), AL_FADING);
    m_device->Render(64);
    // A centred mono sound reaches each side at 1/√2, so the first sample is 0.25 * 0.7071, about
    // 0.177. The gain falls by 1/64 of that per frame, which leaves 1/64 at frame 63.
    EXPECT_FLOAT_EQ(m_device->Sample(0, 0), 0.25f * 0.70710678f) << "the gains ramp from where they were";
    EXPECT_NEAR(m_device->Sample(63, 0), 0.25f * 0.70710678f / 64, 1e-6) << "to nothing across the period";
    EXPECT_EQ(State(0), AL_STOPPED);
    EXPECT_EQ(EndRecords(), (Ends{{400001, 1000, false}}));

    Play(1, Tone());
    m_device->Render(64);
    zvalSourcePause(m_sources[1]);
    zvalSourceFade(m_sources[1], &done);
    // A paused source is not being mixed, so there is nothing to ramp: the fade reports completion
    // in the call itself.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(State(1), AL_STOPPED);
    zvalSourceFade(m_sources[2], &done);  // an initial source: done stays
    EXPECT_EQ(done, 1);
}

TEST_F(Sources, SourcesSyncedToALeaderStartInTheSamePeriod) {
    const uint32_t leader = m_sources[0];
    for (int i : {1, 2}) zvalSourcei(m_sources[i], AL_SYNC_SOURCE, int32_t(leader));
    zvalSourcei(m_sources[0], AL_BUFFER, int32_t(Tone()));
    zvalSourcei(m_sources[1], AL_BUFFER, int32_t(Tone()));
    const uint32_t all[3] = {m_sources[0], m_sources[1], m_sources[2]};
    zvalSourcePlayv(3, all);
    m_device->Render(64);
    // Source 2 has neither a buffer nor a queue, and it holds back the two members that are ready.
    for (int i : {0, 1, 2}) EXPECT_EQ(State(i), AL_WAITING) << i << ": one member has no data yet";
    const uint32_t late = Tone();
    zvalSourceQueueBuffers(m_sources[2], 1, &late);
    m_device->Render(64);
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(State(i), AL_PLAYING) << i;
        // Equal offsets after one period of 64 frames show that all three began on its first
        // frame, including the one whose data came late.
        EXPECT_EQ(Source(i)->offset, 64u) << i;
    }
}

TEST_F(Sources, QueuedBuffersPlayInTurnAndUnqueueOnlyWhenProcessed) {
    const uint32_t id = m_sources[0];
    zvalSourcei(id, AL_SOURCE_TYPE, AL_STREAMING);
    zvalSourcei(id, AL_BUFFER_NOTIFICATIONS, 1);
    const uint32_t buffers[2] = {Tone(100), Tone(100)};
    zvalSourceQueueBuffers(id, 2, buffers);
    EXPECT_EQ(Source(0)->buffer->id, buffers[0]);
    EXPECT_EQ(Source(0)->buffersQueued, 2);
    uint32_t out[2] = {};
    zvalSourceUnqueueBuffers(id, 2, out);
    EXPECT_EQ(zvalGetError(), AL_INVALID_VALUE) << "none processed";
    zvalSourcePlay(id);
    // 150 frames use up the first buffer's 100 and 50 of the second, hence the offset of 50 and
    // one buffer still queued.
    m_device->Render(150);
    EXPECT_EQ(Source(0)->buffer->id, buffers[1]) << "the first was played through";
    EXPECT_EQ(Source(0)->offset, 50u);
    EXPECT_EQ(Source(0)->buffersQueued, 1);
    EXPECT_EQ(m_context->processedBuffers[id], (std::deque<uint32_t>{buffers[0]}));
    // Only 50 frames are left for the 100 asked for, so the queue runs dry within this period.
    m_device->Render(100);
    EXPECT_EQ(State(0), AL_STOPPED) << "no decoder: the end of the queue ends the source";
    EXPECT_EQ(m_context->processedBuffers[id], (std::deque<uint32_t>{buffers[0], buffers[1]}));
}

TEST_F(Sources, UnqueueingMoreThanProcessedIsRefused) {
    const uint32_t id = m_sources[0];
    const uint32_t buffers[2] = {Tone(100), Tone(100)};
    zvalSourceQueueBuffers(id, 2, buffers);
    // Set by hand to get one processed buffer out of two without rendering.
    Source(0)->buffersProcessed = 1;
    uint32_t out[2] = {};
    zvalSourceUnqueueBuffers(id, 2, out);
    EXPECT_EQ(zvalGetError(), AL_INVALID_VALUE);
    // The request is refused as a whole: the one processed buffer is not handed out either, and it
    // is still there for the next call.
    EXPECT_EQ(Source(0)->buffersQueued, 2);
    zvalSourceUnqueueBuffers(id, 1, out);
    EXPECT_EQ(out[0], buffers[0]);
    EXPECT_EQ(Source(0)->buffersQueued, 1);
}

TEST_F(Sources, StoppingAnInitialSourceAddsNothing) {
    zvalSourceStop(m_sources[3]);
    EXPECT_EQ(State(3), AL_INITIAL);
    // A source that never played has no end to report, so stopping it must not add an entry.
    EXPECT_TRUE(m_context->finished.empty());
}

}  // namespace
