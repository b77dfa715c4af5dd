// Benchmark support: a course instance given what an account's save writes
// of it, its unique id ("course<index>") and a content list of assignment
// rows as Tovarin's course editor makes them. Header only: each benchmark
// program is its own folder.
#pragma once

#include <string>

#include "app/core/Calls.h"

namespace kt::bench {

inline void FillCourse(const ZVRValue& course, int index, int rows) {
    using namespace tovarin::rt;
    const auto num = [](double v) { return ZVRValue{v}; };
    SetInstanceVariable(course, "unique_id", Text("course" + std::to_string(index)));
    ZVRValue content = Array({});
    for (int r = 0; r < rows; ++r)
        SetElement(content, r,
                   Array({Text("Assignment " + std::to_string(r)), Text("Read the chapter and answer"), num(45),
                          num(46000 + r), num(1), Global("one_false_entry_ds_list_string"), num(-1), num(0), Text(""),
                          num(-1), Global("one_blank_entry_ds_list_string"), num(46000 + r / 2), num(540), num(585)}));
    SetInstanceVariable(course, "course_content", content);
}

}  // namespace kt::bench
