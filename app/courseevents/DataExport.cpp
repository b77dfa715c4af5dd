// The data files export: the signed-in account's ".info", ".events",
// ".course", ".ag", ".img" and ".ics" files packed into one zip archive under
// their bare names, in the order of the file index, and saved where the user
// chooses. Nothing else starts it; it is a named script of the application.
//
// Invariants: only files directly in the account's folder that exist and
// whose extension (after the last ".", compared exactly) is one of the six
// are packed; a name without "." never matches. With none of them no panel
// is shown; a cancelled panel or a chosen path without the separator writes
// nothing. An account name that would leave its folder packs nothing.
#include <algorithm>
#include <iterator>
#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

constexpr const char* kZipFilter = "Zip|*.zip";
constexpr const char* kExtensions[] = {".info", ".events", ".course", ".ag", ".img", ".ics"};
constexpr double kNoArchive = -1;
constexpr int kDisplayName = 1, kAccountName = 3;

// A name is exported by the part from its last "." on; a name without "."
// has no extension at all, so "course" or "info" alone is never taken for
// a data file.
bool Exported(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = name.substr(dot);
    return std::find(std::begin(kExtensions), std::end(kExtensions), extension) != std::end(kExtensions);
}

// The display name with its first blank as "_", "_Tovarin_", the month's
// three letters, "_" and the year.
std::string ProposedName(CInstance* self) {
    const ZVRValue now = Call(g_Func_date_current_datetime, {}, self);
    const int month = int(Number(Call(g_Func_date_get_month, {now}, self)));
    const std::string year = TextOf(Call(g_Func_string, {Call(g_Func_date_get_year, {now}, self)}, self));
    std::string display = TextOf(AccountField(0, kDisplayName));
    const size_t blank = display.find(' ');
    if (blank != std::string::npos) display[blank] = '_';
    return display + "_Tovarin_" + TextOf(Element(Global("month_3"_held), month - 1)) + "_" + year;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_zip_course) {
    (void)other, (void)argc, (void)args;
    const ZVRValue account = AccountField(0, kAccountName);
    const std::string name = IsText(account) ? TextOf(account) : std::string();
    if (name.empty() || !StaysInside(name)) return result;
    const std::string folder = name + Slash();
    ZVRValue archive = Num(kNoArchive);
    bool added = false;
    for (std::string file = TextOf(RunScript(ktl_Script_sc_file_find_first, self, {Text(folder), Num(0)}));
         !file.empty(); file = TextOf(RunScript(ktl_Script_sc_file_find_next, self))) {
        if (!Exported(file) || !Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(folder + file)}))) continue;
        if (!added) archive = Call(g_Func_zip_create, {}, self), added = true;
        Call(g_Func_zip_add_file, {archive, Text(file), Text(folder + file)}, self);
    }
    if (!added) return result;
    const std::string path = TextOf(Call(g_Func_get_save_filename, {Text(kZipFilter), Text(ProposedName(self))}, self));
    if (!path.empty() && path.find(Slash()) != std::string::npos) Call(g_Func_zip_save, {archive, Text(path)}, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_zip_course)
