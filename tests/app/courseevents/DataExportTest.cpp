// The data files export in a running Tovarin: the archive the user saves
// holds the account folder's files of the six data kinds under their bare
// names in the file index's order, checked with the outside zip reader;
// nothing to pack shows no panel, and a cancelled panel or a path without
// the separator writes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "runtime/platform/dialogs/FileDialogs.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/ArchivePanels.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

namespace fs = std::filesystem;
using namespace tovarin::rt;
using apptest::Script;
using Texts = std::vector<std::string>;

constexpr const char* kAccount = "bo@x.org";
// 2027-07-15 12:00 UTC.
constexpr const char* kJuly2027 = R"({"clock": 1815652800000000, "tz": "UTC0"})";

using apptest::g_choice;
using apptest::g_offered;
std::string Shell(const std::string& command) { return apptest::ShellOutput(command); }

// The archive's entry names in the order they are stored.
Texts Entries(const fs::path& archive) { return apptest::ZipEntries(archive); }

struct Outside : apptest::ScratchFolder {
    Outside() : ScratchFolder("/tmp/tovarin-export-XXXXXX") {}
};

// The save panel records what it was offered as "filter file name".
class DataExport : public apptest::ArchivePanelsTest {
protected:
    DataExport() : ArchivePanelsTest(" ") {}

    // The account's folder: these files, entered in the index in this order
    // (`unindexed` lie on disk only, `missing` are indexed but not on disk).
    void Account(const Texts& indexed, const Texts& unindexed = {}, const Texts& missing = {}) {
        std::string index = "list_of_files.txt\n";
        for (const std::string& file : indexed) {
            area.Write(std::string(kAccount) + "/" + file, "content of " + file);
            index += std::string(kAccount) + "/" + file + "\n";
        }
        for (const std::string& file : unindexed) area.Write(std::string(kAccount) + "/" + file, "x");
        for (const std::string& file : missing) index += std::string(kAccount) + "/" + file + "\n";
        area.Write("list_of_files.txt", index);
    }

    // Runs the export for the display name and waits for the archive.
    void Export(const std::string& display, const fs::path& expected) {
        Harness_Run(kJuly2027, [&](const HarnessFrames& frames) {
            SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text(display), ZVRValue::Bool(false),
                                                Text(kAccount), Text("pw"), ZVRValue::Bool(true)})}));
            Script(ktl_Script_sc_zip_course);
            for (int i = 0; i < 300 && !fs::exists(expected); ++i) frames(1);
            frames(5);
        });
    }
    SaveArea area;
};

TEST_F(DataExport, TheArchiveHoldsTheSixKindsAsBareNamesInIndexOrder) {
    Outside out;
    Account({"preferences.info", "math.course", "home.events", "notes.txt", "math.ag", "course", "profile.img",
             "g_1.ics", "info", "photo.png", "ccs.info", "backup.Course"},
            {"loose.course"}, {"gone.events"});
    g_choice = (out / "mine.zip").string();
    Export("Bo Chen Lin", out / "mine.zip");
    EXPECT_EQ(g_offered, Texts{"Zip|*.zip Bo_Chen Lin_Tovarin_Jul_2027"});
    EXPECT_EQ(Entries(out / "mine.zip"), (Texts{"preferences.info", "math.course", "home.events", "math.ag",
                                                "profile.img", "g_1.ics", "ccs.info"}));
    EXPECT_NE(Shell("unzip -t '" + (out / "mine.zip").string() + "' 2>&1").find("No errors detected"),
              std::string::npos);
    EXPECT_EQ(Shell("unzip -p '" + (out / "mine.zip").string() + "' math.ag"), "content of math.ag");
}

TEST_F(DataExport, NothingToPackOrNoUsablePathWritesNothing) {
    struct Case {
        const char* what;
        Texts files;
        std::string choice;  // "" cancels; relative paths hold no "/"
        size_t panels;
    } const cases[] = {
        {"no file of the six kinds", {"notes.txt", "course", "picture.png"}, "<outside>", 0},
        {"the panel cancelled", {"math.course"}, "", 1},
        {"a path without the separator", {"math.course"}, "mine.zip", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveArea fresh;
        Outside out;
        g_offered.clear();
        std::string index = "list_of_files.txt\n";
        for (const std::string& file : c.files) {
            fresh.Write(std::string(kAccount) + "/" + file, "x");
            index += std::string(kAccount) + "/" + file + "\n";
        }
        fresh.Write("list_of_files.txt", index);
        g_choice = c.choice == "<outside>" ? (out / "never.zip").string() : c.choice;
        Harness_Run(kJuly2027, [&](const HarnessFrames& frames) {
            SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text("Bo"), ZVRValue::Bool(false),
                                                Text(kAccount), Text("pw"), ZVRValue::Bool(true)})}));
            Script(ktl_Script_sc_zip_course);
            frames(10);
        });
        EXPECT_EQ(g_offered.size(), c.panels);
        EXPECT_FALSE(fs::exists(out / "never.zip"));
        EXPECT_FALSE(fresh.Has("mine.zip"));
        EXPECT_FALSE(fresh.Has(std::string(kAccount) + "/mine.zip"));
    }
}

}  // namespace
