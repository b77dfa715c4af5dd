// Importing the previewed course in a running Tovarin: the rows the import
// writes into the editing copy (one undone progress entry per task), the
// name, description and generator text, the download counted at the
// library, the Edit page afterwards, and the question over existing rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/ServiceSettings.h"
#include "tests/app/courseevents/LibraryScene.h"

namespace {

using namespace librarytest;

constexpr double kEventStep = 3;

struct Imported {
    std::vector<std::vector<std::string>> rows;  // each value as text
    std::vector<std::vector<bool>> progress;
    std::vector<std::string> tasks0, tasks1, bodies;
    std::string name, description, generator, key;
    double page = -1, questions = -1;
    std::vector<std::string> userEvents;
    bool fromTemporary = false;
    std::vector<double> dropdown;
};

std::string AsText(const ZVRValue& v) {
    return KIND_OF(&v) == KIND_STRING ? "\"" + TextOf(v) + "\"" : TextOf(Builtin("string", {v}));
}

// The course room on the Import page with the editing copy's rows, the
// preview loaded with `download` (picked as "k7.course"), then Import.
// `answer` answers a question: 0 none, 1 "Yes", 2 "No".
// With `raw`, the page build the import asks for (the tabs' user event 1)
// is recorded instead of run, so the rows are read as the import wrote them.
Imported Import(const ZVRValue& (*rows)(), const std::string& generatorPart, int answer, bool raw = false) {
    Imported o;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, rows());
        const ZVRValue tabs = First(kViewPicker);
        Put(tabs, "selection_was", Field(tabs, "selection"));
        Put(tabs, "selection", Num(2));
        UserEvent(tabs, 1);
        frames(1);
        Put(Controller(), "course_content", rows());
        Put(Controller(), "course_name", Text("Mine"));
        Put(Controller(), "loaded_assignment_generator", Text("MY-GEN"));
        Put(Controller(), "load_course_from_temporary", Bool(false));
        const ZVRValue preview = First(kCoursePreview);
        const std::string tasks = TextOf(ListText({Text("Read it"), Text("Sum up")}));
        Put(preview, "library_download",
            Text(CourseFile("Lib QwErTy[AND] course", "All QwErTy[PLUS] more",
                            {StoredRow("Read", "Pages", "30", 46010, "2", tasks),
                             StoredRow("Quiz", "", 15, -1, 0, TextOf(Global("blank_ds_list_string")))}) +
                 kSeparator + generatorPart));
        UserEvent(preview, 0);
        Put(preview, "course_server_name_for_increment", Text("k7.course"));
        Put(Field(tabs, "import_button_id"), "pressed", Bool(true));
        if (raw) {
            apptest::BuiltinSpy build("event_user");
            Call(g_Func_event_perform, {Num(kEventStep), Num(0)}, InstanceOf(tabs));
            o.userEvents = build.Calls();
        } else {
            frames(1);
        }
        o.questions = Count(kQuestion);
        if (answer != 0 && o.questions > 0) {
            const ZVRValue q = First(kQuestion);
            if (answer == 1) Put(Field(q, "button_0"), "pressed", Bool(true));
            UserEvent(q, 0);
            frames(1);
        }
        const ZVRValue content = Field(Controller(), "course_content");
        for (int i = 0; i < Length(content); ++i) {
            const ZVRValue row = Element(content, i);
            std::vector<std::string> values;
            for (int k = 0; k < Length(row); ++k) values.push_back(AsText(Element(row, k)));
            o.rows.push_back(values);
            o.progress.push_back(Flags(Element(row, 5)));
            (i == 0 ? o.tasks0 : o.tasks1) = Names(Element(row, 10));
        }
        const ZVRValue dropdown = Field(Controller(), "dropdown");
        for (int i = 0; i < Length(dropdown); ++i) o.dropdown.push_back(Number(Element(dropdown, i)));
        o.name = TextOf(Field(Controller(), "course_name"));
        o.description = TextOf(Field(Controller(), "course_description"));
        o.generator = TextOf(Field(Controller(), "loaded_assignment_generator"));
        o.fromTemporary = Truthy(Field(Controller(), "load_course_from_temporary"));
        o.page = FieldNumber(tabs, "selection");
        o.key = tovarin::core::ServiceAccessKey();
        for (const HarnessRequest& r : Harness_Requests())
            if (r.body.rfind("action=library_increment", 0) == 0) o.bodies.push_back(r.body);
    });
    return o;
}

const ZVRValue& NoRows() {
    static ZVRValue none;
    none = Rows({});
    return none;
}
const ZVRValue& TwoRows() {
    static ZVRValue two;
    two = Rows({Row("A"), Row("B")});
    return two;
}

TEST(ImportCourse, WritesThePreviewedRowsAndCountsTheDownload) {
    const Imported o = Import(NoRows, "GEN", 0, true);
    EXPECT_EQ(o.questions, 0);
    EXPECT_EQ(o.userEvents, std::vector<std::string>{"1"});
    ASSERT_EQ(o.rows.size(), 2u);
    // Name, description, minutes as a number, no due date, the mark weight
    // as a number, progress, not completed, no grade, the tasks, 0 0 0.
    const std::vector<std::string> row0 = o.rows[0];
    ASSERT_EQ(row0.size(), 14u);
    EXPECT_EQ(std::vector<std::string>(row0.begin(), row0.begin() + 5),
              (std::vector<std::string>{"\"Read\"", "\"Pages\"", "30", "-1", "2"}));
    EXPECT_EQ(std::vector<std::string>(row0.begin() + 6, row0.begin() + 10),
              (std::vector<std::string>{"-1", "0", "\"\"", "-1"}));
    EXPECT_EQ(std::vector<std::string>(row0.begin() + 11, row0.end()), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(o.tasks0, (std::vector<std::string>{"Read it", "Sum up"}));
    // One undone entry per task: the two lists keep one length.
    EXPECT_EQ(o.progress[0], (std::vector<bool>{false, false}));
    EXPECT_EQ(o.progress[1], std::vector<bool>{});
    EXPECT_EQ(o.tasks1, std::vector<std::string>{});
    EXPECT_EQ(o.rows[1][2], "15");
    EXPECT_EQ(o.rows[1][4], "0");
    EXPECT_EQ(o.dropdown, (std::vector<double>{0, 0}));
    EXPECT_EQ(o.name, "Lib & course");
    EXPECT_EQ(o.description, "All + more");
    EXPECT_EQ(o.generator, "GEN");
    EXPECT_TRUE(o.fromTemporary);
    EXPECT_EQ(o.page, 0);
    EXPECT_EQ(o.bodies, std::vector<std::string>{"action=library_increment&course_id=k7.course&key=" + o.key});
}

TEST(ImportCourse, AnEmptyGeneratorKeepsTheEditedCourses) {
    const Imported o = Import(NoRows, "", 0);
    EXPECT_EQ(o.rows.size(), 2u);
    EXPECT_EQ(o.generator, "MY-GEN");
}

TEST(ImportCourse, OverRowsItAsksFirstAndNoChangesNothing) {
    const Imported no = Import(TwoRows, "GEN", 2);
    EXPECT_EQ(no.questions, 1);
    ASSERT_EQ(no.rows.size(), 2u);
    EXPECT_EQ(no.rows[0][0], "\"A\"");
    EXPECT_EQ(no.name, "Mine");
    EXPECT_EQ(no.generator, "MY-GEN");
    EXPECT_FALSE(no.fromTemporary);
    EXPECT_EQ(no.page, 2);
    EXPECT_TRUE(no.bodies.empty());

    const Imported yes = Import(TwoRows, "GEN", 1);
    ASSERT_EQ(yes.rows.size(), 2u);
    EXPECT_EQ(yes.rows[0][0], "\"Read\"");
    EXPECT_EQ(yes.name, "Lib & course");
    EXPECT_EQ(yes.page, 0);
    EXPECT_EQ(yes.bodies.size(), 1u);
}

}  // namespace
