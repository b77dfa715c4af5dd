// The course library's main road against the real web service
// (tovarin-server on 127.0.0.1, a port of its own): three courses published
// by two accounts fill the Import page's table; picking rows downloads them
// into the preview and follows the delete button to the owner; importing
// counts a download; a course removed meanwhile leaves the preview as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/ServiceSettings.h"
#include "app/sync/SyncStamp.h"
#include "tests/app/courseevents/LibraryScene.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/server/ServerProcess.h"

namespace {

using namespace librarytest;
using tovarin::testing::ServerProcess;

constexpr const char* kLive = R"({"http": "live", "m_height": 16, "tz": "UTC0"})";
constexpr const char* kOther = "bo@school.org";
// Each id ends in ".course", the seven characters GeneratorId cuts off.
const std::string kAlgebra = "46023.1.course", kChemistry = "46023.2.course", kBiology = "46023.3.course";

// The cut is by length alone, so the id has to end in ".course": "46023.1.course" has 14
// characters, the first 7 stay, and the result is "46023.1.ag".
std::string GeneratorId(const std::string& id) { return id.substr(0, id.size() - 7) + ".ag"; }

// The form body is put together by hand and only the content is escaped here. A name with an
// ampersand must therefore come in already written as QwErTy[AND], or the server would read the
// rest of it as another field.
void Publish(ServerProcess& server, const std::string& id, const std::string& name, const std::string& owner,
             const std::string& content, const std::string& generator) {
    const std::string body = "action=upload_course_files&course_id=" + id + "&ag_id=" + GeneratorId(id) +
                             "&course_name=" + name + "&course_description=About " + name + "&account=" + owner +
                             "&course_content=" + tovarin::sync::SafeForServer(content) + "&ag_content=" + generator +
                             "&key=" + tovarin::testing::accessKey();
    // A failed ASSERT leaves only this helper; the test itself runs on, so the id is printed to
    // tell which course is absent from the later lists.
    ASSERT_EQ(server.post("/php/library.php?", body), "LIBRARY:ADDED_TO") << id;
}

// A real click (press and release) at a room point.
void ClickAt(const HarnessFrames& frames, double x, double y) {
    const std::string at = "[" + std::to_string(x) + ", " + std::to_string(y) + "]";
    // The pointer gets a step in place before the press, and press and release fall in different
    // steps, so the application meets each change on its own.
    Harness_Act(R"([{"pointer": )" + at + R"(}, {"steps": 1}, {"button_down": "left"}, {"steps": 1},
                   {"button_up": "left"}, {"steps": 1}])");
    frames(1);
}

// Clicks the table's row r (shown order).
void PickRow(const HarnessFrames& frames, const ZVRValue& table, int r) {
    // The point is the middle of the row, 10 into the first column, moved by the scroll offset.
    // The row must exist: with no scroll, the -1 that RowOf gives for an absent id would land half
    // a line above the table's top, on the header.
    ClickAt(frames, FieldNumber(table, "x") + 10,
            FieldNumber(table, "y") + FieldNumber(table, "draw_y_offset") + kLine * r + kLine / 2);
}

// Runs frames until a reply with the prefix is read after the first `from`
// replies (the recorder's own wait skips a text it has returned before).
std::string WaitAfter(const pickertest::ReplyRecorder& replies, const HarnessFrames& frames, size_t from,
                      const std::string& prefix) {
    // Up to 200 rounds with 15 ms of sleep each, so at least three seconds pass before the empty
    // string reports that no such reply came. The replies are looked through before the first
    // frame, so one that is already there counts.
    for (int i = 0; i < 200; ++i) {
        for (size_t k = from; k < replies.Seen().size(); ++k)
            if (replies.Seen()[k].rfind(prefix, 0) == 0) return replies.Seen()[k];
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    return "";
}

// Column 3 of the shown grid holds the course id, next to the three titled columns. Rows are
// looked up by id before each click because the table orders them itself; -1 means the id is not
// shown.
int RowOf(const ZVRValue& table, const std::string& id) {
    const std::vector<std::string> ids = Shown(table, 3);
    for (size_t r = 0; r < ids.size(); ++r)
        if (ids[r] == id) return int(r);
    return -1;
}

// An absent course gives -1. If it were absent both before and after the import, the final check
// would compare -1 with 0 and still fail.
double DownloadsOf(const ZVRValue& table, const std::string& id) {
    const int r = RowOf(table, id);
    return r < 0 ? -1 : Number(Builtin("ds_grid_get", {Field(table, "ds_grid_displayed"), Num(1), Num(r)}));
}

// The run only collects values and most checks follow it. An ASSERT inside the lambda leaves the
// lambda, not the test, so the checks below it still run on whatever was collected by then.
TEST(LibraryLive, BrowsePickPreviewImportAndARemovedCourse) {
    ServerProcess server;
    // QwErTy[AND] and QwErTy[PLUS] are the escaped forms of & and +; the table and the preview are
    // expected to show "Algebra & Geometry" and "Lines + shapes".
    Publish(server, kAlgebra, "Algebra QwErTy[AND] Geometry", kAccount,
            CourseFile("Algebra QwErTy[AND] Geometry", "Lines QwErTy[PLUS] shapes",
                       {StoredRow("Lines", "Draw them", "30", 46001, 2, ""), StoredRow("Angles", "", 45, -1, 0, "")}),
            "GEN-A");
    Publish(server, kChemistry, "Chemistry", kOther,
            CourseFile("Chemistry", "Atoms", {StoredRow("Atoms", "", 20, -1, 1, "")}), "");
    Publish(server, kBiology, "biology", kAccount,
            CourseFile("biology", "Cells", {StoredRow("Cells", "", 10, -1, 0, "")}), "GEN-B");
    pickertest::LiveArea area(server);

    std::vector<std::string> names, uploaders, pickBodies;
    std::string key, downloadReply, previewName, previewDescription, previewGenerator, incrementReply, notFound;
    std::vector<std::string> previewRows, previewAfterNotFound, importedNames;
    // The starting values are the opposite of what is expected, or out of range, so a run that
    // stops early cannot pass by default.
    bool otherDisabled = false, ownDisabled = true;
    double downloadsBefore = -1, downloadsAfter = -1, pageAfterImport = -1;
    std::vector<std::string> incrementBodies;
    std::string importedName, importedGenerator;
    Harness_Run(kLive, [&](const HarnessFrames& frames) {
        // Both recorders exist before the room is entered, so the first list reply is among those
        // recorded.
        PostRecorder posts;
        pickertest::ReplyRecorder replies;
        key = tovarin::core::ServiceAccessKey();
        SignInAnn();
        // The flag has to be set before the room is entered, as it makes the course room open on
        // the Import page. The open course has no rows, so rows found after the import can only
        // come from the library.
        Put(Controller(), "new_course", Bool(true));
        MakeOpenCourse(Rows({}), 46000, 46030);
        Builtin("room_goto", {Num(kRoomCourseEditor)});
        frames(2);
        ASSERT_NE(replies.WaitFor(frames, "LIBRARY:CONTENTS:"), "");
        frames(2);
        const ZVRValue table = First(kDataViewer), preview = First(kCoursePreview), tabs = First(kViewPicker);
        names = Shown(table, 0);
        uploaders = Shown(table, 2);
        // Read before any pick or import, as the base for the count at the end.
        downloadsBefore = DownloadsOf(table, kAlgebra);

        // Another account's course: downloaded, the delete button disabled.
        posts.Clear();
        // The posts were cleared just before, so the bodies read next belong to this pick alone.
        PickRow(frames, table, RowOf(table, kChemistry));
        pickBodies = posts.Bodies("/php/library.php?");
        ASSERT_NE(replies.WaitFor(frames, "LIBRARY:DOWNLOAD:"), "");
        otherDisabled = Truthy(Field(Field(tabs, "delete_button_id"), "disabled"));

        // The signed-in account's own course.
        PickRow(frames, table, RowOf(table, kAlgebra));
        // WaitFor passes over a text it has already returned, so this is Algebra's reply and not
        // Chemistry's again.
        downloadReply = replies.WaitFor(frames, "LIBRARY:DOWNLOAD:");
        frames(1);
        ownDisabled = Truthy(Field(Field(tabs, "delete_button_id"), "disabled"));
        previewRows = PreviewNames(preview);
        previewName = TextOf(Field(preview, "course_name"));
        previewDescription = TextOf(Field(preview, "course_description"));
        previewGenerator = TextOf(Field(preview, "loaded_assignment_generator"));

        // Import: counted at the library, the Edit page shows the rows.
        posts.Clear();
        Put(Field(tabs, "import_button_id"), "pressed", Bool(true));
        frames(1);
        // The increment is posted in the frame that handles the pressed button; its reply needs
        // the wait that follows.
        incrementBodies = posts.Bodies("/php/library.php?");
        incrementReply = replies.WaitFor(frames, "LIBRARY:INCREMENTED");
        pageAfterImport = FieldNumber(tabs, "selection");
        const ZVRValue content = Field(Controller(), "course_content");
        for (int i = 0; i < Length(content); ++i) importedNames.push_back(TextOf(Element(Element(content, i), 0)));
        importedName = TextOf(Field(Controller(), "course_name"));
        importedGenerator = TextOf(Field(Controller(), "loaded_assignment_generator"));

        // Back on the Import page, the list shows the download.
        Put(tabs, "selection_was", Field(tabs, "selection"));
        Put(tabs, "selection", Num(2));
        UserEvent(tabs, 1);
        frames(1);
        // The import raised Algebra's count, so this list differs in text from the first one and
        // WaitFor can return it.
        ASSERT_NE(replies.WaitFor(frames, "LIBRARY:CONTENTS:"), "");
        frames(2);
        const ZVRValue again = First(kDataViewer), preview2 = First(kCoursePreview);
        downloadsAfter = DownloadsOf(again, kAlgebra);

        // A course removed after the list came: the preview keeps its course.
        const size_t seen = replies.Seen().size();
        PickRow(frames, again, RowOf(again, kChemistry));
        ASSERT_NE(WaitAfter(replies, frames, seen, "LIBRARY:DOWNLOAD:"), "");
        frames(1);
        // The course is deleted straight at the server, so the page still holds the old list and
        // RowOf still finds a biology row to click.
        EXPECT_EQ(server.postFields("/php/library.php?", {{"action", "delete_course"}, {"course_id", kBiology}}),
                  "LIBRARY:DELETED");
        PickRow(frames, again, RowOf(again, kBiology));
        notFound = replies.WaitFor(frames, "LIBRARY:NOTFOUND");
        frames(1);
        previewAfterNotFound = PreviewNames(preview2);
    });
    // Capitals sort before small letters, which puts "biology" after "Chemistry".
    EXPECT_EQ(names, (std::vector<std::string>{"Algebra & Geometry", "Chemistry", "biology"}));
    EXPECT_EQ(uploaders, (std::vector<std::string>{"ann", "bo", "ann"}));
    ASSERT_EQ(pickBodies.size(), 1u);
    // The generator's id is derived from the course's: 46023.2.course asks for 46023.2.ag as well.
    EXPECT_EQ(pickBodies[0], "action=download_course_files_content&course_id=" + kChemistry +
                                 "&generate_id=" + GeneratorId(kChemistry) + "&key=" + key);
    EXPECT_TRUE(otherDisabled);
    EXPECT_FALSE(ownDisabled);
    EXPECT_EQ(downloadReply.rfind("LIBRARY:DOWNLOAD:", 0), 0u);
    EXPECT_EQ(previewRows, (std::vector<std::string>{"Lines", "Angles"}));
    EXPECT_EQ(previewName, "Algebra & Geometry");
    EXPECT_EQ(previewDescription, "Lines + shapes");
    EXPECT_EQ(previewGenerator, "GEN-A");

    EXPECT_EQ(incrementBodies,
              std::vector<std::string>{"action=library_increment&course_id=" + kAlgebra + "&key=" + key});
    EXPECT_EQ(incrementReply, "LIBRARY:INCREMENTED");
    EXPECT_EQ(pageAfterImport, 0);
    EXPECT_EQ(importedNames, (std::vector<std::string>{"Lines", "Angles"}));
    EXPECT_EQ(importedName, "Algebra & Geometry");
    EXPECT_EQ(importedGenerator, "GEN-A");
    // Algebra was picked once and imported once since the first reading. Exactly one more shows
    // that the import counts and the pick does not.
    EXPECT_EQ(downloadsAfter, downloadsBefore + 1);

    EXPECT_EQ(notFound, "LIBRARY:NOTFOUND");
    // "Atoms" is Chemistry's only row, so the failed pick neither emptied the preview nor put
    // biology's "Cells" there.
    EXPECT_EQ(previewAfterNotFound, (std::vector<std::string>{"Atoms"}));
}

}  // namespace
