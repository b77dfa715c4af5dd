// The texts bound for the web service and the upload queue's drain: the
// escaping of a 5 MB text both ways (four linear passes), a drain of one
// large many-line file with the requests recorded (the file is read whole
// in one pass, so the time grows with its size and no faster), and a drain
// of 20 course files of 100 KB to a local tovarin-server, replies included.
// Run from the build folder, where the packed data file lies.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/sync/SyncStamp.h"
#include "app/sync/Uploads.h"
#include "bench/app_sync/LocalService.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;

constexpr size_t kMegabyte = 1 << 20;
constexpr int kCourseFiles = 20;
constexpr size_t kCourseBytes = 100 * 1024;
const std::string kAccount = "kim@school.org", kPassword = "pw2026";

// A planner's kind of text: lines of words with the reserved characters
// scattered through them.
std::string SampleText(size_t bytes) {
    static const std::string line = "Read chapter 4 & answer questions 1+2 = 50% of the grade, due Friday\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes) text += line;
    text.resize(bytes);
    return text;
}

void BM_SafeForServer(benchmark::State& state) {
    const std::string text = SampleText(5 * kMegabyte);
    for (auto _ : state) benchmark::DoNotOptimize(tovarin::sync::SafeForServer(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SafeForServer)->Unit(benchmark::kMillisecond);

void BM_SafeForServerReverse(benchmark::State& state) {
    const std::string escaped = tovarin::sync::SafeForServer(SampleText(5 * kMegabyte));
    for (auto _ : state) benchmark::DoNotOptimize(tovarin::sync::SafeForServerReverse(escaped));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(escaped.size()));
}
BENCHMARK(BM_SafeForServerReverse)->Unit(benchmark::kMillisecond);

ZVRValue Controller() { return BuiltinVariable("id", FirstInstance(kObjectPersistent)); }

void QueueFiles(const std::string& prefix, int count) {
    ZVRValue queue = Array({});
    for (int i = 0; i < count; ++i)
        SetElement(queue, i, Text(kAccount + "(" + kPassword + ")/" + prefix + std::to_string(i) + ".course"));
    SetInstanceVariable(Controller(), tovarin::sync::kUploadQueue, queue);
}

// One file of the given size, posted with the requests only recorded.
void BM_DrainOneLargeFile(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0));
    SaveArea area;
    area.Write(kAccount + "/big0.course", SampleText(bytes));
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (auto _ : state) {
            QueueFiles("big", 1);
            RunScript(ktl_Script_sc_upload_array, nullptr);
        }
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetComplexityN(int64_t(bytes));
}
BENCHMARK(BM_DrainOneLargeFile)
    ->RangeMultiplier(4)
    ->Range(256 * 1024, 4 * kMegabyte)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

int InFlight() {
    return int(Number(Call(g_Func_ds_map_size, {InstanceVariable(Controller(), tovarin::sync::kUploadsInFlight)})));
}

// 20 course files of 100 KB to the service: the drain, then the frames
// until every reply is in.
void BM_DrainCoursesToTheService(benchmark::State& state) {
    benchservice::LocalService service;
    SaveArea area;
    if (!benchservice::UseService(service, area, state)) return;
    size_t bodyBytes = 0;
    for (int i = 0; i < kCourseFiles; ++i) {
        const std::string text = "{\"sync_time\":[202600000005],\"main\":[\"" + SampleText(kCourseBytes - 48) + "\"]}";
        area.Write(kAccount + "/course" + std::to_string(i) + ".course", text);
        bodyBytes += tovarin::sync::SafeForServer(text).size();
    }
    bool registered = false;
    Harness_Run(R"({"http": "live"})", [&](const HarnessFrames& frames) {
        Call(g_Func_http_post_string, {Text(service.Address() + "/php/login.php?"),
                                       Text("action=new&argument0=" + kAccount + "&argument1=" + kPassword +
                                            "&key=" + std::string(tovarin::shared::kServiceAccessKey))});
        for (int i = 0; i < 50; ++i) {  // the reply comes back within these
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        registered = true;
        SetAlarm(FirstInstance(kObjectPersistent), 2, -1);  // the drains here are the benchmark's own
        for (auto _ : state) {
            QueueFiles("course", kCourseFiles);
            RunScript(ktl_Script_sc_upload_array, nullptr);
            for (int i = 0; i < 2000 && InFlight() > 0; ++i) {
                frames(1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
    });
    if (!registered) state.SkipWithError("no run");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCourseFiles * kCourseBytes));
    state.counters["body_bytes_per_drain"] = double(bodyBytes);
}
BENCHMARK(BM_DrainCoursesToTheService)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
