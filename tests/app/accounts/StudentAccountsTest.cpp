// The teacher's students: the records rebuilt from the copies on disk when
// no network is reachable (once per student), the request sent when one is,
// and the account rows of the students whose folders are on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/sync/SyncStamp.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/Reachable.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using apptest::Script;
using tovarin::rt::Array;
using tovarin::rt::Num;
using tovarin::rt::Text;
using tovarin::rt::TextOf;
using Texts = std::vector<std::string>;

using apptest::Reachable;

ZVRValue TeacherRow() {
    return Array(
        {ZVRValue::Bool(true), Text("T"), ZVRValue::Bool(false), Text("t@q.org"), Text("tpw"), ZVRValue::Bool(true)});
}

// The comparable part of a student instance. The defaulted equality compares colours as exact
// doubles, which holds for whole numbers such as 65280.
struct Record {
    std::string username, name, password;
    double color;
    bool operator==(const Record&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Record& r) {
    return out << r.username << "/" << r.name << "/" << r.password << "/" << r.color;
}

// Copies the live student instances into plain values, so the result can still be compared after
// the run has ended. Call it inside Harness_Run, while the instances exist.
std::vector<Record> Records() {
    std::vector<Record> out;
    tovarin::rt::ForEachInstance(kObjectStudent, [&](const ZVRValue& s) {
        const auto f = [&](const char* n) { return tovarin::rt::InstanceVariable(s, n); };
        out.push_back(
            {TextOf(f("username")), TextOf(f("name")), TextOf(f("password")), tovarin::rt::Number(f("color"))});
    });
    // The order in which instances are visited is not part of what is tested. Expected lists must
    // therefore be written in username order, whatever their order in ss.info.
    std::sort(out.begin(), out.end(), [](const Record& a, const Record& b) { return a.username < b.username; });
    return out;
}

// Builds an account.info whose fifth "main" field is the password, enciphered and then escaped.
// The other fields are fillers: the name "x" and account "n" must not turn up in a record, whose
// name and username come from ss.info. It calls a script, so it is usable only inside Harness_Run.
std::string AccountInfo(const std::string& password) {
    const std::string enciphered = TextOf(Script(ktl_Script_sc_encipher, {Text(password)}));
    return "{\"sync_time\":[1],\"main\":[1,\"x\",\"\",\"n\",\"" + tovarin::sync::SafeForServer(enciphered) +
           "\",\"1\"]}";
}

TEST(StudentDownloads, WithoutANetworkTheRecordsComeFromTheCopiesOnDisk) {
    SaveArea area;
    Reachable offline(false);
    area.Write("t@q.org/ss.info",
               "{\"sync_time\":[1],\"order\":[\"a@q.org\",\"b_c@q.org\",\"t@q.org#lu\"],"
               "\"name\":[\"Ann\",\"Bo QwErTy[AND] Co\",\"\"],\"colors\":[255,65280,16711680],\"visible\":[1,1,1]}");
    std::vector<Record> first, second;
    // Starts at a value the script is not expected to leave, so that the 0 checked below must have
    // been read during the run.
    double fully = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        area.Write("a@q.org/account.info", AccountInfo("p=1&x"));
        area.Write("b_c@q.org/account.info", AccountInfo("bee"));
        tovarin::rt::SetGlobal("accounts", Array({TeacherRow()}));
        // A value other than 0 beforehand makes the final 0 the work of the script.
        tovarin::rt::Set(tovarin::rt::FirstInstance(kObjectPersistent), "downloaded_fully", Num(3));
        CInstance* controller = tovarin::rt::FirstInstance(kObjectPersistent);
        tovarin::rt::RunScript(ktl_Script_sc_download_dashboard, controller);
        first = Records();
        fully =
            tovarin::rt::Number(tovarin::rt::InstanceVariable(
                                    tovarin::rt::Me(tovarin::rt::FirstInstance(kObjectPersistent)), "downloaded_fully"),
                                -1);
        // Runs again with the first run's records still alive; a script that created without
        // looking for existing records would leave six here, not three.
        tovarin::rt::RunScript(ktl_Script_sc_download_dashboard, controller);
        second = Records();
    });
    const std::vector<Record> expected = {
        {"a@q.org", "Ann", "p=1&x", 255}, {"b_c@q.org", "Bo & Co", "bee", 65280}, {"t@q.org#lu", "lu", "", 16711680}};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);  // one record per student
    EXPECT_EQ(fully, 0);          // the phase was ended
}

// A student's password as the account file's own writer stores it (escaped
// for the cipher, enciphered, escaped for the service) comes back whole:
// a backslash or a letter beyond ASCII included.
TEST(StudentDownloads, AStudentsPasswordIsReadAsItsAccountFileStoresIt) {
    SaveArea area;
    Reachable offline(false);
    // Each password strains another step: the backslash the escaping for the cipher, the two-byte
    // UTF-8 letters the cipher's handling of text, and "&" and "=" the escaping for the service.
    const std::vector<std::string> passwords = {"plain1", "back\\slash", "p\u00e4ssw\u00f6rt", "a&b=c"};
    std::string order, names;
    for (size_t i = 0; i < passwords.size(); ++i) {
        order += std::string(i ? "," : "") + "\"s" + std::to_string(i) + "@q.org\"";
        names += std::string(i ? "," : "") + "\"S" + std::to_string(i) + "\"";
    }
    area.Write("t@q.org/ss.info", "{\"sync_time\":[1],\"order\":[" + order + "],\"name\":[" + names + "]}");
    std::vector<Record> records;
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (size_t i = 0; i < passwords.size(); ++i) {
            // One student at a time is the only row of "accounts" while the save script runs, so
            // each turn writes that student's own account file.
            tovarin::rt::SetGlobal(
                "accounts",
                Array({Array({ZVRValue::Bool(false), Text("S" + std::to_string(i)), ZVRValue::Bool(true),
                              Text("s" + std::to_string(i) + "@q.org"), Text(passwords[i]), ZVRValue::Bool(true)})}));
            Script(ktl_Script_sc_save_account);
        }
        // The download works for the account in "accounts", so the teacher has to replace the last
        // student before it starts.
        tovarin::rt::SetGlobal("accounts", Array({TeacherRow()}));
        tovarin::rt::RunScript(ktl_Script_sc_download_dashboard, tovarin::rt::FirstInstance(kObjectPersistent));
        records = Records();
    });
    // Stops the test on a wrong count, since the loop below indexes records by password number.
    // That pairing relies on the username order equalling the number order, which holds for s0 to
    // s9; an "s10" would sort before "s2".
    ASSERT_EQ(records.size(), passwords.size());
    for (size_t i = 0; i < passwords.size(); ++i) EXPECT_EQ(records[i].password, passwords[i]) << records[i];
}

// Lists shorter than "order" (a damaged file) give the later students no
// name "undefined" and no colour that is no colour: the record's own
// defaults stand, the name taken from the account name.
TEST(StudentDownloads, AStudentMissingFromTheShorterListsKeepsTheDefaults) {
    SaveArea area;
    Reachable offline(false);
    // Each student lacks something different: index 0 has both values, index 1 no name and a
    // colour that is text, index 2 neither. The last two must get the colour 0.
    area.Write("t@q.org/ss.info",
               "{\"sync_time\":[1],\"order\":[\"a@q.org\",\"t@q.org#lu\",\"b@q.org\"],\"name\":[\"Ann\"],"
               "\"colors\":[255,\"red\"]}");
    std::vector<Record> records;
    // Set to 0 only once the run gets that far, so a run that stopped early cannot pass as having
    // no bad colours.
    int colourless = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        tovarin::rt::SetGlobal("accounts", Array({TeacherRow()}));
        tovarin::rt::RunScript(ktl_Script_sc_download_dashboard, tovarin::rt::FirstInstance(kObjectPersistent));
        records = Records();
        colourless = 0;
        tovarin::rt::ForEachInstance(kObjectStudent, [&](const ZVRValue& s) {
            // Looks at the kind of the stored value itself, because Record keeps only a double and
            // would not show that a text or an undefined value was left in the instance.
            const ZVRValue colour = tovarin::rt::InstanceVariable(s, "color");
            colourless += KIND_OF(&colour) != KIND_NUMBER;
        });
    });
    const std::vector<Record> expected = {
        {"a@q.org", "Ann", "", 255}, {"b@q.org", "b@q.org", "", 0}, {"t@q.org#lu", "lu", "", 0}};
    EXPECT_EQ(records, expected);
    EXPECT_EQ(colourless, 0);
}

// An "order", "name" or "colors" that is no list (a number there would
// name some live list of the teacher's) lists no students or gives them
// the defaults, as a missing one does.
TEST(StudentDownloads, MembersThatAreNoListsAreTakenAsMissing) {
    // One ss.info text and the records it must give. LIVE in the text stands for the number of a
    // list that exists during the run.
    struct Case {
        const char* file;
        std::vector<Record> records;
    };
    const std::vector<Case> cases = {
        {R"({"order":"a@q.org"})", {}},
        {R"({"order":LIVE})", {}},
        {R"({"order":{"0":"a@q.org"}})", {}},
        {R"({"order":["a@q.org"],"name":LIVE,"colors":LIVE})", {{"a@q.org", "a@q.org", "", 0}}},
        {R"({"order":["a@q.org"],"name":"Ann","colors":255})", {{"a@q.org", "a@q.org", "", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SaveArea area;
        Reachable offline(false);
        std::vector<Record> records;
        bool rebuilt = false;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue unrelated = apptest::Builtin("ds_list_create", {});
            apptest::Builtin("ds_list_add", {unrelated, Text("x@q.org")});
            std::string file = c.file;
            // Replaces every LIVE, two of them in the fourth case. The loop ends because the
            // digits put in never contain the word again.
            for (size_t at; (at = file.find("LIVE")) != std::string::npos;)
                file.replace(at, 4, std::to_string(int(tovarin::rt::Number(unrelated))));
            area.Write("t@q.org/ss.info", file);
            tovarin::rt::SetGlobal("accounts", Array({TeacherRow()}));
            // Caught here only so that every case reports.
            try {
                tovarin::rt::RunScript(ktl_Script_sc_download_dashboard, tovarin::rt::FirstInstance(kObjectPersistent));
                rebuilt = true;
            } catch (const std::exception&) {
            }
            // Read even after an exception, so that a failing case also shows which records it
            // left.
            records = Records();
        });
        EXPECT_TRUE(rebuilt);
        EXPECT_EQ(records, c.records);
    }
}

TEST(StudentDownloads, WithANetworkOnlyTheRequestIsSent) {
    SaveArea area;
    Reachable online(true);
    Texts bodies;
    // Not 0, so that the 0 expected at the end has to come from the count taken in the run.
    size_t records = 99;
    Harness_Run("{}", [&](const HarnessFrames&) {
        tovarin::rt::SetGlobal("accounts", Array({TeacherRow()}));
        Script(ktl_Script_sc_download_dashboard);
        for (const HarnessRequest& r : Harness_Requests())
            if (r.url == "http://127.0.0.1:9/php/students.php?") bodies.push_back(r.body);
        records = Records().size();
    });
    // Compares the whole list, so a missing request and a second one to the same address both
    // fail.
    EXPECT_EQ(bodies, Texts{"action=download_student_files&account=t@q.org(tpw)&key=" +
                            std::string(tovarin::shared::kServiceAccessKey)});
    EXPECT_EQ(records, 0u);
}

// Folders T, C, D in index order, the sidebar listing D, C and a student E
// without a folder: rows for C and D, in folder order.
TEST(StudentAccounts, RowsFollowTheFoldersOfListedStudents) {
    SaveArea area;
    std::vector<Texts> rows;
    Harness_Run("{}", [&](const HarnessFrames&) {
        tovarin::rt::SetGlobal("accounts", Array({TeacherRow()}));
        // The folders are the parts before the slash; the first entry has none. The teacher's own
        // folder is listed too and must give no row.
        tovarin::rt::SetGlobal("list_of_files", Array({Text("list_of_files.txt"), Text("t@q.org/account.info"),
                                                       Text("c@q.org/m.course"), Text("d@q.org/n.course")}));
        // Creates a student instance with just the two variables the expected rows take from it;
        // the display name comes from the sidebar entry instead.
        const auto student = [](const char* username, const char* password) {
            const ZVRValue s =
                tovarin::rt::Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_9"), Num(kObjectStudent)});
            tovarin::rt::SetInstanceVariable(s, "username", Text(username));
            tovarin::rt::SetInstanceVariable(s, "password", Text(password));
            return s;
        };
        const ZVRValue sidebar =
            tovarin::rt::Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_9"), Num(kObjectSidebar)});
        const ZVRValue calendar =
            tovarin::rt::Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_9"), Num(kObjectCalendar)});
        // Each entry is a label, a number and an instance. The calendar entry is there because the
        // list also holds things that are not students, which must be passed over.
        tovarin::rt::SetInstanceVariable(sidebar, "list",
                                         Array({Array({Text("My calendar"), Num(0), calendar}),
                                                Array({Text("Dee"), Num(0), student("d@q.org", "dp")}),
                                                Array({Text("Cee"), Num(0), student("c@q.org", "cp")}),
                                                Array({Text("Eve"), Num(0), student("e@q.org", "ep")})}));
        Script(ktl_Script_sc_load_student_accounts_from_file);
        const ZVRValue accounts = tovarin::rt::Global("accounts");
        for (int i = 0; i < tovarin::rt::Length(accounts); ++i) {
            Texts row;
            // Turns all six fields into text so that numbers, flags and names compare alike. Field
            // 2 must read "1", the student flag that is false in the teacher's row.
            for (int f = 0; f < 6; ++f)
                row.push_back(TextOf(
                    tovarin::rt::Call(g_Func_string, {tovarin::rt::Element(tovarin::rt::Element(accounts, i), f)})));
            rows.push_back(row);
        }
    });
    // Cee comes first although the sidebar lists Dee first, and the teacher's row is gone from
    // "accounts". Eve has no folder and so no row.
    EXPECT_EQ(rows,
              (std::vector<Texts>{{"0", "Cee", "1", "c@q.org", "cp", "0"}, {"0", "Dee", "1", "d@q.org", "dp", "0"}}));
}

}  // namespace
