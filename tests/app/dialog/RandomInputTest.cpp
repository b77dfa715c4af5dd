// Random input on the course editor and the dialogs, as a person in a hurry
// gives it: clicks, double clicks, drags, right clicks, the wheel, keys with
// and without modifiers and typed text, mostly inside the dialog window,
// with the service's lists and a library course answered, every other
// request failing as with the service down, and every file panel answered
// with a picture's name. Each dialog is opened as the application opens it,
// on a signed-in account with a course of three assignments, and opened
// again when the input closes it.
//
// It runs in the checked build, under the address and undefined-behaviour
// sanitizers, and fails on a sanitizer's report, on an uncaught script error
// (the harness fails a run the game ends) and on a console line that tells
// of a fault: a built-in's warning (a read past the end of a grid or an
// array among them), an error shown, a caught script error. The last actions are printed when it fails.
//
// The seed is fixed, so a run repeats exactly; by hand another seed and a
// longer run: TOVARIN_RANDOM_INPUT_SEED=N TOVARIN_RANDOM_INPUT_ACTIONS=M
// (actions per dialog) TOVARIN_RANDOM_INPUT_WINDOW=800x600 (the window's
// size) TOVARIN_RANDOM_INPUT_FRAMES=FOLDER (every action's frame as a PNG)
// ./test_app_dialog --gtest_filter='RandomInput.*'. A
// long run goes in rounds of some 350 actions per dialog, each a start of the
// program, round r with the seed N + r (the seed a failure prints).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "runtime/core/support/Console.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/MainWindow.h"
#include "tests/app/harness/SaveArea.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using namespace dialogtest;
using nlohmann::json;

constexpr uint64_t kSeed = 20260203;
constexpr int kActionsPerDialog = 60;
// A run's frames: the harness takes at most kFrameBound; an action takes at
// most twenty (kFramesPerAction leaves room), every dialog's openings a few.
constexpr int64_t kFrameBound = 100000, kFramesPerAction = 30, kOpeningFrames = 2000;
constexpr int kSidebar = 6;
constexpr double kAll = -3;
// The run's clock starts at the harness's default: 2026-01-01 12:00 UTC.
constexpr int64_t kStartClock = 1767268800000000;

// ---- what was done, for a failure's report ------------------------------------------

// The last actions, printed when the run fails: by the test, by the
// sanitizer's death or by the end of the process inside a run.
class Recent {
public:
    static void Add(std::string action) {
        auto& list = Actions();
        list.push_back(std::move(action));
        if (list.size() > kKept) list.pop_front();
    }
    static void Clear() { Actions().clear(); }
    static void Print() {
        std::fprintf(stderr,
                     "random input: seed %llu, the last %zu actions (oldest first); the same run again: "
                     "TOVARIN_RANDOM_INPUT_SEED=%llu TOVARIN_RANDOM_INPUT_ACTIONS=%d (and the same window)\n",
                     static_cast<unsigned long long>(Seed()), Actions().size(), static_cast<unsigned long long>(Seed()),
                     PerDialog());
        for (const std::string& a : Actions()) std::fprintf(stderr, "  %s\n", a.c_str());
        std::fflush(stderr);
    }
    // The round's actions per dialog.
    static int& PerDialog() {
        static int actions = 0;
        return actions;
    }
    static uint64_t& Seed() {
        static uint64_t seed = kSeed;
        return seed;
    }
    static bool& Running() {
        static bool running = false;
        return running;
    }

private:
    static constexpr size_t kKept = 40;
    static std::deque<std::string>& Actions() {
        static std::deque<std::string> actions;
        return actions;
    }
};

void PrintIfRunning() {
    if (Recent::Running()) Recent::Print();
}

// The console's lines while a run is on (the harness keeps them off the
// test's output).
std::string& ConsoleText() {
    static std::string text;
    return text;
}

uint64_t FromEnvironment(const char* name, uint64_t fallback) {
    const char* value = std::getenv(name);
    if (!value || !*value) return fallback;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(value, &end, 10);
    return end && *end == '\0' ? n : fallback;
}

// ---- the service's answers ------------------------------------------------------------

std::string ListText(const std::vector<std::string>& items) {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    for (const std::string& item : items) apptest::Builtin("ds_list_add", {list, Text(item)});
    const std::string text = TextOf(apptest::Builtin("ds_list_write", {list}));
    apptest::Builtin("ds_list_destroy", {list});
    return text;
}

std::string LibraryList() {
    json courses = json::array();
    const char* names[] = {"Algebra", "biology", "Chemistry QwErTy[AND] more", "History"};
    for (int i = 0; i < 4; ++i)
        courses.push_back({{"course_name", names[i]},
                           {"downloads", i * 7},
                           {"user", i == 1 ? "ann@x.org" : "bo@x.org"},
                           {"course_id", "lib" + std::to_string(i) + ".course"},
                           {"course_description", "About " + std::string(names[i])}});
    return "LIBRARY:CONTENTS:" + json{{"courses", courses}}.dump();
}

std::string CalendarList() {
    json calendars = json::array();
    for (const char* name : {"US holidays", "School year", "Moon phases"})
        calendars.push_back({{"name", name}, {"tags", "tag"}, {"file", std::string(name) + ".ics"}});
    return "CALENDARS:" + json{{"calendars", calendars}}.dump();
}

// A library course with two assignments and no generator.
std::string LibraryCourse() {
    const std::string tasks = ListText({"Read", "Write"});
    const std::string progress =
        TextOf(apptest::Builtin("ds_list_write", {[] {
                                    const ZVRValue list = apptest::Builtin("ds_list_create");
                                    apptest::Builtin("ds_list_add", {list, ZVRValue::Bool(false)});
                                    apptest::Builtin("ds_list_add", {list, ZVRValue::Bool(false)});
                                    return list;
                                }()}));
    const json row0 = json::array({"Essay", "Draft", 90, 46010, 2, progress, -1, 0, "", -1, tasks, 0, 0, 0});
    const json row1 = json::array({"Quiz", "", 30, -1, 1, progress, -1, 0, "", -1, tasks, 0, 0, 0});
    const json course = {{"content", {{"0", row0}, {"1", row1}}},
                         {"settings", {{"main", json::array({"Library course", "", 46000, 46030, "automatic"})}}}};
    return "LIBRARY:DOWNLOAD:" + course.dump() + "KfAwJf[ZGGC_QNFR]";
}

// Answers every request not answered yet: the lists and a download as the
// service gives them, anything else as a request that failed.
void AnswerRequests() {
    for (const HarnessRequest& r : Harness_Requests()) {
        if (r.answered) continue;
        HarnessReply reply{200, 0, ""};
        if (r.body.rfind("action=get_library", 0) == 0)
            reply.body = LibraryList();
        else if (r.body.rfind("action=get_calendars", 0) == 0)
            reply.body = CalendarList();
        else if (r.body.rfind("action=download_course_files_content", 0) == 0)
            reply.body = LibraryCourse();
        else
            reply = HarnessReply{0, -1, ""};
        if (reply.status == 0) Recent::Add("answered " + r.body.substr(0, r.body.find('&')));
        Harness_Answer(r.id, reply);
    }
}

// ---- the input ---------------------------------------------------------------------

struct Key {
    int code;
    const char* name;
};
constexpr Key kKeys[] = {{8, "Backspace"}, {9, "Tab"},   {13, "Enter"}, {27, "Escape"}, {33, "PageUp"},
                         {34, "PageDown"}, {35, "End"},  {36, "Home"},  {37, "Left"},   {38, "Up"},
                         {39, "Right"},    {40, "Down"}, {46, "Delete"}};
constexpr Key kModifiers[] = {{16, "Shift"}, {17, "Ctrl"}, {18, "Alt"}, {91, "Command"}, {92, "Command"}};
// The key that types c: a letter's capital, a digit, else the full stop's.
int KeyCodeOf(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return c == ' ' ? 32 : 190;
}
constexpr const char* kTypable = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -.,:/&=+%'\"";

class Input {
public:
    // Between two presses that must not read as a double click.
    static constexpr int64_t kApart = 700000;

    explicit Input(uint64_t seed) : m_random(seed) {}

    // One random action, then the frames it takes.
    void Act() {
        const int pick = Below(100);
        if (pick < 30)
            Click(Point(), "left");
        else if (pick < 40)
            DoubleClick(Point());
        else if (pick < 44)
            Drag(Point(), Point());
        else if (pick < 47)
            DragTheWindow();
        else if (pick < 50)
            Click(Point(), Below(2) ? "right" : "middle");
        else if (pick < 56)
            Wheel();
        else if (pick < 72)
            Type();
        else if (pick < 86)
            Press(kKeys[Below(int(std::size(kKeys)))], Below(3) == 0);
        else if (pick < 93)
            Shortcut();
        else if (pick < 97)
            Hover(Point());
        else
            Wait(1 + Below(8));
    }

private:
    int Below(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }

    // On a widget half of the time (any instance with a box: a button, a
    // field, a counter, a row, a picker's pop-up), else mostly inside the
    // dialog window, else anywhere in the room.
    std::pair<int, int> Point() {
        const double roomW = RoomWidth(), roomH = RoomHeight();
        double x0 = 0, y0 = 0, w = roomW, h = roomH;
        const ZVRValue window = Window();
        const int where = Below(8);
        if (where < 4) {
            std::vector<ZVRValue> boxes;
            const int count = int(Number(apptest::Builtin("instance_number", {Num(kAll)})));
            for (int i = 0; i < count; ++i) {
                const ZVRValue id = apptest::Builtin("instance_find", {Num(kAll), Num(i)});
                if (FieldNumber(id, "w") > 0 && FieldNumber(id, "h") > 0 && FieldNumber(id, "x") < roomW &&
                    FieldNumber(id, "y") < roomH)
                    boxes.push_back(id);
            }
            if (!boxes.empty()) {
                const ZVRValue box = boxes[size_t(Below(int(boxes.size())))];
                x0 = FieldNumber(box, "x");
                y0 = FieldNumber(box, "y");
                w = FieldNumber(box, "w");
                h = FieldNumber(box, "h");
            }
        } else if (where < 7 && InstanceOf(window)) {
            x0 = FieldNumber(window, "x");
            y0 = FieldNumber(window, "y");
            w = FieldNumber(window, "w");
            h = FieldNumber(window, "h");
        }
        const auto axis = [&](double from, double size, double room) {
            const int lo = std::max(0, int(from)), hi = std::min(int(room) - 1, int(from + size));
            return hi > lo ? lo + Below(hi - lo + 1) : std::max(0, int(room / 2));
        };
        return {axis(x0, w, roomW), axis(y0, h, roomH)};
    }

    void Run(const json& actions, const std::string& what) {
        Recent::Add(what);
        Harness_Act(actions.dump());
    }
    static json At(std::pair<int, int> p) { return {{"pointer", json::array({p.first, p.second})}}; }
    // The clock a little after where the frames have taken it (get_timer
    // counts from the run's start).
    json Clock() {
        const int64_t now = kStartClock + int64_t(tovarin::rt::Number(apptest::Builtin("get_timer")));
        m_clock = std::max(m_clock, now) + 1000;
        return {{"clock", m_clock}};
    }
    static std::string Name(std::pair<int, int> p) {
        return "(" + std::to_string(p.first) + ", " + std::to_string(p.second) + ")";
    }

    void Click(std::pair<int, int> p, const char* button) {
        // Far enough from the last press that no two read as a double click.
        m_clock += kApart;
        Run(json::array({At(p),
                         Clock(),
                         {{"button_down", button}},
                         {{"steps", 1}},
                         {{"button_up", button}},
                         {{"steps", 1 + Below(2)}}}),
            std::string(button) + " click at " + Name(p));
    }
    void DoubleClick(std::pair<int, int> p) {
        m_clock += kApart;
        Run(json::array({At(p),
                         Clock(),
                         {{"button_down", "left"}},
                         {{"steps", 1}},
                         {{"button_up", "left"}},
                         {{"steps", 1}},
                         {{"button_down", "left"}},
                         {{"steps", 1}},
                         {{"button_up", "left"}},
                         {{"steps", 2}}}),
            "double click at " + Name(p));
    }
    void Drag(std::pair<int, int> from, std::pair<int, int> to) {
        m_clock += kApart;
        json actions = json::array({At(from), Clock(), {{"button_down", "left"}}, {{"steps", 1}}});
        const int moves = 2 + Below(4);
        for (int i = 1; i <= moves; ++i) {
            const int x = from.first + (to.first - from.first) * i / moves;
            const int y = from.second + (to.second - from.second) * i / moves;
            actions.push_back({{"pointer", json::array({x, y})}});
            actions.push_back({{"steps", 1}});
        }
        actions.push_back({{"button_up", "left"}});
        actions.push_back({{"steps", 1}});
        Run(actions, "drag from " + Name(from) + " to " + Name(to));
    }
    // The window by its title bar, or by its lower right corner (the course
    // editor's resizes), to anywhere in the room: off its edges, or to a
    // sliver of itself.
    void DragTheWindow() {
        const ZVRValue window = Window();
        if (!InstanceOf(window)) return Drag(Point(), Point());
        const double x = FieldNumber(window, "x"), y = FieldNumber(window, "y");
        const double w = FieldNumber(window, "w"), h = FieldNumber(window, "h");
        const auto inside = [&](double v, double room) { return std::clamp(int(v), 0, int(room) - 1); };
        const std::pair<int, int> from =
            Below(2) ? std::pair{inside(x + w / 2, RoomWidth()), inside(y + 5, RoomHeight())}
                     : std::pair{inside(x + w - 2, RoomWidth()), inside(y + h - 2, RoomHeight())};
        Drag(from, {Below(int(RoomWidth())), Below(int(RoomHeight()))});
    }
    void Wheel() {
        const char* way = Below(2) ? "up" : "down";
        const std::pair<int, int> p = Point();
        Run(json::array({At(p), {{"wheel", way}}, {{"steps", 1}}}), std::string("wheel ") + way + " at " + Name(p));
    }
    void Hover(std::pair<int, int> p) { Run(json::array({At(p), {{"steps", 1}}}), "hover at " + Name(p)); }
    void Wait(int frames) { Run(json::array({{{"steps", frames}}}), "wait " + std::to_string(frames) + " frames"); }

    // A few characters typed, each a key press with its character.
    void Type() {
        const int count = 1 + Below(6);
        json actions = json::array();
        std::string typed;
        for (int i = 0; i < count; ++i) {
            const char c = kTypable[Below(int(std::char_traits<char>::length(kTypable)))];
            const int code = KeyCodeOf(c);
            actions.push_back({{"key_down", {{"key", code}, {"char", std::string(1, c)}}}});
            actions.push_back({{"steps", 1}});
            actions.push_back({{"key_up", code}});
            typed += c;
        }
        actions.push_back({{"steps", 1}});
        Run(actions, "type \"" + typed + "\"");
    }
    // A key, held for a few frames at times (auto-repeat).
    void Press(const Key& key, bool held) {
        const int frames = held ? 2 + Below(12) : 1;
        json down = {{"key_down", key.code}};
        if (key.code == 8) down = {{"key_down", {{"key", 8}, {"char", "\x7f"}}}};
        Run(json::array({down, {{"steps", frames}}, {{"key_up", key.code}}, {{"steps", 1}}}),
            std::string(key.name) + (held ? " held " + std::to_string(frames) + " frames" : ""));
    }
    // A modifier held around a letter or a key: select all, copy, cut,
    // paste, undo, Shift+Tab, ...
    void Shortcut() {
        const Key& modifier = kModifiers[Below(int(std::size(kModifiers)))];
        static constexpr Key kTargets[] = {{65, "A"},  {67, "C"},    {86, "V"},     {88, "X"}, {90, "Z"},
                                           {9, "Tab"}, {37, "Left"}, {39, "Right"}, {80, "P"}};
        const Key& target = kTargets[Below(int(std::size(kTargets)))];
        Run(json::array({{{"key_down", modifier.code}},
                         {{"steps", 1}},
                         {{"key_down", target.code}},
                         {{"steps", 1}},
                         {{"key_up", target.code}},
                         {{"key_up", modifier.code}},
                         {{"steps", 1}}}),
            std::string(modifier.name) + "+" + target.name);
    }

    std::mt19937_64 m_random;
    int64_t m_clock = kStartClock;
};

// ---- the dialogs, opened as the application opens them -----------------------------

CInstance* Course() { return tovarin::rt::FirstInstance(kCourse); }

void OpenOverlay(const char* title, double room) {
    Put(Controller(), "window_title", Text(title));
    Put(Controller(), "window_color", Global("accent"));
    apptest::Script(ktl_Script_sc_goto_room_overlay, {Num(room)});
}

// The sidebar's add button pressed: a new course in the course editor.
void AddCourse() {
    if (CInstance* sidebar = tovarin::rt::FirstInstance(kSidebar))
        tovarin::rt::SetInstanceVariable(tovarin::rt::FieldOf(sidebar, "add_course_id"), "pressed",
                                         ZVRValue::Bool(true));
}

// A left click in the middle of a control, as the pointer gives it.
void ClickOn(const ZVRValue& control) {
    if (!InstanceOf(control)) return;
    const int x = int(FieldNumber(control, "x") + FieldNumber(control, "w") / 2);
    const int y = int(FieldNumber(control, "y") + FieldNumber(control, "h") / 2);
    Recent::Add("left click on a control at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    Harness_Act(json::array({{{"pointer", json::array({x, y})}},
                             {{"button_down", "left"}},
                             {{"steps", 1}},
                             {{"button_up", "left"}},
                             {{"steps", 2}}})
                    .dump());
}

struct Dialog {
    const char* name;
    double room;
    std::function<void(const HarnessFrames&)> open;
};

const std::vector<Dialog>& Dialogs() {
    static const std::vector<Dialog> dialogs = {
        {"the course editor on a course", kRoomCourseEditor,
         [](const HarnessFrames&) {
             const ZVRValue course = tovarin::rt::Me(Course());
             Put(Controller(), "course_id", course);
             Put(Controller(), "load_course_from_temporary", ZVRValue::Bool(false));
             Put(Controller(), "new_course", ZVRValue::Bool(false));
             Put(Controller(), "course_event_expand", Num(-1));
             Put(Controller(), "list_of_courses_in_order", Array({course}));
             Put(Controller(), "window_color", tovarin::rt::InstanceVariable(course, "color"));
             Put(Controller(), "window_title", Text("Course Editor: Biology"));
             apptest::Script(ktl_Script_sc_goto_room_overlay, {Num(kRoomCourseEditor)});
         }},
        // As the sidebar's add button makes one (on its Import page).
        {"the course editor on a new course", kRoomCourseEditor, [](const HarnessFrames&) { AddCourse(); }},
        // The same on its Edit page, made automatic, with an assignment
        // inserted, each by a click on its control: where a person starts to
        // type names, pick dates and count minutes.
        {"the course editor on a new automatic course", kRoomCourseEditor,
         [](const HarnessFrames& frames) {
             AddCourse();
             frames(3);
             const ZVRValue tabs = First(kViewPicker);
             if (!InstanceOf(tabs)) return;
             Put(tabs, "selection_was", Field(tabs, "selection"));
             Put(tabs, "selection", Num(0));
             Call(g_Func_event_user, {Num(1)}, InstanceOf(tabs));
             frames(2);
             ClickOn(Field(tabs, "toggle_schedule_automatic_id"));
             ClickOn(Field(tabs, "add_item_button_id"));
         }},
        // As Ctrl+P in the month view opens it: the view's picture saved,
        // then the Print window.
        {"Print", kRoomPrint,
         [](const HarnessFrames&) {
             tovarin::rt::ForEachWith(Controller(),
                                      [](CInstance* i) { tovarin::rt::RunScript(ktl_Script_sc_print, i); });
         }},
        {"Add Calendars", kRoomAddCalendars,
         [](const HarnessFrames&) { OpenOverlay("Add Calendars", kRoomAddCalendars); }},
        {"Add Student", kRoomAddStudent, [](const HarnessFrames&) { OpenOverlay("Add Student", kRoomAddStudent); }},
        {"Preferences", kRoomPreferences, [](const HarnessFrames&) { OpenOverlay("Preferences", kRoomPreferences); }},
        {"Back on track", kRoomBackOnTrack,
         [](const HarnessFrames&) { OpenOverlay("Back on track", kRoomBackOnTrack); }},
        {"About", kRoomAbout, [](const HarnessFrames&) { OpenOverlay("About", kRoomAbout); }},
    };
    return dialogs;
}

// The account as a finished sign-in leaves it, with one course of three
// assignments, in the month view.
void SignInWithACourse(const HarnessFrames& frames) {
    mainwindow::SignIn("Ann Lee", "ann@x.org", false);
    const ZVRValue course = apptest::Builtin("instance_create_layer", {Num(0), Num(0), Text("la_9"), Num(kCourse)});
    Put(course, "unique_id", Text("c1"));
    Put(course, "course_name", Text("Biology"));
    Put(course, "schedule_type", Text("automatic"));
    const std::string one = ListText({""});
    const std::string undone =
        TextOf(apptest::Builtin("ds_list_write", {[] {
                                    const ZVRValue list = apptest::Builtin("ds_list_create");
                                    apptest::Builtin("ds_list_add", {list, ZVRValue::Bool(false)});
                                    return list;
                                }()}));
    const double today = tovarin::rt::Number(Global("today"));
    ZVRValue rows = Array({});
    const char* names[] = {"Essay draft", "Lab report", "Exam"};
    for (int i = 0; i < 3; ++i)
        tovarin::rt::SetElement(
            rows, i,
            Array({Text(names[i]), Text("Notes"), Num(30 + 30 * i), Num(i == 1 ? -1 : today + 5 + 5 * i), Num(2),
                   Text(undone), Num(-1), Num(0), Text(""), Num(-1), Text(one), Num(0), Num(0), Num(0)}));
    Put(course, "course_content", rows);
    apptest::Script(ktl_Script_sc_save_courses);
    mainwindow::Enter(frames, kRoomMonth);
}

// By hand, TOVARIN_RANDOM_INPUT_FRAMES=FOLDER keeps every action's frame
// there as a PNG, numbered as the actions go, to look at what a run did.
void SaveFrameByHand() {
    static const char* const folder = std::getenv("TOVARIN_RANDOM_INPUT_FRAMES");
    static int count = 0;
    if (!folder || !*folder) return;
    char name[32];
    std::snprintf(name, sizeof name, "%06d", count++);
    const std::string written = Harness_Frame().SavePNG(name);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::copy_file(written, std::filesystem::path(folder) / (std::string(name) + ".png"),
                               std::filesystem::copy_options::overwrite_existing, ec);
}

// The window as [width, height]: the program's default, or by hand
// TOVARIN_RANDOM_INPUT_WINDOW=WIDTHxHEIGHT.
std::string WindowSize() {
    int width = 1024, height = 768;
    if (const char* v = std::getenv("TOVARIN_RANDOM_INPUT_WINDOW")) std::sscanf(v, "%dx%d", &width, &height);
    return "[" + std::to_string(width) + ", " + std::to_string(height) + "]";
}

// What the file panels answer: a name in a folder of the save area, each panel the
// same (a print's picture, an account's backup, a calendar read from it),
// then a cancel once as many as the run's actions are taken.
std::string PanelAnswers(int actions) {
    json answers = json::array();
    for (int i = 0; i < actions * int(Dialogs().size()); ++i) answers.push_back("prints/view.png");
    return answers.dump();
}

// One run of the program over every dialog: `actions` random actions in
// each, the dialog opened again whenever the input has closed it.
void RunRound(uint64_t seed, int actions) {
    const int64_t budget = int64_t(actions) * kFramesPerAction * int64_t(Dialogs().size()) + kOpeningFrames;
    Harness_Run(R"({"tz": "UTC0", "window": )" + WindowSize() + R"(, "panels": )" + PanelAnswers(actions) +
                    R"(, "save_area": {"prints/keep.txt": ""}, "during_frames": )" + std::to_string(budget) + "}",
                [&](const HarnessFrames& frames) {
                    SignInWithACourse(frames);
                    Input input(seed);
                    for (const Dialog& dialog : Dialogs()) {
                        Recent::Add(std::string("open ") + dialog.name);
                        for (int i = 0; i < actions; ++i) {
                            if (Room() != dialog.room || i == 0) {
                                // Closed by the input (OK, Cancel, Escape): the
                                // view it went back to, then the dialog again.
                                if (Room() == kRoomLogin) mainwindow::SignIn("Ann Lee", "ann@x.org", false);
                                if (Room() != kRoomMonth) mainwindow::Enter(frames, kRoomMonth);
                                if (!Course()) SignInWithACourse(frames);
                                dialog.open(frames);
                                frames(3);
                                if (Room() != dialog.room) {
                                    ADD_FAILURE() << dialog.name << " did not open";
                                    break;
                                }
                            }
                            AnswerRequests();
                            input.Act();
                            SaveFrameByHand();
                        }
                    }
                });
}

// The most actions per dialog one run of the program takes.
int ActionsPerRound() { return int((kFrameBound - kOpeningFrames) / (kFramesPerAction * int64_t(Dialogs().size()))); }

// Rounds of at most ActionsPerRound() actions per dialog (a run's frames are
// bounded), round r with the seed + r, until `actions` are done.
void RunOver(uint64_t seed, int actions) {
    Recent::Clear();
    ConsoleText().clear();
    SaveArea area;
    const ConsoleOutputFunc saved = g_pOutputFunc;
    g_pOutputFunc = [](const char* line) { ConsoleText() += line; };
    Recent::Running() = true;
    for (int round = 0, done = 0; done < actions && !::testing::Test::HasFailure(); ++round) {
        const int now = std::min(actions - done, ActionsPerRound());
        Recent::Seed() = seed + uint64_t(round);
        Recent::PerDialog() = now;
        std::fprintf(stderr, "random input: seed %llu, %d actions per dialog\n",
                     static_cast<unsigned long long>(Recent::Seed()), now);
        RunRound(Recent::Seed(), now);
        done += now;
    }
    Recent::Running() = false;
    g_pOutputFunc = saved;
}

// Console lines that tell of a fault.
std::vector<std::string> FaultLines(const std::string& console) {
    static const char* const kFaults[] = {"Warning! -", "ERROR!!!", "soft crash", "out of bounds", "not within the"};
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < console.size()) {
        size_t end = console.find('\n', at);
        if (end == std::string::npos) end = console.size();
        const std::string line = console.substr(at, end - at);
        for (const char* fault : kFaults)
            if (line.find(fault) != std::string::npos) {
                lines.push_back(line);
                break;
            }
        at = end + 1;
    }
    return lines;
}

TEST(RandomInput, TheCourseEditorAndTheDialogsTakeRandomInput) {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(PrintIfRunning);
#endif
    static const bool printAtExit = std::atexit(PrintIfRunning) == 0;
    (void)printAtExit;
    const uint64_t seed = FromEnvironment("TOVARIN_RANDOM_INPUT_SEED", kSeed);
    const int actions = int(FromEnvironment("TOVARIN_RANDOM_INPUT_ACTIONS", kActionsPerDialog));
    RunOver(seed, actions);
    const std::vector<std::string> faults = FaultLines(ConsoleText());
    if (!faults.empty() || HasFailure()) Recent::Print();
    for (const std::string& line : faults) ADD_FAILURE() << line;
}

}  // namespace
