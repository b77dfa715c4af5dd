// The task checklist's icons: the top add icon, and per task a remove icon
// on its left and an add-below icon on its right. A press on one inserts
// or removes a task; Draw paints them on the owner's surface, lit while
// the pointer is over them.
//
// Invariants: an insert or a removal keeps `ds_list_string` and
// `ds_progress_string` of equal length; the list never loses its last task
// (removing it empties the name and clears its flag); the names are
// written back from the fields before either, so typed text survives.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"
#include "app/text/SmartTextChips.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

namespace {

constexpr double kInset = 5;
constexpr double kRed = 255;
constexpr double kLit = 1, kDim = 0.5;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }
double Line() { return Number(Global("event_height_max"_held)); }

// An icon's place on the owner's surface.
struct Icon {
    double left, top, sprite, colour;
};

// The icons in the order a press tests them: top add, then per task its
// add-below icon before its remove icon. `task` is -1 for the top add.
struct Placed {
    Icon icon;
    int task;
    bool add;
};

std::vector<Placed> Icons(CInstance* self, CInstance* owner) {
    const double e = Line();
    const double sx = NumberField(self, "x"_held) - NumberField(owner, "x"_held);
    const double oy = NumberField(owner, "y"_held);
    const double colour = NumberField(self, "color"_held);
    const ZVRValue items = FieldOf(self, "ds_list_ids"_held);
    std::vector<Placed> icons;
    for (int j = 0; j < Length(items); ++j) {
        CInstance* field = InstanceOf(Element(items, j));
        if (!field) continue;
        const double fw = NumberField(field, "w"_held), fy = NumberField(field, "y"_held),
                     fh = NumberField(field, "h"_held);
        if (icons.empty())
            icons.push_back(
                {{sx + e + kInset + fw + kInset, NumberField(self, "y"_held) - oy, kSpriteAdd, colour}, -1, true});
        icons.push_back({{sx + e + kInset + fw + kInset, fy + fh - oy - e / 2 + kInset, kSpriteAdd, colour}, j, true});
        icons.push_back({{sx, fy - oy, kSpriteRemove, kRed}, j, false});
    }
    return icons;
}

// The pointer on the icon (edges included) and inside the owner's surface.
bool Over(CInstance* self, CInstance* owner, const Icon& icon) {
    const double e = Line();
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    const double left = NumberField(owner, "x"_held) + icon.left, top = NumberField(owner, "y"_held) + icon.top;
    return mx >= left && mx <= left + e && my >= top && my <= top + e &&
           Truthy(RunScript(ktl_Script_sc_mouse_in_surface, self));
}

// A list text changed through a ds list.
template <typename F>
ZVRValue Edit(CInstance* self, const ZVRValue& text, F change) {
    const ZVRValue list = Call(g_Func_ds_list_create, {}, self);
    Call(g_Func_ds_list_read, {list, text}, self);
    change(list);
    const ZVRValue out = Call(g_Func_ds_list_write, {list}, self);
    Call(g_Func_ds_list_destroy, {list}, self);
    return out;
}

void Insert(CInstance* self, int at) {
    Call(g_Func_event_user, {Num(kChecklistWriteBack)}, self);
    Set(self, "ds_list_string", Edit(self, FieldOf(self, "ds_list_string"_held), [&](const ZVRValue& l) {
            Call(g_Func_ds_list_insert, {l, Num(at), Text("")}, self);
        }));
    Set(self, "activate_index", Num(at));
    Set(self, "ds_progress_string", Edit(self, FieldOf(self, "ds_progress_string"_held), [&](const ZVRValue& l) {
            Call(g_Func_ds_list_insert, {l, Num(at), Bool(false)}, self);
        }));
    Call(g_Func_event_user, {Num(kChecklistBuild)}, self);
}

// A field's text with its chips' placeholders turned back into their codes.
void RestoreCodes(CInstance* field) { Set(field, "text", tovarin::text::TextWithChipCodes(field)); }

void Remove(CInstance* self, int task) {
    const ZVRValue items = FieldOf(self, "ds_list_ids"_held);
    if (Length(items) == 1) {
        CInstance* field = InstanceOf(Element(items, 0));
        Set(field, "text", Text(""));
        Set(field, "change", Bool(true));
        Set(field, "update", Bool(true));
        Set(self, "ds_progress_string", Global("one_false_entry_ds_list_string"_held));
        Call(g_Func_event_user, {Num(kChecklistWriteBack)}, self);
        return;
    }
    for (int k = 0; k < Length(items); ++k)
        if (CInstance* field = InstanceOf(Element(items, k))) RestoreCodes(field);
    Call(g_Func_event_user, {Num(kChecklistWriteBack)}, self);
    const ZVRValue names = Call(g_Func_ds_list_create, {}, self);
    for (int k = 0; k < Length(items); ++k)
        if (k != task)
            if (CInstance* field = InstanceOf(Element(items, k)))
                Call(g_Func_ds_list_add, {names, FieldOf(field, "text"_held)}, self);
    Set(self, "ds_list_string", Call(g_Func_ds_list_write, {names}, self));
    Call(g_Func_ds_list_destroy, {names}, self);
    Set(self, "ds_progress_string", Edit(self, FieldOf(self, "ds_progress_string"_held), [&](const ZVRValue& l) {
            Call(g_Func_ds_list_delete, {l, Num(task)}, self);
        }));
    Call(g_Func_event_user, {Num(kChecklistBuild)}, self);
}

bool WindowOpen() { return FirstInstance(kObjectWindowQuestion) || FirstInstance(kObjectWindowStatement); }

}  // namespace

// Global left press: at most one icon acts.
ZVRValue& ktl_Object_ob_ce_list_of_tasks_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (WindowOpen()) return result;
    CInstance* owner = InstanceOf(FieldOf(self, "draw_to_surface"_held));
    if (!owner) return result;
    for (const Placed& p : Icons(self, owner)) {
        if (!Over(self, owner, p.icon)) continue;
        if (p.add)
            Insert(self, p.task + 1);
        else
            Remove(self, p.task);
        return result;
    }
    return result;
}

// Draw: the icons on the owner's surface.
ZVRValue& ktl_Object_ob_ce_list_of_tasks_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue ownerId = FieldOf(self, "draw_to_surface"_held);
    if (!InstanceExists(ownerId, self)) return result;
    CInstance* owner = InstanceOf(ownerId);
    const double e = Line();
    const std::vector<Placed> icons = Icons(self, owner);
    Call(g_Func_surface_set_target, {FieldOf(owner, "surface"_held)}, self);
    Call(g_Func_draw_set_colour, {FieldOf(self, "color"_held)}, self);
    for (const Placed& p : icons)
        Call(g_Func_draw_sprite_stretched_ext,
             {Num(p.icon.sprite), Num(0), Num(p.icon.left), Num(p.icon.top), Num(e), Num(e), Num(p.icon.colour),
              Num(Over(self, owner, p.icon) ? kLit : kDim)},
             self);
    Call(g_Func_surface_reset_target, {}, self);
    return result;
}
