// Accounts marked for deletion: every folder at the top of the save area
// that the file index knows and that holds the marker "delete.info" is
// removed, its indexed files through the index and then the folder itself
// on disk, so nothing of a forgotten account stays behind. The folders are
// all listed before the first is removed, so a removal cannot disturb the
// listing.
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"

using namespace tovarin::rt;

namespace {

constexpr double kFolders = 16;
const char* const kMarkerFile = "delete.info";

bool ScriptTrue(ScriptFn script, CInstance* self, std::initializer_list<ZVRValue> args) {
    return Truthy(RunScript(script, self, args));
}

// A name that stands for one folder inside the save area (never the area itself).
bool OneFolder(const std::string& name) {
    return name != "." && name.find('/') == std::string::npos && tovarin::storage::StaysInside(name);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_clean_accounts) {
    (void)other, (void)argc, (void)args;
    std::vector<std::string> folders;
    for (std::string name = TextOf(RunScript(ktl_Script_sc_file_find_first, self, {Text(""), Num(kFolders)}));
         !name.empty(); name = TextOf(RunScript(ktl_Script_sc_file_find_next, self))) {
        if (ScriptTrue(ktl_Script_sc_directory_exists, self, {Text(name)})) folders.push_back(name);
    }
    const std::string slash = tovarin::storage::Slash();
    for (const std::string& folder : folders) {
        if (!ScriptTrue(ktl_Script_sc_file_exists, self, {Text(folder + slash + kMarkerFile)})) continue;
        RunScript(ktl_Script_sc_directory_destroy, self, {Text(folder)});
        if (OneFolder(folder)) Call(g_Func_directory_destroy, {Text(folder)}, self);
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_clean_accounts)
