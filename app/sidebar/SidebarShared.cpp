// The account checks, row geometry and calls the sidebar's units share.
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sidebar/SidebarWidgets.h"

using namespace tovarin::rt;

namespace {

constexpr int kAccountIsStudent = 2;

}  // namespace

namespace tovarin::sidebar {

bool StudentAccount() { return Truthy(Element(Element(Global("accounts"_held), 0), kAccountIsStudent)); }

bool Restricted() { return StudentAccount() && !Truthy(Global("loaded_student_from_teacher"_held)); }

bool Permitted(int permission) { return !Restricted() || Truthy(Element(Global("permissions"_held), permission)); }

double Room(CInstance* self) { return RoomSeenBy(self); }

bool InRoom(CInstance* self, int room) { return Room(self) == double(room); }

double ViewBlock(CInstance* sidebar) {
    const int views = Length(FieldOf(sidebar, "views"_held));
    const double block = views * NumberField(sidebar, "item_height"_held);
    return views > 0 ? block + NumberField(sidebar, "section_gap"_held) : block;
}

double RowTop(CInstance* sidebar, int row) {
    return NumberField(sidebar, "y"_held) + NumberField(sidebar, "draw_y_offset"_held) + ViewBlock(sidebar) +
           row * NumberField(sidebar, "item_height"_held);
}

void UserEvent(const ZVRValue& target, int n) {
    ForEachWith(target, [&](CInstance* instance) { Call(g_Func_event_user, {Num(n)}, instance); });
}

void Replan(CInstance* self, bool freeTime, bool timeLeft) {
    RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(freeTime), ZVRValue::Bool(timeLeft)});
}

}  // namespace tovarin::sidebar
