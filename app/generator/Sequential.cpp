// Sequence numbering (`sc_sequential`): a counter value as the label a
// generated assignment shows, by style: "n" the number, "a" and "A" letter
// labels (base-26 numerals whose zero digit is the letter a: 27 is "ba"),
// "i" and "I" Roman numerals ("?" for a thousands count past 3). Any other
// style, and any value a style cannot show, gives "" or the partial label
// described below; nothing raises an error.
#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/generator/GeneratorMath.h"

using namespace tovarin::rt;
using tovarin::generator::Div;
using tovarin::generator::Mod;

namespace {

constexpr double kLetterA = 97;
constexpr double kLetters = 26;

const char* const kThousands[] = {"M", "MM", "MMM"};
const char* const kHundreds[] = {"C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
const char* const kTens[] = {"X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
const char* const kUnits[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
constexpr int kDigits = 9;

std::string Character(double code) { return TextOf(Call(g_Func_chr, {Num(code)})); }

// The leading letter (from 27 on) and the last one, each the character
// 97 + a base-26 digit: past 676 the leading one runs on beyond "z", and
// numbers below 1 give characters before "a".
std::string Letters(double n) {
    std::string label;
    double lead = 0, last = 0;
    if (ZVNumbersGreater(n, kLetters) && Div(n - 1, kLetters, &lead)) label = Character(kLetterA + lead);
    Mod(n - 1, kLetters, &last);
    return label + Character(kLetterA + last);
}

// The entry of a place's table whose digit equals the place value (within
// the comparison tolerance); "" when none does.
std::string Place(const char* const (&table)[kDigits], double value) {
    for (int digit = 1; digit <= kDigits; ++digit)
        if (ZVNumbersEqual(value, digit)) return table[digit - 1];
    return "";
}

std::string Roman(double n) {
    std::string numeral;
    double place = 0;
    if (ZVNumbersGreaterEqual(n, 1000) && Div(n, 1000, &place)) {
        const double thousands = double(int64_t(place) % 1000);
        std::string part = "?";
        for (int count = 1; count <= 3; ++count)
            if (ZVNumbersEqual(thousands, count)) part = kThousands[count - 1];
        numeral += part;
    }
    if (ZVNumbersGreaterEqual(n, 100) && Div(n, 100, &place)) numeral += Place(kHundreds, double(int64_t(place) % 10));
    if (ZVNumbersGreaterEqual(n, 10) && Div(n, 10, &place)) numeral += Place(kTens, double(int64_t(place) % 10));
    // The units come from the unrounded number: a fraction matches no digit.
    double units = 0;
    Mod(n, 10, &units);
    return numeral + Place(kUnits, units);
}

}  // namespace

// Arguments: the style (a text) and the number. Result: the label.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_sequential) {
    (void)other;
    const ZVRValue& styleValue = Argument(argc, args, 0);
    const ZVRValue& number = Argument(argc, args, 1);
    if (KIND_OF(&styleValue) != KIND_STRING) return Return(result, Text(""));
    const std::string style = TextOf(styleValue);
    if (style == "n") return Return(result, Call(g_Func_string, {number}, self));
    double n = 0;
    if (!NumberOf(number, &n)) return Return(result, Text(""));
    if (style == "a" || style == "A")
        return Return(result, Call(style == "a" ? g_Func_string_lower : g_Func_string_upper, {Text(Letters(n))}, self));
    if (style == "i" || style == "I")
        return Return(result, Call(style == "i" ? g_Func_string_lower : g_Func_string_upper, {Text(Roman(n))}, self));
    return Return(result, Text(""));
}
TOVARIN_GLOBAL_SCRIPT(sc_sequential)
