// The dialogs' actions against the real web service on a free local port:
// a teacher adds a student, and a ready-made calendar of the service's
// catalogue is added, downloaded, put in place and its events imported.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/core/AppIndices.h"
#include "runtime/platform/services/UserDefaults.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/LoopbackService.h"
#include "tests/app/harness/ReplyWatch.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace dialogtest;

// Drives dialogs in harness runs whose HTTP requests go to a loopback web service, then checks
// replies, files and windows on both sides. Each test starts its own service, and Live points a
// new save area at that address before the run begins. Inside the run a ReplyWatch is created, a
// request is posted or a button pressed, and WaitFor steps frames until the wanted reply has come.
// Results are copied into variables outside the lambda, since instances and globals belong to the
// run, and most checks are made on those copies afterwards.
constexpr int kStudent = 62, kHolder = 53;
const std::string kKey(tovarin::shared::kServiceAccessKey);
// The address also names the account's local folder, and address plus password in parentheses
// names its folder on the service, so the paths in the tests depend on both.
const std::string kTeacher = "t@school.org", kPassword = "secret1";

// Runs frames until the watch has read a reply starting with `prefix`.
std::string WaitFor(const HarnessFrames& frames, const apptest::ReplyWatch& watch, const std::string& prefix,
                    const std::function<bool()>& also = nullptr) {
    std::string reply;
    // Gives up after 400 rounds of one frame and 5 ms, at least two seconds. A timeout is not
    // reported here: the result is then empty, or a reply that came while `also` stayed false, so
    // callers must check what they get.
    for (int i = 0; i < 400; ++i) {
        reply = watch.First(prefix);
        if (!reply.empty() && (!also || also())) break;
        frames(1);
        // The service answers in real time, so without the pause the 400 frames could be used up
        // before a reply arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return reply;
}

// Returns without waiting for the answer, which a WaitFor has to pick up. Nothing is escaped, so a
// value in `body` must not hold & itself.
void Post(const std::string& address, const std::string& path, const std::string& body) {
    Call(g_Func_http_post_string, {Text(address + path), Text(body + "&key=" + kKey)});
}

// Signs in by writing the local account row instead of using the login dialog. Nothing is sent to
// the service, so a test that needs the account there must register it with a post first.
void SignInTeacher() {
    SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text("Tess"), ZVRValue::Bool(false), Text(kTeacher),
                                        Text(kPassword), ZVRValue::Bool(false)})}));
    Call(g_Func_directory_create, {Text(kTeacher)});
    // The count guard keeps a second holder from being made, because First(kHolder) is later read
    // for the imported events.
    if (Count(kHolder) == 0) Make(kHolder);
}

// A run whose requests reach the service.
void Live(const apptest::LoopbackService& service, const HarnessDuring& during) {
    SaveArea area;
    // The address has to be in the settings file before the run starts. The reset that follows
    // lets it take effect, and the one after the run keeps it from the next test.
    area.Write("UserDefaults.ini", "service_address=" + service.Address() + "\n");
    UserDefaults_Reset();
    Harness_Run(R"({"http": "live", "m_height": 15})", during);
    UserDefaults_Reset();
}

TEST(DialogService, ATeacherAddsAStudentWithoutEmailOnce) {
    apptest::LoopbackService service("");
    // Without a listening service every wait below would run to its limit, so the test stops here.
    ASSERT_FALSE(service.Address().empty());
    std::string made, again, username;
    bool registered = false, teacher = false;
    Live(service, [&](const HarnessFrames& frames) {
        apptest::ReplyWatch watch;
        Post(service.Address(), "/php/login.php?", "action=new&argument0=" + kTeacher + "&argument1=" + kPassword);
        registered = WaitFor(frames, watch, "USER CREATED") == "USER CREATED";
        // The account's file as a first sign-in leaves it, which a teacher is made from.
        Post(service.Address(), "/php/sync.php?",
             "action=upload&url=" + kTeacher + "(" + kPassword +
                 R"()/account.info&text={"sync_time":[20265140800],"main":[1,"Tess","","t@school.org","x","1"]})");
        WaitFor(frames, watch, "UPLOADED:account.info");
        // Done directly on the service object, not by a request, and only after the upload was
        // confirmed, because the account's file must exist by then.
        teacher = service.MakeTeacher(kTeacher);
        SignInTeacher();
        Open(frames, kRoomAddStudent);
        const ZVRValue w = Window();
        Put(Field(w, "email_id"), "text_actual", Text("Kim42"));
        // The characters &, = and % have a meaning of their own in a form body, so the request
        // arrives whole only if the dialog escapes them.
        Put(Field(w, "welcome_id"), "text", Text("Hello & welcome = 100%"));
        // The flag must be set before the user event, which looks for the pressed button and
        // carries out its action without a real click.
        Put(Field(w, "button_0"), "pressed", ZVRValue::Bool(true));
        Harness_Act(R"([{"user_event": {"object": "ob_window", "event": 11, "mouse_x": 0, "mouse_y": 0}}])");
        // Waits for the student instance as well as the reply, since the watch can have the reply
        // before the program has acted on it.
        made = WaitFor(frames, watch, "CREATE_STUDENT:", [] { return Count(kStudent) > 0; });
        if (Count(kStudent) > 0) username = FieldText(First(kStudent), "username");
        // The dialog stays open: a second OK asks again.
        Put(Field(w, "button_0"), "pressed", ZVRValue::Bool(true));
        Harness_Act(R"([{"user_event": {"object": "ob_window", "event": 11, "mouse_x": 0, "mouse_y": 0}}])");
        // The longer prefix is needed: plain \"CREATE_STUDENT:\" would match the first reply,
        // which the watch still holds.
        again = WaitFor(frames, watch, "CREATE_STUDENT:ALREADY");
    });
    ASSERT_TRUE(registered);
    ASSERT_TRUE(teacher);
    // rfind with position 0 is a starts-with test; what follows the bar is left unchecked. The
    // typed Kim42 comes back in lower case, behind the teacher's address and a #.
    EXPECT_EQ(made.rfind("CREATE_STUDENT:DONEt@school.org#kim42|", 0), 0u) << made;
    EXPECT_EQ(username, "t@school.org#kim42");
    EXPECT_EQ(again, "CREATE_STUDENT:ALREADY_EXISTS");
}

// The statement windows open, as "title|text".
Texts StatementsShown() {
    Texts shown;
    // Reads live instances, so it has to be called while the run is still going.
    ForEachInstance(kObjectWindowStatement,
                    [&](const ZVRValue& w) { shown.push_back(FieldText(w, "title") + "|" + FieldText(w, "text")); });
    return shown;
}

// A teacher past the service's allowance is told why the dialog's OK made no account.
TEST(DialogService, ARefusedStudentTellsTheTeacherWhy) {
    // With an allowance of one, Kim1 uses it up and Kim2 is the request that gets refused.
    apptest::LoopbackService service("students_per_teacher = 1\n");
    ASSERT_FALSE(service.Address().empty());
    std::string first, second;
    Texts shown;
    bool teacher = false;
    Live(service, [&](const HarnessFrames& frames) {
        apptest::ReplyWatch watch;
        Post(service.Address(), "/php/login.php?", "action=new&argument0=" + kTeacher + "&argument1=" + kPassword);
        // Leaves only the lambda; `teacher` is then still false and the assertion after the run
        // reports it.
        if (WaitFor(frames, watch, "USER CREATED") != "USER CREATED") return;
        Post(service.Address(), "/php/sync.php?",
             "action=upload&url=" + kTeacher + "(" + kPassword +
                 R"()/account.info&text={"sync_time":[20265140800],"main":[1,"Tess","","t@school.org","x","1"]})");
        WaitFor(frames, watch, "UPLOADED:account.info");
        teacher = service.MakeTeacher(kTeacher);
        SignInTeacher();
        Open(frames, kRoomAddStudent);
        const ZVRValue w = Window();
        // Both names go through the same window, which stays open after an OK.
        for (const char* name : {"Kim1", "Kim2"}) {
            Put(Field(w, "email_id"), "text_actual", Text(name));
            Put(Field(w, "button_0"), "pressed", ZVRValue::Bool(true));
            // In the first round `first` is empty, so the wait is for DONE and fills it; in the
            // second the wait is for ERROR and fills `second`.
            Harness_Act(R"([{"user_event": {"object": "ob_window", "event": 11, "mouse_x": 0, "mouse_y": 0}}])");
            (first.empty() ? first : second) =
                WaitFor(frames, watch, first.empty() ? "CREATE_STUDENT:DONE" : "CREATE_STUDENT:ERROR");
        }
        // One more frame for the statement window that the refusal opens.
        frames(1);
        shown = StatementsShown();
    });
    ASSERT_TRUE(teacher);
    EXPECT_EQ(first.rfind("CREATE_STUDENT:DONEt@school.org#kim1|", 0), 0u) << first;
    // Must be an ASSERT: the substr below cuts off this prefix and would throw on a shorter reply.
    ASSERT_EQ(second.rfind("CREATE_STUDENT:ERROR Too many student accounts", 0), 0u) << second;
    const std::string refusal = "Create student account|The account could not be created.\n\n" +
                                second.substr(std::string("CREATE_STUDENT:ERROR ").size());
    EXPECT_NE(std::find(shown.begin(), shown.end(), refusal), shown.end()) << testing::PrintToString(shown);
}

TEST(DialogService, AReadyMadeCalendarIsDownloadedPutInPlaceAndImported) {
    // The process id in the folder name keeps test processes running side by side out of each
    // other's catalogue.
    const std::filesystem::path catalogue =
        std::filesystem::temp_directory_path() / ("tovarin-catalogue-" + std::to_string(::getpid()));
    std::filesystem::create_directories(catalogue);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the service starts. Its `file` entry must match the name of the calendar written next.
    std::ofstream(catalogue / "catalogue.json")
        << R"({"calendars": [{"name": "Holidays", "tags": "school", "file": "holidays.ics"}]})";
    std::ofstream(catalogue / "holidays.ics")
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20260216\r\n"
           "DTEND;VALUE=DATE:20260217\r\nSUMMARY:Winter break\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    apptest::LoopbackService service("calendars_dir = " + catalogue.string() + "\n");
    ASSERT_FALSE(service.Address().empty());
    std::string list, installed, icals;
    // These start at values the checks reject, so a run that ends early cannot pass by default.
    bool staged = true;
    int imported = 0;
    double room = -1;
    Live(service, [&](const HarnessFrames& frames) {
        apptest::ReplyWatch watch;
        SignInTeacher();
        // Back in a room without the globals object, which would set the
        // imported calendars' list back to its default.
        Put(Controller(), "view_room", Num(kRoomBlankDialog));
        Open(frames, kRoomAddCalendars);
        list = WaitFor(frames, watch, "CALENDARS:");
        // The table's own reading of the list (its user event 1) is not
        // built yet: the row it would make from the reply stands in for it.
        const ZVRValue grid = InstanceVariable(First(kDataViewer), "ds_grid_library");
        // Only an empty grid is filled, so a row the table makes itself is not overwritten. The
        // columns are name, tags and file.
        if (Number(Call(g_Func_ds_grid_height, {grid}), 0) == 0) {
            Call(g_Func_ds_grid_resize, {grid, Num(3), Num(1)});
            Call(g_Func_ds_grid_set, {grid, Num(0), Num(0), Text("Holidays")});
            Call(g_Func_ds_grid_set, {grid, Num(1), Num(0), Text("school")});
            Call(g_Func_ds_grid_set, {grid, Num(2), Num(0), Text("holidays.ics")});
        }
        // The selection goes by file name, the text in column 2 of the row, not by the name shown.
        Put(First(kDataViewer), "selection_id_text", Text("holidays.ics"));
        Put(Field(Window(), "button_0"), "pressed", ZVRValue::Bool(true));
        Harness_Act(R"([{"user_event": {"object": "ob_window", "event": 11, "mouse_x": 0, "mouse_y": 0}}])");
        // -2 means not read yet. The loop takes the room once, after its first frame, which shows
        // that the dialog closes without waiting for the download.
        room = -2;
        // Polls for the final file instead of a reply, because the download still has to be put in
        // place after it arrives.
        for (int i = 0; i < 400 && !Truthy(Call(g_Func_file_exists, {Text(kTeacher + "/holidays.ics")})); ++i) {
            frames(1);
            if (room == -2) room = Room();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Two further frames let the import finish before the event store is read.
        frames(2);
        installed = Truthy(Call(g_Func_file_exists, {Text(kTeacher + "/holidays.ics")})) ? "yes" : "no";
        // The _new name is the staging copy, which must be gone once the calendar is in place.
        staged = Truthy(Call(g_Func_file_exists, {Text(kTeacher + "/holidays_new.ics")}));
        // Element 4 of a stored event is its title, compared with the SUMMARY of the calendar
        // file. Counting the matches also catches an event imported twice.
        const ZVRValue store = InstanceVariable(First(kHolder), "calendar_event");
        for (int i = 0; i < Length(store); ++i)
            if (TextOf(Element(Element(store, i), 4)) == "Winter break") ++imported;
        const ZVRValue file = Call(g_Func_file_text_open_read, {Text(kTeacher + "/icals.info")});
        icals = TextOf(Call(g_Func_file_text_read_string, {file}));
        Call(g_Func_file_text_close, {file});
    });
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing, so leftovers in the
    // temporary folder do not fail the test.
    std::filesystem::remove_all(catalogue, ec);
    EXPECT_EQ(list.rfind("CALENDARS:", 0), 0u);
    EXPECT_EQ(room, kRoomBlankDialog);  // the dialog closed at once
    EXPECT_EQ(installed, "yes");
    EXPECT_FALSE(staged);
    EXPECT_EQ(imported, 1);
    EXPECT_NE(icals.find("holidays"), std::string::npos) << icals;
}

// The service's copy of a file or feed, fetched as anyone would fetch it.
std::string Fetch(const HarnessFrames& frames, const apptest::ReplyWatch& watch, const std::string& url,
                  const std::string& prefix) {
    // The URL is pasted into JSON as it stands, so it must not hold quotes or backslashes. File
    // contents carry no label, so the caller passes the text they should begin with.
    Harness_Act(R"([{"call": {"builtin": "http_get", "args": [")" + url + R"("]}}])");
    return WaitFor(frames, watch, prefix);
}

TEST(DialogService, ConfirmedPreferencesAndTheCopiedLinkAreServedAfterTheDrain) {
    apptest::LoopbackService service("");
    ASSERT_FALSE(service.Address().empty());
    std::string link, stored, published, feed, served, local;
    Live(service, [&](const HarnessFrames& frames) {
        apptest::ReplyWatch watch;
        Post(service.Address(), "/php/login.php?", "action=new&argument0=" + kTeacher + "&argument1=" + kPassword);
        // An ASSERT in a lambda returns from the lambda only; the checks after the run still
        // execute, on empty strings.
        ASSERT_EQ(WaitFor(frames, watch, "USER CREATED"), "USER CREATED");
        SignInTeacher();
        const ZVRValue calendar = Make(kCalendar);
        // Sharing starts off, so ticking the box below is a real change that leads to publishing.
        Put(calendar, "share", ZVRValue::Bool(false));
        Put(Controller(), "temp_list_of_ccs_ordered", Array({Array({Text("Home"), Num(0), calendar})}));
        Put(Controller(), "view_room", Num(kRoomBlankDialog));
        Open(frames, kRoomPreferences);
        const ZVRValue w = Window();
        const ZVRValue list = Field(w, "navigation_id");
        // The page is looked up by its caption, so the order of the navigation list may change
        // without breaking the test.
        const Texts items = TextsOf(Field(list, "items"));
        for (int i = 0; i < int(items.size()); ++i)
            if (items[i] == "Share Calendar") Put(list, "selected", Num(i));
        Put(list, "change", ZVRValue::Bool(true));
        frames(1);
        // This button is handled by the window's step in the next frame, unlike OK below, which
        // needs the user event.
        Put(Field(w, "share_calendar_button_id"), "pressed", ZVRValue::Bool(true));
        frames(1);
        link = TextOf(Call(g_Func_clipboard_get_text, {}));
        Put(Element(Field(w, "share_calendar_ids"), 0), "value", ZVRValue::Bool(true));
        Put(Field(w, "gamify_id"), "value", ZVRValue::Bool(false));
        Put(Field(w, "button_0"), "pressed", ZVRValue::Bool(true));
        Harness_Act(R"([{"user_event": {"object": "ob_window", "event": 11, "mouse_x": 0, "mouse_y": 0}}])");
        // The controller drains its upload queue every 90 steps.
        stored = WaitFor(frames, watch, "UPLOADED:preferences.info");
        // Each wait has its own 400 frames, room for four drains at 90 steps apiece.
        published = WaitFor(frames, watch, "PUBLIC_CALENDAR:");
        feed = Fetch(frames, watch, link, "BEGIN:VCALENDAR");
        const ZVRValue file = Call(g_Func_file_text_open_read, {Text(kTeacher + "/preferences.info")});
        local = TextOf(Call(g_Func_file_text_read_string, {file}));
        Call(g_Func_file_text_close, {file});
        // The first eight characters serve as the prefix to wait for, so they must read the same
        // escaped and plain. A shorter file skips the fetch and is reported by the size check
        // after the run.
        if (local.size() >= 8)
            served =
                Fetch(frames, watch,
                      service.Address() + "/php/hidden/accounts/" + kTeacher + "(" + kPassword + ")/preferences.info",
                      local.substr(0, 8));
    });
    EXPECT_EQ(link, service.Address() + "/public_calendars/dEBzY2hvb2wub3Jn.ics");
    EXPECT_EQ(stored, "UPLOADED:preferences.info");
    EXPECT_EQ(published, "PUBLIC_CALENDAR:STORED");
    EXPECT_EQ(feed.rfind("BEGIN:VCALENDAR", 0), 0u);
    EXPECT_NE(feed.find("END:VCALENDAR"), std::string::npos);
    ASSERT_GE(local.size(), 8u);
    // The local file keeps the escaped text; the service keeps it plain.
    for (const auto& [token, plain] : {std::pair<std::string, std::string>{"QwErTy[AND]", "&"},
                                       {"QwErTy[EQUALS]", "="},
                                       {"QwErTy[PLUS]", "+"},
                                       {"QwErTy[PERCENT]", "%"}})
        for (size_t at = local.find(token); at != std::string::npos; at = local.find(token, at + plain.size()))
            local.replace(at, token.size(), plain);
    // By now each token in `local` has been replaced, so \"x QwErTy[AND] y\" reads \"x & y\", and
    // the two copies can be compared whole.
    EXPECT_EQ(served, local);
}

TEST(DialogService, CancellingANewCourseRemovesItsFilesFromTheService) {
    apptest::LoopbackService service("");
    ASSERT_FALSE(service.Address().empty());
    std::string listedBefore, course, generator, listedAfter;
    Live(service, [&](const HarnessFrames& frames) {
        const std::string account = kTeacher + "(" + kPassword + ")";
        {
            // This watch has its own scope, so that the later wait for \"DOWNLOAD:\" cannot be met
            // by the listing taken before the cancel.
            apptest::ReplyWatch watch;
            Post(service.Address(), "/php/login.php?", "action=new&argument0=" + kTeacher + "&argument1=" + kPassword);
            ASSERT_EQ(WaitFor(frames, watch, "USER CREATED"), "USER CREATED");
            for (const char* file : {"c1.course", "c1.ag"})
                Post(service.Address(), "/php/sync.php?",
                     "action=upload&url=" + account + "/" + file + R"(&text={"sync_time":[20265140800]})");
            // The two uploads may be answered in either order, so the wait ends only when both
            // replies are in.
            WaitFor(frames, watch, "UPLOADED:c1.ag", [&] { return !watch.First("UPLOADED:c1.course").empty(); });
            Post(service.Address(), "/php/sync.php?", "action=download&url=" + account);
            listedBefore = WaitFor(frames, watch, "DOWNLOAD:");
        }
        apptest::ReplyWatch watch;
        SignInTeacher();
        const ZVRValue record = Make(kCourse);
        // The id ties the local record to the files c1.course and c1.ag uploaded above.
        Put(record, "unique_id", Text("c1"));
        Put(Controller(), "course_id", record);
        Put(Controller(), "new_course", ZVRValue::Bool(true));
        Put(Controller(), "view_room", Num(kRoomBlankDialog));
        Open(frames, kRoomCourseEditor);
        // button_1 is Cancel here; the other tests press button_0 for OK.
        Put(Field(Window(), "button_1"), "pressed", ZVRValue::Bool(true));
        Harness_Act(R"([{"user_event": {"object": "ob_window", "event": 11, "mouse_x": 0, "mouse_y": 0}}])");
        course = WaitFor(frames, watch, "REMOVED:c1.course");
        generator = WaitFor(frames, watch, "REMOVED:c1.ag");
        // Asked for only after the waits for both removals, so the listing shows the state they
        // left.
        Post(service.Address(), "/php/sync.php?", "action=download&url=" + account);
        listedAfter = WaitFor(frames, watch, "DOWNLOAD:");
    });
    EXPECT_NE(listedBefore.find("c1.course,"), std::string::npos) << listedBefore;
    EXPECT_NE(listedBefore.find("c1.ag,"), std::string::npos) << listedBefore;
    EXPECT_EQ(course, "REMOVED:c1.course");
    EXPECT_EQ(generator, "REMOVED:c1.ag");
    // Needed beside the next check: an empty reply would hold no \"c1.\" either and would pass it.
    EXPECT_EQ(listedAfter.rfind("DOWNLOAD:", 0), 0u);
    EXPECT_EQ(listedAfter.find("c1."), std::string::npos) << listedAfter;
}

TEST(DialogService, ANewerVersionFoundFromAboutIsOfferedOnceAViewIsBack) {
    // The offered version is higher than the 202641 that the program sends in its update check, so
    // the service answers with the address.
    apptest::LoopbackService service("update_version = 202700\nupdate_url = https://example.org/tovarin-new\n");
    ASSERT_FALSE(service.Address().empty());
    constexpr int kQuestion = 72, kLoginRoom = 11;
    std::string reply, offered;
    double questionsInAbout = -1, questionsBack = -1;
    std::string type;
    Live(service, [&](const HarnessFrames& frames) {
        SignInTeacher();
        Open(frames, kRoomAbout);
        frames(3);  // the start's own check is answered first
        // Created only after the start's own check was answered, so the reply read below belongs
        // to the button.
        apptest::ReplyWatch watch;
        Put(Field(Window(), "updates_check_id"), "pressed", ZVRValue::Bool(true));
        reply = WaitFor(frames, watch, "UPDATE:");
        frames(2);
        offered = TextOf(Global("update_server_file"));
        questionsInAbout = Count(kQuestion);
        Call(g_Func_room_goto, {Num(kLoginRoom)});
        // Stops at the first question, or after 200 frames without one, in which case the count
        // stays 0 and the check below fails.
        for (int i = 0; i < 200 && Count(kQuestion) == 0; ++i) frames(1);
        questionsBack = Count(kQuestion);
        if (questionsBack > 0) type = FieldText(First(kQuestion), "type");
    });
    EXPECT_EQ(reply, "UPDATE:https://example.org/tovarin-new");
    EXPECT_EQ(offered, "https://example.org/tovarin-new");
    EXPECT_EQ(questionsInAbout, 0);
    EXPECT_EQ(questionsBack, 1);
    EXPECT_EQ(type, "update");
}

}  // namespace
