// The reply event against the real web service (tovarin-server on
// 127.0.0.1, a port of its own): a sign-in that downloads the account's
// files and loads the account once, a teacher-made student's first sign-in
// that leads to the wizard, a teacher's download of the students' files, and
// a signed-in student's program taking in the teacher's grade merged into
// its own work.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "app/sync/SignInVerdicts.h"
#include "app/sync/SyncBeat.h"
#include "app/sync/SyncStamp.h"
#include "app/sync/Uploads.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "shared/ContentDigest.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/LiveStudents.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/app/sync/ReplyTestSupport.h"
#include "tests/server/ServerProcess.h"

namespace {

using namespace replytest;
using apptest::BuiltinSpy;
using apptest::Script;
using tovarin::testing::ServerProcess;

// Room for every wait to run to its bound: a run refuses frames past its own
// count, and that refusal would hide which state never came.
constexpr const char* kLiveRun = R"({"http": "live", "during_frames": 20000})";

class Reachable {
public:
    Reachable() {
        Zuvo_SetNetworkReachable(+[] { return true; });
    }
    ~Reachable() { Zuvo_SetNetworkReachable(nullptr); }
    Reachable(const Reachable&) = delete;
    Reachable& operator=(const Reachable&) = delete;
};

// The bound only keeps a broken run from hanging: a passing wait ends as soon
// as its state is reached. It is generous because the service's replies come
// in wall-clock time, which a loaded machine (and the sanitized build)
// stretches well past what 400 quick frames used to allow.
bool WaitUntil(const HarnessFrames& frames, const std::function<bool()>& done) {
    for (int i = 0; i < 4000; ++i) {
        if (done()) return true;
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

void Upload(ServerProcess& server, const std::string& address, const std::string& file, const std::string& text) {
    ASSERT_EQ(server.postFields(
                  "/php/sync.php?",
                  {{"action", "upload"}, {"url", address + "/" + file}, {"text", tovarin::sync::SafeForServer(text)}}),
              "UPLOADED:" + file);
}

using livetest::StudentAccountFile;

double Room() { return tovarin::rt::Number(tovarin::rt::BuiltinVariable("room"), -1); }
double Holders() {
    return tovarin::rt::Number(tovarin::rt::Call(g_Func_instance_number, {Num(kObjectPersistentEvents)}));
}
std::string Row0(int field) {
    return TextOf(tovarin::rt::Element(tovarin::rt::Element(tovarin::rt::Global("accounts"), 0), field));
}
// Signs in from the login screen as its button does, the sign-in's alarm
// set far off so that only the service's answer moves it on.
void StartSignIn(const std::string& name, const std::string& password) {
    SetUpLogin(name, password);
    tovarin::rt::SetAlarm(Controller(), 1, 30000);
    tovarin::sync::PostSignIn(Controller(), name, password);
}
bool InACalendarView() { return Room() == kRoomDays || Room() == kRoomMonth || Room() == kRoomYear; }
bool BatchOver() {
    return tovarin::rt::Number(tovarin::rt::Call(g_Func_ds_list_size, {Field("list_of_downloads")}), -1) == 0;
}

TEST(ReplyLive, ASignInDownloadsTheAccountAndLoadsItOnce) {
    ServerProcess server;
    const std::string name = "kim@school.org", password = "pw2026", address = name + "(" + password + ")";
    ASSERT_EQ(server.postFields("/php/login.php?", {{"action", "new"}, {"argument0", name}, {"argument1", password}}),
              "USER CREATED");
    const std::string course = "{\"sync_time\":[202600000200],\"main\":[\"Math & more\"]}";
    const std::string tags = "{\"sync_time\":[202600000300],\n\"tags\":[]}\n";
    Upload(server, address, "account.info", StudentAccountFile(name, password, "Kim"));
    Upload(server, address, "math.course", course);
    Upload(server, address, "tags.info", tags);
    pickertest::LiveArea area(server);
    std::string row;
    double alarm = -2, holders = -1, room = -1, holdersLater = -1, fullyLater = -1;
    bool laterFetched = false;
    std::string firstTags;
    Texts index;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        StartSignIn("Kim@School.org", password);
        ASSERT_TRUE(WaitUntil(frames, [] { return tovarin::rt::Alarm(Controller(), 1) <= 0; }));
        row = Row0(3) + "(" + Row0(4) + ")";
        alarm = tovarin::rt::Alarm(Controller(), 1);
        holders = Holders();
        index = ArrayTexts(tovarin::rt::Global("list_of_files"));
        WaitUntil(frames, [] { return Room() != kRoomLogin; });
        room = Room();
        // A later batch only resets the counters. Its replies may all come
        // within one frame, counted and reset before any wait looks, so the
        // batch is known to have run by the files it fetched.
        firstTags = area.Read(name + "/tags.info");
        BuiltinSpy gets("http_get_file", true);
        Script(ktl_Script_sc_download, {Text(address)});
        laterFetched = WaitUntil(frames, [&] { return gets.Calls().size() >= 3; });
        WaitUntil(frames, [] { return BatchOver() && Number("downloaded_fully") == 0; });
        holdersLater = Holders();
        fullyLater = Number("downloaded_fully");
    });
    EXPECT_EQ(row, "kim@school.org(pw2026)");
    EXPECT_EQ(alarm, 0);
    EXPECT_EQ(holders, 1);
    EXPECT_EQ(area.Read(name + "/math.course"), course);
    EXPECT_EQ(firstTags, tags);
    EXPECT_EQ(area.Read(name + "/account.info"), StudentAccountFile(name, password, "Kim"));
    for (const char* file : {"account.info", "math.course", "tags.info"})
        EXPECT_NE(std::find(index.begin(), index.end(), name + "/" + file), index.end()) << file;
    EXPECT_FALSE(area.Has("downloads/" + name + "/math.course"));
    EXPECT_TRUE(room == kRoomDays || room == kRoomMonth || room == kRoomYear || room == kRoomDashboard) << room;
    EXPECT_TRUE(laterFetched);
    EXPECT_EQ(holdersLater, 1);
    EXPECT_EQ(fullyLater, 0);
}

using livetest::CreateStudent;

// A course file of two assignments as the programs write it.
nlohmann::ordered_json TwoAssignments(long long stamp) {
    using json = nlohmann::ordered_json;
    const auto row = [](const char* name, double due) {
        return json::array({name, "", 30, due, 1, "", -1, 0, "", -1, "", 0, 0, 0});
    };
    return json{{"sync_time", json::array({stamp})},
                {"share", json::array({true})},
                {"content", {{"0", row("Lab report", 46010)}, {"1", row("Titration", 46011)}}},
                {"settings", {{"main", json::array({"Chemistry", "", 46000, 46030, 1, "manual", 3, "", 480, 960})}}}};
}

// A teacher-made student who has signed in once (no first-login wizard) and
// the teacher's course of two assignments pushed to her linked account.
struct PushedCourse {
    std::string password, own, linked, pushed;
};

void PushTwoAssignments(ServerProcess& server, const std::string& teacher, const std::string& teacherPassword,
                        const std::string& student, PushedCourse* course) {
    course->password = CreateStudent(server, teacher, teacherPassword, student, "Hi");
    ASSERT_FALSE(course->password.empty());
    course->own = student + "(" + course->password + ")";
    ASSERT_NO_FATAL_FAILURE(
        Upload(server, course->own, "account.info", StudentAccountFile(student, course->password, "Stu")));
    const std::string list =
        server.postFields("/php/students.php?",
                          {{"action", "download_student_files"}, {"account", teacher + "(" + teacherPassword + ")"}});
    const size_t open = list.find(student + "(") + student.size() + 1;
    course->linked = student + "(" + list.substr(open, list.find(')', open) - open) + ")";
    course->pushed = TwoAssignments(202600000100).dump();
    Upload(server, course->linked, "c1.course", course->pushed);
}

// The student's program, signed in since before the grade, completes an
// assignment and saves again (a note) before the service answers: the copy merged with the teacher's grade reaches its
// file and its course record, with both of its saves, without a new sign-in.
TEST(ReplyLive, ASignedInStudentTakesInTheMergedGrade) {
    ServerProcess server;
    const std::string teacher = "teach@school.org", teacherPassword = "tpw2026", student = "stu@school.org";
    server.makeTeacher(teacher, teacherPassword);
    PushedCourse course;
    ASSERT_NO_FATAL_FAILURE(PushTwoAssignments(server, teacher, teacherPassword, student, &course));
    const auto& [password, own, linked, pushed] = course;
    pickertest::LiveArea area(server);
    const std::string local = student + "/c1.course";
    std::string base, teacherReply;
    double recordGrade = -2;
    nlohmann::ordered_json held;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        StartSignIn(student, password);
        ASSERT_TRUE(WaitUntil(frames, [] { return tovarin::rt::Alarm(Controller(), 1) <= 0; }));
        WaitUntil(frames, InACalendarView);
        base = area.Read("sync_bases/" + local);
        // The teacher grades the first assignment from the pushed copy.
        nlohmann::ordered_json graded = TwoAssignments(202600000200);
        graded["content"]["0"][9] = 87;
        teacherReply = server.postFields("/php/sync.php?", {{"action", "upload"},
                                                            {"url", linked + "/c1.course"},
                                                            {"text", tovarin::sync::SafeForServer(graded.dump())},
                                                            {"base", tovarin::shared::contentDigest(pushed)}});
        nlohmann::ordered_json mine = nlohmann::ordered_json::parse(pushed);
        mine["sync_time"] = {202600000300};
        mine["content"]["1"][6] = 46010;
        area.Write(local, mine.dump());
        Script(ktl_Script_sc_upload, {Text(own + "/c1.course")});
        Script(ktl_Script_sc_upload_array);
        mine["sync_time"] = {202600000301};
        mine["content"]["1"][1] = "my note";
        area.Write(local, mine.dump());
        Script(ktl_Script_sc_upload, {Text(own + "/c1.course")});
        const auto record = [] {
            double grade = -2;
            tovarin::rt::ForEachInstance(kObjectCourse, [&](const ZVRValue& course) {
                if (TextOf(tovarin::rt::InstanceVariable(course, "unique_id")) != "c1") return;
                const ZVRValue rows = tovarin::rt::InstanceVariable(course, "course_content");
                grade = tovarin::rt::Number(tovarin::rt::Element(tovarin::rt::Element(rows, 0), 9), -2);
            });
            return grade;
        };
        const auto merged = [&] {
            const auto text = nlohmann::ordered_json::parse(area.Read(local), nullptr, false);
            return text.is_object() && text["content"]["0"][9] == 87 && text["content"]["1"][6] == 46010 &&
                   text["content"]["1"][1] == "my note";
        };
        WaitUntil(frames, [&] { return merged() && record() == 87; });
        recordGrade = record();
        held = nlohmann::ordered_json::parse(area.Read(local), nullptr, false);
    });
    EXPECT_EQ(base, pushed) << "the copy taken in at the sign-in is the base";
    EXPECT_EQ(teacherReply, "UPLOADED:c1.course");
    EXPECT_EQ(recordGrade, 87) << "the course record holds the grade";
    ASSERT_TRUE(held.is_object());
    EXPECT_EQ(held["content"]["0"][9], 87);
    EXPECT_EQ(held["content"]["1"][6], 46010) << "the completion stays";
    EXPECT_EQ(held["content"]["1"][1], "my note") << "the second save stays";
    const auto served = server.get("/php/hidden/accounts/" + own + "/c1.course");
    ASSERT_TRUE(served);
    EXPECT_EQ(nlohmann::ordered_json::parse(served->body)["content"], held["content"]);
}

// The grade of course row 0 in the signed-in student's record of c1, or -2.
double RecordGrade() {
    double grade = -2;
    tovarin::rt::ForEachInstance(kObjectCourse, [&](const ZVRValue& course) {
        if (TextOf(tovarin::rt::InstanceVariable(course, "unique_id")) != "c1") return;
        const ZVRValue rows = tovarin::rt::InstanceVariable(course, "course_content");
        grade = tovarin::rt::Number(tovarin::rt::Element(tovarin::rt::Element(rows, 0), 9), -2);
    });
    return grade;
}

// The beat's questions among the posts a spy saw: "action=download" for the
// course file with the digest of the copy held.
size_t BeatQuestions(const BuiltinSpy& posts, const std::string& fileAddress) {
    const std::string question = "action=download&url=" + fileAddress + "&base=";
    return size_t(std::count_if(posts.Calls().begin(), posts.Calls().end(),
                                [&](const std::string& call) { return call.find(question) != std::string::npos; }));
}

// The beat's questions are all answered.
bool BeatAnswered() {
    return tovarin::rt::Number(tovarin::rt::Call(g_Func_ds_map_size, {Field("beat_posts")}), -1) == 0;
}

// The uploads on their way are all answered.
bool UploadsAnswered() {
    return tovarin::rt::Number(tovarin::rt::Call(g_Func_ds_map_size, {Field("uploads_in_flight")}), -1) == 0;
}

// Nothing is queued for upload and every upload is answered.
bool UploadsSettled() { return tovarin::rt::Length(Field("upload_array")) == 0 && UploadsAnswered(); }

// The uploads posted under the credential (`name(password)`) among the posts.
size_t UploadsUnder(const BuiltinSpy& posts, const std::string& credential) {
    const std::string upload = "action=upload&url=" + credential + "/";
    return size_t(std::count_if(posts.Calls().begin(), posts.Calls().end(),
                                [&](const std::string& call) { return call.find(upload) != std::string::npos; }));
}

// One beat, run by the test, its answers in; the beat itself put off.
bool Beat(const HarnessFrames& frames) {
    tovarin::sync::BeatNow(Controller());
    tovarin::rt::SetInstanceVariable(ControllerId(), "beat_steps_left", Num(1e9));
    return WaitUntil(frames, BeatAnswered);
}

// An account on the service with its account file and a course file of two assignments.
void AccountWithCourse(ServerProcess& server, const std::string& name, const std::string& password) {
    const std::string address = name + "(" + password + ")";
    ASSERT_EQ(server.postFields("/php/login.php?", {{"action", "new"}, {"argument0", name}, {"argument1", password}}),
              "USER CREATED");
    Upload(server, address, "account.info", StudentAccountFile(name, password, "Kim"));
    Upload(server, address, "c1.course", TwoAssignments(202600000100).dump());
}

// A student's program, signed in and left alone, shows the grade the
// teacher gave after her sign-in: the beat asks whether her course file
// changed, fetches it once it has, and her record and plan take it in.
// Questions about an unchanged file fetch nothing.
TEST(ReplyLive, ASignedInStudentTakesInALaterGradeOnTheBeat) {
    ServerProcess server;
    const std::string teacher = "teach@school.org", teacherPassword = "tpw2026", student = "stu@school.org";
    server.makeTeacher(teacher, teacherPassword);
    PushedCourse course;
    ASSERT_NO_FATAL_FAILURE(PushTwoAssignments(server, teacher, teacherPassword, student, &course));
    const auto& [password, own, linked, pushed] = course;
    pickertest::LiveArea area(server);
    const std::string local = student + "/c1.course";
    std::string teacherReply, base, served;
    double gradeBefore = -3, gradeAfter = -3;
    size_t questionsBefore = 0, questionsToGrade = 0, fetchesToGrade = 0, fetchesLater = 9, questionsLater = 0;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        StartSignIn(student, password);
        ASSERT_TRUE(WaitUntil(frames, [] { return tovarin::rt::Alarm(Controller(), 1) <= 0; }));
        ASSERT_TRUE(WaitUntil(frames, InACalendarView));
        BuiltinSpy posts("http_post_string", true);
        BuiltinSpy gets("http_get_file", true);
        // An unchanged file: the beat asks, and nothing is fetched.
        ASSERT_TRUE(WaitUntil(frames, [&] { return BeatQuestions(posts, own + "/c1.course") >= 1; }));
        questionsBefore = BeatQuestions(posts, own + "/c1.course");
        gradeBefore = RecordGrade();
        const size_t fetchesBefore = gets.Calls().size();
        // The teacher grades the first assignment from the pushed copy.
        nlohmann::ordered_json graded = TwoAssignments(202600000200);
        graded["content"]["0"][9] = 87;
        teacherReply = server.postFields("/php/sync.php?", {{"action", "upload"},
                                                            {"url", linked + "/c1.course"},
                                                            {"text", tovarin::sync::SafeForServer(graded.dump())},
                                                            {"base", tovarin::shared::contentDigest(pushed)}});
        const size_t asked = BeatQuestions(posts, own + "/c1.course");
        // Nothing is done on the student's side: only frames pass.
        WaitUntil(frames, [] { return RecordGrade() == 87; });
        gradeAfter = RecordGrade();
        questionsToGrade = BeatQuestions(posts, own + "/c1.course") - asked;
        fetchesToGrade = gets.Calls().size() - fetchesBefore;
        // The copy taken in is the one held now: later beats fetch nothing.
        const size_t fetched = gets.Calls().size();
        WaitUntil(frames, [&] { return BeatQuestions(posts, own + "/c1.course") >= asked + questionsToGrade + 2; });
        questionsLater = BeatQuestions(posts, own + "/c1.course") - asked - questionsToGrade;
        fetchesLater = gets.Calls().size() - fetched;
        // Its saves since (the plan made again) are the stored bytes once
        // their uploads are answered.
        const auto stored = [&] {
            const auto served = server.get("/php/hidden/accounts/" + own + "/c1.course");
            return served && served->status == 200 ? served->body : std::string("<none>");
        };
        WaitUntil(frames, [&] {
            return !tovarin::sync::AwaitingUpload(Controller(), local) && area.Read("sync_bases/" + local) == stored();
        });
        base = area.Read("sync_bases/" + local);
        served = stored();
    });
    EXPECT_EQ(teacherReply, "UPLOADED:c1.course");
    EXPECT_GE(questionsBefore, 1u);
    EXPECT_EQ(gradeBefore, -1) << "no grade before the teacher's";
    EXPECT_EQ(gradeAfter, 87) << "the record took in the teacher's grade without a new sign-in";
    // Within the beat: the first question after the grade (or the one on
    // its way as it was given) brings it.
    EXPECT_GE(questionsToGrade, 1u);
    EXPECT_LE(questionsToGrade, 2u);
    EXPECT_EQ(fetchesToGrade, 1u) << "the changed file alone is fetched";
    // The copy taken in, planned again and sent (or as it came): the stored
    // bytes are the program's base, so no beat finds the file changed.
    EXPECT_EQ(base, served);
    EXPECT_EQ(nlohmann::ordered_json::parse(area.Read(local))["content"]["0"][9], 87);
    EXPECT_GE(questionsLater, 2u);
    EXPECT_EQ(fetchesLater, 0u) << "an unchanged file is asked for, never fetched";
}

// The toolbar's "Sync" asks at once what the beat asks, though the beat is
// not due for a long while.
TEST(ReplyLive, TheSyncIconAsksAtOnce) {
    ServerProcess server;
    const std::string name = "kim@school.org", password = "pw2026", address = name + "(" + password + ")";
    ASSERT_NO_FATAL_FAILURE(AccountWithCourse(server, name, password));
    pickertest::LiveArea area(server);
    size_t beforePress = 9, afterPress = 0;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        StartSignIn(name, password);
        ASSERT_TRUE(WaitUntil(frames, [] { return tovarin::rt::Alarm(Controller(), 1) <= 0; }));
        ASSERT_TRUE(WaitUntil(frames, InACalendarView));
        BuiltinSpy posts("http_post_string", true);
        ASSERT_TRUE(WaitUntil(frames, [&] { return BeatQuestions(posts, address + "/c1.course") >= 1; }));
        // The question's answer is in, and the beat is put off.
        ASSERT_TRUE(WaitUntil(frames, BeatAnswered));
        tovarin::rt::SetInstanceVariable(ControllerId(), "beat_steps_left", Num(1e9));
        beforePress = BeatQuestions(posts, address + "/c1.course");
        const ZVRValue toolbar = First(kObjectToolbarIcons);
        tovarin::rt::SetInstanceVariable(toolbar, "selected", Text("Sync"));
        tovarin::rt::Call(g_Func_event_user, {Num(0)}, tovarin::rt::InstanceOf(toolbar));
        afterPress = BeatQuestions(posts, address + "/c1.course");
    });
    EXPECT_EQ(afterPress, beforePress + 1) << "asked in the press itself";
}

// The signed-in account's row with another password, as when it was
// changed on another computer (the service no longer takes the one held).
void HoldPassword(const std::string& password) {
    constexpr int kAccountPassword = 4;
    const ZVRValue row = tovarin::rt::Element(tovarin::rt::Global("accounts"), 0);
    ZVRValue changed, accounts;
    for (int i = 0; i < tovarin::rt::Length(row); ++i)
        tovarin::rt::SetElement(changed, i, i == kAccountPassword ? Text(password) : tovarin::rt::Element(row, i));
    tovarin::rt::SetElement(accounts, 0, changed);
    tovarin::rt::SetGlobal("accounts", accounts);
}

// A credential the service refuses is not asked with on every beat: each
// refused question counts as a failed sign-in from this computer, and one a
// beat would soon lock out even the right password typed here. Refused
// once, it is not asked with again for a long wait (none of 12 beats). The
// refusal is the credential's: the password typed again is asked with at
// the next beat, and on every beat after.
TEST(ReplyLive, ARefusedCredentialIsNotAskedWithAgainForALongWhile) {
    ServerProcess server;
    const std::string name = "kim@school.org", password = "pw2026", address = name + "(" + password + ")";
    ASSERT_NO_FATAL_FAILURE(AccountWithCourse(server, name, password));
    pickertest::LiveArea area(server);
    constexpr int kBeats = 12;
    const std::string refused = name + "(changed1)";
    std::vector<int> askedOn;
    int beatsToAnswer = 0;
    size_t askedAfterAnswer = 0;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        StartSignIn(name, password);
        ASSERT_TRUE(WaitUntil(frames, [] { return tovarin::rt::Alarm(Controller(), 1) <= 0; }));
        ASSERT_TRUE(WaitUntil(frames, InACalendarView));
        BuiltinSpy posts("http_post_string", true);
        ASSERT_TRUE(WaitUntil(frames, [&] { return BeatQuestions(posts, address + "/c1.course") >= 1; }));
        ASSERT_TRUE(WaitUntil(frames, BeatAnswered));
        HoldPassword("changed1");
        for (int i = 1; i <= kBeats; ++i) {
            const size_t before = BeatQuestions(posts, refused + "/c1.course");
            ASSERT_TRUE(Beat(frames));
            if (BeatQuestions(posts, refused + "/c1.course") > before) askedOn.push_back(i);
        }
        // The password typed again.
        HoldPassword(password);
        const size_t before = BeatQuestions(posts, address + "/c1.course");
        while (BeatQuestions(posts, address + "/c1.course") == before && beatsToAnswer < 100) {
            ASSERT_TRUE(Beat(frames));
            ++beatsToAnswer;
        }
        const size_t answeredOnce = BeatQuestions(posts, address + "/c1.course");
        ASSERT_TRUE(Beat(frames));
        ASSERT_TRUE(Beat(frames));
        askedAfterAnswer = BeatQuestions(posts, address + "/c1.course") - answeredOnce;
    });
    EXPECT_EQ(askedOn, (std::vector<int>{1})) << "asked once, then not within the wait";
    EXPECT_EQ(beatsToAnswer, 1) << "another credential does not wait for the refused one";
    EXPECT_EQ(askedAfterAnswer, 2u) << "the file is asked about on every beat again";
}

// A password changed on another computer between two beats costs one
// refused question, however many courses the beat asks about: the first
// question under a credential goes alone, the others once it is answered.
// Twelve refused at once would lock the name out here at once.
TEST(ReplyLive, ARefusedPasswordCostsOneQuestionWhateverTheCourses) {
    ServerProcess server;
    const std::string name = "kim@school.org", password = "pw2026", address = name + "(" + password + ")";
    ASSERT_EQ(server.postFields("/php/login.php?", {{"action", "new"}, {"argument0", name}, {"argument1", password}}),
              "USER CREATED");
    Upload(server, address, "account.info", StudentAccountFile(name, password, "Kim"));
    constexpr int kCourses = 12;
    for (int i = 1; i <= kCourses; ++i)
        Upload(server, address, "c" + std::to_string(i) + ".course", TwoAssignments(202600000100).dump());
    pickertest::LiveArea area(server);
    const auto questions = [](const BuiltinSpy& posts, const std::string& under) {
        size_t n = 0;
        for (int i = 1; i <= kCourses; ++i) n += BeatQuestions(posts, under + "/c" + std::to_string(i) + ".course");
        return n;
    };
    size_t accepted = 0, refused = 0;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        StartSignIn(name, password);
        ASSERT_TRUE(WaitUntil(frames, [] { return tovarin::rt::Alarm(Controller(), 1) <= 0; }));
        ASSERT_TRUE(WaitUntil(frames, InACalendarView));
        // The courses the load saved go up first: a file with an upload
        // waiting is not asked about.
        ASSERT_TRUE(WaitUntil(frames, UploadsSettled));
        ASSERT_TRUE(WaitUntil(frames, BeatAnswered));
        BuiltinSpy posts("http_post_string", true);
        ASSERT_TRUE(Beat(frames));
        accepted = questions(posts, address);
        HoldPassword("changed1");
        ASSERT_TRUE(Beat(frames));
        refused = questions(posts, name + "(changed1)");
    });
    EXPECT_EQ(accepted, size_t(kCourses)) << "every course is asked about in one beat";
    EXPECT_EQ(refused, 1u);
    EXPECT_EQ(server.postFields("/php/login.php?", {{"action", "login"}, {"url", address}}).substr(0, 5), "LOGIN");
}

// A sign-in lockout that ends: the questions refused during it wait, one
// question goes once the long wait for a try is over, and its answer ends
// the refusal, so that the beat asks on every beat again.
TEST(ReplyLive, TheBeatAsksOnEveryBeatAgainOnceALockoutEnds) {
    ServerProcess server({{"fail_limit_per_name_and_address", "2"}, {"fail_window_seconds", "3"}});
    const std::string name = "kim@school.org", password = "pw2026", address = name + "(" + password + ")";
    ASSERT_NO_FATAL_FAILURE(AccountWithCourse(server, name, password));
    pickertest::LiveArea area(server);
    bool held = false, heldUntilAnswered = false;
    size_t askedWhileHeld = 9, askedAfterAnswer = 0;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        StartSignIn(name, password);
        ASSERT_TRUE(WaitUntil(frames, [] { return tovarin::rt::Alarm(Controller(), 1) <= 0; }));
        ASSERT_TRUE(WaitUntil(frames, InACalendarView));
        BuiltinSpy posts("http_post_string", true);
        const auto holding = [&] {
            return tovarin::rt::Truthy(
                tovarin::rt::Call(g_Func_ds_map_exists, {Field(tovarin::sync::kRefusedSignIns), Text(address)}));
        };
        ASSERT_TRUE(WaitUntil(frames, [&] { return BeatQuestions(posts, address + "/c1.course") >= 1; }));
        ASSERT_TRUE(WaitUntil(frames, BeatAnswered));
        // Wrong passwords from this computer lock the name out here.
        for (int i = 0; i < 2; ++i)
            server.postFields("/php/login.php?", {{"action", "login"}, {"url", name + "(wrong1)"}});
        ASSERT_TRUE(Beat(frames));
        held = holding();
        const size_t before = BeatQuestions(posts, address + "/c1.course");
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(Beat(frames));
        askedWhileHeld = BeatQuestions(posts, address + "/c1.course") - before;
        // The lockout's window passes, and then the wait for a try (drains
        // driven here, not waited for).
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        for (int i = 0; i < int(tovarin::sync::kDrainsBetweenProbes); ++i) Script(ktl_Script_sc_upload_array);
        heldUntilAnswered = WaitUntil(frames, [&] { return Beat(frames) && !holding(); });
        const size_t answeredOnce = BeatQuestions(posts, address + "/c1.course");
        ASSERT_TRUE(Beat(frames));
        ASSERT_TRUE(Beat(frames));
        askedAfterAnswer = BeatQuestions(posts, address + "/c1.course") - answeredOnce;
    });
    EXPECT_TRUE(held) << "the refused question is noted";
    ASSERT_TRUE(heldUntilAnswered) << "the refusal ends with an answered question";
    EXPECT_EQ(askedWhileHeld, 0u) << "nothing asked while refused";
    EXPECT_EQ(askedAfterAnswer, 2u) << "asked about on every beat again";
}

// Signs in, waits for the calendar view and the beat's first answers, and
// puts the beat off: its questions under the right password would forgive
// the failures in between, so that only the uploads ask.
void SignInWithTheBeatPutOff(const HarnessFrames& frames, const std::string& name, const std::string& password) {
    StartSignIn(name, password);
    ASSERT_TRUE(WaitUntil(frames, [] { return tovarin::rt::Alarm(Controller(), 1) <= 0; }));
    ASSERT_TRUE(WaitUntil(frames, InACalendarView));
    tovarin::rt::SetInstanceVariable(ControllerId(), "beat_steps_left", Num(1e9));
    ASSERT_TRUE(WaitUntil(frames, BeatAnswered));
}

// A lockout the sync beat's question meets first, before any upload went
// under the credential: a change made then waits in the queue, untried,
// and the window says once that it has not reached the service, as it says
// when an upload is refused.
TEST(ReplyLive, AChangeMadeAfterTheBeatWasRefusedIsSaidNotSent) {
    ServerProcess server(std::map<std::string, std::string>{{"fail_limit_per_name_and_address", "2"}});
    const std::string name = "kim@school.org", password = "pw2026", address = name + "(" + password + ")";
    ASSERT_NO_FATAL_FAILURE(AccountWithCourse(server, name, password));
    pickertest::LiveArea area(server);
    Texts beforeChange, afterChange, afterMoreDrains, queued;
    size_t uploads = 9;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        ASSERT_NO_FATAL_FAILURE(SignInWithTheBeatPutOff(frames, name, password));
        // The beat asks only about files with no upload waiting.
        ASSERT_TRUE(WaitUntil(frames, UploadsSettled));
        for (int i = 0; i < 2; ++i)
            server.postFields("/php/login.php?", {{"action", "login"}, {"url", name + "(wrong1)"}});
        ASSERT_TRUE(Beat(frames));
        ASSERT_TRUE(tovarin::sync::SignInRefused(tovarin::rt::FirstInstance(kObjectPersistent), address));
        beforeChange = Statements();
        BuiltinSpy posts("http_post_string", true);
        area.Write(name + "/c1.ag", "{\"sync_time\":[202600000500],\"tiers\":[]}");
        tovarin::rt::SetInstanceVariable(ControllerId(), "upload_array",
                                         tovarin::rt::Array({Text(address + "/c1.ag")}));
        Script(ktl_Script_sc_upload_array);
        ASSERT_TRUE(WaitUntil(frames, UploadsAnswered));
        afterChange = Statements();
        for (int i = 0; i < 5; ++i) Script(ktl_Script_sc_upload_array);
        afterMoreDrains = Statements();
        uploads = UploadsUnder(posts, address);
        queued = ArrayTexts(Field("upload_array"));
    });
    EXPECT_TRUE(beforeChange.empty()) << "a refused question with nothing waiting says nothing";
    ASSERT_EQ(afterChange.size(), 1u);
    EXPECT_NE(afterChange[0].find("cannot send your changes right now: the service did not accept your sign-in"),
              std::string::npos)
        << afterChange[0];
    EXPECT_NE(afterChange[0].find("kept on this computer"), std::string::npos) << afterChange[0];
    EXPECT_EQ(afterMoreDrains.size(), 1u) << "said once while the refusal lasts";
    EXPECT_EQ(uploads, 0u) << "the refused credential is not tried at once";
    EXPECT_EQ(queued, Texts{address + "/c1.ag"}) << "the change waits in the queue";
}

// A save queued under the password the program held before (changed on
// another computer since) beside the signed-in one: through as many drains
// as it takes the uploads' old back-off to try it ten times, the service
// checks the old password once, the save lands under the password the
// service took, and that password still signs in from this address.
TEST(ReplyLive, AnUploadUnderAnOldPasswordNeverLocksOutTheRightOne) {
    ServerProcess server;
    const std::string name = "kim@school.org", password = "pw2026", address = name + "(" + password + ")";
    ASSERT_NO_FATAL_FAILURE(AccountWithCourse(server, name, password));
    pickertest::LiveArea area(server);
    const std::string saved = "{\"sync_time\":[202600000500],\"tiers\":[]}";
    // Ten tries of the old back-off (1, 2, 4 ... 64 drains apart) take 265 drains.
    constexpr int kDrains = 300;
    size_t refusedPosts = 0;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        ASSERT_NO_FATAL_FAILURE(SignInWithTheBeatPutOff(frames, name, password));
        BuiltinSpy posts("http_post_string", true);
        area.Write(name + "/c1.ag", saved);
        ZVRValue queue = tovarin::rt::InstanceVariable(ControllerId(), "upload_array");
        if (KIND_OF(&queue) != KIND_ARRAY) queue = tovarin::rt::Array({});
        tovarin::rt::SetElement(queue, tovarin::rt::Length(queue), Text(name + "(old2025)/c1.ag"));
        tovarin::rt::SetInstanceVariable(ControllerId(), "upload_array", queue);
        for (int i = 0; i < kDrains; ++i) {
            Script(ktl_Script_sc_upload_array);
            ASSERT_TRUE(WaitUntil(frames, UploadsAnswered));
        }
        refusedPosts = UploadsUnder(posts, name + "(old2025)");
    });
    EXPECT_EQ(refusedPosts, 1u) << "the old password is checked once";
    const auto stored = server.get("/php/hidden/accounts/" + address + "/c1.ag");
    EXPECT_EQ(stored ? stored->body : "<none>", saved) << "the save lands under the password the service took";
    EXPECT_EQ(server.postFields("/php/login.php?", {{"action", "login"}, {"url", address}}).substr(0, 5), "LOGIN")
        << "the right password still signs in from this address";
}

// Twelve saves queued under an old password (changed on another computer
// since) beside the signed-in one, sent by the queue's drains, by signing
// out (which sends the queue at once) or by the flush of a program that is
// ending: the service checks the old password once, not once a file, which
// would lock the name out here at once; every save lands under the password
// the service took, and that password still signs in.
TEST(ReplyLive, ManySavesUnderAnOldPasswordNeverLockOutTheRightOne) {
    constexpr int kSaves = 12;
    enum class Sent { ByTheDrains, BySigningOut, ByTheEndingFlush };
    for (const Sent sent : {Sent::ByTheDrains, Sent::BySigningOut, Sent::ByTheEndingFlush}) {
        SCOPED_TRACE(sent == Sent::ByTheDrains    ? "the drains"
                     : sent == Sent::BySigningOut ? "signing out"
                                                  : "the ending program's flush");
        ServerProcess server;
        const std::string name = "kim@school.org", password = "pw2026", address = name + "(" + password + ")";
        ASSERT_NO_FATAL_FAILURE(AccountWithCourse(server, name, password));
        pickertest::LiveArea area(server);
        const auto saved = [](int i) {
            return "{\"sync_time\":[20260000050" + std::to_string(i % 10) + "],\"tiers\":[" + std::to_string(i) + "]}";
        };
        size_t refusedPosts = 0;
        Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
            ASSERT_NO_FATAL_FAILURE(SignInWithTheBeatPutOff(frames, name, password));
            ASSERT_TRUE(WaitUntil(frames, UploadsSettled));
            BuiltinSpy posts("http_post_string", true);
            ZVRValue queue = tovarin::rt::Array({});
            for (int i = 1; i <= kSaves; ++i) {
                const std::string file = "s" + std::to_string(i) + ".ag";
                area.Write(name + "/" + file, saved(i));
                tovarin::rt::SetElement(queue, i - 1, Text(name + "(old2025)/" + file));
            }
            tovarin::rt::SetInstanceVariable(ControllerId(), "upload_array", queue);
            if (sent == Sent::ByTheEndingFlush) {
                tovarin::sync::SendUploadsBeforeEnd(Controller());
            } else if (sent == Sent::BySigningOut) {
                Script(ktl_Script_sc_close_account_now);
                ASSERT_TRUE(WaitUntil(frames, UploadsAnswered));
            } else {
                for (int i = 0; i < 4; ++i) {
                    Script(ktl_Script_sc_upload_array);
                    ASSERT_TRUE(WaitUntil(frames, UploadsAnswered));
                }
            }
            refusedPosts = UploadsUnder(posts, name + "(old2025)");
        });
        EXPECT_EQ(refusedPosts, 1u) << "the old password is checked once";
        for (int i = 1; i <= kSaves; ++i) {
            const auto stored = server.get("/php/hidden/accounts/" + address + "/s" + std::to_string(i) + ".ag");
            EXPECT_EQ(stored ? stored->body : "<none>", saved(i)) << "save " << i;
        }
        EXPECT_EQ(server.postFields("/php/login.php?", {{"action", "login"}, {"url", address}}).substr(0, 5), "LOGIN")
            << "the right password still signs in from this address";
    }
}

// A teacher's open dashboard takes in, on the beat, what a student wrote
// after the dashboard fetched the students' files: the teacher's copy of
// the student's course becomes the service's, and its base with it.
TEST(ReplyLive, ATeachersOpenDashboardTakesInAStudentsTickOnTheBeat) {
    ServerProcess server;
    const std::string teacher = "teach@school.org", teacherPassword = "tpw2026", student = "stu@school.org";
    server.makeTeacher(teacher, teacherPassword);
    PushedCourse course;
    ASSERT_NO_FATAL_FAILURE(PushTwoAssignments(server, teacher, teacherPassword, student, &course));
    const auto& [password, own, linked, pushed] = course;
    pickertest::LiveArea area(server);
    Reachable online;
    const std::string local = student + "/c1.course";
    std::string studentReply, base, held;
    bool fetchedFirst = false;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        StartSignIn(teacher, teacherPassword);
        ASSERT_TRUE(WaitUntil(frames, [] { return tovarin::rt::Alarm(Controller(), 1) <= 0; }));
        ASSERT_TRUE(WaitUntil(frames, [] { return Room() != kRoomLogin; }));
        if (Room() != kRoomDashboard) tovarin::rt::Call(g_Func_room_goto, {Num(kRoomDashboard)});
        fetchedFirst = WaitUntil(frames, [&] { return Room() == kRoomDashboard && area.Has("sync_bases/" + local); });
        // The student ticks the second assignment from the pushed copy.
        nlohmann::ordered_json ticked = nlohmann::ordered_json::parse(pushed);
        ticked["sync_time"] = {202600000200};
        ticked["content"]["1"][6] = 46010;
        studentReply = server.postFields("/php/sync.php?", {{"action", "upload"},
                                                            {"url", own + "/c1.course"},
                                                            {"text", tovarin::sync::SafeForServer(ticked.dump())},
                                                            {"base", tovarin::shared::contentDigest(pushed)}});
        // Nothing is done on the teacher's side: only frames pass.
        WaitUntil(frames, [&] {
            const auto copy = nlohmann::ordered_json::parse(area.Read(local), nullptr, false);
            return copy.is_object() && copy["content"]["1"][6] == 46010;
        });
        held = area.Read(local);
        base = area.Read("sync_bases/" + local);
    });
    ASSERT_TRUE(fetchedFirst) << "the dashboard fetched the student's files";
    EXPECT_EQ(studentReply, "UPLOADED:c1.course");
    const auto served = server.get("/php/hidden/accounts/" + linked + "/c1.course");
    ASSERT_TRUE(served);
    EXPECT_EQ(held, served->body) << "the teacher's copy is the service's";
    EXPECT_EQ(base, served->body) << "and its base";
}

TEST(ReplyLive, ATeacherMadeStudentSignsInToTheWizard) {
    ServerProcess server;
    const std::string teacher = "teach@school.org", teacherPassword = "tpw2026", student = "stu@school.org";
    server.makeTeacher(teacher, teacherPassword);
    const std::string password = CreateStudent(server, teacher, teacherPassword, student, "Read p. 4 & 5, then 1+1=2");
    ASSERT_FALSE(password.empty());
    pickertest::LiveArea area(server);
    bool wizard = false;
    std::string text;
    double room = -1;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        StartSignIn(student, password);
        ASSERT_TRUE(WaitUntil(frames, [] { return Row0(3) == "stu@school.org"; }));
        wizard = tovarin::rt::Truthy(tovarin::rt::Global("student_wizard"));
        text = TextOf(tovarin::rt::Global("student_wizard_text"));
        WaitUntil(frames, [] { return Room() == kRoomStudentWizard; });
        room = Room();
    });
    EXPECT_TRUE(wizard);
    EXPECT_EQ(text, "Read p. 4 & 5, then 1+1=2");
    EXPECT_EQ(room, kRoomStudentWizard);
}

TEST(ReplyLive, ATeachersDashboardFetchesTheStudentsFiles) {
    ServerProcess server;
    const std::string teacher = "teach@school.org", teacherPassword = "tpw2026";
    const std::string lu = teacher + "#lu", mo = teacher + "#mo";
    server.makeTeacher(teacher, teacherPassword);
    const std::string luPassword = CreateStudent(server, teacher, teacherPassword, lu, "");
    CreateStudent(server, teacher, teacherPassword, mo, "");
    const std::string course = "{\"sync_time\":[202600000200],\"main\":[\"Lu's course\"]}";
    Upload(server, lu + "(" + luPassword + ")", "math.course", course);
    pickertest::LiveArea area(server);
    Reachable online;
    Texts headers, urls, userEvents, usernames, names, replies;
    Texts passwords;
    std::string body;
    bool refresh = true;
    double fully = -1, max = -1;
    size_t recordsAgain = 0;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        pickertest::ReplyRecorder recorder;
        BuiltinSpy gets("http_get_file", true);
        BuiltinSpy events("event_user", true);
        BuiltinSpy posts("http_post_string", true);
        tovarin::rt::SetGlobal(
            "accounts",
            tovarin::rt::Array({tovarin::rt::Array({ZVRValue::Bool(true), Text("T"), ZVRValue::Bool(false),
                                                    Text(teacher), Text(teacherPassword), ZVRValue::Bool(true)})}));
        tovarin::rt::Call(g_Func_room_goto, {Num(kRoomDashboard)});
        frames(1);
        tovarin::rt::SetInstanceVariable(First(21), "refresh", ZVRValue::Bool(true));
        const std::string reply = recorder.WaitFor(frames, "DOWNLOAD_STUDENT_FILES:");
        replies.push_back(reply);
        WaitUntil(frames, [] { return BatchOver(); });
        for (const std::string& call : posts.Calls())
            if (call.find("/php/students.php?") != std::string::npos) body = call.substr(call.find(",") + 1);
        urls = gets.Calls();
        userEvents = events.Calls();
        tovarin::rt::ForEachInstance(kObjectStudent, [&](const ZVRValue& s) {
            usernames.push_back(TextOf(tovarin::rt::InstanceVariable(s, "username")));
            names.push_back(TextOf(tovarin::rt::InstanceVariable(s, "name")));
            passwords.push_back(TextOf(tovarin::rt::InstanceVariable(s, "password")));
        });
        refresh = tovarin::rt::Truthy(tovarin::rt::InstanceVariable(First(21), "refresh"));
        fully = Number("downloaded_fully");
        max = Number("max_downloads");
        // The same reply again makes no second record.
        tovarin::rt::RunScript(ktl_Script_sc_download_dashboard, Controller());
        const auto seen = [&] {
            return std::count_if(recorder.Seen().begin(), recorder.Seen().end(),
                                 [](const std::string& t) { return t.rfind("DOWNLOAD_STUDENT_FILES:", 0) == 0; });
        };
        WaitUntil(frames, [&] { return seen() >= 2; });
        for (auto t = recorder.Seen().rbegin(); t != recorder.Seen().rend(); ++t)
            if (t->rfind("DOWNLOAD_STUDENT_FILES:", 0) == 0 && seen() >= 2) {
                replies.push_back(*t);
                break;
            }
        WaitUntil(frames, [] { return BatchOver(); });
        int n = 0;
        tovarin::rt::ForEachInstance(kObjectStudent, [&](const ZVRValue&) { ++n; });
        recordsAgain = size_t(n);
    });
    EXPECT_EQ(body, "action=download_student_files&account=" + teacher + "(" + teacherPassword +
                        ")&key=" + tovarin::testing::accessKey());
    ASSERT_EQ(replies.size(), 2u);
    ASSERT_EQ(replies[0], replies[1]);
    // The credentials the service gave the teacher for each student.
    const std::string& r = replies[0];
    const auto credential = [&](const std::string& who) {
        const size_t at = r.find(who + "(");
        if (at == std::string::npos) return std::string("<none>");
        const size_t open = at + who.size() + 1;
        return r.substr(open, r.find(')', open) - open);
    };
    std::vector<std::pair<std::string, std::string>> records;
    for (size_t i = 0; i < usernames.size(); ++i) records.emplace_back(usernames[i], passwords[i]);
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, (std::vector<std::pair<std::string, std::string>>{{lu, credential(lu)}, {mo, credential(mo)}}));
    // Named by their accounts: this computer's sidebar file lists neither.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Texts{"lu", "mo"}));
    EXPECT_TRUE(area.Has(lu + "/noaccess.txt"));
    EXPECT_FALSE(area.Has(mo + "/noaccess.txt"));
    EXPECT_EQ(area.Read(lu + "/math.course"), course);
    ASSERT_FALSE(urls.empty());
    for (const std::string& url : urls)
        EXPECT_NE(url.find("/php/hidden/accounts/teach@school.org%23lu("), std::string::npos) << url;
    EXPECT_NE(std::find(userEvents.begin(), userEvents.end(), "1"), userEvents.end());  // the sidebar's rebuild
    EXPECT_FALSE(refresh);
    EXPECT_EQ(fully, 0);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(recordsAgain, 2u);
}

}  // namespace
