// The course-work block's rectangles and its item's row.
#include "app/days/CourseWorkBlockFrame.h"

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"

using namespace tovarin::rt;

namespace tovarin::days {

namespace {
rt::ScriptFn g_replan = ktl_Script_sc_ai_change;
}  // namespace

void SetCourseBlockReplan(rt::ScriptFn replan) { g_replan = replan ? replan : ktl_Script_sc_ai_change; }
rt::ScriptFn CourseBlockReplan() { return g_replan; }

// Held names: every block reads these of the area and of itself every frame.
const FieldName kFrameX("x"), kFrameY("y"), kFrameW("w"), kFrameH("h"), kFrameDayW("day_w");

AreaFrame ReadArea() {
    AreaFrame a;
    a.area = FirstInstance(kObjectDaysBottom);
    if (!a.area) return a;
    a.x = NumberField(a.area, kFrameX);
    a.y = NumberField(a.area, kFrameY);
    a.w = NumberField(a.area, kFrameW);
    a.h = NumberField(a.area, kFrameH);
    a.dayW = NumberField(a.area, kFrameDayW);
    return a;
}

Rect BlockRect(const AreaFrame& a, CInstance* block) {
    const double left = a.x + NumberField(block, kFrameX), top = a.y + NumberField(block, kFrameY);
    return {left, top, left + NumberField(block, kFrameW), top + NumberField(block, kFrameH)};
}

Rect TitleBand(const AreaFrame& a, CInstance* block) {
    Rect r = BlockRect(a, block);
    r.bottom = r.top + Number(Global("height_mid"_held));
    return r;
}

Rect CornerButton(const AreaFrame& a, CInstance* block) {
    Rect r = TitleBand(a, block);
    r.left = r.right - Number(Global("height_mid"_held));
    return r;
}

double PointerX(CInstance* self) { return MouseXSeenBy(self); }
double PointerY(CInstance* self) { return MouseYSeenBy(self); }

bool PointerOverBlock(const AreaFrame& a, CInstance* block) {
    const double mx = PointerX(block), my = PointerY(block);
    return BlockRect(a, block).Holds(mx, my) && a.Holds(mx, my);
}

namespace {
ZVRValue ItemRow(CInstance* block) {
    CInstance* course = InstanceOf(FieldOf(block, "course"_held));
    if (!course) return {};
    return Element(FieldOf(course, "course_content"_held), int(NumberField(block, "course_item"_held, -1)));
}
}  // namespace

double ItemCell(CInstance* block, int column, double fallback) {
    return Number(Element(ItemRow(block), column), fallback);
}

void SetItemCell(CInstance* block, int column, const ZVRValue& value) {
    CInstance* course = InstanceOf(FieldOf(block, "course"_held));
    const int index = int(NumberField(block, "course_item"_held, -1));
    if (!course || index < 0) return;
    ZVRValue content = FieldOf(course, "course_content"_held);
    if (index >= Length(content)) return;
    ZVRValue row = Element(content, index);
    SetElement(row, column, value);
    SetElement(content, index, row);
    SetField(course, "course_content", content);
}

}  // namespace tovarin::days
