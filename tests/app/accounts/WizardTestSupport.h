// Driving the student wizard inside a harness run: a signed-in student in
// room 14, the wizard's widgets by variable, clicks played as real input,
// and the frame read back.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "tests/app/harness/Harness.h"

namespace wizardtest {

using tovarin::rt::Num;
using tovarin::rt::Number;
using tovarin::rt::Text;
using tovarin::rt::TextOf;

inline CInstance* Wizard() { return tovarin::rt::FirstInstance(kObjectStudentWizard); }
inline double WizardNumber(const char* name) { return tovarin::rt::NumberField(Wizard(), name, -99); }
inline ZVRValue Widget(const char* name) { return tovarin::rt::FieldOf(Wizard(), name); }
inline ZVRValue WidgetField(const char* widget, const char* name) {
    return tovarin::rt::InstanceVariable(Widget(widget), name);
}
inline double WidgetNumber(const char* widget, const char* name) { return Number(WidgetField(widget, name), -99); }
inline bool WidgetFlag(const char* widget, const char* name) { return tovarin::rt::Truthy(WidgetField(widget, name)); }
inline void SetWidget(const char* widget, const char* name, const ZVRValue& value) {
    tovarin::rt::SetInstanceVariable(Widget(widget), name, value);
}
inline double Room() { return Number(tovarin::rt::BuiltinVariable("room"), -1); }
inline double RoomW() { return Number(tovarin::rt::BuiltinVariable("room_width")); }
inline double RoomH() { return Number(tovarin::rt::BuiltinVariable("room_height")); }
inline std::string Title() {
    return TextOf(tovarin::rt::Element(tovarin::rt::FieldOf(Wizard(), "options"), int(WizardNumber("options_index"))));
}

// A run that signs in `email` as row 0 and enters the wizard's room, every
// font's "M" `mHeight` high, with the teacher's message `message`.
inline std::string InWizard(const std::string& message = "", int mHeight = 20, const std::string& extra = "",
                            bool dark = false) {
    std::string escaped;
    for (char c : message) {
        if (c == '"' || c == '\\') escaped += '\\';
        if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return R"({"m_height": )" + std::to_string(mHeight) + R"(, "globals": {"dark_mode": )" + (dark ? "true" : "false") +
           R"(, "accounts": [[false, "", true, "ida@q.org", "pw-123", true]], "student_wizard_text": ")" + escaped +
           R"("}, "actions": [{"call": {"builtin": "room_goto", "args": [14]}}, {"steps": 2})" + extra + "]}";
}

// The picture page, reached with the name "Ida" through Next.
inline void ToPicturePage(const HarnessFrames& frames) {
    SetWidget("next_id", "pressed", ZVRValue::Bool(true));
    frames(1);
    SetWidget("name_id", "text_actual", Text("Ida"));
    SetWidget("next_id", "pressed", ZVRValue::Bool(true));
    frames(2);
}

// Real input: the pointer to (x, y), the left button down and up again; the
// clock moves on so that no two clicks make a double click.
inline void ClickAt(double x, double y) {
    static int64_t clock = 1767268900000000;
    clock += 2000000;
    const std::string at = "[" + std::to_string(x) + "," + std::to_string(y) + "]";
    Harness_Act(R"([{"pointer": )" + at + R"(}, {"clock": )" + std::to_string(clock) +
                R"(}, {"button_down": "left"}, {"steps": 1}, {"clock": )" + std::to_string(clock + 100000) +
                R"(}, {"button_up": "left"}, {"steps": 1}])");
}
inline void ClickWidget(const char* widget) { ClickAt(WidgetNumber(widget, "x") + 4, WidgetNumber(widget, "y") + 4); }

// Types `text` into the focused field, key by key.
inline void TypeKeys(const std::string& text) {
    std::string actions = "[";
    for (char c : text) {
        const int code = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
        actions += R"({"key_down": {"key": )" + std::to_string(code) + R"(, "char": ")" + std::string(1, c) +
                   R"("}}, {"steps": 1}, {"key_up": )" + std::to_string(code) + R"(}, {"steps": 1},)";
    }
    actions += R"({"steps": 1}])";
    Harness_Act(actions);
}

}  // namespace wizardtest
