// A person's main window inside a harness run: an account saved and loaded
// as a finished sign-in loads it, one of the main rooms entered through its
// real start at the program's default window (the harness room is
// 1024 x 768) with the application's own fonts, clicks played as real input,
// and the frame read back and kept as PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/HarnessFrame.h"

namespace mainwindow {

using tovarin::rt::Num;
using tovarin::rt::Text;

// A run in UTC, the day 2026-01-01 12:00, at the program's default window.
constexpr const char* kRun = R"({"tz": "UTC0", "window": [1024, 768]})";
// The same at another window size.
inline std::string RunAt(int width, int height) {
    return R"({"tz": "UTC0", "window": [)" + std::to_string(width) + "," + std::to_string(height) + "]}";
}

// An account row: no picture of its own, the display name, the student
// flag, the account name, a password.
inline std::string Row(const std::string& name, const std::string& account, bool student) {
    return "[false,\"" + name + "\"," + (student ? "true" : "false") + ",\"" + account + "\",\"pw-1234\",true]";
}

// The account signed in and loaded, as the end of its sign-in leaves it.
inline void SignIn(const std::string& name, const std::string& account, bool student) {
    Harness_Act(R"([{"globals": {"accounts": [)" + Row(name, account, student) + "]}}]");
    apptest::Script(ktl_Script_sc_save_account);
    apptest::Script(ktl_Script_sc_load_account);
}

// Enters a main room with the view picked in it (the days room: 1 day or 7).
inline void Enter(const HarnessFrames& frames, double room, double days = 7) {
    tovarin::rt::ForEachInstance(kObjectPersistent, [&](const ZVRValue& controller) {
        tovarin::rt::SetInstanceVariable(controller, "days", Num(days));
        tovarin::rt::SetInstanceVariable(controller, "view_room", Num(room));
    });
    apptest::Builtin("room_goto", {Num(room)});
    frames(4);
}

inline double Room() { return tovarin::rt::Number(tovarin::rt::BuiltinVariable("room"), -1); }
inline double Global(const char* name) { return tovarin::rt::Number(tovarin::rt::Global(name), -1); }
inline CInstance* First(int object) { return tovarin::rt::FirstInstance(object); }
inline double Field(CInstance* instance, const char* name) { return tovarin::rt::NumberField(instance, name, -999); }
inline double Field(const ZVRValue& instance, const char* name) {
    return tovarin::rt::Number(tovarin::rt::InstanceVariable(instance, name), -999);
}

// Real input: each click is a press, a step and a release, two seconds after
// the last so that no two read as a double click.
class Pointer {
public:
    void MoveTo(double x, double y, int steps = 1) {
        Harness_Act(R"([{"pointer": [)" + std::to_string(x) + "," + std::to_string(y) + R"(]}, {"steps": )" +
                    std::to_string(steps) + "}]");
    }
    void Click(double x, double y) {
        m_clock += 2000000;
        Harness_Act(R"([{"pointer": [)" + std::to_string(x) + "," + std::to_string(y) + R"(]}, {"clock": )" +
                    std::to_string(m_clock) + R"(}, {"button_down": "left"}, {"steps": 1}, {"clock": )" +
                    std::to_string(m_clock + 100000) + R"(}, {"button_up": "left"}, {"steps": 2}])");
    }

private:
    int64_t m_clock = 1767268900000000;
};

// The frame as drawn now, written as <name>.png.
inline HarnessFrame Picture(const std::string& name) {
    HarnessFrame frame = Harness_Frame();
    frame.SavePNG(name);
    return frame;
}

}  // namespace mainwindow
