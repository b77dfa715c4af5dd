// User event 0 of the single-line text field: the characters waiting in
// `keyboard_string` replace the selection, after the filter of the field's
// `type` ("lettersdigits", "letters", "digits"; anything else takes every
// character) and, with `type_specific` "negative_digits", the rules of a
// whole number with an optional leading minus. A "digits" field holds no
// number above `digits_max`. The caret ends after the insertion with nothing
// selected, and `keyboard_string` is always left empty. The key press that
// performs this event has already cut the text to the room left.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/TextLine.h"

using namespace tovarin::rt;
using namespace tovarin::text;

namespace {

ZVRValue Filtered(const std::string& type, const ZVRValue& text) {
    if (type == "lettersdigits") return Call(g_Func_string_lettersdigits, {text});
    if (type == "letters") return Call(g_Func_string_letters, {text});
    if (type == "digits") return Call(g_Func_string_digits, {text});
    return text;
}

// A minus goes in only typed alone at the very start of a number that has
// none; and the last free character of a number without a minus stays free
// for one, so that any number the field holds can still be made negative.
ZVRValue NegativeDigits(CInstance* self, const ZVRValue& text, double at, const ZVRValue& typed) {
    const ZVRValue minus = Text("-");
    const bool negative = TextCopy(text, 1, 1) == minus;
    const bool leadingMinus = !negative && typed == minus && ZVNumbersEqual(at, 0);
    ZVRValue kept = leadingMinus ? typed : Call(g_Func_string_digits, {typed});
    if (!negative && ZVNumbersEqual(TextLength(text), NumberField(self, "maximum_characters"_held) - 1) &&
        kept != minus)
        kept = Text("");
    return kept;
}

}  // namespace

ZVRValue& ktl_Object_ob_text_line_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    double anchor = 0;
    ZVRValue text = DropSelection(self, "text_actual", anchor);

    const std::string type = TextOf(FieldOf(self, "type"_held));
    ZVRValue typed = Filtered(type, KeyboardString());
    if (TextOf(FieldOf(self, "type_specific"_held)) == "negative_digits")
        typed = NegativeDigits(self, text, anchor, typed);

    const ZVRValue inserted = CheckSmartTextDuplicates(self, typed);
    text = TextInsert(inserted, text, anchor + 1);
    anchor += TextLength(inserted);

    const ZVRValue limit = FieldOf(self, "digits_max"_held);
    if (type == "digits" && !IsEmptyText(text) && Call(g_Func_real, {text}) > limit) {
        text = Call(g_Func_string, {limit});
        anchor = TextLength(text);
    }
    Set(self, "text_actual"_held, text);
    Set(self, "cursor_position_1"_held, Num(anchor));
    Set(self, "cursor_position_2"_held, Num(anchor));
    SetKeyboardString(Text(""));
    return result;
}
