#include "app/scheduler/KeptMonthChips.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/InstanceFields.h"
#include "app/core/OwnCells.h"
#include "app/month/MonthChip.h"
#include "app/scheduler/ReplanValues.h"
#include "runtime/world/Instance.h"

namespace tovarin::replan {
namespace {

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

// FlagField(chip, name), a number or boolean of the chip's own read in place.
bool Flag(CInstance* chip, const rt::FieldName& name) {
    if (const RValue* own = rt::OwnFieldInLine(chip, name);
        own && (KIND_OF(own) == KIND_NUMBER || KIND_OF(own) == KIND_BOOL))
        return own->val > 0.5;
    return rt::FlagField(chip, name);
}

bool Busy(CInstance* chip, double id, double shown) {
    if (Flag(chip, kChange)) return true;
    // The chip's alarm table read in place.
    static_assert(std::extent_v<decltype(CInstance::i_timer)> == size_t(kAlarms));
    for (const int32_t steps : chip->i_timer)
        if (steps >= 0) return true;
    return id == shown;
}

// Whether the chip's `course` reads, as a number, what `course` does: the
// very value (a reference to the course, as the re-plan writes it) is the
// same number unless that number is NaN, which equals nothing.
bool SameCourse(CInstance* chip, const ZVRValue& course) {
    const double number = Number(course, NaN());
    // (Only kinds read as numbers give one, from their kind and payload alone.)
    if (const RValue* own = rt::OwnFieldInLine(chip, kCourse);
        own && own->kind == course.kind && own->v64 == course.v64 && number == number)
        return true;
    return rt::NumberField(chip, kCourse, NaN()) == number;
}

// Whether the chip's own variable reads `value` as a number.
bool IsNumber(CInstance* chip, const rt::FieldName& name, double value) {
    if (const RValue* own = rt::OwnFieldInLine(chip, name); own && KIND_OF(own) == KIND_NUMBER)
        return own->val == value;
    return rt::NumberField(chip, name, NaN()) == value;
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
    CInstance* panel = rt::FirstInstance(kObjectCourseEventDetails);
    const double shown = panel ? Number(rt::FieldOf(panel, "active_event"_held), -1) : -1;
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
        if (chip && SameCourse(chip, course) && IsNumber(chip, kCourseItem, row) && IsNumber(chip, kStartDate, day)) {
            ++kept.next;
            // A chip that shows what it showed is left alone: renewing it
            // would free its surface and have it painted anew for nothing.
            if (!month::ChipAlreadyRenewed(chip, course, row, day, title))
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
