// The scrollable panel `ob_surface_scrollable`: a surface the size of its
// visible area into which the content script its `version` names draws, at
// the scroll offset `draw_y_offset`, whenever `update` is set or the pointer
// is over it (`hover`); after the pointer leaves, one more redraw clears its
// highlights. `update_if_changed` (the clock's periodic refresh) asks for a
// redraw as `update` does, but one that a kept picture may answer. The
// returned y gives the content height, and with it a scroll bar appears
// (taller content) or goes (content that fits). Draw End shows the title
// strip, the title, the surface and the frame.
//
// The day ("today"), grades and progress views keep their picture: the
// values their content paints from (TodayPaintInputs, GradesPaintInputs,
// ProgressPaintInputs), with the scroll offset and the drawing state the
// paint starts in, are kept with the surface, and while the pointer's hover
// or the periodic refresh is the only reason to paint and those values are
// the same to the bit, the surface already holds this frame's paint and is
// drawn again as it is (a repaint of the same picture would still make the
// frames around it differ from the one on screen, and be drawn and shown
// whole). Their content leaves the same `area_drawn` (and `tooltip_array`)
// for the same values, so the fields stay; the drawing state the paint left
// is set again for the objects drawn after it. The other versions paint
// every hovered frame and at every refresh: the assignments have widgets
// drawing into the surface after its paint, and the rest have no such list
// yet.
//
// Invariants: the surface is never larger than w x h; `update` is cleared
// only by a redraw that got to its end, so a failed one is tried again next
// frame; a paint that did not get to its end keeps no values; Create,
// Destroy, Draw Begin and Draw End report any error through `sc_error_soft`
// and the program goes on.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/dashboardpanels/GradesPaintInputs.h"
#include "app/dashboardpanels/ProgressPaintInputs.h"
#include "app/dashboardpanels/TodayPaintInputs.h"
#include "app/ui/Controls.h"
#include "app/ui/SoftErrorGuard.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/Exception.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/text/GraphicsText.h"

using namespace tovarin::rt;

namespace {

constexpr double kNoItem = -1;
constexpr double kDefaultSize = 100;
constexpr double kRedrawAfterRows = 2;  // steps
constexpr double kUserLayout = 0;
// Element of a content row that holds a list the panel frees.
constexpr int kAssignmentRowList = 11;
constexpr int kTodayRowList = 5;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

bool Exists(const ZVRValue& what) { return InstanceExists(what); }
bool InRoom(CInstance* self, double room) { return ZVNumbersEqual(Number(BuiltinVariable("room"_held, self)), room); }

// The content script of each version. One that returns no y ("todo") leaves
// the content height at 0.
struct Content {
    const char* version;
    ScriptFn script;
};
const Content kContents[] = {
    {"progress", ktl_Script_sc_draw_dashboard_progress},
    {"grades", ktl_Script_sc_draw_dashboard_grades},
    {"today", ktl_Script_sc_draw_dashboard_today},
    {"insight", ktl_Script_sc_draw_dashboard_insight},
    {"assignments", ktl_Script_sc_draw_dashboard_assignments},
    {"courses", ktl_Script_sc_draw_dashboard_courses},
    {"todo", ktl_Script_sc_draw_dashboard_todo},
    {"sharewithstudents", ktl_Script_sc_draw_course_sharewithstudents},
    {"back_on_track", ktl_Script_sc_draw_back_on_track},
};

double DrawContent(CInstance* self, double offset) {
    const std::string version = TextOf(FieldOf(self, "version"_held));
    ZVRValue end;
    for (const Content& c : kContents)
        if (version == c.version) end = RunScript(c.script, self, {Me(self), Num(offset)});
    double y = offset;
    NumberOf(end, &y);
    return y;
}

ZVRValue KeepSurface(CInstance* self) {
    ZVRValue surface = FieldOf(self, "surface"_held);
    const ZVRValue w = FieldOf(self, "w"_held), h = FieldOf(self, "h"_held);
    if (SurfaceExists(surface)) {
        if (SurfaceWidth(surface) != std::floor(Number(w)) || SurfaceHeight(surface) != std::floor(Number(h))) {
            Call(g_Func_surface_resize, {surface, w, h}, self);
            Set(self, "update"_held, Bool(true));
        }
    } else {
        surface = Call(g_Func_surface_create, {w, h}, self);
        Set(self, "surface"_held, surface);
        Set(self, "update"_held, Bool(true));
    }
    return surface;
}

void MakeScrollbar(CInstance* self) {
    const double x = NumberField(self, "x"_held) + NumberField(self, "w"_held), y = NumberField(self, "y"_held);
    const char* layer = InRoom(self, kRoomCourseEditor) ? "la_10" : "la_9";
    const ZVRValue bar = Call(g_Func_instance_create_layer, {Num(x), Num(y), Text(layer), Num(kObjectScrollbar)}, self);
    Set(self, "scrollbar_id"_held, bar);
    SetInstanceVariable(bar, "x"_held, Num(x));
    SetInstanceVariable(bar, "y"_held, Num(y));
    SetInstanceVariable(bar, "h"_held, FieldOf(self, "h"_held));
    SetInstanceVariable(bar, "parent_id"_held, Me(self));
    Call(g_Func_event_user, {Num(kUserLayout)}, InstanceOf(bar));
}

void KeepScrollbar(CInstance* self) {
    const double total = NumberField(self, "surface_total_h"_held);
    const ZVRValue bar = FieldOf(self, "scrollbar_id"_held);
    if (ZVNumbersGreater(total, NumberField(self, "h"_held))) {
        if (!Exists(bar)) MakeScrollbar(self);
    } else if (Exists(bar)) {
        Call(g_Func_instance_destroy, {bar}, self);
        Set(self, "scrollbar_id"_held, Num(kNoInstance));
    }
    const ZVRValue now = FieldOf(self, "scrollbar_id"_held);
    if (Exists(now) && !ZVNumbersEqual(total, NumberField(self, "surface_total_h_new"_held))) {
        Set(self, "surface_total_h_new"_held, Num(total));
        Call(g_Func_event_user, {Num(kUserLayout)}, InstanceOf(now));
    }
}

// The field that holds the values the surface was painted from (an array),
// or a number when it holds none.
constexpr const char* kPaintedFrom = "painted_from";
constexpr double kNothingKept = -1;
// The field with the drawing state the kept paint left (colour, alpha, font,
// alignments): the objects drawn after the panel start from it.
constexpr const char* kPaintLeft = "painted_left";
// gpu_get_blendmode's answer for factors that are no single mode.
constexpr double kNoBlendMode = -1;

// Whether two kept values are the same: numbers to the bit, texts by their
// characters, anything else the same record or payload.
bool SameInput(const ZVRValue& a, const ZVRValue& b) {
    if (KIND_OF(&a) != KIND_OF(&b)) return false;
    if (KIND_OF(&a) == KIND_STRING) return TextOf(a) == TextOf(b);
    return a.v64 == b.v64;
}

bool SameAsPainted(const std::vector<ZVRValue>& inputs, const ZVRValue& painted) {
    if (KIND_OF(&painted) != KIND_ARRAY || Length(painted) != int(inputs.size())) return false;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (!SameInput(inputs[i], ElementInPlace(painted, int(i)))) return false;
    return true;
}

// The drawing state a paint starts from and leaves, read and written as the
// runtime holds it (the built-ins' alpha, a fraction, does not come back to
// the same byte through draw_set_alpha).
struct DrawingState {
    uint32_t colour, alpha;
    int font, halign, valign;
};
DrawingState ReadDrawingState() {
    return {Draw_Color, Draw_Alpha, GR_Text_Get_Font(), GR_Text_Get_HAlign(), GR_Text_Get_VAlign()};
}
ZVRValue DrawingStateArray(const DrawingState& s) {
    return Array({Num(s.colour), Num(s.alpha), Num(s.font), Num(s.halign), Num(s.valign)});
}
// Leaves the drawing state as the kept paint did.
void RestoreDrawingState(const ZVRValue& kept) {
    Draw_Color = uint32_t(Number(Element(kept, 0)));
    Draw_Alpha = uint32_t(Number(Element(kept, 1)));
    GR_Text_Set_Font(int(Number(Element(kept, 2))));
    GR_Text_Set_HAlign(int(Number(Element(kept, 3))));
    GR_Text_Set_VAlign(int(Number(Element(kept, 4))));
}

// The values the paint at `offset` is made of, when the version keeps its
// picture: false otherwise, and when reading them failed (the paint then
// runs and meets the fault as before) or the blending is not one that can
// be told again.
using PaintInputs = void (*)(CInstance* self, std::vector<ZVRValue>* out);
struct KeptVersion {
    const char* version;
    PaintInputs inputs;
};
const KeptVersion kKeptVersions[] = {
    {"today", tovarin::dashboard::TodayPaintInputs},
    {"grades", tovarin::dashboard::GradesPaintInputs},
    {"progress", tovarin::dashboard::ProgressPaintInputs},
};

PaintInputs PaintInputsOf(CInstance* self) {
    const ZVRValue version = FieldOf(self, "version"_held);
    if (KIND_OF(&version) != KIND_STRING) return nullptr;
    const std::string text = TextOf(version);
    for (const KeptVersion& kept : kKeptVersions)
        if (text == kept.version) return kept.inputs;
    return nullptr;
}

bool KeptPaintInputs(CInstance* self, double offset, std::vector<ZVRValue>* inputs) {
    const PaintInputs contentInputs = PaintInputsOf(self);
    if (!contentInputs) return false;
    const int32_t depth = g_ContextStackTop;
    const std::vector<ZVObjectBase*> entries(g_ContextStack, g_ContextStack + (depth > 0 ? depth : 0));
    try {
        const ZVRValue blending = Call(g_Func_gpu_get_blendmode, {}, self);
        if (ZVNumbersEqual(Number(blending), kNoBlendMode)) return false;
        const DrawingState state = ReadDrawingState();
        for (const ZVRValue& v : {Num(offset), blending, Call(g_Func_gpu_get_blendenable, {}, self), Num(state.colour),
                                  Num(state.alpha), Num(state.font), Num(state.halign), Num(state.valign)})
            inputs->push_back(v);
        contentInputs(self, inputs);
    } catch (const ZVKTLException&) {
        for (size_t i = 0; i < entries.size(); ++i) g_ContextStack[i] = entries[i];
        g_ContextStackTop = depth;
        return false;
    }
    return true;
}

ZVRValue InputsArray(const std::vector<ZVRValue>& inputs) {
    ZVRValue array;
    for (int i = int(inputs.size()) - 1; i >= 0; --i) SetElement(array, i, inputs[size_t(i)]);
    return array;
}

void Redraw(CInstance* self, bool& targetSet) {
    const ZVRValue surface = KeepSurface(self);
    if (tovarin::ui::PointerOnWidget(self)) Set(self, "hover"_held, Bool(true));
    if (!FlagField(self, "update"_held) && !FlagField(self, "hover"_held) && !FlagField(self, "update_if_changed"_held))
        return;
    const double offset =
        std::min(0.0, std::max(NumberField(self, "h"_held) - NumberField(self, "surface_total_h"_held),
                               NumberField(self, "draw_y_offset"_held)));
    // The list's room is kept from frame to frame; its values are let go
    // when the event ends.
    static std::vector<ZVRValue> spare;
    std::vector<ZVRValue> inputs;
    inputs.swap(spare);
    struct GiveBack {
        std::vector<ZVRValue>& list;
        ~GiveBack() {
            list.clear();
            spare.swap(list);
        }
    } const giveBack{inputs};
    const bool keeps = KeptPaintInputs(self, offset, &inputs);
    if (keeps && !FlagField(self, "update"_held) && SameAsPainted(inputs, FieldOf(self, kPaintedFrom))) {
        // The surface holds this paint already, and the fields it leaves.
        Set(self, "update_if_changed"_held, Bool(false));
        RestoreDrawingState(FieldOf(self, kPaintLeft));
        Set(self, "draw_y_offset"_held, Num(offset));
        KeepScrollbar(self);
        if (!tovarin::ui::PointerOnWidget(self)) Set(self, "hover"_held, Bool(false));
        return;
    }
    const ZVRValue painted = FieldOf(self, kPaintedFrom);
    if (KIND_OF(&painted) == KIND_ARRAY) Set(self, kPaintedFrom, Num(kNothingKept));
    Call(g_Func_surface_set_target, {surface}, self);
    targetSet = true;
    Call(g_Func_draw_clear, {Global("primary"_held)}, self);
    Set(self, "draw_y_offset"_held, Num(offset));
    const double end = DrawContent(self, offset);
    Call(g_Func_surface_reset_target, {}, self);
    targetSet = false;
    Set(self, "surface_total_h"_held, Num(end - offset));
    if (keeps) {
        Set(self, kPaintLeft, DrawingStateArray(ReadDrawingState()));
        Set(self, kPaintedFrom, InputsArray(inputs));
    }
    KeepScrollbar(self);
    Set(self, "update"_held, Bool(false));
    Set(self, "update_if_changed"_held, Bool(false));
    if (!tovarin::ui::PointerOnWidget(self)) Set(self, "hover"_held, Bool(false));
}

// In the back-on-track window the days view's blocks and every scroll bar
// are drawn over the panel's neighbours once more.
void DrawBackOnTrackExtras(CInstance* self) {
    ForEachInstance(kObjectDayCourseEvent, [&](const ZVRValue& block) {
        const ZVRValue surface = InstanceVariable(block, "surface"_held);
        if (SurfaceExists(surface))
            Call(g_Func_draw_surface, {surface, InstanceVariable(block, "x"_held), InstanceVariable(block, "y"_held)},
                 self);
    });
    ForEachInstance(kObjectScrollbar, [&](const ZVRValue& bar) {
        if (CInstance* b = InstanceOf(bar)) Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawNormal)}, b);
    });
}

void DrawOverlays(CInstance* self) {
    const std::string version = TextOf(FieldOf(self, "version"_held));
    if (version == "assignments" || version == "today")
        RunScript(ktl_Script_sc_draw_tooltip_details, self, {FieldOf(self, "tooltip_array"_held)});
    else if (version == "progress")
        RunScript(ktl_Script_sc_draw_dashboard_progress_end, self);
    else if (version == "grades")
        RunScript(ktl_Script_sc_draw_dashboard_grades_end, self);
}

void DrawPanel(CInstance* self) {
    if (InRoom(self, kRoomBackOnTrack)) DrawBackOnTrackExtras(self);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    const double header = NumberField(self, "header_h"_held);
    if (FlagField(self, "header_visible"_held)) {
        SetDrawColour(FieldOf(self, "color"_held), self);
        Call(g_Func_draw_rectangle, {Num(x), Num(y - header), Num(x + w), Num(y), Bool(false)}, self);
    }
    // The title is drawn even without its strip.
    SetDrawColour(Global("primary"_held), self);
    SetDrawFont(Global("font_button_bold"_held), self);
    SetTextHalign(Num(kAlignCentre), self);
    SetTextValign(Num(kAlignCentre), self);
    Call(g_Func_draw_text,
         {Num(std::floor(x + w / 2)), Num(std::floor(y - header / 2)), FieldOf(self, "header_text"_held)}, self);
    SetTextHalign(Num(kAlignLeft), self);
    SetTextValign(Num(kAlignTop), self);
    SetDrawFont(Global("font_main"_held), self);
    Call(g_Func_draw_surface, {FieldOf(self, "surface"_held), Num(x), Num(y)}, self);
    SetDrawColour(Global("accent"_held), self);
    if (FlagField(self, "border_visible"_held))
        Call(g_Func_draw_rectangle, {Num(x + 1), Num(y + 1), Num(x + w - 2), Num(y + h - 2), Bool(true)}, self);
    DrawOverlays(self);
}

// The assignment rows' fields and boxes, row by row. Widgets scrolled or
// filtered away sleep, and a sleeping instance cannot be destroyed, so each
// is woken first; pair by pair each is found at the front of the room's
// instance list, where all fields first would search past every box.
void DestroyRowWidgets(CInstance* self) {
    const ZVRValue fields = FieldOf(self, "assignments_grade_id_array"_held);
    const ZVRValue boxes = FieldOf(self, "assignments_completed_id_array"_held);
    for (int i = 0; i < std::max(Length(fields), Length(boxes)); ++i) {
        for (const ZVRValue& id : {Element(fields, i), Element(boxes, i)}) {
            double n = 0;
            if (KIND_OF(&id) != KIND_REF && !(NumberOf(id, &n) && n >= 0)) continue;
            Call(g_Func_instance_activate_object, {id}, self);
            Call(g_Func_instance_destroy, {id}, self);
        }
    }
}

void FreeRowLists(CInstance* self, const char* arrayName, int element) {
    const ZVRValue rows = FieldOf(self, arrayName);
    for (int i = 0; i < Length(rows); ++i) Call(g_Func_ds_list_destroy, {Element(Element(rows, i), element)}, self);
}

void Free(CInstance* self) {
    DestroyRowWidgets(self);
    const std::string version = TextOf(FieldOf(self, "version"_held));
    if (version == "assignments")
        FreeRowLists(self, "assignments_array", kAssignmentRowList);
    else if (version == "today")
        FreeRowLists(self, "today_array", kTodayRowList);
    Call(g_Func_ds_list_destroy, {FieldOf(self, "ds_list"_held)}, self);
    Call(g_Func_ds_list_destroy, {FieldOf(self, "ds_progress"_held)}, self);
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    const ZVRValue bar = FieldOf(self, "scrollbar_id"_held);
    if (Exists(bar)) Call(g_Func_instance_destroy, {bar}, self);
}

}  // namespace

ZVRValue& ktl_Object_ob_surface_scrollable_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    tovarin::ui::GuardSoftly(self, [&] {
        Set(self, "w"_held, Num(kDefaultSize));
        Set(self, "h"_held, Num(kDefaultSize));
        Set(self, "version"_held, Text(""));
        Set(self, "surface"_held, Num(kNoSurface));
        Set(self, "draw_y_offset"_held, Num(0));
        Set(self, "surface_total_h"_held, Num(0));
        Set(self, "surface_total_h_new"_held, Num(0));
        Set(self, "update"_held, Bool(true));
        Set(self, "update_if_changed"_held, Bool(false));
        Set(self, "hover"_held, Bool(false));
        Set(self, "scrollbar_id"_held, Num(kNoInstance));
        Set(self, "header_text"_held, Text(""));
        Set(self, "header_h"_held, Global("height_mid"_held));
        Set(self, "header_visible"_held, Bool(true));
        Set(self, "border_visible"_held, Bool(true));
        Set(self, "color"_held, Global("accent"_held));
        Set(self, "ds_list"_held, Call(g_Func_ds_list_create, {}, self));
        Set(self, "ds_progress"_held, Call(g_Func_ds_list_create, {}, self));
        Set(self, "assignments_grade_id_array"_held, Array({}));
        Set(self, "assignments_completed_id_array"_held, Array({}));
        Set(self, "assignments_array"_held, Array({}));
        Set(self, "today_array"_held, Array({}));
        Set(self, "item"_held, Num(kNoItem));
        Set(self, "item_old"_held, Num(kNoItem));
        Set(self, kPaintedFrom, Num(kNothingKept));
        // The back-on-track rows exist only after the panel: draw once more then.
        if (InRoom(self, kRoomBackOnTrack)) SetAlarm(self, 0, kRedrawAfterRows);
    });
    return result;
}

ZVRValue& ktl_Object_ob_surface_scrollable_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Set(self, "update"_held, Bool(true));
    return result;
}

ZVRValue& ktl_Object_ob_surface_scrollable_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    tovarin::ui::GuardSoftly(self, [&] { Free(self); });
    return result;
}

// Draw Begin: the content, redrawn when asked to or while hovered.
ZVRValue& ktl_Object_ob_surface_scrollable_Draw_72(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    bool targetSet = false;
    tovarin::ui::GuardSoftly(
        self, [&] { Redraw(self, targetSet); },
        [&] {
            if (targetSet) Call(g_Func_surface_reset_target, {}, self);
        });
    return result;
}

// Draw End: title strip, title, the content's picture, frame and overlays.
ZVRValue& ktl_Object_ob_surface_scrollable_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    tovarin::ui::GuardSoftly(self, [&] { DrawPanel(self); });
    return result;
}
