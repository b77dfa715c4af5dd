// The account's type read from its file, the account's export to a zip
// archive, and the import of an archive made by an outside zip writer: only
// the account's data files cross, the account keeps its name, password and
// type, and nothing is copied before the backup is whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/sync/SyncStamp.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/platform/dialogs/FileDialogs.h"
#include "shared/TextCipher.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/ArchivePanels.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using apptest::Script;
using tovarin::rt::Text;
using tovarin::rt::TextOf;
using Texts = std::vector<std::string>;

constexpr int kStatement = 73, kCourse = 20;

std::string Escaped(const std::string& text) { return tovarin::sync::SafeForServer(text); }

// An account file as the account writer stores it.
std::string AccountFile(bool picture, const std::string& display, bool teacher, const std::string& name,
                        const std::string& password, const std::string& proofOf = "") {
    const std::string proof = teacher ? Escaped(tovarin::shared::encipher(proofOf.empty() ? name : proofOf)) : "";
    return json{{"sync_time", {202600000001.0}},
                {"main", {picture, display, proof, Escaped(name), Escaped(tovarin::shared::encipher(password)), true}}}
        .dump();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

using apptest::g_choice;
using apptest::g_offered;
std::string Shell(const std::string& command) { return apptest::ShellOutput(command); }

// The entry names of an archive, as the outside reader lists them, sorted.
Texts Entries(const fs::path& archive) {
    Texts names = apptest::ZipEntries(archive);
    std::sort(names.begin(), names.end());
    return names;
}

// A scratch folder outside the save area, where the panels' files live.
struct Outside : apptest::ScratchFolder {
    Outside() : ScratchFolder("/tmp/tovarin-archive-XXXXXX") {}
};

// The panels record what they were offered as "filter|file name".
class Archives : public apptest::ArchivePanelsTest {
protected:
    Archives() : ArchivePanelsTest("|") {}

    // The signed-in account's folder with these files, all indexed.
    void Account(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
        std::string index = "list_of_files.txt\n";
        for (const auto& [file, text] : files) {
            area.Write(name + "/" + file, text);
            index += name + "/" + file + "\n";
        }
        area.Write("list_of_files.txt", index);
    }
    SaveArea area;
};

void SignIn(const std::string& display, bool student, const std::string& name) {
    using namespace tovarin::rt;
    SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text(display), ZVRValue::Bool(student), Text(name),
                                        Text("pw1234"), ZVRValue::Bool(true)})}));
}

// Runs frames until the room is the login room or the file stands (at most
// a few seconds of frames).
void FramesUntil(const HarnessFrames& frames, const std::function<bool()>& done) {
    for (int i = 0; i < 600 && !done(); ++i) frames(1);
}

double Room() { return tovarin::rt::Number(tovarin::rt::BuiltinVariable("room")); }

struct Shown {
    std::string title, text;
};
std::vector<Shown> Statements() {
    std::vector<Shown> shown;
    tovarin::rt::ForEachInstance(kStatement, [&](const ZVRValue& window) {
        shown.push_back({TextOf(tovarin::rt::InstanceVariable(window, "title")),
                         TextOf(tovarin::rt::InstanceVariable(window, "text"))});
    });
    return shown;
}

TEST_F(Archives, TheAccountTypeIsReadFromTheFoldersAccountFile) {
    struct Case {
        const char* name;
        std::string file;  // "" for no file
        const char* type;
    } const cases[] = {
        {"the name enciphered beside it", AccountFile(false, "T", true, "t_1@k.org", "pw"), "teacher"},
        {"another name enciphered", AccountFile(false, "T", true, "t_1@k.org", "pw", "t_2@k.org"), "student"},
        {"an empty proof", AccountFile(false, "S", false, "s@k.org", "pw"), "student"},
        {"no main list", R"({"sync_time":[1],"other":[1,2]})", ""},
        // A proof needs a name to prove: none is no teacher's file.
        {"a main list too short to hold the name", R"({"sync_time":[1],"main":[false,"X"]})", "student"},
        {"an empty name beside an empty proof", AccountFile(false, "X", false, "", "pw"), "student"},
        {"a name that is no text", R"({"sync_time":[1],"main":[false,"X",7,7,"pw",true]})", "student"},
        {"a first line that is no JSON", "account: t_1@k.org\n", ""},
        {"no file", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        if (!c.file.empty()) area.Write("unpacked/account.info", c.file);
        std::string type = "unset";
        Harness_Run(
            "{}", [&](const HarnessFrames&) { type = TextOf(Script(ktl_Script_sc_account_type, {Text("unpacked")})); });
        EXPECT_EQ(type, c.type);
    }
}

TEST_F(Archives, TheExportHoldsTheSixKindsUnderTheirBareNames) {
    Outside out;
    Account("eva@x.org", {{"account.info", AccountFile(false, "Eva Maria Lund", false, "eva@x.org", "pw1234")},
                          {"calendar.events", "{\"sync_time\":[1]}"},
                          {"math.course", "c"},
                          {"plan.ag", "g"},
                          {"profile.img", "i"},
                          {"g_x.ics", "BEGIN:VCALENDAR"},
                          {"profile.png", "raw"},
                          {"notes.txt", "t"},
                          {"old.zip", "z"},
                          // A name without "." is its own extension.
                          {"course", "bare"},
                          {"info", "bare"},
                          {"notes", "bare"}});
    g_choice = (out / "eva.zip").string();
    Harness_Run(R"({"clock": 1823601600000000})", [&](const HarnessFrames& frames) {
        SignIn("Eva Maria Lund", true, "eva@x.org");
        Script(ktl_Script_sc_zip_account);
        FramesUntil(frames, [&] { return !Entries(out / "eva.zip").empty(); });
    });
    EXPECT_EQ(g_offered, Texts{"Zip|*.zip|Tovarin_Oct_2027_Eva_Maria Lund"});
    EXPECT_EQ(Entries(out / "eva.zip"), (Texts{"account.info", "calendar.events", "course", "g_x.ics", "info",
                                               "math.course", "plan.ag", "profile.img"}));
    EXPECT_EQ(Shell("unzip -p '" + (out / "eva.zip").string() + "' math.course"), "c");
}

TEST_F(Archives, AnExportWithNothingToCarryOrNoChosenFileWritesNothing) {
    struct Case {
        const char* name;
        bool files;
        bool chosen;
        size_t offers;
    } const cases[] = {
        {"the panel cancelled", true, false, 1},
        {"nothing of the six kinds", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outside out;
        SaveArea area;
        std::string index = "list_of_files.txt\neva@x.org/notes.txt\n";
        area.Write("eva@x.org/notes.txt", "t");
        if (c.files) {
            area.Write("eva@x.org/math.course", "c");
            index += "eva@x.org/math.course\n";
        }
        area.Write("list_of_files.txt", index);
        g_offered.clear();
        g_choice = c.chosen ? (out / "eva.zip").string() : "";
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SignIn("Eva", true, "eva@x.org");
            Script(ktl_Script_sc_zip_account);
            frames(10);
        });
        EXPECT_EQ(g_offered.size(), c.offers);
        EXPECT_FALSE(fs::exists(out / "eva.zip"));
    }
}

// In a calendar view the calendars, courses, sidebar and view are saved
// first, so the archive holds what is on screen: the sidebar's file lists
// a course made in this session, which the older file on disk does not.
TEST_F(Archives, AnExportFromACalendarViewSavesItFirst) {
    using namespace tovarin::rt;
    Outside out;
    Account("eva@x.org", {{"account.info", AccountFile(false, "Eva", false, "eva@x.org", "pw1234")},
                          {"ccs.info", R"({"sync_time":[1],"order":[],"colors":[],"bars":[],"visible":[]})"}});
    g_choice = (out / "eva.zip").string();
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn("Eva", true, "eva@x.org");
        const ZVRValue course = apptest::Builtin("instance_create_layer", {Num(0), Num(0), Text("la_9"), Num(kCourse)});
        SetInstanceVariable(course, "course_name", Text("Maths"));
        SetInstanceVariable(course, "unique_id", Text("c-maths"));
        apptest::Builtin("room_goto", {Num(kRoomMonth)});
        frames(2);
        Script(ktl_Script_sc_zip_account);
        FramesUntil(frames, [&] { return !Entries(out / "eva.zip").empty(); });
    });
    EXPECT_EQ(Entries(out / "eva.zip"), (Texts{"account.info", "c-maths.course", "ccs.info", "view.info"}));
    const json sidebar = json::parse(Shell("unzip -p '" + (out / "eva.zip").string() + "' ccs.info"));
    EXPECT_EQ(sidebar["order"], json::parse(R"(["impactful", "neutral", "c-maths"])"));
}

// An archive made by the outside writer from these files (a name holding
// "zz/" is stored with "../" in its place, as a crafted archive would be).
fs::path MakeArchive(const Outside& out, const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path source = out / "source", archive = out / "import.zip";
    std::string names;
    for (const auto& [name, text] : files) {
        WriteFile(source / name, text);
        names += " '" + name + "'";
    }
    EXPECT_EQ(std::system(("cd '" + source.string() + "' && zip -q -X '" + archive.string() + "'" + names).c_str()), 0);
    std::string bytes = ReadFile(archive);
    for (size_t at = bytes.find("zz/"); at != std::string::npos; at = bytes.find("zz/", at))
        bytes.replace(at, 3, "../");
    WriteFile(archive, bytes);
    return archive;
}

struct ImportRun {
    double room = -1;
    std::vector<Shown> statements;
    // At the import's first file copy: whether the backup archive stood
    // whole (the outside reader tested it without an error).
    int copies = 0;
    bool backupWholeAtFirstCopy = false;
};

// While alive, `file_copy` first checks the backup archive at its first call.
class BackupCheck {
public:
    BackupCheck(std::string backup, ImportRun* run) {
        Backup() = std::move(backup);
        Run() = run;
        Original() = apptest::BuiltinRoutine("file_copy");
        Function_Replace("file_copy", Copy);
    }
    ~BackupCheck() { Function_Replace("file_copy", Original()); }
    BackupCheck(const BackupCheck&) = delete;
    BackupCheck& operator=(const BackupCheck&) = delete;

private:
    static BuiltinFn& Original() {
        static BuiltinFn original = nullptr;
        return original;
    }
    static std::string& Backup() {
        static std::string backup;
        return backup;
    }
    static ImportRun*& Run() {
        static ImportRun* run = nullptr;
        return run;
    }
    static void Copy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
        if (Run()->copies++ == 0)
            Run()->backupWholeAtFirstCopy =
                Shell("unzip -tq '" + Backup() + "' 2>&1").find("No errors") != std::string::npos;
        Original()(result, self, other, argc, args);
    }
};

// Runs the import of the archive into the signed-in account and the frames
// until it has ended (the login room, or a statement).
ImportRun Import(const fs::path& archive, const std::string& account, bool student, const SaveArea& area) {
    g_choice = archive.string();
    ImportRun run;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        BackupCheck check(area.Path("backup_" + account + ".zip"), &run);
        SignIn("Old Name", student, account);
        // Away from the login room, where a finished import ends.
        apptest::Builtin("room_goto", {tovarin::rt::Num(kRoomAbout)});
        frames(2);
        Script(ktl_Script_sc_unzip_account);
        FramesUntil(frames, [&] { return Room() == kRoomLogin || !Statements().empty(); });
        run.room = Room();
        run.statements = Statements();
    });
    return run;
}

TEST_F(Archives, AMatchingArchiveIsImportedAfterAWholeBackup) {
    Outside out;
    const std::string own = AccountFile(false, "Old Name", false, "s@k.org", "pw1234");
    const std::string oldCalendar = "{\"sync_time\":[1],\"events\":\"old\"}";
    Account("s@k.org", {{"account.info", own}, {"calendar.events", oldCalendar}, {"keep.course", "k"}});
    const fs::path archive =
        MakeArchive(out, {{"account.info", AccountFile(true, "New Name", false, "other@k.org", "stolen")},
                          {"calendar.events", "{\"sync_time\":[5],\"events\":\"new\"}"},
                          {"math.course", "plain"},
                          {"delete.info", ""},
                          {"notes.txt", "n"},
                          {"zz/x.info", "escape"}});
    const Texts crafted = Entries(archive);
    ASSERT_NE(std::find(crafted.begin(), crafted.end(), "../x.info"), crafted.end());
    const ImportRun run = Import(archive, "s@k.org", true, area);

    EXPECT_EQ(run.room, kRoomLogin);
    EXPECT_TRUE(run.statements.empty());
    EXPECT_GT(run.copies, 0);
    EXPECT_TRUE(run.backupWholeAtFirstCopy);
    // The backup holds the account as it was.
    const std::string backup = area.Path("backup_s@k.org.zip");
    EXPECT_EQ(Entries(backup), (Texts{"account.info", "calendar.events", "keep.course"}));
    EXPECT_EQ(Shell("unzip -p '" + backup + "' calendar.events"), oldCalendar);
    // The archive's files, with fresh stamps; the rest stays.
    const json calendar = json::parse(area.Read("s@k.org/calendar.events"));
    EXPECT_EQ(calendar["events"], "new");
    EXPECT_GT(calendar["sync_time"][0].get<double>(), 202600000000.0);
    EXPECT_EQ(area.Read("s@k.org/math.course"), "plain");
    EXPECT_EQ(area.Read("s@k.org/keep.course"), "k");
    // Markers, other kinds and names that climb out are never copied.
    EXPECT_FALSE(area.Has("s@k.org/delete.info"));
    EXPECT_FALSE(area.Has("s@k.org/notes.txt"));
    EXPECT_FALSE(area.Has("x.info"));
    EXPECT_FALSE(area.Has("s@k.org/x.info"));
    // The account keeps its name, password and type; the picture flag and
    // display name come from the archive.
    const json main = json::parse(area.Read("s@k.org/account.info"))["main"];
    const json before = json::parse(own)["main"];
    EXPECT_TRUE(main[0] == true || main[0] == 1) << main[0];
    EXPECT_EQ(main[1], "New Name");
    for (int k = 2; k <= 4; ++k) EXPECT_EQ(main[k], before[k]) << k;
    // Nothing is left in "temp".
    bool empty = true;
    if (fs::exists(area.Path("temp")))
        for (const auto& entry : fs::recursive_directory_iterator(area.Path("temp"))) empty = false, (void)entry;
    EXPECT_TRUE(empty);
}

TEST_F(Archives, AnArchiveOfAnotherTypeOrWithoutAnAccountFileIsRefused) {
    struct Case {
        const char* name;
        bool student;      // the signed-in account
        std::string file;  // the archive's account file, "" for none
        const char* text;
    } const cases[] = {
        {"a student archive into a teacher account", false, AccountFile(false, "S", false, "s@k.org", "pw"),
         "The account could not be imported because you are trying to import a student account"},
        {"a teacher archive into a student account", true, AccountFile(false, "T", true, "t@k.org", "pw"),
         "The account could not be imported because you are trying to import a teacher account"},
        {"no account file", true, "", "The account could not be imported for some unknown reason."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outside out;
        SaveArea area;
        const std::string calendar = "{\"sync_time\":[1]}";
        std::string index = "list_of_files.txt\nme@k.org/calendar.events\n";
        area.Write("me@k.org/calendar.events", calendar);
        area.Write("list_of_files.txt", index);
        std::vector<std::pair<std::string, std::string>> files = {{"calendar.events", "{\"sync_time\":[9]}"}};
        if (!c.file.empty()) files.push_back({"account.info", c.file});
        const ImportRun run = Import(MakeArchive(out, files), "me@k.org", c.student, area);
        ASSERT_EQ(run.statements.size(), 1u);
        EXPECT_EQ(run.statements[0].title, "Import account");
        EXPECT_EQ(run.statements[0].text, c.text);
        EXPECT_NE(run.room, kRoomLogin);
        EXPECT_FALSE(area.Has("backup_me@k.org.zip"));
        EXPECT_EQ(area.Read("me@k.org/calendar.events"), calendar);
    }
}

TEST_F(Archives, ABackupThatCannotBeWrittenStopsTheImport) {
    Outside out;
    const std::string calendar = "{\"sync_time\":[1],\"events\":\"old\"}";
    Account("s@k.org",
            {{"account.info", AccountFile(false, "Old", false, "s@k.org", "pw1234")}, {"calendar.events", calendar}});
    // A folder stands where the backup archive would go.
    fs::create_directories(area.Path("backup_s@k.org.zip"));
    const fs::path archive = MakeArchive(out, {{"account.info", AccountFile(true, "New", false, "s@k.org", "x")},
                                               {"calendar.events", "{\"sync_time\":[5],\"events\":\"new\"}"},
                                               {"math.course", "plain"}});
    const ImportRun run = Import(archive, "s@k.org", true, area);
    ASSERT_EQ(run.statements.size(), 1u);
    EXPECT_EQ(run.statements[0].title, "Import account");
    EXPECT_EQ(run.statements[0].text, "The account could not be imported because the backup could not be written.");
    EXPECT_NE(run.room, kRoomLogin);
    EXPECT_EQ(area.Read("s@k.org/calendar.events"), calendar);
    EXPECT_FALSE(area.Has("s@k.org/math.course"));
    EXPECT_EQ(run.copies, 0);
    EXPECT_EQ(json::parse(area.Read("s@k.org/account.info"))["main"][1], "Old");
}

}  // namespace

namespace {

// A damaged account file in the archive gives the account nothing of its
// own kinds: the picture flag and display name stay.
TEST_F(Archives, AnArchivesDamagedAccountFieldsAreNotTaken) {
    Outside out;
    const std::string own = AccountFile(true, "Own Name", false, "s@k.org", "pw1234");
    Account("s@k.org", {{"account.info", own}});
    const fs::path archive =
        MakeArchive(out, {{"account.info", R"({"sync_time":[1],"main":[[1,2],{"a":1},"","s@k.org","x",true]})"}});
    const ImportRun run = Import(archive, "s@k.org", true, area);
    EXPECT_EQ(run.room, kRoomLogin);
    const json main = json::parse(area.Read("s@k.org/account.info"))["main"];
    const json before = json::parse(own)["main"];
    EXPECT_TRUE(main[0] == true || main[0] == 1) << main[0];
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(main[k], before[k]) << k;
}

}  // namespace
