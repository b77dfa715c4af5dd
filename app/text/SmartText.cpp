// Smart codes shown as chips: a stored text's codes turned into chips and
// placeholders when a field is filled (`sc_convert_to_smart_text`), and a
// copied placeholder of a chip in use given a chip of its own when it is
// typed or pasted into a field (`sc_smart_text_check_for_duplicates`).
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/text/SmartTextChips.h"

using namespace tovarin::rt;
using tovarin::text::CreateSmartTextChip;

namespace {

// A field whose text gained a chip lays itself out and redraws.
void MarkChanged(const ZVRValue& field) {
    if (InstanceOf(field)) SetInstanceVariable(field, "change"_held, ZVRValue::Bool(true));
}

// Whether the generator expands a span from "<" to ">" (its first value
// differs from the span).
bool IsSmartCode(CInstance* self, const std::string& span) {
    const ZVRValue value =
        RunScript(ktl_Script_sc_assignment_generator_filter_text, self, {Text(span), Num(1), ZVRValue::Bool(true)});
    return TextOf(value) != span;
}

}  // namespace

// Arguments: the field that will show the text, the text with codes.
// Result: the text with a placeholder for each code the generator expands.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_convert_to_smart_text) {
    (void)other;
    const ZVRValue& field = Argument(argc, args, 0);
    const ZVRValue& stored = Argument(argc, args, 1);
    if (KIND_OF(&stored) != KIND_STRING) return Return(result, stored);
    std::string text = TextOf(stored);
    // A span rejected as a code is passed only up to its own "<", so that
    // a "<" in ordinary text hides no code behind it.
    for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
        const size_t close = text.find('>', open);
        if (close == std::string::npos) break;
        const std::string code = text.substr(open, close - open + 1);
        if (!IsSmartCode(self, code)) continue;
        const ZVRValue chip = CreateSmartTextChip(field, Text(code));
        const std::string title = TextOf(InstanceVariable(chip, "title"_held));
        text.replace(text.find(code), code.size(), title);
        MarkChanged(field);
    }
    return Return(result, Text(text));
}
TOVARIN_GLOBAL_SCRIPT(sc_convert_to_smart_text)

// Runs with the field that receives an insertion as self. Argument: the
// text about to be inserted. Result: the text with the placeholder of the
// first chip in use it holds (in instance order) replaced by the
// placeholder of a new chip with the same code for this field. A detached
// chip's placeholder goes in unchanged: the chip follows it by itself.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_smart_text_check_for_duplicates) {
    (void)other;
    const ZVRValue& inserted = Argument(argc, args, 0);
    if (KIND_OF(&inserted) != KIND_STRING) return Return(result, inserted);
    std::string text = TextOf(inserted);
    const int chips = int(Number(Call(g_Func_instance_number, {Num(kObjectSmartText)})));
    for (int i = 0; i < chips; ++i) {
        const ZVRValue chip = Call(g_Func_instance_find, {Num(kObjectSmartText), Num(i)});
        const std::string title = TextOf(InstanceVariable(chip, "title"_held));
        // A chip without a title yet has no placeholder anywhere.
        if (title.empty()) continue;
        const size_t at = text.find(title);
        if (at == std::string::npos) continue;
        double parent = 0;
        if (NumberOf(InstanceVariable(chip, "parent"_held), &parent) && ZVNumbersEqual(parent, kNoInstance)) continue;
        const ZVRValue field = Me(self);
        const ZVRValue copy = CreateSmartTextChip(field, InstanceVariable(chip, "code"_held));
        MarkChanged(field);
        text.replace(at, title.size(), TextOf(InstanceVariable(copy, "title"_held)));
        break;
    }
    return Return(result, Text(text));
}
TOVARIN_GLOBAL_SCRIPT(sc_smart_text_check_for_duplicates)
