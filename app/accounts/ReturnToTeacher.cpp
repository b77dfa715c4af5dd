// A teacher working inside a student's account goes back to the teacher's
// own account without the login screen: the student's account is closed
// (saved and posted first), the account table is rebuilt from the folders
// with the teacher's row moved to row 0, and the controller loads that row
// in the next step, on the dashboard.
#include <string>

#include "app/accounts/AccountSelector.h"
#include "app/accounts/LoginScreen.h"
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;
using namespace tovarin::accounts;

namespace {

// The first row of `accounts` whose account name is `name`, or -1.
int RowOf(const std::string& name) {
    for (int i = 0; i < AccountRows(); ++i)
        if (TextOf(Element(Element(Global("accounts"_held), i), 3)) == name) return i;
    return -1;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_return_to_teacher) {
    (void)other, (void)argc, (void)args;
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (controller)
        SetInstanceVariable(Me(controller), "list_of_tasks_to_get_back_on_track_first_time", ZVRValue::Bool(true));
    RunScript(ktl_Script_sc_close_account_now, self);
    Call(g_Func_instance_destroy, {Num(kObjectDayCourseEvent)}, self);
    Call(g_Func_room_goto, {Num(kRoomDashboard)}, self);
    SetGlobal("accounts", Array({}));
    RunScript(ktl_Script_sc_load_accounts_from_file, self);
    const int teacher = RowOf(TextOf(Global("loaded_teacher_username"_held)));
    if (teacher > 0) SwapWithFirstAccount(teacher);
    SetGlobal("loaded_student_from_teacher", ZVRValue::Bool(false));
    SetGlobal("loaded_teacher_username", Text(""));
    if (controller) SetAlarm(controller, kReloadAlarm, 1);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_return_to_teacher)
