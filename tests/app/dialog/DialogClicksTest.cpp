// The dialog window's clicks: the close square, OK and Cancel of every
// overlay room, and what OK does in the student, calendar, course editor
// and preferences dialogs (recorded requests; the service is not reached).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/ServiceSettings.h"
#include "app/dialog/DialogActions.h"
#include "app/sync/ServerReplies.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace dialogtest;

// The start room is stored as the controller's view_room before a dialog opens, so it is also the
// room a test expects once the dialog has closed. The other two are object numbers, used to list
// the message windows and to find the account's data holder.
constexpr int kStatement = 73, kStartRoom = 1, kHolder = 53;
const std::string kKey(tovarin::shared::kServiceAccessKey);

ZVRValue Yes() { return ZVRValue::Bool(true); }

// A click on the window at a room point, as the gesture dispatcher raises it.
void Click(double x, double y) {
    // The action is JSON put together as text, and std::to_string writes a coordinate with six
    // decimals, so fractions and negative values get through. The event has been handled by the
    // time Harness_Act returns: tests read messages, files and globals right after a click without
    // running a frame.
    Harness_Act(R"([{"user_event": {"object": "ob_window", "event": 11, "mouse_x": )" + std::to_string(x) +
                R"(, "mouse_y": )" + std::to_string(y) + "}}]");
}
// A press of a foot button: its flag, then the click on the window.
void PressButton(const char* button) {
    // The flag has to be up before the click, because the click is what makes the window look at
    // its buttons. The point 0, 0 lies outside the close square; a click on the square would close
    // the dialog and leave the button unheeded.
    Put(Field(Window(), button), "pressed", Yes());
    Click(0, 0);
}

std::vector<HarnessRequest> RequestsTo(const std::string& part, size_t from = 0) {
    // The recorded list keeps growing during a run, so a caller passes its size from just before
    // the press as `from` and leaves out whatever opening the dialog sent. The match is a plain
    // substring search in the address, and the hits are copied out in the order they were sent.
    std::vector<HarnessRequest> out;
    for (size_t i = from; i < Harness_Requests().size(); ++i)
        if (Harness_Requests()[i].url.find(part) != std::string::npos) out.push_back(Harness_Requests()[i]);
    return out;
}

// Title and text are joined with a slash so that one comparison checks both, as in "Add
// Student/The email or username is invalid".
Texts Statements() {
    Texts out;
    ForEachInstance(kStatement,
                    [&](const ZVRValue& s) { out.push_back(FieldText(s, "title") + "/" + FieldText(s, "text")); });
    return out;
}

std::string ReadFile(const std::string& path) {
    // The marker keeps a file that does not exist apart from one that exists but is empty; the
    // course editor test expects the empty one when there was nothing to save. Only the first line
    // is read, so a file holding "OLD" and then "second" gives "OLD".
    if (!Truthy(Call(g_Func_file_exists, {Text(path)}))) return "<none>";
    const ZVRValue file = Call(g_Func_file_text_open_read, {Text(path)});
    std::string text = TextOf(Call(g_Func_file_text_read_string, {file}));
    Call(g_Func_file_text_close, {file});
    return text;
}

// Runs `body` in an overlay room opened from the start room, which is the
// view the dialog returns to.
void InRoom(int room, const std::function<void(const ZVRValue& window, const HarnessFrames&)>& body,
            const std::function<void()>& before = nullptr) {
    // Declared ahead of the run so that it outlives everything the run does with files.
    SaveArea area;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        // The dialogs write their files into this folder, and a `before` step may already put one
        // there, so it is made before either gets its turn.
        Call(g_Func_directory_create, {Text("ann@example.org")});
        // The account's data holder, as a loaded account has it.
        if (Count(kHolder) == 0) Make(kHolder);
        // The return view is set before the dialog opens. `before` also runs ahead of the opening,
        // so whatever it sets on the controller, such as the course to edit, is there when the
        // window is created.
        Put(Controller(), "view_room", Num(kStartRoom));
        if (before) before();
        Open(frames, room);
        // The window is looked up after the opening and handed over once. A body that opens the
        // room again has to ask for Window() anew, as AddCalendars does.
        body(Window(), frames);
    });
}

// OK is held down in every case and the email field is empty, which makes the message a probe. On
// the square the dialog closes and no message appears; one pixel outside, the click falls through
// to OK, which complains and stays. The offsets 0 and kMid both close, so both borders belong to
// the square.
TEST(DialogClicks, TheCloseSquaresEdgesCountAndNeverAlsoRunAButton) {
    struct Case {
        const char* what;
        double dx, dy;  // from the square's top left corner
        bool closes;
    };
    const Case cases[] = {
        {"left edge", 0, 0, true},
        {"bottom right corner", kMid, kMid, true},
        {"inside", 5, 5, true},
        {"one left of it", -1, 5, false},
        {"one below it", 5, kMid + 1, false},
        {"one right of the window", kMid + 1, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double room = -1;
        size_t posts = 99;
        Texts statements;
        InRoom(kRoomAddStudent, [&](const ZVRValue& w, const HarnessFrames& frames) {
            // A pressed OK with an empty field would say so and stay.
            Put(Field(w, "button_0"), "pressed", Yes());
            // Taken after the dialog is open, so that requests sent while signing in or opening do
            // not count as posts of the click.
            const size_t before = Harness_Requests().size();
            Click(FieldNumber(w, "x") + FieldNumber(w, "w") - kMid + c.dx, FieldNumber(w, "y") + c.dy);
            statements = Statements();
            posts = Harness_Requests().size() - before;
            // A room change asked for by the click shows only after a frame, so Room() is read
            // after it. The messages were collected before the frame and are therefore the ones
            // the click itself left.
            frames(1);
            room = Room();
        });
        EXPECT_EQ(room, c.closes ? kStartRoom : kRoomAddStudent);
        EXPECT_EQ(posts, 0u);
        EXPECT_EQ(statements.size(), c.closes ? 0u : 1u);  // outside it the OK runs
    }
}

TEST(DialogClicks, EachRoomsButtonsLeaveOrStay) {
    struct Case {
        int room;
        const char* button;  // "close", "button_0" or "button_1"
        bool leaves;
    };
    // The close square leaves all eight rooms. Cancel leaves five and does nothing in the blank
    // and print dialogs. OK leaves three, while the student dialog stays because its empty field
    // brings up a message. That makes 21 cases, each in a run of its own.
    std::vector<Case> cases;
    for (const int room : {kRoomAbout, kRoomAddCalendars, kRoomAddStudent, kRoomBlankDialog, kRoomCourseEditor,
                           kRoomBackOnTrack, kRoomPreferences, kRoomPrint})
        cases.push_back({room, "close", true});
    for (const int room : {kRoomAddCalendars, kRoomAddStudent, kRoomCourseEditor, kRoomBackOnTrack, kRoomPreferences})
        cases.push_back({room, "button_1", true});
    for (const int room : {kRoomBlankDialog, kRoomPrint}) cases.push_back({room, "button_1", false});
    for (const int room : {kRoomAddCalendars, kRoomCourseEditor, kRoomPreferences})
        cases.push_back({room, "button_0", true});
    for (const int room : {kRoomAddStudent, kRoomBlankDialog, kRoomPrint}) cases.push_back({room, "button_0", false});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + " " + c.button);
        double room = -1;
        bool okStillPressed = true;
        InRoom(c.room, [&](const ZVRValue& w, const HarnessFrames& frames) {
            if (std::string(c.button) == "close") {
                Click(FieldNumber(w, "x") + FieldNumber(w, "w") - 2, FieldNumber(w, "y") + 2);
            } else {
                PressButton(c.button);
                // Read before the frame, while the window and its buttons are certain to exist.
                // The value matters for the OK cases alone, where the click has to take the flag
                // down again even if the dialog stays open.
                okStillPressed = FieldFlag(Field(w, "button_0"), "pressed");
            }
            frames(1);
            room = Room();
        });
        EXPECT_EQ(room, c.leaves ? kStartRoom : c.room);
        if (std::string(c.button) == "button_0") {
            EXPECT_FALSE(okStillPressed);
        }
    }
}

// Three settings are changed live and then cancelled in both ways of leaving. Grades and dark mode
// have to go back to what they were when the dialog opened, while the accent keeps the hue picked
// in the meantime.
TEST(DialogClicks, CancellingThePreferencesRestoresGradesAndDarkModeButKeepsTheAccent) {
    for (const char* how : {"close", "button_1"}) {
        SCOPED_TRACE(how);
        bool dark = true;
        double primary = -1, hue = -1, liveHue = -2;
        std::string grades;
        InRoom(kRoomPreferences, [&](const ZVRValue& w, const HarnessFrames& frames) {
            // What the grade editor keeps when it is made, then a live edit.
            Put(w, "grade_ranges", Array({Array({Num(90), Num(100), Text("A")})}));
            // The window now holds a table with the row 90-100 "A" and the live global one with
            // 0-100 "Z". Cancelling has to put the window's table back, which the check below
            // recognises as "90-A".
            SetGlobal("grade_ranges", Array({Array({Num(0), Num(100), Text("Z")})}));
            const ZVRValue box = Field(w, "dark_mode_id");
            Put(box, "value", Yes());
            // A control reports an edit through its `change` flag, and the frame that follows is
            // what lets the dialog apply it to the globals.
            Put(box, "change", Yes());
            const ZVRValue picker = Field(w, "accent_color_id");
            Put(picker, "hue", Num(40));
            Put(picker, "change", Yes());
            frames(1);
            Put(picker, "change", ZVRValue::Bool(false));
            liveHue = Number(Call(g_Func_colour_get_hue, {Global("accent")}));
            // Without this check a dark mode that never came on would look like one that was
            // cancelled. ASSERT leaves just the lambda, but `dark` starts as true, so the
            // expectation after the run fails as well.
            ASSERT_TRUE(Truthy(Global("dark_mode")));
            if (std::string(how) == "close")
                Click(FieldNumber(w, "x") + FieldNumber(w, "w") - 2, FieldNumber(w, "y") + 2);
            else
                PressButton("button_1");
            dark = Truthy(Global("dark_mode"));
            primary = Number(Global("primary"));
            hue = Number(Call(g_Func_colour_get_hue, {Global("accent")}));
            const ZVRValue row = Element(Global("grade_ranges"), 0);
            grades = std::to_string(int(Number(Element(row, 0)))) + "-" + TextOf(Element(row, 2));
        });
        EXPECT_FALSE(dark);
        EXPECT_EQ(primary, 16777215);
        EXPECT_EQ(grades, "90-A");
        // The hue chosen stays, at the light theme's saturation and value.
        EXPECT_NEAR(hue, liveHue, 1);
        // The comparison with 40 is needed beside the one with the live hue: the start values -1
        // and -2 lie within 1 of each other and would pass the first check even if the body had
        // never reached its readings. The tolerance allows for rounding when a hue goes into a
        // colour and back.
        EXPECT_NEAR(hue, 40, 1);
    }
}

TEST(DialogClicks, LeavingTheCourseEditorDeletesOnlyANewCourse) {
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh);
        std::vector<HarnessRequest> removals;
        double courses = -1;
        std::string service;
        InRoom(
            kRoomCourseEditor,
            [&](const ZVRValue&, const HarnessFrames& frames) {
                service = tovarin::core::ServiceAddress();
                // Only what Cancel sends is of interest, so the count is taken immediately before
                // the press.
                const size_t before = Harness_Requests().size();
                PressButton("button_1");
                frames(1);
                removals = RequestsTo("/php/sync.php", before);
                courses = Count(kCourse);
            },
            [&] {
                // The editor works on the instance named by the controller's `course_id`, and
                // `new_course` decides what leaving it does. A new course is removed from the
                // service as two files, first .course and then .ag, and its instance is destroyed;
                // an existing one survives the return to the start room.
                const ZVRValue course = Make(kCourse);
                Put(course, "unique_id", Text("c1"));
                Put(Controller(), "course_id", course);
                Put(Controller(), "new_course", ZVRValue::Bool(fresh));
            });
        if (fresh) {
            ASSERT_EQ(removals.size(), 2u);
            EXPECT_EQ(removals[0].url, service + "/php/sync.php?");
            EXPECT_NE(removals[0].body.find("action=remove&url=ann@example.org(pw)/c1.course"), std::string::npos);
            EXPECT_NE(removals[1].body.find("action=remove&url=ann@example.org(pw)/c1.ag"), std::string::npos);
            EXPECT_EQ(courses, 0);
        } else {
            EXPECT_TRUE(removals.empty());
            EXPECT_EQ(courses, 1);
        }
    }
}

// ---- adding a student --------------------------------------------------------------

TEST(DialogClicks, AddStudentPostsTheAccountNameInLowerCaseOrSaysWhatIsWrong) {
    struct Case {
        const char* typed;
        bool quiet;
        const char* email;      // sent; "" when nothing is sent
        const char* statement;  // shown; "" when none
    };
    const Case cases[] = {
        {"Kim42", false, "ann@example.org#kim42", ""},
        {"Kim.Lee@School.ORG", true, "kim.lee@school.org", ""},
        {"kim.lee", false, "", "Add Student/The email or username is invalid"},
        {"", false, "", "Add Student/Please provide an email address or username"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<HarnessRequest> posts;
        Texts statements;
        double room = -1;
        std::string service;
        InRoom(kRoomAddStudent, [&](const ZVRValue& w, const HarnessFrames& frames) {
            service = tovarin::core::ServiceAddress();
            Put(Field(w, "email_id"), "text_actual", Text(c.typed));
            // The text contains "&", "=" and "%", which have a meaning in a form body: a bare "&"
            // would end the welcome field early. The expected body shows each replaced by its
            // marker, while blanks go out as they are.
            Put(Field(w, "welcome_id"), "text", Text("Hi & welcome = 100%"));
            Put(Field(w, "email_to_student_suppress_id"), "value", ZVRValue::Bool(c.quiet));
            const size_t before = Harness_Requests().size();
            PressButton("button_0");
            frames(1);
            posts = RequestsTo("/php/students.php", before);
            statements = Statements();
            room = Room();
        });
        EXPECT_EQ(room, kRoomAddStudent);  // the dialog stays open
        if (*c.email) {
            ASSERT_EQ(posts.size(), 1u);
            EXPECT_EQ(posts[0].url, service + "/php/students.php?");
            // Comparing the whole body also fixes the order of the fields, and `student_no_email`
            // must follow the suppress check box, TRUE when it is ticked.
            EXPECT_EQ(posts[0].body, std::string("action=create_student&email=") + c.email +
                                         "&teacher=ann@example.org&account=ann@example.org(pw)&welcome=Hi "
                                         "QwErTy[AND] welcome QwErTy[EQUALS] 100QwErTy[PERCENT]&student_no_email=" +
                                         (c.quiet ? "TRUE" : "FALSE") + "&key=" + kKey);
            EXPECT_TRUE(statements.empty());
        } else {
            EXPECT_TRUE(posts.empty());
            EXPECT_EQ(statements, Texts{c.statement});
        }
    }
}

// ---- adding calendars ----------------------------------------------------------------

struct Added {
    Texts ids;            // unique_id of every calendar record
    Texts urls, targets;  // the downloads
    std::string field;    // the address field after OK
    double room = -1;
    bool uninitiated = false, icalsSaved = false;
    std::string feed, service;
    // The two start values differ on purpose of the comparison: if neither the holder's entry nor
    // a download were found, -1 against -2 would still fail.
    double lastFileId = -1, lastRequestId = -2;  // the holder's entry for the last import, its download's id
    Texts statements;                            // the message windows after the last Add
};

// Types `typed` (the feed's address prefix stands for "{feed}") and presses
// Add `times` times, opening the dialog again each time.
Added AddCalendars(const std::string& typed, int times = 1, const std::string& picked = "") {
    Added a;
    InRoom(kRoomAddCalendars, [&](const ZVRValue&, const HarnessFrames& frames) {
        a.feed = tovarin::core::CalendarFeedAddress() + "/calendar/ical/";
        a.service = tovarin::core::ServiceAddress();
        std::string text = typed;
        // rfind with position 0 tests whether the text starts with the placeholder, and 6 is the
        // placeholder's length. The real prefix is put in here because it is asked for during the
        // run.
        if (text.rfind("{feed}", 0) == 0) text = a.feed + text.substr(6);
        const size_t before = Harness_Requests().size();
        for (int i = 0; i < times; ++i) {
            // The previous Add has closed the dialog, so each further round opens it again and
            // works with the new window and its new fields.
            if (i > 0) Open(frames, kRoomAddCalendars);
            const ZVRValue w = Window();
            Put(Field(w, "google_ical_id"), "text_actual", Text(text));
            if (!picked.empty()) {
                const ZVRValue viewer = First(kDataViewer);
                // The grid has three columns and two rows, with the calendar's path in column 2.
                // The picked path sits in the second row, so taking the first row instead of
                // searching for the selected text would give lists/school.ics and be noticed.
                const ZVRValue grid = Call(g_Func_ds_grid_create, {Num(3), Num(2)});
                Call(g_Func_ds_grid_set, {grid, Num(2), Num(0), Text("lists/school.ics")});
                Call(g_Func_ds_grid_set, {grid, Num(2), Num(1), Text(picked)});
                Put(viewer, "ds_grid_library", grid);
                Put(viewer, "selection_id_text", Text(picked));
            }
            PressButton("button_0");
            a.statements = Statements();
            // The field is read before the frame that may leave the dialog, and shows the address
            // as OK has rewritten it.
            a.field = FieldText(Field(w, "google_ical_id"), "text_actual");
            // Read before the start room's globals object sets its defaults again.
            const ZVRValue imported = Global("google_id");
            // The holder's `file` array runs parallel to the global list of imports, so the last
            // import's entry is at the list's length minus one. It has to be the id of the
            // download that was started for it.
            a.lastFileId = Number(Element(InstanceVariable(First(kHolder), "file"), Length(imported) - 1), -1);
            frames(1);
        }
        a.room = Room();
        // The imported ones; the account's own calendars are no imports.
        ForEachInstance(kCalendar, [&](const ZVRValue& c) {
            if (FieldFlag(c, "google")) a.ids.push_back(FieldText(c, "unique_id"));
        });
        // `before` was taken ahead of the first round, so the downloads of all rounds are
        // collected together. Requests of any other kind are passed over.
        for (size_t i = before; i < Harness_Requests().size(); ++i) {
            const HarnessRequest& r = Harness_Requests()[i];
            if (r.kind != "get_file") continue;
            a.urls.push_back(r.url);
            a.targets.push_back(r.target);
            a.lastRequestId = r.id;
        }
        a.uninitiated = Truthy(InstanceVariable(First(kHolder), "uninitiated"));
        a.icalsSaved = ReadFile("ann@example.org/icals.info") != "<none>";
    });
    return a;
}

TEST(DialogClicks, ATypedFeedBecomesACalendarWithItsDownload) {
    const Added a = AddCalendars("{feed}team%40group.example.org/public/basic.ics");
    EXPECT_EQ(a.field, a.feed + "team@group.example.org/public/basic.ics");
    EXPECT_EQ(a.ids, Texts{"g_team@group.example.org"});
    EXPECT_EQ(a.urls, Texts{a.feed + "team@group.example.org/public/basic.ics"});
    EXPECT_EQ(a.targets, Texts{"ann@example.org/g_team@group.example.org_new.ics"});
    EXPECT_EQ(a.lastFileId, a.lastRequestId);
    EXPECT_EQ(a.room, kStartRoom);
    EXPECT_TRUE(a.uninitiated);
    EXPECT_TRUE(a.icalsSaved);

    // A "#" in the id is sent encoded; only the first "%40" is decoded.
    const Added hash = AddCalendars("{feed}a#b%40c%40d/public/basic.ics");
    EXPECT_TRUE(hash.ids.empty());  // "%" is no id character: ignored
    EXPECT_TRUE(hash.urls.empty());
    const Added hash2 = AddCalendars("{feed}a#b%40c/public/basic.ics");
    EXPECT_EQ(hash2.ids, Texts{"g_a#b@c"});
    // The calendar's id and its file keep the "#", but in the address it would start a fragment
    // and cut off the rest of the path, so it travels as "%23".
    EXPECT_EQ(hash2.urls, Texts{hash2.feed + "a%23b@c/public/basic.ics"});
    EXPECT_EQ(hash2.targets, Texts{"ann@example.org/g_a#b@c_new.ics"});
}

// The second Add meets the calendar the first one made. The counts cover both rounds, so a
// repeated download would show up as a second address.
TEST(DialogClicks, TheSameFeedTwiceMakesOneCalendarAndOneDownload) {
    const Added a = AddCalendars("{feed}x@group.example.org/public/basic.ics", 2);
    EXPECT_EQ(a.ids, Texts{"g_x@group.example.org"});
    EXPECT_EQ(a.urls.size(), 1u);
}

// Google-shaped addresses behave as they always did: one whose id would
// leave the folder, or is empty, adds nothing and the dialog closes.
TEST(DialogClicks, AGoogleAddressWhoseIdLeavesTheFolderAddsNothingAndStillCloses) {
    // The id becomes part of a file name in the account's folder, so a slash or ".." in it is
    // refused. The last address has nothing between the prefix and /public/basic.ics, which makes
    // its id empty. No message appears in these cases, and icals.info is written all the same.
    for (const char* typed : {"{feed}../../x/public/basic.ics", "{feed}a/b/public/basic.ics",
                              "{feed}x..y/public/basic.ics", "{feed}/public/basic.ics"}) {
        SCOPED_TRACE(typed);
        const Added a = AddCalendars(typed);
        EXPECT_TRUE(a.ids.empty());
        EXPECT_TRUE(a.urls.empty());
        EXPECT_TRUE(a.statements.empty());
        EXPECT_EQ(a.room, kStartRoom);
        EXPECT_TRUE(a.icalsSaved);
    }
}

// Any other feed's address is fetched as typed (webcal:// as https://),
// under an id that names a bare file and gives the address back.
TEST(DialogClicks, AnyFeedAddressBecomesACalendarWithItsDownload) {
    struct Case {
        const char* typed;
        const char* fetched;
        const char* id;
    };
    // In an id, a character other than a letter, digit or dot is written here as "_" and its
    // hexadecimal code: ":" is _3A, "/" is _2F, "?" is _3F and "=" is _3D. The scheme webcal is
    // recognised in capitals too. An empty `fetched` means the text is refused, and nullptr that
    // just the start of the id is checked.
    for (const Case& c : {
             Case{"https://school.example/timetable.ics", "https://school.example/timetable.ics",
                  "w_https_3A_2F_2Fschool.example_2Ftimetable.ics"},
             Case{"webcal://school.example/a b.ics", "", ""},
             Case{"WEBCAL://school.example/t.ics?k=1", "https://school.example/t.ics?k=1",
                  "w_https_3A_2F_2Fschool.example_2Ft.ics_3Fk_3D1"},
             Case{"http://127.0.0.1:8080/cal", "http://127.0.0.1:8080/cal", "w_http_3A_2F_2F127.0.0.1_3A8080_2Fcal"},
             Case{"{feed}x@example.org/public/full.ics", nullptr, nullptr},
         }) {
        SCOPED_TRACE(c.typed);
        const Added a = AddCalendars(c.typed);
        if (!c.fetched) {  // the feed's host, another path: a feed like any other
            ASSERT_EQ(a.ids.size(), 1u);
            // The start "w_" rather than "g_" shows that the whole address was encoded, although
            // the host is the one whose feeds otherwise get the short form.
            EXPECT_EQ(a.ids[0].rfind("w_https_3A_2F_2F", 0), 0u);
            continue;
        }
        if (*c.fetched == '\0') {  // a blank inside: no address
            EXPECT_TRUE(a.ids.empty());
            EXPECT_EQ(a.statements.size(), 1u);
            continue;
        }
        EXPECT_EQ(a.ids, Texts{c.id});
        EXPECT_EQ(a.urls, Texts{c.fetched});
        EXPECT_EQ(a.targets, Texts{std::string("ann@example.org/") + c.id + "_new.ics"});
        EXPECT_TRUE(a.statements.empty());
        EXPECT_EQ(a.room, kStartRoom);
        std::string back;
        EXPECT_TRUE(tovarin::sync::FeedOfCalendarId(c.id, &back));
        EXPECT_EQ(back, c.fetched);
    }
}

// Text that is no address used to be dropped without a word while the
// dialog closed as if it had been added; now a message says what the field
// takes, nothing is added, and the dialog stays open to mend it.
TEST(DialogClicks, TextThatIsNoAddressGetsAMessageAndTheDialogStays) {
    // In turn: words with blanks, a scheme the field does not take, a scheme with nothing after
    // it, one with a path but no host, and a host without a scheme.
    for (const char* typed : {"my school timetable", "ftp://school.example/t.ics", "https://", "https:///x.ics",
                              "school.example/timetable.ics"}) {
        SCOPED_TRACE(typed);
        const Added a = AddCalendars(typed);
        EXPECT_TRUE(a.ids.empty());
        EXPECT_TRUE(a.urls.empty());
        ASSERT_EQ(a.statements.size(), 1u);
        EXPECT_NE(a.statements[0].find("Add Calendars/This field takes the web address of a calendar feed"),
                  std::string::npos)
            << a.statements[0];
        EXPECT_NE(a.statements[0].find("webcal://"), std::string::npos);
        EXPECT_EQ(a.room, kRoomAddCalendars);
    }
}

TEST(DialogClicks, APickedReadyMadeCalendarDownloadsFromTheService) {
    // With nothing typed, the selected catalogue entry is used. Its id is the file's bare name
    // without folder, ending or prefix, so lists/holidays.ics becomes "holidays", while the
    // download keeps the full path.
    const Added a = AddCalendars("", 1, "lists/holidays.ics");
    EXPECT_EQ(a.ids, Texts{"holidays"});
    EXPECT_EQ(a.urls, Texts{a.service + "/php//calendars/lists/holidays.ics"});
    EXPECT_EQ(a.targets, Texts{"ann@example.org/holidays_new.ics"});
    // A catalogue stem that would leave the folder is ignored.
    EXPECT_TRUE(AddCalendars("", 1, "lists/..x.ics").ids.empty());
}

// ---- the course editor -------------------------------------------------------------

TEST(DialogClicks, CourseEditorOkSavesTheGeneratorAndTheCourseFromAnyTab) {
    struct Case {
        const char* what;
        int tab;  // 0 Edit, 1 Generate, 2 Import
        const char* loaded;
        const char* onDisk;   // nullptr: no file
        const char* written;  // the generator file's first line; "{" for the generator as shown
    };
    // The cases show where the generator text comes from. On the Generate tab it is what the
    // editor shows; on the others it is the loaded text, then the first line of the file on disk,
    // and failing both an empty line.
    const Case cases[] = {
        {"Edit, loaded text", 0, "GEN", "OLD", "GEN"}, {"Edit, the file's first line", 0, "", "OLD", "OLD"},
        {"Edit, nothing", 0, "", nullptr, ""},         {"Import, no editor awake", 2, "GEN", nullptr, "GEN"},
        {"Generate, as shown", 1, "GEN", "OLD", "{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string written;
        bool queued = false, saved = false;
        double editorsBefore = -1;
        InRoom(
            kRoomCourseEditor,
            [&](const ZVRValue&, const HarnessFrames& frames) {
                const ZVRValue tabs = First(kViewPicker);
                if (c.tab != 0) {
                    // The old selection has to be saved before it is overwritten, and the event
                    // after it makes the tab bar carry out the switch. The frame then lets the new
                    // tab settle.
                    Put(tabs, "selection_was", Field(tabs, "selection"));
                    Put(tabs, "selection", Num(c.tab));
                    Call(g_Func_event_user, {Num(1)}, InstanceOf(tabs));
                    frames(1);
                }
                // Counted before OK is pressed, because on the Import tab the save itself makes an
                // editor and a later count would no longer show that none was there.
                editorsBefore = Count(16);
                // Set after the tab switch and right before the press, so that nothing done while
                // opening or switching can replace it.
                Put(Controller(), "loaded_assignment_generator", Text(c.loaded));
                PressButton("button_0");
                written = ReadFile("ann@example.org/c1.ag");
                const ZVRValue queue = Field(Controller(), "upload_array");
                // The queue is searched before a frame runs, so the entry is still the one OK left
                // there. It is found by account and file name together, wherever it stands in the
                // queue.
                for (int i = 0; i < Length(queue); ++i)
                    if (TextOf(Element(queue, i)) == "ann@example.org(pw)/c1.ag") queued = true;
                saved = ReadFile("ann@example.org/c1.course") != "<none>";
                frames(1);
            },
            [&] {
                if (c.onDisk) {
                    const ZVRValue f = Call(g_Func_file_text_open_write, {Text("ann@example.org/c1.ag")});
                    Call(g_Func_file_text_write_string, {f, Text(std::string(c.onDisk) + "\nsecond")});
                    Call(g_Func_file_text_close, {f});
                }
                const ZVRValue course = Make(kCourse);
                Put(course, "unique_id", Text("c1"));
                Put(Controller(), "course_id", course);
                Put(Controller(), "new_course", ZVRValue::Bool(false));
            });
        if (std::string(c.written) == "{") {
            // The generator as shown is saved as a structure, so its opening brace and one of its
            // names are checked instead of the whole text.
            EXPECT_EQ(written.rfind("{", 0), 0u) << written;
            EXPECT_NE(written.find("tiers"), std::string::npos) << written;
        } else {
            EXPECT_EQ(written, c.written);
            EXPECT_TRUE(queued);
        }
        if (c.tab == 2) {
            EXPECT_EQ(editorsBefore, 0);  // the editor is made for the save
        }
        EXPECT_TRUE(saved);
    }
}

// ---- the preferences ---------------------------------------------------------------

TEST(DialogClicks, BreaksAreOrderedAndOverlappingNeighboursMerged) {
    using tovarin::dialog::BreakRow;
    using tovarin::dialog::MergeBreaks;
    struct Case {
        const char* what;
        std::vector<BreakRow> rows;
        std::vector<double> stored;
    };
    // Rows are a start and a length in minutes after midnight; the result is one flat list of
    // starts and ends. So 12:00 PM for 30 becomes 720, 750, and 1:45 PM is 13 * 60 + 45 = 825. In
    // "third into second", 300-350 and 320-420 overlap and become 300-420, while 100-110 stays
    // apart. With equal starts, the later end wins: 600-620 and 600-660 give 600-660.
    const Case cases[] = {
        {"none", {}, {}},
        {"12:00 PM for 30", {{720, 30}}, {720, 750}},
        {"600-630 and 620-660", {{600, 30}, {620, 40}}, {600, 660}},
        {"480-510 and 500-530", {{480, 30}, {500, 30}}, {480, 530}},
        {"600-700, 610-620, 650-660", {{600, 100}, {610, 10}, {650, 10}}, {600, 700, 650, 660}},
        {"1:45 PM for 20", {{825, 20}}, {825, 845}},
        {"given late first", {{900, 10}, {600, 10}, {700, 10}}, {600, 610, 700, 710, 900, 910}},
        {"third into second", {{100, 10}, {300, 50}, {320, 100}}, {100, 110, 300, 420}},
        {"same start goes after", {{600, 20}, {600, 60}}, {600, 660}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MergeBreaks(c.rows), c.stored);
    }
}

TEST(DialogClicks, PreferencesOkStoresEverySettingFromItsControl) {
    SaveArea area;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Call(g_Func_directory_create, {Text("ann@example.org")});
        // The account's data holder, as a loaded account has it.
        if (Count(kHolder) == 0) Make(kHolder);
        Put(Controller(), "view_room", Num(kStartRoom));
        const ZVRValue calendar = Make(kCalendar);
        Put(calendar, "share", ZVRValue::Bool(false));
        // The dialog offers a share box for each row of this list, and the row's third entry is
        // the calendar instance itself. Its share starts as false, so a true value after OK must
        // have come from the box.
        Put(Controller(), "temp_list_of_ccs_ordered", Array({Array({Text("Home"), Num(0), calendar})}));
        Open(frames, kRoomPreferences);
        const ZVRValue w = Window();
        const ZVRValue picker = Field(w, "accent_color_id");
        Put(picker, "hue", Num(100));
        Put(picker, "saturation", Num(150));
        Put(picker, "value", Num(95));
        Put(Field(w, "font_size_id"), "number", Num(15));
        Put(Field(w, "gamify_id"), "value", ZVRValue::Bool(false));
        Put(w, "terminology_course", Text("Science"));
        const ZVRValue grid = Field(w, "weekday_id");
        ZVRValue boxes = Field(grid, "boxes");
        ZVRValue tuesday = Element(boxes, 2);
        SetElement(tuesday, 0, ZVRValue::Bool(false));
        // The changed row is put back into the array and the array back into the grid, so the edit
        // reaches the control even where reading a field or an element yields a copy.
        SetElement(boxes, 2, tuesday);
        Put(grid, "boxes", boxes);
        const auto clock = [](const ZVRValue& p, double h, double m, bool pm) {
            Put(p, "hour", Num(h));
            Put(p, "minute", Num(m));
            Put(p, "pm", ZVRValue::Bool(pm));
        };
        clock(Field(w, "school_start_time_id"), 7, 45, false);
        clock(Field(w, "school_end_time_id"), 3, 10, true);
        Put(Field(w, "min_time_slot_id"), "number", Num(25));
        // Only the middle of the three break slots is switched on, so whatever times the other two
        // hold must not reach the stored breaks.
        for (int i = 0; i < 3; ++i) Put(Element(Field(w, "break_enabled_id"), i), "value", ZVRValue::Bool(i == 1));
        clock(Element(Field(w, "break_start_time_id"), 1), 12, 0, true);
        Put(Element(Field(w, "break_duration_id"), 1), "number", Num(30));
        Put(Element(Field(w, "share_calendar_ids"), 0), "value", Yes());
        // Ticks at 0, 3, 6 and 9 make a pattern that neither a constant value nor a list shifted
        // by one would match.
        for (int i = 0; i < 10; ++i) Put(Element(Field(w, "permissions_id"), i), "value", ZVRValue::Bool(i % 3 == 0));
        // The handle is fetched before OK. The curve's points are later read from it before any
        // frame runs, while the dialog still exists.
        const ZVRValue path = Field(Field(w, "skew_path_week_id"), "path");

        PressButton("button_0");

        EXPECT_NEAR(Number(Call(g_Func_colour_get_hue, {Global("accent")})), 100, 1);
        EXPECT_EQ(Number(Global("font_size")), 15);
        // The size also chooses the main font: for 15 it is the first entry of row 5 in the font
        // table.
        EXPECT_EQ(Number(Global("font_main")), Number(Element(Element(Global("fonts"), 5), 0)));
        EXPECT_FALSE(Truthy(Global("gamify")));
        EXPECT_EQ(Global("terminology_course"), Text("Science"));
        // The stored list says which days are off, so it is the reverse of the boxes: the cleared
        // box at index 2 gives true, and the untouched one at index 1 stays false.
        EXPECT_TRUE(Truthy(Element(Global("weekday_off_default"), 2)));
        EXPECT_FALSE(Truthy(Element(Global("weekday_off_default"), 1)));
        // 7:45 in the morning is 7 * 60 + 45 = 465, and 3:10 in the afternoon is (3 + 12) * 60 +
        // 10 = 910. The break at 12 PM stays at 720, as noon does not get another twelve hours,
        // and ends 30 minutes later at 750.
        EXPECT_EQ(Number(Global("school_start_time_default")), 465);
        EXPECT_EQ(Number(Global("school_end_time_default")), 910);
        EXPECT_EQ(Number(Global("min_time_slot")), 25);
        const ZVRValue breaks = Global("breaks");
        ASSERT_EQ(Length(breaks), 2);
        EXPECT_EQ(Number(Element(breaks, 0)), 720);
        EXPECT_EQ(Number(Element(breaks, 1)), 750);
        EXPECT_TRUE(Truthy(InstanceVariable(calendar, "share")));
        const ZVRValue permissions = Global("permissions");
        ASSERT_EQ(Length(permissions), 10);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(Truthy(Element(permissions, i)), i % 3 == 0) << i;
        // A curve: [x, y] points in the editor's order.
        const ZVRValue week = Global("skew_week");
        const int points = int(Number(Call(g_Func_path_get_number, {path})));
        ASSERT_EQ(Length(week), points);
        for (int i = 0; i < points; ++i) {
            EXPECT_EQ(Number(Element(Element(week, i), 0)), Number(Call(g_Func_path_get_point_x, {path, Num(i)})));
            EXPECT_EQ(Number(Element(Element(week, i), 1)), Number(Call(g_Func_path_get_point_y, {path, Num(i)})));
        }
        EXPECT_TRUE(Truthy(InstanceVariable(First(kHolder), "uninitiated")));
        EXPECT_NE(ReadFile("ann@example.org/preferences.info"), "<none>");
        // The frame comes after all checks of globals, because the start room's globals object
        // sets its defaults again and would hide what OK stored.
        frames(1);
        EXPECT_EQ(Room(), kStartRoom);
    });
}

}  // namespace
