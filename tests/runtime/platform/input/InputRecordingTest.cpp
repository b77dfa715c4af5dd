// Input recorded and played back: the command-line frame file and the input
// sink with its saved file, the random state it carries and its messages.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/input/InputRecording.h"
#include "runtime/platform/input/InputState.h"
#include "tests/runtime/platform/QueuedEvents.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_log;
void Collect(const char* text) { g_log.emplace_back(text); }

// The parts of the step state a frame carries, compared whole.
struct Snapshot {
    std::array<uint8_t, IO_KEY_COUNT> down, pressed, released;
    std::array<uint8_t, IO_DEVICE_COUNT * IO_BUTTON_COUNT> buttons;
    int32_t mouseX, mouseY, currentKey;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
    Snapshot s;
    std::memcpy(s.down.data(), _IO_KeyDown, IO_KEY_COUNT);
    std::memcpy(s.pressed.data(), _IO_KeyPressed, IO_KEY_COUNT);
    std::memcpy(s.released.data(), _IO_KeyReleased, IO_KEY_COUNT);
    std::memcpy(s.buttons.data(), _IO_ButtonDown, s.buttons.size());
    s.mouseX = g_MouseX;
    s.mouseY = g_MouseY;
    s.currentKey = _IO_CurrentKey;
    return s;
}

std::string Typed() {
    std::string text;
    for (int i = 0; i < IO_STRING_SLOTS && _IO_InputString[i]; ++i) text += char(_IO_InputString[i]);
    return text;
}

// Typing on the platform side, as the view's text handler does.
void TypeOnPlatform(const char* text) {
    for (const char* p = text; *p; ++p) g_mac_IO_String[g_IO_String_Curr++] = uint32_t(uint8_t(*p));
    g_mac_IO_String[g_IO_String_Curr] = 0;
}
void Backspace() {
    if (g_IO_String_Curr > 0) --g_IO_String_Curr;
    g_mac_IO_String[g_IO_String_Curr] = 0;
}

std::vector<std::string> SystemEvents() { return TakeQueuedEvents("event_type"); }

class InputRecording : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("kestova-input-recording-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        test_env::Set("XDG_DATA_HOME", m_dir.c_str());
        Platform_ResetPrePends();
        g_log.clear();
        g_fInhibitDefaultOutput = true;
        g_pOutputFunc = Collect;
        g_pInputSink->Reset();
        IO_SetRecordRequest(nullptr, false, false);
        IO_Init();
        Http_FreeAll();
    }
    void TearDown() override {
        IO_Quit();
        IO_SetRecordRequest(nullptr, false, false);
        g_pInputSink->Reset();
        Http_FreeAll();
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
        test_env::Unset("XDG_DATA_HOME");
        Platform_ResetPrePends();
        fs::remove_all(m_dir);
    }
    static bool Logged(const std::string& line) {
        for (const std::string& l : g_log)
            if (l == line) return true;
        return false;
    }
    fs::path m_dir;
};

TEST_F(InputRecording, AFrameFileReplaysEveryStepAndKeepsHeldKeysPastItsEnd) {
    const std::string file = (m_dir / "steps.rec").string();
    IO_Quit();
    IO_SetRecordRequest(file.c_str(), true, false);
    IO_Init();
    std::vector<Snapshot> recorded;
    for (int step = 0; step < 5; ++step) {
        if (step == 1) IO_Key_Event(65, true);
        if (step == 3) IO_Key_Event(65, false);
        if (step == 2) IO_Button_Event(1, true);
        g_MouseX = 10 * step;
        g_MouseY = 7 + step;
        IO_Start_Step();
        recorded.push_back(Take());
    }
    IO_Quit();
    EXPECT_EQ(fs::file_size(file), 5u * IO_RECORD_FRAME_BYTES);

    // Both asked: the file is only read, never truncated.
    IO_SetRecordRequest(file.c_str(), true, true);
    IO_Init();
    IO_Button_Event(1, false);  // live input is not looked at during playback
    for (int step = 0; step < 5; ++step) {
        IO_Start_Step();
        EXPECT_EQ(Take(), recorded[size_t(step)]) << "step " << step;
    }
    EXPECT_EQ(fs::file_size(file), 5u * IO_RECORD_FRAME_BYTES);
    IO_Start_Step();  // past the end: held stays, pressed and released clear
    EXPECT_TRUE(IO_Button_Down(1, 0));
    EXPECT_FALSE(IO_Button_Pressed(1, 0));
    EXPECT_FALSE(IO_Key_Released(65));
}

TEST_F(InputRecording, TheSinkRecordsTypedTextAsItsChangesAndPlaysItBack) {
    InitRandom(1234);
    RndState before;
    GetRndState(&before);
    g_pInputSink->StartRecording(INPUT_SINK_KEYBOARD);
    g_pInputSink->StartRecording(INPUT_SINK_KEYBOARD);
    EXPECT_TRUE(Logged("Input already recording, can't record\n"));
    const int headerEnd = GetIBuffer(g_pInputSink->m_recordBuffer)->UsedSize();

    TypeOnPlatform("xyz");
    IO_Start_Step();
    Backspace();
    IO_Start_Step();
    IBuffer* b = GetIBuffer(g_pInputSink->m_recordBuffer);
    ASSERT_NE(b, nullptr);
    const uint8_t* frame = b->Data() + headerEnd;
    auto word = [&](int i) {
        int32_t v;
        std::memcpy(&v, frame + 4 * i, 4);
        return v;
    };
    EXPECT_EQ(word(3), 3);  // n
    EXPECT_EQ(word(4), 'x');
    EXPECT_EQ(word(5), 'y');
    EXPECT_EQ(word(6), 'z');
    const int frameWords = 4 + 3 + IO_KEY_COUNT * 3 + 3;
    EXPECT_EQ(word(frameWords + 3), -1);  // the backspace: no code point follows
    EXPECT_EQ(b->UsedSize(), headerEnd + 4 * frameWords + 4 * (frameWords - 3));

    g_pInputSink->SaveRecording("input.rec");
    EXPECT_EQ(g_pInputSink->m_recordBuffer, -1);
    g_pInputSink->SaveRecording("input.rec");
    EXPECT_TRUE(Logged("Unable to find RecordBuffer, can't save recording\n"));

    // Played back over an emptied text and another random state.
    IO_String_Clear();
    InitRandom(99);
    g_pInputSink->LoadPlaybackBuffer("input.rec");
    EXPECT_TRUE(Logged("Found input playback of 2 frames \n"));
    RndState after;
    GetRndState(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    g_pInputSink->StartPlayback();
    IO_Start_Step();
    IO_Start_Step();
    EXPECT_TRUE(SystemEvents().empty());
    IO_Start_Step();  // the platform copy shows what the last frame typed; then the end
    EXPECT_EQ(Typed(), "xy");
    EXPECT_EQ(SystemEvents(), std::vector<std::string>{"75 debug_input_playback_stopped"});
    IO_Start_Step();
    EXPECT_TRUE(SystemEvents().empty());
    EXPECT_FALSE(g_pInputSink->m_playing);

    // A second recording after a saved one starts counting again.
    g_pInputSink->StartRecording(INPUT_SINK_MOUSE);
    IO_Start_Step();
    EXPECT_EQ(g_pInputSink->m_frameCount, 1);
}

TEST_F(InputRecording, AllMiceFramesCoverTenDevicesAndPlayBackOverTheLiveUpdate) {
    g_pInputSink->StartRecording(INPUT_SINK_MOUSE | INPUT_SINK_ALL_MICE);
    const int headerEnd = GetIBuffer(g_pInputSink->m_recordBuffer)->UsedSize();
    IO_Button_Event(2, true);
    g_MouseX = 321;
    IO_Start_Step();
    EXPECT_EQ(GetIBuffer(g_pInputSink->m_recordBuffer)->UsedSize(), headerEnd + IO_DEVICE_COUNT * 21 * 4);
    IO_Button_Event(2, false);
    IO_Start_Step();
    g_pInputSink->SaveRecording("mice.rec");

    g_pInputSink->LoadPlaybackBuffer("mice.rec");
    g_pInputSink->StartPlayback();
    g_MouseX = 5;  // the live position is replaced by the played one
    IO_Start_Step();
    EXPECT_EQ(g_MousePosX[0], 321);
    EXPECT_TRUE(IO_Button_Down(2, 0));
    EXPECT_TRUE(IO_Button_Pressed(2, 0));
}

TEST_F(InputRecording, AFileOfAnotherVersionIsNotPlayed) {
    std::vector<uint8_t> plain(64, 0);
    plain[0] = 1;  // version 1
    uLongf size = compressBound(uLong(plain.size()));
    std::vector<uint8_t> packed(size);
    ASSERT_EQ(compress(packed.data(), &size, plain.data(), uLong(plain.size())), Z_OK);
    ASSERT_TRUE(LoadSave::WriteFile("old.rec", packed.data(), size));
    g_pInputSink->LoadPlaybackBuffer("old.rec");
    EXPECT_TRUE(Logged("Version mismatch in input playback 1 to 20833 \n"));
    g_pInputSink->StartPlayback();
    IO_Start_Step();
    EXPECT_TRUE(Logged("Unable to find PlayBuffer, can't playback frame\n"));

    ASSERT_TRUE(LoadSave::WriteFile("damaged.rec", "not zlib", 8));
    g_log.clear();
    g_pInputSink->LoadPlaybackBuffer("damaged.rec");
    EXPECT_TRUE(Logged("Unable to decompress input playback damaged.rec\n"));
    g_pInputSink->LoadPlaybackBuffer("missing.rec");
    EXPECT_TRUE(Logged("Unable to load file unable to playback input missing.rec\n"));
}

TEST_F(InputRecording, PlayedTextNeverGrowsPastThePlatformText) {
    g_pInputSink->StartRecording(INPUT_SINK_KEYBOARD);
    std::string many(1000, 'a');
    TypeOnPlatform(many.c_str());
    IO_Start_Step();
    g_pInputSink->SaveRecording("long.rec");
    // Playing 1,000 characters onto 900 already typed keeps 1,024.
    IO_String_Clear();
    TypeOnPlatform(std::string(900, 'b').c_str());
    IO_Start_Step();
    g_pInputSink->LoadPlaybackBuffer("long.rec");
    g_pInputSink->StartPlayback();
    IO_Start_Step();
    EXPECT_EQ(g_IO_String_Curr, IO_STRING_SLOTS - 1);
    EXPECT_EQ(g_mac_IO_String[IO_STRING_SLOTS - 1], 0u);
    EXPECT_EQ(g_mac_IO_String[IO_STRING_SLOTS - 2], uint32_t('a'));
}

// A frame whose text count runs past the recording (a damaged file) ends the
// playback there: no zeros are typed, no count of billions is read.
TEST_F(InputRecording, AFrameCountingMoreTextThanTheFileHoldsEndsThePlayback) {
    g_pInputSink->StartRecording(INPUT_SINK_KEYBOARD);
    TypeOnPlatform("xy");
    IO_Start_Step();
    g_pInputSink->StopRecording();
    g_pInputSink->SaveRecording("typed.rec");
    uint32_t size = 0;
    uint8_t* packed = LoadSave::ReadSaveFile("typed.rec", &size);
    ASSERT_NE(packed, nullptr);
    std::vector<uint8_t> plain(1 << 16);
    uLongf plainSize = plain.size();
    ASSERT_EQ(uncompress(plain.data(), &plainSize, packed, size), Z_OK);
    MemoryManager::Free(packed);
    plain.resize(plainSize);
    // The frame's count of 2 before "x" and "y": made a count of 100,000.
    const uint32_t pattern[3] = {2, 'x', 'y'};
    auto at = std::search(plain.begin(), plain.end(), reinterpret_cast<const uint8_t*>(pattern),
                          reinterpret_cast<const uint8_t*>(pattern) + sizeof pattern);
    ASSERT_NE(at, plain.end());
    const uint32_t many = 100000;
    std::memcpy(&*at, &many, 4);
    uLongf repackedSize = compressBound(uLong(plain.size()));
    std::vector<uint8_t> repacked(repackedSize);
    ASSERT_EQ(compress(repacked.data(), &repackedSize, plain.data(), uLong(plain.size())), Z_OK);
    ASSERT_TRUE(LoadSave::WriteFile("damaged-count.rec", repacked.data(), repackedSize));

    IO_String_Clear();
    SystemEvents();
    g_pInputSink->LoadPlaybackBuffer("damaged-count.rec");
    g_pInputSink->StartPlayback();
    IO_Start_Step();
    EXPECT_EQ(g_IO_String_Curr, 0);
    EXPECT_FALSE(g_pInputSink->m_playing);
    EXPECT_EQ(SystemEvents(), (std::vector<std::string>{"75 debug_input_playback_stopped"}));
}

}  // namespace
