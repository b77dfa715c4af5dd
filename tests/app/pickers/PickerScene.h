// What the tests of the message windows, the date picker and the question's
// actions share inside a harness run: making instances, reading their
// fields, and real clicks and drags played through the harness's input (so
// the gesture dispatcher serves them as it serves the user's).
#pragma once

#include <algorithm>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "tests/app/harness/FramePixels.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/ui/GestureInput.h"

namespace pickertest {

using namespace tovarin::rt;
using json = nlohmann::json;

constexpr int kButton = 4, kSidebar = 6, kCourseEditor = 16, kCoursePreview = 19, kCourse = 20, kDataViewer = 22,
              kDatePicker = 23, kPersistent = 54, kStudent = 62, kTextLine = 64, kViewPicker = 71, kQuestion = 72,
              kStatement = 73;

inline ZVRValue Make(int object, double x = 0, double y = 0, const char* layer = "la_11") {
    return Call(g_Func_instance_create_layer, {Num(x), Num(y), Text(layer), Num(object)});
}
inline ZVRValue Field(const ZVRValue& instance, const char* name) { return InstanceVariable(instance, name); }
inline double FieldNumber(const ZVRValue& instance, const char* name) { return Number(Field(instance, name)); }
inline void SetField(const ZVRValue& instance, const char* name, const ZVRValue& value) {
    SetInstanceVariable(instance, name, value);
}

// A date picker at (255, 100) on "la_10", 210 x 230 (at least 100 x 20)
// under a 50-pixel header, showing `date`.
inline ZVRValue DatePickerOn(const tovarin::core::LocalDate& date) {
    const ZVRValue p = Make(kDatePicker, 255, 100, "la_10");
    SetField(p, "w_min", Num(100));
    SetField(p, "h_min", Num(20));
    SetField(p, "w", Num(210));
    SetField(p, "h", Num(230));
    SetField(p, "header_h", Num(50));
    SetField(p, "date", Num(tovarin::core::LocalDayNumber(date)));
    return p;
}

inline ZVRValue Controller() { return Call(g_Func_instance_find, {Num(kPersistent), Num(0)}); }
inline double Count(int object) { return Number(Call(g_Func_instance_number, {Num(object)})); }
inline bool Alive(const ZVRValue& instance) { return Truthy(Call(g_Func_instance_exists, {instance})); }
inline void UserEvent(const ZVRValue& instance, int n) { Call(g_Func_event_user, {Num(n)}, InstanceOf(instance)); }
inline void GotoRoom(const HarnessFrames& frames, int room) {
    Call(g_Func_room_goto, {Num(room)});
    frames(2);
}

// A question as its creators make it: on "la_11", filled in at once.
inline ZVRValue Question(const std::string& type, const char* yes = "Yes", const char* no = "No") {
    const ZVRValue q = Make(kQuestion);
    SetField(q, "type", Text(type));
    SetField(Field(q, "button_0"), "text", Text(yes));
    SetField(Field(q, "button_1"), "text", Text(no));
    return q;
}

// Places a window's top-left corner and lays it out again.
inline void PlaceWindow(const ZVRValue& window, double x, double y, int layoutEvent) {
    SetField(window, "x", Num(x));
    SetField(window, "y", Num(y));
    UserEvent(window, layoutEvent);
}

// Plays gestures one after another: each starts a second after the last, and
// never before the frames already run have taken the clock.
class Pointer {
public:
    void Click(double x, double y) { Play(uitest::Click(Next(), int(x), int(y))); }
    // A click on the middle of a button.
    void ClickOn(const ZVRValue& button) {
        Click(std::floor(FieldNumber(button, "x") + FieldNumber(button, "w") / 2),
              std::floor(FieldNumber(button, "y") + FieldNumber(button, "h") / 2));
    }
    // Press at (x, y), move by (dx, dy) over a few frames, release there.
    void Drag(double x, double y, double dx, double dy) {
        const double at = Next();
        std::vector<uitest::Frame> frames = {{at, int(x), int(y), uitest::Left::Down}};
        for (int i = 1; i <= 3; ++i) frames.push_back({at + 50.0 * i, int(x + dx * i / 3), int(y + dy * i / 3)});
        frames.push_back({at + 250, int(x + dx), int(y + dy), uitest::Left::Up});
        Play(frames);
    }
    void MoveTo(double x, double y) {
        Harness_Act(json::array({{{"pointer", {int(x), int(y)}}}, {{"steps", 1}}}).dump());
    }
    void Wheel(const char* way) { Harness_Act(json::array({{{"wheel", way}}, {{"steps", 1}}}).dump()); }
    void Key(int code) {
        Harness_Act(json::array({{{"key_down", code}}, {{"steps", 1}}, {{"key_up", code}}, {{"steps", 1}}}).dump());
    }

private:
    double Next() {
        // get_timer counts from the run's start; the first press of a
        // gesture list comes a second after the start's clock.
        const double now = (Number(Call(g_Func_get_timer, {})) - 1e6) / 1000;
        m_ms = std::max(m_ms, now + 100);
        const double at = m_ms;
        m_ms += 1000;
        return at;
    }
    static void Play(const std::vector<uitest::Frame>& frames) { Harness_Act(uitest::Play(frames).dump()); }
    double m_ms = 0;
};

using namespace apptest::pixels;

}  // namespace pickertest
