// Caret skipping over smart-text placeholders (`sc_skip_smart_text`): a
// caret position inside a chip's placeholder goes to the placeholder's start
// or end, whichever is nearer, so the caret never stops inside one.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/text/SmartTextChips.h"
#include "app/text/TextChars.h"

using namespace tovarin::rt;
using tovarin::text::CharacterCount;

namespace {

// Where the field's text is searched: a single-line field's whole text, or
// the wrapped line of a multi-line field that the caret is on.
struct SearchedText {
    std::string text;
    double start = 0;  // offset of `text` in the field's text
    bool wrapped = false;
};

bool FindSearchedText(CInstance* field, const ZVRValue& position, SearchedText* out) {
    const ZVRValue id = Me(field);
    if (Number(BuiltinVariable("object_index"_held, field), -1) == kObjectTextLine) {
        out->text = TextOf(InstanceVariable(id, "text_actual"_held));
        return true;
    }
    // The last line that starts at or before the caret.
    const ZVRValue lines = InstanceVariable(id, "line"_held);
    if (Length(lines) == 0) return false;
    int index = 0;
    for (int i = 0; i < Length(lines); ++i)
        if (position >= Element(Element(lines, i), 1)) index = i;
    const ZVRValue line = Element(lines, index);
    out->text = TextOf(Element(line, 0));
    out->start = Number(Element(line, 1));
    out->wrapped = true;
    return true;
}

// The placeholder of `title` in the searched text: its offset in the field's
// text and its length, both in characters. A placeholder that begins a
// wrapped line has lost its leading space to the line break.
bool FindPlaceholder(const SearchedText& searched, std::string title, double* at, double* length) {
    size_t found = searched.text.find(title);
    if (found == std::string::npos && searched.wrapped) {
        title = TextOf(Call(g_Func_string_trim_start, {Text(title)}));
        found = title.empty() ? std::string::npos : searched.text.find(title);
    }
    if (found == std::string::npos) return false;
    *at = searched.start + CharacterCount(searched.text, found);
    *length = CharacterCount(title);
    return true;
}

}  // namespace

// Called from the field's own events (self is the field). Argument: a caret
// position. Result: the position, or the nearer end of the placeholder it
// lies inside (the first chip in instance order whose placeholder holds it
// decides; only a title's first occurrence is guarded).
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_skip_smart_text) {
    (void)other;
    const ZVRValue& position = Argument(argc, args, 0);
    SearchedText searched;
    if (!self || !FindSearchedText(self, position, &searched)) return Return(result, position);
    double caret = 0;
    if (!NumberOf(position, &caret)) return Return(result, position);
    const int chips = int(Number(Call(g_Func_instance_number, {Num(kObjectSmartText)})));
    for (int i = 0; i < chips; ++i) {
        const ZVRValue chip = Call(g_Func_instance_find, {Num(kObjectSmartText), Num(i)});
        const std::string title = TextOf(InstanceVariable(chip, "title"_held));
        double at = 0, length = 0;
        if (title.empty() || !FindPlaceholder(searched, title, &at, &length)) continue;
        const double clamped = std::min(at + length - 1, std::max(at, caret));
        if (!ZVNumbersEqual(caret, clamped)) continue;
        return Return(result, Num(caret < at - 1 + length / 2 ? at : at + length));
    }
    return Return(result, position);
}
TOVARIN_GLOBAL_SCRIPT(sc_skip_smart_text)
