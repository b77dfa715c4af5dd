// The teacher's student accounts: `accounts` replaced by one row per
// top-level folder of the save area that belongs to a student the sidebar
// lists, in the file index's folder order, so that the teacher can open a
// student's account by its name. The teacher's own row is not kept.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr double kFolders = 16;
constexpr int kRowName = 0, kRowRecord = 2;

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_student_accounts_from_file) {
    (void)other, (void)argc, (void)args;
    std::vector<std::string> folders;
    // Every name the folder search gives has an index entry inside it: a
    // folder for the index without testing it again.
    for (std::string name = TextOf(RunScript(ktl_Script_sc_file_find_first, self, {Text(""), Num(kFolders)}));
         !name.empty(); name = TextOf(RunScript(ktl_Script_sc_file_find_next, self)))
        folders.push_back(name);
    const ZVRValue sidebar = Call(g_Func_instance_find, {Num(kObjectSidebar), Num(0)});
    const ZVRValue list = InstanceOf(sidebar) ? InstanceVariable(sidebar, "list") : ZVRValue{};
    ZVRValue accounts = Array({});
    for (const std::string& folder : folders) {
        for (int i = 0; i < Length(list); ++i) {
            const ZVRValue row = Element(list, i);
            const ZVRValue record = Element(row, kRowRecord);
            if (!InstanceOf(record) ||
                Number(BuiltinVariable("object_index"_held, InstanceOf(record)), -1) != kObjectStudent)
                continue;
            if (TextOf(InstanceVariable(record, "username")) != folder) continue;
            SetElement(accounts, Length(accounts),
                       Array({ZVRValue::Bool(false), Element(row, kRowName), ZVRValue::Bool(true), Text(folder),
                              InstanceVariable(record, "password"), ZVRValue::Bool(false)}));
            break;
        }
    }
    SetGlobal("accounts", accounts);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_student_accounts_from_file)
