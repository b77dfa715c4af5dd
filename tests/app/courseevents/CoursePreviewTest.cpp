// The course preview in a running Tovarin: reading downloads (the parts,
// the rows, the name and description, the generator text, what it reports
// and keeps when it cannot read them), the remembered expand-all, and the
// rows' opening, closing and selecting by click, double click and the
// page's expand-all and collapse-all buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/courseevents/LibraryScene.h"

namespace {

using namespace librarytest;

// Drives a course preview in the harness and compares what it holds after downloads, clicks and
// button presses. Download hands it a text and fires its reading event, user events 11 and 12
// stand for the click and the double click, and Read copies the numbers that describe the rows.
// Where a snapshot sits among the frames matters, because an event's immediate result can differ
// from the one after drawing, as with the height of an opened row. The last test uses the page's
// own preview and a real pointer press; the others make a preview at a fixed place.
constexpr double kX = 100, kY = 100, kW = 300, kH = 200;

// The course room with its first page taken down, the course "c1" open,
// and a preview of its own at (kX, kY), kW x kH.
ZVRValue PreviewIn(const HarnessFrames& frames) {
    OpenCourse(frames, Rows({}));
    const ZVRValue preview = Make(kCoursePreview);
    Put(preview, "x", Num(kX));
    Put(preview, "y", Num(kY));
    Put(preview, "w", Num(kW));
    Put(preview, "h", Num(kH));
    return preview;
}

// The event reads the text at once, without a frame: tests call Read straight after this and
// expect the new rows.
void Download(const ZVRValue& preview, const std::string& text) {
    Put(preview, "library_download", Text(text));
    UserEvent(preview, 0);
}

std::string ListOf(const std::vector<std::string>& tasks) {
    std::vector<ZVRValue> values;
    for (const std::string& t : tasks) values.push_back(Text(t));
    return TextOf(ListText(values));
}

// The baseline loaded before each case's download. Its name, description and row differ from those
// of the new courses, so a value that is still "Old" afterwards was kept and not read again.
const std::string kOld = CourseFile("Old", "Old text", {StoredRow("Old row", "", 10, -1, 0, "")});

TEST(CoursePreview, ReadsDownloadsAndKeepsWhatItCannotRead) {
    const std::string sep = kSeparator;
    // The stored texts hold escape tokens that must come back as plain characters: "A
    // QwErTy[EQUALS] b" is expected as "A = b". The third value is the text "30" in one row and
    // the number 5 in the other, and both rows must be read.
    const std::string course = CourseFile(
        "New QwErTy[AND] name", "Fifty QwErTy[PERCENT]",
        {StoredRow("A QwErTy[EQUALS] b", "x QwErTy[PLUS] y", "30", -1, 1, ""), StoredRow("B", "", 5, 1, 0, "")});
    // Rows of 9 and 10 values, where a full one has 11. They must be accepted and filled up to 11,
    // without a report.
    json shortRows = json::parse(course);
    shortRows["content"]["0"] = json::array({"Nine", "", 1, -1, 0, "", -1, 0, ""});
    shortRows["content"]["1"] = json::array({"Ten", "", 1, -1, 0, "", -1, 0, "", -1});
    // Without settings the rows are still replaced, while the old name and description stay: the
    // two halves of a course are read independently.
    json noSettings = json::parse(course);
    noSettings.erase("settings");
    json oneValueMain = json::parse(course);
    oneValueMain["settings"]["main"] = json::array({"Only a name"});
    // One full row, one array that is too short and one member that is no array. The last two are
    // dropped with one report apiece, and the first is still read.
    json badRows = json::parse(course);
    badRows["content"] = {{"0", json::array({"Kept", "", 1, -1, 0, "", -1, 0, "", -1, ""})},
                          {"1", json::array({"short", 1})},
                          {"2", "not a row"}};
    // Two members, but under the keys 0 and 5. "First" alone is expected, with a single report:
    // "Far" is not picked up under its distant key, and no empty row stands in for a missing one.
    json gap = json::parse(course);
    gap["content"] = {{"0", json::array({"First", "", 1, -1, 0, "", -1, 0, "", -1, ""})},
                      {"5", json::array({"Far", "", 1, -1, 0, "", -1, 0, "", -1, ""})}};
    // An empty content object is a readable course, so it empties the list without a report,
    // unlike text that is not JSON, which leaves the old rows in place.
    json noRows = json::parse(course);
    noRows["content"] = json::object();

    struct Case {
        const char* name;
        std::string download;
        std::vector<std::string> rows;
        std::string title, description, generator;
        std::vector<std::string> reports;
    };
    const std::string loadMain = "The calendar data is corrupt: course c1 load main";
    const std::string settingsMain = "The calendar data is corrupt: course settings c1 load main";
    const std::string loadEvent = "The calendar data is corrupt: course c1 load event";
    // The generator depends on the number of parts. Two parts replace it, even with an empty
    // second part, one part clears it, and three leave "OLD-GEN". Text that cannot be parsed also
    // has one part, yet there the generator is kept along with everything else.
    const std::vector<Case> cases = {
        {"course, separator, generator", course + sep + "GEN", {"A = b", "B"}, "New & name", "Fifty %", "GEN", {}},
        {"no separator clears the generator", course, {"A = b", "B"}, "New & name", "Fifty %", "", {}},
        {"a trailing separator", course + sep, {"A = b", "B"}, "New & name", "Fifty %", "", {}},
        {"three parts keep the generator",
         course + sep + "G1" + sep + "G2",
         {"A = b", "B"},
         "New & name",
         "Fifty %",
         "OLD-GEN",
         {}},
        {"not JSON", "<html>", {"Old row"}, "Old", "Old text", "OLD-GEN", {loadMain, settingsMain}},
        {"empty", "", {"Old row"}, "Old", "Old text", "OLD-GEN", {loadMain, settingsMain}},
        {"no settings", noSettings.dump() + sep, {"A = b", "B"}, "Old", "Old text", "", {settingsMain}},
        {"a main of one value", oneValueMain.dump() + sep, {"A = b", "B"}, "Old", "Old text", "", {settingsMain}},
        {"rows of 9 and 10 values", shortRows.dump() + sep, {"Nine", "Ten"}, "New & name", "Fifty %", "", {}},
        {"unreadable rows are left out",
         badRows.dump() + sep,
         {"Kept"},
         "New & name",
         "Fifty %",
         "",
         {loadEvent, loadEvent}},
        {"a missing member leaves no gap", gap.dump() + sep, {"First"}, "New & name", "Fifty %", "", {loadEvent}},
        {"no rows", noRows.dump() + sep, {}, "New & name", "Fifty %", "", {}},
    };
    // Each case gets a harness run of its own, so nothing a download leaves behind reaches the
    // next case.
    for (const Case& c : cases) {
        std::vector<std::string> rows, reports;
        std::string title, description, generator, tasksOfShort, blank;
        bool update = false, listIsArray = false;
        double dropdowns = -1;
        Harness_Run(R"({"m_height": 16, "tz": "UTC0", "debug": true})", [&](const HarnessFrames& frames) {
            const ZVRValue preview = PreviewIn(frames);
            Download(preview, kOld + sep + "OLD-GEN");
            frames(1);
            // The spy starts after the baseline download, so the recorded messages come from the
            // case's own download.
            apptest::BuiltinSpy shown("show_message");
            Download(preview, c.download);
            reports = shown.Calls();
            rows = PreviewNames(preview);
            title = TextOf(Field(preview, "course_name"));
            description = TextOf(Field(preview, "course_description"));
            generator = TextOf(Field(preview, "loaded_assignment_generator"));
            update = Truthy(Field(preview, "update"));
            listIsArray = Truthy(Builtin("is_array", {Field(preview, "list")}));
            dropdowns = Length(Field(preview, "dropdown"));
            blank = TextOf(Global("blank_ds_list_string"));
            const ZVRValue list = Field(preview, "list");
            // Index 1 is the row of 10 values in the short-rows case, whose value 10 had to be
            // filled in. The length check is needed because other cases end with one row or none.
            if (Length(list) > 1) tasksOfShort = TextOf(Element(Element(list, 1), 10));
            for (int i = 0; i < Length(list); ++i) EXPECT_EQ(Length(Element(list, i)), 11) << c.name;
        });
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_EQ(description, c.description) << c.name;
        EXPECT_EQ(generator, c.generator) << c.name;
        EXPECT_EQ(reports, c.reports) << c.name;
        EXPECT_TRUE(update) << c.name;
        EXPECT_TRUE(listIsArray) << c.name;
        // `dropdown` runs parallel to the rows, one height per row, and must follow them when the
        // old rows are kept and when there are none.
        EXPECT_EQ(dropdowns, double(c.rows.size())) << c.name;
        // The filled-in task list must be the program's own blank list text, which was read during
        // the run.
        if (std::string(c.name) == "rows of 9 and 10 values") {
            EXPECT_EQ(tasksOfShort, blank);
        }
    }
}

// A course with rows of tasks, its tasks two short lines each.
std::string Course(int rows) {
    std::vector<json> stored;
    for (int i = 0; i < rows; ++i)
        stored.push_back(StoredRow("Row " + std::to_string(i), "About it", 30, -1, 0, ListOf({"one", "two"})));
    return CourseFile("Course", "", stored);
}

// A plain copy of the preview's numbers that can be compared after the run. A `dropdown` entry is
// the height of that row's open body, 0 when the row is closed.
struct Panel {
    double ih = 0, offset = 0, total = 0, selected = -1;
    std::vector<double> dropdown;
};
Panel Read(const ZVRValue& preview) {
    Panel p;
    p.ih = FieldNumber(preview, "item_height");
    p.offset = FieldNumber(preview, "draw_y_offset");
    p.total = FieldNumber(preview, "surface_total_h");
    p.selected = FieldNumber(preview, "selected");
    const ZVRValue d = Field(preview, "dropdown");
    for (int i = 0; i < Length(d); ++i) p.dropdown.push_back(Number(Element(d, i)));
    return p;
}

// Moving the pointer also runs one step, so a state that must be seen before that step has to be
// read first.
void PointerAt(double x, double y) {
    Harness_Act("[{\"pointer\": [" + std::to_string(x) + ", " + std::to_string(y) + "]}, {\"steps\": 1}]");
}

// The last row opened by its square scrolls into view, counted with the
// opening height, never past the end; the next drawing measures the body
// and keeps the rows ending at the panel's bottom.
TEST(CoursePreview, TheLastRowsSquareOpensItAndScrollsItIntoView) {
    Panel before, opened, drawn;
    double openHeight = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = PreviewIn(frames);
        Download(preview, Course(12));
        frames(2);
        before = Read(preview);
        // Scrolls to the end: the offset is the panel height less the total height, so a total of
        // 360 would give 200 - 360 = -160.
        Put(preview, "draw_y_offset", Num(kH - before.total));
        Put(preview, "update", Bool(true));
        frames(1);
        // Read again after the scroll, since the pointer position and the expected offsets are
        // worked out from these values.
        before = Read(preview);
        openHeight = FieldNumber(preview, "dropdown_height");
        // The square of the last row, at the panel's bottom.
        PointerAt(kX + kW - before.ih / 2, kY + kH - before.ih / 2);
        UserEvent(preview, 11);
        // Read before the next pointer move, whose step could already replace the provisional
        // opening height with the measured one.
        opened = Read(preview);
        PointerAt(kX - 50, kY - 50);
        frames(2);
        drawn = Read(preview);
    });
    // Stops the test here if the course did not load, because index 11 is used below.
    ASSERT_EQ(before.dropdown.size(), 12u);
    EXPECT_EQ(before.total, 12 * before.ih);
    EXPECT_EQ(opened.selected, 11);
    EXPECT_EQ(opened.dropdown[11], openHeight);
    // The scroll reaches further by exactly the provisional height, which puts the end of the
    // opened row at the panel's bottom.
    EXPECT_EQ(opened.offset, kH - before.total - openHeight);
    // Description, time, "Not marked", "Tasks:", two tasks: six lines, the gap and one more line.
    EXPECT_EQ(drawn.dropdown[11], kLine * 6 + 5 + kLine);
    EXPECT_EQ(drawn.total, 12 * before.ih + drawn.dropdown[11]);
    // With the measured height the same rule holds: offset plus total equals the panel height, so
    // neither a gap nor a hidden part remains below.
    EXPECT_EQ(drawn.offset, kH - drawn.total);
}

TEST(CoursePreview, ClicksAndDoubleClicksSelectAndToggle) {
    Panel header, body, doubleHeader, doubleBody, below;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = PreviewIn(frames);
        Download(preview, Course(3));
        frames(2);
        const double ih = FieldNumber(preview, "item_height");
        // A click on row 1's header, left of its square: selected only.
        PointerAt(kX + 20, kY + ih * 1.5);
        UserEvent(preview, 11);
        header = Read(preview);
        // A double click there opens it.
        UserEvent(preview, 12);
        // The double click used the pointer position of the single click before it, in the middle
        // of row 1's header.
        doubleHeader = Read(preview);
        frames(1);
        // A double click on its open body only selects it.
        Put(preview, "selected", Num(0));
        // Row 1 is open now, so its body starts two header heights down, and ten more lies inside
        // it. Row 0 was selected beforehand, so a selection of 1 must come from the event.
        PointerAt(kX + 20, kY + ih * 2 + 10);
        UserEvent(preview, 12);
        doubleBody = Read(preview);
        // A click on the body (not the square) changes nothing but the choice.
        Put(preview, "selected", Num(0));
        UserEvent(preview, 11);
        body = Read(preview);
        // Below the last row: nothing.
        Put(preview, "selected", Num(0));
        // Two above the panel's bottom edge. This relies on three headers and one open body ending
        // higher than that; with more rows the point would hit one of them.
        PointerAt(kX + 20, kY + kH - 2);
        UserEvent(preview, 11);
        UserEvent(preview, 12);
        below = Read(preview);
    });
    EXPECT_EQ(header.selected, 1);
    EXPECT_EQ(header.dropdown, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(doubleHeader.selected, 1);
    EXPECT_GT(doubleHeader.dropdown[1], 0);
    EXPECT_EQ(doubleBody.selected, 1);
    EXPECT_GT(doubleBody.dropdown[1], 0);
    EXPECT_EQ(body.selected, 1);
    // Neither the double click nor the click on the body closed the row; toggling belongs to the
    // header.
    EXPECT_GT(body.dropdown[1], 0);
    EXPECT_EQ(below.selected, 0);
    EXPECT_GT(below.dropdown[1], 0);
}

// Expand all opens every row without scrolling and is applied to the next
// course; collapse all closes every row and ends that.
TEST(CoursePreview, ExpandAllAndCollapseAll) {
    Panel expanded, next, collapsed, afterCollapse;
    // The flags start at the opposite of what is expected, so a run that never set them fails.
    bool rememberedExpand = false, rememberedCollapse = true, released = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = PreviewIn(frames);
        const ZVRValue tabs = First(kViewPicker);
        const ZVRValue expand = Make(kButton), collapse = Make(kButton);
        // The buttons are made here and handed to the view picker, in whose fields the preview's
        // expand and collapse buttons are kept.
        Put(tabs, "expand_all_button_id", expand);
        Put(tabs, "collapse_all_button_id", collapse);
        // The remembered choice is switched off first, so that the first course loads with its
        // rows closed and the button has something to open.
        Put(tabs, "expand_all_import_preview", Bool(false));
        Download(preview, Course(3));
        frames(2);
        Put(preview, "draw_y_offset", Num(0));
        PointerAt(kX - 50, kY - 50);
        // Setting the flag takes the place of a click; the next step acts on it and must clear it
        // again.
        Put(expand, "pressed", Bool(true));
        frames(1);
        expanded = Read(preview);
        rememberedExpand = Truthy(Field(tabs, "expand_all_import_preview"));
        released = !Truthy(Field(expand, "pressed"));
        Download(preview, Course(2));
        // No frame lies between the download and this reading, so the remembered choice has to be
        // applied while the course is being read.
        next = Read(preview);
        Put(collapse, "pressed", Bool(true));
        frames(1);
        collapsed = Read(preview);
        rememberedCollapse = Truthy(Field(tabs, "expand_all_import_preview"));
        // A further course shows that collapsing also ended the remembered choice and did not
        // merely close the rows then present.
        Download(preview, Course(2));
        afterCollapse = Read(preview);
    });
    ASSERT_EQ(expanded.dropdown.size(), 3u);
    for (double d : expanded.dropdown) EXPECT_GT(d, 0);
    EXPECT_EQ(expanded.offset, 0);
    // Expanding all leaves the last row selected, yet the offset above must stay 0, unlike opening
    // a single row by its square.
    EXPECT_EQ(expanded.selected, 2);
    EXPECT_TRUE(rememberedExpand);
    EXPECT_TRUE(released);
    // Without this size check the loop below would pass on an empty list.
    ASSERT_EQ(next.dropdown.size(), 2u);
    for (double d : next.dropdown) EXPECT_GT(d, 0);
    EXPECT_EQ(collapsed.dropdown, (std::vector<double>{0, 0}));
    EXPECT_FALSE(rememberedCollapse);
    EXPECT_EQ(afterCollapse.dropdown, (std::vector<double>{0, 0}));
}

}  // namespace

namespace {

// A real click on the Import page's "Expand All" button: the button is
// served before the preview, which opens every row on that click and
// remembers the choice for the next course.
TEST(CoursePreview, ARealClickOnExpandAllIsRememberedForTheNextCourse) {
    Panel opened, next;
    bool remembered = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignInAnn();
        Put(Controller(), "new_course", Bool(true));
        MakeOpenCourse(Rows({}), 46000, 46030);
        Builtin("room_goto", {Num(kRoomCourseEditor)});
        frames(3);
        // Taken from the room as the page built it, so the link between button, view picker and
        // preview is the program's own.
        const ZVRValue preview = First(kCoursePreview), tabs = First(kViewPicker);
        Download(preview, Course(3));
        frames(1);
        const ZVRValue expand = Field(tabs, "expand_all_button_id");
        const double bx = FieldNumber(expand, "x") + FieldNumber(expand, "w") / 2;
        const double by = FieldNumber(expand, "y") + FieldNumber(expand, "h") / 2;
        // The pointer arrives one step before the press, and press and release fall in different
        // steps, so the program sees a whole click at the button's centre.
        Harness_Act("[{\"pointer\": [" + std::to_string(bx) + ", " + std::to_string(by) +
                    "]}, {\"steps\": 1}, {\"button_down\": \"left\"}, {\"steps\": 1}, {\"button_up\": \"left\"}, "
                    "{\"steps\": 2}]");
        opened = Read(preview);
        remembered = Truthy(Field(tabs, "expand_all_import_preview"));
        // Loaded with no further click, so open rows here can come only from the remembered
        // choice.
        Download(preview, Course(2));
        next = Read(preview);
    });
    ASSERT_EQ(opened.dropdown.size(), 3u);
    for (double d : opened.dropdown) EXPECT_GT(d, 0);
    EXPECT_TRUE(remembered);
    ASSERT_EQ(next.dropdown.size(), 2u);
    for (double d : next.dropdown) EXPECT_GT(d, 0);
}

}  // namespace
