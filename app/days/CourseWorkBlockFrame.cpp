// The course-work block's rectangles and its item's row.
#include "app/days/CourseWorkBlockFrame.h"

#include <cstdint>
#include <cstring>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;

namespace tovarin::days {

namespace {
rt::ScriptFn g_replan = ktl_Script_sc_ai_change;
}  // namespace

void SetCourseBlockReplan(rt::ScriptFn replan) { g_replan = replan ? replan : ktl_Script_sc_ai_change; }
rt::ScriptFn CourseBlockReplan() { return g_replan; }

// Held names: every block reads these of the area and of itself every frame.
const FieldName kFrameX("x"), kFrameY("y"), kFrameW("w"), kFrameH("h"), kFrameDayW("day_w");

namespace {

// The area as read at `seal` from `area`: its place (the built-ins x and y,
// which read the instance's own coordinates) and its size and day width (its
// own numbers, whose every write moves its variables' stamp).
struct KeptArea {
    const CInstance* area = nullptr;
    int32_t areaId = -1;
    uint32_t namesEpoch = 0;
    uint64_t seal = 0;
    float x = 0, y = 0;
    AreaFrame frame;
};

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

AreaFrame ReadArea() {
    AreaFrame a;
    a.area = FirstInstance(kObjectDaysBottom);
    if (!a.area) return a;
    // Every block reads the area in its every draw and input event, and the
    // area rarely moves: the last reading is given again while nothing it
    // came from changed.
    static KeptArea kept;
    CInstance* const area = a.area;
    if (kept.area == area && kept.areaId == area->i_id && kept.namesEpoch == g_variableNamesEpoch &&
        SameBits(kept.x, area->i_x) && SameBits(kept.y, area->i_y) &&
        VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(area)->m_zvvarsMap, kept.seal))
        return kept.frame;
    // Sealed before the reads, so that a change after them is seen.
    const uint64_t seal = ArrayStampSeal();
    a.x = NumberField(area, kFrameX);
    a.y = NumberField(area, kFrameY);
    a.w = NumberField(area, kFrameW);
    a.h = NumberField(area, kFrameH);
    a.dayW = NumberField(area, kFrameDayW);
    bool builtinX = false, builtinY = false;
    kFrameX.Slot(false, &builtinX);
    kFrameY.Slot(false, &builtinY);
    const auto ownNumber = [area](const FieldName& name) {
        const RValue* own = OwnField(area, name);
        return own && KIND_OF(own) == KIND_NUMBER;
    };
    if (builtinX && builtinY && ownNumber(kFrameW) && ownNumber(kFrameH) && ownNumber(kFrameDayW))
        kept = KeptArea{area, area->i_id, g_variableNamesEpoch, seal, area->i_x, area->i_y, a};
    else
        kept = KeptArea{};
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
    const MousePoint pointer = MouseSeenBy(block);
    return BlockRect(a, block).Holds(pointer.x, pointer.y) && a.Holds(pointer.x, pointer.y);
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
