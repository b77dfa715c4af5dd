// The marking view opened as a teacher opens it in the window: a class on a
// tovarin-server of its own (127.0.0.1, the build's), the teacher's
// dashboard entered and its students' files downloaded from the service
// (their records and the sidebar made from the service's reply), the
// schedule shown; then the timed part, the click on "Assignments" played as
// real pointer input and the frames run until the view stands drawn: the
// panel shows "assignments", its filter is chosen, and the panel and every
// row field and "Completed" box made for it are painted. Every frame draws
// through the headless OpenGL context (llvmpipe, as the window's Xvfb
// runs), and the drawing is waited for before the clock stops.
//
// - `BM_MarkingClick/33/1/3`: 33 students with one course of 3 assignments
//   (99 rows), the classroom the view was found slow in;
// - `BM_MarkingClick/30/4/50`: 30 students with 4 courses of 50 (6,000
//   rows);
// - `BM_ProgressClick/33/1/3`: the progress view from the same click, for
//   comparison.
// Real time is the figure (the CPU column counts every thread of the
// process, the driver's included). Counters: `frames` from the release to
// the view drawn, `first_ms` the first open of the session (fonts and
// shaders cold), `rows` the view's rows. No target is set; the aims are
// 0.5 s for 33 x 3 and 1 s for 30 x 200 on a quiet machine.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/sync/SyncStamp.h"
#include "bench/app_sync/LocalService.h"
#include "runtime/platform/services/UserDefaults.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "shared/ServiceDefaults.h"
#include "shared/TextCipher.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;

constexpr int kCheckbox = 10, kDashboard = 21, kTextLine = 64;
constexpr double kRoomDashboard = 9;
const std::string kTeacher = "grace@school.org", kTeacherPassword = "compiler1";
// Frames that may pass before the files are in or the view is drawn.
constexpr int kMostFrames = 2000;

ZVRValue N(double v) { return ZVRValue{v}; }
ZVRValue First(int object) { return Call(g_Func_instance_find, {N(object), N(0)}); }

// The service, spoken to as the application speaks to it.
class Service {
public:
    explicit Service(const std::string& address) : m_client(address) {}
    std::string Post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
        std::string body;
        for (const auto& [name, value] : fields) body += name + "=" + value + "&";
        body += "key=" + std::string(tovarin::shared::kServiceAccessKey);
        const auto reply = m_client.Post(path, body, "application/x-www-form-urlencoded");
        return reply ? reply->body : "";
    }
    bool Upload(const std::string& account, const std::string& file, const std::string& text) {
        return Post("/php/sync.php?", {{"action", "upload"},
                                       {"url", account + "/" + file},
                                       {"text", tovarin::sync::SafeForServer(text)}}) == "UPLOADED:" + file;
    }

private:
    httplib::Client m_client;
};

// One course file of `count` assignments planned around `today`, one in
// three graded, its students' progress lists the written forms given.
std::string CourseText(int course, int count, double today, const std::string& done, const std::string& open) {
    std::string content;
    for (int m = 0; m < count; ++m) {
        const int grade = m % 3 == 0 ? 60 + m % 40 : -1;
        content += (m ? "," : "") + std::string("\"") + std::to_string(m) + "\":[\"Assignment " + std::to_string(m) +
                   "\",\"Read and answer\",60," + std::to_string(today - 10 + m) + "," + std::to_string(m % 5 ? 1 : 0) +
                   ",\"" + (m % 2 ? done : open) + "\",-1,0,\"\"," + std::to_string(grade) + ",\"\"," +
                   std::to_string(today - count / 2 + m) + "]";
    }
    return "{\"sync_time\":[202600000200],\"settings\":{\"main\":[\"Course " + std::to_string(course) + "\"," +
           std::to_string(today - 30) + "," + std::to_string(today + 60) +
           ",\"automatic\",\"1111100\",3,16711680,false,\"\",0]},\"content\":{" + content + "}}";
}

std::string Written(bool flag) {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    Call(g_Func_ds_list_add, {list, ZVRValue::Bool(flag)});
    const std::string text = TextOf(Call(g_Func_ds_list_write, {list}));
    Call(g_Func_ds_list_destroy, {list});
    return text;
}

// The teacher and her class on the service; false when a step failed.
bool MakeClass(const benchservice::LocalService& local, int students, int courses, int assignments) {
    Service service(local.Address());
    if (service.Post("/php/login.php?",
                     {{"action", "new"}, {"argument0", kTeacher}, {"argument1", kTeacherPassword}}) != "USER CREATED")
        return false;
    const std::string account = kTeacher + "(" + kTeacherPassword + ")";
    if (!service.Upload(account, "account.info",
                        "{\"sync_time\":[202600000100],\"main\":[1,\"Grace\",\"\",\"" + kTeacher + "\",\"" +
                            tovarin::shared::encipher(kTeacherPassword) + "\",\"1\"]}") ||
        !local.Command("admin make-teacher " + kTeacher))
        return false;
    const double today = Number(Global("today"));
    const std::string done = Written(true), open = Written(false);
    for (int s = 0; s < students; ++s) {
        const std::string email = kTeacher + "#s" + std::to_string(s);
        const std::string reply = service.Post("/php/students.php?", {{"action", "create_student"},
                                                                      {"account", account},
                                                                      {"teacher", kTeacher},
                                                                      {"email", email},
                                                                      {"welcome", ""}});
        const std::string created = "CREATE_STUDENT:DONE" + email + "|";
        if (reply.rfind(created, 0) != 0) return false;
        const std::string student = email + "(" + reply.substr(created.size()) + ")";
        std::string order, colours;
        for (int c = 0; c < courses; ++c) {
            if (!service.Upload(student, "c" + std::to_string(c) + ".course",
                                CourseText(c, assignments, today, done, open)))
                return false;
            order += (c ? ",\"c" : "\"c") + std::to_string(c) + "\"";
            colours += (c ? "," : "") + std::to_string(4000 * s + 255 * (c + 1));
        }
        if (!service.Upload(student, "ccs.info",
                            "{\"sync_time\":[202600000100],\"order\":[" + order + "],\"colors\":[" + colours + "]}"))
            return false;
    }
    return true;
}

bool Truthful(const ZVRValue& who, const char* name) { return Truthy(InstanceVariable(who, name)); }

// Every row widget made and shown (a disabled field draws nothing) painted.
bool WidgetsPainted(const ZVRValue& panel) {
    for (const char* array : {"assignments_grade_id_array", "assignments_completed_id_array"}) {
        const ZVRValue ids = InstanceVariable(panel, array);
        for (int i = 0; i < Length(ids); ++i) {
            const ZVRValue id = Element(ids, i);
            if (Truthy(Call(g_Func_instance_exists, {id})) && !Truthful(id, "disabled") && Truthful(id, "update"))
                return false;
        }
    }
    return true;
}

// The view stands drawn: the panel shows it and is painted, and in the
// marking view the filter press is handled and the row widgets painted.
bool Drawn(const std::string& view) {
    const ZVRValue screen = First(kDashboard);
    const ZVRValue panel = InstanceVariable(screen, "surface_scrollable_id");
    if (!Truthy(Call(g_Func_instance_exists, {panel})) || TextOf(InstanceVariable(panel, "version")) != view ||
        Truthful(panel, "update"))
        return false;
    if (view != "assignments") return true;
    const ZVRValue filters = InstanceVariable(screen, "filter_buttons_array");
    for (int i = 0; i < Length(filters); ++i)
        if (Truthful(Element(filters, i), "pressed")) return false;
    return Length(filters) > 0 && WidgetsPainted(panel);
}

// What the frames drew, finished by the driver's threads.
void WaitForTheDrawing() { glFinish(); }

std::string Act(const std::string& actions) { return Harness_Act(actions); }

// The pointer on the view button, its press: the release is the click.
void PressButton(const ZVRValue& button) {
    const int x = int(Number(InstanceVariable(button, "x")) + Number(InstanceVariable(button, "w")) / 2);
    const int y = int(Number(InstanceVariable(button, "y")) + Number(InstanceVariable(button, "h")) / 2);
    Act("[{\"pointer\": [" + std::to_string(x) + "," + std::to_string(y) +
        "]}, {\"steps\": 1}, {\"button_down\": \"left\"}, {\"steps\": 1}]");
}

// Runs frames until the view is drawn; how many it took.
int FramesUntilDrawn(const HarnessFrames& frames, const std::string& view) {
    int n = 0;
    while (n < kMostFrames && !Drawn(view)) {
        frames(1);
        ++n;
    }
    return n;
}

// The class on its service, the teacher's dashboard open on the schedule
// with the students' files in; then `body`.
void InClassroom(benchmark::State& state, const std::function<void(const HarnessFrames&)>& body) {
    benchservice::LocalService local;
    SaveArea area;
    if (!benchservice::UseService(local, area, state)) return;
    Zuvo_SetNetworkReachable(+[] { return true; });
    std::string failed;
    Harness_Run(R"({"http": "live", "during_frames": 100000})", [&](const HarnessFrames& frames) {
        if (!MakeClass(local, int(state.range(0)), int(state.range(1)), int(state.range(2)))) {
            failed = "the class could not be made on the service";
            return;
        }
        SetGlobal("accounts", Array({Array({ZVRValue::Bool(true), Text("Grace"), ZVRValue::Bool(false), Text(kTeacher),
                                            Text(kTeacherPassword), ZVRValue::Bool(true)})}));
        Call(g_Func_room_goto, {N(kRoomDashboard)});
        int waited = 0;
        for (; waited < kMostFrames && !Drawn("today"); ++waited) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (waited == kMostFrames) {
            failed = "the dashboard did not open on the schedule";
            return;
        }
        frames(2);
        body(frames);
    });
    Zuvo_SetNetworkReachable(nullptr);
    if (!failed.empty()) state.SkipWithError(failed.c_str());
}

// Opens `view` by its button from the schedule, again and again.
void ClickView(benchmark::State& state, const char* view, const char* buttonField) {
    InClassroom(state, [&](const HarnessFrames& frames) {
        const ZVRValue screen = First(kDashboard);
        int frameCount = 0;
        double first = -1;
        for (auto _ : state) {
            state.PauseTiming();
            PressButton(InstanceVariable(screen, buttonField));
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            Act("[{\"button_up\": \"left\"}]");
            frameCount = FramesUntilDrawn(frames, view);
            WaitForTheDrawing();
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            if (first < 0) first = took.count();
            state.PauseTiming();
            // Back to the schedule, settled, for the next click.
            RunScript(ktl_Script_sc_change_dashboard_view, InstanceOf(screen), {Text("today")});
            frames(3);
            WaitForTheDrawing();
            state.ResumeTiming();
        }
        state.counters["frames"] = frameCount;
        state.counters["first_ms"] = first;
        RunScript(ktl_Script_sc_change_dashboard_view, InstanceOf(screen), {Text(view)});
        const ZVRValue panel = InstanceVariable(screen, "surface_scrollable_id");
        state.counters["rows"] = Length(InstanceVariable(panel, "assignments_array"));
        state.counters["widgets"] =
            Number(Call(g_Func_instance_number, {N(kTextLine)})) + Number(Call(g_Func_instance_number, {N(kCheckbox)}));
    });
}

void BM_MarkingClick(benchmark::State& state) { ClickView(state, "assignments", "assignments_button_id"); }
BENCHMARK(BM_MarkingClick)
    ->Args({33, 1, 3})
    ->Args({30, 4, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_ProgressClick(benchmark::State& state) { ClickView(state, "progress", "progress_button_id"); }
BENCHMARK(BM_ProgressClick)
    ->Args({33, 1, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
