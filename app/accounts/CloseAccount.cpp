// Signing out of the account on this computer: everything the account owns
// is saved, and its data objects (the account-data holder and the calendar,
// course and student records) are destroyed so that another account can be
// loaded. The full sign-out also posts the upload queue at once and has the
// controller's upload tick run again in the next step; the light one only
// saves and leaves the uploads to the tick's own rhythm.
#include <chrono>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/sync/Uploads.h"

using namespace tovarin::rt;

namespace {

constexpr int kUploadAlarm = 2;
// How long signing out waits, at most, for the service's answer to a first
// upload under a credential before the account's other files go: they are
// posted before the account's folder may be deleted ("Forget Account").
constexpr std::chrono::milliseconds kSignOutUploadsWait{3000};

void DestroyAccountObjects(CInstance* self) {
    for (const int object : {kObjectPersistentEvents, kObjectCalendar, kObjectCourse, kObjectStudent})
        Call(g_Func_instance_destroy, {Num(object)}, self);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_close_account_now) {
    (void)other, (void)argc, (void)args;
    for (const ScriptFn save : {ktl_Script_sc_save_account, ktl_Script_sc_save_calendars, ktl_Script_sc_save_courses,
                                ktl_Script_sc_save_ccs, ktl_Script_sc_save_view, ktl_Script_sc_save_icals})
        RunScript(save, self);
    tovarin::sync::SendUploadsNow(FirstInstance(kObjectPersistent), kSignOutUploadsWait,
                                  tovarin::sync::UnansweredFirstPost::kSendTheRest);
    DestroyAccountObjects(self);
    if (CInstance* controller = FirstInstance(kObjectPersistent)) SetAlarm(controller, kUploadAlarm, 1);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_close_account_now)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_close_account) {
    (void)other, (void)argc, (void)args;
    for (const ScriptFn save :
         {ktl_Script_sc_save_calendars, ktl_Script_sc_save_courses, ktl_Script_sc_save_ccs, ktl_Script_sc_save_view})
        RunScript(save, self);
    DestroyAccountObjects(self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_close_account)
