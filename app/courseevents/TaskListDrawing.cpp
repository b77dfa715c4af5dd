// The task checklist's picture: its own surface, cleared to the host's
// colour, with each task's wrapped text beside its box (unticked tasks in
// the text colour, ticked ones grey and struck through), redrawn on request
// and while the pointer is over it (a request with nothing changed since
// the last picture painted without the pointer over it keeps that picture);
// then shown where the room wants it (in the catch-up window's panel, in the
// days view's lower pane, or in the room).
//
// Invariants: a list of height 0 or less has no surface and draws nothing;
// the surface is `floor(w)` by `floor(h)` after every Draw Begin.
// `paint_count` grows whenever the surface is made, resized or repainted,
// so that the boxes drawn into it know when their pictures were wiped;
// `boxes_drawn` is raised by a box that drew into it since the list last
// put its surface into the days view's lower pane.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/Contrast.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/InstanceRecords.h"
#include "app/core/PaintInputs.h"
#include "app/core/Scripts.h"
#include "app/courseevents/CourseEvents.h"
#include "app/courseevents/TaskList.h"
#include "app/ui/Controls.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::courseevents;

namespace {

constexpr double kTickedGrey = 0x808080;
constexpr double kLinkShade = 0.75;
constexpr double kTaskGap = 5;
constexpr double kTextIndent = 5;
constexpr const char* kNoTaskLabel = "Completed";

// The ticked tasks' grey, darkened or lightened towards the text colour as
// far as it takes to read on the list's background: mid grey stood at
// 3.6:1 on a pale course colour and 3.9:1 on a dark one.
double TickedColour(CInstance* self) {
    using tovarin::core::ColourBits;
    return double(tovarin::core::ReadableShade(ColourBits(kTickedGrey),
                                               ColourBits(Number(Global("primary_inverse"_held), 0)),
                                               ColourBits(NumberField(self, "course_color"_held))));
}

bool PointerOver(CInstance* self) { return tovarin::ui::PointerOnWidget(self); }

// The list has no tasks of its own: its one box stands for the whole item.
bool NoTasks(CInstance* self) {
    const ZVRValue texts = FieldOf(self, "tasks_text"_held);
    return Length(texts) == 1 && TextOf(Element(texts, 0)).empty();
}

// One group of tasks from `top` down; the next group's top.
double DrawGroup(CInstance* self, const ZVRValue& group, double top, bool ticked) {
    const double ehm = Ehm(), left = ehm + kTextIndent, width = NumberField(self, "w"_held) - ehm - kTextIndent;
    if (NoTasks(self) && Length(group) == 1) {
        if (ticked)
            RunScript(ktl_Script_sc_draw_text_strikethrough, self, {Num(left), Num(top), Text(kNoTaskLabel)});
        else
            Call(g_Func_draw_text, {Num(left), Num(top), Text(kNoTaskLabel)});
        return top + ehm + kTaskGap;
    }
    const ZVRValue texts = FieldOf(self, "tasks_text"_held);
    const ZVRValue links =
        ticked ? Call(g_Func_merge_colour, {Global("blue"_held), Num(TickedColour(self)), Num(kLinkShade)})
               : Global("blue"_held);
    for (int i = 0; i < Length(group); ++i) {
        const int lines = WrapLines(self, Element(texts, int(Number(Element(group, i)))), width);
        RunScript(
            ktl_Script_sc_draw_text_links, self,
            {Num(left), Num(top), FieldOf(self, "line"_held), FieldOf(self, "line_links"_held), FieldOf(self, "x"_held),
             FieldOf(self, "y"_held), links, ZVRValue::Bool(ticked), ZVRValue::Bool(true)});
        top += lines * ehm + kTaskGap;
    }
    return top;
}

void CountPaint(CInstance* self) { SetField(self, "paint_count", Num(NumberField(self, "paint_count"_held) + 1)); }

// Everything a picture painted without the pointer over the list is made
// of: the surface and size, the colours, font and row height, the tasks
// with their groups, the scroll offset and the place links are measured at.
PaintInputs PictureInputs(CInstance* self) {
    return PaintInputs(FieldOf(self, "surface"_held), FieldOf(self, "w"_held), FieldOf(self, "h"_held),
                       FieldOf(self, "course_color"_held), Global("font_main"_held), Global("primary_inverse"_held),
                       Global("blue"_held), Global("event_height_max"_held), FieldOf(self, "tasks_text"_held),
                       FieldOf(self, "tasks_uncompleted"_held), FieldOf(self, "tasks_completed"_held),
                       FieldOf(self, "draw_y_offset"_held), FieldOf(self, "x"_held), FieldOf(self, "y"_held));
}

// Exactly the same value, arrays compared element by element.
bool Same(const ZVRValue& a, const ZVRValue& b) {
    const bool arrays = KIND_OF(&a) == KIND_ARRAY, numbers = KIND_OF(&a) == KIND_NUMBER;
    if (KIND_OF(&a) != KIND_OF(&b)) return false;
    if (numbers) return a.val == b.val;
    if (!arrays) return a == b;
    const int n = Length(a);
    if (n != Length(b)) return false;
    for (int i = 0; i < n; ++i)
        if (!Same(Element(a, i), Element(b, i))) return false;
    return true;
}

// The surface was painted from these inputs (`painted`, the array kept then).
bool PaintedFrom(const PaintInputs& inputs, const ZVRValue& painted) {
    if (KIND_OF(&painted) != KIND_ARRAY || Length(painted) != inputs.Count()) return false;
    for (int i = 0; i < inputs.Count(); ++i)
        if (!Same(inputs[i], ElementInPlace(painted, i))) return false;
    return true;
}

void Redraw(CInstance* self) {
    SetField(self, "update", ZVRValue::Bool(false));
    UserEvent(self, kUserLayout);
    // Asked to repaint with nothing changed since a picture painted without
    // the pointer over the list, the surface holds that picture already,
    // the boxes' pictures in it included: the count stays, so they stay.
    const bool hovered = FlagField(self, "hover"_held);
    const PaintInputs inputs = PictureInputs(self);
    if (!hovered && PaintedFrom(inputs, FieldOf(self, "painted_inputs"_held))) return;
    CountPaint(self);
    SetField(self, "painted_inputs", hovered ? ZVRValue{} : inputs.ToArray());
    Call(g_Func_surface_set_target, {FieldOf(self, "surface"_held)});
    Call(g_Func_draw_clear, {FieldOf(self, "course_color"_held)});
    SetDrawFont(Global("font_main"_held));
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    double top =
        DrawGroup(self, FieldOf(self, "tasks_uncompleted"_held), NumberField(self, "draw_y_offset"_held), false);
    Call(g_Func_draw_set_colour, {Num(TickedColour(self))});
    DrawGroup(self, FieldOf(self, "tasks_completed"_held), top, true);
    Call(g_Func_surface_reset_target, {});
    if (!PointerOver(self)) SetField(self, "hover", ZVRValue::Bool(false));
}

// What the list last put into the days view's lower pane: its picture (by
// its paint count and surface), the pane's surface and the place in it.
constexpr int kPaneDrawnFields = 5;
const FieldName kPaneDrawn[kPaneDrawnFields] = {FieldName("pane_drawn_paint"), FieldName("pane_drawn_surface"),
                                                FieldName("pane_drawn_target"), FieldName("pane_drawn_left"),
                                                FieldName("pane_drawn_top")};

// The names every list reads in every frame, held.
const FieldName kSurface("surface"), kUpdate("update"), kHover("hover"), kBoxesDrawn("boxes_drawn"),
    kPaintCount("paint_count"), kX("x"), kY("y"), kW("w"), kH("h");

// True when the lower pane still holds exactly what drawing the list now
// would put there: the pane and the block under the list were not painted
// since (a block's repaint raises the list's `update`, the pane's own keeps
// its `update` up until its Draw End), no box drew into the list, and
// neither the list's picture nor its place changed. Drawing it again would
// lay the same picture over itself.
bool PaneHoldsPicture(CInstance* self, CInstance* pane, const ZVRValue (&drawn)[kPaneDrawnFields]) {
    if (FlagField(pane, kUpdate) || FlagField(self, kUpdate) || FlagField(self, kBoxesDrawn)) return false;
    for (int i = 0; i < kPaneDrawnFields; ++i)
        if (!(FieldOf(self, kPaneDrawn[i]) == drawn[i])) return false;
    return true;
}

// A list found resting in the pane: the pane held its picture, with the
// list's variables as they were at `seal`. While none of them changed (its
// flags, paint count and surface, and what it noted of its last draw into
// the pane), only what lies outside them can change the outcome: the pane's
// identity, its surface (held whole and compared exactly), the pane's
// `update`, and both places. A resting
// week's every list reads just those, not its own cells, every frame.
struct PaneResting {
    CInstance* list = nullptr;
    int32_t listId = -1;
    CInstance* pane = nullptr;
    int32_t paneId = -1;
    uint32_t namesEpoch = 0;
    uint64_t seal = 0;
    ZVRValue target;  // a number or a reference: nothing to retain
    float listX = 0, listY = 0, paneX = 0, paneY = 0;
};

PaneResting& PaneRestingOf(CInstance* list) {
    static InstanceRecords<PaneResting> records;
    return records.Of(list);
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool HeldWhole(const ZVRValue& value) { return KIND_OF(&value) == KIND_NUMBER || KIND_OF(&value) == KIND_REF; }

bool SameValue(const ZVRValue& a, const ZVRValue& b) {
    return a.kind == b.kind && a.v64 == b.v64 && a.flags == b.flags;
}

// Whether the record can stand for the full path's reads: the places are
// the built-ins x and y (the instances' own coordinates), every other name
// the list's own variable (a built-in would change without moving the
// list's change stamp), and the pane's surface needs no retaining.
bool PaneRecordable(const ZVRValue& target) {
    if (!HeldWhole(target)) return false;
    bool builtin = false;
    for (const FieldName* name : {&kX, &kY}) {
        if (name->Slot(false, &builtin) < 0 || !builtin) return false;
    }
    for (const FieldName* name : {&kUpdate, &kBoxesDrawn, &kPaintCount, &kSurface}) {
        if (name->Slot(false, &builtin) < 0 || builtin) return false;
    }
    for (const FieldName& name : kPaneDrawn)
        if (name.Slot(false, &builtin) < 0 || builtin) return false;
    return true;
}

void NotePaneResting(CInstance* self, CInstance* pane, const ZVRValue& target, uint64_t seal) {
    if (!PaneRecordable(target)) return;
    PaneResting& r = PaneRestingOf(self);
    r = PaneResting{self,      self->i_id, pane,      pane->i_id, g_variableNamesEpoch, seal, target,
                    self->i_x, self->i_y,  pane->i_x, pane->i_y};
}

// The full path's outcome while the list's record holds: true when it would
// find the pane holding the list's picture and draw nothing. Only reads.
bool StillRestingInPane(CInstance* self, CInstance* pane) {
    const PaneResting& r = PaneRestingOf(self);
    if (r.list != self || r.listId != self->i_id || r.pane != pane || r.paneId != pane->i_id ||
        r.namesEpoch != g_variableNamesEpoch ||
        !VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(self)->m_zvvarsMap, r.seal))
        return false;
    if (!SameBits(r.listX, self->i_x) || !SameBits(r.listY, self->i_y) || !SameBits(r.paneX, pane->i_x) ||
        !SameBits(r.paneY, pane->i_y))
        return false;
    // The pane's surface need not be asked after: gone, the full path
    // returns before drawing too.
    return SameValue(FieldOf(pane, kSurface), r.target) && !FlagField(pane, kUpdate);
}

// Draws the list's surface into the surface of the host instance; in the
// days view's lower pane only when the pane does not hold it already.
void DrawInto(CInstance* self, int hostObject) {
    CInstance* host = FirstInstance(hostObject);
    if (!host) return;
    const bool pane = hostObject == kObjectDaysBottom;
    if (pane && StillRestingInPane(self, host)) return;
    // Sealed before the reads, so that a change after them is seen.
    const uint64_t seal = ArrayStampSeal();
    const ZVRValue target = FieldOf(host, kSurface);
    if (!SurfaceExists(target)) return;
    const double left = NumberField(self, kX) - NumberField(host, kX);
    const double top = NumberField(self, kY) - NumberField(host, kY);
    const ZVRValue drawn[kPaneDrawnFields] = {FieldOf(self, kPaintCount), FieldOf(self, kSurface), target, Num(left),
                                              Num(top)};
    if (pane && PaneHoldsPicture(self, host, drawn)) {
        NotePaneResting(self, host, target, seal);
        return;
    }
    Call(g_Func_surface_set_target, {target});
    // Into the pane the picture is copied as it is: blended, the partly
    // covered pixels at the edges of its letters would be mixed with what
    // lay under them, and again with every frame drawn, so that they crept
    // towards the list's own pixels frame after frame. The copy is where
    // they settled, from the first frame on.
    const ZVRValue blending = pane ? Call(g_Func_gpu_get_blendenable, {}) : ZVRValue{};
    if (pane) Call(g_Func_gpu_set_blendenable, {ZVRValue::Bool(false)});
    Call(g_Func_draw_surface, {FieldOf(self, "surface"_held), Num(left), Num(top)});
    if (pane) Call(g_Func_gpu_set_blendenable, {blending});
    Call(g_Func_surface_reset_target, {});
    if (!pane) return;
    for (int i = 0; i < kPaneDrawnFields; ++i) SetField(self, kPaneDrawn[i], drawn[i]);
    SetField(self, "boxes_drawn", ZVRValue::Bool(false));
}

}  // namespace

namespace {

// A list found at rest in its Draw Begin: its surface there at its size,
// the pointer off it, nothing asked to be redrawn. While its variables stay
// as they were at `seal` (its size, surface and flags), only its place, its
// surface's existence and size and the pointer can change the outcome.
struct BeginResting {
    CInstance* list = nullptr;
    int32_t listId = -1;
    uint32_t namesEpoch = 0;
    uint64_t seal = 0;
    float x = 0, y = 0;
    ZVRValue surface;  // a number or a reference: nothing to retain
    double boxX = 0, boxY = 0, w = 0, h = 0, sideW = 0, sideH = 0;
};

BeginResting& BeginRestingOf(CInstance* list) {
    static InstanceRecords<BeginResting> records;
    return records.Of(list);
}

bool BeginRecordable(const ZVRValue& surface) {
    if (!HeldWhole(surface)) return false;
    bool builtin = false;
    for (const FieldName* name : {&kX, &kY}) {
        if (name->Slot(false, &builtin) < 0 || !builtin) return false;
    }
    for (const FieldName* name : {&kW, &kH, &kSurface, &kUpdate, &kHover}) {
        if (name->Slot(false, &builtin) < 0 || builtin) return false;
    }
    return true;
}

void NoteBeginResting(CInstance* self, const ZVRValue& surface, double w, double h, double sw, double sh,
                      uint64_t seal) {
    if (!BeginRecordable(surface)) return;
    BeginRestingOf(self) = BeginResting{self,
                                        self->i_id,
                                        g_variableNamesEpoch,
                                        seal,
                                        self->i_x,
                                        self->i_y,
                                        surface,
                                        NumberField(self, kX),
                                        NumberField(self, kY),
                                        w,
                                        h,
                                        sw,
                                        sh};
}

// The full path's outcome while the list's record holds: true when it would
// find nothing to do. Only reads.
bool RestsAtBegin(CInstance* self) {
    const BeginResting& r = BeginRestingOf(self);
    if (r.list != self || r.listId != self->i_id || r.namesEpoch != g_variableNamesEpoch ||
        !VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(self)->m_zvvarsMap, r.seal))
        return false;
    if (!SameBits(r.x, self->i_x) || !SameBits(r.y, self->i_y)) return false;
    if (!SurfaceExists(r.surface) || SurfaceWidth(r.surface) != r.sideW || SurfaceHeight(r.surface) != r.sideH)
        return false;
    return !tovarin::ui::PointerInBox(MouseSeenBy(self), r.boxX, r.boxY, r.w, r.h);
}

}  // namespace

// Draw Begin: the surface kept at the list's size and redrawn when asked
// to, and in every frame while the pointer is over the list.
ZVRValue& ktl_Object_ob_course_event_details_list_of_tasks_Draw_72(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                   ZVRValue**) {
    if (RestsAtBegin(self)) return result;
    // Sealed before the reads, so that a change after them is seen.
    const uint64_t seal = ArrayStampSeal();
    const double w = NumberField(self, kW), h = NumberField(self, kH);
    if (!(h > 0)) return result;
    // A surface needs at least one pixel each way.
    const double sw = std::max(1.0, std::floor(w)), sh = std::max(1.0, std::floor(h));
    ZVRValue surface = FieldOf(self, kSurface);
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create, {Num(sw), Num(sh)});
        SetField(self, "surface", surface);
        SetField(self, "painted_inputs", ZVRValue{});
        CountPaint(self);
    }
    if (SurfaceWidth(surface) != sw || SurfaceHeight(surface) != sh) {
        Call(g_Func_surface_resize, {surface, Num(sw), Num(sh)});
        SetField(self, "update", ZVRValue::Bool(true));
        SetField(self, "painted_inputs", ZVRValue{});
        CountPaint(self);
    }
    const bool over = PointerOver(self);
    if (over) SetField(self, kHover, ZVRValue::Bool(true));
    if (FlagField(self, kUpdate) || FlagField(self, kHover))
        Redraw(self);
    else if (!over)
        NoteBeginResting(self, surface, w, h, sw, sh, seal);
    return result;
}

// Draw: the surface in the catch-up window's panel, in the days view's
// lower pane, or straight in the room.
ZVRValue& ktl_Object_ob_course_event_details_list_of_tasks_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                  ZVRValue**) {
    if (!(NumberField(self, kH) > 0)) return result;
    if (!SurfaceExists(FieldOf(self, kSurface))) return result;
    switch (Room(self)) {
        case kRoomBackOnTrack:
            DrawInto(self, kObjectScrollable);
            break;
        case kRoomDays:
            DrawInto(self, kObjectDaysBottom);
            break;
        default:
            Call(g_Func_draw_surface,
                 {FieldOf(self, "surface"_held), FieldOf(self, "x"_held), FieldOf(self, "y"_held)});
    }
    return result;
}
