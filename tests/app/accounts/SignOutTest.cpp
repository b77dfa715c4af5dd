// Leaving an account on this computer: the two sign-outs (what each saves,
// posts and removes, and the upload tick), "Forget account" pressed in the
// selector with three account folders, a marked folder that cannot be
// removed, and the return from a student's account to the teacher's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/storage/StoredFiles.h"
#include "app/sync/SignInVerdicts.h"
#include "tests/app/accounts/SelectorTestSupport.h"
#include "tests/app/harness/SaveArea.h"

namespace {
namespace SignOutTestLocal {

using namespace selectortest;
using apptest::Script;
using tovarin::rt::Number;
using Texts = std::vector<std::string>;

constexpr const char* kRunQuiet = R"({"m_height": 16})";
const std::string kAnn = Row("Ann", "ann@q.org");

CInstance* Controller() { return tovarin::rt::FirstInstance(kObjectPersistent); }

Texts PostedFiles() {
    Texts out;
    for (const HarnessRequest& r : Harness_Requests()) {
        if (r.kind != "post") continue;
        const size_t at = r.body.find("url=");
        if (at != std::string::npos) out.push_back(r.body.substr(at + 4, r.body.find('&', at) - at - 4));
    }
    return out;
}

// Signs Ann in inside the days room: her account data holder with its
// calendars, a course and a student record.
void JustTaken() {
    tovarin::sync::NoteSignInAccepted(tovarin::rt::FirstInstance(kObjectPersistent), "ann@q.org(secret1)");
}

void SignInAnn(const HarnessFrames& frames, bool withData) {
    EnterDays("[" + kAnn + "]", frames);
    if (!withData) return;
    Script(ktl_Script_sc_load_account);
    // Loading the account shows its first view; the sidebar of the days
    // room is the one whose state is saved here.
    tovarin::rt::Call(g_Func_room_goto, {Num(kRoomDays)});
    frames(2);
    const ZVRValue course =
        apptest::Builtin("instance_create_layer", {Num(0), Num(0), Text("la_9"), Num(kObjectCourse)});
    tovarin::rt::SetInstanceVariable(course, "unique_id", Text("c1"));
    apptest::Builtin("instance_create_layer", {Num(0), Num(0), Text("la_9"), Num(kObjectStudent)});
    frames(1);
}

TEST(SignOut, EachSignOutSavesItsFilesAndRemovesTheAccountsObjects) {
    struct Case {
        const char* name;
        tovarin::rt::ScriptFn script;
        bool withData;
        Texts written, notWritten;
        bool posts;
        // Whether the service took the account's credential since the last
        // drain: if not, one file goes alone first and, its answer not coming
        // in time (none comes in this run), the others go after the wait: the
        // account's folder may be deleted next ("Forget Account").
        bool justTaken = true;
    } const cases[] = {
        {"full",
         ktl_Script_sc_close_account_now,
         true,
         {"account.info", "calendar.events", "c1.course", "ccs.info", "view.info", "icals.info"},
         {},
         true},
        {"full, with no calendars, courses or students",
         ktl_Script_sc_close_account_now,
         false,
         {"account.info", "ccs.info", "view.info", "icals.info"},
         {"calendar.events"},
         true},
        {"full, the credential not just taken and no answer in time",
         ktl_Script_sc_close_account_now,
         true,
         {"account.info", "calendar.events", "c1.course", "ccs.info", "view.info", "icals.info"},
         {},
         true,
         false},
        {"light",
         ktl_Script_sc_close_account,
         true,
         {"calendar.events", "c1.course", "ccs.info", "view.info"},
         {"account.info", "icals.info"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        Texts posted;
        int alarm = -99, alarmBefore = -99, postsNextStep = 0;
        Harness_Run(kRunQuiet, [&](const HarnessFrames& frames) {
            SignInAnn(frames, c.withData);
            if (c.withData) {
                ASSERT_EQ(Count(kObjectPersistentEvents), 1);
                ASSERT_GT(Count(kObjectCalendar), 0);
                ASSERT_EQ(Count(kObjectCourse), 1);
                ASSERT_EQ(Count(kObjectStudent), 1);
            }
            tovarin::rt::SetAlarm(Controller(), 2, 50);
            alarmBefore = tovarin::rt::Alarm(Controller(), 2);
            if (c.justTaken) JustTaken();
            Script(c.script);
            alarm = tovarin::rt::Alarm(Controller(), 2);
            posted = PostedFiles();
            for (const int object : {kObjectPersistentEvents, kObjectCalendar, kObjectCourse, kObjectStudent})
                EXPECT_EQ(Count(object), 0) << object;
            // What is queued now goes out with the next step's tick.
            area.Write("ann@q.org/later.info", "{}");
            tovarin::rt::SetInstanceVariable(tovarin::rt::Me(Controller()), "upload_array",
                                             tovarin::rt::Array({Text("ann@q.org(secret1)/later.info")}));
            const size_t after = Harness_Requests().size();
            JustTaken();
            frames(1);
            postsNextStep = int(Harness_Requests().size() - after);
        });
        for (const std::string& f : c.written) {
            EXPECT_TRUE(area.Has("ann@q.org/" + f)) << f;
            const bool sent = std::find(posted.begin(), posted.end(), "ann@q.org(secret1)/" + f) != posted.end();
            EXPECT_EQ(sent, c.posts) << f;
        }
        for (const std::string& f : c.notWritten) EXPECT_FALSE(area.Has("ann@q.org/" + f)) << f;
        if (!c.posts) {
            EXPECT_TRUE(posted.empty());
        }
        EXPECT_EQ(alarm, c.posts ? 1 : alarmBefore);
        EXPECT_EQ(postsNextStep, c.posts ? 1 : 0);
    }
}

// "Forget account" in the selector with three account folders: the
// signed-in one goes whole (its indexed files, a picture and a stray file
// outside the index), the other two stay as they were, and the login room
// lists two accounts.
TEST(SignOut, ForgetAccountRemovesTheSignedInFolderAndNothingElse) {
    SaveArea area;
    Texts index;
    int circles = -1;
    double room = -1;
    std::string bobBefore, cyBefore;
    Harness_Run(R"({"m_height": 16, "login": true})", [&](const HarnessFrames& frames) {
        SaveAccount(Row("Bo", "bo@q.org"));
        SaveAccount(Row("Cy", "cy@q.org"));
        SaveAccount(kAnn);
        bobBefore = area.Read("bo@q.org/account.info");
        cyBefore = area.Read("cy@q.org/account.info");
        area.Write("ann@q.org/profile.png", std::string(40000, '\x22'));
        area.Write("ann@q.org/stray.tmp", "left by hand");
        SignInAnn(frames, true);
        Input in;
        in.ClickHeader();
        in.ClickWidget(Widget("sign_out_id"));
        frames(2);
        index = tovarin::storage::IndexEntries();
        room = Room();
        if (CInstance* login = tovarin::rt::FirstInstance(kObjectLogin))
            circles = tovarin::rt::Length(tovarin::rt::FieldOf(login, "list"));
    });
    EXPECT_FALSE(area.Has("ann@q.org"));
    for (const std::string& entry : index) EXPECT_EQ(entry.rfind("ann@q.org/", 0), std::string::npos) << entry;
    EXPECT_NE(std::find(index.begin(), index.end(), "bo@q.org/account.info"), index.end());
    EXPECT_NE(std::find(index.begin(), index.end(), "cy@q.org/account.info"), index.end());
    EXPECT_EQ(area.Read("bo@q.org/account.info"), bobBefore);
    EXPECT_EQ(area.Read("cy@q.org/account.info"), cyBefore);
    EXPECT_EQ(room, 11);
    EXPECT_EQ(circles, 2);
}

// A marked folder that cannot be removed (a file in it that even the
// superuser may not delete) is reported and keeps its marker, and the index
// keeps what is still on disk, so the next clean-up tries again; an
// unmarked folder stays.
TEST(SignOut, AFolderThatCannotBeRemovedIsReportedAndStaysMarked) {
    SaveArea area;
    area.Write("ann@q.org/delete.info", "");
    area.Write("ann@q.org/account.info", "x");
    area.Write("ann@q.org/locked.bin", "x");
    area.Write("bo@q.org/account.info", "x");
    area.Write("list_of_files.txt",
               "list_of_files.txt\nann@q.org/delete.info\nann@q.org/account.info\nbo@q.org/account.info\n");
    // An immutable file: unlink fails with EPERM for every user.
    const int fd = open(area.Path("ann@q.org/locked.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    const bool locked =
        ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (!locked) {
        close(fd);
        GTEST_SKIP() << "this file system keeps no immutable files";
    }
    Texts messages, index;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
        apptest::BuiltinSpy shown("show_message");
        Script(ktl_Script_sc_clean_accounts);
        messages = shown.Calls();
        index = tovarin::storage::IndexEntries();
    });
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
    close(fd);
    EXPECT_EQ(messages, Texts{"The calendar data is corrupt: failed clean accounts event ann@q.org"});
    EXPECT_TRUE(area.Has("ann@q.org/delete.info"));
    EXPECT_TRUE(area.Has("ann@q.org/locked.bin"));
    EXPECT_EQ(index, (Texts{"list_of_files.txt", "ann@q.org/delete.info", "bo@q.org/account.info"}));
    EXPECT_TRUE(area.Has("bo@q.org/account.info"));
}

const std::string kTeacher = Row("Tess", "t@q.org", false);

// Accounts saved in the order B, C, T, D (the folders are read in the
// index's order); a student's account open on the teacher's behalf.
void FourAccounts(const HarnessFrames& frames, const std::string& teacherName) {
    SaveAccount(Row("B", "b@q.org"));
    SaveAccount(Row("C", "c@q.org"));
    SaveAccount(kTeacher);
    SaveAccount(Row("D", "d@q.org"));
    EnterDays("[" + Row("C", "c@q.org") + "]", frames);
    tovarin::rt::SetGlobal("loaded_student_from_teacher", ZVRValue::Bool(true));
    tovarin::rt::SetGlobal("loaded_teacher_username", Text(teacherName));
}

Texts AccountNames() {
    Texts out;
    for (int i = 0; i < tovarin::rt::Length(tovarin::rt::Global("accounts")); ++i)
        out.push_back(TextOf(AccountCell(i, 3)));
    return out;
}

TEST(ReturnToTeacher, TheTeachersRowComesFirstAndReloadsInTheNextStep) {
    struct Case {
        const char* name;
        const char* teacher;
        Texts order;
    } const cases[] = {
        {"the teacher's folder third", "t@q.org", {"t@q.org", "c@q.org", "b@q.org", "d@q.org"}},
        {"no folder of the teacher", "gone@q.org", {"b@q.org", "c@q.org", "t@q.org", "d@q.org"}},
        {"no teacher name", "", {"b@q.org", "c@q.org", "t@q.org", "d@q.org"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        Harness_Run(R"({"m_height": 16})", [&](const HarnessFrames& frames) {
            FourAccounts(frames, c.teacher);
            tovarin::rt::SetInstanceVariable(tovarin::rt::Me(Controller()),
                                             "list_of_tasks_to_get_back_on_track_first_time", ZVRValue::Bool(false));
            for (int i = 0; i < 2; ++i)
                apptest::Builtin("instance_create_layer", {Num(0), Num(0), Text("la_9"), Num(kObjectDayCourseEvent)});
            ASSERT_EQ(Count(kObjectDayCourseEvent), 2);
            Script(ktl_Script_sc_return_to_teacher);
            EXPECT_EQ(AccountNames(), c.order);
            EXPECT_FALSE(tovarin::rt::Truthy(tovarin::rt::Global("loaded_student_from_teacher")));
            EXPECT_EQ(TextOf(tovarin::rt::Global("loaded_teacher_username")), "");
            EXPECT_EQ(Count(kObjectDayCourseEvent), 0);
            EXPECT_EQ(Count(kObjectPersistentEvents), 0);
            EXPECT_EQ(tovarin::rt::Alarm(Controller(), 11), 1);
            EXPECT_TRUE(tovarin::rt::FlagField(Controller(), "list_of_tasks_to_get_back_on_track_first_time"));
            // The student's last state is on disk before the table is rebuilt.
            EXPECT_TRUE(area.Has("c@q.org/view.info"));
            frames(2);
            if (c.order[0] == "t@q.org") {  // the teacher's account loads, on the dashboard
                EXPECT_EQ(Room(), 9);
                EXPECT_EQ(Count(kObjectPersistentEvents), 1);
                EXPECT_EQ(TextOf(AccountCell(0, 3)), "t@q.org");
            }
        });
    }
}

}  // namespace SignOutTestLocal
}  // namespace
