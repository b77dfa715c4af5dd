// The course room (room 8) builds its first page as it begins: the view
// tabs make the Edit page's widgets and a course editor. Tests that make
// their own editor or widgets there take that page down first, so that
// scripts reaching every editor (or counting widgets) see only theirs.
#pragma once

#include "app/core/Calls.h"
#include "tests/app/harness/Harness.h"

namespace apptest {

// The page of the first view tabs torn down; its editor goes a step later
// and the scratch copy it left on the controller is dropped.
inline void TakeDownCoursePage(const HarnessFrames& frames) {
    using namespace tovarin::rt;
    constexpr int kViewPicker = 71, kPersistent = 54;
    CInstance* tabs = FirstInstance(kViewPicker);
    if (!tabs) return;
    const ZVRValue id = Me(tabs);
    SetInstanceVariable(id, "selection_was", InstanceVariable(id, "selection"));
    SetInstanceVariable(id, "selection", Num(-1));
    Call(g_Func_event_user, {Num(1)}, tabs);
    frames(2);
    if (CInstance* controller = FirstInstance(kPersistent))
        SetInstanceVariable(Me(controller), "load_course_from_temporary", ZVRValue::Bool(false));
}

}  // namespace apptest
