// Loading a Dynamic texture group of 64 PNG pages of 1024 x 1024 through the
// texture load manager on the headless context: the frames until every page
// is fetched (or, without prefetch, on the device encoded), and the main
// thread's time in each frame's step. Reading and decoding stay on the job
// manager's workers; with prefetch the main thread uploads the pages, at most
// a few milliseconds' worth a frame after the first (on a software renderer
// one upload of 4 MB can take longer than that by itself). Counters: frames,
// the mean and the largest main-thread time of a frame in milliseconds.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "runtime/core/memory/JobManager.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/data/DataFileView.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/graphics/TextureLoadManager.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/platform/Platform.h"
#include "tests/runtime/graphics/images/ImageFixtures.h"

namespace {

constexpr int kPages = 64, kSide = 1024;

// A bundle of the pages "pages/levels_<n>.png" in a temporary folder.
std::string MakeBundle() {
    const std::string root =
        (std::filesystem::temp_directory_path() / ("kestova-texload-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(root + "/bundle/pages");
    Bytes rgba(size_t(kSide) * kSide * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t((i * 131) >> 7);
    const Bytes png = EncodePngRgba(kSide, kSide, rgba);
    for (int i = 0; i < kPages; ++i)
        std::ofstream(root + "/bundle/pages/levels_" + std::to_string(i) + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    const std::string game = root + "/bundle/game.ios";
    g_pGameName = static_cast<char*>(MemoryManager::Alloc(game.size() + 1, __FILE__, __LINE__, false));
    std::strcpy(g_pGameName, game.c_str());
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    Platform_ResetPrePends();
    return root;
}

// The group "levels" over kPages slots without textures.
void MakeGroup(std::vector<uint8_t>& file) {
    // Chunk body: version, count, record offset; record; names; texture list.
    file.assign(4096, 0);
    auto put = [&file](size_t at, uint32_t v) { std::memcpy(file.data() + at, &v, 4); };
    put(8, 1);
    put(12, 1);
    put(16, 24);
    const uint32_t rec = 24, names = 64, list = 128;
    put(rec, names);
    put(rec + 4, names + 8);
    put(rec + 8, names + 16);
    put(rec + 12, 1);
    put(rec + 16, list);
    std::memcpy(file.data() + names, "levels", 7);
    std::memcpy(file.data() + names + 8, "pages", 6);
    std::memcpy(file.data() + names + 16, ".png", 5);
    put(list, kPages);
    for (int i = 0; i < kPages; ++i) {
        const int id = GR_Texture_Create(nullptr, 0, false, false);
        RTexture* t = GR_Texture_Get_NoLoad(id);
        t->listIndex = i;
        t->fileIndex = i;
        put(list + 4 + 4 * size_t(i), uint32_t(i));
    }
    static DataFileView view;
    view = DataFileView(file.data(), file.size());
    TextureGroupInfo_Load(ChunkView(view, 8, 4096 - 8));
}

void LoadGroupOfPages(benchmark::State& state) {
    setenv("LP_NUM_THREADS", "2", 0);
    g_fInhibitDefaultOutput = true;
    std::string whyNot;
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::Create(256, 256, &whyNot);
    if (!context) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    Graphics_SetContext(context.get());
    Graphics::OpenWindow(nullptr, 256, 256, 0);
    Graphics::Init();
    g_States.MarkAllDirty();
    g_States.Flush();
    const std::string root = MakeBundle();
    JobManager jobs;
    jobs.Init();
    JobManager* previous = g_pJobMan;
    g_pJobMan = &jobs;
    TextureLoadManager::Init();
    std::vector<uint8_t> file;
    double frames = 0, meanMs = 0, worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GR_Texture_Init();
        MakeGroup(file);
        state.ResumeTiming();
        const bool prefetch = state.range(0) != 0;
        TextureLoadManager::LoadGroup("levels", prefetch, true);
        int count = 0;
        double total = 0, worst = 0;
        while (TextureGroupInfo_GetStatus(0) < (prefetch ? 3 : 2) && count < 100000) {
            const auto start = std::chrono::steady_clock::now();
            TextureLoadManager::Process();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            total += ms;
            worst = std::max(worst, ms);
            ++count;
            // The rest of a 60 Hz frame goes to everything else.
            std::this_thread::sleep_for(
                std::chrono::microseconds(16667 - std::min<int64_t>(16667, int64_t(ms * 1000))));
        }
        state.PauseTiming();
        frames = count;
        meanMs = count ? total / count : 0;
        worstMs = worst;
        TextureLoadManager_Reset();
        TextureGroupInfo_Clear();
        GR_Texture_End();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["main_ms_mean"] = meanMs;
    state.counters["main_ms_max"] = worstMs;
    jobs.Terminate();
    g_pJobMan = previous;
    InvalidateOGLResources();
    Graphics_SetDevice(nullptr);
    Graphics_SetContext(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
// range(0): 1 prefetch (decoded on workers, uploaded as they arrive: "Fetched"),
// 0 without (created encoded, decoded when first drawn: "Loaded").
BENCHMARK(LoadGroupOfPages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
