// The days view's layout pass and the two event layouts it runs. The pass
// puts every event box into one order (sidebar position of its calendar,
// first day, longer before shorter, title) and places each box against the
// boxes placed before it, so a box's row never depends on the boxes after
// it; then the controller and both panels redraw. It creates and destroys
// nothing and keeps nothing between runs.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/daysview/DayEventLayout.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

// Each step of sidebar position outweighs any difference of first days
// under this many days.
constexpr double kOrderWeight = 100;
constexpr double kLengthWeight = 0.9;

// The sort key: the number as the `string` built-in writes it (two decimals
// unless whole), then the title. Compared as text.
std::string SortKey(CInstance* box) {
    const double start = NumberField(box, "start_date"_held, -1), end = NumberField(box, "end_date"_held, -1);
    // A box ending before it starts counts as one day rather than dividing by nothing.
    const double length = std::max(end - start + 1, 1.0);
    const double order = NumberField(InstanceOf(FieldOf(box, "calendar"_held)), "order");
    const double key = start + kLengthWeight / length + order * kOrderWeight;
    return TextOf(Call(g_Func_string, {Num(key)})) + TextOf(FieldOf(box, "title"_held));
}

struct Sorted {
    ZVRValue id;
    std::string key;
};

// Mirrors the ordered boxes into the controller's sort table, when it has one.
void FillSortTable(CInstance* days, const std::vector<Sorted>& rows) {
    const ZVRValue grid = FieldOf(days, "event_list"_held);
    if (KIND_OF(&grid) != KIND_UNDEFINED && Truthy(Call(g_Func_ds_exists, {grid, Num(kDsTypeGrid)}))) {
        Call(g_Func_ds_grid_resize, {grid, Num(2), Num(double(rows.size()))});
        Call(g_Func_ds_grid_clear, {grid, Num(0)});
        for (size_t r = 0; r < rows.size(); ++r) {
            Call(g_Func_ds_grid_set, {grid, Num(0), Num(double(r)), rows[r].id});
            Call(g_Func_ds_grid_set, {grid, Num(1), Num(double(r)), Text(rows[r].key)});
        }
    }
    SetField(days, "event_counter", Num(double(rows.size())));
}

void RequestRedraw(int object) {
    ForEachWith(Num(object), [](CInstance* who) { SetField(who, "update", ZVRValue::Bool(true)); });
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ob_day_process_drawing) {
    (void)self, (void)other, (void)argc, (void)args;
    CInstance* days = FirstInstance(kObjectDays);
    DaysGeometry geometry;
    if (!days || !ReadGeometry(&geometry)) return result;
    std::vector<int64_t> fill(size_t(geometry.days), 0);

    std::vector<Sorted> order;
    ForEachWith(Num(kObjectDayEvent), [&](CInstance* box) { order.push_back({Me(box), SortKey(box)}); });
    // Equal keys have no defined order; a stable sort keeps the instance order.
    std::stable_sort(order.begin(), order.end(), [](const Sorted& a, const Sorted& b) { return a.key < b.key; });
    FillSortTable(days, order);

    const bool week = geometry.days != 1;
    std::vector<EventBox> boxes;
    boxes.reserve(order.size());
    std::vector<const EventBox*> earlier;
    earlier.reserve(order.size());
    for (const Sorted& entry : order) {
        CInstance* instance = InstanceOf(entry.id);
        if (!instance) continue;
        boxes.push_back(ReadBox(instance, false));
        EventBox& box = boxes.back();
        if (week)
            LayoutWeekBox(box, fill, geometry);
        else
            LayoutDayBox(box, earlier, geometry);
        WriteBox(box, week);
        earlier.push_back(&box);
    }
    WriteFill(days, fill);
    RequestRedraw(kObjectDays);
    RequestRedraw(kObjectDaysTop);
    RequestRedraw(kObjectDaysBottom);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ob_day_process_drawing)

// Runs as the box; `placed` lists the boxes laid out so far in this pass,
// ending with this one, whose rows it reads from their bar records.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ob_day_event_process_single) {
    (void)other;
    DaysGeometry geometry;
    if (!self || !ReadGeometry(&geometry)) return result;
    const ZVRValue placed = Argument(argc, args, 0);
    std::vector<EventBox> others;
    for (int i = 0; i + 1 < Length(placed); ++i)
        if (CInstance* o = InstanceOf(Element(placed, i))) others.push_back(ReadBox(o, true));
    std::vector<const EventBox*> earlier;
    for (const EventBox& o : others) earlier.push_back(&o);
    EventBox box = ReadBox(self, false);
    LayoutDayBox(box, earlier, geometry);
    WriteBox(box, false);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ob_day_event_process_single)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_ob_day_event_process) {
    (void)other, (void)argc, (void)args;
    CInstance* days = FirstInstance(kObjectDays);
    DaysGeometry geometry;
    if (!self || !days || !ReadGeometry(&geometry)) return result;
    std::vector<int64_t> fill = ReadFill(days, geometry.days);
    EventBox box = ReadBox(self, false);
    LayoutWeekBox(box, fill, geometry);
    WriteBox(box, true);
    WriteFill(days, fill);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_ob_day_event_process)
