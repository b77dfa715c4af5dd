// The one mouse cursor of the window, chosen by the controller every step
// from what lies under the mouse and what is being dragged. Widgets never
// set it themselves; the first rule that holds wins.
#include <vector>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sync/PlacedCourses.h"
#include "app/sync/SyncBeat.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/world/Instance.h"
#include "runtime/world/ObjectLists.h"

using namespace tovarin::rt;

namespace {

constexpr int kSmartText = 60, kContextMenu = 14, kSidebar = 6, kCourseEditor = 16, kTextLine = 64, kTextMultiline = 66,
              kWindow = 74, kMonthEvent = 48, kMonthCourseEvent = 49, kDayEvent = 24, kDayCourseEvent = 26;
constexpr double kArrow = 0, kBeam = -4, kDiagonal = -8, kHorizontal = -9, kHand = -21, kMove = -22;

using Widget = CInstance*;
double Get(Widget instance, const char* name) { return NumberField(instance, name); }
bool Flag(Widget instance, const char* name) { return FlagField(instance, name); }

bool MouseOn(Widget target) {
    return Truthy(RunScript(ktl_Script_sc_mouse, target)) && Truthy(RunScript(ktl_Script_sc_mouse_in_surface, target));
}

// Whether the test holds for an instance of the object (children
// included), tried in the runtime's order.
template <typename Test>
bool Any(int object, Test test) {
    for (WithObjIterator it(object, nullptr, nullptr, false); *it; it.Next()) {
        auto* instance = static_cast<Widget>(static_cast<ZVObjectBase*>(*it));
        // As a `with` does: instances destroyed or put to sleep are passed over.
        if (instance->IsLive() && test(instance)) return true;
    }
    return false;
}

struct Mouse {
    double x, y;
};

bool OverSmartText(const Mouse& m, Widget chip) {
    if (MouseOn(chip)) return true;
    if (!Flag(chip, "dropdown")) return false;
    const double x = Get(chip, "x"), y = Get(chip, "y") + Get(chip, "h");
    return x <= m.x && m.x <= x + Get(chip, "w_dropdown") && y <= m.y && m.y <= y + Get(chip, "h_dropdown");
}

// A menu that has just opened under the mouse, or any of its open levels;
// a level's right edge belongs to it, its bottom edge does not.
bool OverContextMenu(const Mouse& m, Widget menu) {
    if (m.x == Get(menu, "x") - 1 && m.y == Get(menu, "y") - 1) return true;
    const ZVRValue path = FieldOf(menu, "context_menu_path"_held);
    const ZVRValue sizes = FieldOf(menu, "context_menu_path_sizes"_held);
    for (int i = 0; i < Length(path); ++i) {
        const ZVRValue s = Element(sizes, i);
        const double x = Number(Element(s, 0)), y = Number(Element(s, 1)), w = Number(Element(s, 2)),
                     h = Number(Element(s, 3));
        if (x <= m.x && m.x <= x + w && y <= m.y && m.y < y + h) return true;
    }
    return false;
}

bool InResizeCorner(const Mouse& m, Widget window) {
    if (!Flag(window, "resizable")) return false;
    const double e = Number(Global("event_height_min"_held));
    const double right = Get(window, "x") + Get(window, "w"), bottom = Get(window, "y") + Get(window, "h");
    const double reach = 1.5 * e + 2;
    return Truthy(Call(g_Func_point_in_triangle, {Num(m.x), Num(m.y), Num(right - reach), Num(bottom), Num(right),
                                                  Num(bottom - reach), Num(right), Num(bottom)})) ||
           Truthy(Call(g_Func_point_in_circle, {Num(m.x), Num(m.y), Num(right), Num(bottom), Num(e)}));
}

// The answer "no block is being dragged", kept with the blocks it was read
// from and the seal taken before: while the world's instances stand as they
// stood (none made, removed, put to sleep, woken or changed into another
// object, the same room) and no variable of those blocks changed since, no
// flag can have been raised, whoever wrote it and however. A drag starts
// with a write to the block's flags, which the next step sees; a block
// destroyed mid-drag changes the world, which the next step sees too.
struct NoDragSeen {
    bool held = false;
    uint64_t worldVersion = 0, seal = 0;
    std::vector<CInstance*> blocks;

    bool Holds() const {
        if (!held || worldVersion != g_InstanceWorldVersion) return false;
        for (CInstance* block : blocks)
            if (!VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(block)->m_zvvarsMap, seal)) return false;
        return true;
    }
};

double DragCursor() {
    // Read on every block of the shown days in every step: held names.
    static const FieldName changeMiddle("change_middle"), changeStart("change_start"), changeEnd("change_end"),
        change("change");
    static NoDragSeen none;
    if (none.Holds()) return kArrow;
    none.held = false;
    none.blocks.clear();
    const uint64_t seal = ArrayStampSeal();
    const uint64_t worldVersion = g_InstanceWorldVersion;
    double cursor = kArrow;
    auto calendarEvent = [&](Widget block) {
        none.blocks.push_back(block);
        if (FlagField(block, changeMiddle)) {
            cursor = kMove;
            return true;
        }
        if (FlagField(block, changeStart) || FlagField(block, changeEnd)) {
            cursor = kHorizontal;
            return true;
        }
        return false;
    };
    auto courseEvent = [&](Widget block) {
        none.blocks.push_back(block);
        if (!FlagField(block, change)) return false;
        cursor = kMove;
        return true;
    };
    if (Any(kMonthEvent, calendarEvent) || Any(kMonthCourseEvent, courseEvent) || Any(kDayEvent, calendarEvent) ||
        Any(kDayCourseEvent, courseEvent))
        return cursor;
    // Reading the flags wrote nothing: what was read is what the seal covers.
    none.held = worldVersion == g_InstanceWorldVersion;
    none.worldVersion = worldVersion;
    none.seal = seal;
    return kArrow;
}

double ChooseCursor(CInstance* self) {
    const Mouse m{Number(BuiltinVariable("mouse_x"_held, self)), Number(BuiltinVariable("mouse_y"_held, self))};
    if (Any(kSmartText, [&](Widget i) { return OverSmartText(m, i); })) return kArrow;
    if (Any(kContextMenu, [&](Widget i) { return OverContextMenu(m, i); })) return kArrow;
    // Read on every sidebar, editor and text field in every step: held names.
    static const FieldName dragging("dragging"), disabled("disabled"), readonly("readonly");
    if (Any(kSidebar, [](Widget i) { return FlagField(i, dragging); })) return kMove;
    if (Any(kCourseEditor, [](Widget i) { return FlagField(i, dragging); })) return kMove;
    if (Any(kTextLine, [](Widget i) { return MouseOn(i) && !FlagField(i, disabled) && !FlagField(i, readonly); }))
        return kBeam;
    if (Any(kTextMultiline, [](Widget i) { return MouseOn(i) && !FlagField(i, readonly); })) return kBeam;
    if (Any(kWindow, [&](Widget i) { return InResizeCorner(m, i); })) return kDiagonal;
    if (!TextOf(FieldOf(self, "url_link"_held)).empty()) return kHand;
    return DragCursor();
}

}  // namespace

ZVRValue& ktl_Object_ob_persistent_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    RunScript(ktl_Script_sc_window_set_cursor, self, {Num(ChooseCursor(self))});
    // Course files a download placed while the account is open.
    tovarin::sync::TakeInPlacedCourses(self);
    // What the other side of a course file wrote since (SyncBeat.h).
    tovarin::sync::BeatStep(self);
    return result;
}

// Nothing to do on a desktop: there is no on-screen keyboard to follow.
ZVRValue& ktl_Object_ob_persistent_Step_2(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    (void)self;
    if (Truthy(Global("not_a_virtual_keyboard"_held))) return result;
    return result;
}
