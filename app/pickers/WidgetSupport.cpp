/*
 * Gives widget events short calls over the runtime's drawing, pointer and instance functions,
 * passing the calling instance along. Colour, alpha, alignment and font are shared draw state: a
 * value set here holds for later drawing until something sets it again, so callers set state first
 * and draw or measure afterwards. The overlay hand-over instead writes to the controller instances
 * and then runs two scripts in a fixed order.
 */
#include "app/pickers/WidgetSupport.h"

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/DirectShapes.h"
#include "app/core/InstanceFields.h"
#include "app/core/KeptMeasures.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace tovarin::pickers {

bool MessageWindowOpen() {
    return InstanceExists(Num(kObjectWindowQuestion)) || InstanceExists(Num(kObjectWindowStatement));
}

double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }
double CurrentRoom(CInstance* self) { return RoomSeenBy(self); }
double LineHeight() { return Number(Global("event_height_max"_held)); }

void SetColour(CInstance* self, const ZVRValue& colour) { SetDrawColour(colour, self); }
void SetAlpha(CInstance* self, double alpha) { SetDrawAlpha(Num(alpha), self); }
void SetHalign(CInstance* self, double align) { SetTextHalign(Num(align), self); }

void FillRectangle(CInstance* self, double x1, double y1, double x2, double y2) {
    DrawRectangle(x1, y1, x2, y2, false, self);
}

void OutlineRectangle(CInstance* self, double x1, double y1, double x2, double y2) {
    DrawRectangle(x1, y1, x2, y2, true, self);
}

void Line(CInstance* self, double x1, double y1, double x2, double y2) { DrawLine(x1, y1, x2, y2, self); }

void Circle(CInstance* self, double x, double y, double radius, bool outline) {
    Call(g_Func_draw_circle, {Num(x), Num(y), Num(radius), ZVRValue::Bool(outline)}, self);
}

// The qualified name is needed: a bare DrawText would find this function, whose arguments are in
// another order.
void DrawText(CInstance* self, double x, double y, const ZVRValue& text) { tovarin::rt::DrawText(x, y, text, self); }

void UseMainFont(CInstance* self) { SetDrawFont(Global("font_main"_held), self); }

// Select the font first, for example with UseMainFont, as the width depends on it.
double TextWidth(CInstance* self, const ZVRValue& text) { return KeptStringWidth(text, self); }

void OpenOverlayPage(CInstance* self, const char* title, double room, bool carryLatestCourseDate) {
    const ZVRValue accent = Global("accent"_held);
    CInstance* store = FirstInstance(kObjectPersistentEvents);
    // Without a controller nothing is written here, yet the save and the room request below still
    // run.
    ForEachInstance(kObjectPersistent, [&](const ZVRValue& controller) {
        SetInstanceVariable(controller, "window_color"_held, accent);
        SetInstanceVariable(controller, "window_title"_held, Text(title));
        if (carryLatestCourseDate && store)
            SetInstanceVariable(controller, "latest_course_date"_held, FieldOf(store, "latest_course_date"_held));
    });
    // Saving comes before the room request, so the courses are stored before the page change is
    // asked for.
    RunScript(ktl_Script_sc_save_courses, self);
    RunScript(ktl_Script_sc_goto_room_overlay, self, {Num(room)});
}

}  // namespace tovarin::pickers
