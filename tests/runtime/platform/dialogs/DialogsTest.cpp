// Queued dialogs through a scripted set of panels: one on screen at a time,
// answers delivered as the Dialog event's maps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/dialogs/Dialogs.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/panels/Panels.h"

namespace {

// One entry per panel call. What `first` and `second` hold depends on the panel: label and
// proposed text for "text", label and "" for "question", user and password for "login", title and
// text for "error". `id` is g_idDialog as it stood during the call, so the tests can check that
// the dialog was made current before its panel opened.
struct Shown {
    std::string panel;
    std::string first;
    std::string second;
    int id;
    bool modal;
};
std::vector<Shown> g_shown;
// Size of the file behind descriptor 2 when the last modal error was shown; -1 when none was shown
// since the reset, -2 when fstat failed.
long g_stderrSizeWhenShown = -1;

// Building a std::string from a null pointer is undefined, so a null text is recorded as a visible
// word instead.
std::string S(const char* t) { return t ? t : "(null)"; }

void ScriptTextEntry(const char* label, const char* text) {
    g_shown.push_back({"text", S(label), S(text), g_idDialog, false});
}
void ScriptQuestion(const char* label) { g_shown.push_back({"question", S(label), "", g_idDialog, false}); }
void ScriptLogin(const char* user, const char* password) {
    g_shown.push_back({"login", S(user), S(password), g_idDialog, false});
}
// A non-modal error returns at once and stays pending until the test clicks OK. A modal one is
// answered inside the call, so its caller continues with the click already made.
void ScriptError(const char* title, const char* text, bool modal) {
    g_shown.push_back({"error", S(title), S(text), g_idDialog, modal});
    if (modal) {
        // The blocking window: the user presses OK before it returns.
        std::fflush(stderr);
        // stderr has just been flushed, so st_size counts everything written to it so far. The
        // number means something only while a test has pointed descriptor 2 at a regular file.
        struct stat st;
        g_stderrSizeWhenShown = ::fstat(2, &st) == 0 ? long(st.st_size) : -2;
        ErrorWindow_OKClicked();
    }
}
// Filled by position. The text entry and login functions have the same signature, so swapping
// those two would still compile and show up only as wrong panel names in g_shown.
const DialogPanels kScripted = {ScriptTextEntry, ScriptQuestion, ScriptLogin, ScriptError};

// The map's keys and values are kept as text, so a whole event can be compared with one literal
// map, and a missing or extra key fails as well.
struct Delivered {
    int event;
    std::map<std::string, std::string> values;
    size_t shownAfter;  // panels shown once this event's delivery finished
};

// "%g" prints a real 1 as "1" and -25 as "-25", which lets ids be compared with std::to_string. It
// keeps six significant digits: an id of 1000000 would come out as "1e+06" and no longer match.
std::string Text(const RValue* v) {
    if (KIND_OF(v) == KIND_STRING) return RValueStringText(v);
    char b[64];
    std::snprintf(b, sizeof b, "%g", REAL_RValue(v));
    return b;
}

// One frame's delivery of answered records, as the frame loop does it.
std::vector<Delivered> DeliverFrame() {
    // Works in two passes: answered records are unlinked under the HTTP lock, then processed after
    // that lock is released. Records still unanswered stay on the list in their order.
    std::vector<HTTP_REQ_CONTEXT*> done;
    {
        HTTP_AutoMutex lock;
        HTTP_REQ_CONTEXT* prev = nullptr;
        for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r;) {
            // Saved first, because unlinking clears r->m_pNext and the walk could not go on from
            // it.
            HTTP_REQ_CONTEXT* next = r->m_pNext;
            if (r->m_state.load() == HTTP_STATE_DONE) {
                (prev ? prev->m_pNext : g_pHttpHead) = next;
                r->m_pNext = nullptr;
                // Inserting at the front reverses the list's order: answered records linked as c,
                // b, a are delivered as a, b, c.
                done.insert(done.begin(), r);  // oldest first
            } else {
                // `prev` moves only over records that stay. With c and b answered and a not, it is
                // still null when b is reached, so the head goes from c to b to a.
                prev = r;
            }
            r = next;
        }
    }
    std::vector<Delivered> out;
    for (HTTP_REQ_CONTEXT* r : done) {
        // The handler writes the id of the map it made here. Should GetDsMap give null for it, the
        // loop below reads nothing and `values` stays empty.
        int map = -1;
        Delivered d;
        d.event = r->m_pProcess(r, r->m_pUserData, &map);
        // Held to the end of this round, so the map can't change between being found, read and
        // destroyed. It is taken only after the handler has returned.
        DS_AutoMutex lock;
        CDS_Map* m = GetDsMap(map);
        for (int i = 0; m && i < m->Size(); ++i) d.values[Text(m->KeyAt(i))] = Text(m->ValueAt(i));
        DestroyDsMap(map, false);
        d.shownAfter = g_shown.size();
        out.push_back(d);
        // Must come before the delete, since the cleanup is handed the record itself.
        if (r->m_pCleanup) r->m_pCleanup(r);  // the payload goes with the record
        delete r;
    }
    return out;
}

// The record list, the pending dialog and the panels are globals shared by the tests in this
// program, so the fixture sets them up and clears them around each one.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        g_shown.clear();
        Dialogs_SetPanels(&kScripted);
    }
    void TearDown() override {
        // Drops records that a test left unanswered or undelivered; otherwise the next test's
        // DeliverFrame could find them.
        Http_FreeAll();
        Dialogs_Reset();
        Dialogs_SetPanels(nullptr);
    }
};

TEST_F(Dialogs, OnlyTheOldestIsOnScreenAndTheNextOpensWithItsEvent) {
    int a = InputQuery::ShowMessageASync("t", "first");
    int b = InputQuery::ShowMessageASync("t", "second");
    int c = InputQuery::ShowMessageASync("t", "third");
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].second, "first");
    EXPECT_EQ(g_shown[0].id, a);
    EXPECT_FALSE(g_shown[0].modal);
    EXPECT_TRUE(DeliverFrame().empty());  // unanswered: nothing delivered, nothing new shown
    EXPECT_EQ(g_shown.size(), 1u);

    // The click ends the pending state at once but opens nothing. The second panel appears during
    // DeliverFrame, when the first record's handler runs.
    ErrorWindow_OKClicked();
    EXPECT_EQ(g_idDialog, -1);
    EXPECT_EQ(g_shown.size(), 1u);  // the next waits for the delivery
    auto frame = DeliverFrame();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].event, 63);
    EXPECT_EQ(frame[0].values, (std::map<std::string, std::string>{{"id", std::to_string(a)}, {"status", "1"}}));
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[1].id, b);

    ErrorWindow_OKClicked();
    DeliverFrame();
    ASSERT_EQ(g_shown.size(), 3u);
    EXPECT_EQ(g_shown[2].id, c);
    ErrorWindow_OKClicked();
    // The last answer is still delivered, but with nothing queued behind it no fourth panel opens
    // and the dialog queue is empty.
    EXPECT_EQ(DeliverFrame().size(), 1u);
    EXPECT_EQ(g_shown.size(), 3u);
    EXPECT_EQ(g_pFirstDialog, nullptr);
}

// `value` is the number the text starts with: "12 kg" gives 12, "-2.5e1x" gives -2.5 times 10, so
// -25, and "kg" gives 0. `status` tells only whether there was text, so "kg" still has status 1.
TEST_F(Dialogs, InputAnswers) {
    struct Case {
        const char* typed;  // null: the exit button
        std::string status, result, value;
    } cases[] = {
        {"12 kg", "1", "12 kg", "12"}, {"-2.5e1x", "1", "-2.5e1x", "-25"}, {"kg", "1", "kg", "0"}, {"", "0", "", "0"},
        {nullptr, "0", "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(exit)");
        g_shown.clear();
        int id = InputQuery::InputAsync("caption", "Weight?", "70");
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_EQ(g_shown[0].panel, "text");
        EXPECT_EQ(g_shown[0].first, "Weight?");
        EXPECT_EQ(g_shown[0].second, "70");
        // The exit button is passed on as empty text, so the last two cases make the same call and
        // must give the same event.
        InputQueryHandleReturn(c.typed ? c.typed : "");
        auto frame = DeliverFrame();
        ASSERT_EQ(frame.size(), 1u);
        EXPECT_EQ(frame[0].values,
                  (std::map<std::string, std::string>{
                      {"id", std::to_string(id)}, {"result", c.result}, {"value", c.value}, {"status", c.status}}));
    }
}

// One answer fills `result`, `value` and `status` alike. The panels of both rounds pile up in
// g_shown, hence back() rather than a fixed index.
TEST_F(Dialogs, QuestionAnswers) {
    for (bool yes : {true, false}) {
        int id = InputQuery::QuestionAsync("caption", "Save?");
        EXPECT_EQ(g_shown.back().panel, "question");
        EXPECT_EQ(g_shown.back().first, "Save?");
        InputQueryQuestionHandleReturn(yes);
        auto frame = DeliverFrame();
        ASSERT_EQ(frame.size(), 1u);
        const std::string v = yes ? "1" : "0";
        EXPECT_EQ(frame[0].values, (std::map<std::string, std::string>{
                                       {"id", std::to_string(id)}, {"result", v}, {"value", v}, {"status", v}}));
    }
}

// Status 4 needs a user name and no cancel: an empty password still gives 4, an empty user gives 0
// but keeps the password, and cancel empties both. Splitting at the first number sign would cut
// "a#b" down to "a", which the second case would catch.
TEST_F(Dialogs, LoginAnswersKeepEveryNumberSign) {
    struct Case {
        const char* user;
        const char* password;
        bool cancel;
        std::string username, pass, status;
    } cases[] = {
        {"bob", "p#ss", false, "bob", "p#ss", "4"},
        {"a#b", "c", false, "a#b", "c", "4"},
        {"amy", "", false, "amy", "", "4"},
        {"", "secret", false, "", "secret", "0"},
        {"x", "y", true, "", "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        int id = InputQuery::LoginASync("proposed", "pw");
        EXPECT_EQ(g_shown.back().panel, "login");
        EXPECT_EQ(g_shown.back().first, "proposed");
        if (c.cancel)
            LoginPanel_PressCancel();
        else
            LoginPanel_PressOK(c.user, c.password);
        auto frame = DeliverFrame();
        ASSERT_EQ(frame.size(), 1u);
        EXPECT_EQ(
            frame[0].values,
            (std::map<std::string, std::string>{
                {"id", std::to_string(id)}, {"username", c.username}, {"password", c.pass}, {"status", c.status}}));
    }
}

// A split point outside the text never writes past it.
TEST_F(Dialogs, LoginSplitOutsideTheTextKeepsItWhole) {
    // "ab#cd" has five characters, so -1 lies before the text and 7 and 100 lie past its end.
    for (int n : {-1, 7, 100}) {
        SCOPED_TRACE(n);
        int id = InputQuery::LoginASync("", "");
        InputQuery::SetUserNamePassword(id, n, ::strdup("ab#cd"));
        // The answer was put straight on the record, not through a panel's button, so the test
        // ends the pending state by hand.
        g_idDialog = -1;
        auto frame = DeliverFrame();
        ASSERT_EQ(frame.size(), 1u);
        EXPECT_EQ(frame[0].values["username"], "ab#cd");
        EXPECT_EQ(frame[0].values["password"], "");
        // A split point out of range gives status 0 even though the user name isn't empty.
        EXPECT_EQ(frame[0].values["status"], "0");
    }
}

TEST_F(Dialogs, AnswersWithNoDialogOnScreenCompleteNothing) {
    int id = InputQuery::LoginASync("u", "p");
    // The record stays queued while no dialog counts as pending. The answers below must go by
    // g_idDialog and not pick up a record merely because it is waiting.
    g_idDialog = -1;
    ErrorWindow_OKClicked();
    LoginPanel_PressOK("u", "p");
    LoginPanel_PressCancel();
    EXPECT_TRUE(DeliverFrame().empty());
    // Taken after DeliverFrame, which locks the same list itself, and held while the record is
    // found and read.
    HTTP_AutoMutex lock;
    EXPECT_EQ(Http_FindRecord(id)->m_state.load(), HTTP_STATE_NEW);
}

TEST_F(Dialogs, ShowMessageWaitsForOkThenLogs) {
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the
    // X's.
    char path[] = "/tmp/kestova-stderr-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    // Sends out anything buffered earlier while descriptor 2 still leads to the real stderr;
    // otherwise it would land in the file and spoil both the size and the text compared below.
    std::fflush(stderr);
    int saved = ::dup(2);
    ::dup2(fd, 2);
    g_stderrSizeWhenShown = -1;
    ShowMessage("disk full");
    // Flushed before descriptor 2 is restored, so the logged line reaches the file and not the
    // real stderr.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Descriptor 2 shared fd's file offset, so the logging left that offset at the end of the
    // text; without the rewind below the read would return nothing.
    std::string logged;
    char buffer[256];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) logged.append(buffer, size_t(n));
    ::close(fd);
    ::unlink(path);
    // The fatal checks start only here, with stderr restored and the file removed, so a failure
    // can't leave later tests writing to the wrong place.
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].panel, "error");
    EXPECT_EQ(g_shown[0].second, "disk full");
    EXPECT_TRUE(g_shown[0].modal);
    // Zero also proves that the modal window was really shown: the value would still be -1 had
    // ScriptError not run with `modal` set.
    EXPECT_EQ(g_stderrSizeWhenShown, 0);  // nothing logged while the window was open
    EXPECT_EQ(logged, "Kestova: disk full\n");
    // No dialog was pending: OK completed nothing.
    EXPECT_TRUE(DeliverFrame().empty());
}

TEST_F(Dialogs, ABlockingMessageLeavesTheDialogOnScreenUnanswered) {
    const int login = InputQuery::LoginASync("u", "p");
    ASSERT_EQ(g_idDialog, login);
    // ScriptError clicks OK inside this call while the login is pending. That click belongs to the
    // message and must not complete the login, which is still answered normally afterwards.
    ASSERT_TRUE(ErrorWindow_OpenModal("disk full"));
    ASSERT_EQ(g_shown.back().panel, "error");
    EXPECT_TRUE(DeliverFrame().empty());
    EXPECT_EQ(g_idDialog, login);
    LoginPanel_PressOK("amy", "pw");
    auto frame = DeliverFrame();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].values["username"], "amy");
}

// The window's own panels: each dialog opens its panel with the request's
// texts, the panel's buttons give the answers, and a pressed panel hides.
class WindowPanels : public Dialogs {
protected:
    // The base installs the scripted panels, so the real ones have to be set after it. g_shown
    // therefore stays empty in these tests, and they look at the views instead.
    void SetUp() override {
        Dialogs::SetUp();
        Panels_HideAll();
        Dialogs_SetPanels(Panels_DialogPanels());
    }
    void TearDown() override {
        Panels_HideAll();
        Dialogs::TearDown();
    }
};

TEST_F(WindowPanels, TextEntryAndQuestionAnswerThroughTheirButtons) {
    struct Case {
        const char* typed;  // null: the exit button
        std::string status, result;
    } cases[] = {{"12 kg", "1", "12 kg"}, {"", "0", ""}, {nullptr, "0", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(exit)");
        const int id = InputQuery::InputAsync("caption", "Weight?", "70");
        ASSERT_TRUE(InputQueryVisible());
        EXPECT_EQ(g_MessageView.label, "Weight?");
        EXPECT_EQ(g_MessageView.message, "70");
        // Typing is played by writing the view's text field, which holds the proposed text until
        // then, and pressing the button.
        if (c.typed) {
            g_MessageView.message = c.typed;
            g_MessageView.pressOk();
        } else {
            g_MessageView.pressExit();
        }
        // The panel hides on the press itself, before the answer is delivered.
        EXPECT_FALSE(InputQueryVisible());
        auto frame = DeliverFrame();
        ASSERT_EQ(frame.size(), 1u);
        EXPECT_EQ(frame[0].values["id"], std::to_string(id));
        EXPECT_EQ(frame[0].values["result"], c.result);
        EXPECT_EQ(frame[0].values["status"], c.status);
    }
    for (bool yes : {true, false}) {
        InputQuery::QuestionAsync("caption", "Save?");
        ASSERT_TRUE(QuestionQueryVisible());
        EXPECT_EQ(g_QuestionView.label, "Save?");
        yes ? g_QuestionView.pressOk() : g_QuestionView.pressNo();
        EXPECT_FALSE(QuestionQueryVisible());
        auto frame = DeliverFrame();
        ASSERT_EQ(frame.size(), 1u);
        EXPECT_EQ(frame[0].values["status"], yes ? "1" : "0");
    }
}

TEST_F(WindowPanels, LoginAndMessageAnswerOnceAndTheNextOpensWithTheEvent) {
    const int login = InputQuery::LoginASync("proposed", "pw");
    const int message = InputQuery::ShowMessageASync("Title", "Saved.");
    ASSERT_TRUE(g_LoginPanel.visible);
    EXPECT_FALSE(g_ErrorSheet.visible);  // one at a time
    EXPECT_EQ(g_LoginPanel.textUsername, "proposed");
    EXPECT_EQ(g_LoginPanel.textPassword, "pw");
    g_LoginPanel.textUsername = "amy";
    g_LoginPanel.textPassword = "";
    g_LoginPanel.pressOK();
    EXPECT_FALSE(g_LoginPanel.visible);
    // A second press (a double click) finds no dialog pending.
    g_LoginPanel.visible = true;
    // The panel was forced visible so that its state shows whether a press had any effect. An
    // accepted press hides it, as the first one did, so still being visible afterwards means that
    // both presses were ignored.
    g_LoginPanel.pressOK();
    g_LoginPanel.pressCancel();
    EXPECT_TRUE(g_LoginPanel.visible);
    g_LoginPanel.visible = false;

    auto frame = DeliverFrame();
    // One record only: the ignored presses added no second answer, and the message has not been
    // answered yet.
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].values,
              (std::map<std::string, std::string>{
                  {"id", std::to_string(login)}, {"username", "amy"}, {"password", ""}, {"status", "4"}}));
    ASSERT_TRUE(g_ErrorSheet.visible);
    EXPECT_EQ(g_ErrorSheet.title, "Title");
    EXPECT_EQ(g_ErrorSheet.text, "Saved.");
    EXPECT_EQ(g_idDialog, message);
    g_ErrorSheet.okClicked();
    frame = DeliverFrame();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].values, (std::map<std::string, std::string>{{"id", std::to_string(message)}, {"status", "1"}}));
    EXPECT_FALSE(Panels_AnyVisible());
}

// The blocking forms wait in turns; the scripted user acts in them as the
// window's events would: `g_user` runs at each turn with its number (from 0)
// and says whether the window stays open.
int g_turns = 0;
// A plain function pointer, so the lambdas assigned to it can't capture anything; what they need
// from a test goes through globals or statics.
bool (*g_user)(int turn) = nullptr;
// The turn is counted after its number is passed on: a user who answers at turn 2 leaves g_turns
// at 3.
bool ScriptedTurn() { return g_user(g_turns++); }

class BlockingDialogs : public WindowPanels {
protected:
    // g_user isn't set here, so each test has to set it before its first blocking call, which runs
    // it on every turn.
    void SetUp() override {
        WindowPanels::SetUp();
        g_turns = 0;
        Dialogs_SetWaitTurn(ScriptedTurn);
    }
    void TearDown() override {
        Dialogs_SetWaitTurn(nullptr);
        WindowPanels::TearDown();
    }
};

// What the user does in the blocking text entry, at its third turn.
struct TextEntryCase {
    const char* typed;  // null: the exit button
    const char* text;
    int status;
};
// The case being played, copied here because the lambda in g_user can't capture it.
TextEntryCase g_entry;
std::string g_seenLabel, g_seenProposed;

TEST_F(BlockingDialogs, InputWaitsForTheTypedTextThroughTheTurns) {
    const TextEntryCase cases[] = {{"12 kg", "12 kg", 1}, {"", "", 0}, {nullptr, "", 0}};
    for (const TextEntryCase& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(exit)");
        g_entry = c;
        g_turns = 0;
        g_user = [](int turn) {
            if (turn == 0) {
                g_seenLabel = g_MessageView.label;
                g_seenProposed = g_MessageView.message;
            }
            if (turn == 2) {
                if (!g_entry.typed) {
                    g_MessageView.pressExit();
                } else {
                    g_MessageView.message = g_entry.typed;
                    g_MessageView.pressOk();
                }
            }
            // A limit for a wait that doesn't end on the answer: turn 50 closes the window, so the
            // test fails on its turn count of 51 rather than hanging.
            return turn < 50;
        };
        // Filled beforehand to show that the call overwrites it, also with "" when the entry is
        // cancelled.
        std::string text = "left over";
        EXPECT_EQ(InputQuery::Input("caption", "Weight?", "70", &text), c.status);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(g_turns, 3);  // the panel was drawn until it was answered
        EXPECT_EQ(g_seenLabel, "Weight?");
        EXPECT_EQ(g_seenProposed, "70");
        EXPECT_FALSE(InputQueryVisible());
        EXPECT_EQ(g_idDialog, -1);
        EXPECT_TRUE(DeliverFrame().empty());  // no dialog was answered
    }
}

TEST_F(BlockingDialogs, QuestionGivesOneForOkAndZeroForNo) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        static bool answerYes;
        // Assigned apart from the declaration: an initializer on a static would run in the first
        // round only, and the second round would still answer yes.
        answerYes = yes;
        g_turns = 0;
        g_user = [](int turn) {
            if (turn == 0) g_seenLabel = g_QuestionView.label;
            if (turn == 1) answerYes ? g_QuestionView.pressOk() : g_QuestionView.pressNo();
            return turn < 50;
        };
        EXPECT_EQ(InputQuery::Question("caption", "Save?"), yes ? 1 : 0);
        EXPECT_EQ(g_turns, 2);
        EXPECT_EQ(g_seenLabel, "Save?");
        EXPECT_FALSE(QuestionQueryVisible());
        EXPECT_TRUE(DeliverFrame().empty());
    }
}

// The window asked to close ends the wait as cancelled, and an answer given
// to an asynchronous dialog before the wait is not taken for the blocking one.
TEST_F(BlockingDialogs, AClosedWindowAnswersAsCancelledNotWithAnEarlierAnswer) {
    const int input = InputQuery::InputAsync("caption", "Name?", "");
    g_MessageView.message = "amy";
    // This answer is complete but not delivered: its record waits on the list and keeps the
    // question below from opening.
    g_MessageView.pressOk();
    const int question = InputQuery::QuestionAsync("caption", "Sure?");
    ASSERT_EQ(g_idDialog, -1);  // the question waits for the input's delivery
    // Turns 0 and 1 keep the window open and turn 2 closes it, so each wait takes three turns.
    g_user = [](int turn) { return turn < 2; };
    std::string text = "left over";
    // 0 and an empty text show that the wait ended by the closing; taking the earlier answer would
    // have given "amy".
    EXPECT_EQ(InputQuery::Input("caption", "Weight?", "70", &text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(g_turns, 3);
    EXPECT_FALSE(InputQueryVisible());

    auto frame = DeliverFrame();  // the input's answer, and the question opens
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].values["id"], std::to_string(input));
    EXPECT_EQ(frame[0].values["result"], "amy");
    ASSERT_EQ(g_idDialog, question);
    // The same trap for the question: a yes is waiting for delivery while the blocking one is
    // closed. That one must return 0, and the yes must still arrive as status 1.
    g_QuestionView.pressOk();
    g_turns = 0;
    EXPECT_EQ(InputQuery::Question("caption", "Quit?"), 0);
    EXPECT_EQ(g_turns, 3);
    frame = DeliverFrame();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].values["status"], "1");
}

// A dialog on screen when a blocking form opens is neither answered by it
// nor lost: its panel is put aside for the wait and comes back as it was.
TEST_F(BlockingDialogs, TheDialogOnScreenComesBackUnanswered) {
    const int login = InputQuery::LoginASync("proposed", "pw");
    g_LoginPanel.textUsername = "ann";
    const int entry = InputQuery::InputAsync("caption", "Later?", "");
    // Returning false ends the wait as cancelled, so a login panel left visible or a dialog still
    // pending shows up as Input returning 0 instead of 1.
    g_user = [](int turn) {
        // Only the blocking panel is on screen, and nothing is pending.
        if (g_LoginPanel.visible || g_idDialog != -1) return false;
        if (turn == 1) {
            g_MessageView.message = "typed";
            g_MessageView.pressOk();
        }
        return true;
    };
    std::string text;
    EXPECT_EQ(InputQuery::Input("caption", "Weight?", "70", &text), 1);
    EXPECT_EQ(text, "typed");
    EXPECT_EQ(g_idDialog, login);
    EXPECT_TRUE(g_LoginPanel.visible);
    EXPECT_EQ(g_LoginPanel.textUsername, "ann");
    EXPECT_FALSE(InputQueryVisible());
    EXPECT_TRUE(DeliverFrame().empty());

    // The login answers with its own text, and the queued text entry opens;
    // a blocking entry then borrows its panel and gives it back.
    g_LoginPanel.pressOK();
    auto frame = DeliverFrame();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].values["username"], "ann");
    ASSERT_EQ(g_idDialog, entry);
    // The queued entry and the blocking one use the same g_MessageView, so the label and this
    // unfinished text must both survive the second wait.
    g_MessageView.message = "half typed";
    // g_user is still the lambda above, which types at turn 1, so the count has to start from 0
    // again.
    g_turns = 0;
    EXPECT_EQ(InputQuery::Input("caption", "Weight?", "70", &text), 1);
    EXPECT_EQ(text, "typed");
    ASSERT_TRUE(InputQueryVisible());
    EXPECT_EQ(g_MessageView.label, "Later?");
    EXPECT_EQ(g_MessageView.message, "half typed");
    EXPECT_EQ(g_idDialog, entry);
    g_MessageView.pressOk();
    frame = DeliverFrame();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].values["id"], std::to_string(entry));
    EXPECT_EQ(frame[0].values["result"], "half typed");
}

// Without a window nothing can answer the text entry: it is answered as
// cancelled at once, with no turn of waiting.
TEST_F(Dialogs, ABlockingInputWithoutAWindowIsCancelledAtOnce) {
    // Takes away the scripted panels that the fixture installed.
    Dialogs_SetPanels(nullptr);
    g_turns = 0;
    // This user would keep the window open for good, so the call can't owe its cancelled result to
    // a closing.
    g_user = [](int) { return true; };
    Dialogs_SetWaitTurn(ScriptedTurn);
    std::string text = "left over";
    EXPECT_EQ(InputQuery::Input("caption", "Weight?", "70", &text), 0);
    // This fixture's TearDown doesn't reset the wait turn, so the test has to do it, or later
    // tests would keep ScriptedTurn.
    Dialogs_SetWaitTurn(nullptr);
    EXPECT_EQ(text, "");
    EXPECT_EQ(g_turns, 0);
}

}  // namespace
