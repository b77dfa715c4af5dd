#include "app/scheduler/KeptMonthChips.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/core/InstanceFields.h"
#include "app/month/MonthChip.h"
#include "app/scheduler/ReplanValues.h"
#include "runtime/world/Instance.h"

namespace tovarin::replan {
namespace {

constexpr int kObjectCourseDetails = 18;
constexpr int kAlarms = 12;

// Read on every chip of the month at each re-plan.
const rt::FieldName kChange("change"), kCourse("course"), kCourseItem("course_item"), kStartDate("start_date");

struct Kept {
    std::vector<double> ids;  // in the order they were made
    size_t next = 0;
};

Kept& Chips() {
    static Kept kept;
    return kept;
}

bool Busy(CInstance* chip, double id, double shown) {
    if (rt::FlagField(chip, kChange)) return true;
    for (int alarm = 0; alarm < kAlarms; ++alarm)
        if (chip->GetTimer(alarm) >= 0) return true;
    return id == shown;
}

// Destroys the kept chips from the next one on; none is taken after that.
void DestroyFromNext() {
    Kept& kept = Chips();
    const std::vector<double> left(kept.ids.begin() + std::ptrdiff_t(kept.next), kept.ids.end());
    kept.ids.resize(kept.next);
    for (double id : left)
        if (rt::InstanceOf(Num(id))) Call(g_Func_instance_destroy, {Num(id)});
}

}  // namespace

void KeepMonthChips() {
    Kept& kept = Chips();
    kept.ids.clear();
    kept.next = 0;
    CInstance* panel = rt::FirstInstance(kObjectCourseDetails);
    const double shown = panel ? Number(rt::FieldOf(panel, "active_event"), -1) : -1;
    struct Chip {
        double id;
        bool busy;
    };
    std::vector<Chip> chips;
    rt::ForEachWith(Num(kObjectMonthCourseEvent), [&](CInstance* chip) {
        const double id = rt::IdOf(chip);
        chips.push_back({id, Busy(chip, id, shown)});
    });
    // In the order they were made (ids only grow), which is the order the
    // new plan makes them in.
    std::sort(chips.begin(), chips.end(), [](const Chip& a, const Chip& b) { return a.id < b.id; });
    bool keeping = true;
    for (const Chip& chip : chips) {
        keeping = keeping && !chip.busy;
        if (keeping) ++kept.next;
        kept.ids.push_back(chip.id);
    }
    DestroyFromNext();
    kept.next = 0;
}

TakenChip TakeMonthChip(const ZVRValue& course, int row, double day, const ZVRValue& title) {
    Kept& kept = Chips();
    if (kept.next < kept.ids.size()) {
        CInstance* chip = rt::InstanceOf(Num(kept.ids[kept.next]));
        if (chip && rt::NumberField(chip, kCourse, NaN()) == Number(course, NaN()) &&
            rt::NumberField(chip, kCourseItem, NaN()) == row && rt::NumberField(chip, kStartDate, NaN()) == day) {
            ++kept.next;
            month::RenewChip(chip, course, row, day, title);
            return {rt::IdValue(chip), true};
        }
        DestroyFromNext();
    }
    return {Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kObjectMonthCourseEvent)}), false};
}

void DropKeptMonthChips() {
    DestroyFromNext();
    Chips() = Kept{};
}

}  // namespace tovarin::replan
