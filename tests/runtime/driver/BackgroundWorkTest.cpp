// Background work that a running game starts finishes through the program's
// own frame loop, headless, however the frames are paced: a "zip_save" and a
// "zip_unzip_async" each end with their one Save-Load event and their files
// within a few frames.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/driver/Runner.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/async/ZipFile.h"
#include "runtime/platform/window/DisplayLink.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/support/ZipListing.h"
#include "tests/support/core/EventEntry.h"
#include "tests/support/core/TestEnvironment.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/packer/Packer.h"

namespace fs = std::filesystem;

namespace {
namespace BackgroundWorkTestLocal {

ZVRValue Text(const std::string& s) {
    ZVRValue v;
    ZVCreateString(&v, s.c_str());
    return v;
}

ZVRValue CallBuiltin(const char* name, std::vector<ZVRValue> args) {
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    std::vector<ZVRValue*> pointers;
    for (ZVRValue& a : args) pointers.push_back(&a);
    ZVRValue result;
    if (id >= 0) ZVKTL_CallLegacyFunction(nullptr, nullptr, result, int(args.size()), id, pointers.data());
    return result;
}

// What the game started and what came back, by Save-Load id.
double g_saveId = -2, g_unzipId = -2;
std::map<int, std::vector<double>> g_statuses;
// The zip objects the game made.
std::vector<ZVZipFile*> g_savingZips;

double Number(const RValue* v) { return v && KIND_OF(v) == KIND_NUMBER ? v->val : -99; }

void Create(CInstance*, CInstance*) {
    ZVRValue zip = CallBuiltin("zip_create", {});
    CallBuiltin("zip_add_file", {zip, Text("inside/a.txt"), Text("src/a.txt")});
    CallBuiltin("zip_add_file", {zip, Text("b.txt"), Text("src/b.txt")});
    g_saveId = CallBuiltin("zip_save", {zip, Text("made.zip")}).val;
    g_unzipId = CallBuiltin("zip_unzip_async", {Text("given.zip"), Text("unpacked/")}).val;
    g_savingZips.push_back(ZipFile_FromValue(&zip));
}

void SaveLoad(CInstance*, CInstance*) {
    CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad);
    if (!map) return;
    g_statuses[int(Number(map->Find("id")))].push_back(Number(map->Find("status")));
}

// The restarting game: its first run starts a zip save and an unzip, makes a
// container of every kind, and restarts at once.
int g_starts = 0;
std::vector<std::pair<ZVRValue, int>> g_containers;  // reference, ds type number

void CreateThenRestart(CInstance* self, CInstance* other) {
    if (g_starts++ > 0) return;
    Create(self, other);
    ZVRValue zip = CallBuiltin("zip_create", {});
    CallBuiltin("zip_add_file", {zip, Text("a.txt"), Text("src/a.txt")});
    g_saveId = CallBuiltin("zip_save", {zip, Text("made.zip")}).val;
    g_savingZips.push_back(ZipFile_FromValue(&zip));
    g_containers = {{CallBuiltin("ds_map_create", {}), 1},
                    {CallBuiltin("ds_list_create", {}), 2},
                    {CallBuiltin("ds_stack_create", {}), 3},
                    {CallBuiltin("ds_queue_create", {}), 4},
                    {CallBuiltin("ds_grid_create", {ZVRValue(2), ZVRValue(2)}), 5},
                    {CallBuiltin("ds_priority_create", {}), 6}};
    CallBuiltin("game_restart", {});
}

CompiledCodeEntry g_code[] = {{"ktl_Object_ob_zip_Create_0", EventEntry<Create>, nullptr},
                              {"ktl_Object_ob_zip_Other_72", EventEntry<SaveLoad>, nullptr}};
CompiledVarRef* g_vars[] = {nullptr};
CompiledFuncRef* g_funcs[] = {nullptr};

void InitZipGame(SLLVMVars* vars) {
    *vars = SLLVMVars{};
    vars->nZVCode = 2;
    vars->ppVars = g_vars;
    vars->ppFuncs = g_funcs;
    vars->pKTLFuncs = g_code;
}

CompiledCodeEntry g_restartCode[] = {{"ktl_Object_ob_zip_Create_0", EventEntry<CreateThenRestart>, nullptr},
                                     {"ktl_Object_ob_zip_Other_72", EventEntry<SaveLoad>, nullptr}};

void InitRestartingGame(SLLVMVars* vars) {
    InitZipGame(vars);
    vars->pKTLFuncs = g_restartCode;
}

const char* kGame = R"({"name": "zipper", "gameSpeed": 60,
  "code": ["ktl_Object_ob_zip_Create_0", "ktl_Object_ob_zip_Other_72"],
  "objects": [{"name": "ob_zip", "events": [{"type": "Create", "code": "ktl_Object_ob_zip_Create_0"},
                                            {"type": 7, "number": 72, "code": "ktl_Object_ob_zip_Other_72"}]}],
  "rooms": [{"name": "rm", "width": 64, "height": 64, "instances": [{"object": "ob_zip"}]}]})";

void WriteZip(const fs::path& path, const std::map<std::string, std::string>& entries) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, body] : entries)
        zip_file_add(z, name.c_str(), zip_source_buffer(z, body.data(), body.size(), 0), ZIP_FL_ENC_UTF_8);
    ASSERT_EQ(zip_close(z), 0);
}

std::map<std::string, std::string> ReadZip(const fs::path& path) {
    std::map<std::string, std::string> out;
    for (const ZipEntry& e : ReadZipEntries(path.string())) out[e.name] = e.body;
    return out;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int LiveBuffers() {
    int highest = 0, slots = 0;
    return CountBuffers(highest, slots);
}

class BackgroundWork : public ::testing::Test {
protected:
    // Launches the game headless on its own save area; the source files and
    // the archive to unpack are placed before it starts.
    fs::path Launch(RunnerDriver& driver) {
        // The arguments stay with the fixture: start-up reads them later.
        m_args = {"kestova", "-game", (m_dir / "game" / "zipper.ios").string(), "-headless"};
        m_argv.clear();
        for (std::string& a : m_args) m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
        Platform_StoreArguments(int(m_args.size()), m_argv.data());
        MemoryManager::Free(g_pCommandLine);
        g_pCommandLine = nullptr;
        g_bGetResolution = 1;
        g_GameLoadFailed = false;
        driver.ApplicationDidFinishLaunching();
        const fs::path save = GetSavePrePend();
        fs::create_directories(save / "src");
        std::ofstream(save / "src" / "a.txt") << "first file";
        std::ofstream(save / "src" / "b.txt") << "second";
        WriteZip(save / "given.zip", {{"one.txt", "one"}, {"deeper/two.txt", "two two"}});
        return save;
    }
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;

    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("kestova-background-" + std::to_string(::getpid()));
        // The save area lies outside the game's folder, as it does for an installed game.
        fs::create_directories(m_dir / "game");
        test_env::Set("XDG_DATA_HOME", (m_dir / "data").c_str());
        g_fInhibitDefaultOutput = true;
        std::string error;
        ASSERT_TRUE(gamedata::WriteFile((m_dir / "game" / "zipper.ios").string(), packer::PackGameData(kGame), &error))
            << error;
    }
    void TearDown() override {
        g_containers.clear();
        g_savingZips.clear();
        g_FrameTimingMethod = 1;
        g_DisplayRefresh = 60.0f;
        CommandLine_Reset();
        Platform_ResetPrePends();
        Binding_SetCompiledApplication(nullptr);
        test_env::Unset("XDG_DATA_HOME");
        g_fInhibitDefaultOutput = false;
        g_fHeadless = g_fDisableWindow = false;
        g_fDoGC = true;
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
};

TEST_F(BackgroundWork, AZipSaveAndAnUnzipFinishWithinAFewFramesHoweverTheFramesArePaced) {
    struct Case {
        const char* pacing;
        float refresh;
        int timingMethod;
    };
    // 60 frames a second at 60 Hz leave no spare time before the step: the
    // frame waits for the vertical blank instead.
    const Case cases[] = {{"vertical blank", 60.0f, 1}, {"sleep", 144.0f, 1}, {"unpaced", 60.0f, 2}};
    constexpr int64_t kFewFrames = 60;  // one second at the room speed
    for (const Case& c : cases) {
        g_saveId = g_unzipId = -2;
        g_statuses.clear();
        RunnerDriver driver(InitZipGame, kFewFrames);
        const fs::path save = Launch(driver);
        g_DisplayRefresh = c.refresh;
        g_FrameTimingMethod = c.timingMethod;
        auto done = [] { return g_statuses.size() == 2; };
        // An unpaced frame takes next to no time here: the ticks rest a little,
        // as a frame with any work would, so that the workers get the time
        // they need within the frames counted.
        while (!driver.TimerFunc() && !(driver.State() == RunnerDriver::kRunning && done()))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int64_t frames = driver.Frames();
        driver.ApplicationShouldTerminate();
        EXPECT_EQ(driver.Run(), 0) << c.pacing;

        ASSERT_GE(g_saveId, 0) << c.pacing;
        ASSERT_GE(g_unzipId, 0) << c.pacing;
        EXPECT_LT(frames, kFewFrames) << c.pacing << ": the work did not finish";
        EXPECT_EQ(g_statuses[int(g_saveId)], std::vector<double>{0}) << c.pacing;
        EXPECT_EQ(g_statuses[int(g_unzipId)], std::vector<double>{0}) << c.pacing;
        EXPECT_EQ(ReadZip(save / "made.zip"),
                  (std::map<std::string, std::string>{{"inside/a.txt", "first file"}, {"b.txt", "second"}}))
            << c.pacing;
        EXPECT_EQ(Read(save / "unpacked" / "one.txt"), "one") << c.pacing;
        EXPECT_EQ(Read(save / "unpacked" / "deeper" / "two.txt"), "two two") << c.pacing;
        fs::remove_all(save);
    }
}

// A restart ends the game: the zip save and the unzip it started stop and
// let go of what they hold (the zip object is no longer a root), every
// container it made is destroyed, and nothing of that work reaches the
// restarted game.
TEST_F(BackgroundWork, ARestartStopsTheGamesZipWorkAndDestroysItsContainers) {
    g_starts = 0;
    g_saveId = g_unzipId = -2;
    g_statuses.clear();
    g_savingZips.clear();
    RunnerDriver driver(InitRestartingGame, 60);
    const fs::path save = Launch(driver);
    // Start-up runs the first room's creation, which asks for the restart.
    while (!driver.TimerFunc() && driver.State() != RunnerDriver::kRunning) {
    }
    ASSERT_EQ(g_starts, 1);
    ASSERT_GE(g_saveId, 0);
    ASSERT_GE(g_unzipId, 0);
    ASSERT_EQ(g_savingZips.size(), 2u);
    for (ZVZipFile* zip : g_savingZips) EXPECT_TRUE(g_pGCObjectContainer->Contains(zip));
    const int buffersAtStart = LiveBuffers();
    driver.TimerFunc();  // the first frame carries the restart out
    ASSERT_EQ(g_starts, 2);
    for (ZVZipFile* zip : g_savingZips)
        EXPECT_FALSE(g_pGCObjectContainer->Contains(zip)) << "the zip object stays rooted";
    EXPECT_LT(LiveBuffers(), buffersAtStart);
    for (auto& [container, type] : g_containers)
        EXPECT_EQ(CallBuiltin("ds_exists", {container, ZVRValue(double(type))}).val, 0.0) << "ds type " << type;
    // Nothing of the ended game's work comes later.
    for (int i = 0; i < 20 && !driver.TimerFunc(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(g_statuses.empty());
    EXPECT_FALSE(fs::exists(save / "made.zip"));
    EXPECT_FALSE(fs::exists(save / "unpacked"));
    driver.ApplicationShouldTerminate();
    EXPECT_EQ(driver.Run(), 0);
    fs::remove_all(save);
}

}  // namespace BackgroundWorkTestLocal
}  // namespace
