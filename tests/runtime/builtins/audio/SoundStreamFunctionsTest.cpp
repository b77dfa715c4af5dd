// Buffer sounds, play queues, streams, recording and sync groups from
// scripts: the checks made before the engine sees a request, the reference
// counts of the buffers sounds are made from, the events queues and
// recordings post, and which file a stream plays.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/audio/AudioBufferSounds.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Input.h"
#include "runtime/audio/zval/Sound.h"
#include "runtime/builtins/audio/AudioFunctions.h"
#include "runtime/builtins/data/BufferFunctions.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/startup/CommandLine.h"
#include "tests/runtime/audio/FakeCapture.h"
#include "tests/runtime/audio/InterfaceFixture.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using audiotest::FakeCapture;
using builtincall::Bool;
using builtincall::Call;
using builtincall::ErrorOf;

// A result of any number kind (these built-ins answer int32s, numbers and bools).
double Answer(BuiltinFn builtin, std::vector<RValue> args) {
    // The number is read before the value is freed, so a result that owns memory is released here
    // and callers get a plain double.
    RValue v = Call(builtin, std::move(args));
    const double value = REAL_RValue(&v);
    FREE_RValue(&v);
    return value;
}

// Fixture for the audio built-ins. The interface fixture beneath it supplies the engine, the
// console text and the posted events; this layer adds fake capture devices and the script buffers
// that sounds are made from.
class SoundStreams : public audiotest::SoundInterfaceTest {
protected:
    // The fake devices and their rate are in place, and the cached device names are emptied,
    // before Init runs. Throwing is switched off last, so a refused request answers -1 and leaves
    // its message on the console, where the tests look for it.
    void SetUp() override {
        SoundInterfaceTest::SetUp();
        FakeCapture::Install({"Microphone", "Line In"});
        FakeCapture::s_rate = 16000;
        g_CaptureDeviceNames.clear();
        Init();
        Audio_ThrowOnError(false);
    }
    // The sound interface goes down first and the buffers after it, because sounds and queues left
    // over from a test may still count references on them. The wallpaper flag is cleared here
    // since the recorder test leaves it set.
    void TearDown() override {
        SoundInterfaceTest::TearDown();
        for (int id : m_buffers) FreeIBuffer(id);
        FakeCapture::Uninstall();
        g_CaptureDeviceNames.clear();
        g_fDoWallpaper = false;
    }
    // A buffer of the kind whose first `used` bytes hold 16-bit samples of `value`.
    int NewBuffer(int size, int used, int kind = eBuffer_Format_Fixed, int16_t value = 6000) {
        const int id = CreateBuffer(size, kind, 1);
        IBuffer* buffer = GetIBuffer(id);
        // Samples go in as whole pairs of bytes: with an odd count the last byte stays unwritten,
        // and with 0 nothing is written at all.
        for (int i = 0; i + 1 < used; i += 2) std::memcpy(buffer->Data() + i, &value, 2);
        // Writing through Data() bypasses the buffer's own bookkeeping, so the used size is set by
        // hand. The checks on empty buffers and on offset plus length depend on it.
        buffer->m_UsedSize = used;
        m_buffers.push_back(id);
        return id;
    }
    // The id must name a live buffer: the lookup gives null for a deleted one, and the result is
    // dereferenced straight away.
    static int Refs(int id) { return GetIBuffer(id)->m_RefCount; }
    // Entries of the table may be null, so its size would overstate how many sounds exist.
    static size_t LiveBufferSounds() {
        size_t live = 0;
        for (const auto& sound : g_BufferSounds) live += sound != nullptr ? 1 : 0;
        return live;
    }
    // A created sound comes back as a reference whose low 32 bits hold the id. Reading them as
    // signed turns the failed reference into -1, so success and failure can be checked through the
    // same helper.
    static double Created(const RValue& v) {
        EXPECT_EQ(KIND_OF(&v), uint32_t(KIND_REF));
        return double(int32_t(v.v64));
    }
    // Copies the posted events of one number and keeps their order, which the queue tests rely on.
    // Queues post event 74, recordings event 73.
    std::vector<audiotest::PostedEvent> EventsOf(int number) {
        std::vector<audiotest::PostedEvent> out;
        for (const auto& e : Posted())
            if (e.event == number) out.push_back(e);
        return out;
    }

    std::vector<int> m_buffers;
};

// The table also fixes which check comes first. The empty buffer is reported as empty although its
// format 9 and rate 1 are bad too, and the grow buffer is refused for its type although its length
// is 0.
TEST_F(SoundStreams, EveryRequestIsCheckedBeforeTheEngineSeesIt) {
    const int full = NewBuffer(100, 100);
    const int empty = NewBuffer(100, 0);
    const int grow = NewBuffer(100, 0, eBuffer_Format_Grow);
    const std::string who = "Error: audio_create_buffer_sound: ";
    // With 100 used bytes, offset 40 and length 60 end exactly at 100 and pass, while length 61
    // ends at 101 and is refused. Offset 1 with length 2147483647 has a sum too large for a signed
    // 32-bit integer and must still be reported as too long.
    struct Case {
        int buffer, format, rate, offset, length, channels;
        std::string refusal;  // empty: accepted
    } const cases[] = {
        {full, 4, 7999, 0, 100, 0, "unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
        {full, 4, 48001, 0, 100, 0, "unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
        {full, 4, 8000, 0, 100, 0, ""},
        {full, 1, 48000, 0, 100, 1, ""},
        {full, 4, 8000, 40, 60, 0, ""},
        {full, 4, 8000, 99, 1, 1, ""},  // less than one 16-bit stereo frame: a sound of no frames
        {full, 4, 8000, 40, 61, 0, "not enough data in buffer to create sound with offset 40 length 61\n"},
        {full, 4, 8000, 1, 0x7FFFFFFF, 0,
         "not enough data in buffer to create sound with offset 1 length 2147483647\n"},
        {full, 4, 8000, -1, 10, 0, "offset cannot be a negative value\n"},
        {full, 4, 8000, 0, 0, 0, "length must be greater than zero\n"},
        {full, 2, 8000, 0, 100, 0, "unsupported format (use buffer_u8 or buffer_s16)\n"},
        {full, 4, 8000, 0, 100, -1, "channels should be audio_mono, audio_stereo, or audio_3d\n"},
        {full, 4, 8000, 0, 100, 3, "channels should be audio_mono, audio_stereo, or audio_3d\n"},
        {empty, 9, 1, 0, 100, 0, "buffer with index " + std::to_string(empty) + " is empty\n"},
        {grow, 4, 8000, 0, 0, 0, "unsupported buffer type (buffer_grow)\n"},
        {999, 4, 8000, 0, 10, 0, "invalid buffer id: 999\n"},
    };
    // Accepted sounds are not freed inside the loop, so the reference count of the full buffer and
    // the number of live sounds both climb with this counter, up to 4.
    int accepted = 0;
    for (const Case& c : cases) {
        // Cleared for each case, or a message left by an earlier row could satisfy the search.
        Console().clear();
        const RValue sound = Call(F_AudioCreateBufferSound, {Num(c.buffer), Num(c.format), Num(c.rate), Num(c.offset),
                                                             Num(c.length), Num(c.channels)});
        if (c.refusal.empty()) {
            EXPECT_GE(Created(sound), 100000) << Console();
            ++accepted;
        } else {
            EXPECT_EQ(Created(sound), -1);
            EXPECT_NE(Console().find(who + c.refusal), std::string::npos) << Console();
        }
        // Only accepted sounds count, and the engine holds no other.
        EXPECT_EQ(Refs(full), accepted) << c.refusal;
        EXPECT_EQ(LiveBufferSounds(), size_t(accepted));
        EXPECT_EQ(Refs(empty) + Refs(grow), 0);
    }
}

TEST_F(SoundStreams, QueueRequestsAreCheckedToo) {
    const int full = NewBuffer(100, 100);
    const int queue = int(Answer(F_AudioCreatePlayQueue, {Num(4), Num(48000), Num(0)}));
    // The rows below use this id, so the test stops here if the queue was not made. Queue ids
    // begin at 200000, apart from the buffer sounds at 100000.
    ASSERT_EQ(queue, 200000);
    // Arguments are kept as a list because creating a queue takes three and queueing a sound takes
    // four. The range rows repeat the limits of a 100-byte buffer: 40 + 61 is one byte too many.
    struct Case {
        BuiltinFn builtin;
        std::vector<double> args;
        const char* refusal;
    } const cases[] = {
        {F_AudioCreatePlayQueue, {4, 7999, 0}, "audio_create_play_queue: unsupported sample rate"},
        {F_AudioCreatePlayQueue, {4, 8000, 3}, "audio_create_play_queue: channels should be"},
        {F_AudioCreatePlayQueue, {8, 8000, 0}, "audio_create_play_queue: unsupported format"},
        {F_AudioQueueSound,
         {double(queue), double(full), 40, 61},
         "audio_queue_sound: not enough data in buffer to queue sound with offset 40 and length 61\n"},
        {F_AudioQueueSound, {double(queue), double(full), 1, 2147483647}, "audio_queue_sound: not enough data"},
        {F_AudioQueueSound, {double(queue), double(full), -2, 10}, "audio_queue_sound: offset cannot be a negative"},
        {F_AudioQueueSound, {double(queue), double(full), 0, 0}, "audio_queue_sound: length must be greater than zero"},
        {F_AudioQueueSound, {double(queue), 999, 0, 10}, "audio_queue_sound: invalid buffer id: 999"},
    };
    for (const Case& c : cases) {
        Console().clear();
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        EXPECT_EQ(Answer(c.builtin, args), -1);
        EXPECT_NE(Console().find(c.refusal), std::string::npos) << Console();
    }
    // A refused request must not keep a reference, or the script could never delete the buffer
    // again.
    EXPECT_EQ(Refs(full), 0);
    // The queue is still open at this point, yet it does not count among the buffer sounds.
    EXPECT_EQ(LiveBufferSounds(), 0u);
}

TEST_F(SoundStreams, ABufferCannotBeDeletedWhileASoundIsMadeFromIt) {
    const int buffer = NewBuffer(400, 400);
    const RValue sound = Call(F_AudioCreateBufferSound, {Num(buffer), Num(4), Num(8000), Num(0), Num(400), Num(0)});
    ASSERT_GE(Created(sound), 100000);
    // The sound holds one reference, which is the 1 in the message. The delete raises an error and
    // leaves the buffer in its slot.
    EXPECT_EQ(ErrorOf(F_BUFFER_Delete, {Num(buffer)}), "Cannot delete buffer, it's in use by 1 others");
    EXPECT_NE(GetIBuffer(buffer), nullptr);
    EXPECT_EQ(Answer(F_AudioFreeBufferSound, {sound}), 1.0);
    EXPECT_EQ(Refs(buffer), 0);
    // Freeing twice is harmless: the second call answers 0 and does not lower the reference count
    // again.
    EXPECT_EQ(Answer(F_AudioFreeBufferSound, {sound}), 0.0) << "already freed";
    Call(F_BUFFER_Delete, {Num(buffer)});
    EXPECT_EQ(GetIBuffer(buffer), nullptr);
    // The script has already deleted the one buffer listed here, so its id is dropped before
    // TearDown walks the list.
    m_buffers.clear();
}

TEST_F(SoundStreams, QueuedBuffersComeBackAsEventsInOrder) {
    // At 16 bits and one channel, 960 bytes are 480 frames, so three buffers last 1440 frames.
    const int a = NewBuffer(960, 960), b = NewBuffer(960, 960), c = NewBuffer(960, 960);
    const double queue = Answer(F_AudioCreatePlayQueue, {Num(4), Num(48000), Num(0)});
    const double handle = Answer(F_AudioQueueSound, {Num(queue), Num(a), Num(0), Num(960)});
    EXPECT_GT(handle, 400000);
    // Later buffers join the same handle that the first one was given; playing the queue further
    // down yields a different, higher number.
    EXPECT_EQ(Answer(F_AudioQueueSound, {Num(queue), Num(b), Num(0), Num(960)}), handle);
    EXPECT_EQ(Answer(F_AudioQueueSound, {Num(queue), Num(c), Num(0), Num(960)}), handle);
    EXPECT_EQ(Refs(a) + Refs(b) + Refs(c), 3);
    EXPECT_EQ(Audio_QueueGetNumBuffers(int32_t(queue)), 3);

    EXPECT_GT(Answer(F_AudioPlaySound, {Num(queue), Num(0), Bool(false)}), handle);
    // Renders exactly the 1440 queued frames, so that all three buffers are used up before the
    // tick and the look at the events.
    RenderAll(480 * 3);
    Audio_Tick();
    const auto events = EventsOf(74);
    ASSERT_EQ(events.size(), 3u);
    const int order[] = {a, b, c};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].values.at("queue_id"), std::to_string(int(queue)));
        EXPECT_EQ(events[i].values.at("buffer_id"), std::to_string(order[i]));
        // The queue is still alive, so these events carry 0. Freeing a queue marks the buffers it
        // hands back with 1.
        EXPECT_EQ(events[i].values.at("queue_shutdown"), "0");
    }
    EXPECT_EQ(Refs(a) + Refs(b) + Refs(c), 0);
}

TEST_F(SoundStreams, FreeingAQueuePostsItsRemainingBuffersBeforeItReturns) {
    const int a = NewBuffer(960, 960), b = NewBuffer(960, 960);
    const double queue = Answer(F_AudioCreatePlayQueue, {Num(4), Num(48000), Num(0)});
    Answer(F_AudioQueueSound, {Num(queue), Num(a), Num(0), Num(960)});
    Answer(F_AudioQueueSound, {Num(queue), Num(b), Num(0), Num(960)});
    // Nothing is rendered and no tick follows, so the two events found below must have been posted
    // by this call itself.
    EXPECT_EQ(Answer(F_AudioFreePlayQueue, {Num(queue)}), 1.0);
    const auto events = EventsOf(74);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].values.at("buffer_id"), std::to_string(a));
    EXPECT_EQ(events[1].values.at("buffer_id"), std::to_string(b));
    EXPECT_EQ(events[0].values.at("queue_shutdown"), "1");
    EXPECT_EQ(events[1].values.at("queue_shutdown"), "1");
    EXPECT_EQ(Refs(a), 0);
    EXPECT_EQ(Refs(b), 0);
    EXPECT_EQ(Answer(F_AudioFreePlayQueue, {Num(queue)}), 0.0);
}

TEST_F(SoundStreams, AStreamPlaysTheSaveAreasFileBeforeTheBundlesAndAMissingOneIsNamed) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folders.
    const std::string root = (fs::temp_directory_path() / ("kestova-streams-" + std::to_string(::getpid()))).string();
    fs::create_directories(root + "/bundle");
    test_env::Set("XDG_DATA_HOME", (root + "/data").c_str());
    char* oldGame = g_pGameName;
    const std::string game = root + "/bundle/game.ios";
    // Allocated with the engine's memory manager because the same manager frees it at the end; the
    // extra byte holds the terminating zero.
    g_pGameName = static_cast<char*>(MemoryManager::Alloc(game.size() + 1, __FILE__, __LINE__, false));
    std::strcpy(g_pGameName, game.c_str());
    // The data folder and the game name are both changed by now, so the path prefixes are reset
    // before GetSavePrePend is asked for the save folder.
    Platform_ResetPrePends();
    const SandboxSourceFn sandbox = LoadSave_SetSandboxSource(nullptr);
    const std::string save = GetSavePrePend();
    // An output stream does not create folders, so the save folder must exist before the files are
    // written.
    fs::create_directories(save);
    // These few letters are not Ogg data. Creating a stream succeeds all the same, so what counts
    // here is which file is found.
    std::ofstream(save + "theme.ogg") << "save";
    std::ofstream(root + "/bundle/theme.ogg") << "bundle";
    std::ofstream(root + "/bundle/shipped.ogg") << "bundle";

    const double fromSave = Created(Call(F_AudioCreateStream, {Str("theme.ogg")}));
    const double again = Created(Call(F_AudioCreateStream, {Str("theme.ogg")}));
    const double fromBundle = Created(Call(F_AudioCreateStream, {Str("shipped.ogg")}));
    EXPECT_GE(fromSave, 300000);
    EXPECT_NE(again, fromSave);
    // Compared as paths rather than as texts, so a doubled separator makes no difference.
    EXPECT_EQ(fs::path(Audio_GetSound(int32_t(fromSave))->filePath), fs::path(save + "theme.ogg"));
    EXPECT_EQ(fs::path(Audio_GetSound(int32_t(fromBundle))->filePath), fs::path(root + "/bundle/shipped.ogg"));
    Console().clear();
    EXPECT_EQ(Created(Call(F_AudioCreateStream, {Str("missing.ogg")})), -1);
    EXPECT_NE(Console().find("Error: audio_create_stream: could not find file 'missing.ogg'\n"), std::string::npos);
    EXPECT_EQ(Answer(F_AudioDestroyStream, {Num(fromSave)}), 1.0);
    // Destroying a stream a second time answers -1, unlike the free calls for sounds and queues,
    // which answer 0.
    EXPECT_EQ(Answer(F_AudioDestroyStream, {Num(fromSave)}), -1.0);

    // The checks above are all of the kind that carries on after a failure, so a failed one still
    // reaches this clean-up. The prefixes are reset once more after the variable is gone, or later
    // tests would build paths into the removed folder.
    LoadSave_SetSandboxSource(sandbox);
    MemoryManager::Free(g_pGameName);
    g_pGameName = oldGame;
    test_env::Unset("XDG_DATA_HOME");
    Platform_ResetPrePends();
    std::error_code ec;
    fs::remove_all(root, ec);
}

TEST_F(SoundStreams, RecordersAreListedAsSixteenKilohertzMonoAndDeliverBuffers) {
    EXPECT_EQ(Answer(F_AudioGetRecorderCount, {}), 2.0);
    for (int index = 0; index < 2; ++index) {
        const RValue info = Call(F_AudioGetRecorderInfo, {Num(index)});
        ASSERT_EQ(KIND_OF(&info), uint32_t(KIND_REF));
        CDS_Map* map = GetDsMap(int32_t(info.v64));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(REAL_RValue(map->Find("data_format")), 4.0);
        EXPECT_EQ(REAL_RValue(map->Find("sample_rate")), 16000.0);
        EXPECT_EQ(REAL_RValue(map->Find("channels")), 0.0);
        EXPECT_EQ(REAL_RValue(map->Find("index")), double(index));
    }
    const RValue none = Call(F_AudioGetRecorderInfo, {Num(5)});
    // Only two devices are installed, so index 5 has no map and the low half of the result is -1.
    EXPECT_EQ(int32_t(none.v64), -1);

    const double first = Answer(F_AudioStartRecording, {Num(0)});
    const double second = Answer(F_AudioStartRecording, {Num(1)});
    EXPECT_EQ(first, 0.0);
    EXPECT_EQ(second, 1.0);
    // The first recording stops: the second is still read on the next frame.
    EXPECT_EQ(Answer(F_AudioStopRecording, {Num(first)}), 0.0);
    // Fifty 16-bit samples make the 100 bytes expected in data_len. They go to the device in slot
    // 1, the recording that is still running.
    audiotest::Feed(g_InputSlots.Find(1)->device, std::vector<int16_t>(50, 1234));
    Console().clear();
    Audio_Tick();
    EXPECT_EQ(Console(), "");
    const auto posted = EventsOf(73);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].values.at("channel_index"), "1");
    EXPECT_EQ(posted[0].values.at("data_len"), "100");
    IBuffer* data = GetIBuffer(std::stoi(posted[0].values.at("buffer_id")));
    ASSERT_NE(data, nullptr);
    // Stops the test if the buffer is shorter, because the copy below reads bytes 98 and 99, the
    // last sample.
    ASSERT_EQ(data->UsedSize(), 100);
    int16_t sample = 0;
    std::memcpy(&sample, data->Data() + 98, 2);
    EXPECT_EQ(sample, 1234);
    EXPECT_EQ(Answer(F_AudioStopRecording, {Num(second)}), 0.0);
    EXPECT_EQ(Answer(F_AudioStopRecording, {Num(second)}), -1.0);

    // Both fake devices are still installed, so the count of 0 comes from the flag alone. TearDown
    // clears it again.
    g_fDoWallpaper = true;
    EXPECT_EQ(Answer(F_AudioGetRecorderCount, {}), 0.0);
}

TEST_F(SoundStreams, SyncGroupsFromScripts) {
    const int32_t sound = AddWav("beat", 48000);
    const double group = Answer(F_AudioCreateSyncGroup, {Num(1)});
    EXPECT_GE(group, 0.0);
    // The sound joins the group before the group starts, and a successful join answers 0.
    EXPECT_EQ(Answer(F_AudioPlayInSyncGroup, {Num(group), Num(sound), Num(0), Num(0)}), 0.0);
    Call(F_AudioStartSyncGroup, {Num(group)});
    RenderAll(4800);
    EXPECT_EQ(Answer(F_AudioSyncGroupIsPlaying, {Num(group)}), 1.0);
    // Pausing must keep the position: the group reports itself paused and its track position is
    // still above 0.
    Call(F_AudioPauseSyncGroup, {Num(group)});
    EXPECT_EQ(Answer(F_AudioSyncGroupIsPaused, {Num(group)}), 1.0);
    EXPECT_GT(Answer(F_AudioSyncGroupGetTrackPos, {Num(group)}), 0.0);
    const RValue debug = Call(F_AudioSyncGroupDebug, {Num(group)});
    EXPECT_EQ(KIND_OF(&debug), uint32_t(KIND_UNDEFINED));
    Call(F_AudioDestroySyncGroup, {Num(group)});
    Console().clear();
    // A destroyed group may still be asked about and simply counts as not playing.
    EXPECT_EQ(Answer(F_AudioSyncGroupIsPlaying, {Num(group)}), 0.0);
}

}  // namespace
