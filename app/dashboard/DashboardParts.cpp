// The dashboard's shared helpers: instances, button colours, date texts and
// the runner of other subsystems' scripts.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/Scripts.h"
#include "app/dashboard/Dashboard.h"
#include "app/daysview/HeaderControls.h"
#include "app/daysview/KeptTexts.h"
#include "runtime/core/code/VariableRegistry.h"

using namespace tovarin::rt;

namespace tovarin::dashboard {

namespace {

// Dates count as the same day within the runtime's comparison tolerance.
constexpr double kSameDate = 0.0001;

// The script takes its arguments as pointers to mutable values, while an initializer list holds
// const ones, so they are copied first. The pointers are gathered only once `copies` is full: a
// later push could move the elements and leave them dangling. With no arguments the script gets a
// count of 0 and a null array.
ZVRValue DefaultRunner(ScriptFn script, CInstance* self, CInstance* other, std::initializer_list<ZVRValue> args) {
    std::vector<ZVRValue> copies(args);
    std::vector<ZVRValue*> pointers;
    for (ZVRValue& a : copies) pointers.push_back(&a);
    ZVRValue result;
    script(self, other, result, int(pointers.size()), pointers.empty() ? nullptr : pointers.data());
    return result;
}
ScriptRunner g_runner = DefaultRunner;

std::string NameAt(const char* table, int index) { return TextOf(Element(Global(table), index)); }

// The header date last fitted and what it was fitted from.
struct KeptDate {
    // Stays false until the first fit, so the zeros below are never taken for a kept answer.
    bool valid = false;
    uint32_t run = 0;
    double datetime = 0, available = 0, font = 0;
    daysview::NameTables names;
    std::string text;
};

KeptDate& LastDate() {
    static KeptDate kept;
    return kept;
}

}  // namespace

// A reference goes straight to the runtime's check. Any other value must first read as a number of
// at least 0, so a negative id or a text that is no number ends here.
bool Exists(const ZVRValue& instance) {
    double id = 0;
    if (KIND_OF(&instance) != KIND_REF && !(NumberOf(instance, &id) && id >= 0)) return false;
    return InstanceExists(instance);
}

ZVRValue Make(CInstance* owner, int object, const char* layer) {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(layer), Num(object)}, owner);
}

// An id whose instance is already gone is passed over, so callers may hand in a field unchecked.
// The field itself keeps its old value.
void Destroy(CInstance* owner, const ZVRValue& instance) {
    if (Exists(instance)) Call(g_Func_instance_destroy, {instance}, owner);
}

CInstance* Screen() { return FirstInstance(kObjectDashboard); }

void SetSelected(const ZVRValue& button, bool selected) {
    if (!Exists(button)) return;
    SetInstanceVariable(button, "color", Global(selected ? "primary" : "accent"));
    SetInstanceVariable(button, "outline", selected ? Global("accent"_held) : Num(kNoColour));
    SetInstanceVariable(button, "color_background", selected ? Global("accent"_held) : Num(kNoColour));
}

// The forms shorten in steps: 0 uses the full weekday and month, 1 takes the weekday from
// `weekday_3`, 2 also takes the month from `month_3`. Months count from 1 and the table from 0, so
// month 1 reads element 0.
std::string HeaderDate(double datetime, int form) {
    const daysview::DayParts parts = daysview::PartsOf(datetime);
    const std::string day = std::to_string(parts.day), year = std::to_string(parts.year);
    const std::string weekday = NameAt(form == 0 ? "weekday" : "weekday_3", parts.weekday);
    const std::string month = NameAt(form == 2 ? "month_3" : "month", parts.month - 1);
    return weekday + ", " + month + " " + day + ", " + year;
}

std::string FittingHeaderDate(double datetime, double available) {
    // The screen asks for its date every frame: the forms are built and
    // measured again only when the day, the room, the font or the names
    // changed. Measuring leaves the drawing font at `font_main`, so a kept
    // answer does too.
    KeptDate& kept = LastDate();
    // A font that does not read as a number becomes NaN, which equals nothing, itself included:
    // the kept text is then never reused.
    const double font = Number(Global("font_button_bold"_held), std::numeric_limits<double>::quiet_NaN());
    if (kept.valid && kept.run == g_variableNamesEpoch && kept.datetime == datetime && kept.available == available &&
        kept.font == font && kept.names.Unchanged()) {
        SetDrawFont(Global("font_main"_held));
        return kept.text;
    }
    kept.names.Take();
    std::string fitting;
    for (int form = 0; form < kDateForms; ++form) {
        const std::string text = HeaderDate(datetime, form);
        // Forms are tried from 0 upwards and the first that fits wins; a width equal to the room
        // still fits.
        if (daysview::TextWidth("font_button_bold", text) <= available) {
            fitting = text;
            break;
        }
    }
    // When no form fits, the empty text is kept as well, so the failed search is not repeated each
    // frame.
    kept.valid = true, kept.run = g_variableNamesEpoch, kept.datetime = datetime, kept.available = available;
    kept.font = font, kept.text = fitting;
    return fitting;
}

std::string DayTitle(CInstance* self, double shown, double today) {
    auto same = [&](double day) { return std::fabs(shown - day) < kSameDate; };
    if (same(today)) return "Today's Schedule";
    if (same(today + 1)) return "Tomorrow's Schedule";
    if (same(today - 1)) return "Yesterday's Schedule";
    return NameAt("weekday", daysview::PartsOf(shown).weekday) + ", " +
           TextOf(RunScript(ktl_Script_sc_date_to_text, self, {Num(shown)}));
}

// A null runner brings the default back, so `g_runner` can always be called.
void SetScriptRunner(ScriptRunner runner) { g_runner = runner ? runner : DefaultRunner; }

ZVRValue RunWithOther(ScriptFn script, CInstance* self, CInstance* other, std::initializer_list<ZVRValue> args) {
    return g_runner(script, self, other, args);
}

}  // namespace tovarin::dashboard
