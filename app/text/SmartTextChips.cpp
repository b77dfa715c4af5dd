/*
 * Creates smart-text chips, numbers them, and turns a field's text back into codes. No table of
 * numbers is kept: the chip instances are the only record, and NumbersHeld reads each number back
 * out of a chip's title. The digit format SmartTextPlaceholder writes must therefore stay one that
 * SmartTextNumberOf can read.
 */
#include "app/text/SmartTextChips.h"

#include <charconv>
#include <cstdio>
#include <set>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"

namespace tovarin::text {

namespace {

using rt::Call;
using rt::Num;
using rt::SetDrawFont;
using rt::Text;

constexpr std::string_view kPlaceholderHead = " SmCoDe[";
constexpr std::string_view kPlaceholderTail = "] ";
constexpr const char* kChipLayer = "la_10";

// The numbers the room's chips hold, the chip `except` left out.
std::set<int64_t> NumbersHeld(const ZVRValue& except) {
    std::set<int64_t> held;
    rt::ForEachInstance(kObjectSmartText, [&](const ZVRValue& chip) {
        // The fallbacks differ, so two ids that cannot be read as numbers do not pass for the same
        // chip.
        if (rt::Number(chip, -1) == rt::Number(except, -2)) return;
        const int64_t number = SmartTextNumberOf(rt::TextOf(rt::InstanceVariable(chip, "title")));
        if (number >= 0) held.insert(number);
    });
    return held;
}

// The count of chips (the new one included), or when that number is held
// by a living chip, the smallest number none holds.
int64_t NewChipNumber(const ZVRValue& chip) {
    const int64_t count = int64_t(rt::Number(Call(g_Func_instance_number, {Num(kObjectSmartText)})));
    const std::set<int64_t> held = NumbersHeld(chip);
    if (!held.count(count)) return count;
    // Reached once a lower-numbered chip has gone: with 2 and 3 held, a new chip makes the count
    // 3, which is taken, and the search from 1 gives 1.
    int64_t free = 1;
    while (held.count(free)) ++free;
    return free;
}

}  // namespace

ZVRValue SmartTextFieldFont(const ZVRValue& field) {
    CInstance* instance = rt::InstanceOf(field);
    if (instance && rt::Number(rt::BuiltinVariable("object_index", instance), -1) == kObjectTextLine) {
        const ZVRValue font = rt::InstanceVariable(field, "font");
        double index = -1;
        if (rt::NumberOf(font, &index) && index >= 0) return font;
    }
    return rt::Global("font_main"_held);
}

namespace {

double WidthInFont(const std::string& text, const ZVRValue& font) {
    const ZVRValue current = Call(g_Func_draw_get_font, {});
    // string_width measures in the current draw font, so the field's font is set for that call and
    // the previous one put back.
    SetDrawFont(font);
    const double width = rt::Number(Call(g_Func_string_width, {Text(text)}));
    SetDrawFont(current);
    return width;
}

}  // namespace

std::string SmartTextPlaceholder(int64_t number) {
    char digits[32];
    // Three digits are a minimum, not a limit: 7 gives "007" and 1000 gives "1000".
    std::snprintf(digits, sizeof digits, "%03lld", static_cast<long long>(number));
    return std::string(kPlaceholderHead) + digits + std::string(kPlaceholderTail);
}

int64_t SmartTextNumberOf(std::string_view title) {
    // Requires at least one character between head and tail, so the two cannot overlap and
    // `digits.front()` below has something to read.
    if (title.size() <= kPlaceholderHead.size() + kPlaceholderTail.size() ||
        title.substr(0, kPlaceholderHead.size()) != kPlaceholderHead ||
        title.substr(title.size() - kPlaceholderTail.size()) != kPlaceholderTail)
        return -1;
    const std::string_view digits =
        title.substr(kPlaceholderHead.size(), title.size() - kPlaceholderHead.size() - kPlaceholderTail.size());
    int64_t number = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Trailing characters ("12a") and values too large for 64 bits give -1. The minus sign is
    // tested separately because "-0" would parse as 0.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '-') return -1;
    return number;
}

ZVRValue CreateSmartTextChip(const ZVRValue& field, const ZVRValue& code) {
    // The instance is made before its number is chosen, because NewChipNumber expects the count to
    // include it.
    const ZVRValue chip = Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kChipLayer), Num(kObjectSmartText)});
    rt::SetInstanceVariable(chip, "code", code);
    CInstance* owner = rt::InstanceOf(field);
    rt::SetInstanceVariable(chip, "parent", owner ? rt::Me(owner) : field);
    const std::string title = SmartTextPlaceholder(NewChipNumber(chip));
    rt::SetInstanceVariable(chip, "title", Text(title));
    rt::SetInstanceVariable(chip, "w_original", Num(WidthInFont(title, SmartTextFieldFont(field))));
    return chip;
}

ZVRValue TextWithChipCodes(CInstance* field) {
    ZVRValue text = rt::FieldOf(field, "text"_held);
    const double id = rt::Number(rt::Me(field));
    rt::ForEachInstance(kObjectSmartText, [&](const ZVRValue& chip) {
        if (rt::Number(rt::InstanceVariable(chip, "parent"), kNoInstance) != id) return;
        text = Call(g_Func_string_replace_all,
                    {text, rt::InstanceVariable(chip, "title"), rt::InstanceVariable(chip, "code")}, field);
    });
    return text;
}

}  // namespace tovarin::text
