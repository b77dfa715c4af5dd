/*
 * Builds one static table that pairs the text name of each code entry with its C++ function, and
 * hands it to the runtime. The table is put together at compile time from a handwritten start and
 * macro lists, so names and functions come from the same tokens. One function writes the table and
 * its length into the runtime's record at start-up; the other returns the same array and length to
 * callers that want to inspect it.
 */
#include "app/core/TovarinApp.h"

#include <iterator>

#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/ScreenHooks.h"
#include "app/core/Scripts.h"
#include "app/sidebar/SidebarEvents.h"

namespace {

// Holds a lone null because a C++ array can't have zero elements; the variable counts set below
// are 0 to match.
CompiledVarRef* g_Vars[] = {nullptr};

// The comma sits inside the macro so that the lists can follow one another in the initialiser
// without separators.
#define TOVARIN_EVENT_ENTRY(name) {#name, name, nullptr},
// For routines whose table text is given separately from the C++ function's name.
#define TOVARIN_NAMED_ENTRY(name, text) {text, name, nullptr},
// Each script takes two neighbouring slots: sc_due_date_clamp would give
// ktl_Script_sc_due_date_clamp, then ktl_GlobalScript_sc_due_date_clamp. One script added to the
// list therefore moves all later entries by two indices.
#define TOVARIN_SCRIPT_ENTRIES(name) \
    {"ktl_Script_" #name, ktl_Script_##name, nullptr}, {"ktl_GlobalScript_" #name, ktl_GlobalScript_##name, nullptr},

// In the order of the description's "code" list.
CompiledCodeEntry g_Code[] = {{"ktl_Object_ob_globals_Create_0", ktl_Object_ob_globals_Create_0, nullptr},
                              {"ktl_Object_ob_persistent_Create_0", ktl_Object_ob_persistent_Create_0, nullptr},
                              {"ktl_Object_ob_persistent_Other_62", ktl_Object_ob_persistent_Other_62, nullptr},
                              {"ktl_Object_ob_persistent_KeyPress_122", ktl_Object_ob_persistent_KeyPress_122, nullptr},
                              {"ktl_Room_rm_start_Create", ktl_Room_rm_start_Create, nullptr},
                              {"ktl_Object_ob_calendar_Create_0", ktl_Object_ob_calendar_Create_0, nullptr},
                              {"ktl_Object_ob_persistent_Destroy_0", ktl_Object_ob_persistent_Destroy_0, nullptr},
                              {"ktl_Object_ob_persistent_Other_2", ktl_Object_ob_persistent_Other_2, nullptr},
                              {"ktl_Object_ob_persistent_Other_3", ktl_Object_ob_persistent_Other_3, nullptr},
                              {"ktl_Object_ob_persistent_Other_4", ktl_Object_ob_persistent_Other_4, nullptr},
                              {"ktl_Object_ob_persistent_Other_5", ktl_Object_ob_persistent_Other_5, nullptr},
                              {"ktl_Object_ob_persistent_Other_21", ktl_Object_ob_persistent_Other_21, nullptr},
                              {"ktl_Object_ob_persistent_Other_25", ktl_Object_ob_persistent_Other_25, nullptr},
                              {"ktl_Object_ob_persistent_Alarm_0", ktl_Object_ob_persistent_Alarm_0, nullptr},
                              {"ktl_Object_ob_persistent_Alarm_1", ktl_Object_ob_persistent_Alarm_1, nullptr},
                              {"ktl_Object_ob_persistent_Alarm_2", ktl_Object_ob_persistent_Alarm_2, nullptr},
                              {"ktl_Object_ob_persistent_Alarm_3", ktl_Object_ob_persistent_Alarm_3, nullptr},
                              {"ktl_Object_ob_persistent_Alarm_9", ktl_Object_ob_persistent_Alarm_9, nullptr},
                              {"ktl_Object_ob_persistent_Alarm_10", ktl_Object_ob_persistent_Alarm_10, nullptr},
                              {"ktl_Object_ob_persistent_Alarm_11", ktl_Object_ob_persistent_Alarm_11, nullptr},
                              TOVARIN_EVENTS(TOVARIN_EVENT_ENTRY) TOVARIN_NAMED_ROUTINES(TOVARIN_NAMED_ENTRY)
                                  TOVARIN_SCRIPTS(TOVARIN_SCRIPT_ENTRIES)
                                      TOVARIN_EVENTS_AFTER_SCRIPTS(TOVARIN_EVENT_ENTRY)};

#undef TOVARIN_SCRIPT_ENTRIES
#undef TOVARIN_EVENT_ENTRY
#undef TOVARIN_NAMED_ENTRY

}  // namespace

// main passes this to Runner_Main as a callback. `vars` must not be null, and the table pointers
// stored in it stay valid for the whole run because the arrays are static.
void Tovarin_InitLLVM(SLLVMVars* vars) {
    // The screens' layouts and the re-planning's passes, before any event runs.
    tovarin::core::InstallScreenHooks();
    vars->pWAD = nullptr;
    vars->nWADFileLength = 0;
    vars->nGlobalVariables = 0;
    vars->nInstanceVariables = 0;
    // Counted from the expanded array, so a longer macro list needs no change here.
    vars->nZVCode = int32_t(std::size(g_Code));
    vars->ppVars = g_Vars;
    vars->ppFuncs = Tovarin_BuiltinRefs();
    vars->pKTLFuncs = g_Code;
    vars->ppStackTrace = nullptr;
}

// `count` is written without a null check; the caller must not free the returned array.
const CompiledCodeEntry* Tovarin_CodeTable(int* count) {
    *count = int(std::size(g_Code));
    return g_Code;
}
