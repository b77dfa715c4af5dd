// The library table's data, search, sorting and picking in a running
// Tovarin: the search by room over its columns, sorting by the headers, the
// scroll clamp after a search, what a pick posts and sets (the delete
// button by owner), clicks that pick nothing, and replies it cannot read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/ServiceSettings.h"
#include "runtime/core/support/Console.h"
#include "tests/app/courseevents/LibraryScene.h"

namespace {

using namespace librarytest;

// The rows begin at kY and the header band lies in the line above it. The click helpers compute
// their points from these constants, so a test that moved its table would miss it.
constexpr double kX = 100, kY = 200, kW = 400, kH = 160;

// A table of its own in the room (the course room's first page taken
// down), placed at (kX, kY), kW x kH.
ZVRValue TableIn(const HarnessFrames& frames, double room) {
    // The account is signed in and the table made only after the room has settled. Place and size
    // are set before any list is loaded, since the column widths are expected to add up to w.
    Builtin("room_goto", {Num(room)});
    frames(2);
    if (room == kRoomCourseEditor) apptest::TakeDownCoursePage(frames);
    SignInAnn();
    const ZVRValue table = Make(kDataViewer);
    Put(table, "x", Num(kX));
    Put(table, "y", Num(kY));
    Put(table, "w", Num(kW));
    Put(table, "h", Num(kH));
    return table;
}

// A reply handed over as the reply event does, then the Step's search.
void Load(const HarnessFrames& frames, const ZVRValue& table, const std::string& reply, int event = 0) {
    // The text must be in place before the event that reads it. Event 0 reads a library list and
    // event 1 a calendar list; the frame afterwards fills the shown grid, which the tests read
    // through Shown.
    Put(table, "raw_content", Text(reply));
    UserEvent(table, event);
    frames(1);
}

// The text is written straight into the field without typing, so the change flag is raised by
// hand; the search then runs in the next frame.
void Search(const HarnessFrames& frames, const ZVRValue& table, const std::string& q) {
    const ZVRValue field = Field(table, "search_id");
    Put(field, "text_actual", Text(q));
    Put(field, "change", Bool(true));
    frames(1);
}

// The pointer at a room point, then the table's click event.
void Click(const HarnessFrames& frames, const ZVRValue& table, double x, double y) {
    // A step runs between moving the pointer and the event, so the handler finds the pointer at
    // the new place. No button is pressed: the event is called directly.
    Harness_Act("[{\"pointer\": [" + std::to_string(x) + ", " + std::to_string(y) + "]}, {\"steps\": 1}]");
    UserEvent(table, 11);
    (void)frames;
}
void ClickRow(const HarnessFrames& frames, const ZVRValue& table, int r) {
    // The middle of row r, as scrolled. Row 0 of an unscrolled table is clicked at x 110 and y 200
    // + kLine / 2.
    Click(frames, table, kX + 10, kY + FieldNumber(table, "draw_y_offset") + kLine * r + kLine / 2);
}
// A click on the header of column i.
void ClickHeader(const HarnessFrames& frames, const ZVRValue& table, int i) {
    // Adds up the widths of the columns left of i and goes 3 into the column. With widths 100, 60
    // and 60, column 1 starts at 200 and is clicked at 203.
    double cx = kX;
    for (int k = 0; k < i; ++k) cx += Number(Element(Field(table, "columns_width"), k));
    Click(frames, table, cx + 3, kY - kLine / 2);
}

// The rows are out of name order on purpose for the sorting checks: "drama" has a small first
// letter, 9 and 10 order differently as numbers and as text, "tom" has no "@", and "MAps" lets
// History match "mA" only through its description.
const std::string kCourses = LibraryList({
    {"drama", 255, "bo@x.org", "d.course", "Stage"},
    {"Algebra", 9, "zed@x.org", "a.course", "Basic maths"},
    {"Physics", 7, "al@x.org", "p.course", "Forces"},
    {"Chemistry", 10, "mary@x.org", "c.course", "Atoms"},
    {"History", 3, "li@x.org", "h.course", "MAps and wars"},
    {"Maths QwErTy[AND] more", 0, "tom", "m.course", ""},
});

TEST(LibraryTable, LoadsInNameOrderWithUploadersAndColumnWidths) {
    std::vector<std::string> names, uploaders, accounts, columns;
    double widthSum = 0, downloadsWidth = 0, expectedDownloads = 0;
    bool ascending = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue table = TableIn(frames, kRoomCourseEditor);
        Load(frames, table, kCourses);
        names = Shown(table, 0);
        uploaders = Shown(table, 2);
        accounts = Shown(table, 4);
        const ZVRValue titles = Field(table, "columns"), widths = Field(table, "columns_width");
        for (int i = 0; i < Length(titles); ++i) columns.push_back(TextOf(Element(titles, i)));
        for (int i = 0; i < Length(widths); ++i) widthSum += Number(Element(widths, i));
        downloadsWidth = Number(Element(widths, 1));
        // The Downloads column is as wide as its title plus one line height; the other two share
        // what is left of the table's width.
        expectedDownloads = Number(Builtin("string_width", {Text("Downloads")})) + kLine;
        ascending = Truthy(Element(Field(table, "columns_ascending"), 2));
    });
    // Capitals come before small letters, so "drama" is last, and the escaped ampersand is shown
    // as a plain one.
    EXPECT_EQ(names, (std::vector<std::string>{"Algebra", "Chemistry", "History", "Maths & more", "Physics", "drama"}));
    // No "@": no uploader, but the whole name stays for the owner test.
    EXPECT_EQ(uploaders, (std::vector<std::string>{"zed", "mary", "li", "", "al", "bo"}));
    // Row 3 is "Maths & more". Column 4 keeps the full user text while column 2 shows only the
    // part before the "@".
    EXPECT_EQ(accounts[3], "tom");
    EXPECT_EQ(columns, (std::vector<std::string>{"Course", "Downloads", "Uploader"}));
    EXPECT_EQ(widthSum, kW);
    EXPECT_EQ(downloadsWidth, expectedDownloads);
    EXPECT_TRUE(ascending);
}

// The same text can match in one room and not in another: "Forces" is Physics' description, which
// is searched in the course room but not on the dashboard.
TEST(LibraryTable, SearchesItsColumnsByRoom) {
    struct Case {
        const char* name;
        double room;
        std::string q;
        std::vector<std::string> kept;
    };
    // Each file name ends in ".ics", yet searching "ics" must find nothing, which shows that the
    // file column is left out of the search.
    const std::string calendars = json{{"calendars",
                                        {{{"name", "US holidays"}, {"tags", "national,usa"}, {"file", "us.ics"}},
                                         {{"name", "School year"}, {"tags", "term"}, {"file", "school.ics"}},
                                         {{"name", "Moon phases"}, {"tags", "astronomy"}, {"file", "moon.ics"}}}}}
                                      .dump();
    // "mA" reaches each kept course by another way: Algebra by "maths", Chemistry by the uploader
    // "mary", History by "MAps", the last two by their names. Physics has no such letters in any
    // column.
    const std::vector<Case> cases = {
        {"empty keeps all",
         kRoomCourseEditor,
         "",
         {"Algebra", "Chemistry", "History", "Maths & more", "Physics", "drama"}},
        {"name, uploader and description, any case",
         kRoomCourseEditor,
         "mA",
         {"Algebra", "Chemistry", "History", "Maths & more", "drama"}},
        {"downloads by their text", kRoomCourseEditor, "25", {"drama"}},
        {"the uploader's domain is not shown", kRoomCourseEditor, "x.org", {}},
        {"nothing", kRoomCourseEditor, "zzz", {}},
        {"dashboard: shown columns only", kRoomDashboard, "forces", {}},
        {"dashboard: the name", kRoomDashboard, "PHY", {"Physics"}},
        {"calendars: tags", kRoomAddCalendars, "TERM", {"School year"}},
        {"calendars: name", kRoomAddCalendars, "mo", {"Moon phases"}},
        {"calendars: not the file", kRoomAddCalendars, "ics", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> kept;
        bool none = false;
        double height = -1;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue table = TableIn(frames, c.room);
            const bool isCalendar = c.room == kRoomAddCalendars;
            Load(frames, table, isCalendar ? calendars : kCourses, isCalendar ? 1 : 0);
            // The row count before the search, for comparing with the grid after a search that
            // finds nothing.
            const double rows = Number(Builtin("ds_grid_height", {Field(table, "ds_grid_displayed")}));
            Search(frames, table, c.q);
            none = Truthy(Field(table, "no_search_results"));
            height = Number(Builtin("ds_grid_height", {Field(table, "ds_grid_displayed")}));
            // With no match the names stay an empty list, which is what such a case expects; the
            // blank cells are checked separately below.
            if (!none) kept = Shown(table, 0);
            // With no match the shown grid keeps its size, every cell empty,
            // and the next drawing draws no row.
            if (none) {
                EXPECT_EQ(height, rows) << c.name;
                for (const std::string& cell : Shown(table, 0)) EXPECT_EQ(cell, "") << c.name;
                // The drawn height is renewed by drawing, so a frame has to pass before it is
                // read.
                frames(1);
                EXPECT_EQ(FieldNumber(table, "surface_total_h"), 0) << c.name;
            }
        });
        EXPECT_EQ(kept, c.kept) << c.name;
        // The flag must be set exactly when the expected list is empty, so an empty search text
        // must leave it off.
        EXPECT_EQ(none, c.kept.empty()) << c.name;
    }
}

TEST(LibraryTable, HeadersSortTheShownRowsUntilTheNextSearch) {
    std::vector<std::string> byCourse, downloadsUp, downloadsDown, afterSearch, afterGap;
    double current = -1, currentAfterGap = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue table = TableIn(frames, kRoomCourseEditor);
        Load(frames, table, kCourses);
        // The loaded list is already in ascending name order, so the first click on Course turns
        // it round. Downloads is not sorted yet: its first click sorts upwards and the second
        // downwards.
        ClickHeader(frames, table, 0);
        byCourse = Shown(table, 0);
        ClickHeader(frames, table, 1);
        downloadsUp = Shown(table, 1);
        ClickHeader(frames, table, 1);
        downloadsDown = Shown(table, 1);
        Search(frames, table, "y");
        afterSearch = Shown(table, 0);
        current = FieldNumber(table, "columns_ascending_current");
        // Right of the last column, inside the header band: nothing.
        Put(table, "columns_width", Array({Num(100), Num(60), Num(60)}));
        Click(frames, table, kX + 250, kY - kLine / 2);
        afterGap = Shown(table, 0);
        currentAfterGap = FieldNumber(table, "columns_ascending_current");
    });
    EXPECT_EQ(byCourse,
              (std::vector<std::string>{"drama", "Physics", "Maths & more", "History", "Chemistry", "Algebra"}));
    // The service sends numbers: 10 sorts after 9.
    EXPECT_EQ(downloadsUp, (std::vector<std::string>{"0", "3", "7", "9", "10", "255"}));
    EXPECT_EQ(downloadsDown, (std::vector<std::string>{"255", "10", "9", "7", "3", "0"}));
    // Name order again. If the downward sort by downloads had lasted, Physics with 7 would stand
    // before History with 3.
    EXPECT_EQ(afterSearch, (std::vector<std::string>{"Chemistry", "History", "Physics"}));
    // The search puts the rows back in name order but leaves the current column at Downloads.
    EXPECT_EQ(current, 1);
    EXPECT_EQ(afterGap, afterSearch);
    EXPECT_EQ(currentAfterGap, 1);
}

TEST(LibraryTable, TheScrollOffsetIsClampedTheStepAfterASearch) {
    std::vector<double> offsets;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue table = TableIn(frames, kRoomCourseEditor);
        // Two lines of height for six rows, so there is something to scroll.
        Put(table, "h", Num(kLine * 2));
        Load(frames, table, kCourses);
        frames(2);
        for (const char* q : {"a", "Alg"}) {
            // The offset is set anew for each search, as the clamp after the one before may have
            // changed it.
            Put(table, "draw_y_offset", Num(-kLine * 3));
            Search(frames, table, q);
            // The clamp comes a step after the search, so the offset read right after Search could
            // still be the old one.
            frames(2);
            offsets.push_back(FieldNumber(table, "draw_y_offset"));
        }
    });
    // "a" keeps every row, which end below the bottom edge; "Alg" one, which fits.
    EXPECT_EQ(offsets, (std::vector<double>{-kLine * 3, 0}));
}

// One signed-in account and one course owner, with the state expected of the delete button. With
// fromTeacher set the account is a student's, loaded through the teacher kAccount.
struct Pick {
    std::string account;
    bool fromTeacher;
    std::string owner;
    bool disabled;
};

// The third case has an owner other than the signed-in account and still enables the button: for a
// student loaded from a teacher, the teacher's name is the one compared.
TEST(LibraryTable, APickDownloadsTheCourseAndTheDeleteButtonFollowsTheOwner) {
    const std::vector<Pick> cases = {
        {kAccount, false, kAccount, false},
        {kAccount, false, "bo@x.org", true},
        {"kid@x.org", true, kAccount, false},
        {"kid@x.org", true, "bo@x.org", true},
    };
    for (const Pick& c : cases) {
        std::vector<std::string> bodies;
        bool disabled = false;
        std::string picked, forIncrement, key;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue table = TableIn(frames, kRoomCourseEditor);
            // Replaces the account that TableIn signed in, so it must come after that call and
            // before the click.
            SetGlobal("accounts", Array({Array({Bool(false), Text("A"), Bool(c.fromTeacher), Text(c.account),
                                                Text("pw"), Bool(false)})}));
            SetGlobal("loaded_student_from_teacher", Bool(c.fromTeacher));
            SetGlobal("loaded_teacher_username", Text(kAccount));
            // The page's own parts were taken down in TableIn, so the button and the preview a
            // pick works on are made here, before the click.
            const ZVRValue button = Make(kButton);
            Put(First(kViewPicker), "delete_button_id", button);
            const ZVRValue preview = Make(kCoursePreview);
            Load(frames, table, LibraryList({{"Only", 1, c.owner, "k7.course", ""}}));
            ClickRow(frames, table, 0);
            disabled = Truthy(Field(button, "disabled"));
            picked = TextOf(Field(table, "selection_id_text"));
            // A pick also leaves the course id in the preview, under the field meant for the later
            // download count.
            forIncrement = TextOf(Field(preview, "course_server_name_for_increment"));
            key = tovarin::core::ServiceAccessKey();
            for (const HarnessRequest& r : Harness_Requests())
                if (r.url.find("/php/library.php?") != std::string::npos) bodies.push_back(r.body);
        });
        EXPECT_EQ(disabled, c.disabled) << c.account << " picks " << c.owner;
        EXPECT_EQ(picked, "k7.course");
        EXPECT_EQ(forIncrement, "k7.course");
        // One request for both files: k7.course gives the generator id k7.ag. The whole list is
        // compared, so a second post to the library would fail the case.
        EXPECT_EQ(bodies, std::vector<std::string>{"action=download_course_files_content&course_id=k7.course"
                                                   "&generate_id=k7.ag&key=" +
                                                   key});
    }
}

// An id that would add fields to the body goes out escaped.
TEST(LibraryTable, AnIdFromTheReplyCannotAddFieldsToTheDownload) {
    std::vector<std::string> bodies;
    std::string key;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue table = TableIn(frames, kRoomCourseEditor);
        Load(frames, table, LibraryList({{"Evil", 1, "bo@x.org", "x&action=delete_course.course", ""}}));
        ClickRow(frames, table, 0);
        key = tovarin::core::ServiceAccessKey();
        for (const HarnessRequest& r : Harness_Requests())
            if (r.url.find("/php/library.php?") != std::string::npos) bodies.push_back(r.body);
    });
    // Both ids are escaped, & as QwErTy[AND] and = as QwErTy[EQUALS], so the body still has one
    // action. The ending ".course" is exchanged for ".ag" in the second id as usual.
    EXPECT_EQ(bodies, std::vector<std::string>{
                          "action=download_course_files_content&course_id=xQwErTy[AND]actionQwErTy[EQUALS]delete_"
                          "course.course&generate_id=xQwErTy[AND]actionQwErTy[EQUALS]delete_course.ag&key=" +
                          key});
}

TEST(LibraryTable, ClicksThatPickNothing) {
    struct Case {
        const char* name;
        double room;
        bool loaded, statement, noResults;
        int row;
    };
    // Six courses fill rows 0 to 5, so row 6 is the first place below them. The other cases click
    // row 0, where a loaded list would otherwise have a course.
    const std::vector<Case> cases = {
        {"while loading", kRoomCourseEditor, false, false, false, 0},
        {"a statement window open", kRoomCourseEditor, true, true, false, 0},
        {"no search results", kRoomCourseEditor, true, false, true, 0},
        {"below the last row", kRoomCourseEditor, true, false, false, 6},
        {"the dashboard", kRoomDashboard, true, false, false, 0},
    };
    for (const Case& c : cases) {
        // Neither "unset" nor 99 is an expected value, so a run that never reaches the reading
        // below fails.
        std::string picked = "unset";
        size_t posts = 99;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue table = TableIn(frames, c.room);
            if (c.loaded) Load(frames, table, kCourses);
            // A search without a match keeps the grid's size with blank cells, so the click still
            // falls on a row, though one with nothing to pick.
            if (c.noResults) Search(frames, table, "zzz");
            if (c.statement) Make(kStatement, "la_11");
            ClickRow(frames, table, c.row);
            picked = TextOf(Field(table, "selection_id_text"));
            posts = 0;
            for (const HarnessRequest& r : Harness_Requests())
                posts += r.url.find("/php/library.php?") != std::string::npos;
        });
        EXPECT_EQ(picked, "") << c.name;
        EXPECT_EQ(posts, 0u) << c.name;
    }
}

// The reply lists B first, but the table orders by name, so row 1 is B. Taken in reply order it
// would have been "a.ics". The list also comes without the "calendars" object around it.
TEST(LibraryTable, ACalendarPickIsItsFile) {
    std::string picked;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue table = TableIn(frames, kRoomAddCalendars);
        Load(frames, table,
             json::array(
                 {{{"name", "B"}, {"tags", ""}, {"file", "b.ics"}}, {{"name", "A"}, {"tags", ""}, {"file", "a.ics"}}})
                 .dump(),
             1);
        ClickRow(frames, table, 1);
        picked = TextOf(Field(table, "selection_id_text"));
    });
    EXPECT_EQ(picked, "b.ics");
}

// While alive, the console's lines are kept (the harness keeps them off the
// test's output).
class ConsoleLines {
public:
    ConsoleLines() : m_saved(g_pOutputFunc) {
        // The text is shared by all instances and outlives them, so it is emptied here or lines
        // from an earlier case would be counted again.
        Text().clear();
        // The output hook is a plain function pointer, so the lambda can capture nothing and has
        // to reach the text through a static function.
        g_pOutputFunc = [](const char* line) { Text() += line; };
    }
    ~ConsoleLines() { g_pOutputFunc = m_saved; }
    // A copy would put the saved hook back when it ends, while the first object is still
    // collecting.
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;
    static std::string& Text() {
        static std::string text;
        return text;
    }

private:
    ConsoleOutputFunc m_saved;
};

// The list arrives in the step's asynchronous events, and the same frame
// draws the table: its rows show in that frame, and no cell is read past
// the end of the one-cell grid the table starts with (the course room's
// Import page and the Add Calendars window both did, by the new list's
// columns: "Grid 0, index out of bounds reading [3,0] - size is [1,1]").
TEST(LibraryTable, AListArrivingAsTheRoomDrawsShowsItsRowsAndReadsOnlyItsCells) {
    struct Case {
        const char* name;
        int room;
        std::string request, reply;
        double rows;
    };
    const std::string calendars = json{{"calendars",
                                        {{{"name", "US holidays"}, {"tags", "usa"}, {"file", "us.ics"}},
                                         {{"name", "Moon phases"}, {"tags", "astronomy"}, {"file", "moon.ics"}}}}}
                                      .dump();
    const std::vector<Case> cases = {
        {"the course room's Import page", kRoomCourseEditor, "action=get_library", "LIBRARY:CONTENTS:" + kCourses, 6},
        {"the Add Calendars window", int(kRoomAddCalendars), "action=get_calendars", "CALENDARS:" + calendars, 2},
    };
    for (const Case& c : cases) {
        std::string console;
        double drawnHeight = -1;
        bool answered = false;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignInAnn();
            // A new course opens on the Import page; a dialog needs its title.
            Put(Controller(), "new_course", Bool(true));
            Put(Controller(), "window_title", Text("Add Calendars"));
            Put(Controller(), "window_color", Num(255));
            MakeOpenCourse(Rows({}), 46000, 46030);
            Builtin("room_goto", {Num(c.room)});
            // Frames for the new room to set up its table and send the request that is answered
            // below.
            frames(3);
            // Collecting begins only now, so lines written while the room was set up do not count.
            const ConsoleLines lines;
            // Only the first request whose body starts with the wanted action is answered, so the
            // list arrives once.
            for (const HarnessRequest& r : Harness_Requests())
                if (r.body.rfind(c.request, 0) == 0 && !answered) {
                    Harness_Answer(r.id, {200, 0, c.reply});
                    answered = true;
                }
            // Exactly one frame: with a second one, rows that show up a frame late would go
            // unnoticed.
            frames(1);
            drawnHeight = FieldNumber(First(kDataViewer), "surface_total_h");
            console = ConsoleLines::Text();
        });
        // Without an answer no list arrives and the console check would pass for nothing, so the
        // test stops here.
        ASSERT_TRUE(answered) << c.name;
        EXPECT_EQ(console.find("out of bounds"), std::string::npos) << c.name << "\n" << console;
        // The drawn height is one line per row, so six courses must give 6 * kLine in the very
        // frame the list came.
        EXPECT_EQ(drawnHeight, c.rows * kLine) << c.name;
    }
}

// Replies the table cannot read are reported and leave it as it was:
// loading before any list, or the last list; rows lacking a member are
// left out.
TEST(LibraryTable, RepliesItCannotReadAreReported) {
    struct Case {
        const char* name;
        std::string reply;
        bool loaded;
        std::vector<std::string> names;
        size_t reports;
    };
    // Reports are counted per problem: a reply that cannot be read as a list gives one, while in a
    // readable list each bad entry gives its own, so [1, 2] gives two and still counts as loaded.
    const std::vector<Case> cases = {
        {"not JSON", "<html>", false, {}, 1},
        {"no list", R"({"courses": 5})", false, {}, 1},
        {"a list of numbers", R"({"courses": [1, 2]})", true, {}, 2},
        {"a row without its id",
         R"({"courses": [{"course_name": "A", "downloads": 1, "user": "a@b.c", "course_description": ""},)"
         R"({"course_name": "B", "downloads": 1, "user": "a@b.c", "course_id": "b.course", "course_description": ""}]})",
         true,
         {"B"},
         1},
        {"a bare list",
         R"([{"course_name": "C", "downloads": 1, "user": "a@b.c", "course_id": "c.course",)"
         R"( "course_description": ""}])",
         true,
         {"C"},
         0},
    };
    for (const Case& c : cases) {
        bool loaded = false;
        std::vector<std::string> names, messages;
        Harness_Run(R"({"m_height": 16, "tz": "UTC0", "debug": true})", [&](const HarnessFrames& frames) {
            const ZVRValue table = TableIn(frames, kRoomCourseEditor);
            // The spy is set after the table is made and before the reply is loaded, so it keeps
            // the messages of this load only.
            apptest::BuiltinSpy shown("show_message");
            Load(frames, table, c.reply);
            // The library grid's id stays -1 until a list has been read; the shown rows are read
            // only once there is one.
            loaded = Number(Field(table, "ds_grid_library"), -1) != -1;
            if (loaded) names = Shown(table, 0);
            messages = shown.Calls();
        });
        size_t reports = 0;
        for (const std::string& m : messages)
            reports += m.rfind("The calendar data is corrupt: failed library load", 0) == 0;
        EXPECT_EQ(loaded, c.loaded) << c.name;
        // For a loaded list with no usable rows, only the loaded state and the number of reports
        // are checked.
        if (c.loaded && !c.names.empty()) {
            EXPECT_EQ(names, c.names) << c.name;
        }
        EXPECT_EQ(reports, c.reports) << c.name;
    }
}

}  // namespace
