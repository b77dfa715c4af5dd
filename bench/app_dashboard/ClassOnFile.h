// What the dashboard benchmarks make alike: students' records shown in the
// sidebar, the index of the files written for them, and course files of
// graded assignments.
#pragma once

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "tests/app/harness/Harness.h"

namespace dashboardbench {

using namespace tovarin::rt;

// A shown student record of the object under the name (with its colour
// when `colour` is not negative); its row of the sidebar's list.
inline ZVRValue StudentRow(int object, const std::string& name, double colour = -1) {
    const ZVRValue record =
        Call(g_Func_instance_create_layer, {ZVRValue{0.0}, ZVRValue{0.0}, Text("la_9"), ZVRValue{double(object)}});
    SetInstanceVariable(record, "username", Text(name));
    SetInstanceVariable(record, "name", Text(name));
    if (colour >= 0) SetInstanceVariable(record, "color", ZVRValue{colour});
    SetInstanceVariable(record, "show", ZVRValue::Bool(true));
    return Array({Text(name), ZVRValue{0.0}, record});
}

// The files' paths made the game's file index.
inline void IndexFiles(const std::vector<std::string>& paths) {
    ZVRValue index = Array({});
    for (size_t k = 0; k < paths.size(); ++k) SetElement(index, int(k), Text(paths[k]));
    SetGlobal("list_of_files", index);
}

// The progress of a task list whose first task is done and second open, as
// the course files store it.
inline std::string DoneThenOpenProgress() {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    Call(g_Func_ds_list_add, {list, ZVRValue{1.0}});
    Call(g_Func_ds_list_add, {list, ZVRValue{0.0}});
    const std::string progress = TextOf(Call(g_Func_ds_list_write, {list}));
    Call(g_Func_ds_list_destroy, {list});
    return progress;
}

// A course file of `assignments` rows of the progress, every third one
// graded, due one a day from `daysBefore` days before `today`.
inline std::string GradedCourseText(int course, int assignments, double today, int daysBefore,
                                    const std::string& progress) {
    std::string content;
    for (int m = 0; m < assignments; ++m) {
        const int grade = m % 3 == 0 ? 60 + m % 40 : -1;
        content += (m ? "," : "") + std::string("\"") + std::to_string(m) + "\":[\"Assignment " + std::to_string(m) +
                   "\",\"\",60,0," + std::to_string(m % 5 ? 1 : 0) + ",\"" + progress + "\",0,0,0," +
                   std::to_string(grade) + ",\"\"," + std::to_string(today - daysBefore + m) + "]";
    }
    return "{\"settings\":{\"main\":[\"Course " + std::to_string(course) + "\"]},\"content\":{" + content + "}}";
}

}  // namespace dashboardbench
