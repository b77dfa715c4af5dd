// Smart codes in assignment texts (`sc_assignment_generator_filter_text`):
// every code between "<" and the next ">" expanded to its value for one
// generated item. A code is recognised only by its exact kind and number of
// fields ("basic" 4, "loop" 5, "range" 3) with its numeric fields made of
// the digits 0-9; anything else between brackets, and a code whose value
// raises a script error, stays as written.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/generator/GeneratorMath.h"
#include "app/generator/Sequence.h"
#include "app/text/TextChars.h"

using namespace tovarin::rt;
using tovarin::generator::Div;
using tovarin::generator::Mod;

namespace {

constexpr size_t kBasicFields = 4, kLoopFields = 5, kRangeFields = 3;

// `string_split` with its two arguments: empty parts kept.
std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', from)) {
        fields.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    fields.push_back(text.substr(from));
    return fields;
}

// Only the digits 0-9 (an empty field passes here and fails as a number).
bool DigitsOnly(const std::string& field) {
    for (char c : field)
        if (c < '0' || c > '9') return false;
    return true;
}

// A digits-only field as `real` reads it; an empty one does not convert
// (`real` raises a script error on it), which leaves the code as written.
std::optional<double> FieldNumber(const std::string& field) {
    if (field.empty()) return std::nullopt;
    return std::strtod(field.c_str(), nullptr);
}

// A style is the first character of its field.
std::string StyleOf(const std::string& field) { return std::string(tovarin::text::CopyCharacters(field, 1, 1)); }

std::string Sequential(const std::string& style, double n) { return tovarin::generator::SequenceLabel(style, Num(n)); }

std::string NumberText(double v) { return TextOf(Call(g_Func_string, {Num(v)})); }

// The value of a code's fields for the item whose number less one is `k`;
// none when the fields make no code (or a divisor is 0). May raise a script
// error (an empty numeric field).
std::optional<std::string> CodeValue(const std::vector<std::string>& f, double k) {
    const std::string& kind = f[0];
    if (kind == "basic" && f.size() == kBasicFields && DigitsOnly(f[1]) && DigitsOnly(f[3])) {
        const std::optional<double> start = FieldNumber(f[1]), step = FieldNumber(f[3]);
        if (!start || !step) return std::nullopt;
        return Sequential(StyleOf(f[2]), *start + k * *step);
    }
    if (kind == "loop" && f.size() == kLoopFields && DigitsOnly(f[1]) && DigitsOnly(f[4])) {
        const std::optional<double> first = FieldNumber(f[1]), divisor = FieldNumber(f[4]);
        if (!first || !divisor) return std::nullopt;
        const double start = *first, size = *divisor;
        double outer = 0, inner = 0;
        if (f[3] == "repeat") {
            if (!Div(k, size, &outer)) return std::nullopt;
            return NumberText(start + outer);
        }
        if (f[3] == "loop") {
            if (!Mod(k, size, &inner)) return std::nullopt;
            return NumberText(start + inner);
        }
        // The inner label counts from 1 whatever the start.
        if (!Div(k, size, &outer) || !Mod(k, size, &inner)) return std::nullopt;
        return Sequential(StyleOf(f[2]), start + outer) + Sequential(StyleOf(f[3]), 1 + inner);
    }
    if (kind == "range" && f.size() == kRangeFields && DigitsOnly(f[1]) && DigitsOnly(f[2])) {
        const std::optional<double> start = FieldNumber(f[1]), size = FieldNumber(f[2]);
        if (!start || !size) return std::nullopt;
        return NumberText(*start + k * *size) + "-" + NumberText(*start + (k + 1) * *size - 1);
    }
    return std::nullopt;
}

// The bracketed span's replacement: its value, or the span itself.
std::string Replacement(const tovarin::generator::ScriptErrorGuard& guard, const std::string& candidate,
                        const ZVRValue& item) {
    std::string replacement = "<" + candidate + ">";
    guard.Run([&] {
        double k = 0;
        if (!NumberOf(item - 1, &k)) return;
        if (const std::optional<std::string> value = CodeValue(SplitFields(candidate), k)) replacement = *value;
    });
    return replacement;
}

}  // namespace

// Arguments: the text, the item number n (1 for the first generated item),
// and the first-code-only flag (stop after the first "<" that opens a span).
// Result: the text with its codes expanded for item n.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_assignment_generator_filter_text) {
    (void)other, (void)self;
    const ZVRValue& textValue = Argument(argc, args, 0);
    if (KIND_OF(&textValue) != KIND_STRING) return Return(result, textValue);
    const std::string text = TextOf(textValue);
    const ZVRValue& item = Argument(argc, args, 1);
    const bool firstOnly = Truthy(Argument(argc, args, 2));
    const tovarin::generator::ScriptErrorGuard guard;
    std::string out;
    size_t copied = 0;  // the text up to here is in `out` or replaced
    for (size_t open = text.find('<'); open != std::string::npos;) {
        const size_t close = text.find('>', open);
        if (close == std::string::npos) break;
        const std::string candidate = text.substr(open + 1, close - open - 1);
        const std::string replacement = Replacement(guard, candidate, item);
        if (replacement != "<" + candidate + ">") {
            // A code inside an expanded one starts before the copied text ends.
            if (open > copied) out.append(text, copied, open - copied);
            out += replacement;
            copied = close + 1;
        }
        open = text.find('<', open + 1);
        if (firstOnly) break;
    }
    if (copied < text.size()) out.append(text, copied, std::string::npos);
    return Return(result, Text(out));
}
TOVARIN_GLOBAL_SCRIPT(sc_assignment_generator_filter_text)
