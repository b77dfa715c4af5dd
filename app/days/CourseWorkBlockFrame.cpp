// The course-work block's rectangles and its item's row.
#include "app/days/CourseWorkBlockFrame.h"

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"

using namespace tovarin::rt;

namespace tovarin::days {

namespace {
rt::ScriptFn g_replan = ktl_Script_sc_ai_change;
}  // namespace

void SetCourseBlockReplan(rt::ScriptFn replan) { g_replan = replan ? replan : ktl_Script_sc_ai_change; }
rt::ScriptFn CourseBlockReplan() { return g_replan; }

AreaFrame ReadArea() {
    AreaFrame a;
    a.area = FirstInstance(kObjectDaysBottom);
    if (!a.area) return a;
    a.x = NumberField(a.area, "x");
    a.y = NumberField(a.area, "y");
    a.w = NumberField(a.area, "w");
    a.h = NumberField(a.area, "h");
    a.dayW = NumberField(a.area, "day_w");
    return a;
}

Rect BlockRect(const AreaFrame& a, CInstance* block) {
    const double left = a.x + NumberField(block, "x"), top = a.y + NumberField(block, "y");
    return {left, top, left + NumberField(block, "w"), top + NumberField(block, "h")};
}

Rect TitleBand(const AreaFrame& a, CInstance* block) {
    Rect r = BlockRect(a, block);
    r.bottom = r.top + Number(Global("height_mid"));
    return r;
}

Rect CornerButton(const AreaFrame& a, CInstance* block) {
    Rect r = TitleBand(a, block);
    r.left = r.right - Number(Global("height_mid"));
    return r;
}

double PointerX(CInstance* self) { return Number(BuiltinVariable("mouse_x", self)); }
double PointerY(CInstance* self) { return Number(BuiltinVariable("mouse_y", self)); }

bool PointerOverBlock(const AreaFrame& a, CInstance* block) {
    const double mx = PointerX(block), my = PointerY(block);
    return BlockRect(a, block).Holds(mx, my) && a.Holds(mx, my);
}

namespace {
ZVRValue ItemRow(CInstance* block) {
    CInstance* course = InstanceOf(FieldOf(block, "course"));
    if (!course) return {};
    return Element(FieldOf(course, "course_content"), int(NumberField(block, "course_item", -1)));
}
}  // namespace

double ItemCell(CInstance* block, int column, double fallback) {
    return Number(Element(ItemRow(block), column), fallback);
}

void SetItemCell(CInstance* block, int column, const ZVRValue& value) {
    CInstance* course = InstanceOf(FieldOf(block, "course"));
    const int index = int(NumberField(block, "course_item", -1));
    if (!course || index < 0) return;
    ZVRValue content = FieldOf(course, "course_content");
    if (index >= Length(content)) return;
    ZVRValue row = Element(content, index);
    SetElement(row, column, value);
    SetElement(content, index, row);
    SetField(course, "course_content", content);
}

}  // namespace tovarin::days
