// The confirmed actions of the course room's questions, with requests
// recorded and answered by the tests: shifting all dates, publishing the
// open course (fields, order, escaping, generator text, the teacher's name
// in a student's account, an unreadable course file), and removing a
// course from the library with every kind of answer the service gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sync/SyncStamp.h"
#include "shared/ServiceDefaults.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/pickers/CourseRoom.h"

namespace {

using namespace pickertest;

constexpr const char* kFonts = R"({"m_height": 20})";
constexpr double kPageEdit = 0, kPageImport = 2;

const std::string kKey = std::string(tovarin::shared::kServiceAccessKey);

// ---- shift ---------------------------------------------------------------------------

struct Shifted {
    std::vector<double> due, pickers;
    double start = 0, end = 0, startPicker = 0, endPicker = 0;
    bool rebuilt = false;
};

Shifted Shift(const std::string& typed) {
    Shifted s;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const CourseRoom r = OpenCourseRoom(frames, kPageEdit);
        const ZVRValue firstPicker = Element(Field(r.editor, "due_date_id"), 0);
        const ZVRValue q = Question("shift_course", "Ok", "Cancel");
        const ZVRValue field = Make(kTextLine);
        SetField(field, "text_actual", Text(typed));
        SetField(q, "shift_amount_id", field);
        UserEvent(q, 1);
        Pointer pointer;
        pointer.ClickOn(Field(q, "button_0"));
        const ZVRValue list = Field(r.editor, "list");
        const ZVRValue pickers = Field(r.editor, "due_date_id");
        for (int i = 0; i < Length(list); ++i) {
            s.due.push_back(Number(Element(Element(list, i), 3)));
            const ZVRValue picker = Element(pickers, i);
            s.pickers.push_back(Truthy(Field(picker, "allow_no_date_value")) ? -1 : FieldNumber(picker, "date"));
        }
        s.start = FieldNumber(r.editor, "course_start");
        s.end = FieldNumber(r.editor, "course_end");
        s.startPicker = FieldNumber(Field(r.tabs, "course_start_id"), "date");
        s.endPicker = FieldNumber(Field(r.tabs, "course_end_id"), "date");
        s.rebuilt = !Alive(firstPicker);
    });
    return s;
}

TEST(ShiftAllDates, DatedItemsTheCourseAndBothPickersMoveByTheTypedDays) {
    struct Case {
        const char* typed;
        double days;
        bool rebuilt;
    } const cases[] = {{"12", 12, true}, {"-5", -5, true}, {"0", 0, true}, {"", 0, false}, {"-", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        double read = 0, write = 0, start = 0, end = 0;
        Harness_Run(kFonts, [&](const HarnessFrames&) {
            read = Day(2026, 3, 10) + c.days;
            write = Day(2026, 3, 20) + c.days;
            start = Day(2026, 3, 1) + c.days;
            end = Day(2026, 3, 31) + c.days;
        });
        const Shifted s = Shift(c.typed);
        EXPECT_EQ(s.due, (std::vector<double>{read, -1, write}));
        EXPECT_EQ(s.pickers, (std::vector<double>{read, -1, write}));
        EXPECT_EQ(s.start, start);
        EXPECT_EQ(s.end, end);
        EXPECT_EQ(s.startPicker, start);
        EXPECT_EQ(s.endPicker, end);
        // "0" rebuilds the rows all the same; nothing typed changes nothing.
        EXPECT_EQ(s.rebuilt, c.rebuilt);
    }
}

// ---- publish -------------------------------------------------------------------------

struct Published {
    std::vector<std::string> bodies, messages;
    std::string courseFile;
};

// Confirms the publish question; `prepare` runs on the room first.
// Runs in a debug run, where damage reports show as messages.
template <typename F>
Published Publish(const SaveArea& area, F prepare) {
    Published p;
    Harness_Run(R"({"m_height": 20, "debug": true})", [&](const HarnessFrames& frames) {
        const CourseRoom r = OpenCourseRoom(frames, kPageEdit);
        SetField(r.publish, "pressed", ZVRValue::Bool(true));
        prepare(r);
        Pointer pointer;
        pointer.ClickOn(Field(Question(""), "button_0"));
        p.bodies = Posted("/php/library.php?");
        p.messages = Harness_Messages();
    });
    p.courseFile = area.Read(std::string(kAccount) + "/" + kCourseId + ".course");
    return p;
}

std::string Escaped(const std::string& text) { return tovarin::sync::SafeForServer(text); }

TEST(Publish, TheSavedCourseGoesWithItsFieldsInOrderAndItsTextsEscaped) {
    SaveArea area;
    const Published p = Publish(area, [](const CourseRoom&) {
        SetField(Controller(), "loaded_assignment_generator", Text("Type 1 & 2 = 100%"));
    });
    ASSERT_EQ(p.bodies.size(), 1u);
    // The editor's save wrote the course file just before it was read.
    ASSERT_NE(p.courseFile.find("Maths & Physics + more"), std::string::npos) << p.courseFile;
    EXPECT_EQ(p.bodies[0],
              "action=upload_course_files&course_id=c1.course&ag_id=c1.ag"
              "&course_name=Maths QwErTy[AND] Physics QwErTy[PLUS] more"
              "&course_description=Forces QwErTy[EQUALS] mass x 100QwErTy[PERCENT]"
              "&account=ann@example.org&course_content=" +
                  Escaped(p.courseFile) + "&ag_content=Type 1 & 2 = 100%&key=" + kKey);
}

TEST(Publish, TheGeneratorTextIsTheHeldOneElseTheAgFilesFirstLineElseEmpty) {
    struct Case {
        const char* name;
        const char* held;
        bool file;
        std::string sent;
    } const cases[] = {
        {"held", "held", true, "held"},
        {"from the file", "", true, "from the file"},
        {"none", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        if (c.file) area.Write(std::string(kAccount) + "/c1.ag", "from the file\nsecond line");
        const Published p = Publish(
            area, [&](const CourseRoom&) { SetField(Controller(), "loaded_assignment_generator", Text(c.held)); });
        ASSERT_EQ(p.bodies.size(), 1u);
        EXPECT_EQ(p.bodies[0].substr(p.bodies[0].find("&ag_content=")), "&ag_content=" + c.sent + "&key=" + kKey);
    }
}

// A teacher working in a student's account publishes under the teacher's
// name; the files are still the open account's.
TEST(Publish, ATeacherInAStudentsAccountSendsTheTeachersName) {
    SaveArea area;
    const Published p = Publish(area, [](const CourseRoom&) {
        SetGlobal("loaded_student_from_teacher", ZVRValue::Bool(true));
        SetGlobal("loaded_teacher_username", Text("teacher@example.org"));
    });
    ASSERT_EQ(p.bodies.size(), 1u);
    EXPECT_NE(p.bodies[0].find("&account=teacher@example.org&course_content={"), std::string::npos) << p.bodies[0];
}

// Without an editor nothing writes the course file: with none on disk the
// publication sends nothing and reports the damage.
TEST(Publish, ACourseFileThatCannotBeOpenedPostsNothingAndIsReported) {
    SaveArea area;
    const Published p = Publish(area, [](const CourseRoom& r) { Call(g_Func_instance_destroy, {r.editor}); });
    EXPECT_TRUE(p.bodies.empty());
    EXPECT_EQ(p.messages, (std::vector<std::string>{"The calendar data is corrupt: failed publish event"}));
}

// ---- remove from the library ---------------------------------------------------------

struct Removal {
    std::vector<std::string> ids, idsAfterReply, bodies;
    bool searchChange = false, disabled = false, inLibrary = true, disabledAfterReply = false,
         inLibraryAfterReply = false;
    double previewList = -1, previewDropdown = -1, statements = -1;
    std::string download = "unset", statementTitle, statementText;
};

// Confirms the remove question for `selected`, then answers the request.
Removal Remove(const std::string& selected, const HarnessReply* reply) {
    Removal o;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const CourseRoom r = OpenCourseRoom(frames, kPageImport);
        SetField(r.viewer, "selection_id_text", Text(selected));
        Pointer pointer;
        pointer.ClickOn(Field(Question(""), "button_0"));
        o.ids = LibraryIds(r.viewer);
        o.bodies = Posted("/php/library.php?");
        // The search is asked for again: still pending, or already run by
        // the table's Step, which then shows the remaining rows.
        const ZVRValue shown = Field(r.viewer, "ds_grid_displayed");
        std::vector<std::string> shownIds;
        for (int row = 0; row < int(Number(Call(g_Func_ds_grid_height, {shown}))); ++row)
            shownIds.push_back(TextOf(Call(g_Func_ds_grid_get, {shown, Num(3), Num(row)})));
        o.searchChange = Truthy(Field(r.search, "change")) || shownIds == LibraryIds(r.viewer);
        o.disabled = Truthy(Field(r.remove, "disabled"));
        o.inLibrary = Truthy(Field(Controller(), "is_in_library"));
        o.previewList = FieldNumber(r.preview, "list");
        o.previewDropdown = FieldNumber(r.preview, "dropdown");
        o.download = TextOf(Field(r.preview, "library_download"));
        if (!reply) return;
        for (const HarnessRequest& request : Harness_Requests())
            if (request.url.find("/php/library.php?") != std::string::npos) Harness_Answer(request.id, *reply);
        frames(1);
        o.idsAfterReply = LibraryIds(r.viewer);
        o.disabledAfterReply = Truthy(Field(r.remove, "disabled"));
        o.inLibraryAfterReply = Truthy(Field(Controller(), "is_in_library"));
        o.statements = Count(kStatement);
        if (o.statements > 0) {
            const ZVRValue s = Call(g_Func_instance_find, {Num(kStatement), Num(0)});
            o.statementTitle = TextOf(Field(s, "title"));
            o.statementText = TextOf(Field(s, "text"));
        }
    });
    return o;
}

TEST(RemoveFromLibrary, TheRowGoesThePreviewEmptiesTheButtonGreysAndTheRemovalIsPosted) {
    const Removal o = Remove("c1.course", nullptr);
    EXPECT_EQ(o.ids, (std::vector<std::string>{"a.course", "b.course"}));
    EXPECT_TRUE(o.searchChange);
    EXPECT_EQ(o.previewList, 0);
    EXPECT_EQ(o.previewDropdown, 0);
    EXPECT_EQ(o.download, "");
    EXPECT_TRUE(o.disabled);
    EXPECT_EQ(o.bodies, (std::vector<std::string>{"action=delete_course&course_id=c1.course&key=" + kKey}));
    // The open course's own publication: it is no longer in the library.
    EXPECT_FALSE(o.inLibrary);
}

TEST(RemoveFromLibrary, AnotherCoursesEntryLeavesTheOpenCourseInTheLibrary) {
    const Removal o = Remove("a.course", nullptr);
    EXPECT_EQ(o.ids, (std::vector<std::string>{"c1.course", "b.course"}));
    EXPECT_TRUE(o.inLibrary);
}

// Done when the course is out of the library ("DELETED", said once, or
// "NOTFOUND": it was not there, said by nothing); anything else puts back
// the row, the flag and the button and says so.
TEST(RemoveFromLibrary, ARefusedOrFailedRemovalIsPutBackAndReported) {
    struct Case {
        const char* name;
        HarnessReply reply;
        bool undone;
        const char* said;  // the statement's text on success, none when null
    } const cases[] = {
        {"deleted", {200, 0, "LIBRARY:DELETED"}, false, "The course has been successfully deleted."},
        {"not found", {200, 0, "LIBRARY:NOTFOUND"}, false, nullptr},
        {"denied", {200, 0, "LIBRARY:DENIED"}, true, nullptr},
        {"busy", {503, 0, "ERROR:BUSY"}, true, nullptr},
        {"failed", {0, -1, ""}, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Removal o = Remove("c1.course", &c.reply);
        if (c.undone) {
            EXPECT_EQ(o.idsAfterReply, (std::vector<std::string>{"a.course", "c1.course", "b.course"}));
            EXPECT_TRUE(o.inLibraryAfterReply);
            EXPECT_FALSE(o.disabledAfterReply);
            EXPECT_EQ(o.statements, 1);
            EXPECT_EQ(o.statementTitle, "Delete from library");
            EXPECT_EQ(o.statementText, "The course could not be removed from the library. Please try again later.");
        } else {
            EXPECT_EQ(o.idsAfterReply, (std::vector<std::string>{"a.course", "b.course"}));
            EXPECT_FALSE(o.inLibraryAfterReply);
            EXPECT_TRUE(o.disabledAfterReply);
            EXPECT_EQ(o.statements, c.said ? 1 : 0);
            if (c.said) {
                EXPECT_EQ(o.statementTitle, "Delete from library");
                EXPECT_EQ(o.statementText, c.said);
            }
        }
    }
}

// The statement made by the reply's event is drawn once at its starting
// height; its height is fitted at the next step.
TEST(RemoveFromLibrary, TheRefusalsStatementIsDrawnOnceBeforeItsHeightIsFitted) {
    std::vector<double> heights, surfaceHeights;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const CourseRoom r = OpenCourseRoom(frames, kPageImport);
        Pointer pointer;
        pointer.ClickOn(Field(Question(""), "button_0"));
        for (const HarnessRequest& request : Harness_Requests())
            if (request.url.find("/php/library.php?") != std::string::npos)
                Harness_Answer(request.id, {200, 0, "LIBRARY:DENIED"});
        for (int i = 0; i < 3; ++i) {
            frames(1);
            const ZVRValue s = Call(g_Func_instance_find, {Num(kStatement), Num(0)});
            heights.push_back(FieldNumber(s, "h"));
            surfaceHeights.push_back(Number(Call(g_Func_surface_get_height, {Field(s, "surface")})));
        }
    });
    const double start = 20 * 5 + 26 * 2 + 15;
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_EQ(heights[0], start);
    EXPECT_EQ(surfaceHeights[0], start);  // drawn in the frame it was made
    EXPECT_LT(heights[1], start);         // two lines of text need less
    EXPECT_EQ(surfaceHeights[2], heights[1]);
}

}  // namespace
