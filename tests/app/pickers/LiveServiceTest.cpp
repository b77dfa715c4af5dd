// The question's actions against the real web service: publishing a
// course (added, then updated) and removing it from the library; deleting
// a student of a teacher, kept when the service removed the account and
// put back with its row and the students' file when it refused.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/pickers/CourseRoom.h"
#include "tests/app/pickers/LiveService.h"

namespace {

using namespace pickertest;
using tovarin::testing::ServerProcess;

constexpr double kPageEdit = 0, kPageImport = 2;

// Waits (a few seconds at most) until `count` library lists have been read;
// the first 27 characters of the last one read, or "" when fewer came.
std::string ListsRead(const HarnessFrames& frames, const ReplyRecorder& replies, size_t count) {
    for (int i = 0; i < 200; ++i) {
        std::vector<std::string> lists;
        for (const std::string& r : replies.Seen())
            if (r.rfind("LIBRARY:CONTENTS:", 0) == 0) lists.push_back(r);
        if (lists.size() >= count) return lists[count - 1].substr(0, 27);
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    return "";
}

TEST(LiveLibrary, APublicationIsAddedThenUpdatedAndItsRemovalStands) {
    ServerProcess server;
    LiveArea area(server);
    std::string first, second, removal;
    std::vector<std::string> ids, lists;
    std::vector<double> published;
    std::vector<bool> gridDropped;
    double statements = -1;
    std::string said;
    bool inLibrary = true;
    Harness_Run(kLive, [&](const HarnessFrames& frames) {
        ReplyRecorder replies;
        const CourseRoom r = OpenCourseRoom(frames, kPageEdit);
        Pointer pointer;
        // (Each publication's list reply is read too: the answers are
        // waited for by their own words.)
        const std::pair<std::string*, const char*> answers[] = {{&first, "LIBRARY:ADDED_TO"},
                                                                {&second, "LIBRARY:UPDATED"}};
        for (const auto& [answer, expected] : answers) {
            SetField(r.publish, "pressed", ZVRValue::Bool(true));
            pointer.ClickOn(Field(Question(""), "button_0"));
            *answer = replies.WaitFor(frames, expected);
            // The confirmation is read and closed; the table has dropped its
            // grid and asked for the list again.
            published.push_back(Count(kStatement));
            gridDropped.push_back(Number(Field(r.viewer, "ds_grid_library"), -2) == -1);
            lists.push_back(ListsRead(frames, replies, lists.size() + 1));
            ForEachWith(Num(kStatement), [](CInstance* w) { Call(g_Func_instance_destroy, {}, w); });
            frames(1);
        }
        // The table builds its grid from the list (standing in for its own build).
        FillLibrary(r.viewer);
        SetField(r.tabs, "selection", Num(kPageImport));
        pointer.ClickOn(Field(Question(""), "button_0"));
        removal = replies.WaitFor(frames, "LIBRARY:DELETED");
        frames(2);
        ids = LibraryIds(r.viewer);
        statements = Count(kStatement);
        if (statements > 0) {
            const ZVRValue s = Call(g_Func_instance_find, {Num(kStatement), Num(0)});
            said = TextOf(Field(s, "title")) + ": " + TextOf(Field(s, "text"));
        }
        inLibrary = Truthy(Field(Controller(), "is_in_library"));
    });
    UserDefaults_Reset();
    EXPECT_EQ(first, "LIBRARY:ADDED_TO");
    EXPECT_EQ(second, "LIBRARY:UPDATED");
    EXPECT_EQ(published, (std::vector<double>{1, 1}));
    EXPECT_EQ(gridDropped, (std::vector<bool>{true, true}));
    EXPECT_EQ(lists, (std::vector<std::string>{"LIBRARY:CONTENTS:{\"courses\"", "LIBRARY:CONTENTS:{\"courses\""}));
    EXPECT_EQ(removal, "LIBRARY:DELETED");
    EXPECT_EQ(ids, (std::vector<std::string>{"a.course", "b.course"}));
    // The removal is confirmed once.
    EXPECT_EQ(statements, 1);
    EXPECT_EQ(said, "Delete from library: The course has been successfully deleted.");
    EXPECT_FALSE(inLibrary);
    // The service's list no longer offers it.
    const std::string library = server.postFields("/php/library.php?", {{"action", "get_library"}});
    EXPECT_EQ(library.find("c1.course"), std::string::npos) << library;
}

constexpr const char* kTeacher = "teacher@example.org";
constexpr const char* kTeacherPassword = "secret12";

struct Student {
    std::string name, password;
};

// A student account the teacher makes; its name and first password.
Student CreateStudent(ServerProcess& server, const std::string& name) {
    const std::string reply =
        server.postFields("/php/students.php?", {{"action", "create_student"},
                                                 {"email", name},
                                                 {"teacher", kTeacher},
                                                 {"account", std::string(kTeacher) + "(" + kTeacherPassword + ")"},
                                                 {"welcome", "Welcome"},
                                                 {"student_no_email", "FALSE"}});
    const std::string done = "CREATE_STUDENT:DONE";
    EXPECT_EQ(reply.rfind(done, 0), 0u) << reply;
    const size_t bar = reply.find('|');
    return {reply.substr(done.size(), bar - done.size()), reply.substr(bar + 1)};
}

// The teacher's dashboard with the students' records and rows, as the
// sidebar lists them (the sidebar's own rebuild comes with its screen).
ZVRValue ListStudents(const std::vector<ZVRValue>& records) {
    const ZVRValue sidebar = Call(g_Func_instance_find, {Num(kSidebar), Num(0)});
    ZVRValue rows = Array({});
    for (size_t i = 0; i < records.size(); ++i)
        SetElement(rows, int(i), Array({Field(records[i], "name"), Num(0), records[i]}));
    SetField(sidebar, "list", rows);
    return sidebar;
}

ZVRValue StudentRecord(const Student& s, double colour) {
    const ZVRValue record = Make(kStudent, 0, 0, "la_9");
    SetField(record, "username", Text(s.name));
    SetField(record, "password", Text(s.password));
    SetField(record, "name", Text(s.name.substr(0, s.name.find('@'))));
    SetField(record, "color", Num(colour));
    return record;
}

struct Deletion {
    std::string reply, studentsFile, studentsFileAfter, statementTitle, statementText;
    double recordsAfterClick = -1, rowsAfterClick = -1, records = -1, statements = -1;
    bool restarted = false;
    std::vector<std::string> usernames;
    double colour = -1;
    std::string password;
};

// Deletes the first of two students, with its right password or a wrong one.
Deletion DeleteFirstStudent(bool rightPassword) {
    ServerProcess server;
    server.makeTeacher(kTeacher, kTeacherPassword);
    const Student one = CreateStudent(server, "one@example.org");
    const Student two = CreateStudent(server, "two@example.org");
    LiveArea area(server);
    const std::string passwordUsed = rightPassword ? one.password : "wrong-password";
    Deletion d;
    const std::string file = std::string(kTeacher) + "/ss.info";
    Harness_Run(kLive, [&](const HarnessFrames& frames) {
        ReplyRecorder replies;
        GotoRoom(frames, kRoomDashboard);
        SignIn(kTeacher, kTeacherPassword);
        const ZVRValue first = StudentRecord({one.name, passwordUsed}, 255);
        const ZVRValue second = StudentRecord(two, 65280);
        ListStudents({first, second});
        const ZVRValue q = Question("delete student");
        SetField(q, "selected_temp", Num(0));
        Pointer pointer;
        pointer.ClickOn(Field(q, "button_0"));
        d.recordsAfterClick = Count(kStudent);
        d.studentsFile = area.Read(file);
        const ZVRValue rebuilt = Call(g_Func_instance_find, {Num(kSidebar), Num(0)});
        // The room's instances are made anew (with the ids the room gives
        // them): what the old sidebar held is gone (the new one lists no
        // student until the dashboard's rows are built).
        d.restarted = Alive(rebuilt) && Length(Field(rebuilt, "list")) == 0;
        // The new dashboard lists the students left.
        d.rowsAfterClick = Length(Field(ListStudents({second}), "list"));
        d.reply = replies.WaitFor(frames, rightPassword ? "REMOVED:" : "ERROR:");
        frames(3);
        d.records = Count(kStudent);
        d.statements = Count(kStatement);
        if (d.statements > 0) {
            const ZVRValue s = Call(g_Func_instance_find, {Num(kStatement), Num(0)});
            d.statementTitle = TextOf(Field(s, "title"));
            d.statementText = TextOf(Field(s, "text"));
        }
        for (int i = 0; i < Count(kStudent); ++i) {
            const ZVRValue record = Call(g_Func_instance_find, {Num(kStudent), Num(i)});
            d.usernames.push_back(TextOf(Field(record, "username")));
            if (TextOf(Field(record, "username")) == one.name) {
                d.colour = FieldNumber(record, "color");
                d.password = TextOf(Field(record, "password"));
            }
        }
        d.studentsFileAfter = area.Read(file);
    });
    UserDefaults_Reset();
    return d;
}

size_t At(const std::string& text, const std::string& what) { return text.find(what); }

TEST(LiveStudents, ADeletedStudentLeavesTheListAndStaysGoneWhenTheServiceRemovedIt) {
    const Deletion d = DeleteFirstStudent(true);
    // At once: the record and its row are gone, the list is saved without
    // it and the dashboard is built anew.
    EXPECT_EQ(d.recordsAfterClick, 1);
    EXPECT_EQ(At(d.studentsFile, "one@example.org"), std::string::npos) << d.studentsFile;
    EXPECT_NE(At(d.studentsFile, "two@example.org"), std::string::npos) << d.studentsFile;
    EXPECT_TRUE(d.restarted);
    // The service names the removed account (in lower case).
    EXPECT_EQ(d.reply, "REMOVED:one@example.org");
    EXPECT_EQ(d.records, 1);
    EXPECT_EQ(d.statements, 0);
    EXPECT_EQ(d.studentsFileAfter, d.studentsFile);
}

TEST(LiveStudents, ARefusedDeletionBringsBackTheStudentItsRowAndTheFile) {
    const Deletion d = DeleteFirstStudent(false);
    EXPECT_EQ(d.recordsAfterClick, 1);
    EXPECT_EQ(d.reply, "ERROR:STUDENT");
    // The record again with its fields, its row first again in the saved list.
    EXPECT_EQ(d.records, 2);
    EXPECT_EQ(d.colour, 255);
    EXPECT_EQ(d.password, "wrong-password");
    const size_t one = At(d.studentsFileAfter, "one@example.org"), two = At(d.studentsFileAfter, "two@example.org");
    ASSERT_NE(one, std::string::npos) << d.studentsFileAfter;
    EXPECT_LT(one, two);
    // Shown once the dashboard has been built again.
    EXPECT_EQ(d.statements, 1);
    EXPECT_EQ(d.statementTitle, "Delete Student");
    EXPECT_EQ(d.statementText, "The student account could not be deleted. Please try again later.");
}

}  // namespace
