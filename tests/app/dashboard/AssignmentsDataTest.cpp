// The marking view's data read from the students' course files (the rows,
// their states, grade fields and "Completed" boxes, colours and course ids,
// a rebuild), and the filter with its five button captions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/sync/SyncStamp.h"
#include "tests/app/dashboardpanels/AssignmentsScene.h"

namespace {

using namespace assignmentscene;

struct Widgets {
    std::string text, placeholder;
    bool disabled = false, ticked = false, boxDisabled = false;
    double fieldColour = 0;
};

// Call this after the row has been drawn, since its field and box do not exist before. The
// initialiser is positional: the box supplies the fourth and fifth values, the field the rest, so
// a new member of the struct must keep the same order here.
Widgets WidgetsOf(const Scene& s, int r) {
    const ZVRValue field = s.Field(r), box = s.Box(r);
    return {tovarin::rt::TextOf(Get(field, "text_actual")), tovarin::rt::TextOf(Get(field, "text_initial")),
            tovarin::rt::Truthy(Get(field, "disabled")),    tovarin::rt::Truthy(Get(box, "value")),
            tovarin::rt::Truthy(Get(box, "disabled")),      Number(Get(field, "color_accent"))};
}

TEST(AssignmentsData, EachStoredRowGivesItsStateGradeFieldAndBox) {
    // A case is the stored input followed by what the view should make of it. `done` and `counts`
    // serve as both: they choose the flags and the weight written, and are compared with the row
    // read back.
    struct Case {
        const char* what;
        bool done, overdue, counts;
        json grade, planned;  // planned: days from today, null for none, "zero" for a stored 0
        std::string text;
        bool disabled, ticked;
    };
    const std::vector<Case> cases = {
        {"no tasks: done, never overdue, needs marking", true, false, true, -1, -1, "", false, false},
        {"not done, planned yesterday: overdue", false, true, true, -1, -1, "", false, false},
        {"not done, planned today: not overdue", false, false, true, -1, 0, "", false, false},
        {"not done, not planned: never overdue", false, false, true, -1, nullptr, "", false, false},
        // A short row read back and written again gets 0 for its planned day:
        // still no day the student planned.
        {"not done, planned day 0: never overdue", false, false, true, -1, "zero", "", false, false},
        {"grade 0 shows 0 and ticks its box", true, false, true, 0, 1, "0", false, true},
        {"grade 150 shows the placeholder", true, false, true, 150, 1, "", false, false},
        {"grade 88 shows 88", true, false, true, 88, 1, "88", false, true},
        {"weight 0: a disabled field", true, false, false, -1, 1, "", true, false},
    };
    SaveArea area;
    json rows;
    std::vector<Widgets> widgets;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        std::vector<json> stored;
        for (const Case& c : cases) {
            // A done row has no tasks at all, or one finished task when the grade is 0, so both
            // ways of being done are covered. An open row has one task finished of two.
            const std::string progress = c.done ? (c.grade == 0 ? Flags({1}) : Flags({})) : Flags({1, 0});
            // The value stays unset for null. The "zero" marker is tested before the conversion,
            // because turning a json string into a double throws. An offset of -1 becomes today -
            // 1, which is overdue for an open row.
            std::optional<double> planned;
            if (c.planned == "zero")
                planned = 0;
            else if (!c.planned.is_null())
                planned = s.today + double(c.planned);
            stored.push_back(Row(c.what, c.counts ? 2 : 0, progress, c.grade, planned));
        }
        s.File("bo/math.course", Course(tovarin::sync::SafeForServer("Math & more"), stored));
        s.Make({{"Bo", "bo", 255}});
        s.Gather();
        // The widgets of a row are made as it is drawn in view.
        s.Filter("all");
        s.Redraw(frames);
        rows = ToJson(s.Rows());
        for (size_t r = 0; r < cases.size(); ++r) widgets.push_back(WidgetsOf(s, int(r)));
        for (json& row : rows) row[11] = nullptr;  // a list handle
    });
    // This one asserts, because the loop below indexes the rows by case and would run past the end
    // of a shorter list.
    ASSERT_EQ(rows.size(), cases.size()) << rows.dump();
    for (size_t r = 0; r < cases.size(); ++r) {
        const Case& c = cases[r];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rows[r][0], r);
        EXPECT_EQ(rows[r][1], 0);
        EXPECT_EQ(rows[r][2], "math");
        EXPECT_EQ(rows[r][4], r);
        EXPECT_EQ(rows[r][5], c.what);
        EXPECT_EQ(rows[r][6], c.done);
        EXPECT_EQ(rows[r][7], c.overdue);
        EXPECT_EQ(rows[r][8], c.counts);
        // The row keeps the grade as stored, so 150 is still 150 here although its field shows
        // only the placeholder.
        EXPECT_EQ(rows[r][9], c.grade);
        // Only an unset day reads as null. The stored 0 stays a value in the row, even though that
        // row is not counted as overdue.
        EXPECT_EQ(rows[r][10].is_null(), c.planned.is_null());
        EXPECT_EQ(widgets[r].text, c.text);
        EXPECT_EQ(widgets[r].placeholder, "Grade");
        EXPECT_EQ(widgets[r].disabled, c.disabled);
        EXPECT_EQ(widgets[r].ticked, c.ticked);
        EXPECT_FALSE(widgets[r].boxDisabled);  // a box ticks even without marks
        EXPECT_EQ(widgets[r].fieldColour, 255);
    }
    EXPECT_EQ(rows[0][3], "Math & more");  // the course name unescaped
}

TEST(AssignmentsData, StudentsSharingACourseNameKeepTheirOwnIndexAndColour) {
    SaveArea area;
    json rows, colours, fieldFiles;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        const std::string none = Flags({});
        s.File("bo/bio.course", Course("Biology", {Row("Cells", 1, none, -1, s.today)}));
        s.File("cy/bio.course", Course("Biology", {Row("Plants", 1, none, -1, s.today)}));
        // dee is hidden; eve has no folder in the index.
        s.File("dee/bio.course", Course("Biology", {Row("Hidden", 1, none, -1, s.today)}));
        // A student's index is the place in this list, counting those who give no rows: Bo is 0,
        // the hidden Dee 1, Eve 2, so Cy's row must carry 3. The pair gives Cy's file a colour
        // other than Cy's own 65280, so the result shows which one wins.
        s.Make({{"Bo", "bo", 255}, {"Dee", "dee", 1, false}, {"Eve", "eve", 2}, {"Cy", "cy", 65280}},
               Array({Array({Text("cy/bio.course"), N(16711680)})}));
        s.Gather();
        s.Filter("all");
        s.Redraw(frames);
        rows = ToJson(s.Rows());
        colours = ToJson(Get(s.panel, "assignments_color"));
        // `fieldFiles` starts as json null and becomes an array at the first push_back, so with no
        // rows it would stay null and fail the comparison. The fields exist because of the redraw
        // above.
        for (int r = 0; r < Length(s.Rows()); ++r) fieldFiles.push_back(ToJson(Get(s.Field(r), "course_file")));
    });
    ASSERT_EQ(rows.size(), 2u) << rows.dump();
    EXPECT_EQ(rows[0][1], 0);
    EXPECT_EQ(rows[1][1], 3);
    EXPECT_EQ(rows[0][2], "bio");
    EXPECT_EQ(rows[1][2], "bio");
    EXPECT_EQ(colours, (json{255, 16711680}));  // cy's file is a known pair; bo takes its own colour
    EXPECT_EQ(fieldFiles, (json{"bo/bio.course", "cy/bio.course"}));
}

TEST(AssignmentsData, AFileWithoutSettingsEndsTheGatheringAndBadFilesAreSkipped) {
    SaveArea area;
    json rows;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        const std::string none = Flags({});
        s.File("bo/a.course", "this is no json");
        s.File("bo/b.course", Course("B", {Row("First", 1, none, -1, s.today)}));
        s.File("bo/c.course", json{{"settings", {{"main", {"C"}}}}}.dump());  // no content
        // Content without settings. Cy comes before Dee in the student list, so Dee's complete
        // file shows that nothing is read after this one.
        s.File("cy/d.course", json{{"content", {{"0", Row("Lost", 1, none, -1, s.today)}}}}.dump());
        s.File("dee/e.course", Course("E", {Row("Never read", 1, none, -1, s.today)}));
        s.Make({{"Bo", "bo", 255}, {"Cy", "cy", 255}, {"Dee", "dee", 255}});
        s.Gather();
        rows = ToJson(s.Rows());
    });
    ASSERT_EQ(rows.size(), 1u) << rows.dump();
    EXPECT_EQ(rows[0][5], "First");
}

TEST(AssignmentsData, ARebuildLeavesNoWidgetOrListOfTheOneBefore) {
    SaveArea area;
    int fieldsBefore = -1, widgetsGathered = -1, fieldsAfter = -1, boxesAfter = -1;
    bool oldFieldAlive = true, oldListKept = true;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        const std::string none = Flags({});
        s.File("bo/a.course", Course("A", {Row("One", 1, none, -1, s.today), Row("Two", 1, none, -1, s.today)}));
        s.Make({{"Bo", "bo", 255}});
        auto count = [](int object) { return int(Number(apptest::Builtin("instance_number", {N(object)}))); };
        s.Gather();
        s.Filter("all");
        s.Redraw(frames);
        fieldsBefore = count(kTextLine);
        const ZVRValue oldField = s.Field(1);
        // Slot 11 of a row is its list handle. Row 1's field and row 0's list are remembered here
        // because the rebuild replaces the rows that lead to them.
        const ZVRValue oldList = Element(Element(s.Rows(), 0), 11);
        // A row scrolled away has its widgets asleep; they go all the same.
        apptest::Builtin("instance_deactivate_object", {s.Field(0)});
        apptest::Builtin("instance_deactivate_object", {s.Box(0)});
        s.Gather();
        // Instances that are asleep are left out of instance_number, so without waking them a
        // leftover widget of row 0 would not be counted.
        apptest::Builtin("instance_activate_all");
        widgetsGathered = count(kTextLine) + count(kCheckbox);
        s.Filter("all");
        s.Redraw(frames);
        fieldsAfter = count(kTextLine);
        boxesAfter = count(kCheckbox);
        oldFieldAlive = tovarin::rt::Truthy(apptest::Builtin("instance_exists", {oldField}));
        // A freed list's number may come back for a new row; any other
        // list still living under it was left behind.
        const bool reused = Number(oldList) == Number(Element(Element(s.Rows(), 0), 11)) ||
                            Number(oldList) == Number(Element(Element(s.Rows(), 1), 11));
        // With the number reused, a living list proves nothing, so the flag is false in that case;
        // otherwise the old handle must no longer name a list.
        oldListKept = !reused && tovarin::rt::Truthy(apptest::Builtin("ds_exists", {oldList, N(2)}));
    });
    EXPECT_EQ(fieldsBefore, 2);
    EXPECT_EQ(widgetsGathered, 0);  // the rebuilt rows make theirs when drawn
    EXPECT_EQ(fieldsAfter, 2);
    EXPECT_EQ(boxesAfter, 2);
    EXPECT_FALSE(oldFieldAlive);
    EXPECT_FALSE(oldListKept);
}

// One button per filter, as the view switch makes them.
void MakeFilterButtons(const Scene& s) {
    ZVRValue buttons = Array({});
    for (const char* f : {"all", "not_marked", "marked", "overdue", "needs_marking"}) {
        const ZVRValue b = Create(kButton, "la_9");
        Set(b, "version", Text(f));
        tovarin::rt::SetElement(buttons, Length(buttons), b);
    }
    Set(s.dashboard, "filter_buttons_array", buttons);
}

json Titles(const Scene& s) {
    json out = json::array();
    const ZVRValue buttons = Get(s.dashboard, "filter_buttons_array");
    for (int i = 0; i < Length(buttons); ++i) out.push_back(ToJson(Get(Element(buttons, i), "text")));
    return out;
}

// Reads the filtered array, not the full one, and keeps just slot 5, the title, so the expected
// lists can be written as names.
json Filtered(const Scene& s) {
    json out = json::array();
    const ZVRValue rows = Get(s.panel, "assignments_array_filtered");
    for (int i = 0; i < Length(rows); ++i) out.push_back(ToJson(Element(Element(rows, i), 5)));
    return out;
}

TEST(AssignmentFilter, EachFilterPicksItsRowsAndEveryButtonCountsItsOwn) {
    SaveArea area;
    json titles, empty, emptyTitles, afterMark, titlesAfterMark, refiltered, refreshedTitles;
    std::map<std::string, json> picked;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        // The five rows separate the filters. The first was planned three days ago but is done, so
        // it needs marking and is not overdue; the third is open and a day late, so it is overdue
        // and does not yet need marking.
        const std::string done = Flags({1}), open = Flags({0});
        s.File(
            "bo/a.course",
            Course("A", {Row("done unmarked", 1, done, -1, s.today - 3), Row("done marked", 1, done, 90, s.today - 3),
                         Row("overdue unmarked", 1, open, -1, s.today - 1),
                         Row("open marked", 1, open, 50, s.today + 2), Row("open later", 1, open, -1, s.today + 2)}));
        s.Make({{"Bo", "bo", 255}});
        MakeFilterButtons(s);
        s.Gather();
        s.Filter("");
        empty = Filtered(s);
        emptyTitles = Titles(s);
        // The last name belongs to no filter and must give an empty list; it runs last, so the
        // captions read afterwards show that it does not disturb the counts.
        for (const char* f : {"all", "not_marked", "marked", "overdue", "needs_marking", "bogus"}) {
            s.Filter(f);
            picked[f] = Filtered(s);
        }
        titles = Titles(s);
        // The teacher marks the first row in its grade field: the controller
        // counts the captions again at once, while the list on screen stays
        // until the next press (the row does not vanish under the pointer).
        s.Filter("needs_marking");
        // The redraw makes the grade field that the next lines write to. The one row left by this
        // filter is also the first of the file, so index 0 means the same row either way.
        s.Redraw(frames);
        Set(s.Field(0), "text_actual", Text("75"));
        Set(s.Field(0), "change", B(true));
        frames(1);
        afterMark = Filtered(s);
        titlesAfterMark = Titles(s);
        s.Filter("needs_marking");
        refiltered = Filtered(s);
        refreshedTitles = Titles(s);
    });
    const json all = {"All (5)", "Not marked (3)", "Marked (2)", "Overdue (1)", "Needs Marking (1)"};
    EXPECT_EQ(empty, json::array());
    EXPECT_EQ(emptyTitles, all);
    EXPECT_EQ(titles, all);
    EXPECT_EQ(picked["all"].size(), 5u);
    EXPECT_EQ(picked["not_marked"], (json{"done unmarked", "overdue unmarked", "open later"}));
    EXPECT_EQ(picked["marked"], (json{"done marked", "open marked"}));
    EXPECT_EQ(picked["overdue"], (json{"overdue unmarked"}));
    EXPECT_EQ(picked["needs_marking"], (json{"done unmarked"}));
    EXPECT_EQ(picked["bogus"], json::array());
    EXPECT_EQ(afterMark, (json{"done unmarked"}));
    // Marking one done row moves it between counts: not marked goes from 3 to 2, marked from 2 to
    // 3 and needs marking from 1 to 0, while the overdue row is untouched.
    const json marked = {"All (5)", "Not marked (2)", "Marked (3)", "Overdue (1)", "Needs Marking (0)"};
    EXPECT_EQ(titlesAfterMark, marked);
    EXPECT_EQ(refiltered, json::array());
    EXPECT_EQ(refreshedTitles, marked);
}

TEST(AssignmentFilter, NoStudentsGiveEmptyListsAndZeroCounts) {
    SaveArea area;
    json titles, filtered;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        // With no students there is still a panel and a full row of buttons, so the captions have
        // to be written with zeros, not left blank.
        s.Make({});
        MakeFilterButtons(s);
        s.Gather();
        s.Filter("all");
        titles = Titles(s);
        filtered = Filtered(s);
    });
    EXPECT_EQ(titles, (json{"All (0)", "Not marked (0)", "Marked (0)", "Overdue (0)", "Needs Marking (0)"}));
    EXPECT_EQ(filtered, json::array());
}

}  // namespace
