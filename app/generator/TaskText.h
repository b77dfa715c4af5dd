// The generator's task texts: a previewed assignment keeps its tasks in one
// text, each task introduced by the separator (so the text starts with it).
// A course row keeps them as two written ds_lists of the same length, the
// task texts and one done flag per task.
//
// Invariant: the parts written into a course row are the non-empty texts
// between separators, in order; an empty part (before the first separator,
// or between two) is no task.
#pragma once

#include <string>

#include "app/core/Calls.h"

namespace tovarin::generator {

// What introduces each task in a previewed assignment's task text.
inline constexpr const char* kTaskSeparator = "GsQsKv[OKXC]";

// Adds the non-empty parts of the text between separators to the ds_list.
inline void AddTaskParts(const ZVRValue& list, const std::string& text) {
    const std::string separator = kTaskSeparator;
    size_t at = 0;
    for (;;) {
        const size_t next = text.find(separator, at);
        const std::string part = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!part.empty()) rt::Call(g_Func_ds_list_add, {list, rt::Text(part)});
        if (next == std::string::npos) return;
        at = next + separator.size();
    }
}

// The written task list and the written list of as many false flags.
struct TaskLists {
    ZVRValue tasks, progress;
};

// Writes the ds_list's tasks, then turns every entry to false, writes the
// flags and leaves the list empty.
inline TaskLists WriteTaskLists(const ZVRValue& list) {
    TaskLists out;
    out.tasks = rt::Call(g_Func_ds_list_write, {list});
    const int count = int(rt::Number(rt::Call(g_Func_ds_list_size, {list})));
    for (int t = 0; t < count; ++t) rt::Call(g_Func_ds_list_set, {list, rt::Num(t), ZVRValue::Bool(false)});
    out.progress = rt::Call(g_Func_ds_list_write, {list});
    rt::Call(g_Func_ds_list_clear, {list});
    return out;
}

}  // namespace tovarin::generator
