// Driving the account selector inside a harness run: the days room entered
// with chosen account rows, the selector's fields and widgets, and presses,
// clicks and typing played as real input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace selectortest {

using tovarin::rt::Num;
using tovarin::rt::Text;
using tovarin::rt::TextOf;

constexpr double kNone = -4;

inline CInstance* Selector() { return tovarin::rt::FirstInstance(kObjectAccountSelector); }
inline double Field(const char* name) { return tovarin::rt::NumberField(Selector(), name, -99); }
inline bool Flag(const char* name) { return tovarin::rt::FlagField(Selector(), name); }
inline ZVRValue Widget(const char* name) { return tovarin::rt::FieldOf(Selector(), name); }
inline bool Exists(const ZVRValue& id) { return tovarin::rt::Truthy(tovarin::rt::Call(g_Func_instance_exists, {id})); }
inline double Of(const ZVRValue& id, const char* name) {
    return tovarin::rt::Number(tovarin::rt::InstanceVariable(id, name), -99);
}
inline std::string TextField(const ZVRValue& id, const char* name) {
    return TextOf(tovarin::rt::InstanceVariable(id, name));
}
// Column `f` of row `r` of the selector's `list` and of `accounts`.
inline ZVRValue ListCell(int r, int f) {
    return tovarin::rt::Element(tovarin::rt::Element(tovarin::rt::FieldOf(Selector(), "list"), r), f);
}
inline ZVRValue AccountCell(int r, int f) {
    return tovarin::rt::Element(tovarin::rt::Element(tovarin::rt::Global("accounts"), r), f);
}

// An account row: picture flag, display name, student, account name, password, flag.
inline constexpr const char* kPassword = "secret1";
inline std::string Row(const std::string& name, const std::string& account, bool student = true, bool picture = false) {
    return std::string("[") + (picture ? "true" : "false") + ",\"" + name + "\"," + (student ? "true" : "false") +
           ",\"" + account + "\",\"" + kPassword + "\",true]";
}
// Makes the row (JSON) the signed-in one and writes its account file.
inline void SaveAccount(const std::string& row) {
    Harness_Act(R"([{"globals": {"accounts": [)" + row + "]}}]");
    apptest::Script(ktl_Script_sc_save_account);
}
inline int Count(int object) {
    return int(tovarin::rt::Number(tovarin::rt::Call(g_Func_instance_number, {Num(object)})));
}
inline double Room() { return tovarin::rt::Number(tovarin::rt::BuiltinVariable("room"), -1); }

// Sets `accounts` (a JSON list of rows) and enters the days room, whose
// layout places the selector.
inline void EnterDays(const std::string& accounts, const HarnessFrames& frames) {
    Harness_Act(R"([{"globals": {"accounts": )" + accounts + "}}]");
    tovarin::rt::Call(g_Func_room_goto, {Num(kRoomDays)});
    frames(3);
}

// Real input: a pointer move, and a left click (down, a step, up, a step)
// at a room point; each click moves the clock on so none reads as a double.
class Input {
public:
    void PointerAt(double x, double y) {
        Harness_Act(R"([{"pointer": [)" + std::to_string(x) + "," + std::to_string(y) + R"(]}, {"steps": 1}])");
    }
    void ClickAt(double x, double y) {
        m_clock += 2000000;
        Harness_Act(R"([{"pointer": [)" + std::to_string(x) + "," + std::to_string(y) + R"(]}, {"clock": )" +
                    std::to_string(m_clock) + R"(}, {"button_down": "left"}, {"steps": 1}, {"clock": )" +
                    std::to_string(m_clock + 80000) + R"(}, {"button_up": "left"}, {"steps": 1}])");
    }
    // A widget's centre (a caption wider than the panel puts its edges outside).
    void ClickWidget(const ZVRValue& id) { ClickAt(Of(id, "x") + Of(id, "w") / 2, Of(id, "y") + Of(id, "h") / 2); }
    // The header's middle (right of its clickable edge, left of the picture).
    void ClickHeader() { ClickAt(Field("x") + Field("w") / 2, Field("y") + Field("h") / 2); }
    // Types text through key presses (letters, digits and blanks).
    void Type(const std::string& text) {
        for (const char c : text) {
            const int code = c >= 'a' && c <= 'z' ? c - 32 : c;
            const std::string ch = c == '"' ? "\\\"" : std::string(1, c);
            Harness_Act(R"([{"key_down": {"key": )" + std::to_string(code) + R"(, "char": ")" + ch +
                        R"("}}, {"steps": 1}, {"key_up": )" + std::to_string(code) + R"(}, {"steps": 1}])");
        }
    }
    // Backspace `n` times.
    void Erase(int n) {
        for (int i = 0; i < n; ++i) Harness_Act(R"([{"key_down": 8}, {"steps": 1}, {"key_up": 8}, {"steps": 1}])");
    }

private:
    int64_t m_clock = 1767268900000000;
};

}  // namespace selectortest
