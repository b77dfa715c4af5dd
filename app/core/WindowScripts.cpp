// The window title of the signed-in account and the cursor switch.
#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_window_set_caption) {
    (void)other, (void)argc, (void)args;
    const ZVRValue account = Element(Global("accounts"_held), 0);
    const ZVRValue name = Element(account, 1);
    // No signed-in account (or a damaged row) has no caption of its own.
    std::string caption;
    if (KIND_OF(&name) == KIND_STRING) {
        caption = "The Tovarin - " + TextOf(name) +
                  (Truthy(Element(account, 2)) ? " (student account)" : " (teacher account)");
    }
    Call(g_Func_window_set_caption, {Text(caption)}, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_window_set_caption)

// Called every step: the platform hears only of a change.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_window_set_cursor) {
    (void)other;
    const ZVRValue& cursor = Argument(argc, args, 0);
    const double shown = Number(Call(g_Func_window_get_cursor, {}, self), 0);
    if (shown != Number(cursor, 0)) Call(g_Func_window_set_cursor, {cursor}, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_window_set_cursor)
