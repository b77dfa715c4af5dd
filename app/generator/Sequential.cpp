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
#include "app/generator/Sequence.h"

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

constexpr double kLastAscii = 127;

// The character of the code as `chr` writes it; codes of ASCII directly.
std::string Character(double code) {
    if (code >= 1 && code < kLastAscii + 1) return std::string(1, char(int(code)));
    return TextOf(Call(g_Func_chr, {Num(code)}));
}

bool IsAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) > kLastAscii) return false;
    return true;
}

// The label in lower or upper case, as `string_lower` and `string_upper`
// make it; ASCII directly.
std::string InCase(const std::string& label, bool lower) {
    if (!IsAscii(label)) return TextOf(Call(lower ? g_Func_string_lower : g_Func_string_upper, {Text(label)}));
    std::string out = label;
    for (char& c : out) {
        if (lower && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (!lower && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return out;
}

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

std::string tovarin::generator::SequenceLabel(const std::string& style, const ZVRValue& number) {
    if (style == "n") return TextOf(Call(g_Func_string, {number}));
    double n = 0;
    if (!NumberOf(number, &n)) return "";
    if (style == "a" || style == "A") return InCase(Letters(n), style == "a");
    if (style == "i" || style == "I") return InCase(Roman(n), style == "i");
    return "";
}

// Arguments: the style (a text) and the number. Result: the label.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_sequential) {
    (void)other, (void)self;
    const ZVRValue& styleValue = Argument(argc, args, 0);
    if (KIND_OF(&styleValue) != KIND_STRING) return Return(result, Text(""));
    return Return(result, Text(tovarin::generator::SequenceLabel(TextOf(styleValue), Argument(argc, args, 1))));
}
TOVARIN_GLOBAL_SCRIPT(sc_sequential)
