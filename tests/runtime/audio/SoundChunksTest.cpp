// The sound chunks of a data file made with the writer, and an audio group
// file in the bundle: assets, groups and group 0's data reach the engine;
// groups load and unload on request; damaged chunks and files are refused.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runtime/audio/AudioAssets.h"
#include "runtime/audio/AudioHost.h"
#include "runtime/audio/AudioPlayback.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/Exception.h"
#include "runtime/data/DataFileView.h"
#include "runtime/platform/Platform.h"
#include "tests/runtime/audio/InterfaceFixture.h"
#include "tests/runtime/audio/SoundFiles.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/SoundChunks.h"

namespace fs = std::filesystem;

namespace {

using audiotest::PostedEvent;

// Only the rate and the length differ from WavSpec's defaults, so the result is 16-bit mono.
// Wav(960) lasts 960 / 48000 = 0.02 s, the length that Sounds() declares for "s_beep".
std::vector<uint8_t> Wav(uint32_t frames) {
    audiotest::WavSpec spec;
    spec.rate = 48000;
    spec.frames = frames;
    return audiotest::WavBytes(spec);
}

// Gives each test an empty bundle folder and a place to keep a data file in memory. The global
// base and end addresses point into m_file, so they are saved in SetUp and put back in TearDown
// before the vector goes away with the fixture.
class SoundChunks : public audiotest::SoundInterfaceTest {
protected:
    void SetUp() override {
        SoundInterfaceTest::SetUp();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        m_bundle = fs::temp_directory_path() / ("kestova-sound-" + std::to_string(::getpid()));
        fs::create_directories(m_bundle);
        Platform_SetBundleFolder(m_bundle.string() + "/");
        m_savedBase = g_pWADBaseAddress;
        m_savedEnd = g_pWADEndAddress;
    }
    void TearDown() override {
        // The base class ends first, while the data file, the global addresses and the bundle
        // folder are all still in place.
        SoundInterfaceTest::TearDown();
        g_pWADBaseAddress = m_savedBase;
        g_pWADEndAddress = m_savedEnd;
        Platform_SetBundleFolder("");
        fs::remove_all(m_bundle);
    }

    // Sounds: 0 "s_beep" (group 0, data 0), 1 an empty slot, 2 "s_far"
    // (group 1, data 0), 3 "s_theme" streamed from "music/theme.ogg".
    // Groups: 0 "audiogroup_default", 1 "ag_level" in "ag_level.dat".
    static std::vector<uint8_t> GameFile(const std::vector<gamedata::SoundAsset>& sounds) {
        gamedata::GameDataWriter w;
        w.beginChunk("GEN8");
        w.u32(0);
        w.endChunk();
        gamedata::writeSoundChunk(w, sounds);
        gamedata::writeAudioGroupChunk(w, {{false, "audiogroup_default", ""}, {false, "ag_level", "ag_level.dat"}});
        // One wave is enough for group 0. "s_far" also has data index 0, but in group 1, so its
        // samples come from ag_level.dat and it cannot play until that group is loaded.
        gamedata::writeAudioDataChunk(w, {Wav(960)});
        w.stringChunk();
        return w.finish();
    }
    static std::vector<gamedata::SoundAsset> Sounds() {
        std::vector<gamedata::SoundAsset> sounds(4);
        sounds[0] = {false, "s_beep", 101, "", 1.0f, 0, 0, 0.02f};
        sounds[1].empty = true;
        sounds[2] = {false, "s_far", 101, "", 0.5f, 1, 0, 0.5f};
        // The data index is -1 because a streamed sound has no entry in the audio data chunk; its
        // samples are read from the named file.
        sounds[3] = {false, "s_theme", 100, "music/theme.ogg", 1.0f, 0, -1, 3.0f};
        return sounds;
    }
    // The loaders in the order of the file's chunks, as the data file's pass runs them.
    void LoadChunks(std::vector<uint8_t>& file) {
        // The copy comes first because the addresses set below must point into storage that lasts
        // for the whole test. Assigning m_file again may move its bytes and leave those addresses
        // stale.
        m_file = file;
        g_pWADBaseAddress = m_file.data();
        g_pWADEndAddress = m_file.data() + m_file.size();
        const gamedata::ChunkList list = gamedata::WalkChunks(m_file);
        // A fatal assertion returns from this helper alone, not from the test that called it, and
        // it needs the helper to return void.
        ASSERT_EQ(list.error, "");
        for (const gamedata::ChunkInfo& c : list.chunks) {
            // Chunk offsets count from the start of the file. Each loader gets the chunk's data,
            // its length and the file's base, since offsets stored inside a chunk also count from
            // the base.
            uint8_t* data = m_file.data() + c.offset;
            if (c.tag == "SOND") Audio_WADLoadAssets(data, c.length, m_file.data());
            if (c.tag == "AGRP") Audio_WADLoadGroups(data, c.length, m_file.data());
            if (c.tag == "AUDO") Audio_WADLoadAudioData(data, c.length, m_file.data());
        }
    }
    void WriteBundleFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        // A name such as "music/theme.ogg" needs its subfolder before the stream can create the
        // file.
        fs::create_directories((m_bundle / name).parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the engine opens the file. An existing file of that name is replaced, which lets
        // a test swap a damaged group file for a good one.
        std::ofstream(m_bundle / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Ticks until `done` (at most a few seconds of real time for the group's thread).
    template <typename Done>
    bool TickUntil(Done done) {
        // The sleeps add up to 500 * 2 ms = 1 s at most, plus the time the ticks take. The
        // condition is tested before the first tick, so a state already reached costs nothing.
        for (int i = 0; i < 500 && !done(); ++i) {
            Audio_Tick();
            usleep(2000);
        }
        // Asked once more, so that a state reached in the last tick still counts. The condition
        // therefore runs again after it has succeeded and must be repeatable.
        return done();
    }
    int Count(int event) {
        int n = 0;
        for (const PostedEvent& e : Posted()) n += e.event == event ? 1 : 0;
        return n;
    }

    fs::path m_bundle;
    std::vector<uint8_t> m_file;
    uint8_t* m_savedBase = nullptr;
    uint8_t* m_savedEnd = nullptr;
};

TEST_F(SoundChunks, AssetsGroupsAndGroupZerosDataReachTheEngine) {
    std::vector<uint8_t> file = GameFile(Sounds());
    // The chunks are loaded before Init, so this also checks that what the loaders took in is
    // still there for the engine once it starts.
    LoadChunks(file);
    Init();
    ASSERT_EQ(Audio_GetState(), kAudioRunning);
    EXPECT_STREQ(Audio_SoundGetName(0), "s_beep");
    // The empty slot keeps the numbering: a placeholder that exists but is not listed.
    EXPECT_STREQ(Audio_SoundGetName(1), "unused");
    EXPECT_TRUE(Audio_SoundExists(1));
    EXPECT_EQ(Audio_Find("s_far"), 2);
    EXPECT_EQ(Audio_Find("nothing"), -1);
    std::vector<int32_t> ids;
    Audio_SoundList(ids);
    // Id 1 is left out, yet the later sounds keep ids 2 and 3: an id is the position in the chunk,
    // not in this list.
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(Audio_SoundGetGroupId(2), 1);
    EXPECT_STREQ(Audio_GroupGetName(1), "ag_level");
    EXPECT_FALSE(Audio_GroupIsLoaded(1));
    // Nothing was reported up to here, by the loaders, the start or the failed lookup of
    // "nothing".
    EXPECT_EQ(Console(), "");
    ZVAL_PlaybackProperties request = Audio_PlaybackPropsCreate();
    request.sound = 0;
    // A successful play returns a voice handle, and handles begin at kFirstVoiceHandle; a failed
    // play returns -1.
    EXPECT_GE(Audio_SoundPlay(request), kFirstVoiceHandle) << Console();
}

TEST_F(SoundChunks, AGroupLoadsFromItsFileOnceAndReportsItsEvent) {
    std::vector<uint8_t> file = GameFile(Sounds());
    LoadChunks(file);
    Init();
    WriteBundleFile("ag_level.dat", gamedata::buildAudioGroupFile({Wav(4800)}));
    // Taken as a baseline, so the check below does not depend on what was posted earlier.
    const int groupEventsBefore = Count(kAsyncSaveLoad);
    // Group 0 and a group id equal to the count: false, silently, nothing posted.
    EXPECT_FALSE(Audio_GroupLoad(0));
    EXPECT_FALSE(Audio_GroupLoad(2));
    EXPECT_EQ(Console(), "");
    EXPECT_EQ(Count(kAsyncSaveLoad), groupEventsBefore);
    // A negative id is no group the engine knows: its error is reported.
    Audio_ThrowOnError(false);
    EXPECT_FALSE(Audio_GroupLoad(-1));
    EXPECT_NE(Console().find("Error: Index did not map to an existing audio group\n"), std::string::npos) << Console();
    // Emptied so that the searches below cannot match text from an earlier step.
    Console().clear();

    // True means that the load was started, not that it is finished. The second request follows
    // without a tick in between and is turned down because the first is still under way.
    EXPECT_TRUE(Audio_GroupLoad(1));
    EXPECT_FALSE(Audio_GroupLoad(1));
    EXPECT_NE(Console().find("audio_group_load() -> Group 'ag_level' is currently loading\n"), std::string::npos)
        << Console();
    ASSERT_TRUE(TickUntil([] { return Audio_GroupIsLoaded(1); }));
    // One more tick after the group counts as loaded, to let its event be posted before the list
    // is read.
    Audio_Tick();
    bool posted = false;
    for (const PostedEvent& e : Posted()) {
        // The event number is compared first, so "group_id" is looked up only in save/load events.
        if (e.event == kAsyncSaveLoad && e.values.at("group_id") == "1") {
            EXPECT_EQ(e.values.at("type"), "audiogroup_load");
            posted = true;
        }
    }
    EXPECT_TRUE(posted);
    Console().clear();
    EXPECT_FALSE(Audio_GroupLoad(1));
    EXPECT_NE(Console().find("Group 'ag_level' is already loaded\n"), std::string::npos) << Console();
    // The group's sound plays now.
    ZVAL_PlaybackProperties request = Audio_PlaybackPropsCreate();
    // Sound 2 belongs to group 1, so playing it proves that the samples from the group's own file
    // are in use.
    request.sound = 2;
    EXPECT_GE(Audio_SoundPlay(request), kFirstVoiceHandle) << Console();
    // Unloading hands the image back; the tick frees it.
    Audio_SoundStopAll(true);
    EXPECT_TRUE(Audio_GroupUnload(1));
    ASSERT_TRUE(TickUntil([] { return !Audio_GroupIsLoaded(1); }));
}

TEST_F(SoundChunks, AGroupFileWithoutItsTagIsRefusedAndALaterLoadTriesAgain) {
    std::vector<uint8_t> file = GameFile(Sounds());
    LoadChunks(file);
    Init();
    std::vector<uint8_t> bad = gamedata::buildAudioGroupFile({Wav(480)});
    // The group file's inner chunk has its tag at bytes 8 to 11 and its size at bytes 12 to 15.
    // 'X' is 0x58, hence id=58585858 in the expected message.
    std::memcpy(bad.data() + 8, "XXXX", 4);
    WriteBundleFile("ag_level.dat", bad);
    uint32_t size = 0;
    // The size is read back from the image, so the expected line stays right if the length of the
    // wave changes.
    std::memcpy(&size, bad.data() + 12, 4);
    Audio_GroupLoad(1);
    char line[128];
    std::snprintf(line, sizeof line, "Format error loading ag_level.dat, id=58585858, size=%08x\n", size);
    // The message is looked for before any tick: the refusal happens inside the load call itself.
    EXPECT_NE(Console().find(line), std::string::npos) << Console();
    // The tick gives a load that was wrongly left pending the chance to complete, which the next
    // check would show.
    Audio_Tick();
    EXPECT_FALSE(Audio_GroupIsLoaded(1));

    // A list whose offsets run past the file is refused the same way, nothing read outside it.
    std::vector<uint8_t> lying = gamedata::buildAudioGroupFile({Wav(480)});
    const uint32_t far = uint32_t(lying.size() + 64);
    // Byte 20 holds the first offset of the list. Pointing it 64 bytes past the end leaves the tag
    // and the chunk size intact, so only a check of the offset can catch it.
    std::memcpy(lying.data() + 20, &far, 4);
    WriteBundleFile("ag_level.dat", lying);
    Console().clear();
    Audio_GroupLoad(1);
    EXPECT_NE(Console().find("Format error loading ag_level.dat"), std::string::npos) << Console();
    Audio_Tick();
    EXPECT_FALSE(Audio_GroupIsLoaded(1));

    WriteBundleFile("ag_level.dat", gamedata::buildAudioGroupFile({Wav(480)}));
    // True after two refusals: a refused file must leave the group in a state from which it can be
    // loaded.
    EXPECT_TRUE(Audio_GroupLoad(1));
    EXPECT_TRUE(TickUntil([] { return Audio_GroupIsLoaded(1); }));
}

TEST_F(SoundChunks, AMissingGroupFileIsReportedAndNothingKept) {
    std::vector<uint8_t> file = GameFile(Sounds());
    LoadChunks(file);
    Init();
    // No group file has been written, so the open fails and the call returns false at once.
    EXPECT_FALSE(Audio_GroupLoad(1));
    EXPECT_NE(Console().find("Failed to load ag_level.dat\n"), std::string::npos) << Console();
    EXPECT_FALSE(Audio_GroupIsLoaded(1));
}

TEST_F(SoundChunks, ASoundListRunningPastItsChunkIsRefusedWithTheDataFileError) {
    std::vector<uint8_t> file = GameFile(Sounds());
    const gamedata::ChunkList list = gamedata::WalkChunks(file);
    for (const gamedata::ChunkInfo& c : list.chunks) {
        if (c.tag != "SOND") continue;
        const uint32_t count = 1000;
        // The chunk begins with the number of sounds, followed by one 4-byte offset for each. A
        // count of 1000 would need 4 + 4000 bytes, far more than a chunk written for four sounds
        // has.
        std::memcpy(file.data() + c.offset, &count, 4);
        g_pWADBaseAddress = file.data();
        g_pWADEndAddress = file.data() + file.size();
        EXPECT_THROW(Audio_WADLoadAssets(file.data() + c.offset, c.length, file.data()), DataFileError);
    }
    // Starting at -1 tells a count of zero apart from a result that was never written.
    int32_t assets = -1;
    ASSERT_EQ(ZVAL_AudioGetCount(&assets), ZVAL_RESULT_OK);
    EXPECT_EQ(assets, 0);
}

TEST_F(SoundChunks, ASoundRecordWhoseNameLiesOutsideTheFileIsRefused) {
    std::vector<uint8_t> file = GameFile(Sounds());
    const gamedata::ChunkList list = gamedata::WalkChunks(file);
    for (const gamedata::ChunkInfo& c : list.chunks) {
        if (c.tag != "SOND") continue;
        uint32_t record = 0;
        // The word after the count is the offset of the first sound's record, counted from the
        // file's start. The record in turn begins with the offset of its name, which is the word
        // overwritten below.
        std::memcpy(&record, file.data() + c.offset + 4, 4);
        const uint32_t outside = uint32_t(file.size() + 10);
        std::memcpy(file.data() + record, &outside, 4);
        g_pWADBaseAddress = file.data();
        g_pWADEndAddress = file.data() + file.size();
        EXPECT_THROW(Audio_WADLoadAssets(file.data() + c.offset, c.length, file.data()), DataFileError);
    }
}

TEST_F(SoundChunks, AStreamedSoundWhoseFileIsMissingIsReportedAtEveryAttempt) {
    std::vector<uint8_t> file = GameFile(Sounds());
    LoadChunks(file);
    Init();
    Audio_ThrowOnError(false);
    ZVAL_PlaybackProperties request = Audio_PlaybackPropsCreate();
    request.sound = 3;
    EXPECT_EQ(Audio_SoundPlay(request), -1);
    EXPECT_EQ(Audio_SoundPlay(request), -1);
    // The expected path is the bundle folder followed by the name stored in the sound's record.
    const std::string path = (m_bundle / "music/theme.ogg").string();
    const std::string line = "Error: Failed to find streamed sound with path '" + path + "'\n";
    const size_t first = Console().find(line);
    ASSERT_NE(first, std::string::npos) << Console();
    // Searching from just after the first match finds a second copy, so the message is not limited
    // to the first attempt.
    EXPECT_NE(Console().find(line, first + 1), std::string::npos) << Console();
}

TEST_F(SoundChunks, TheEngineOpensFilesOfTheBundleAndTheSaveAreaOnly) {
    std::vector<uint8_t> file = GameFile(Sounds());
    LoadChunks(file);
    Init();
    WriteBundleFile("music/theme.ogg", audiotest::SineOgg(48000, 1, 0.5, 440.0, 0.5));
    // The streamed asset's file is found and opened through the host's file functions.
    ZVAL_PlaybackProperties request = Audio_PlaybackPropsCreate();
    request.sound = 3;
    EXPECT_GE(Audio_SoundPlay(request), kFirstVoiceHandle) << Console();

    const zval_fs_fns_t files = Audio_GetFilesystemFunctions();
    struct Outcome {
        void* file = nullptr;
        bool failed = false;
    };
    // The result comes through one of two callbacks, with the outcome's address passed as the user
    // pointer. The lambda returns the outcome straight away, so it relies on the callback having
    // run before open returns.
    auto open = [&files](const std::string& path) {
        Outcome outcome;
        files.open(
            path.c_str(), &outcome, [](void* f, void* user) { static_cast<Outcome*>(user)->file = f; },
            [](void* user) { static_cast<Outcome*>(user)->failed = true; });
        return outcome;
    };
    Outcome inside = open((m_bundle / "music/theme.ogg").string());
    // Fatal, because the read and the close below need a real handle.
    ASSERT_NE(inside.file, nullptr);
    char head[4] = {};
    EXPECT_EQ(files.read(head, 1, 4, inside.file), 4u);
    EXPECT_EQ(std::string(head, 4), "OggS");
    EXPECT_EQ(files.close(inside.file), 0);
    // A file outside both places is refused, though it exists.
    const fs::path outsider = fs::temp_directory_path() / ("kestova-outside-" + std::to_string(::getpid()) + ".ogg");
    std::ofstream(outsider) << "OggS";
    const Outcome outside = open(outsider.string());
    EXPECT_TRUE(outside.failed);
    EXPECT_EQ(outside.file, nullptr);
    fs::remove(outsider);
}

// Takes the place of the engine's start and fails with a message of its own.
zval_result_t FailingStart() { return zval::error::set(ZVAL_RESULT_FAILED, "No engine today\n"); }

TEST_F(SoundChunks, AfterAFailedStartTheProgramsEndLetsGoOfWhatTheChunksGave) {
    std::vector<uint8_t> file = GameFile(Sounds());
    LoadChunks(file);
    // Must be set before Init, which is what calls the start function.
    Audio_SetEngineStart(FailingStart);
    Init();
    ASSERT_EQ(Audio_GetState(), kAudioNotStarted);
    Audio_Shutdown();
    EXPECT_EQ(Console(), "");
    int32_t assets = -1, groups = -1;
    ASSERT_EQ(ZVAL_AudioGetCount(&assets), ZVAL_RESULT_OK);
    ASSERT_EQ(ZVAL_GroupGetCount(&groups), ZVAL_RESULT_OK);
    EXPECT_EQ(assets, 0);
    EXPECT_EQ(groups, 0);
}

TEST_F(SoundChunks, WithAudioOffTheLoadersTakeNothing) {
    g_fNoAudio = true;
    std::vector<uint8_t> file = GameFile(Sounds());
    m_file = file;
    const gamedata::ChunkList list = gamedata::WalkChunks(m_file);
    for (const gamedata::ChunkInfo& c : list.chunks) {
        if (c.tag == "SOND") {
            EXPECT_FALSE(Audio_WADLoadAssets(m_file.data() + c.offset, c.length, m_file.data()));
        }
        if (c.tag == "AGRP") {
            EXPECT_FALSE(Audio_WADLoadGroups(m_file.data() + c.offset, c.length, m_file.data()));
        }
    }
    // Reset before the assertion below, which could leave the test early and keep audio off for
    // the tests that follow.
    g_fNoAudio = false;
    int32_t assets = -1;
    ASSERT_EQ(ZVAL_AudioGetCount(&assets), ZVAL_RESULT_OK);
    EXPECT_EQ(assets, 0);
}

}  // namespace
