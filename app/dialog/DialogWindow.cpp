// The dialog window `ob_window` that frames the overlay rooms, as far as the
// course editor relies on it: its inner size, whether the user may resize
// it, and the end-date text of the Edit page. Its page build and drawing
// come with the window's own screen; its layout (user event 3) is in
// DialogLayout.cpp.
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

ZVRValue& ktl_Object_ob_window_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // The window starts as large as its room.
    Set(self, "w", BuiltinVariable("room_width", self));
    Set(self, "h", BuiltinVariable("room_height", self));
    Set(self, "resizable", ZVRValue::Bool(false));
    Set(self, "end_date_text", Text(""));
    return result;
}
