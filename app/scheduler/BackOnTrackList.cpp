// The content of the back-on-track panel: the rows stacked at the scroll
// offset, only those in view taking part in the frame (the others are
// deactivated with their checklists), each row's height kept current and
// its picture drawn into the panel's surface.
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kController = 54, kScrollable = 63;
constexpr double kNoone = -4;

double Get(const ZVRValue& i, const char* name) { return Number(InstanceVariable(i, name)); }

// A single line whose first cell is empty text counts as no lines, so such a row gets no extra
// height.
bool HasLines(const ZVRValue& line) {
    const int count = Length(line);
    if (count == 0) return false;
    return !(count == 1 && TextOf(Element(Element(line, 0), 0)).empty());
}

bool Active(const ZVRValue& instance) { return InstanceExists(instance); }

// A negative handle, the no-instance value -4 included, means there is no checklist and nothing is
// called.
void ForEachChild(const ZVRValue& checklist, void (*act)(const ZVRValue&)) {
    if (Number(checklist, kNoone) < 0) return;
    const ZVRValue children = InstanceVariable(checklist, "ds_list_ids");
    for (int i = 0; i < Length(children); ++i) act(Element(children, i));
}
void Activate(const ZVRValue& instance) { Call(g_Func_instance_activate_object, {instance}); }
void Deactivate(const ZVRValue& instance) { Call(g_Func_instance_deactivate_object, {instance}); }

struct Panel {
    double x, y, w, h;
};

// Room coordinates become panel coordinates here: a row placed at panel.y + offset is drawn at y =
// offset. Without an existing surface nothing is drawn.
void DrawSurfaceOf(const ZVRValue& instance, const Panel& panel) {
    const ZVRValue surface = InstanceVariable(instance, "surface");
    if (!SurfaceExists(surface)) return;
    Call(g_Func_draw_surface, {surface, Num(Get(instance, "x") - panel.x), Num(Get(instance, "y") - panel.y)});
}

// Wakes the row if it was hidden, along with its checklist and that checklist's children, then
// refreshes its size and draws it. The caller must have set the row's x and y already, since
// drawing reads them.
void LayOut(const ZVRValue& row, const Panel& panel) {
    if (!Active(row)) {
        Activate(row);
        const ZVRValue checklist = InstanceVariable(row, "tasks_id");
        if (Number(checklist, kNoone) >= 0) Activate(checklist);
        ForEachChild(checklist, Activate);
    }
    CInstance* target = InstanceOf(row);
    if (!target) return;
    Call(g_Func_event_user, {Num(0)}, target);
    SetInstanceVariable(row, "w", Num(panel.w));
    const ZVRValue checklist = InstanceVariable(row, "tasks_id");
    const double mid = Number(Global("height_mid"_held)), line = Number(Global("event_height_max"_held));
    // With height_mid 40, event_height_max 20, a checklist 100 high and two lines, the height is
    // 40 + 100 + 10, then 2 * 20 + 5 more: 195. Without checklist or lines it is 45.
    double height = Number(checklist, kNoone) == kNoone ? mid + 5 : mid + Get(checklist, "h") + 10;
    const ZVRValue lines = InstanceVariable(row, "line");
    if (HasLines(lines)) height += Length(lines) * line + 5;
    SetInstanceVariable(row, "h", Num(height));
    // Scrollables are flagged only when the height differs from the one last recorded, so a steady
    // row does not flag them every frame.
    if (height != Get(row, "h_old")) {
        SetInstanceVariable(row, "h_old", Num(height));
        ForEachInstance(kScrollable, [](const ZVRValue& scrollable) {
            SetInstanceVariable(scrollable, "update", ZVRValue::Bool(true));
        });
    }
    DrawSurfaceOf(row, panel);
    if (InstanceOf(checklist)) DrawSurfaceOf(checklist, panel);
}

// A row already inactive returns at once, so staying out of view costs no repeated deactivation.
void Hide(const ZVRValue& row) {
    if (!Active(row)) return;
    const ZVRValue checklist = InstanceVariable(row, "tasks_id");
    Deactivate(row);
    ForEachChild(checklist, Deactivate);
    if (Number(checklist, kNoone) >= 0) Deactivate(checklist);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_back_on_track) {
    (void)other;
    double offset = Number(Argument(argc, args, 1));
    const ZVRValue me = BuiltinVariable("id"_held, self);
    const Panel panel{Get(me, "x"), Get(me, "y"), Get(me, "w"), Get(me, "h")};
    const ZVRValue controller = Call(g_Func_instance_find, {Num(kController), Num(0)});
    const ZVRValue rows = InstanceVariable(controller, "list_of_tasks_to_get_back_on_track_ids");
    const int count = int(Number(RunScript(ktl_Script_sc_array_length, self, {rows})));
    for (int i = 0; i < count; ++i) {
        const ZVRValue row = Element(rows, i);
        // Rows are placed in room coordinates; the panel draws at its own place.
        SetInstanceVariable(row, "x", Num(panel.x));
        SetInstanceVariable(row, "y", Num(panel.y + offset));
        // This is the height from the row's last layout; a hidden row is tested with it too.
        const double y = panel.y + offset, h = Get(row, "h");
        // Both edges are inclusive: with the panel at y 100, a row at 50 with height 50 is still
        // laid out.
        if (y + h >= panel.y && y <= panel.y + panel.h)
            LayOut(row, panel);
        else
            Hide(row);
        // The height is read again because LayOut may just have changed it; the 1 is the gap
        // between rows.
        offset += Get(row, "h") + 1;
    }
    // The result is where the next row would start: offset -20 with rows 40 and 60 high gives 82.
    return Return(result, Num(offset));
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_back_on_track)
