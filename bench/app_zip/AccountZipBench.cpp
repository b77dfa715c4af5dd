// An account of 1,000 data files (50 MB) exported to a zip archive and an
// archive of the same size imported into it: the time from the call until
// the archive stands (export) or the login room is entered (import, with its
// backup of the account), and the process's peak resident memory after each.
// Run from the build folder, where the packed data file lies.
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
constexpr double kRoomAbout = 0, kRoomLogin = 11;
constexpr const char* kAccount = "ann@x.org";

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void SignIn() {
    SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text("Ann Lee"), ZVRValue::Bool(true), Text(kAccount),
                                        Text("pw1234"), ZVRValue::Bool(true)})}));
}

// The account's folder: its account file and 1,000 course files of
// varied text, all indexed.
void WriteAccount(const SaveArea& area) {
    std::string index = "list_of_files.txt\n";
    area.Write(std::string(kAccount) + "/account.info",
               std::string(R"({"sync_time":[1],"main":[false,"Ann Lee","",")") + kAccount + R"(","x",true]})");
    index += std::string(kAccount) + "/account.info\n";
    std::string body;
    for (int i = 0; i < kFileBytes / 10; ++i) body += "row " + std::to_string(100000 + i % 99999) + ",";
    body.resize(kFileBytes);
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = std::string(kAccount) + "/c" + std::to_string(i) + ".course";
        area.Write(path, R"({"sync_time":[1],"main":")" + std::to_string(i) + body + "\"}");
        index += path + "\n";
    }
    area.Write("list_of_files.txt", index);
}

// Frames until done, with a short sleep between them so the background
// jobs are not measured in frames (a run may take a thousand at most).
void WaitFor(const HarnessFrames& frames, const std::function<bool()>& done) {
    for (int i = 0; i < 900 && !done(); ++i) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void BM_ExportAccount(benchmark::State& state) {
    SaveArea area;
    WriteAccount(area);
    const std::string archive = area.Path("export_bench.zip");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(archive);
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SignIn();
            state.ResumeTiming();
            RunScript(ktl_Script_sc_zip_account, nullptr, {Text("export_bench")});
            WaitFor(frames, [&] { return fs::exists(archive); });
            state.PauseTiming();
        });
        state.ResumeTiming();
    }
    if (!fs::exists(archive)) state.SkipWithError("no archive was written");
    state.SetBytesProcessed(state.iterations() * int64_t(kFiles) * kFileBytes);
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_ExportAccount)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

std::string g_archive;
bool Choose(const char*, const char*, const char*, const char*, std::string* chosen) {
    *chosen = g_archive;
    return true;
}

void BM_ImportAccount(benchmark::State& state) {
    SaveArea area;
    WriteAccount(area);
    static const FilePanels panels{Choose, Choose};
    FileDialogs_SetPanels(&panels);
    // The archive to import: the account's own export, beside its folder.
    g_archive = area.Path("import_bench.zip");
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn();
        RunScript(ktl_Script_sc_zip_account, nullptr, {Text("import_bench")});
        WaitFor(frames, [&] { return fs::exists(g_archive); });
    });
    double room = -1;
    for (auto _ : state) {
        state.PauseTiming();
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SignIn();
            Call(g_Func_room_goto, {Num(kRoomAbout)});
            frames(2);
            state.ResumeTiming();
            RunScript(ktl_Script_sc_unzip_account, nullptr);
            WaitFor(frames, [&] { return Number(BuiltinVariable("room")) == kRoomLogin; });
            state.PauseTiming();
            room = Number(BuiltinVariable("room"));
        });
        state.ResumeTiming();
        if (room != kRoomLogin) state.SkipWithError("the import did not end");
    }
    FileDialogs_SetPanels(nullptr);
    state.SetBytesProcessed(state.iterations() * int64_t(kFiles) * kFileBytes);
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_ImportAccount)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
