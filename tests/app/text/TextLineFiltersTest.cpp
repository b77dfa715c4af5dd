// Typed and pasted text enters the single-line text field through the
// filter of its `type`, the rules of a number with a leading minus, the
// room left and the limit of a "digits" field; `keyboard_string` is empty
// afterwards, whatever was dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/text/TextLineInput.h"

namespace {

using namespace textline;

// The result does nothing until RunCase calls it, after the text and caret are set and before the
// step that precedes the keys. An empty `specific` is still written to the field, and 200 is far
// longer than any text in the table, so the length limit stays out of play unless a case lowers
// it.
Prepare Kind(const char* type, const char* specific = "", double maximum = 200) {
    return Sets({{"type", Text(type)}, {"type_specific", Text(specific)}, {"maximum_characters", Num(maximum)}});
}

TEST(TextLineFilters, TypedTextPassesTheFieldsFilter) {
    const Prepare digits = Kind("digits"), negative = Kind("all", "negative_digits");
    // At 4 characters, 123 plus a typed 4 would fit by length alone, yet the case expects 123,
    // while a leading minus may fill the fourth place.
    const Prepare negative4 = Kind("all", "negative_digits", 4);
    // The closure holds copies of both arguments because it runs later, from RunCase.
    const auto pasted = [](const Prepare& kind, const std::string& clip) {
        return [kind, clip](const ZVRValue& field) {
            kind(field);
            Call(g_Func_clipboard_set_text, {Text(clip)});
        };
    };
    // All rows share one harness run, so the clipboard carries over and each paste row sets its
    // own. Every row expects `change` to be true, even where the text ends as it began.
    RunTable({
        {"digits: 45 and 6 is above 100, so 100", "45", 2, 2, Type("6"), "100", 3, 3, true, digits},
        {"digits: 0 into an empty field", "", 0, 0, Type("0"), "0", 1, 1, true, digits},
        {"digits: a letter over a selection deletes the selection", "456", 0, 2, Type("a"), "6", 0, 0, true, digits},
        {"digits: only the digits of a paste", "", 0, 0, Shortcut(kV), "12", 2, 2, true, pasted(digits, "1a2")},
        {"letters drop the rest", "", 0, 0, Type("a1b!"), "ab", 2, 2, true, Kind("letters")},
        {"lettersdigits drop the rest", "", 0, 0, Type("a1-b!"), "a1b", 3, 3, true, Kind("lettersdigits")},
        {"negative: a minus at the start", "12", 0, 0, Type("-"), "-12", 1, 1, true, negative},
        {"negative: a minus elsewhere", "12", 1, 1, Type("-"), "12", 1, 1, true, negative},
        {"negative: no second minus", "-12", 0, 0, Type("-"), "-12", 0, 0, true, negative},
        {"negative: a pasted -5 goes in as 5", "", 0, 0, Shortcut(kV), "5", 1, 1, true, pasted(negative, "-5")},
        {"negative, 4 long: the last place of 123 stays for a minus", "123", 3, 3, Type("4"), "123", 3, 3, true,
         negative4},
        {"negative, 4 long: a leading minus still fits", "123", 0, 0, Type("-"), "-123", 1, 1, true, negative4},
        {"negative, 4 long: -123 is full", "-123", 4, 4, Type("4"), "-123", 4, 4, true, negative4},
        {"password takes everything", "", 0, 0, Type("a-1 %"), "a-1 %", 5, 5, true, Kind("password")},
        {"all takes everything", "", 0, 0, Type("<b>"), "<b>", 3, 3, true},
    });
}

}  // namespace
