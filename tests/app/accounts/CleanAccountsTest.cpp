// The clean-up of accounts marked for deletion: every folder the file index
// lists at the top of the save area and that holds "delete.info" goes, its
// indexed files and whatever else lies in it on disk; unmarked folders,
// folders the index does not list, and anything outside the save area stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Scripts.h"
#include "app/storage/StoredFiles.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using Paths = std::vector<std::string>;

TEST(CleanAccounts, MarkedFoldersTheIndexListsAreRemovedWhole) {
    struct Case {
        const char* name;
        Paths files;    // on disk, each indexed unless listed in `hidden`
        Paths hidden;   // on disk but not in the index
        Paths gone;     // expected removed from disk
        Paths indexed;  // the index afterwards
        // Entered into the index once the start has run: it leaves out the
        // entries that name no file of the save area.
        Paths enteredLater = {};
    } const cases[] = {
        {"one of three marked",
         {"ann@x.org/account.info", "ann@x.org/delete.info", "bob@x.org/account.info", "cy@x.org/account.info"},
         {"ann@x.org/profile.png"},
         {"ann@x.org"},
         {"list_of_files.txt", "bob@x.org/account.info", "cy@x.org/account.info"}},
        {"two marked",
         {"ann@x.org/account.info", "ann@x.org/delete.info", "bob@x.org/delete.info", "bob@x.org/b.course"},
         {},
         {"ann@x.org", "bob@x.org"},
         {"list_of_files.txt"}},
        {"none marked",
         {"ann@x.org/account.info", "bob@x.org/account.info"},
         {},
         {},
         {"list_of_files.txt", "ann@x.org/account.info", "bob@x.org/account.info"}},
        {"a marked folder the index does not list",
         {"ann@x.org/account.info"},
         {"bob@x.org/delete.info", "bob@x.org/account.info"},
         {},
         {"list_of_files.txt", "ann@x.org/account.info"}},
        {"an index entry leading out of the save area",
         {"../outside/delete.info", "../outside/keep.txt"},
         {},
         {},
         {"list_of_files.txt", "../outside/delete.info", "../outside/keep.txt"},
         {"../outside/delete.info", "../outside/keep.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        std::string index = "list_of_files.txt\n";
        for (const std::string& f : c.files) {
            area.Write(f, "x");
            index += f + "\n";
        }
        for (const std::string& f : c.hidden) area.Write(f, "x");
        area.Write("list_of_files.txt", index);
        Paths after;
        Harness_Run("{}", [&](const HarnessFrames&) {
            for (const std::string& f : c.enteredLater) tovarin::storage::AddToIndex(f);
            apptest::Script(ktl_Script_sc_clean_accounts);
            after = tovarin::storage::IndexEntries();
        });
        EXPECT_EQ(after, c.indexed);
        for (const std::string& f : c.files) {
            const std::string folder = f.substr(0, f.rfind('/'));
            const bool removed = std::find(c.gone.begin(), c.gone.end(), folder) != c.gone.end();
            EXPECT_EQ(area.Has(f), !removed) << f;
            EXPECT_EQ(area.Has(folder), !removed) << folder;
        }
        for (const std::string& f : c.hidden) {
            const std::string folder = f.substr(0, f.rfind('/'));
            const bool removed = std::find(c.gone.begin(), c.gone.end(), folder) != c.gone.end();
            EXPECT_EQ(area.Has(f), !removed) << f;
        }
    }
}

}  // namespace
