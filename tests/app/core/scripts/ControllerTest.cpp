// The persistent controller: game start's requests, the upload ticks, room
// start's bookkeeping and the update question's wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/CoreEvents.h"
#include "app/core/ServiceSettings.h"
#include "app/storage/StoredFiles.h"
#include "runtime/core/support/Console.h"
#include "runtime/platform/services/UserDefaults.h"
#include "runtime/world/Instance.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/support/core/TestEnvironment.h"

namespace {
namespace ControllerTestLocal {

using apptest::Builtin;
using apptest::BuiltinSpy;
using apptest::Script;
using tovarin::rt::Array;
using tovarin::rt::Global;
using tovarin::rt::InstanceVariable;
using tovarin::rt::Number;
using tovarin::rt::SetGlobal;
using tovarin::rt::Text;
using tovarin::rt::TextOf;
using Calls = std::vector<std::string>;

// These tests drive object 54, the controller, either by calling one of its event functions
// through RunEvent or by setting an alarm and running frames. What it sends is caught by a spy on
// http_post_string and compared as text; what it plans to send is read from its upload_array,
// whose entries have the form name(password)/file. The address and key in the posts come from the
// service settings, which the first three tests check through UserDefaults.ini and TOVARIN_PORT.
// The console hook outlives a single test, so the tests that replace it keep the old one and put
// it back.
ZVRValue N(double v) { return ZVRValue{v}; }
constexpr int kController = 54, kQuestion = 72, kStatement = 73;

CInstance* Controller() { return tovarin::rt::FirstInstance(kController); }
ZVRValue ControllerId() { return tovarin::rt::BuiltinVariable("id", Controller()); }
void RunEvent(tovarin::rt::ScriptFn event) {
    ZVRValue result;
    event(Controller(), Controller(), result, 0, nullptr);
}
double Room() { return Number(tovarin::rt::BuiltinVariable("room")); }

// The address the test save areas name (a port nothing listens on).
const std::string kAddress = "http://127.0.0.1:9";
const std::string kKey(tovarin::shared::kServiceAccessKey);

// The port variable would move the default address, so it is cleared first. The reset after each
// write makes the next read take the new file instead of values already loaded. The setting's
// trailing slash is dropped, which matters because the posts append paths that begin with one.
TEST(ServiceSettings, DefaultsAreTheSharedOnesAndASettingReplacesThem) {
    test_env::Scoped noPort("TOVARIN_PORT", std::nullopt);
    SaveArea area;
    area.Write("UserDefaults.ini", "");
    UserDefaults_Reset();
    EXPECT_EQ(tovarin::core::ServiceAddress(), tovarin::shared::kServiceDefaultAddress);
    EXPECT_EQ(tovarin::core::ServiceAccessKey(), tovarin::shared::kServiceAccessKey);
    area.Write("UserDefaults.ini", "service_address=https://10.0.0.2:80/\nservice_access_key=k2\n");
    UserDefaults_Reset();
    EXPECT_EQ(tovarin::core::ServiceAddress(), "https://10.0.0.2:80");
    EXPECT_EQ(tovarin::core::ServiceAccessKey(), "k2");
}

// The console hook is a lambda without captures, so the lines it collects have to live in a
// static. Two tests share it, and each clears it before every case.
std::vector<std::string>& ConsoleLines() {
    static std::vector<std::string> lines;
    return lines;
}

// The posts carry passwords: only TLS, or this machine, is used; anything
// else is named on the console and the default address goes instead.
TEST(ServiceSettings, OnlyASecureOrLoopbackAddressIsUsed) {
    struct Case {
        const char* setting;
        bool used;
    };
    // The refused rows mark the edges: a port above 65535, a colon with no port, a longer host
    // name that merely begins with the loopback address, and localhost placed before an @, where
    // it is user information and not the host. Comparing only the first characters would let the
    // last two through.
    const Case cases[] = {
        {"https://tovarin.school.example", true},
        {"http://127.0.0.1:8471", true},
        {"http://[::1]:9000", true},
        {"http://localhost", true},
        {"https://tovarin.school.example:65535/base", true},
        {"http://tovarin.school.example", false},
        {"http://127.0.0.1:70000", false},
        {"http://127.0.0.1:", false},
        {"http://127.0.0.1.evil.example", false},
        {"http://localhost@evil.example", false},
        {"ftp://127.0.0.1", false},
        {"https://", false},
    };
    test_env::Scoped noPort("TOVARIN_PORT", std::nullopt);
    SaveArea area;
    const ConsoleOutputFunc before = g_pOutputFunc;
    g_pOutputFunc = [](const char* text) { ConsoleLines().push_back(text); };
    for (const Case& c : cases) {
        ConsoleLines().clear();
        area.Write("UserDefaults.ini", std::string("service_address=") + c.setting + "\n");
        UserDefaults_Reset();
        const std::string address = tovarin::core::ServiceAddress();
        tovarin::core::ServiceAddress();  // a second read names it no more
        EXPECT_EQ(address, c.used ? std::string(c.setting) : std::string(tovarin::shared::kServiceDefaultAddress))
            << c.setting;
        ASSERT_EQ(ConsoleLines().size(), c.used ? 0u : 1u) << c.setting;
        if (!c.used) {
            EXPECT_NE(ConsoleLines()[0].find("service_address"), std::string::npos) << c.setting;
        }
    }
    g_pOutputFunc = before;
    // Forgets this save area's settings so that the next test does not start with them.
    UserDefaults_Reset();
}

// scripts/run --port hands the port on in TOVARIN_PORT: it moves the default
// address only, so a user's own service_address still wins; a value that is
// no port is named on the console and the default goes instead.
TEST(ServiceSettings, TovarinPortMovesOnlyTheDefaultAddress) {
    struct Case {
        const char* port;
        const char* setting;
        const char* address;
        size_t consoleLines;
    };
    // An empty port counts as not set and raises no complaint. 65535 is the highest port and 65536
    // the first beyond it; 90a0 must be refused whole, where a lenient parse would stop at the
    // letter and use port 90. The row with a setting also shows that spaces around the equals sign
    // are accepted.
    const Case cases[] = {
        {"9000", "", "http://127.0.0.1:9000", 0},
        {"65535", "", "http://127.0.0.1:65535", 0},
        {"", "", "http://127.0.0.1:8471", 0},
        {"9000", "service_address = https://tovarin.school.example\n", "https://tovarin.school.example", 0},
        {"0", "", "http://127.0.0.1:8471", 1},
        {"65536", "", "http://127.0.0.1:8471", 1},
        {"90a0", "", "http://127.0.0.1:8471", 1},
        {"-1", "", "http://127.0.0.1:8471", 1},
    };
    SaveArea area;
    const ConsoleOutputFunc before = g_pOutputFunc;
    g_pOutputFunc = [](const char* text) { ConsoleLines().push_back(text); };
    for (const Case& c : cases) {
        test_env::Scoped port("TOVARIN_PORT", std::string(c.port));
        ConsoleLines().clear();
        area.Write("UserDefaults.ini", c.setting);
        UserDefaults_Reset();
        EXPECT_EQ(tovarin::core::ServiceAddress(), c.address) << c.port << " " << c.setting;
        tovarin::core::ServiceAddress();  // a second read names it no more
        ASSERT_EQ(ConsoleLines().size(), c.consoleLines) << c.port;
        if (c.consoleLines) {
            EXPECT_NE(ConsoleLines()[0].find("TOVARIN_PORT"), std::string::npos) << c.port;
        }
    }
    g_pOutputFunc = before;
    UserDefaults_Reset();
}

// Characters with a meaning in a form body are replaced by markers: & by QwErTy[AND], = by
// QwErTy[EQUALS], + by QwErTy[PLUS] and % by QwErTy[PERCENT]. Left as it is, A&B=C+D% would end
// the text field after A. Line breaks pass unchanged.
TEST(ControllerGameStart, AsksForUpdatesThenSendsAndDeletesTheCrashReport) {
    SaveArea area;
    Calls posts;
    bool crashLeft = true;
    double epsilonEqual = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        area.Write("crash_current.txt", "first line\nA&B=C+D%\n");
        tovarin::storage::AddToIndex("crash_current.txt");
        BuiltinSpy post("http_post_string");
        RunEvent(ktl_Object_ob_persistent_Other_2);
        posts = post.Calls();
        // Deleted means gone from the disk and from the index. The entry was added last, so it
        // would be the one at the back.
        crashLeft = area.Has("crash_current.txt") ||
                    tovarin::storage::IndexEntries().back() == std::string("crash_current.txt");
        epsilonEqual = Number(Builtin("math_get_epsilon"));
    });
    // A recorded call is its arguments joined by commas, so the comma after the question mark
    // separates the address from the posted body.
    EXPECT_EQ(posts, (Calls{kAddress + "/php/update.php?,action=update_check&version=202641&os=macosx&key=" + kKey,
                            kAddress +
                                "/php/error.php?,action=error&text=first line\nAQwErTy[AND]BQwErTy[EQUALS]"
                                "CQwErTy[PLUS]DQwErTy[PERCENT]\n&key=" +
                                kKey}));
    EXPECT_FALSE(crashLeft);
    EXPECT_DOUBLE_EQ(epsilonEqual, 0.0001);
}

TEST(ControllerGameStart, WithoutACrashFileOnlyTheUpdateCheckGoes) {
    Calls posts;
    Harness_Run("{}", [&](const HarnessFrames&) {
        BuiltinSpy post("http_post_string");
        RunEvent(ktl_Object_ob_persistent_Other_2);
        posts = post.Calls();
    });
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].rfind(kAddress + "/php/update.php?,", 0), 0u);
}

// With a first tick at step 30 the posts fall at 30, 120 and 210. Step 210 is past 200, so nothing
// is queued again until step 240, when the account closes and the post goes at once instead of
// waiting for the tick at step 300.
TEST(ControllerTimers, UploadsPostEveryNinetyStepsAndRightAfterClosingAnAccount) {
    SaveArea area;
    std::vector<int> postedAt;
    int firstTick = -1;
    Harness_Run(R"({"globals": {"sync_id": "7"}})", [&](const HarnessFrames& frames) {
        area.Write("ann/view.info", "{\"view\":[1]}");
        BuiltinSpy post("http_post_string");
        firstTick = tovarin::rt::Alarm(Controller(), 2);
        auto queue = [] {
            // Replaces the queue with one reference. The password in brackets belongs to the
            // reference only; the file itself lies at ann/view.info.
            tovarin::rt::SetInstanceVariable(ControllerId(), "upload_array", Array({Text("ann(pw)/view.info")}));
        };
        size_t seen = 0;
        queue();
        for (int step = 1; step <= 300; ++step) {
            if (step == 240) {
                queue();
                Script(ktl_Script_sc_close_account_now);
            }
            frames(1);
            if (post.Calls().size() > seen) {
                postedAt.push_back(step);
                seen = post.Calls().size();
                if (step < 200) queue();
            }
        }
        ASSERT_FALSE(post.Calls().empty());
        EXPECT_EQ(post.Calls()[0], kAddress +
                                       "/php/sync.php?,action=upload&url=ann(pw)/view.info&text={\"view\":[1]}"
                                       "&sync_id=7&override=true&key=" +
                                       kKey);
    });
    // The first tick 30 steps after the controller's creation (two frames
    // ago at most), then every 90; an empty queue posts nothing; closing an
    // account posts in the next step.
    EXPECT_GE(firstTick, 27);
    EXPECT_LE(firstTick, 30);
    EXPECT_EQ(postedAt, (std::vector<int>{firstTick, firstTick + 90, firstTick + 180, 240}));
}

// Entries whose file part is no plain name are dropped unsent: a name from
// the service never reaches outside the account folder.
TEST(ControllerRoomStart, QueuesTheSignedInAccountsOutdatedFilesAndKeepsTheOthers) {
    // Three outcomes are told apart. Ann's entries with a plain file name move to the queue, with
    // the password added. Her entries with a path, a leading dot, a backslash or no name leave the
    // list without being queued. Entries of others stay, in their order, among them the one whose
    // account name only begins like hers: the name must match up to the slash, not just as a
    // prefix.
    Calls queued, left;
    Harness_Run("{}", [&](const HarnessFrames&) {
        // In an account record, index 2 is the student flag, 3 the user name and 4 the password.
        // Index 1 is a display name and takes no part in the file references.
        SetGlobal("accounts", Array({Array({N(0), Text("Ann"), ZVRValue::Bool(true), Text("ann@x.org"), Text("pw")})}));
        const ZVRValue list = Global("files_outdated_on_server");
        for (const char* entry : {"bo@x.org/a.info", "ann@x.org/x.info", "ann@x.org/y.info", "ann@x.orgz/q.info",
                                  "ann@x.org/../bo@x.org/view.info", "ann@x.org/sub/z.info", "ann@x.org/..",
                                  "ann@x.org/.hidden", "ann@x.org/a\\b", "ann@x.org/", "bo@x.org/b.info"})
            Builtin("ds_list_add", {list, Text(entry)});
        RunEvent(ktl_Object_ob_persistent_Other_4);
        const ZVRValue queue = InstanceVariable(ControllerId(), "upload_array");
        for (int i = 0; i < tovarin::rt::Length(queue); ++i) queued.push_back(TextOf(tovarin::rt::Element(queue, i)));
        for (int i = 0; i < Number(Builtin("ds_list_size", {list})); ++i)
            left.push_back(TextOf(Builtin("ds_list_find_value", {list, N(i)})));
    });
    EXPECT_EQ(queued, (Calls{"ann@x.org(pw)/x.info", "ann@x.org(pw)/y.info"}));
    EXPECT_EQ(left, (Calls{"bo@x.org/a.info", "ann@x.orgz/q.info", "bo@x.org/b.info"}));
}

TEST(ControllerRoomStart, AStudentIsSentFromTheDashboardToTheMonthViewATeacherStays) {
    for (bool student : {true, false}) {
        double room = -1, viewRoom = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SetGlobal("accounts",
                      Array({Array({N(0), Text("A"), ZVRValue::Bool(student), Text("a@x.org"), Text("pw")})}));
            Builtin("room_goto", {N(9)});
            // Enough frames for two room changes: the one asked for here, and the one to room 6
            // that follows for a student.
            frames(3);
            room = Room();
            viewRoom = Number(InstanceVariable(ControllerId(), "view_room"));
        });
        EXPECT_EQ(room, student ? 6 : 9) << student;
        EXPECT_EQ(viewRoom, student ? 6 : 9) << student;
    }
}

// The instance of object 44 is made only to be lost with the room. A controller count of exactly 1
// shows both that it survived and that the new room did not add a second.
TEST(ControllerRoomEnd, OnlyPersistentInstancesOutliveTheRoom) {
    double info = -1, calendars = -1, controllers = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Builtin("instance_create_layer", {N(0), N(0), Text("la_12"), N(44)});
        Builtin("room_goto", {N(6)});
        frames(2);
        info = Number(Builtin("instance_number", {N(44)}));
        calendars = Number(Builtin("instance_number", {N(8)}));
        controllers = Number(Builtin("instance_number", {N(kController)}));
    });
    EXPECT_EQ(info, 0);
    EXPECT_EQ(calendars, 2);
    EXPECT_EQ(controllers, 1);
}

// The alarm finds the statement window open and must try again by itself, since the test does not
// set it a second time before the question appears. Likewise, the alarm set on the dashboard has
// to carry the question over until the month view.
TEST(ControllerTimers, TheUpdateQuestionWaitsForAnOpenWindowAndForTheDashboard) {
    double whileOpen = -1, afterClose = -1, onDashboard = -1, inMonthView = -1;
    std::string title, text, type;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        ASSERT_EQ(Room(), 11);
        const ZVRValue statement = Builtin("instance_create_layer", {N(0), N(0), Text("la_11"), N(kStatement)});
        tovarin::rt::SetAlarm(Controller(), 9, 1);
        frames(90);
        whileOpen = Number(Builtin("instance_number", {N(kQuestion)}));
        Builtin("instance_destroy", {statement});
        frames(61);
        afterClose = Number(Builtin("instance_number", {N(kQuestion)}));
        const ZVRValue question = Builtin("instance_find", {N(kQuestion), N(0)});
        title = TextOf(InstanceVariable(question, "title"));
        text = TextOf(InstanceVariable(question, "text"));
        type = TextOf(InstanceVariable(question, "type"));

        // The question that is already open goes away with this room change; otherwise the count
        // on the dashboard could not be 0.
        Builtin("room_goto", {N(9)});
        frames(2);
        tovarin::rt::SetAlarm(Controller(), 9, 1);
        frames(120);
        onDashboard = Number(Builtin("instance_number", {N(kQuestion)}));
        Builtin("room_goto", {N(6)});
        frames(62);
        inMonthView = Number(Builtin("instance_number", {N(kQuestion)}));
    });
    EXPECT_EQ(whileOpen, 0);
    EXPECT_EQ(afterClose, 1);
    EXPECT_EQ(title, "Tovarin update");
    EXPECT_EQ(text, "An update to Tovarin is available. Would you like to download it?");
    EXPECT_EQ(type, "update");
    EXPECT_EQ(onDashboard, 0);
    EXPECT_EQ(inMonthView, 1);
}

// The event itself leaves the ban in place, so code that runs after it in the same step still sees
// the ban; the next frame takes it off.
TEST(ControllerTimers, AClickClearsTheEventBanInTheNextStep) {
    double during = -1, after = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        tovarin::rt::SetInstanceVariable(ControllerId(), "ban_create_new_event", ZVRValue::Bool(true));
        RunEvent(ktl_Object_ob_persistent_Other_21);
        during = Number(InstanceVariable(ControllerId(), "ban_create_new_event"));
        frames(1);
        after = Number(InstanceVariable(ControllerId(), "ban_create_new_event"));
    });
    EXPECT_EQ(during, 1);
    EXPECT_EQ(after, 0);
}

}  // namespace ControllerTestLocal
}  // namespace

namespace {
namespace ControllerTestLocal {

TEST(Upload, ATeachersCalendarIsCopiedToEveryStudentAndQueuedForEach) {
    struct Account {
        bool student;
        const char* name;
        const char* password;
    };
    // Brackets in a password or an account name are the account's own text,
    // not the queue reference's.
    const Account accounts[] = {{true, "t@x.org", "pw"},
                                {false, "t@x.org", "pw"},
                                {false, "t@x.org", "p)w"},
                                {false, "t@x.org", "p(w)"},
                                {false, "t(a)@x.org", "pw"}};
    for (const Account& a : accounts) {
        SCOPED_TRACE(std::string(a.name) + " " + a.password + (a.student ? " student" : " teacher"));
        // Cutting the reference at its first opening bracket goes wrong for the name t(a), at the
        // last opening one for the password p(w), and at the first closing one for p)w. No single
        // one of these searches serves all the rows.
        const std::string own = std::string(a.name) + "(" + a.password + ")/";
        const std::string teacherFile = "{\"events\":[\"" + std::string(a.password) + "\"]}";
        SaveArea area;
        Calls queued;
        Harness_Run("{}", [&](const HarnessFrames&) {
            SetGlobal("accounts",
                      Array({Array({N(0), Text("T"), ZVRValue::Bool(a.student), Text(a.name), Text(a.password)})}));
            area.Write(std::string(a.name) + "/calendar.events", teacherFile);
            for (const char* name : {"s1@x.org", "s2@x.org"}) {
                const ZVRValue record = Builtin("instance_create_layer", {N(0), N(0), Text("la_9"), N(62)});
                tovarin::rt::SetInstanceVariable(record, "username", Text(name));
                tovarin::rt::SetInstanceVariable(record, "password", Text(std::string("p") + name[1]));
            }
            Script(ktl_Script_sc_upload, {Text(own + "calendar.events")});
            // A second file that is not the calendar: it is queued once, for the account itself,
            // and comes last because the calendar's copies are queued within the first call.
            Script(ktl_Script_sc_upload, {Text(own + "view.info")});
            const ZVRValue queue = InstanceVariable(ControllerId(), "upload_array");
            for (int i = 0; i < tovarin::rt::Length(queue); ++i)
                queued.push_back(TextOf(tovarin::rt::Element(queue, i)));
        });
        if (a.student) {
            EXPECT_EQ(queued, (Calls{own + "calendar.events", own + "view.info"}));
            EXPECT_FALSE(area.Has("s1@x.org/teacher_calendar.events"));
        } else {
            // The students in the runtime's instance order: the newest first.
            EXPECT_EQ(queued, (Calls{own + "calendar.events", "s2@x.org(p2)/teacher_calendar.events",
                                     "s1@x.org(p1)/teacher_calendar.events", own + "view.info"}));
            EXPECT_EQ(area.Read("s1@x.org/teacher_calendar.events"), teacherFile);
            EXPECT_EQ(area.Read("s2@x.org/teacher_calendar.events"), teacherFile);
        }
    }
}

}  // namespace ControllerTestLocal
}  // namespace
