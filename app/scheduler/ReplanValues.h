// Small value helpers the re-planning routines share: numbers compared the
// way scripts compare them, instance fields by name, and the day lists.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/HeldFields.h"
#include "app/scheduler/PassNames.h"
#include "app/scheduler/SchedulerData.h"

namespace tovarin::replan {

using rt::Call;
using rt::Element;
using rt::Length;
using rt::Me;
using rt::Num;
using rt::Number;
using rt::Text;

constexpr double kEpsilon = 0.0001;

inline double NaN() { return std::numeric_limits<double>::quiet_NaN(); }
inline ZVRValue Bool(bool v) { return ZVRValue::Bool(v); }
// A value's number; not a number for anything else (so it compares with nothing).
inline double Real(const ZVRValue& v) { return Number(v, NaN()); }

// Comparisons with the scripts' tolerance; a value that is not a number
// takes no branch.
inline bool Eq(double a, double b) { return !std::isnan(a - b) && std::fabs(a - b) <= kEpsilon; }
inline bool Lt(double a, double b) { return !std::isnan(a - b) && a < b && !Eq(a, b); }
inline bool Le(double a, double b) { return !std::isnan(a - b) && (a < b || Eq(a, b)); }
inline bool Gt(double a, double b) { return Lt(b, a); }
inline bool Ge(double a, double b) { return Le(b, a); }

// A field of an instance given by its id; undefined when it is gone, and a
// write to a gone instance changes nothing.
inline ZVRValue Get(const ZVRValue& who, const char* name) {
    return rt::InstanceOf(who) ? rt::InstanceVariable(who, name) : ZVRValue{};
}
inline void Put(const ZVRValue& who, const char* name, const ZVRValue& value) {
    if (rt::InstanceOf(who)) rt::SetInstanceVariable(who, name, value);
}
// The same through a held name (PassNames.h), which keeps its found slot.
inline ZVRValue Get(const ZVRValue& who, const rt::FieldName& name) {
    return rt::InstanceOf(who) ? rt::InstanceVariable(who, name) : ZVRValue{};
}
inline void Put(const ZVRValue& who, const rt::FieldName& name, const ZVRValue& value) {
    if (rt::InstanceOf(who)) rt::SetInstanceVariable(who, name, value);
}
namespace names = scheduler::names;
// The first instance of an object, as an id (-4 when there is none).
inline ZVRValue First(int object) {
    CInstance* found = rt::FirstInstance(object);
    return found ? rt::BuiltinVariable("id", found) : Num(-4);
}
inline double CurrentRoom() { return Number(rt::BuiltinVariable("room"), -1); }
inline int ObjectOf(const ZVRValue& instance) {
    CInstance* target = rt::InstanceOf(instance);
    return target ? int(Number(rt::BuiltinVariable("object_index", target), -1)) : -1;
}

// The numbers of a ds list (a day's free intervals).
inline std::vector<double> ListNumbers(const ZVRValue& list) {
    std::vector<double> out;
    std::vector<int> others;
    if (scheduler::ListPlainNumbers(list, &out, &others)) {
        for (int i : others) out[size_t(i)] = Real(Call(g_Func_ds_list_find_value, {list, Num(i)}));
        return out;
    }
    if (!Number(Call(g_Func_ds_exists, {list, Num(2)}), 0)) return out;
    const int size = int(Number(Call(g_Func_ds_list_size, {list})));
    out.reserve(size_t(size > 0 ? size : 0));
    for (int i = 0; i < size; ++i) out.push_back(Real(Call(g_Func_ds_list_find_value, {list, Num(i)})));
    return out;
}
inline double FreeMinutes(const std::vector<double>& list) {
    double sum = 0;
    for (size_t k = 0; k + 1 < list.size(); k += 2) sum += list[k + 1] - list[k];
    return sum;
}

// An array of numbers as a script array.
inline ZVRValue NumberArray(const std::vector<double>& values) { return scheduler::NumbersArray(values); }
// Element i of an array as a number (not a number outside it).
// A plain number is read inline: the passes read every piece of every row.
inline double At(const ZVRValue& array, int i) {
    if (KIND_OF(&array) == KIND_ARRAY && array.pRefArray && i >= 0 && i < array.pRefArray->m_length) {
        const RValue& item = array.pRefArray->m_items[i];
        if (KIND_OF(&item) == KIND_NUMBER) return item.val;
    }
    return Real(scheduler::ElementIn(array, i));
}

// The courses in the sidebar's order: element 2 of each row of its list.
inline std::vector<ZVRValue> SidebarEntries() {
    std::vector<ZVRValue> out;
    const ZVRValue list = Get(First(kObjectSidebar), "list");
    for (int r = 0; r < Length(list); ++r) out.push_back(Element(Element(list, r), 2));
    return out;
}

}  // namespace tovarin::replan
