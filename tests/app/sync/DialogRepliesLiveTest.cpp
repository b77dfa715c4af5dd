// The student-creation, library and ready-made calendar replies against the
// real web service (tovarin-server on 127.0.0.1, a port of its own): a
// teacher's new student, the same student again and a post naming another
// teacher; a publication, its course's status as the course editor opens,
// a removed course, a course another account published; the calendar
// catalogue the Add Calendars window asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

#include "app/core/AppIndices.h"
#include "app/core/ServiceSettings.h"
#include "app/sync/SyncStamp.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/app/sync/ReplyTestSupport.h"
#include "tests/server/ServerProcess.h"

namespace {

using namespace replytest;
using tovarin::testing::ServerProcess;

// The one teacher account these tests create at the service. Student names are built from it by
// adding "#" and a short name.
const std::string kTeacher = "teach@school.org", kTeacherPassword = "tpw2026";

// Gives -1 when the room variable is not a number, which equals no real room.
double Room() { return tovarin::rt::Number(tovarin::rt::BuiltinVariable("room"), -1); }
double Students() { return tovarin::rt::Number(tovarin::rt::Call(g_Func_instance_number, {Num(kObjectStudent)})); }

// Sends through the program's own http_post_string, so the answer comes back by the route of any
// other reply and has to be waited for over frames. The access key is appended here, so a body
// must not carry one itself.
void Post(const std::string& path, const std::string& body) {
    tovarin::rt::Call(g_Func_http_post_string, {Text(tovarin::core::ServiceAddress() + path),
                                                Text(body + "&key=" + tovarin::core::ServiceAccessKey())});
}

// Replaces the whole account list with a single row. The name has to be the fourth entry and the
// password the fifth.
void SignedIn(const std::string& name, const std::string& password) {
    tovarin::rt::SetGlobal(
        "accounts", tovarin::rt::Array({tovarin::rt::Array({ZVRValue::Bool(false), Text("T"), ZVRValue::Bool(false),
                                                            Text(name), Text(password), ZVRValue::Bool(false)})}));
}

// Closes every statement window as its OK does (it ends itself).
void CloseStatements(const HarnessFrames& frames) {
    // instance_destroy runs with each window as the calling instance, so it ends that window and
    // not the caller. The frames afterwards let whatever the closing sets off, such as a room
    // change, take place before the test looks.
    tovarin::rt::ForEachWith(Num(kObjectWindowStatement),
                             [](CInstance* w) { tovarin::rt::Call(g_Func_instance_destroy, {}, w); });
    frames(2);
}

// The account field always names kTeacher while the teacher field is the caller's choice, which is
// how a post naming another teacher is made. The welcome text goes through SafeForServer because a
// plain "&" in it would end the field.
std::string CreateStudentBody(const std::string& student, const std::string& teacher) {
    return "action=create_student&email=" + student + "&teacher=" + teacher + "&account=" + kTeacher + "(" +
           kTeacherPassword + ")&welcome=" + tovarin::sync::SafeForServer("Hello & welcome") +
           "&student_no_email=FALSE";
}

// Makes three posts in one run: a new student, the same student again, and an unused name under
// another teacher. Everything of interest is copied out after each reply, because the statements
// are closed between the posts.
TEST(DialogRepliesLive, ATeachersNewStudentIsRecordedAndShownOnce) {
    ServerProcess server;
    // The posts carry this name and password for the service to verify, so the account has to
    // exist there before the first one.
    server.makeTeacher(kTeacher, kTeacherPassword);
    pickertest::LiveArea area(server);
    const std::string student = kTeacher + "#kim";
    std::string done, again, other, statement, idText;
    Texts afterAgain, afterOther;
    // The room values start out different from each other, so the comparison of the room before
    // and after the second post cannot pass if the run stops early.
    double students = -1, studentsAgain = -1, roomAfterDone = -1, roomAfterAgain = -1, roomBefore = -2;
    std::string record;
    Harness_Run(pickertest::kLive, [&](const HarnessFrames& frames) {
        pickertest::ReplyRecorder replies;
        SignedIn(kTeacher, kTeacherPassword);
        // Starts from a room other than the dashboard, so that being on the dashboard later shows
        // that closing the statement led there.
        tovarin::rt::Call(g_Func_room_goto, {Num(kRoomBlankDialog)});
        frames(2);
        Post("/php/students.php?", CreateStudentBody(student, kTeacher));
        done = replies.WaitFor(frames, "CREATE_STUDENT:");
        students = Students();
        const ZVRValue s = tovarin::rt::Call(g_Func_instance_find, {Num(kObjectStudent), Num(0)});
        record = TextOf(tovarin::rt::InstanceVariable(s, "name")) + "|" +
                 TextOf(tovarin::rt::InstanceVariable(s, "username")) + "|" +
                 TextOf(tovarin::rt::InstanceVariable(s, "password"));
        const Texts shown = Statements();
        statement = shown.empty() ? "" : shown.front();
        // Keeps the id_text of the last window visited, which is enough while a single statement
        // is open.
        tovarin::rt::ForEachInstance(kObjectWindowStatement, [&](const ZVRValue& w) {
            idText = TextOf(tovarin::rt::InstanceVariable(w, "id_text"));
        });
        CloseStatements(frames);
        roomAfterDone = Room();

        // Closing the first statement moved to the dashboard. Going back to the blank room lets
        // the second reply show that it causes no such move.
        tovarin::rt::Call(g_Func_room_goto, {Num(kRoomBlankDialog)});
        frames(2);
        roomBefore = Room();
        Post("/php/students.php?", CreateStudentBody(student, kTeacher));
        again = replies.WaitFor(frames, "CREATE_STUDENT:");
        afterAgain = Statements();
        studentsAgain = Students();
        CloseStatements(frames);
        roomAfterAgain = Room();

        // The name is new ("#kimx"), so this refusal can only come from the teacher field and not
        // from an existing account.
        Post("/php/students.php?", CreateStudentBody(student + "x", "other@school.org"));
        other = replies.WaitFor(frames, "CREATE_STUDENT:");
        afterOther = Statements();
    });
    const std::string prefix = "CREATE_STUDENT:DONE" + student + "|";
    // Stops the test on any other reply, since cutting the password out below needs the prefix to
    // be there.
    ASSERT_EQ(done.rfind(prefix, 0), 0u) << done;
    // The service makes up the password, so it cannot be written down here. It is whatever follows
    // the "|" and is then expected unchanged in the student record and in the statement.
    const std::string password = done.substr(prefix.size());
    ASSERT_FALSE(password.empty());
    EXPECT_EQ(students, 1);
    EXPECT_EQ(record, "kim|" + student + "|" + password);
    EXPECT_TRUE(area.Has(student + "/noaccess.txt"));
    // A "#" account's mail goes to its teacher.
    EXPECT_EQ(statement, "Create student account|An email has been sent with further instructions.\n\nEmail Address: " +
                             kTeacher + "\nPassword: " + password +
                             "\n\nTo set up their account click on the gear icon beside their name in the left panel "
                             "and press View/Edit.");
    EXPECT_EQ(idText, "new_student_created");
    EXPECT_EQ(roomAfterDone, kRoomDashboard);

    EXPECT_EQ(again, "CREATE_STUDENT:ALREADY_EXISTS");
    EXPECT_EQ(afterAgain, Texts{"Create student account|An account with that email address already exists."});
    EXPECT_EQ(studentsAgain, 1);
    EXPECT_EQ(roomAfterAgain, roomBefore);

    // Refused (a teacher field naming another account), with the service's reason shown.
    const std::string reason = "The teacher's account could not be verified. Please sign in again.";
    EXPECT_EQ(other, "CREATE_STUDENT:ERROR " + reason);
    EXPECT_EQ(afterOther, Texts{"Create student account|The account could not be created.\n\n" + reason});
}

// The id must end in ".course", whose 7 characters are cut off to build the second id:
// "46023.1.course" gives "46023.1.ag".
std::string PublishBody(const std::string& id, const std::string& owner) {
    return "action=upload_course_files&course_id=" + id + "&ag_id=" + id.substr(0, id.size() - 7) +
           ".ag&course_name=Bio&course_description=Cells&account=" + owner +
           "&course_content={\"main\":[]}&ag_content=";
}

bool InLibrary() { return tovarin::rt::Truthy(Field("is_in_library")); }

// Follows the library flag through one run: publishing sets it, the status reply on opening the
// course editor sets or clears it, and a refused publication leaves it false. The steps build on
// each other, so their order matters.
TEST(DialogRepliesLive, PublicationsAndTheCourseStatusSetTheLibraryFlag) {
    ServerProcess server;
    pickertest::LiveArea area(server);
    const std::string mine = "46023.1.course", theirs = "46023.2.course";
    // Another account published `theirs` first.
    ASSERT_EQ(
        server.post("/php/library.php?", PublishBody(theirs, "b@q.org") + "&key=" + tovarin::testing::accessKey()),
        "LIBRARY:ADDED_TO");
    std::string added, contents, statusTrue, statusFalse, denied;
    Texts addedShown, deniedShown;
    // Each flag starts as the opposite of what is expected of it, so a step that is never reached
    // fails its check.
    bool flagAfterAdded = false, flagTrue = false, flagFalse = true, gridGone = false, flagDenied = true;
    std::string raw;
    int statusPostsForNew = -1;
    Harness_Run(pickertest::kLive, [&](const HarnessFrames& frames) {
        pickertest::ReplyRecorder replies;
        SignedIn("a@q.org", "pw");
        tovarin::rt::Call(g_Func_room_goto, {Num(kRoomBlankDialog)});
        frames(2);
        const ZVRValue table = Create(kObjectDataViewer, "la_10");
        // The table gets a real grid, so that the reply to a publication has something to clear
        // away.
        const ZVRValue grid = tovarin::rt::Call(g_Func_ds_grid_create, {Num(6), Num(1)});
        tovarin::rt::SetInstanceVariable(table, "ds_grid_library", grid);

        Post("/php/library.php?", PublishBody(mine, "a@q.org"));
        added = replies.WaitFor(frames, "LIBRARY:");
        flagAfterAdded = InLibrary();
        addedShown = Statements();
        // The fallback of -2 keeps a value that is not a number from being taken for the -1 that
        // marks a cleared grid.
        gridGone = tovarin::rt::Number(tovarin::rt::InstanceVariable(table, "ds_grid_library"), -2) == -1;
        // The test does not ask for this list. The reply to the publication makes the program
        // request it again, and the answer fills the table's raw_content.
        contents = replies.WaitFor(frames, "LIBRARY:CONTENTS:");
        raw = TextOf(tovarin::rt::InstanceVariable(table, "raw_content"));
        CloseStatements(frames);

        // The course editor opens on the published course.
        const ZVRValue course = Create(kObjectCourse);
        // The course carries its id without the ending, while the library knows it as
        // "46023.1.course".
        tovarin::rt::SetInstanceVariable(course, "unique_id", Text("46023.1"));
        tovarin::rt::SetInstanceVariable(ControllerId(), "course_id", course);
        tovarin::rt::SetInstanceVariable(ControllerId(), "new_course", ZVRValue::Bool(false));
        // Entering the editor is what sends the status request; the test posts nothing itself.
        tovarin::rt::Call(g_Func_room_goto, {Num(kRoomCourseEditor)});
        frames(1);
        statusTrue = replies.WaitFor(frames, "LIBRARY:STATUS:");
        flagTrue = InLibrary();

        // Removed from the library meanwhile.
        tovarin::rt::Call(g_Func_room_goto, {Num(kRoomBlankDialog)});
        // The editor has to be left before it can be entered again, as only entering it asks for
        // the status.
        frames(2);
        EXPECT_EQ(server.postFields("/php/library.php?", {{"action", "delete_course"}, {"course_id", mine}}),
                  "LIBRARY:DELETED");
        // Set to true so that the coming FALSE reply has something to change.
        tovarin::rt::SetInstanceVariable(ControllerId(), "is_in_library", ZVRValue::Bool(true));
        tovarin::rt::Call(g_Func_room_goto, {Num(kRoomCourseEditor)});
        frames(1);
        statusFalse = replies.WaitFor(frames, "LIBRARY:STATUS:");
        flagFalse = InLibrary();

        // A new course asks for nothing.
        tovarin::rt::Call(g_Func_room_goto, {Num(kRoomBlankDialog)});
        frames(2);
        tovarin::rt::SetInstanceVariable(ControllerId(), "new_course", ZVRValue::Bool(true));
        // Replies recorded up to here include the earlier status answers, so the count below
        // starts after them.
        const size_t before = replies.Seen().size();
        tovarin::rt::Call(g_Func_room_goto, {Num(kRoomCourseEditor)});
        frames(1);
        // WaitFor gives an empty text when no matching reply arrives, which is the expected result
        // here.
        EXPECT_EQ(replies.WaitFor(frames, "LIBRARY:STATUS:"), "");
        // (A new course opens on the Import page, whose list request is answered meanwhile.)
        statusPostsForNew = 0;
        // Each comparison adds 0 or 1. Having started at -1 and been set to 0 just above, a final
        // 0 means the replies really were looked through.
        for (size_t i = before; i < replies.Seen().size(); ++i)
            statusPostsForNew += replies.Seen()[i].rfind("LIBRARY:STATUS:", 0) == 0;

        // The course another account published.
        Post("/php/library.php?", PublishBody(theirs, "a@q.org"));
        denied = replies.WaitFor(frames, "LIBRARY:DENIED");
        deniedShown = Statements();
        flagDenied = InLibrary();
    });
    EXPECT_EQ(added, "LIBRARY:ADDED_TO");
    EXPECT_TRUE(flagAfterAdded);
    EXPECT_EQ(addedShown, Texts{"Course published|Congratulations, your course has been successfully published for "
                                "others to use. Thank you for your contribution!"});
    EXPECT_TRUE(gridGone);
    EXPECT_EQ(contents.rfind("LIBRARY:CONTENTS:{\"courses\":[", 0), 0u) << contents;
    // "LIBRARY:CONTENTS:" is 17 characters long (8 and 9), and the table must hold everything
    // after it unchanged.
    EXPECT_EQ(raw, contents.substr(17));
    EXPECT_NE(raw.find("\"course_id\":\"46023.1.course\""), std::string::npos) << raw;
    EXPECT_EQ(statusTrue, "LIBRARY:STATUS:TRUE");
    EXPECT_TRUE(flagTrue);
    EXPECT_EQ(statusFalse, "LIBRARY:STATUS:FALSE");
    EXPECT_FALSE(flagFalse);
    EXPECT_EQ(statusPostsForNew, 0);
    EXPECT_EQ(denied, "LIBRARY:DENIED");
    EXPECT_EQ(deniedShown, Texts{"Course not published|The library did not accept this course."});
    EXPECT_FALSE(flagDenied);
}

// Gives the server a catalogue of one calendar and opens the Add Calendars room, which sends the
// request by itself. The catalogue's text must come back as written and end up in the window's
// table.
TEST(DialogRepliesLive, AddCalendarsListsTheReadyMadeCalendars) {
    // mkdtemp writes the folder's final name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/tovarin-calendars-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    // The stream is a temporary and closes at the end of this statement, so the catalogue is
    // complete on disk before the server starts.
    std::ofstream(folder / "catalogue.json")
        << R"({"calendars":[{"name":"Holidays","tags":"school","file":"holidays.ics"}]})";
    ServerProcess server({{"calendars_dir", folder.string()}});
    pickertest::LiveArea area(server);
    std::string reply, raw;
    Harness_Run(pickertest::kLive, [&](const HarnessFrames& frames) {
        pickertest::ReplyRecorder replies;
        SignedIn("a@q.org", "pw");
        tovarin::rt::Call(g_Func_room_goto, {Num(kRoomAddCalendars)});
        frames(1);
        reply = replies.WaitFor(frames, "CALENDARS:");
        raw = TextOf(tovarin::rt::InstanceVariable(First(kObjectDataViewer), "raw_content"));
    });
    std::filesystem::remove_all(folder);
    EXPECT_EQ(reply, R"(CALENDARS:{"calendars":[{"name":"Holidays","tags":"school","file":"holidays.ics"}]})");
    // "CALENDARS:" is 10 characters long, and the rest is stored as it came.
    EXPECT_EQ(raw, reply.substr(10));
}

}  // namespace
