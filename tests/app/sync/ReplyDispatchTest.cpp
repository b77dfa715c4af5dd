// The keyword tests of the controller's HTTP event with recorded replies:
// each reply reaches its own handling and nothing else, overlapping
// keywords are told apart by their order, and a result whose id stands in a
// download list is never read as a reply.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "shared/ServiceDefaults.h"
#include "shared/TextCipher.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/LiveStudents.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/sync/ReplyTestSupport.h"

namespace {

using namespace replytest;
using apptest::BuiltinSpy;

// Made a std::string so that the expected request bodies can be put together with +.
const std::string kKey(tovarin::shared::kServiceAccessKey);

// What a reply left behind.
struct Outcome {
    // These lists are copied out during the run, because the checks are made after it has ended.
    Texts statements, debug, downloadPosts;
    // The first account's address and password in the form "address(password)". It stays "" when
    // there is no account row at all, which is how the checks tell that nobody was signed in.
    std::string updateFile, wizardText, userText, passwordText, accountRow0;
    bool showUpdateResult = false, wizard = false, pressed = false, userActive = false, passwordActive = false,
         createDisabled = true, insteadDisabled = true;
    // The two calendar counts start out different, -1 and -2, so that a run that stopped before
    // reading them cannot pass as one in which the count stayed the same.
    double mode = -1, alarm1 = -1, alarm9 = -1, loginAlarm1 = -1, calendars = -1, calendarsBefore = -2;
};

// Puts one reply through a fresh run with the sign-in screen filled in, and copies out all that
// the reply could have changed. The order matters: the starting state and the first calendar count
// come before the reply, the readings after it.
Outcome RunReply(const std::string& reply, const std::function<void()>& before = {}) {
    SaveArea area;
    Outcome o;
    Harness_Run(R"({"debug": true})", [&](const HarnessFrames&) {
        // The typed address has capitals, so that a check can tell the text of the field from the
        // lower-case form used in requests and account rows. The held address differs from it too,
        // which shows when a reply swaps the one for the other.
        const LoginScreen s = SetUpLogin("Kim@School.org", "pw2026", "held@school.org");
        // Cleared first, so that a file name found afterwards can only come from the reply.
        tovarin::rt::SetGlobal("update_server_file", Text(""));
        // Stands for a sign-in under way. A reply that ends the sign-in sets this alarm to 0; one
        // that does not concern it must leave 30000.
        tovarin::rt::SetAlarm(Controller(), 1, 30000);
        Create(kObjectCalendar);  // a calendar record loaded before the sign-in
        o.calendarsBefore = tovarin::rt::Number(tovarin::rt::Call(g_Func_instance_number, {Num(kObjectCalendar)}));
        if (before) before();
        // Created after the setup, so that it records the debug messages of the reply and none
        // from building the screen.
        BuiltinSpy debug("show_debug_message");
        Reply(reply);
        o.statements = Statements();
        o.debug = debug.Calls();
        o.downloadPosts = PostBodies("/php/sync.php?");
        o.updateFile = TextOf(tovarin::rt::Global("update_server_file"));
        o.showUpdateResult = tovarin::rt::Truthy(tovarin::rt::Global("show_update_result"));
        o.wizard = tovarin::rt::Truthy(tovarin::rt::Global("student_wizard"));
        o.wizardText = TextOf(tovarin::rt::Global("student_wizard_text"));
        const auto field = [](const ZVRValue& i, const char* n) { return tovarin::rt::InstanceVariable(i, n); };
        o.userText = TextOf(field(s.user, "text_actual"));
        o.passwordText = TextOf(field(s.password, "text_actual"));
        o.userActive = tovarin::rt::Truthy(field(s.user, "active"));
        o.passwordActive = tovarin::rt::Truthy(field(s.password, "active"));
        o.pressed = tovarin::rt::Truthy(field(s.button, "pressed"));
        o.createDisabled = tovarin::rt::Truthy(field(s.create, "disabled"));
        o.insteadDisabled = tovarin::rt::Truthy(field(s.instead, "disabled"));
        // The -1 is what a mode that is not a number would give, which matches neither of the
        // modes 1 and 2 that the checks expect.
        o.mode = tovarin::rt::Number(field(s.login, "mode"), -1);
        o.alarm1 = tovarin::rt::Alarm(Controller(), 1);
        o.alarm9 = tovarin::rt::Alarm(Controller(), 9);
        // Alarm 1 of the login screen, not to be confused with alarm 1 of the controller read
        // above: "USER CREATED" sets this one.
        o.loginAlarm1 = tovarin::rt::Alarm(tovarin::rt::InstanceOf(s.login), 1);
        // Counted with the same call as before the reply, so the two numbers can be compared
        // directly.
        o.calendars = tovarin::rt::Number(tovarin::rt::Call(g_Func_instance_number, {Num(kObjectCalendar)}));
        const ZVRValue accounts = tovarin::rt::Global("accounts");
        // Without this test the reading of row 0 would reach into an empty list whenever the reply
        // signed nobody in.
        if (tovarin::rt::Length(accounts) > 0) {
            const ZVRValue row = tovarin::rt::Element(accounts, 0);
            // Column 3 of an account row is its address and column 4 its password.
            o.accountRow0 = TextOf(tovarin::rt::Element(row, 3)) + "(" + TextOf(tovarin::rt::Element(row, 4)) + ")";
        }
    });
    return o;
}

// Nothing of the screen, the flags or the requests changed.
void ExpectUntouched(const Outcome& o) {
    EXPECT_TRUE(o.statements.empty());
    EXPECT_TRUE(o.downloadPosts.empty());
    EXPECT_EQ(o.updateFile, "");
    EXPECT_FALSE(o.wizard);
    // Still with its capitals: neither lower-cased nor replaced by the held address.
    EXPECT_EQ(o.userText, "Kim@School.org");
    EXPECT_EQ(o.mode, 1);
    EXPECT_EQ(o.alarm1, 30000);
    EXPECT_EQ(o.alarm9, -1);
    EXPECT_TRUE(o.createDisabled);
    EXPECT_EQ(o.accountRow0, "");
    // A sign-in removes the loaded calendar records, so an equal count shows that none has begun.
    EXPECT_EQ(o.calendars, o.calendarsBefore);
}

TEST(ReplyDispatch, EachReplyReachesItsOwnHandling) {
    const std::string signedIn = "action=download&url=kim@school.org(pw2026)&key=" + kKey;
    // Each reply brings its own check, because the fields that matter differ from one to the next.
    // The checks that capture by reference use signedIn, which outlives them.
    struct Case {
        std::string reply;
        std::function<void(const Outcome&)> check;
    };
    const Case cases[] = {
        {"LOGINX",
         [&](const Outcome& o) {
             // The keyword is enough even with another letter behind it: "LOGINX" signs in just as
             // "LOGIN" does. The next case, one letter short, must not.
             EXPECT_EQ(o.accountRow0, "kim@school.org(pw2026)");
             EXPECT_EQ(o.downloadPosts, Texts{signedIn});
             EXPECT_FALSE(o.wizard);
             // The record created before the sign-in must be gone, or it would be mixed with those
             // of the account now loading.
             EXPECT_EQ(o.calendars, 0);
         }},
        {"LOGI",
         [](const Outcome& o) {
             ExpectUntouched(o);
             EXPECT_EQ(o.debug, Texts{"LOGI"});
         }},
        {"LOGIN_GOOGLE:NO",
         [](const Outcome& o) {
             // The held address takes the place of the typed one even though there is no account
             // for it, and the password field becomes the active one.
             EXPECT_EQ(o.userText, "held@school.org");
             EXPECT_FALSE(o.userActive);
             EXPECT_TRUE(o.passwordActive);
             EXPECT_EQ(o.statements, Texts{"Login|There is no account associated with this email address yet. "
                                           "Please create an account first."});
             // The reply also begins with "LOGIN". A row here would mean that the shorter keyword
             // had taken it.
             EXPECT_EQ(o.accountRow0, "");
             EXPECT_FALSE(o.pressed);
         }},
        {"LOGIN_GOOGLE:pw9",
         [](const Outcome& o) {
             EXPECT_EQ(o.userText, "held@school.org");
             EXPECT_EQ(o.passwordText, "pw9");
             // The reply only fills in both fields and presses the button. The account row is
             // still missing at this point, so the sign-in is left to the button.
             EXPECT_TRUE(o.pressed);
             EXPECT_TRUE(o.statements.empty());
             EXPECT_EQ(o.accountRow0, "");
         }},
        {"LOGIN:Hi QwErTy[PLUS] you",
         [&](const Outcome& o) {
             EXPECT_TRUE(o.wizard);
             // The marker QwErTy[PLUS] becomes a plus sign and the spaces around it stay. The
             // sign-in goes on besides, as the download request shows.
             EXPECT_EQ(o.wizardText, "Hi + you");
             EXPECT_EQ(o.downloadPosts, Texts{signedIn});
         }},
        {"LOGIN:",
         [&](const Outcome& o) {
             // An empty text after the colon opens no wizard, yet the reply still signs in.
             EXPECT_FALSE(o.wizard);
             EXPECT_EQ(o.downloadPosts, Texts{signedIn});
         }},
        {"USER_NEW:An account with this email address already exists.",
         [](const Outcome& o) {
             EXPECT_EQ(o.statements, Texts{"New account|An account with this email address already exists."});
             // Both buttons were disabled while the request was out and must work again, so that
             // another address can be tried.
             EXPECT_FALSE(o.createDisabled);
             EXPECT_FALSE(o.insteadDisabled);
         }},
        {"USER CREATED",
         [](const Outcome& o) {
             // The screen changes from mode 1 to mode 2 and sets its own alarm to 1, with no
             // message shown.
             EXPECT_EQ(o.mode, 2);
             EXPECT_EQ(o.loginAlarm1, 1);
             EXPECT_TRUE(o.statements.empty());
         }},
        {"NO LOGIN",
         [](const Outcome& o) {
             EXPECT_EQ(o.statements, Texts{"Login|Incorrect email and/or password"});
             // The controller's fallback is stopped along with the message; left at 30000 it would
             // still be running after the refusal.
             EXPECT_EQ(o.alarm1, 0);
             EXPECT_EQ(o.accountRow0, "");
         }},
        {"UPDATE:https://h/x.pkg",
         [](const Outcome& o) {
             EXPECT_EQ(o.updateFile, "https://h/x.pkg");
             // Only the https address gets this far. With http in its place, as in the next case,
             // the file name stays empty and alarm 9 is not set.
             EXPECT_EQ(o.alarm9, 1);
         }},
        {"UPDATE:http://h/x.pkg", ExpectUntouched},
        {"UPDATE:NONE", ExpectUntouched},  // after the start's own check
        {"SYNC:NO ACCOUNT",
         [](const Outcome& o) {
             // The same words end a sign-in when they answer its own download request. Here they
             // answer no such request, so the alarm keeps its 30000 and the text is merely logged.
             ExpectUntouched(o);
             EXPECT_EQ(o.debug, Texts{"SYNC:NO ACCOUNT"});
         }},
        {"SYNC:", ExpectUntouched},
        {"FORGOT:OK",
         [](const Outcome& o) {
             ExpectUntouched(o);
             EXPECT_EQ(o.debug, Texts{"FORGOT:OK"});
         }},
        {"UPLOADED:ERROR a newer copy of x.info is stored",
         [](const Outcome& o) {
             ExpectUntouched(o);
             // Both the general keyword and the error are logged, in this order, while a plain
             // "UPLOADED:x.info" logs only the first.
             EXPECT_EQ(o.debug, (Texts{"UPLOADED", "UPLOADED:ERROR a newer copy of x.info is stored"}));
         }},
        {"UPLOADED:x.info",
         [](const Outcome& o) {
             ExpectUntouched(o);
             EXPECT_EQ(o.debug, Texts{"UPLOADED"});
         }},
        {"REMOVED:ERROR bad name",
         [](const Outcome& o) {
             ExpectUntouched(o);
             // Unlike a failed upload, a failed removal logs just the full text and not the
             // "removed" of a successful one.
             EXPECT_EQ(o.debug, (Texts{"REMOVED:ERROR bad name"}));
         }},
        {"REMOVED:g_holidays.ics",
         [](const Outcome& o) {
             ExpectUntouched(o);
             EXPECT_EQ(o.debug, Texts{"removed"});
         }},
        {"NEWINVITE:a@b.org(Dr Ng),",
         [](const Outcome& o) {
             // The message takes the name from the brackets; the address before them and the comma
             // at the end do not appear.
             EXPECT_EQ(o.statements, Texts{"Tovarin|Dr Ng has requested to add you as their student. Please go to "
                                           "Preferences in the toolbar to accept this request."});
             EXPECT_TRUE(o.downloadPosts.empty());
             EXPECT_EQ(o.mode, 1);
             EXPECT_TRUE(o.debug.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // A new run for each reply, so that no alarm, flag or account row left by one can affect
        // the next.
        c.check(RunReply(c.reply));
    }
}

TEST(ReplyDispatch, NoUpdatesIsShownOnceAfterACheckFromAbout) {
    SaveArea area;
    Texts first, second;
    // Starts as true, so that the later check for false fails if the run never read the flag.
    bool flag = true;
    // The flag is set from the start, as a check asked for by the user would leave it. Without it
    // the same reply shows nothing, as the "UPDATE:NONE" case above expects.
    Harness_Run(R"({"globals": {"show_update_result": true}})", [&](const HarnessFrames&) {
        Reply("UPDATE:NONE");
        first = Statements();
        flag = tovarin::rt::Truthy(tovarin::rt::Global("show_update_result"));
        Reply("UPDATE:NONE");
        second = Statements();
    });
    EXPECT_EQ(first, Texts{"Updates|There are no updates at this time"});
    EXPECT_FALSE(flag);
    // The list covers the whole run so far, so a second window would make it one entry longer.
    EXPECT_EQ(second, first);  // no second window
}

TEST(ReplyDispatch, AResultOfATrackedDownloadIsNeverReadAsAReply) {
    // Both lists of running downloads must shield their ids; a test of only one would miss a
    // lookup left out for the other.
    for (const char* list : {"list_of_downloads", "list_of_downloads_login"}) {
        SCOPED_TRACE(list);
        SaveArea area;
        Texts posts;
        std::string row;
        Harness_Run("{}", [&](const HarnessFrames&) {
            SetUpLogin("kim@school.org", "pw2026");
            // The id has to be in the list before the result is delivered, since that is when the
            // controller decides whose result it is.
            tovarin::rt::Call(g_Func_ds_list_add, {Field(list), Num(77)});
            // The body is one that would sign in if it were read as a reply: it would post a
            // download and fill the first account row. The two checks after the run look for just
            // these traces.
            Deliver({77, 0, "LOGIN"});
            posts = PostBodies("/php/sync.php?");
            row = TextOf(tovarin::rt::Element(tovarin::rt::Element(tovarin::rt::Global("accounts"), 0), 3));
        });
        EXPECT_TRUE(posts.empty());
        EXPECT_EQ(row, "");
    }
}

// "LOGIN" signs in with what its own post carried, however the fields
// changed since; signing in again replaces the row rather than adding one.
TEST(ReplyDispatch, SignInTakesTheCredentialsItsPostCarried) {
    SaveArea area;
    Texts names, bodies;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const LoginScreen s = SetUpLogin("Ann@School.org", "first1");
        // The list starts with somebody else's row, so that the result shows both where the new
        // row goes and that the existing one is kept.
        tovarin::rt::SetGlobal(
            "accounts", tovarin::rt::Array({tovarin::rt::Array({ZVRValue::Bool(true), Text("Bo"), ZVRValue::Bool(false),
                                                                Text("bo@y.net"), Text("k1"), ZVRValue::Bool(true)})}));
        const ZVRValue id = tovarin::sync::PostSignIn(Controller(), "Ann@School.org", "first1");
        // Typed after the request went out. If the handling read the field instead of what was
        // posted, this address would end up in the row.
        tovarin::rt::SetInstanceVariable(s.user, "text_actual", Text("typed@on.org"));
        Deliver({tovarin::rt::Number(id), 0, "LOGIN"});
        // Written in lower case this time: it must still be taken for the same account, or there
        // would be three rows.
        const ZVRValue again = tovarin::sync::PostSignIn(Controller(), "ann@school.org", "first1");
        Deliver({tovarin::rt::Number(again), 0, "LOGIN"});
        const ZVRValue accounts = tovarin::rt::Global("accounts");
        for (int i = 0; i < tovarin::rt::Length(accounts); ++i)
            names.push_back(TextOf(tovarin::rt::Element(tovarin::rt::Element(accounts, i), 3)));
        bodies = PostBodies("/php/login.php?");
    });
    // The account signed in stands first, in lower case and only once after two sign-ins, with the
    // older row behind it.
    EXPECT_EQ(names, (Texts{"ann@school.org", "bo@y.net"}));
    // ASSERT, since the next line reads the first entry.
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], "action=login&url=ann@school.org(first1)&key=" + kKey);
}

// The account file read when the account loads may hold another password
// than the one the service has just accepted (saved before the password
// was changed on another computer, or damaged): the accepted one stays in
// the row, or every upload of the session would go under a refused
// password and drive the service's lockout; the file is written again with
// it. Another account's load (a teacher opening a student's) reads its own.
TEST(ReplyDispatch, TheAcceptedPasswordWinsOverTheAccountFiles) {
    // An empty queued means that the load must not put any account file up for upload.
    struct Case {
        const char* what;
        std::string loaded, password, queued;
    };
    const Case cases[] = {
        {"the account signed in", "ann@school.org", "new2026", "ann@school.org(new2026)/account.info"},
        {"another account", "kid@school.org", "kidpw1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveArea area;
        // The file holds old2025 while the sign-in below is accepted with new2026, so the password
        // found in the row tells which source won.
        area.Write("ann@school.org/account.info", livetest::StudentAccountFile("ann@school.org", "old2025", "Ann"));
        area.Write("kid@school.org/account.info", livetest::StudentAccountFile("kid@school.org", "kidpw1", "Kid"));
        std::string password, shown, stored;
        Texts queued;
        Harness_Run("{}", [&](const HarnessFrames&) {
            SetUpLogin("ann@school.org", "new2026");
            Deliver({tovarin::rt::Number(tovarin::sync::PostSignIn(Controller(), "ann@school.org", "new2026")), 0,
                     "LOGIN"});
            // Replaces the signed-in row with one for the other account. Its password "x" is in no
            // file, so kidpw1 can only have come from that account's own file.
            if (c.loaded != "ann@school.org")
                tovarin::rt::SetGlobal(
                    "accounts",
                    tovarin::rt::Array({tovarin::rt::Array({ZVRValue::Bool(true), Text(""), ZVRValue::Bool(true),
                                                            Text(c.loaded), Text("x"), ZVRValue::Bool(true)})}));
            // Emptied just before the load, so that entries left by the sign-in are not counted as
            // the load's.
            tovarin::rt::SetInstanceVariable(ControllerId(), "upload_array", tovarin::rt::Array({}));
            apptest::Script(ktl_Script_sc_load_account);
            const ZVRValue row = tovarin::rt::Element(tovarin::rt::Global("accounts"), 0);
            password = TextOf(tovarin::rt::Element(row, 4));
            shown = TextOf(tovarin::rt::Element(row, 1));
            const ZVRValue queue = Field("upload_array");
            for (int i = 0; i < tovarin::rt::Length(queue); ++i) {
                const std::string entry = TextOf(tovarin::rt::Element(queue, i));
                // Other files may be queued by the load as well; only the account file matters
                // here.
                if (entry.find("/account.info") != std::string::npos) queued.push_back(entry);
            }
        });
        EXPECT_EQ(password, c.password);
        EXPECT_FALSE(shown.empty()) << "the rest of the row comes from the file";
        const std::string file = area.Read(c.loaded + "/account.info");
        // The file does not hold the password as plain text, so the search is for the same
        // enciphered and converted form.
        EXPECT_NE(file.find(tovarin::sync::SafeForServer(tovarin::shared::encipher(c.password))), std::string::npos)
            << file;
        EXPECT_EQ(queued, c.queued.empty() ? Texts{} : Texts{c.queued});
    }
}

// The sign-in's own download refused: the sign-in ends at once with the
// account on disk, and the fallback is stopped.
TEST(ReplyDispatch, ARefusedDownloadDuringASignInEndsIt) {
    SaveArea area;
    Texts statements;
    double alarm = -2, holders = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        tovarin::rt::SetAlarm(Controller(), 1, 30000);
        // The script takes the account as "address(password)" and sends the request whose answer
        // ends the sign-in.
        apptest::Script(ktl_Script_sc_download, {Text("kim@school.org(old)")});
        const std::vector<HarnessRequest> posts = Requests("post");
        // Inside the lambda this leaves only the lambda. The checks below then still run and fail
        // on the starting values -2 and -1.
        ASSERT_FALSE(posts.empty());
        // The id is that of the last post, the download's own. This is what sets the case apart
        // from the same reply arriving under no such request.
        Deliver({double(posts.back().id), 0, "SYNC:NO ACCOUNT"});
        statements = Statements();
        alarm = tovarin::rt::Alarm(Controller(), 1);
        // Counts the instances that appear when an account is loaded: 0 before the load, 1 after
        // it.
        holders = tovarin::rt::Number(tovarin::rt::Call(g_Func_instance_number, {Num(kObjectPersistentEvents)}));
    });
    EXPECT_EQ(statements, Texts{"Login|Incorrect email and/or password"});
    EXPECT_EQ(alarm, 0);
    EXPECT_EQ(holders, 1);  // the account was loaded
}

}  // namespace

// The sign-in's own request for the account's list of files that brings no
// list (no answer at all, or an error page in its place): the sign-in ends
// at once with the account on disk, the fallback stopped, no message. A
// failed post of anything else is still ignored.
TEST(ReplyDispatch, AFailedDownloadRequestDuringASignInEndsIt) {
    struct Case {
        const char* what;
        // Two separate results: the first tells whether the request brought an answer, the second
        // is the HTTP status of that answer. The 502 and 429 rows have 0 in the first, so it alone
        // does not reveal the failure.
        double status, httpStatus;
        const char* body;
        bool ownRequest;
    };
    const Case cases[] = {
        {"no answer", -1, 0, "", true},
        {"a gateway's error page", 0, 502, "<html>Bad gateway</html>", true},
        {"refused for its rate", 0, 429, "Too many requests", true},
        {"another post failed", -1, 0, "", false},
    };
    for (const Case& c : cases) {
        SaveArea area;
        Texts statements;
        double alarm = -2, holders = -1;
        Harness_Run("{}", [&](const HarnessFrames&) {
            tovarin::rt::SetAlarm(Controller(), 1, 30000);
            apptest::Script(ktl_Script_sc_download, {Text("kim@school.org(pw2026)")});
            const std::vector<HarnessRequest> posts = Requests("post");
            ASSERT_FALSE(posts.empty());
            // 99999 takes the place of an id that is not the download's, so that the same failure
            // reaches the controller as somebody else's.
            Deliver({c.ownRequest ? double(posts.back().id) : 99999, c.status, c.body, c.httpStatus});
            statements = Statements();
            alarm = tovarin::rt::Alarm(Controller(), 1);
            holders = tovarin::rt::Number(tovarin::rt::Call(g_Func_instance_number, {Num(kObjectPersistentEvents)}));
        });
        // A refused password gives a message, but a failed connection does not, whichever request
        // it belongs to.
        EXPECT_TRUE(statements.empty()) << c.what;
        if (c.ownRequest) {
            EXPECT_EQ(alarm, 0) << c.what;
            EXPECT_EQ(holders, 1) << c.what;  // the account was loaded
        } else {
            // Some of the alarm may have run down, so the check asks only that it is still set.
            // With no load yet, the sign-in goes on waiting for its own answer.
            EXPECT_GT(alarm, 0) << c.what;
            EXPECT_EQ(holders, 0) << c.what;
        }
    }
}

// With no answer of any kind the fallback alarm still ends the sign-in: the
// account on disk is loaded once when it runs out (armed shorter here than a
// sign-in arms it, so that a run can wait for it).
TEST(ReplyDispatch, TheFallbackAlarmEndsASignInThatHearsNothing) {
    SaveArea area;
    double before = -1, after = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        // Set before the download script, which does not set it anew: the account would otherwise
        // not be loaded at frame 600.
        tovarin::rt::SetAlarm(Controller(), 1, 600);
        apptest::Script(ktl_Script_sc_download, {Text("kim@school.org(pw2026)")});
        const auto holders = [] {
            return tovarin::rt::Number(tovarin::rt::Call(g_Func_instance_number, {Num(kObjectPersistentEvents)}));
        };
        // 590 frames stop just short of the alarm's 600 and 20 more go past it, to 610. The last
        // 100 leave time for a second load, which must not come.
        frames(590);
        before = holders();
        frames(20);
        after = holders();
        frames(100);
        // Checked inside the run, because the count asks the running program.
        EXPECT_EQ(holders(), 1);  // once
    });
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 1);
}
