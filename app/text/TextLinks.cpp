// Drawing wrapped text, as far as the back-on-track rows need it: each line
// of `line` one text line below the other. Lines carry no link parts yet
// (the wrap finds none), so nothing is underlined or clickable.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

// Arguments: x, y, line, line_links, the caller's room x and y (for mouse
// tests), link colour, strikethrough, interactive.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_text_links) {
    (void)other;
    const double x = Number(Argument(argc, args, 0)), y = Number(Argument(argc, args, 1));
    const ZVRValue& line = Argument(argc, args, 2);
    const double step = Number(Global("event_height_max"));
    for (int i = 0; i < Length(line); ++i)
        Call(g_Func_draw_text, {ZVRValue{x}, ZVRValue{y + i * step}, Element(Element(line, i), 0)}, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_text_links)
