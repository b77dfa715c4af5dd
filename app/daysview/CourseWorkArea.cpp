// The course-work area `ob_days_bottom` beyond its Create: its Destroy, the
// scroll clamp of alarm 0, the block heights, backdrop, order and placing of
// Draw Begin, and the surface, top line and one-day summary of Draw End.
//
// Invariants: blocks stand in their day's column ordered by day, course order
// and item, 5 px apart from `draw_y_offset` + 5; `surface_total_h` is at least
// `h` and never depends on the scroll offset; `update` is false after Draw End.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/daysview/Hatching.h"
#include "app/daysview/HeaderControls.h"
#include "runtime/core/code/VariableOwnAccess.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/Array.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

constexpr double kGap = 5;
constexpr double kTaskListPadding = 10;
constexpr int kGradeColumn = 9;
constexpr double kNoGrade = -1;
constexpr double kPureRed = 0x0000FF;
// Kept heights of blocks long gone are dropped all at once past this many.
constexpr size_t kKeptHeightsLimit = 4096;

ZVRValue Field(const ZVRValue& who, const char* name) { return InstanceVariable(who, name); }

const FieldName kCourse("course"), kCourseContent("course_content"), kCourseItem("course_item"), kTasksId("tasks_id"),
    kH("h"), kHOld("h_old"), kLine("line");

// The heights below read some 500 fields every frame, in place.
const ZVRValue& PeekField(CInstance* instance, const FieldName& name, ZVRValue& hold) {
    return FieldInPlace(instance, name, hold);
}

// What a block's height was derived from, kept with the seal taken after
// the block's last renewal: the block's own variables, its task list's and
// its course's (each found by id, so an instance gone or replaced is seen),
// the arrays read in place, and the two sizes of the theme. While none of
// them changed, the height is the one kept, and the block's `h` and `h_old`
// hold it already (the block's variables would have changed otherwise).
struct KeptHeight {
    uint64_t seal = 0;
    double heightMid = 0, row = 0, h = 0;
    ZVRValue tasksId, courseId;
    CInstance *tasks = nullptr, *course = nullptr;
    const RefDynamicArrayOfRValue *content = nullptr, *courseRow = nullptr, *lines = nullptr, *firstLine = nullptr;
};

// Whether `array` (read while its holder was unchanged) is unchanged too;
// none read is unchanged by definition.
bool ArrayKept(const RefDynamicArrayOfRValue* array, uint64_t seal) {
    return array == nullptr || ArrayUnchangedSince(array, seal);
}

// The kept instance still the one `id` names, its variables unchanged.
bool InstanceKept(const ZVRValue& id, CInstance* kept, uint64_t seal) {
    if (KIND_OF(&id) == KIND_UNSET) return kept == nullptr;
    CInstance* now = InstanceOf(id);
    if (now != kept) return false;
    return !now || VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(now)->m_zvvarsMap, seal);
}

// Each check reads only what the previous ones proved alive: a block
// unchanged still holds its ids and its lines; an instance found and
// unchanged still holds its arrays; an array unchanged, its elements.
bool HeightKept(CInstance* block, const KeptHeight& k, double heightMid, double row) {
    if (k.heightMid != heightMid || k.row != row) return false;
    if (!VarsUnchangedSince(reinterpret_cast<ZVObjectBase*>(block)->m_zvvarsMap, k.seal)) return false;
    if (!InstanceKept(k.tasksId, k.tasks, k.seal)) return false;
    if (k.tasks && !InstanceKept(k.courseId, k.course, k.seal)) return false;
    return ArrayKept(k.content, k.seal) && ArrayKept(k.courseRow, k.seal) && ArrayKept(k.lines, k.seal) &&
           ArrayKept(k.firstLine, k.seal);
}

// A block's height from its task list, grade line and wrapped text lines,
// with what it was read from (the seal aside). Read through held names and
// in place: it runs for every block whose height is not kept.
KeptHeight DeriveHeight(CInstance* block, double heightMid, double row) {
    KeptHeight k;
    k.heightMid = heightMid;
    k.row = row;
    double h = heightMid + kGap;
    ZVRValue hold, holdH, holdContent, holdItem, holdLines;
    k.tasksId = PeekField(block, kTasksId, hold);
    k.tasks = InstanceOf(k.tasksId);
    if (k.tasks) {
        h = heightMid + Number(PeekField(k.tasks, kH, holdH)) + kTaskListPadding;
        // The grade line: the item's row of the course has a grade.
        k.courseId = PeekField(block, kCourse, hold);
        k.course = InstanceOf(k.courseId);
        if (k.course) {
            const ZVRValue& content = PeekField(k.course, kCourseContent, holdContent);
            k.content = ArrayIn(content);
            const ZVRValue& courseRow = ElementInPlace(content, int(Number(PeekField(block, kCourseItem, holdItem))));
            k.courseRow = ArrayIn(courseRow);
            if (KIND_OF(&courseRow) == KIND_ARRAY && Length(courseRow) > kGradeColumn &&
                Number(ElementInPlace(courseRow, kGradeColumn), kNoGrade) != kNoGrade)
                h += row;
        }
    }
    const ZVRValue& lines = PeekField(block, kLine, holdLines);
    k.lines = ArrayIn(lines);
    const int count = KIND_OF(&lines) == KIND_ARRAY ? Length(lines) : 0;
    if (count > 0) k.firstLine = ArrayIn(ElementInPlace(lines, 0));
    const bool oneEmptyLine = count == 1 && TextIsEmpty(ElementInPlace(ElementInPlace(lines, 0), 0));
    if (count > 0 && !oneEmptyLine) h += count * row + kGap;
    k.h = h;
    return k;
}

std::vector<ZVRValue> Blocks() {
    std::vector<ZVRValue> blocks;
    ForEachInstance(kObjectDayCourseEvent, [&](const ZVRValue& block) { blocks.push_back(block); });
    return blocks;
}

void KeepSurface(CInstance* self) {
    const ZVRValue me = Me(self);
    // Read every frame: the area's own variables straight by their held names.
    const ZVRValue surface = FieldOf(self, "surface"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    if (SurfaceExists(surface)) {
        if (SurfaceWidth(surface) != std::floor(w) || SurfaceHeight(surface) != std::floor(h)) {
            Call(g_Func_surface_resize, {surface, Num(w), Num(h)});
            Set(self, "day_w", Num(w / std::max(1.0, Get(me, "days"_held))));
            Set(self, "update", ZVRValue::Bool(true));
        }
        return;
    }
    // Made a pixel too large, so the next frame resizes it and draws again.
    Set(self, "surface", Call(g_Func_surface_create, {Num(w + 1), Num(h + 1)}));
    Set(self, "update", ZVRValue::Bool(true));
}

void PaintBackdrop(CInstance* self) {
    const ZVRValue me = Me(self);
    const double w = Get(me, "w"_held), h = Get(me, "h"_held), days = std::max(1.0, Get(me, "days"_held));
    const ZVRValue controller = FirstOf(kObjectDays);
    Call(g_Func_surface_set_target, {Field(me, "surface")});
    Call(g_Func_draw_clear, {Global("primary"_held)});
    Call(g_Func_draw_set_colour, {Global("accent"_held)});
    Call(g_Func_draw_set_alpha, {Num(HatchAlpha())});
    const double first = Get(controller, "view_start_date"_held);
    for (int i = 0; i < int(Get(controller, "days"_held)); ++i)
        if (DayOff(first + i)) HatchBand(i * w / days, w / days, h);
    Call(g_Func_draw_set_alpha, {Num(1)});
    for (int i = 1; i < int(days); ++i)
        Call(g_Func_draw_line, {Num(i * Get(me, "day_w"_held)), Num(0), Num(i * Get(me, "day_w"_held)), Num(h)});
    Call(g_Func_surface_reset_target, {});
}

// Ordered by day, then the course's place in the sidebar, then the item.
void PlaceBlocks(CInstance* self, const std::vector<ZVRValue>& blocks) {
    const ZVRValue me = Me(self);
    struct Entry {
        double date, order, item;
        size_t index;
    };
    std::vector<Entry> entries;
    entries.reserve(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
        entries.push_back({Get(blocks[i], "start_date"_held), Get(Field(blocks[i], "course"), "order"_held),
                           Get(blocks[i], "course_item"_held), i});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.date, a.order, a.item) < std::tie(b.date, b.order, b.item);
    });
    const double offset = Get(me, "draw_y_offset"_held), dayW = Get(me, "day_w"_held);
    const double first = Get(FirstOf(kObjectDays), "view_start_date"_held);
    double lastDate = -1, top = 0, total = Get(me, "h"_held);
    for (const Entry& entry : entries) {
        const ZVRValue& block = blocks[entry.index];
        if (entry.date != lastDate) {
            lastDate = entry.date;
            top = offset + kGap;
        }
        Put(block, "x"_held, (entry.date - first) * dayW + kGap);
        Put(block, "y"_held, top);
        top += Get(block, "h"_held) + kGap;
        total = std::max(total, top - offset);
    }
    Set(self, "surface_total_h", Num(total));
}

double DayMinutes(const char* name, int k, bool* inside) {
    const ZVRValue values = Field(FirstOf(kObjectPersistentEvents), name);
    if (KIND_OF(&values) != KIND_ARRAY || k < 0 || k >= Length(values)) {
        *inside = false;
        return 0;
    }
    return Number(Element(values, k));
}

// The one-day summary above the area: the day's free time against its work.
void DrawSummary(CInstance* self) {
    const ZVRValue me = Me(self);
    const ZVRValue controller = FirstOf(kObjectDays);
    const double earliest = Get(FirstOf(kObjectPersistentEvents), "earliest_course_date"_held);
    double free = 0, work = 0;
    bool inside = true;
    for (int i = 0; i < int(Get(controller, "days"_held)); ++i) {
        const int k = int(std::trunc(Get(controller, "view_start_date"_held) + i - earliest));
        free += DayMinutes("minutes_free", k, &inside);
        work += DayMinutes("minutes_school_work", k, &inside);
    }
    // A day the plan holds no minutes for has nothing to compare.
    if (!inside) return;
    std::string text = "It looks like you have no free time to do your school work";
    if (free != 0) {
        auto duration = [&](double minutes) {
            return TextOf(RunScript(ktl_Script_sc_time_duration_to_text, self, {Num(std::floor(minutes))}));
        };
        text = "You have " + duration(free) + " to finish " + duration(work) + " of school work";
    }
    Call(g_Func_draw_set_colour,
         {std::floor(free) < std::floor(work) ? Num(kPureRed) : Global("primary_inverse"_held)});
    SetDrawFont(Global("font_main"_held));
    Call(g_Func_draw_set_halign, {Num(kAlignCentre)});
    Call(g_Func_draw_text, {Num(Get(me, "x"_held) + Get(me, "w"_held) / 2),
                            Num(Get(me, "y"_held) - GlobalNumber("event_height_max")), Text(text)});
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_bottom_Destroy_0) {
    (void)other, (void)argc, (void)args;
    const ZVRValue surface = Field(Me(self), "surface");
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface});
    return result;
}

// Brings an offset that fell out of range back inside it.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_bottom_Alarm_0) {
    (void)other, (void)argc, (void)args;
    const ZVRValue me = Me(self);
    const double offset = Get(me, "draw_y_offset"_held);
    const double v = std::min(std::max(offset, Get(me, "h"_held) - Get(me, "surface_total_h"_held)), 0.0);
    if (v != offset) {
        Set(self, "draw_y_offset", Num(v));
        Set(self, "update", ZVRValue::Bool(true));
    }
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_bottom_Draw_72) {
    (void)other, (void)argc, (void)args;
    KeepSurface(self);
    const double heightMid = GlobalNumber("height_mid"), row = GlobalNumber("event_height_max");
    // Every block's height, every frame, in one pass over the blocks; a
    // block whose height is kept from the last frame needs no reads or writes.
    static std::unordered_map<CInstance*, KeptHeight> kept;
    if (kept.size() > kKeptHeightsLimit) kept.clear();
    ForEachWith(Num(kObjectDayCourseEvent), [&](CInstance* block) {
        auto found = kept.find(block);
        if (found != kept.end() && HeightKept(block, found->second, heightMid, row)) return;
        KeptHeight k = DeriveHeight(block, heightMid, row);
        const double h = k.h;
        SetField(block, kH, Num(h));
        if (h != NumberField(block, kHOld)) {
            SetField(block, kHOld, Num(h));
            Set(self, "update", ZVRValue::Bool(true));
        }
        // Sealed after the writes above: they are part of what is kept.
        k.seal = ArrayStampSeal();
        kept[block] = std::move(k);
    });
    if (!FlagField(self, "update"_held)) return result;
    const std::vector<ZVRValue> blocks = Blocks();
    for (const ZVRValue& block : blocks) SetInstanceVariable(block, "update", ZVRValue::Bool(true));
    PaintBackdrop(self);
    PlaceBlocks(self, blocks);
    if (CInstance* bar = InstanceOf(Field(Me(self), "scrollbar_id"))) Call(g_Func_event_user, {Num(0)}, bar);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_bottom_Draw_73) {
    (void)other, (void)argc, (void)args;
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    Call(g_Func_draw_surface, {FieldOf(self, "surface"_held), Num(x), Num(y)});
    SetDrawColour(Global("accent"_held));
    Call(g_Func_draw_line, {Num(x), Num(y), Num(x + NumberField(self, "w"_held)), Num(y)});
    if (Get(FirstOf(kObjectDays), "days"_held) == 1 && FlagField(self, "show_string"_held)) DrawSummary(self);
    Set(self, "update"_held, ZVRValue::Bool(false));
    return result;
}
