// The data files export over an account of 1,000 files (50 MB): the time
// from the call until the archive the user chose stands, and the process's
// peak resident memory after it. Run from the build folder, where the
// packed data file lies.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "runtime/platform/dialogs/FileDialogs.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;
namespace fs = std::filesystem;

constexpr int kFiles = 1000, kFileBytes = 50 * 1000;
constexpr const char* kAccount = "ann@x.org";

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The account's folder: 1,000 files of the six kinds with varied text, all
// indexed.
void WriteAccount(const SaveArea& area) {
    const char* kinds[] = {".course", ".ag", ".events", ".info", ".ics", ".img"};
    std::string index = "list_of_files.txt\n";
    std::string body;
    for (int i = 0; i < kFileBytes / 10; ++i) body += "row " + std::to_string(100000 + i % 99999) + ",";
    body.resize(kFileBytes);
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = std::string(kAccount) + "/f" + std::to_string(i) + kinds[i % 6];
        area.Write(path, std::to_string(i) + body);
        index += path + "\n";
    }
    area.Write("list_of_files.txt", index);
}

std::string g_archive;
bool Choose(const char*, const char*, const char*, const char*, std::string* chosen) {
    *chosen = g_archive;
    return true;
}

void BM_ExportDataFiles(benchmark::State& state) {
    SaveArea area;
    WriteAccount(area);
    static const FilePanels panels{Choose, Choose};
    FileDialogs_SetPanels(&panels);
    g_archive = area.Path("export_bench.zip");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(g_archive);
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text("Ann Lee"), ZVRValue::Bool(true),
                                                Text(kAccount), Text("pw"), ZVRValue::Bool(true)})}));
            state.ResumeTiming();
            RunScript(ktl_Script_sc_zip_course, nullptr);
            for (int i = 0; i < 900 && !fs::exists(g_archive); ++i) {
                frames(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            state.PauseTiming();
        });
        state.ResumeTiming();
    }
    FileDialogs_SetPanels(nullptr);
    if (!fs::exists(g_archive)) state.SkipWithError("no archive was written");
    state.SetBytesProcessed(state.iterations() * int64_t(kFiles) * kFileBytes);
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_ExportDataFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
