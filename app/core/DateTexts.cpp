// Dates, times of day and durations as the English texts the views show.
// Numbers go through the built-in `string`, so whole numbers show no
// decimals.
#include <cmath>
#include <string>

#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

std::string NumberText(double n) { return TextOf(Call(g_Func_string, {ZVRValue{n}})); }

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_date_to_text) {
    (void)other;
    (void)self;
    // A calendar day (a day number), the same date in every zone.
    const tovarin::core::LocalDate date = tovarin::core::LocalDateOf(Number(Argument(argc, args, 0), -1));
    const std::string name = TextOf(Element(Global("month"_held), date.month - 1));
    return Return(result, Text(name + " " + NumberText(date.day)));
}
TOVARIN_GLOBAL_SCRIPT(sc_date_to_text)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_time_to_text) {
    (void)self, (void)other;
    const double t = Number(Argument(argc, args, 0), 0);
    std::string text = "12";
    if (t >= 60) {
        text = NumberText(std::fmod(std::floor(t / 60), 12));
        if (text == "0") text = "12";
    }
    const double minutes = t - std::floor(t / 60) * 60;
    if (minutes != 0) {
        const std::string m = NumberText(minutes);
        text += (m.size() == 1 ? ":0" : ":") + m;
    }
    text += t < 720 ? "AM" : "PM";
    return Return(result, Text(text));
}
TOVARIN_GLOBAL_SCRIPT(sc_time_to_text)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_time_duration_to_text) {
    (void)self, (void)other;
    const double d = Number(Argument(argc, args, 0), 0);
    const double h = std::trunc(std::trunc(d) / 60);
    std::string hours;
    if (h > 0) hours = h == 1 ? "1 hour" : NumberText(h) + " hours";
    const double r = std::fmod(d, 60);
    std::string minutes;
    if (r > 0) minutes = r == 1 ? "1 minute" : NumberText(r) + " minutes";
    if (!hours.empty() && !minutes.empty()) minutes = " and " + minutes;
    return Return(result, Text(hours + minutes));
}
TOVARIN_GLOBAL_SCRIPT(sc_time_duration_to_text)
