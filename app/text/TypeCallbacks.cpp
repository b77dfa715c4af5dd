// The scripts through which a browser host would hand text to the text
// fields: a whole text with its selection for the focused fields
// (`kt_callback_on_type`), typed characters for the next handled key press
// (`ktcallback_on_type`), and the clipboard's text, which is only reported
// (`ktcallback_on_clipboard`). Nothing in the desktop build calls them; they
// are registered by name like every script. The first two arguments of the
// last two are the host's and are ignored.
//
// The text is written as given (no filter, no limit, no `change` or
// `update`); a read-only field is passed over, since its text is its owner's.
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/MultilineField.h"

using namespace tovarin::rt;
using namespace tovarin::text;

namespace {

// The first focused field of an object that may be written, in instance
// order, gets the text (in `variable`) and both positions.
void WriteFirstActive(int object, const char* variable, const ZVRValue& text, const ZVRValue& anchor,
                      const ZVRValue& caret) {
    bool done = false;
    ForEachInstance(object, [&](const ZVRValue& id) {
        CInstance* field = InstanceOf(id);
        if (done || !field || !FlagField(field, "active"_held) || FlagField(field, "readonly"_held)) return;
        SetInstanceVariable(id, variable, text);
        SetInstanceVariable(id, "cursor_position_1"_held, anchor);
        SetInstanceVariable(id, "cursor_position_2"_held, caret);
        done = true;
    });
}

bool Undefined(const ZVRValue& value) { return KIND_OF(&value) == KIND_UNDEFINED; }

}  // namespace

// Arguments: the text, the anchor, the caret.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_kt_callback_on_type) {
    (void)self, (void)other;
    const ZVRValue& text = Argument(argc, args, 0);
    const ZVRValue& anchor = Argument(argc, args, 1);
    const ZVRValue& caret = Argument(argc, args, 2);
    WriteFirstActive(kObjectTextLine, "text_actual", text, anchor, caret);
    WriteFirstActive(kObjectTextMultiline, "text", text, anchor, caret);
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(kt_callback_on_type)

// Argument 2: the typed text, which the next handled key press types.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_ktcallback_on_type) {
    (void)other;
    const ZVRValue& typed = Argument(argc, args, 2);
    if (!Undefined(typed)) {
        SetKeyboardString(Call(g_Func_string, {typed}, self));
        RunScript(ktl_Script_sc_show_message, self, {typed});
    }
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(ktcallback_on_type)

// Argument 2: the clipboard's text; a paste reads the clipboard itself.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_ktcallback_on_clipboard) {
    (void)other;
    RunScript(ktl_Script_sc_show_message, self, {Call(g_Func_string, {Argument(argc, args, 2)}, self)});
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(ktcallback_on_clipboard)
