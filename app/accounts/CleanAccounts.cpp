// Accounts marked for deletion: every folder at the top of the save area
// that the file index knows and that holds the marker "delete.info" is
// removed whole on disk (its indexed files, a "profile.png" written outside
// the index and any stray file, then the folder itself), and only then do
// its entries leave the index. A folder that cannot be removed all the way
// is reported, gets its marker back and keeps the index entries of the
// files still there, so the next clean-up tries again. The folders are all
// listed before the first is removed, so a removal cannot disturb the
// listing.
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"
#include "app/storage/StoredFiles.h"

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

// The index without the folder's entries whose files are gone (an entry
// that climbs back out of the folder is not the folder's and stays).
void DropFromIndex(CInstance* self, const std::string& folder) {
    const std::string prefix = folder + "/";
    std::vector<std::string> kept;
    for (const std::string& entry : tovarin::storage::IndexEntries()) {
        const bool inside = entry.compare(0, prefix.size(), prefix) == 0 && tovarin::storage::StaysInside(entry);
        if (!inside || Truthy(Call(g_Func_file_exists, {Text(entry)}, self))) kept.push_back(entry);
    }
    tovarin::storage::SetIndex(kept);
}

// A removal that stopped half way may have taken the marker with it.
void MarkAgain(CInstance* self, const std::string& marker) {
    const ZVRValue handle = RunScript(ktl_Script_sc_file_text_open_write, self, {Text(marker)});
    if (Number(handle, -1) != -1) Call(g_Func_file_text_close, {handle}, self);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_clean_accounts) {
    (void)other, (void)argc, (void)args;
    std::vector<std::string> folders;
    // Every name the folder search gives has an index entry inside it: a
    // folder for the index without testing it again (one walk of the index
    // a folder).
    for (std::string name = TextOf(RunScript(ktl_Script_sc_file_find_first, self, {Text(""), Num(kFolders)}));
         !name.empty(); name = TextOf(RunScript(ktl_Script_sc_file_find_next, self)))
        folders.push_back(name);
    const std::string slash = tovarin::storage::Slash();
    for (const std::string& folder : folders) {
        if (!OneFolder(folder)) continue;
        if (!ScriptTrue(ktl_Script_sc_file_exists, self, {Text(folder + slash + kMarkerFile)})) continue;
        Call(g_Func_directory_destroy, {Text(folder)}, self);
        if (Truthy(Call(g_Func_directory_exists, {Text(folder)}, self))) {
            MarkAgain(self, folder + slash + kMarkerFile);
            RunScript(ktl_Script_sc_corrupt, self, {Text("failed clean accounts event " + folder)});
        }
        DropFromIndex(self, folder);
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_clean_accounts)
