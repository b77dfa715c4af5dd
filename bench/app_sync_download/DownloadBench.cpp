// The download phase of a sign-in against a local tovarin-server: the
// account's "DOWNLOAD:" list of 500 files of 5 KB fetched, placed and
// indexed beside a file index of 10,000 entries, until the account is
// loaded. The index is rewritten once per arriving file (never twice), and
// at most eight GETs are in flight (counted each frame). Run from the build
// folder, where the packed data file lies. Then a teacher's dashboard
// download of 100 students of 40 files each: the total time, and the most
// GETs seen in flight.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/sync/SyncStamp.h"
#include "app/sync/Uploads.h"
#include "bench/app_sync/LocalService.h"
#include "runtime/platform/services/UserDefaults.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "shared/ServiceDefaults.h"
#include "shared/TextCipher.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;

constexpr int kFiles = 500;
constexpr size_t kFileBytes = 5 * 1024;
constexpr int kIndexEntries = 10000;
const std::string kAccount = "kim@school.org", kPassword = "pw2026";
// Account and password in one string, the form that the queue entries and sc_download take. The
// folder in the save area is named by kAccount alone.
const std::string kAddress = kAccount + "(" + kPassword + ")";

CInstance* Controller() { return FirstInstance(kObjectPersistent); }

// Falls to zero once no upload is waiting for its reply, which the preparation loops use as their
// end condition.
int UploadsLeft() {
    return int(Number(Call(g_Func_ds_map_size, {InstanceVariable(Me(Controller()), tovarin::sync::kUploadsInFlight)})));
}

// GETs in flight: the entries of the batch that hold a request id.
int FetchesInFlight() {
    const ZVRValue list = InstanceVariable(Me(Controller()), "list_of_downloads");
    int n = 0;
    // The comparison adds 0 or 1: a value of 0 or more counts as a request, a negative one does
    // not. An empty list gives 0.
    for (int i = 0; i < int(Number(Call(g_Func_ds_list_size, {list}))); ++i)
        n += Number(Call(g_Func_ds_list_find_value, {list, Num(i)}), -1) >= 0;
    return n;
}

ZVRValue LargeIndex() {
    // Entry 0 names the index itself. The other 9,999 are spread over 50 made-up accounts (i = 1
    // and i = 51 both fall to other1), none of them the account being downloaded, so its files are
    // not in the index beforehand.
    ZVRValue index = Array({Text("list_of_files.txt")});
    for (int i = 1; i < kIndexEntries; ++i)
        SetElement(index, i, Text("other" + std::to_string(i % 50) + "@school.org/f" + std::to_string(i) + ".course"));
    return index;
}

// The sleep gives the service time to answer between frames, so 50 frames last at least 250 ms.
// The timed loops call frames(1) directly, so that this pause stays out of the results.
void Frames(const HarnessFrames& frames, int count) {
    for (int i = 0; i < count; ++i) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void BM_DownloadAccountOf500Files(benchmark::State& state) {
    benchservice::LocalService service;
    SaveArea area;
    if (!benchservice::UseService(service, area, state)) return;
    // The 40 bytes taken off are the JSON put round the body below, 37 before it and 3 after,
    // which makes each file exactly 5,120 bytes.
    const std::string body(kFileBytes - 40, 'x');
    for (int i = 0; i < kFiles; ++i)
        area.Write(kAccount + "/c" + std::to_string(i) + ".course",
                   "{\"sync_time\":[202600000005],\"main\":[\"" + body + "\"]}");
    // Stays false if the run ends early or its callback is never entered, and the check after
    // Harness_Run then reports the benchmark as skipped.
    bool ready = false;
    int most = 0;
    int64_t framesRun = 0;
    double slowest = 0;
    Harness_Run(R"({"http": "live"})", [&](const HarnessFrames& frames) {
        Call(g_Func_http_post_string, {Text(service.Address() + "/php/login.php?"),
                                       Text("action=new&argument0=" + kAccount + "&argument1=" + kPassword +
                                            "&key=" + std::string(tovarin::shared::kServiceAccessKey))});
        Frames(frames, 50);
        SetAlarm(Controller(), 2, -1);  // no drains but the one below
        // The files go up to the service first, so that the timed part has something to fetch.
        ZVRValue queue = Array({});
        for (int i = 0; i < kFiles; ++i) SetElement(queue, i, Text(kAddress + "/c" + std::to_string(i) + ".course"));
        Set(Controller(), "upload_array", queue);
        RunScript(ktl_Script_sc_upload_array, nullptr);
        // The wait is bounded: 4,000 frames with their pauses come to at least 20 seconds. If
        // uploads are still open after that, the callback returns without entering the timed loop.
        for (int i = 0; i < 4000 && UploadsLeft() > 0; ++i) Frames(frames, 1);
        ready = UploadsLeft() == 0;
        if (!ready) return;
        for (auto _ : state) {
            state.PauseTiming();
            std::error_code ec;
            // The uploaded copies stay with the service while the local ones are removed, so each
            // iteration has to write all the files again.
            std::filesystem::remove_all(area.Path(kAccount), ec);
            // Puts the index back to 10,000 entries, or a later iteration would start with the one
            // the previous download left.
            SetGlobal("list_of_files", LargeIndex());
            Call(g_Func_instance_destroy, {Num(kObjectPersistentEvents)});
            state.ResumeTiming();
            // Alarm 1 is the finish signal: the loop below runs until it is no longer above zero.
            // It has to be set before that loop, which would otherwise end at once if the alarm
            // were not running.
            SetAlarm(Controller(), 1, 30000);
            RunScript(ktl_Script_sc_download, Controller(), {Text(kAddress)});
            for (int i = 0; i < 100000 && Alarm(Controller(), 1) > 0; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                frames(1);
                slowest =
                    std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
                // Sampled after each frame, so a peak that comes and goes within a frame is not
                // seen. The count falls outside slowest but inside the benchmark's own time.
                most = std::max(most, FetchesInFlight());
                ++framesRun;
            }
        }
    });
    if (!ready) state.SkipWithError("the files did not reach the service");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFiles * kFileBytes));
    state.counters["most_fetches_in_flight"] = double(most);
    state.counters["slowest_frame_s"] = slowest;
    // The max avoids a division by zero when the timed loop never ran.
    state.counters["frames"] = double(framesRun) / double(std::max<int64_t>(1, state.iterations()));
}
// Real time is used because much of the work is done by the service, another process whose CPU
// time would not be counted here.
BENCHMARK(BM_DownloadAccountOf500Files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

constexpr int kStudents = 100, kStudentFiles = 40;
const std::string kTeacher = "teach@school.org", kTeacherPassword = "tpw2026";

int Records() { return int(Number(Call(g_Func_instance_number, {Num(kObjectStudent)}))); }
// An empty list also describes the time before a batch begins, so the timed loop pairs this with
// its started flag.
bool BatchOver() {
    return Number(Call(g_Func_ds_list_size, {InstanceVariable(Me(Controller()), "list_of_downloads")})) == 0;
}

void BM_DashboardOf100Students(benchmark::State& state) {
    // Every student is made from this one address.
    benchservice::LocalService service("account_actions_per_address = 1000\n");
    SaveArea area;
    if (!benchservice::UseService(service, area, state)) return;
    const std::string key(tovarin::shared::kServiceAccessKey);
    bool ready = false;
    int most = 0;
    // The unary plus turns the lambda into a plain function pointer. The setting outlives the run,
    // so it is taken back after Harness_Run.
    Zuvo_SetNetworkReachable(+[] { return true; });
    Harness_Run(R"({"http": "live"})", [&](const HarnessFrames& frames) {
        const auto post = [&](const std::string& path, const std::string& body) {
            Call(g_Func_http_post_string, {Text(service.Address() + path), Text(body + "&key=" + key)});
        };
        post("/php/login.php?", "action=new&argument0=" + kTeacher + "&argument1=" + kTeacherPassword);
        Frames(frames, 50);
        // A teacher is made of an account that has signed in once.
        const std::string info = "{\"sync_time\":[202600000005],\"main\":[1,\"T\",\"\",\"" + kTeacher + "\",\"" +
                                 tovarin::sync::SafeForServer(tovarin::shared::encipher(kTeacherPassword)) +
                                 "\",\"1\"]}";
        // The whole text is escaped here, so the password inside it, already enciphered and
        // escaped, is escaped a second time.
        post("/php/sync.php?", "action=upload&url=" + kTeacher + "(" + kTeacherPassword +
                                   ")/account.info&text=" + tovarin::sync::SafeForServer(info));
        Frames(frames, 50);
        // Runs as a separate process on the same settings file as the running service, and so on
        // the same store.
        if (!service.Command("admin make-teacher " + kTeacher)) {
            state.SkipWithError("admin make-teacher failed");
            return;
        }
        for (int i = 0; i < kStudents; ++i)
            post("/php/students.php?", "action=create_student&account=" + kTeacher + "(" + kTeacherPassword +
                                           ")&teacher=" + kTeacher + "&email=" + kTeacher + "#s" + std::to_string(i));
        Frames(frames, 100);
        SetAlarm(Controller(), 2, -1);
        SetGlobal("accounts", Array({Array({ZVRValue::Bool(true), Text("T"), ZVRValue::Bool(false), Text(kTeacher),
                                            Text(kTeacherPassword), ZVRValue::Bool(true)})}));
        // The students' records, with the credentials the service gives the
        // teacher, which also upload the students' files here.
        RunScript(ktl_Script_sc_download_dashboard, Controller());
        // Waits for all 100 records, because the user names and passwords for the upload are read
        // from them.
        for (int i = 0; i < 400 && Records() < kStudents; ++i) Frames(frames, 1);
        if (Records() < kStudents) {
            state.SkipWithError(("only " + std::to_string(Records()) + " students were made").c_str());
            return;
        }
        const std::string body(kFileBytes - 40, 'x');
        ZVRValue queue = Array({});
        // Queues 100 * 40 = 4,000 files, each under its own student's credentials, while the local
        // folder carries the user name alone.
        ForEachInstance(kObjectStudent, [&](const ZVRValue& student) {
            const std::string name = TextOf(InstanceVariable(student, "username"));
            const std::string address = name + "(" + TextOf(InstanceVariable(student, "password")) + ")";
            for (int f = 0; f < kStudentFiles; ++f) {
                const std::string file = "c" + std::to_string(f) + ".course";
                area.Write(name + "/" + file, "{\"sync_time\":[202600000005],\"main\":[\"" + body + "\"]}");
                SetElement(queue, Length(queue), Text(address + "/" + file));
            }
        });
        Set(Controller(), "upload_array", queue);
        RunScript(ktl_Script_sc_upload_array, nullptr);
        for (int i = 0; i < 20000 && UploadsLeft() > 0; ++i) Frames(frames, 1);
        ready = UploadsLeft() == 0;
        if (!ready) return;
        for (auto _ : state) {
            state.PauseTiming();
            // The folders go before the instances, since the folder names are read from those
            // instances.
            ForEachInstance(kObjectStudent, [&](const ZVRValue& student) {
                std::error_code ec;
                std::filesystem::remove_all(area.Path(TextOf(InstanceVariable(student, "username"))), ec);
            });
            // Brings Records() back to zero, so that a count above zero in the loop below means
            // new records have arrived.
            Call(g_Func_instance_destroy, {Num(kObjectStudent)});
            SetGlobal("list_of_files", LargeIndex());
            state.ResumeTiming();
            RunScript(ktl_Script_sc_download_dashboard, Controller());
            bool started = false;
            // Without started the loop could end before its first frame, as the download list may
            // still be empty then.
            for (int i = 0; i < 200000 && !(started && BatchOver()); ++i) {
                frames(1);
                started = started || Records() > 0;
                most = std::max(most, FetchesInFlight());
            }
        }
    });
    Zuvo_SetNetworkReachable(nullptr);
    // An error set inside the run, such as too few students, keeps its own message instead of
    // being replaced by this general one.
    if (!ready && !state.error_occurred()) state.SkipWithError("the students' files did not reach the service");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStudents * kStudentFiles * kFileBytes));
    state.counters["most_fetches_in_flight"] = double(most);
}
BENCHMARK(BM_DashboardOf100Students)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
