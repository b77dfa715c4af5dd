// Archives of 200 files of 10 KB: composed in buffers (what a save's worker
// does) and unpacked into a folder; and the asynchronous "zip_save" and
// "zip_unzip_async" run to their Save-Load event, frame by frame, with the
// frame clock stepped by a fake clock (the worker jobs run in real time).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/Values.h"
#include "runtime/builtins/data/ZipFunctions.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/memory/JobManager.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/ZipBuff.h"
#include "runtime/data/ZipUnzip.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/async/ZipFile.h"
#include "runtime/platform/http/HttpRequest.h"
#include "tests/support/AsyncPass.h"

namespace {

using kt::bench::Text;

// One pass over the files handles 200 * 10240 = 2,048,000 bytes. The byte rates below count these
// uncompressed bytes, not the size of the archive.
constexpr int kFiles = 200;
constexpr int kFileBytes = 10 * 1024;

// The bytes depend on the seed alone, so each run packs the same data. Seeds 0 to 199 start from
// different values of x, which gives each file its own contents.
std::vector<uint8_t> Body(int seed) {
    std::vector<uint8_t> bytes(kFileBytes);
    uint32_t x = uint32_t(seed) * 2654435761u + 1;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The unsigned product wraps modulo 2^32. The bytes below come from bits 16 and up, since
        // the low bits of such a generator repeat after a short cycle.
        x = x * 1103515245u + 12345u;
        // Half text-like, half noise: neither trivially small nor incompressible.
        bytes[i] = i % 2 ? uint8_t('a' + (x >> 16) % 26) : uint8_t(x >> 24);
    }
    return bytes;
}

// Needs at least kFiles bodies of at least kFileBytes each. The entries are named "f/0.bin" to
// "f/199.bin".
std::vector<uint8_t> Compose(const std::vector<std::vector<uint8_t>>& bodies) {
    Buffer_Standard source(0, eBuffer_Format_Grow, 1);
    Buffer_Standard output(0, eBuffer_Format_Grow, 1);
    ZipBuff* z = zip_open_buff(&source, 0, nullptr, &output);
    for (int i = 0; i < kFiles; ++i)
        ZipBuff_AddEntry(z, ("f/" + std::to_string(i) + ".bin").c_str(), bodies[size_t(i)].data(), kFileBytes);
    zip_close_buff(z);
    // The archive is read back from `source`, not from `output`, and only after the close. It is
    // copied out because both buffers end with this call.
    return {source.Data(), source.Data() + source.UsedSize()};
}

void ComposeInBuffers(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> bodies;
    for (int i = 0; i < kFiles; ++i) bodies.push_back(Body(i));
    // The bodies are made before this loop, so only the composing is timed.
    for (auto _ : state) benchmark::DoNotOptimize(Compose(bodies).size());
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileBytes);
}
BENCHMARK(ComposeInBuffers)->Unit(benchmark::kMillisecond);

void UnzipIntoFolder(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::vector<std::vector<uint8_t>> bodies;
    for (int i = 0; i < kFiles; ++i) bodies.push_back(Body(i));
    // The archive is composed and written to disk before the timed loop, which then measures the
    // unpacking alone.
    const std::vector<uint8_t> archive = Compose(bodies);
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("kestova-zipbench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "in.zip";
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(archive.data(), 1, archive.size(), f);
    std::fclose(f);
    g_fInhibitDefaultOutput = true;
    // Nothing is removed between iterations: each one unpacks into the same "out" folder.
    for (auto _ : state) benchmark::DoNotOptimize(Command_Unzip(file.c_str(), (dir / "out").c_str()));
    g_fInhibitDefaultOutput = false;
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileBytes);
    fs::remove_all(dir);
}
BENCHMARK(UnzipIntoFolder)->Unit(benchmark::kMillisecond);

// A frame clock that moves only when a frame ends.
class FrameClock : public TimingClock {
public:
    int64_t NowMicros() override { return m_now.load(); }
    // A sleep asked of this clock returns at once and moves its time on by the amount asked for.
    void SleepMicros(int64_t micros) override { m_now.fetch_add(micros); }
    // 16667 microseconds is one frame at 60 frames a second, rounded.
    void EndFrame() { m_now.fetch_add(16667); }

private:
    // Atomic, so that a worker may read the time while the main thread moves it.
    std::atomic<int64_t> m_now{1};
};

// Counts over the whole process and is never reset, so waiting code must compare it with an
// earlier value.
int g_seen = 0;
// Counts the event, then passes it on unchanged to PB_DSMap and returns its answer.
int CountEvent(HTTP_REQ_CONTEXT* r, void* payload, int* mapIndex) {
    ++g_seen;
    return PB_DSMap(r, payload, mapIndex);
}

// A save area in a temporary folder, worker jobs and the fake frame clock,
// for as long as the benchmark runs.
class AsyncZipSetUp {
public:
    AsyncZipSetUp() {
        namespace fs = std::filesystem;
        m_root = fs::temp_directory_path() / ("kestova-zipbench-async-" + std::to_string(::getpid()));
        fs::create_directories(m_root / "bundle");
        setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
        const std::string game = (m_root / "bundle/game.ios").string();
        m_oldGame = g_pGameName;
        // Taken from MemoryManager because the destructor gives it back there; the extra byte
        // holds the terminator. The old pointer is kept aside and put back at the end.
        g_pGameName = static_cast<char*>(MemoryManager::Alloc(game.size() + 1, __FILE__, __LINE__, false));
        std::strcpy(g_pGameName, game.c_str());
        // Called once the environment variable and the game name are both set, and again in the
        // destructor after both are undone.
        Platform_ResetPrePends();
        SetMainThread();
        Code_Variable_Init(0, 4, 0);
        g_fInhibitDefaultOutput = true;
        m_oldClock = Timing_SetClock(&m_clock);
        m_oldJobs = g_pJobMan;
        // The manager is initialised before the global points at it. The destructor stops it first
        // and only then puts the old pointer back.
        m_jobs.Init();
        g_pJobMan = &m_jobs;
    }
    ~AsyncZipSetUp() {
        m_jobs.Terminate();
        g_pJobMan = m_oldJobs;
        // Must happen before m_clock is destroyed, or the global clock would point at a dead
        // member.
        Timing_SetClock(m_oldClock);
        Http_FreeAll();
        g_fInhibitDefaultOutput = false;
        Code_Variable_Reset();
        MemoryManager::Free(g_pGameName);
        g_pGameName = m_oldGame;
        unsetenv("XDG_DATA_HOME");
        Platform_ResetPrePends();
        std::error_code ec;
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the program.
        std::filesystem::remove_all(m_root, ec);
    }
    // The frame's asynchronous pass, counting the Save-Load events (an event
    // raised by a completion is delivered in the same pass).
    static void Pass() { RunAsyncPass(CountEvent); }
    // Frames until one more Save-Load event came: the number of frames.
    int RunToEvent() {
        // With g_seen at 4 the loop runs until it reaches 5. The caller must have started an
        // operation that ends in an event, as there is no limit on frames.
        const int target = g_seen + 1;
        int frames = 0;
        while (g_seen < target) {
            Pass();
            m_jobs.Process(16667);
            m_clock.EndFrame();
            // The frame that delivers the event is finished and counted too, so an event in the
            // first pass gives 1.
            ++frames;
            // The rest of a frame's work, in real time, while the workers run.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frames;
    }

private:
    std::filesystem::path m_root;
    char* m_oldGame = nullptr;
    FrameClock m_clock;
    TimingClock* m_oldClock = nullptr;
    JobManager m_jobs;
    JobManager* m_oldJobs = nullptr;
};

// Owns only the strings among its arguments and frees them when the builtin returns, even if a job
// it started is still running. An object such as the zip stays with the caller.
void Call(BuiltinFn fn, std::vector<RValue> args, RValue* result) {
    result->kind = KIND_UNDEFINED;
    fn(*result, nullptr, nullptr, int(args.size()), args.data());
    for (RValue& v : args)
        if (KIND_OF(&v) == KIND_STRING) FREE_RValue(&v);
}

void SaveThroughFrames(benchmark::State& state) {
    // Declared first and so destroyed last: the save area, the jobs and the clock outlast the
    // other locals.
    AsyncZipSetUp setUp;
    for (int i = 0; i < kFiles; ++i) {
        const std::vector<uint8_t> body = Body(i);
        LoadSave::WriteFile("src/" + std::to_string(i) + ".bin", body.data(), body.size());
    }
    RValue zip{};
    Call(F_ZipCreate, {}, &zip);
    for (int i = 0; i < kFiles; ++i) {
        RValue r{};
        const std::string name = "src/" + std::to_string(i) + ".bin";
        Call(F_ZipAddFile, {zip, Text(name), Text(name)}, &r);
    }
    int64_t frames = 0;
    for (auto _ : state) {
        RValue id{};
        Call(F_ZipSave, {zip, Text("out.zip")}, &id);
        // Waiting here keeps one save in flight at a time. The returned id is not needed, since
        // the event count tells the end.
        frames += setUp.RunToEvent();
    }
    // Divided by the iterations: 300 frames over 100 iterations show as 3.
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileBytes);
    ZVObjectBase::Free(zip.pObj, false);
}
// Real time, because the main thread's CPU time would leave out the workers and the sleep in each
// frame.
BENCHMARK(SaveThroughFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void UnzipAsyncThroughFrames(benchmark::State& state) {
    AsyncZipSetUp setUp;
    std::vector<std::vector<uint8_t>> bodies;
    for (int i = 0; i < kFiles; ++i) bodies.push_back(Body(i));
    const std::vector<uint8_t> archive = Compose(bodies);
    // Written through LoadSave, so that the builtin can find it by its plain name "in.zip".
    LoadSave::WriteFile("in.zip", archive.data(), archive.size());
    int64_t frames = 0;
    for (auto _ : state) {
        RValue id{};
        Call(F_ZipUnzipAsync, {Text("in.zip"), Text("out")}, &id);
        frames += setUp.RunToEvent();
    }
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileBytes);
}
BENCHMARK(UnzipAsyncThroughFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
