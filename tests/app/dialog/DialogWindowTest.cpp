// The dialog window as it opens in each overlay room (size, place, foot
// buttons, the preferences' page list, the requests sent at opening), its
// end, and moving and resizing it with the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "runtime/core/code/FunctionTable.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {
namespace DialogWindowTestLocal {

using namespace dialogtest;

// Runs the program in the harness, opens a dialog room and compares the window's fields with sizes
// and places worked out by hand. Each test signs in and sets the globals and controller fields an
// opening depends on before it calls Open, then copies what it needs into plain values inside the
// run's callback; most expectations are made after Harness_Run has returned. The spy watches the
// order of steps within an opening by standing in for a built-in routine. The pointer tests chain
// Press, MoveTo and Release, the held button carrying over from one call to the next.
const std::string kKey(tovarin::shared::kServiceAccessKey);

// What one opening showed, copied out of the run. The numbers start at -1 and the flags at false,
// so a run that ends before filling them in does not look like a window with a size and a place.
struct Opened {
    double roomWidth = -1, roomHeight = -1;
    double x = -1, y = -1, w = -1, h = -1, wStart = -1, hStart = -1, standardWidth = -1;
    bool hasOk = false, hasCancel = false, okVisible = false;
    std::string okText, cancelText, title;
    double colour = -1;
};

// The width the standard rule gives: 5 × "Student Permissions" in the font
// the window measured with, at most the room less 20.
double StandardWidth() {
    // Needs a running program for the text measure and the room, so it is called inside a run. In
    // a room 1024 wide, a label 150 wide gives 750, while one 210 wide would give 1050 and is held
    // to 1004.
    return std::min(5 * Number(Call(g_Func_string_width, {Text("Student Permissions")})), RoomWidth() - 20);
}

// Opens one room in a run and save area of its own, so that no case sees what another left behind.
// The fixture chooses the font and the program's window, and browser opens the dialog as the
// browser edition does.
Opened OpenRoom(int room, const char* fixture = kFonts, bool browser = false) {
    SaveArea area;
    Opened o;
    Harness_Run(fixture, [&](const HarnessFrames& frames) {
        // Set before Open, because the height under test is decided during the opening.
        if (browser) SetGlobal("not_a_browser", ZVRValue::Bool(false));
        SignedIn(false);
        Open(frames, room, "Title " + std::to_string(room));
        // Taken after Open, so that the room width in the rule is the dialog room's and not that
        // of the room before it.
        o.standardWidth = StandardWidth();
        o.roomWidth = RoomWidth(), o.roomHeight = RoomHeight();
        const ZVRValue w = Window();
        o.x = FieldNumber(w, "x"), o.y = FieldNumber(w, "y"), o.w = FieldNumber(w, "w"), o.h = FieldNumber(w, "h");
        o.wStart = FieldNumber(w, "w_start"), o.hStart = FieldNumber(w, "h_start");
        o.title = FieldText(w, "title");
        o.colour = FieldNumber(w, "color");
        const ZVRValue ok = Field(w, "button_0"), cancel = Field(w, "button_1");
        // A field that holds no instance means that the window made no such button. The visible
        // flag and the texts below are read only behind this check; without a button the text
        // stays empty.
        o.hasOk = InstanceOf(ok) != nullptr, o.hasCancel = InstanceOf(cancel) != nullptr;
        o.okVisible = o.hasOk && Truthy(BuiltinVariable("visible", InstanceOf(ok)));
        o.okText = o.hasOk ? FieldText(ok, "text") : "";
        o.cancelText = o.hasCancel ? FieldText(cancel, "text") : "";
    });
    return o;
}

// Half pixels round down: 885 in a room of 1024 leaves 139, and 69.5 becomes 69. A window wider
// than its room stands at 0, and the top never goes above kLine. It holds for the usual font only,
// as kLine does not follow a fixture with another line height.
void ExpectCentred(const Opened& o) {
    EXPECT_EQ(o.x, std::max(0.0, std::floor((o.roomWidth - o.w) / 2)));
    EXPECT_EQ(o.y, std::max(kLine, std::floor((o.roomHeight - o.h) / 2)));
}

TEST(DialogWindow, EachRoomOpensItsDialogAtItsSizeInTheMiddle) {
    struct Case {
        int room;
        double w, h;  // -1: the standard width
        const char* ok;
        const char* cancel;
    };
    // With kMid 20 and kLine 15 this is 20 + 240 + 270 + 5. The assertion stops the test when a
    // constant changes, since the table below writes 535 as a plain number.
    const double standardHeight = kMid + 3 * 4 * kMid + 18 * kLine + 5;
    ASSERT_EQ(standardHeight, 535);
    const Case cases[] = {
        {kRoomCourseEditor, 885, 525, "OK", "Cancel"},  {kRoomAddStudent, 480, 300, "OK", "Cancel"},
        {kRoomAddCalendars, 450, 285, "Add", "Cancel"}, {kRoomBlankDialog, 500, 300, "OK", "Cancel"},
        {kRoomPreferences, -1, 535, "OK", "Cancel"},    {kRoomPrint, -1, 535, "OK", "Cancel"},
        {kRoomBackOnTrack, -1, 535, "OK", "Done"},
    };
    // One run of the program per room; the trace names the room in a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        const Opened o = OpenRoom(c.room);
        EXPECT_EQ(o.w, c.w < 0 ? o.standardWidth : c.w);
        // Both o.w and o.standardWidth start at -1, so the equality above would also hold for a
        // run that filled in neither.
        EXPECT_GT(o.w, 0);
        EXPECT_EQ(o.h, c.h);
        ExpectCentred(o);
        EXPECT_EQ(o.title, "Title " + std::to_string(c.room));
        EXPECT_EQ(o.colour, 255);
        EXPECT_EQ(o.okText, c.ok);
        EXPECT_EQ(o.cancelText, c.cancel);
        // Back on track does have an OK button with its text, but a hidden one; the text check
        // above and this one together tell hidden from missing.
        EXPECT_EQ(o.okVisible, c.room != kRoomBackOnTrack);
        // In these rooms the opening size is also stored in w_start and h_start, which the
        // resizing test further down shows to be the lower bound of a resize.
        const bool keepsStart = c.room == kRoomCourseEditor || c.room == kRoomPrint || c.room == kRoomBackOnTrack;
        if (keepsStart) {
            EXPECT_EQ(o.wStart, o.w);
            EXPECT_EQ(o.hStart, o.h);
        }
    }
}

TEST(DialogWindow, AboutHasNoFootButtonsAndGrowsForTheUpdateRow) {
    const Opened desktop = OpenRoom(kRoomAbout);
    EXPECT_EQ(desktop.w, 266);
    EXPECT_EQ(desktop.h, 441);  // 20 + 256 + 5 + 75 + 40, and the update row's 45
    EXPECT_FALSE(desktop.hasOk);
    EXPECT_FALSE(desktop.hasCancel);
    ExpectCentred(desktop);
    // The same dialog without the update row: 441 - 45 = 396.
    const Opened browser = OpenRoom(kRoomAbout, kFonts, true);
    EXPECT_EQ(browser.h, 396);
}

TEST(DialogWindow, AWindowLargerThanItsRoomIsFittedIntoIt) {
    // E = 30: the course editor would be 1770 × 1050; the room (1024 × 768,
    // the program's window) takes it 20 narrower and from one line below its
    // top to 10 above its bottom, the opening size being that fitted size.
    const Opened o = OpenRoom(kRoomCourseEditor, R"({"m_height": 30, "window": [1024, 768]})");
    // Line height 30 doubles the editor's usual 885 × 525. The width becomes 1024 - 20 = 1004,
    // which centres at x = 10. Centring the height of 728 would give y = 20, but the top may not
    // be above one line, so y is 30. The numbers are written out because ExpectCentred uses the
    // usual kLine.
    EXPECT_EQ(o.w, 1004);
    EXPECT_EQ(o.h, 768 - 30 - 10);
    EXPECT_EQ(o.x, 10);
    EXPECT_EQ(o.y, 30);
    EXPECT_EQ(o.wStart, o.w);
    EXPECT_EQ(o.hStart, o.h);
}

// The window's position each time a control is made while it opens.
class CreationSpy {
public:
    // The routine is saved before it is replaced, otherwise there would be nothing to forward to.
    // The list is cleared because it is static and still holds the creations of the spy before.
    CreationSpy() {
        Original() = apptest::BuiltinRoutine("instance_create_layer");
        Seen().clear();
        Function_Replace("instance_create_layer", Record);
    }
    // Puts the real routine back when the scope ends. A copy would do so a second time, possibly
    // while another spy is at work, hence the deleted copy operations.
    ~CreationSpy() { Function_Replace("instance_create_layer", Original()); }
    CreationSpy(const CreationSpy&) = delete;
    CreationSpy& operator=(const CreationSpy&) = delete;
    // [object, window x, window y] per creation.
    static std::vector<std::vector<double>>& Seen() {
        static std::vector<std::vector<double>> seen;
        return seen;
    }

private:
    // Static, as the table takes a plain function that can carry no state of its own. All spies
    // share this one slot, so only one may be alive at a time.
    static BuiltinFn& Original() {
        static BuiltinFn original = nullptr;
        return original;
    }
    // Notes where the window stands and then lets the real routine make the instance with
    // unchanged arguments and result. The position is therefore the one before the control's own
    // creation code runs. Creations made while no window exists are passed on without a note.
    static void Record(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
        const ZVRValue window = First(kWindow);
        if (argc >= 4 && InstanceOf(window))
            Seen().push_back(
                {Number(static_cast<ZVRValue&>(args[3])), FieldNumber(window, "x"), FieldNumber(window, "y")});
        Original()(result, self, other, argc, args);
    }
};

// Where the window stood when the object's first control was made.
std::vector<double> PlaceAtCreation(int room, int object) {
    // Gives four numbers: the window's x and y at the first creation of the object, then its x and
    // y once open. If the object was never made only the last two are there, which the callers
    // catch by asserting a size of 4 before they index.
    SaveArea area;
    std::vector<double> at;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        // Made after the sign-in and just before Open, so that the notes cover the opening alone;
        // it ends with the callback, while the run is still on.
        CreationSpy spy;
        Open(frames, room);
        for (const auto& seen : CreationSpy::Seen())
            if (seen[0] == object && at.empty()) at = {seen[1], seen[2]};
        at.push_back(FieldNumber(Window(), "x"));
        at.push_back(FieldNumber(Window(), "y"));
    });
    return at;
}

TEST(DialogWindow, AboutAndBackOnTrackBuildTheirControlsBeforeTheWindowIsPlaced) {
    // The room holds the window at (0, 0) until the opening places it.
    const std::vector<double> about = PlaceAtCreation(kRoomAbout, kButton);
    ASSERT_EQ(about.size(), 4u);
    EXPECT_EQ(about[0], 0);
    EXPECT_EQ(about[1], 0);
    // The final place must differ from 0, or the two zeros above would say nothing about the
    // order.
    EXPECT_GT(about[2], 0);
    const std::vector<double> track = PlaceAtCreation(kRoomBackOnTrack, kScrollable);
    ASSERT_EQ(track.size(), 4u);
    EXPECT_EQ(track[0], 0);
    EXPECT_EQ(track[1], 0);
    EXPECT_GT(track[3], 0);
    // The print view is made once the window stands where it opens.
    const std::vector<double> print = PlaceAtCreation(kRoomPrint, kPrint);
    ASSERT_EQ(print.size(), 4u);
    EXPECT_EQ(print[0], print[2]);
    EXPECT_EQ(print[1], print[3]);
    EXPECT_GT(print[0], 0);
}

// The posts whose address contains the path, in the order the harness lists them. Other kinds of
// request and other addresses are left out, so a test is not disturbed by traffic it does not ask
// about.
std::vector<HarnessRequest> PostsTo(const std::string& path) {
    std::vector<HarnessRequest> out;
    for (const HarnessRequest& r : Harness_Requests())
        if (r.kind == "post" && r.url.find(path) != std::string::npos) out.push_back(r);
    return out;
}

TEST(DialogWindow, TheCourseEditorAsksForTheStatusOfASavedCourseOnly) {
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh);
        SaveArea area;
        Texts bodies;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignedIn(false);
            const ZVRValue course = Make(kCourse);
            // The id is joined with ".course" in the request, so c7 is expected as
            // course_id=c7.course.
            Put(course, "unique_id", Text("c7"));
            Put(Controller(), "course_id", course);
            Put(Controller(), "new_course", ZVRValue::Bool(fresh));
            Open(frames, kRoomCourseEditor);
            // A new course opens on the Import page, which asks for the library's list: only the
            // status request counts here.
            for (const HarnessRequest& r : PostsTo("/php/library.php?"))
                if (r.body.rfind("action=status", 0) == 0) bodies.push_back(r.body);
        });
        // Comparing whole lists also proves that the status was asked for once: a second request
        // would make the list longer.
        if (fresh)
            EXPECT_TRUE(bodies.empty());
        else
            EXPECT_EQ(bodies, Texts{"action=status&course_id=c7.course&key=" + kKey});
    }
}

TEST(DialogWindow, AddCalendarsAsksForTheReadyMadeCalendarsAndOtherRoomsAskForNothing) {
    for (const int room : {kRoomAddCalendars, kRoomAddStudent, kRoomPreferences, kRoomAbout, kRoomPrint}) {
        SCOPED_TRACE(room);
        SaveArea area;
        std::vector<HarnessRequest> posts;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignedIn(false);
            Open(frames, room);
            // (The update check of the start may go out meanwhile.)
            for (const char* path : {"/php/library.php?", "/php/calendars.php?"})
                for (const HarnessRequest& r : PostsTo(path)) posts.push_back(r);
        });
        // The count is asserted first, because posts[0] is read right after it. Both paths were
        // searched, so a library request sent by this room would raise the count too.
        if (room == kRoomAddCalendars) {
            ASSERT_EQ(posts.size(), 1u);
            EXPECT_NE(posts[0].url.find("/php/calendars.php?"), std::string::npos);
            EXPECT_EQ(posts[0].body, "action=get_calendars&key=" + kKey);
        } else {
            EXPECT_TRUE(posts.empty());
        }
    }
}

TEST(DialogWindow, LeavingTheDialogForgetsTheLibraryFlagAndTheLoadedGenerator) {
    SaveArea area;
    // Both start as the opposite of what is expected, so the test cannot pass without the values
    // having been read.
    bool inLibrary = true;
    std::string generator = "x";
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Put(Controller(), "new_course", ZVRValue::Bool(true));
        Open(frames, kRoomCourseEditor);
        // Set after the opening, so that clearing them can be credited to leaving the room and not
        // to entering it.
        Put(Controller(), "is_in_library", ZVRValue::Bool(true));
        Put(Controller(), "loaded_assignment_generator", Text("gen"));
        Call(g_Func_room_goto, {Num(9)});
        // The room change is carried out by the frames that follow the call; the fields are read
        // once these are through.
        frames(2);
        inLibrary = FieldFlag(Controller(), "is_in_library");
        generator = FieldText(Controller(), "loaded_assignment_generator");
    });
    EXPECT_FALSE(inLibrary);
    EXPECT_EQ(generator, "");
}

// The preferences' pages offered, for an account, its permissions and the
// sidebar rows copied by the opener.
Texts Pages(bool student, bool byTeacher, const std::vector<int>& permissions, int sidebarRows) {
    SaveArea area;
    Texts pages;
    // Chosen so that a run that reads nothing fails below: the list would be -1 wide against an
    // expected -2 + 10 = 8.
    double listW = -1, listH = -1, windowH = -1, textWidth = -2;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        // Leaving the login room signs a teacher out of a student's account.
        Call(g_Func_room_goto, {Num(kRoomBlankDialog)});
        frames(1);
        // Comes after the login room is left, otherwise the sign-out described above would undo
        // the account and the teacher flag set here.
        SignedIn(student);
        SetGlobal("loaded_student_from_teacher", ZVRValue::Bool(byTeacher));
        ZVRValue flags = Array({});
        // Turns the list of numbers into ten flags: {0, 1, 2} gives three true ones followed by
        // seven false, and an empty list gives ten false.
        for (int i = 0; i < 10; ++i)
            SetElement(flags, i,
                       ZVRValue::Bool(std::find(permissions.begin(), permissions.end(), i) != permissions.end()));
        SetGlobal("permissions", flags);
        ZVRValue rows = Array({});
        for (int i = 0; i < sidebarRows; ++i) {
            const ZVRValue calendar = Make(kCalendar);
            SetElement(rows, i, Array({Text("Row " + std::to_string(i)), Num(0), calendar}));
        }
        // Must be in place before Open, as the page list is built during the opening. With
        // sidebarRows 0 an empty array is stored, not a missing field.
        Put(Controller(), "temp_list_of_ccs_ordered", rows);
        textWidth = Number(Call(g_Func_string_width, {Text("Student Permissions")}));
        Open(frames, kRoomPreferences);
        const ZVRValue list = Field(Window(), "navigation_id");
        pages = TextsOf(Field(list, "items"));
        listW = FieldNumber(list, "w"), listH = FieldNumber(list, "h");
        windowH = FieldNumber(Window(), "h");
    });
    // Checked for each account, whatever pages it is offered: the width follows the longest label
    // and not the labels actually listed.
    EXPECT_EQ(listW, textWidth + 10);
    EXPECT_EQ(listH, windowH - kMid - 10);
    return pages;
}

TEST(DialogWindow, ThePageListOffersThePagesTheAccountMayOpen) {
    struct Case {
        const char* who;
        bool student, byTeacher;
        std::vector<int> permissions;
        int rows;
        Texts pages;
    };
    // The order counts too, since whole lists are compared. The rows show that Share Calendar
    // follows the sidebar rows and not the permissions: a teacher without rows lacks it, and a
    // student with one row has it.
    const Texts all = {"User interface", "Global time settings", "Skew workload",
                       "Grading",        "Share Calendar",       "Student Permissions"};
    const Case cases[] = {
        {"teacher", false, false, {}, 2, all},
        {"teacher from the dashboard",
         false,
         false,
         {},
         0,
         {"User interface", "Global time settings", "Skew workload", "Grading", "Student Permissions"}},
        {"student without permissions", true, false, {}, 0, {"User interface"}},
        {"student with sidebar rows", true, false, {0, 1, 2}, 1, {"User interface", "Share Calendar"}},
        {"student with the time permission", true, false, {3}, 0, {"User interface", "Global time settings"}},
        {"student with the skew permission", true, false, {4}, 0, {"User interface", "Skew workload"}},
        {"teacher in a student's account",
         true,
         true,
         {},
         1,
         {"User interface", "Global time settings", "Skew workload", "Share Calendar", "Student Permissions"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        EXPECT_EQ(Pages(c.student, c.byTeacher, c.permissions, c.rows), c.pages);
    }
}

// ---- moving and resizing with the pointer ---------------------------------------

struct Box {
    double x, y, w, h;
};
Box WindowBox() {
    const ZVRValue w = Window();
    return {FieldNumber(w, "x"), FieldNumber(w, "y"), FieldNumber(w, "w"), FieldNumber(w, "h")};
}

// Gives the harness whole pixels by cutting off the fraction: 371.5 and 20 become [371, 20].
std::string Point(double x, double y) { return "[" + std::to_string(int(x)) + ", " + std::to_string(int(y)) + "]"; }

// Presses at `from`, drags to `to` and keeps the button down; `Release` lets go.
void Press(double x, double y) {
    // The pointer gets a step at its place before the button goes down, so the press is seen there
    // and not on the way.
    Harness_Act(R"([{"pointer": )" + Point(x, y) + R"(}, {"steps": 1}, {"button_down": "left"}, {"steps": 1}])");
}
void MoveTo(double x, double y) { Harness_Act(R"([{"pointer": )" + Point(x, y) + R"(}, {"steps": 2}])"); }
void Release() { Harness_Act(R"([{"button_up": "left"}, {"steps": 1}])"); }
// Ends with the button still down, so that a test can look at the window in mid-drag; the caller
// has to Release before the next Press. The short first move means that the target is reached by a
// drag already under way.
void Drag(double fx, double fy, double tx, double ty) {
    Press(fx, fy);
    MoveTo(fx + 10, fy + 10);
    MoveTo(tx, ty);
}

TEST(DialogWindow, TheTitleStripMovesTheWindowButItsCloseBoxDoesNot) {
    SaveArea area;
    Box start{}, moved{}, beside{};
    bool draggingHeld = false, draggingAfter = true;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomPreferences);
        start = WindowBox();
        // Exactly at x + w − header_h: still the strip.
        const double edge = start.x + start.w - kMid;
        Drag(edge, start.y + 5, edge + 40, start.y + 35);
        // Read before Release, as the flag is expected to be set only while the button is held.
        draggingHeld = FieldFlag(Window(), "dragging");
        Release();
        draggingAfter = FieldFlag(Window(), "dragging");
        moved = WindowBox();
        // One pixel to the right is the close box.
        const double closeBox = moved.x + moved.w - kMid + 1;
        // Pressed in the box but let go 40 px right of it and 30 below, and the window is still
        // there to be measured afterwards.
        Drag(closeBox, moved.y + 5, closeBox + 40, moved.y + 35);
        Release();
        beside = WindowBox();
    });
    EXPECT_TRUE(draggingHeld);
    EXPECT_FALSE(draggingAfter);
    EXPECT_EQ(moved.x, start.x + 40);
    EXPECT_EQ(moved.y, start.y + 30);
    EXPECT_EQ(moved.w, start.w);
    EXPECT_EQ(beside.x, moved.x);
    EXPECT_EQ(beside.y, moved.y);
}

TEST(DialogWindow, AMovedWindowKeepsAPartInTheRoomAndItsTopBelowOneLine) {
    SaveArea area;
    Box left{}, right{}, down{}, up{};
    double roomW = -1, roomH = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomAddStudent);
        roomW = RoomWidth(), roomH = RoomHeight();
        Box b = WindowBox();
        // Pressed at the strip's right end: the window would go 25 − w.
        Drag(b.x + b.w - kMid, b.y + 5, 5, b.y + 5);
        left = WindowBox();
        Release();
        // Read again after each release, because the next press has to meet the window where it
        // now stands: at x = -440 the strip is pressed at -435.
        b = WindowBox();
        Drag(b.x + 5, b.y + 5, roomW - 1, b.y + 5);
        right = WindowBox();
        Release();
        b = WindowBox();
        Drag(b.x + 5, b.y + 5, b.x + 5, roomH - 5);
        down = WindowBox();
        // Still the same drag, held 5 px below the window's top, so the pointer at 2 asks for y =
        // -3.
        MoveTo(b.x + 5, 2);
        up = WindowBox();
        Release();
    });
    // Unbounded, x would be 5 - 460 = -455. It stops at 40 - 480 = -440, which leaves 40 px of the
    // window in the room.
    EXPECT_EQ(left.x, 2 * kMid - 480);
    // The pointer asks for roomW - 6; again 40 px stay in the room.
    EXPECT_EQ(right.x, roomW - 2 * kMid);
    // The pointer asks for roomH - 10; the window stops while a strip of kMid is still showing, by
    // which it can be pulled back.
    EXPECT_EQ(down.y, roomH - kMid);
    EXPECT_EQ(up.y, kLine);
}

TEST(DialogWindow, OnlyAResizableWindowResizesFromItsCornerWithinItsBounds) {
    SaveArea area;
    Box fixed{}, grown{}, shrunk{}, widest{}, roomWins{}, opened{};
    bool resizingHeld = false, resizingAfter = true, moved = true;
    double roomW = -1, roomH = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignedIn(false);
        Open(frames, kRoomPrint);
        roomW = RoomWidth(), roomH = RoomHeight();
        opened = WindowBox();
        // The print room's preview makes its window resizable; first not.
        Put(Window(), "resizable", ZVRValue::Bool(false));
        // Not resizable: the corner does nothing.
        Drag(opened.x + opened.w - 2, opened.y + opened.h - 2, opened.x + opened.w + 60, opened.y + opened.h + 40);
        Release();
        fixed = WindowBox();

        Put(Window(), "resizable", ZVRValue::Bool(true));
        Drag(opened.x + opened.w - 2, opened.y + opened.h - 2, opened.x + opened.w + 58, opened.y + opened.h + 38);
        grown = WindowBox();
        resizingHeld = FieldFlag(Window(), "resizing");
        // One press must start either a move or a resize; this is read while the resize is under
        // way.
        moved = FieldFlag(Window(), "dragging");
        // Smaller than the opening size: the opening size stays.
        MoveTo(opened.x + 10, opened.y + 10);
        // The pointer asks for a width of 10 + 2 = 12, far below the opening size.
        shrunk = WindowBox();
        MoveTo(roomW - 1, roomH - 1);
        widest = WindowBox();
        Release();
        resizingAfter = FieldFlag(Window(), "resizing");

        // An opening size beyond the room: the room less 20 wins.
        Put(Window(), "w_start", Num(5000));
        // The lower bound now lies above the upper one. The drag asks for 28 px less, and the
        // result shows which bound has the last word.
        Put(Window(), "h_start", Num(5000));
        const Box b = WindowBox();
        Drag(b.x + b.w - 2, b.y + b.h - 2, b.x + b.w - 30, b.y + b.h - 30);
        roomWins = WindowBox();
        Release();
    });
    EXPECT_EQ(fixed.w, opened.w);
    EXPECT_EQ(fixed.h, opened.h);
    // The press on the corner must not move the window either.
    EXPECT_EQ(fixed.x, opened.x);
    EXPECT_TRUE(resizingHeld);
    EXPECT_FALSE(moved);
    EXPECT_FALSE(resizingAfter);
    // From 2 px inside the corner to 58 beyond it is 60 in width, and in height 2 + 38 = 40. The
    // growth follows the distance dragged, so the corner does not jump to the pointer.
    EXPECT_EQ(grown.w, opened.w + 60);
    EXPECT_EQ(grown.h, opened.h + 40);
    EXPECT_EQ(grown.x, opened.x);
    EXPECT_EQ(grown.y, opened.y);
    EXPECT_EQ(shrunk.w, opened.w);
    EXPECT_EQ(shrunk.h, opened.h);
    // The grip was pressed 2 px inside the corner.
    EXPECT_EQ(widest.w, std::min(roomW - 20, roomW - 1 - (opened.x - 2)));
    // The smaller of two limits: the room less 20, or the pointer plus the 2 px of the grip, less
    // the window's top. A window at y = 100 in a room of 768 gets min(748, 669) = 669.
    EXPECT_EQ(widest.h, std::min(roomH - 20, roomH - 1 - (opened.y - 2)));
    EXPECT_EQ(roomWins.w, roomW - 20);
    EXPECT_EQ(roomWins.h, roomH - 20);
}

}  // namespace DialogWindowTestLocal
}  // namespace
