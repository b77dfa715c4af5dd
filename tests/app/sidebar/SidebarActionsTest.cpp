// What a sidebar row's settings pop-up does: recolouring by dragging the
// picker, "Minimize", opening a course in the editor or a student's account,
// deleting an imported calendar (also against the real web service, and
// never for an id that would leave the account's folder), asking before a
// student is deleted, and renaming a student.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/pickers/LiveService.h"
#include "tests/app/sidebar/SidebarScene.h"

namespace {

using namespace sidebartest;
using nlohmann::json;

// Opens the settings pop-up on a sidebar row, works one of its widgets and looks for the effect in
// the live records, the saved files and the recorded requests. OpenPopUp selects the row and sets
// the pop-up going; a test then sets "pressed" or "change" on a widget and runs a frame, in which
// the action happens. In the calendar rooms rows 0 and 1 are the two built-in calendars, followed
// by the courses and then the added calendars, whatever order they were made in. On the dashboard
// the students start at row 0. Rows created after entering the dashboard appear only once the
// sidebar's user event 1 has rebuilt the list.
constexpr int kHolder = 53;

// The row has to be selected before user event 0 runs, since the pop-up is opened for the
// sidebar's selected row. The returned handle gives access to the pop-up's widgets.
ZVRValue OpenPopUp(int row, double x = 500, double y = 300) {
    const ZVRValue panel = tovarin::rt::Call(g_Func_instance_create_layer, {N(x), N(y), Text("la_10"), N(kSettings)});
    Set(Sidebar(), "selected", N(row));
    tovarin::rt::Call(g_Func_event_user, {N(0)}, tovarin::rt::InstanceOf(panel));
    return panel;
}

TEST(SidebarActions, DraggingThePickerRecoloursEveryStepAndSavesOnceOnRelease) {
    SaveArea area;
    std::vector<double> colours, boxColours;
    bool savedDuring = true, savedAfter = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        Course("Art", "c-art");
        Enter(frames, kDaysRoom);
        // Row 2 is the course, the first row after the two built-in calendars.
        const ZVRValue panel = OpenPopUp(2);
        frames(1);
        // Removes what entering the room and opening the pop-up may have saved, so that the file's
        // presence later can only come from the drag or its release. Removing a file that does not
        // exist is no error here.
        std::filesystem::remove(area.Path(kCcs));
        const ZVRValue picker = Get(panel, "ob_color_picker_id");
        const double left = Field(picker, "x") + 10, y = Field(picker, "y") + 8;
        Press(left, y);
        // The pointer visits 50, 100 and 150 pixels from the picker's left edge, and the colour is
        // read after every move to show that it changes during the drag and not just at its end.
        for (const double dx : {40, 90, 140}) {
            PointerTo(left + dx, y, 1);
            colours.push_back(Field(RecordOfRow(2), "color"));
            boxColours.push_back(Field(Element(Get(Sidebar(), "visible_id"), 2), "color_accent"));
        }
        // Read while the button is still held: the record has changed three times by now, but
        // nothing may have been written yet.
        savedDuring = area.Has(kCcs);
        Release();
        savedAfter = area.Has(kCcs);
    });
    // An ASSERT and not an EXPECT, because the lines below index the list and must not run on a
    // shorter one.
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_NE(colours[0], colours[1]);
    EXPECT_NE(colours[1], colours[2]);
    EXPECT_EQ(boxColours, colours);
    EXPECT_FALSE(savedDuring);
    EXPECT_TRUE(savedAfter);
}

TEST(SidebarActions, MinimizeSetsOneLineBarsAndSaves) {
    for (const double room : {kDaysRoom, kMonthRoom, kYearRoom}) {
        SCOPED_TRACE(room);
        SaveArea area;
        json record, saved;
        bool cleared = false;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignIn(false);
            AddedCalendar("Holidays", "g_holidays");
            Enter(frames, room);
            const ZVRValue panel = OpenPopUp(2);
            // As above, an old file would hide a missing save.
            std::filesystem::remove(area.Path(kCcs));
            const ZVRValue box = Get(panel, "ob_checkbox_id");
            Set(box, "value", B(true));
            Set(box, "change", B(true));
            frames(1);
            const ZVRValue c = RecordOfRow(2);
            // Minimizing has two parts that must agree: the bars_only flag, and the event height
            // set to the height of a single bar. The braced list becomes a JSON array, compared
            // whole below.
            record = {ToJson(Get(c, "bars_only")), Field(c, "event_height") == Field(c, "event_height_bar")};
            cleared = !Truthy(Get(box, "change"));
            // If no file was written, saved stays null and the comparison fails with a readable
            // message, where parsing a missing file would throw. "bars" has one entry per row, so
            // only the third is true.
            if (area.Has(kCcs)) saved = json::parse(area.Read(kCcs))["bars"];
        });
        EXPECT_EQ(record, json::array({true, true}));
        EXPECT_TRUE(cleared);
        EXPECT_EQ(saved, json::array({false, false, true}));
    }
}

TEST(SidebarActions, EditingACourseOpensTheEditorWithTheCoursesInRowOrder) {
    SaveArea area;
    json controller, expected;
    double room = -1;
    bool courseSaved = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        const ZVRValue art = Course("Art", "c-art");
        AddedCalendar("Holidays", "g_holidays");
        const ZVRValue maths = Course("Maths", "c-maths");
        Enter(frames, kDaysRoom);
        // Only the two courses, in the order of their rows. The added calendar is created between
        // them to show that it neither enters the list nor disturbs the order.
        expected = {ToJson(art), ToJson(maths)};
        const ZVRValue panel = OpenPopUp(3);  // Maths
        Set(Get(panel, "ob_edit_id"), "pressed", B(true));
        frames(1);
        // Read after one frame, before the room has changed: the persistent object carries the
        // course and the list over to the editor.
        const ZVRValue p = First(kPersistent);
        controller = {Field(p, "course_id") == Number(maths), ToJson(Get(p, "window_title")),
                      ToJson(Get(p, "new_course")), ToJson(Get(p, "course_event_expand")),
                      ToJson(Get(p, "list_of_courses_in_order"))};
        courseSaved = area.Has("ann@x.org/c-maths.course");
        // The room change takes longer than the press itself, so it gets thirty frames before the
        // room is read.
        frames(30);
        room = Number(tovarin::rt::BuiltinVariable("room"));
    });
    EXPECT_EQ(controller, json::array({true, "Course Editor: Maths", false, -1, expected}));
    EXPECT_TRUE(courseSaved);
    EXPECT_EQ(room, kEditorRoom);
}

// The teacher's dashboard with students whose folders are listed in this order.
void TeacherWithStudents(SaveArea& area, const std::vector<std::string>& folders) {
    // Signs the teacher in and makes the students amy and bob whatever the folders argument holds.
    // A folder name left out of it therefore gives a student with no files, which one of the cases
    // below relies on.
    SignIn(false);
    ZVRValue files = Array({});
    for (const std::string& folder : folders) {
        area.Write(folder + "/x.txt", "x");
        // Writing at index Length(files) appends, so the global list keeps the order of the
        // argument, and the order of the loaded accounts is tested against it.
        tovarin::rt::SetElement(files, Length(files), Text(folder + "/x.txt"));
    }
    SetGlobal("list_of_files", files);
    for (const char* username : {"t#amy", "t#bob"}) {
        const ZVRValue s = Create(kStudent, "la_9");
        Set(s, "username", Text(username));
        // Skips the two characters "t#": "t#bob" gets the name "bob" and the password "pw-bob".
        Set(s, "name", Text(std::string(username).substr(2)));
        Set(s, "password", Text(std::string("pw-") + (username + 2)));
    }
}

TEST(SidebarActions, OpeningAStudentSavesTheTeacherFirstAndLoadsTheStudent) {
    // All cases open bob and expect his account on top. Listed second he has to be swapped with
    // amy, listed first he stays, and with no folder he appears only because a marker file creates
    // one.
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        int row;  // 0: amy, 1: bob
        json accounts;
        bool marker;
    } const cases[] = {
        {"listed second: swapped to the top", {"t#amy", "t#bob"}, 1, json::array({"t#bob", "t#amy"}), false},
        {"listed first: no swap", {"t#bob", "t#amy"}, 1, json::array({"t#bob", "t#amy"}), false},
        {"no folder yet: the marker makes it", {"t#amy"}, 1, json::array({"t#bob", "t#amy"}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        json names, state;
        bool ssSaved = false, viewSaved = false, marker = false;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            Enter(frames, kDashboardRoom);
            TeacherWithStudents(area, c.folders);
            // The students were made after the room was entered, so the rows have to be rebuilt
            // before one can be selected.
            tovarin::rt::Call(g_Func_event_user, {N(1)}, tovarin::rt::InstanceOf(Sidebar()));
            const ZVRValue panel = OpenPopUp(c.row);
            Set(Get(panel, "ob_edit_id"), "pressed", B(true));
            frames(1);
            const ZVRValue accounts = Global("accounts");
            // Field 3 of an account is its user name and field 4 its password. The teacher is
            // missing from the expected list, because the students' accounts replace his.
            for (int k = 0; k < Length(accounts); ++k) names.push_back(TextOf(Element(Element(accounts, k), 3)));
            // Taken after the switch: a teacher is inside a student's account, his own user name
            // is remembered, no student record is left, and the top account has bob's password.
            state = {ToJson(Global("loaded_student_from_teacher")), ToJson(Global("loaded_teacher_username")),
                     Number(apptest::Builtin("instance_number", {N(kStudent)})),
                     ToJson(Element(Element(accounts, 0), 4))};
            ssSaved = area.Has(kSs);
            viewSaved = area.Has("ann@x.org/view.info");
            marker = area.Has("t#bob/noaccess.txt");
        });
        EXPECT_EQ(names, c.accounts);
        EXPECT_EQ(state, json::array({true, "ann@x.org", 0, "pw-bob"}));
        EXPECT_TRUE(ssSaved) << "the teacher's sidebar saved before the records went";
        EXPECT_TRUE(viewSaved);
        EXPECT_EQ(marker, c.marker);
    }
}

// A student whose row cannot be found (here a user name that can be no
// folder of the save area) brings the teacher's account back.
TEST(SidebarActions, AStudentWithoutARowReloadsTheTeacher) {
    SaveArea area;
    json state;
    bool outside = true;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        Enter(frames, kDashboardRoom);
        TeacherWithStudents(area, {"t#amy"});
        const ZVRValue odd = Create(kStudent, "la_9");
        Set(odd, "username", Text("../odd"));
        Set(odd, "name", Text("Odd"));
        tovarin::rt::Call(g_Func_event_user, {N(1)}, tovarin::rt::InstanceOf(Sidebar()));
        const ZVRValue panel = OpenPopUp(2);
        Set(Get(panel, "ob_edit_id"), "pressed", B(true));
        frames(1);
        const ZVRValue accounts = Global("accounts");
        // Field 2 tells a student's account from a teacher's. The top account must be the
        // teacher's again, with the flag off and the remembered name empty, as if no student had
        // been opened.
        state = {ToJson(Element(Element(accounts, 0), 3)), ToJson(Element(Element(accounts, 0), 2)),
                 ToJson(Global("loaded_student_from_teacher")), ToJson(Global("loaded_teacher_username"))};
        // The user name "../odd" would resolve to a folder beside the save area, so that is where
        // the test looks for one.
        outside = std::filesystem::exists(std::filesystem::path(area.Path("")) / ".." / "odd");
    });
    EXPECT_EQ(state, json::array({"ann@x.org", false, false, ""}));
    EXPECT_FALSE(outside);
}

// What is left after a deletion, copied out so that both tests below can check it once the run is
// over. The record, pop-up and local file flags start true and the counts at -1, so that a run
// which stops early does not look like a completed deletion.
struct Deletion {
    json rows, store, googleIds, saved, requests;
    double other = 0;
    bool record = true, panel = true, local = true, outsideKept = false;
    double selected = 0, widgets = 0;
    int replans = -1, timeLeft = -1;
};

// Deletes an added calendar with the given id and reports the result. The row deleted is 3: the
// built-in calendars take 0 and 1, the course 2, and "Holidays" comes before "Other".
Deletion DeleteImported(SaveArea& area, const char* id) {
    HarnessStartHook hook(ReplanCount::Install);
    Deletion d;
    // With the id "../x" this path resolves to x.ics at the top of the area, the very file written
    // on the next line. Its survival therefore shows whether the deletion followed the id out of
    // the account's folder.
    area.Write(std::string("ann@x.org/") + id + ".ics", "BEGIN:VCALENDAR");
    area.Write("x.ics", "kept");
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        Course("Art", "c-art");
        const ZVRValue holidays = AddedCalendar("Holidays", id);
        const ZVRValue other = AddedCalendar("Other", "g_other");
        // The account's data holder, as a sign-in makes it before the room.
        const ZVRValue holder = tovarin::rt::InstanceOf(First(kHolder)) ? First(kHolder) : Create(kHolder, "la_9");
        // The deleted calendar is put last and the other one first; afterwards the list must hold
        // the other one alone.
        SetGlobal("google_id", Array({other, holidays}));
        Enter(frames, kDaysRoom);
        // Two stored events, one in each calendar, with the calendar in field 6 of the row. Only
        // the event of the deleted calendar, titled "gone", may disappear.
        Set(holder, "calendar_event",
            Array({Array({N(46000), N(46000), N(0), N(60), Text("kept"), Text(""), other, B(false), B(true)}),
                   Array({N(46001), N(46001), N(0), N(60), Text("gone"), Text(""), holidays, B(false), B(true)})}));
        // The row's widget is remembered now, because the rebuilt sidebar has a new list in which
        // the old one could no longer be looked up.
        const ZVRValue widgetsBefore = Element(Get(Sidebar(), "visible_id"), 3);
        const ZVRValue panel = OpenPopUp(3);
        ReplanCount count;
        Set(Get(panel, "ob_delete_id"), "pressed", B(true));
        frames(1);
        for (const std::string& label : Labels()) d.rows.push_back(label);
        const ZVRValue store = Get(holder, "calendar_event");
        for (int r = 0; r < Length(store); ++r) d.store.push_back(TextOf(Element(Element(store, r), 4)));
        d.googleIds = ToJson(Global("google_id"));
        d.other = Number(other);
        d.record = Truthy(apptest::Builtin("instance_exists", {holidays}));
        d.panel = Truthy(apptest::Builtin("instance_exists", {N(kSettings)}));
        d.widgets = Truthy(apptest::Builtin("instance_exists", {widgetsBefore}));
        d.selected = Field(Sidebar(), "selected");
        d.replans = count.All();
        d.timeLeft = count.TimeLeft();
        d.local = area.Has(std::string("ann@x.org/") + id + ".ics");
        d.outsideKept = area.Has("x.ics");
        // Pushed in a fixed order, the file name first and then the saved row order, so that one
        // comparison covers both files.
        if (area.Has("ann@x.org/icals.info")) d.saved.push_back("icals.info");
        if (area.Has(kCcs)) d.saved.push_back(json::parse(area.Read(kCcs))["order"]);
        // Keeps only the removal posts: rfind with position 0 matches the text at the start of the
        // body and nowhere else. The body is cut before "&key=", so the comparison does not depend
        // on that field; without it, substr would return the whole body.
        for (const HarnessRequest& r : Harness_Requests())
            if (r.url.find("/php/sync.php") != std::string::npos && r.body.rfind("action=remove", 0) == 0)
                d.requests.push_back(r.body.substr(0, r.body.find("&key=")));
    });
    return d;
}

TEST(SidebarActions, DeletingAnImportedCalendarRemovesItEverywhereAndPostsTheRemoval) {
    SaveArea area;
    const Deletion d = DeleteImported(area, "g_holidays");
    EXPECT_EQ(d.rows, json::array({"No School Events", "Notes", "Art", "Other"}));
    EXPECT_EQ(d.store, json::array({"kept"}));
    EXPECT_EQ(d.googleIds, json::array({d.other}));
    EXPECT_FALSE(d.record);
    EXPECT_FALSE(d.panel);
    EXPECT_FALSE(d.widgets);
    EXPECT_EQ(d.selected, -1);
    // Once here, once more by the event strip's own rebuild (user event 0).
    EXPECT_EQ(d.replans, 2);
    EXPECT_EQ(d.timeLeft, 0) << "re-planned with (false, false)";
    EXPECT_FALSE(d.local);
    EXPECT_EQ(d.saved, json::array({"icals.info", json::array({"impactful", "neutral", "c-art", "g_other"})}));
    // The service addresses a file as the user name, the password in parentheses, and then the
    // file's name.
    EXPECT_EQ(d.requests, json::array({"action=remove&url=ann@x.org(pw)/g_holidays.ics"}));
}

// The ids cover a step upwards, the parent folder itself, a leading dot and both kinds of slash;
// "a\\b" holds a single backslash. The calendar must still vanish from the sidebar and the store,
// but no removal is posted for it.
TEST(SidebarActions, AnIdThatWouldLeaveTheAccountsFolderIsRemovedLocallyOnly) {
    for (const char* id : {"../x", "..", ".hidden", "a/b", "a\\b"}) {
        SCOPED_TRACE(id);
        SaveArea area;
        const Deletion d = DeleteImported(area, id);
        EXPECT_EQ(d.rows, json::array({"No School Events", "Notes", "Art", "Other"}));
        EXPECT_FALSE(d.record);
        EXPECT_FALSE(d.panel);
        // A list that nothing was pushed to is a null JSON value, which also counts as empty.
        EXPECT_TRUE(d.requests.empty()) << d.requests;
        EXPECT_TRUE(d.outsideKept);
        EXPECT_EQ(d.store, json::array({"kept"}));
    }
}

TEST(SidebarActions, DeleteOnAStudentRowOnlyAsks) {
    SaveArea area;
    json question, rows;
    bool panel = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        Enter(frames, kDashboardRoom);
        TeacherWithStudents(area, {"t#amy", "t#bob"});
        tovarin::rt::Call(g_Func_event_user, {N(1)}, tovarin::rt::InstanceOf(Sidebar()));
        const ZVRValue p = OpenPopUp(1);
        Set(Get(p, "ob_delete_id"), "pressed", B(true));
        frames(1);
        // The question box is created by the press; its texts and its type are compared together
        // below.
        const ZVRValue q = First(kQuestion);
        question = {ToJson(Get(q, "title")),
                    ToJson(Get(q, "text")),
                    ToJson(Get(q, "type")),
                    ToJson(Get(Get(q, "button_0"), "text")),
                    ToJson(Get(Get(q, "button_1"), "text")),
                    ToJson(Get(q, "selected_temp"))};
        // The student is still listed and the pop-up still exists, so the press by itself deletes
        // nothing.
        for (const std::string& label : Labels()) rows.push_back(label);
        panel = Truthy(apptest::Builtin("instance_exists", {p}));
    });
    EXPECT_EQ(question, json::array({"Delete Student", "Are you sure you want to delete this student account?",
                                     "delete student", "Yes", "No", 1}));
    EXPECT_EQ(rows, json::array({"amy", "bob"}));
    EXPECT_TRUE(panel);
}

// A typed name is taken as it is, even with a "#" in it. An empty one falls back to the user name
// after its first "#": "t#bob" gives "bob" and "t#b#c" gives "b#c", while "plain" has none and is
// used whole.
TEST(SidebarActions, RenamingAStudentAppliesTheTextOrTheUserNameAfterItsHash) {
    struct Case {
        const char* typed;
        const char* username;
        const char* name;
    } const cases[] = {{"Bobby", "t#bob", "Bobby"},
                       {"Ann #2", "t#bob", "Ann #2"},  // a typed name keeps its "#"
                       {"", "t#bob", "bob"},
                       {"", "plain", "plain"},
                       {"", "t#b#c", "b#c"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + "/" + c.username);
        SaveArea area;
        json got;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            Enter(frames, kDashboardRoom);
            SignIn(false);
            const ZVRValue s = Create(kStudent, "la_9");
            Set(s, "username", Text(c.username));
            // "Old" is none of the expected names, so a rename that did not happen cannot pass.
            Set(s, "name", Text("Old"));
            tovarin::rt::Call(g_Func_event_user, {N(1)}, tovarin::rt::InstanceOf(Sidebar()));
            const ZVRValue panel = OpenPopUp(0);
            const ZVRValue field = Get(panel, "ob_name_id");
            Set(field, "text_actual", Text(c.typed));
            Set(field, "change", B(true));
            frames(1);
            // The new name must reach the row's label, the student's record and the saved file,
            // and the field's "change" must be used up. A missing file gives null and so a failed
            // comparison instead of an exception.
            got = {Labels()[0], ToJson(Get(s, "name")), ToJson(Get(field, "change")),
                   area.Has(kSs) ? json::parse(area.Read(kSs))["name"][0] : json()};
        });
        EXPECT_EQ(got, json::array({c.name, c.name, false, c.name}));
    }
}

// The removal reaches the real service, which removes the file and says so.
TEST(SidebarLive, TheServiceRemovesTheDeletedCalendarsFile) {
    // Declared before the area that is built on it, so the server is destroyed last.
    tovarin::testing::ServerProcess server;
    pickertest::LiveArea area(server);
    // The same pair creates the account on the service, names the uploaded file and signs in
    // inside the run. If they differed, the removal would be sent for another account.
    const std::string name = "ann@x.org", password = "secret12";
    ASSERT_EQ(server.postFields("/php/login.php?", {{"action", "new"}, {"argument0", name}, {"argument1", password}}),
              "USER CREATED");
    ASSERT_EQ(server.postFields("/php/sync.php?", {{"action", "upload"},
                                                   {"url", name + "(" + password + ")/g_holidays.ics"},
                                                   {"text", "BEGIN:VCALENDAR"}}),
              "UPLOADED:g_holidays.ics");
    const auto listing = [&] {
        return server.postFields("/php/sync.php?", {{"action", "download"}, {"url", name + "(" + password + ")"}});
    };
    // The file has to be listed before the deletion; otherwise its absence at the end would prove
    // nothing.
    ASSERT_NE(listing().find("g_holidays.ics"), std::string::npos) << listing();
    std::string reply;
    Harness_Run(pickertest::kLive, [&](const HarnessFrames& frames) {
        pickertest::ReplyRecorder replies;
        SetGlobal("accounts", Array({Array({B(false), Text("Ann"), B(false), Text(name), Text(password), B(false)})}));
        const ZVRValue holidays = AddedCalendar("Holidays", "g_holidays");
        Enter(frames, kDaysRoom);
        // No course is made here, so the added calendar directly follows the built-in rows at row
        // 2.
        const ZVRValue panel = OpenPopUp(2);
        Set(Get(panel, "ob_delete_id"), "pressed", B(true));
        frames(1);
        // The reply comes from a separate process and may take several frames, so the recorder is
        // given the frame runner to wait with.
        reply = replies.WaitFor(frames, "REMOVED:");
        (void)holidays;
    });
    UserDefaults_Reset();
    EXPECT_EQ(reply, "REMOVED:g_holidays.ics");
    // Asks the service again, because the reply only claims the removal and the listing shows it.
    EXPECT_EQ(listing().find("g_holidays.ics"), std::string::npos) << listing();
}

}  // namespace
