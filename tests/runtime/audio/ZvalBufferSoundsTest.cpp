// Sounds made at run time through the flat interface: buffer sounds and
// their durations, play queues (their voice, playing back to back, their
// events, freeing), and streams.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Sound.h"
#include "tests/runtime/audio/ZvalFixture.h"

namespace {

using audiotest::Logged;

// 16-bit mono frames of one value.
std::vector<uint8_t> Constant(int16_t value, int frames) {
    // Two bytes per frame, written in the machine's own byte order. A constant level lets a test
    // compare the loudness of single output frames without caring about the exact position in the
    // buffer.
    std::vector<uint8_t> bytes(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) std::memcpy(&bytes[size_t(i) * 2], &value, 2);
    return bytes;
}

class ZvalBufferSounds : public audiotest::ZvalTest {
protected:
    // A 16-bit mono queue at 48 kHz.
    int32_t NewQueue(bool events = true) {
        // Format 2 is 16-bit and channel value 0 is mono. The rate equals that of the manual
        // device, so one queued frame lasts one rendered frame and the tests can count in frames:
        // a buffer of 480 is used up after Render(480).
        int32_t queue = -1;
        EXPECT_EQ(ZVAL_QueueCreate(2, 48000, 0, events, &queue), ZVAL_RESULT_OK);
        return queue;
    }
    // Copies of the bytes are not kept here; callers pass temporaries, which are gone once the
    // statement ends. The id is the one that comes back in the queue event when the buffer is
    // finished with.
    int32_t Queue(int32_t queue, const std::vector<uint8_t>& bytes, int32_t bufferId) {
        int32_t handle = -1;
        EXPECT_EQ(ZVAL_QueueBuffer(queue, bytes.data(), bufferId, 0, int32_t(bytes.size()), &handle), ZVAL_RESULT_OK)
            << ZVAL_GetErrorMsg();
        return handle;
    }
    // One spare element keeps data() non-null when there are no events, since an empty vector may
    // give a null pointer. The resize drops it again. Reading takes the events out of the engine,
    // so a caller that wants to check several things must keep the returned vector.
    std::vector<ZVAL_QueueEventData> Events() {
        int32_t count = -1;
        EXPECT_EQ(ZVAL_QueueGetNumEvents(&count), ZVAL_RESULT_OK);
        std::vector<ZVAL_QueueEventData> events(size_t(count) + 1);
        EXPECT_EQ(ZVAL_QueueGetEvents(events.data()), ZVAL_RESULT_OK);
        events.resize(size_t(count));
        return events;
    }
    // A freed buffer sound leaves a null entry in the table so that later ids do not shift. The
    // table's size would therefore count free slots too.
    static size_t LiveBufferSounds() {
        size_t live = 0;
        for (const auto& sound : g_BufferSounds) live += sound != nullptr ? 1 : 0;
        return live;
    }
};

TEST_F(ZvalBufferSounds, DurationCountsWholeFramesOfTheFormat) {
    const std::vector<uint8_t> bytes(32003, 0x40);
    struct Case {
        int32_t format, channels, length;
        float seconds;
    } const cases[] = {
        {2, 1, 32000, 1.0f},  // 16-bit stereo at 8 kHz: 8000 frames
        {1, 0, 32000, 4.0f},  // the same bytes as 8-bit mono: 32000 frames
        {2, 1, 32003, 1.0f},  // the partial last frame does not count
        {2, 0, 32001, 2.0f},
    };
    // Seconds are whole frames divided by the rate. For 32003 bytes of 16-bit stereo that is 32003
    // / 4 = 8000 frames with 3 bytes left over, and 8000 / 8000 = 1 second. For 32001 bytes of
    // 16-bit mono it is 16000 frames, so 2 seconds.
    for (const Case& c : cases) {
        int32_t id = -1;
        ASSERT_EQ(ZVAL_BufferSoundCreate(bytes.data(), 7, c.format, 8000, 0, c.length, c.channels, &id), ZVAL_RESULT_OK)
            << c.length;
        // Buffer sounds are numbered from 100000, apart from the assets below and the queues from
        // 200000.
        EXPECT_GE(id, 100000);
        float seconds = 0.0f;
        EXPECT_EQ(ZVAL_AudioGetDuration(id, &seconds), ZVAL_RESULT_OK);
        EXPECT_FLOAT_EQ(seconds, c.seconds) << c.format << " " << c.channels << " " << c.length;
    }
}

// Less than one frame (or nothing) is a sound without frames: it is made,
// lasts 0 seconds, plays silence and ends at once, and a queue hands it
// back like any other buffer.
TEST_F(ZvalBufferSounds, DataShorterThanOneFrameMakesAnEmptySoundThatEndsAtOnce) {
    const std::vector<uint8_t> bytes(8, 0x7f);
    // Each length falls short of one frame: 3 bytes of the 4 in 16-bit stereo, 1 of the 2 in
    // 16-bit mono, none at all, and 1 of the 2 in 8-bit stereo.
    struct Case {
        int32_t format, channels, length;
    } const cases[] = {{2, 1, 3}, {2, 0, 1}, {2, 1, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        int32_t id = -1;
        ASSERT_EQ(ZVAL_BufferSoundCreate(bytes.data(), 5, c.format, 8000, 0, c.length, c.channels, &id), ZVAL_RESULT_OK)
            << c.length << ": " << ZVAL_GetErrorMsg();
        float seconds = -1.0f;
        EXPECT_EQ(ZVAL_AudioGetDuration(id, &seconds), ZVAL_RESULT_OK);
        EXPECT_EQ(seconds, 0.0f);
        const int32_t handle = Play(id);
        // Even without frames the sound gets a real voice handle, so callers need no special case
        // for it.
        ASSERT_GT(handle, 0) << c.length;
        m_device->Render(240);
        EXPECT_EQ(m_device->Sample(10, 0), 0.0f);
        EXPECT_EQ(State(handle), AL_STOPPED) << "nothing to play: it ends at once";
        int32_t buffer = -1;
        EXPECT_EQ(ZVAL_BufferSoundFree(id, &buffer), ZVAL_RESULT_OK);
        EXPECT_EQ(buffer, 5);
    }

    const int32_t queue = NewQueue();
    int32_t handle = -1;
    // One byte is half a frame of this 16-bit mono queue.
    ASSERT_EQ(ZVAL_QueueBuffer(queue, bytes.data(), 31, 0, 1, &handle), ZVAL_RESULT_OK) << ZVAL_GetErrorMsg();
    Queue(queue, Constant(4000, 480), 32);
    Play(queue);
    m_device->Render(240);
    // Frame 100 is already audible, so the second buffer started within this render and did not
    // wait for a later one.
    EXPECT_GT(m_device->Sample(100, 0), 0.01f) << "the empty buffer is passed over";
    // Together 720 frames are rendered, more than the 480 of the real buffer. The tick then finds
    // both buffers finished and reports them in queue order.
    m_device->Render(480);
    ZVAL_Tick();
    const std::vector<ZVAL_QueueEventData> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].bufferId, 31);
    EXPECT_EQ(events[1].bufferId, 32);
    EXPECT_EQ(LiveBufferSounds(), 0u);
}

TEST_F(ZvalBufferSounds, ABufferSoundPlaysACopyAndFreeingItGivesItsBufferBack) {
    std::vector<uint8_t> bytes = Constant(8000, 4800);
    int32_t id = -1;
    ASSERT_EQ(ZVAL_BufferSoundCreate(bytes.data(), 42, 2, 48000, 0, int32_t(bytes.size()), 0, &id), ZVAL_RESULT_OK);
    EXPECT_EQ(id, 100000);
    EXPECT_EQ(Audio_GetSound(id)->name, "buffer sound: 100000");
    // The engine took a copy: the caller's bytes may change at once.
    std::fill(bytes.begin(), bytes.end(), 0);
    const int32_t handle = Play(id);
    ASSERT_GT(handle, 0);
    m_device->Render(480);
    // The caller's bytes are all zero by now, so sound at this point can come only from the
    // engine's copy.
    EXPECT_GT(m_device->Sample(100, 0), 0.05f);

    int32_t buffer = -1;
    EXPECT_EQ(ZVAL_BufferSoundFree(id, &buffer), ZVAL_RESULT_OK);
    EXPECT_EQ(buffer, 42);
    // AL_STOPPED and not 0: State gives 0 when no voice has the handle, so the voice slot still
    // carries the handle after its sound is gone.
    EXPECT_EQ(State(handle), AL_STOPPED) << "its voice stops at once";
    // A second free fails and hands back no buffer, so the runtime cannot release the same buffer
    // twice.
    EXPECT_EQ(ZVAL_BufferSoundFree(id, &buffer), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Index did not map to an existing buffer sound\n");
    // The slot is taken again by the next buffer sound.
    ASSERT_EQ(ZVAL_BufferSoundCreate(bytes.data(), 43, 2, 48000, 0, 100, 0, &id), ZVAL_RESULT_OK);
    EXPECT_EQ(id, 100000);
}

TEST_F(ZvalBufferSounds, AQueueKeepsOneVoiceUntilPlayedAndPlaysItsBuffersBackToBack) {
    const int32_t queue = NewQueue();
    EXPECT_EQ(queue, 200000);
    const int32_t first = Queue(queue, Constant(4000, 480), 11);
    // Further buffers join the voice that the first one created, which is why the same handle
    // comes back.
    EXPECT_EQ(Queue(queue, Constant(8000, 480), 12), first);
    Queue(queue, Constant(12000, 480), 13);
    int32_t queued = 0;
    EXPECT_EQ(ZVAL_QueueGetNumBuffers(queue, &queued), ZVAL_RESULT_OK);
    EXPECT_EQ(queued, 3);
    const int32_t playing = Play(queue);
    EXPECT_GT(playing, first) << "playing loads the voice again with a newer handle";

    // Exactly the length of the three buffers: 3 * 480 frames.
    m_device->Render(1440);
    // Middles of the three buffers: 240 lies in frames 0 to 479, 720 in 480 to 959 and 1200 in 960
    // to 1439. A gap or overlap between buffers would move the levels away from these places.
    const float a = m_device->Sample(240, 0), b = m_device->Sample(720, 0), c = m_device->Sample(1200, 0);
    ASSERT_GT(a, 0.01f);
    // Ratios are used because the output gain cancels out: 8000 / 4000 is 2 and 12000 / 4000 is 3.
    EXPECT_NEAR(b / a, 2.0f, 0.01f);
    EXPECT_NEAR(c / a, 3.0f, 0.01f);
    // Renders past the end of the last buffer, so that the tick below sees all three as played.
    m_device->Render(480);

    ASSERT_EQ(ZVAL_Tick(), ZVAL_RESULT_OK);
    const std::vector<ZVAL_QueueEventData> events = Events();
    ASSERT_EQ(events.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].queueId, queue);
        EXPECT_EQ(events[i].bufferId, int32_t(11 + i)) << "in the order they were queued";
        EXPECT_FALSE(events[i].stopped);
    }
    EXPECT_EQ(LiveBufferSounds(), 0u) << "every played buffer sound is freed";
    // Taken events are gone.
    int32_t count = -1;
    ZVAL_QueueGetNumEvents(&count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Events().empty());

    // Nothing is left to play.
    audiotest::ClearLog();
    // The play call itself reports success, which the helper checks. The refusal shows only in the
    // handle of -1 and in the log.
    EXPECT_EQ(Play(queue), -1);
    EXPECT_TRUE(Logged("Error: Audio queue has no queued buffers\n"));
    // Queued again, it plays again.
    Queue(queue, Constant(4000, 480), 14);
    // Newer than the handle of the first playing, so a handle kept from that playing does not
    // match this one.
    EXPECT_GT(Play(queue), playing);
    m_device->Render(240);
    // The same sample value as the first buffer, so the same level as before: nothing of the
    // earlier playing is mixed in.
    EXPECT_NEAR(m_device->Sample(120, 0), a, 0.001f);
}

TEST_F(ZvalBufferSounds, AQueueWithoutEventsStillFreesWhatItPlayed) {
    // Without events nobody is told that a buffer is done, yet the engine still has to release its
    // own sounds for them. Both buffers, 480 frames in all, end well within the 960 rendered.
    const int32_t queue = NewQueue(false);
    Queue(queue, Constant(4000, 240), 1);
    Queue(queue, Constant(4000, 240), 2);
    Play(queue);
    m_device->Render(960);
    ZVAL_Tick();
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(LiveBufferSounds(), 0u);
}

TEST_F(ZvalBufferSounds, FreeingAQueueHandsBackEveryBufferStillQueued) {
    const int32_t queue = NewQueue();
    Queue(queue, Constant(4000, 480), 21);
    Queue(queue, Constant(4000, 480), 22);
    Queue(queue, Constant(4000, 480), 23);
    Play(queue);
    // 480 frames finish buffer 21 and the other 120 fall into buffer 22.
    m_device->Render(600);  // the first buffer played, the second begun
    ZVAL_Tick();
    // Takes the event of buffer 21 out of the way, so that those read after the free come from the
    // free alone.
    ASSERT_EQ(Events().size(), 1u);

    ASSERT_EQ(ZVAL_QueueFree(queue), ZVAL_RESULT_OK);
    const std::vector<ZVAL_QueueEventData> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].bufferId, 22);
    EXPECT_EQ(events[1].bufferId, 23);
    // The flag tells buffers cut off by the free from those that played out, which report false.
    // Buffer 22 had begun and 23 had not, and both count as stopped.
    EXPECT_TRUE(events[0].stopped && events[1].stopped);
    EXPECT_EQ(LiveBufferSounds(), 0u);
    EXPECT_EQ(ZVAL_QueueFree(queue), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Index did not map to an existing audio queue\n");
    // A queue that never had a buffer frees without events.
    const int32_t empty = NewQueue();
    EXPECT_EQ(ZVAL_QueueFree(empty), ZVAL_RESULT_OK);
    EXPECT_TRUE(Events().empty());
}

// Each kind of sound has its own id range, and a call for one kind must refuse ids of the others.
// 99999 is the last id before the buffer sounds, and 100000 is the first of them and so no queue.
TEST_F(ZvalBufferSounds, IdsOfOtherKindsAreNotTheirs) {
    const int32_t queue = NewQueue();
    int32_t buffer = -1, handle = -1;
    EXPECT_EQ(ZVAL_BufferSoundFree(queue, &buffer), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(ZVAL_BufferSoundFree(99999, &buffer), ZVAL_RESULT_NO_SUCH_OBJECT);
    const std::vector<uint8_t> bytes = Constant(1, 10);
    // 20 bytes are the 10 frames of two bytes each, so the data is valid and only the id can be
    // the reason for the refusal.
    EXPECT_EQ(ZVAL_QueueBuffer(100000, bytes.data(), 1, 0, 20, &handle), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(ZVAL_StreamFree(queue), ZVAL_RESULT_NO_SUCH_OBJECT);
    // Without a place for the id the caller could never free the sound, so the call is refused.
    EXPECT_EQ(ZVAL_BufferSoundCreate(bytes.data(), 1, 2, 8000, 0, 20, 0, nullptr), ZVAL_RESULT_NULL_ARGUMENT);
}

// Two streams of one path get separate ids, so freeing one leaves the other usable. This test
// enters no file under these names, and creating the streams succeeds all the same.
TEST_F(ZvalBufferSounds, EveryStreamOfAPathIsItsOwn) {
    int32_t a = -1, b = -1;
    ASSERT_EQ(ZVAL_StreamCreate("music.ogg", true, &a), ZVAL_RESULT_OK);
    ASSERT_EQ(ZVAL_StreamCreate("music.ogg", true, &b), ZVAL_RESULT_OK);
    EXPECT_EQ(a, 300000);
    EXPECT_EQ(b, 300001);
    const char* path = nullptr;
    // Reads the path through the second stream, to show that it carries its own.
    ZVAL_AudioGetFilepath(b, &path);
    EXPECT_STREQ(path, "music.ogg");
    EXPECT_EQ(ZVAL_StreamFree(a), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_StreamFree(a), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Index did not map to an existing audio stream\n");
    int32_t c = -1;
    ZVAL_StreamCreate("other.ogg", true, &c);
    EXPECT_EQ(c, a) << "the freed slot is taken first";
}

}  // namespace
