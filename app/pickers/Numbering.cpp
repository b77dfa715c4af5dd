// The numbering entries of the context menu: the chosen pattern puts a
// placeholder " SmCoDe[nnn] " into the owning field at the caret (replacing
// a selection) and creates the smart-text chip that stands for it, carrying
// the pattern's smart code. nnn is the number of chips right after the new
// one was made, unless a living chip holds that number (after a chip was
// removed): then the smallest number no chip holds, as for every chip,
// since a field's text is turned back into codes by the chips' titles and
// two chips of one title would give a placeholder the other chip's code.
// A read-only field changes through no key, paste or insertion: it gets no
// placeholder and no chip.
#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/pickers/ContextMenu.h"
#include "app/text/SmartTextChips.h"

using namespace tovarin::rt;

namespace {

struct Pattern {
    const char* label;
    const char* code;
};

constexpr Pattern kPatterns[] = {
    {"1, 2, 3...", "<basic,1,n,1>"},     {"A, B, C...", "<basic,1,A,1>"},       {"a, b, c...", "<basic,1,a,1>"},
    {"I, II, III...", "<basic,1,I,1>"},  {"i, ii, iii...", "<basic,1,i,1>"},    {"1A, 1B, 2A...", "<loop,1,n,A,2>"},
    {"1a, 1b, 2a...", "<loop,1,n,a,2>"}, {"1, 1, 2...", "<loop,1,n,repeat,2>"}, {"1, 2, 1...", "<loop,1,n,loop,2>"},
    {"Page Ranges", "<range,1,10>"},
};

}  // namespace

namespace tovarin::pickers {

std::string SmartCodeOf(const std::string& label) {
    for (const Pattern& p : kPatterns)
        if (label == p.label) return p.code;
    return "";
}

void InsertNumbering(CInstance* menu, const std::string& code) {
    const ZVRValue parent = FieldOf(menu, "parent"_held);
    if (!InstanceExists(parent, menu)) return;
    CInstance* field = InstanceOf(parent);
    if (!field || FlagField(field, "readonly"_held)) return;

    // The chip comes with its parent, its code, its title and the title's
    // width in the field's font.
    const ZVRValue chip = tovarin::text::CreateSmartTextChip(parent, Text(code));
    Set(menu, "smart_text_id"_held, chip);

    const bool single = ZVNumbersEqual(NumberField(field, "object_index"_held, -1), kObjectTextLine);
    const char* variable = single ? "text_actual" : "text";
    ZVRValue text = FieldOf(field, variable);
    double anchor = NumberField(field, "cursor_position_1"_held), caret = NumberField(field, "cursor_position_2"_held);
    if (!ZVNumbersEqual(anchor, caret)) {
        text =
            Call(g_Func_string_delete, {text, Num(std::min(anchor, caret) + 1), Num(std::fabs(caret - anchor))}, field);
        anchor = std::min(anchor, caret);
    }
    const std::string placeholder = TextOf(InstanceVariable(chip, "title"_held));
    text = Call(g_Func_string_insert, {Text(placeholder), text, Num(anchor + 1)}, field);
    anchor += Number(Call(g_Func_string_length, {Text(placeholder)}, field));
    Set(field, "cursor_position_1"_held, Num(anchor));
    Set(field, "cursor_position_2"_held, Num(anchor));
    Set(field, "active"_held, ZVRValue::Bool(true));
    Set(field, "change"_held, ZVRValue::Bool(true));
    Set(field, variable, text);
}

}  // namespace tovarin::pickers
