// Sharing against the real web service (tovarin-server on 127.0.0.1, a port
// of its own): a teacher made with the service's admin command creates a
// student, pushes a course to the student, and later pushes a grade; the
// upload tick sends each file, the service answers "UPLOADED:" with its
// name, and the service's copies, read with the student's credential, are
// the files the teacher's application wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/courseeditor/EditorScene.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/server/ServerProcess.h"

namespace {

using namespace editortest;
using nlohmann::json;
using tovarin::testing::ServerProcess;

constexpr int kStudent = 62;
constexpr int kTickSteps = 90;
const std::string kTeacher = "teach@school.org", kTeacherPassword = "tpw2026", kPupil = "ida@school.org";

// The new student's password, from "CREATE_STUDENT:DONE" + name + "|" + password.
std::string CreateStudent(ServerProcess& server) {
    const std::string reply =
        server.postFields("/php/students.php?", {{"action", "create_student"},
                                                 {"account", kTeacher + "(" + kTeacherPassword + ")"},
                                                 {"teacher", kTeacher},
                                                 {"email", kPupil},
                                                 {"welcome", "Welcome"}});
    const std::string done = "CREATE_STUDENT:DONE" + kPupil + "|";
    EXPECT_EQ(reply.substr(0, done.size()), done) << reply;
    return reply.size() > done.size() ? reply.substr(done.size()) : "";
}

std::string Stored(ServerProcess& server, const std::string& account, const std::string& name) {
    const auto reply = server.get("/php/hidden/accounts/" + account + "/" + name);
    return reply && reply->status == 200 ? reply->body : "<none>";
}

// Runs frames until the controller's upload tick has sent the queue.
void Drain(const HarnessFrames& frames) {
    for (int i = 0; i <= kTickSteps && Length(Field(Controller(), "upload_array")) > 0; ++i) frames(1);
}

TEST(SharingLive, APushedCourseAndALaterGradeReachTheStudentsCopiesOnTheService) {
    ServerProcess server;
    server.makeTeacher(kTeacher, kTeacherPassword);
    const std::string password = CreateStudent(server);
    ASSERT_FALSE(password.empty());
    const std::string student = kPupil + "(" + password + ")";
    pickertest::LiveArea area(server);
    const std::string generator = R"({"sync_time":[1],"sizes":[1,20,false]})";
    area.Write(kTeacher + "/c1.ag", generator);

    std::vector<std::string> replies, queued, seen;
    std::string falses;
    const std::string run = R"({"http": "live", "globals": {"sync_id": "7", "accounts": [[false, "Tea", false, ")" +
                            kTeacher + R"(", ")" + kTeacherPassword + R"(", true]]}})";
    Harness_Run(run, [&](const HarnessFrames& frames) {
        pickertest::ReplyRecorder recorder;
        const ZVRValue s = Make(kStudent, "la_9");
        Put(s, "username", Text(kPupil));
        Put(s, "password", Text(password));
        const ZVRValue three = ListText({Text("read"), Text("draw"), Text("write")});
        const ZVRValue rows =
            Rows({Array({Text("Lab 1"), Text("One"), Num(45), Num(46010), Num(3),
                         ListText({Bool(true), Bool(true), Bool(false)}), Num(46012), Num(1), Text("c"), Num(80), three,
                         Num(0), Num(0), Num(0)}),
                  Array({Text("Lab 2"), Text("Two"), Num(30), Num(46011), Num(1), ListText({Bool(true)}), Num(46013),
                         Num(1), Text("c"), Num(-1), ListText({Text("")}), Num(0), Num(0), Num(0)})});
        Put(Controller(), "course_content", rows);
        Put(Controller(), "course_name", Text("Biology"));
        falses = TextOf(ListText({Bool(false), Bool(false), Bool(false)}));

        ASSERT_TRUE(Truthy(RunScript(ktl_Script_sc_push_course_to_student, nullptr, {Text("c1.course"), s})));
        const ZVRValue queue = Field(Controller(), "upload_array");
        for (int i = 0; i < Length(queue); ++i) queued.push_back(TextOf(Element(queue, i)));
        Drain(frames);
        for (const char* name : {"UPLOADED:c1.ag", "UPLOADED:c1.course"})
            replies.push_back(recorder.WaitFor(frames, name));

        RunScript(ktl_Script_sc_push_grade_to_student, nullptr,
                  {Text(kPupil + "/c1.course"), Num(1), Num(92), Text(kPupil)});
        Drain(frames);
        // The same reply text again: wait for the second one itself. A post
        // that timed out under a slow (sanitized) build is queued again and
        // answered once more, which is the queue's promise, not a fault, so
        // a third answer of the same upload still counts as the grade's.
        const auto courseReplies = [&] {
            int n = 0;
            for (const std::string& r : recorder.Seen()) n += r == "UPLOADED:c1.course";
            return n;
        };
        for (int i = 0; i < 200 && courseReplies() < 2; ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        if (courseReplies() >= 2) replies.push_back("UPLOADED:c1.course");
        seen = recorder.Seen();
    });
    EXPECT_EQ(queued, (std::vector<std::string>{student + "/c1.ag", student + "/c1.course"}));
    EXPECT_EQ(replies, (std::vector<std::string>{"UPLOADED:c1.ag", "UPLOADED:c1.course", "UPLOADED:c1.course"}))
        << "every reply read: " << ::testing::PrintToString(seen);
    EXPECT_EQ(Stored(server, student, "c1.ag"), generator);
    const std::string local = area.Read(kPupil + "/c1.course");
    EXPECT_EQ(Stored(server, student, "c1.course"), local);
    const json course = json::parse(local);
    EXPECT_EQ(course["share"], json::array({true}));
    EXPECT_EQ(course["content"]["0"][5], falses);
    EXPECT_EQ(course["content"]["0"][6], -1);
    EXPECT_EQ(course["content"]["0"][9], 80);
    EXPECT_EQ(course["content"]["1"][9], 92) << "the grade pushed later";
    EXPECT_EQ(course["settings"]["main"].size(), 10u);
}

}  // namespace
