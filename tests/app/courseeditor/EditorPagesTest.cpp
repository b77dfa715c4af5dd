// The course room's pages as the view tabs build and tear them down: what
// each page makes and how, what a switch destroys at once and what one step
// later, what survives a switch, and the library request of the Import page.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/ServiceSettings.h"
#include "runtime/platform/services/UserDefaults.h"
#include "tests/app/courseeditor/EditorScene.h"
#include "tests/app/harness/LoopbackService.h"
#include "tests/app/harness/ReplyWatch.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace editortest;
using nlohmann::json;

constexpr int kGenerator = 3, kGeneratorPreview = 2, kCoursePreview = 19, kDataViewer = 22, kInfo = 44, kStudent = 62,
              kScrollable = 63, kSmartText = 60;

// The widget fields of the Edit page other than the two list buttons.
const std::vector<const char*> kEditFields = {"add_item_button_id",
                                              "course_description_id",
                                              "publish_button_id",
                                              "course_name_id",
                                              "toggle_schedule_automatic_id",
                                              "toggle_schedule_manual_id",
                                              "course_start_id",
                                              "course_end_id",
                                              "course_shift_button_id",
                                              "course_assignments_per_day_id",
                                              "course_change_past_id",
                                              "course_delete_button_id",
                                              "course_weekdays_id",
                                              "back_on_track_id"};

// Whether an instance is still there, asleep or not (it is woken to be seen).
bool Alive(const ZVRValue& id) {
    if (!InstanceOf(id)) return false;
    Builtin("instance_activate_object", {id});
    return Truthy(Builtin("instance_exists", {id}));
}

void SwitchTo(const ZVRValue& tabs, int page) {
    Put(tabs, "selection_was", Field(tabs, "selection"));
    Put(tabs, "selection", Num(page));
    UserEvent(tabs, 1);
}

TEST(EditorPages, TheFirstBuildTearsNothingDownAndANewCourseOpensOnImport) {
    double selection = -1, viewers = -1, previews = -1, editors = -1, alarm = 0;
    std::vector<HarnessRequest> requests;
    std::string address, key;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignInAnn();
        Put(Controller(), "new_course", Bool(true));
        MakeOpenCourse(Rows({}), 46000, 46030);
        Builtin("room_goto", {Num(kRoomCourseEditor)});
        frames(2);
        const ZVRValue tabs = First(kViewPicker);
        selection = FieldNumber(tabs, "selection");
        viewers = Count(kDataViewer);
        previews = Count(kCoursePreview);
        editors = Count(kCourseEditor);
        alarm = Alarm(InstanceOf(tabs), 0);
        address = tovarin::core::ServiceAddress();
        key = tovarin::core::ServiceAccessKey();
        for (const HarnessRequest& r : Harness_Requests())
            if (r.url.find("library") != std::string::npos) requests.push_back(r);
    });
    EXPECT_EQ(selection, 2);
    EXPECT_EQ(viewers, 1);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(editors, 0) << "the Import page makes no editor";
    EXPECT_LT(alarm, 0) << "nothing was left, so no editor is due to go";
    EXPECT_FALSE(key.empty());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, "post");
    EXPECT_EQ(requests[0].url, address + "/php/library.php?");
    EXPECT_EQ(requests[0].body, "action=get_library&key=" + key);
}

// Leaving the Edit page: its widgets go at once, asleep ones too (the
// advanced schedule puts the date controls to sleep), the editor one step
// later, after it has kept its working copy as the scratch copy.
TEST(EditorPages, LeavingEditDestroysItsWidgetsAtOnceAndTheEditorOneStepLater) {
    std::vector<std::string> leftAtOnce;
    bool listButtonsGone = false, editorThereAtOnce = false, editorGoneLater = false, scratch = false;
    std::string scratchName;
    double asleepBefore = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue course = EnterCourseRoom(frames, Rows({Row("A"), Row("B")}));
        (void)course;
        const ZVRValue tabs = First(kViewPicker);
        const ZVRValue editor = Field(tabs, "course_editor_id");
        Put(editor, "schedule_type", Text("advanced"));
        UserEvent(tabs, 2);
        asleepBefore = !Truthy(Builtin("instance_exists", {Field(tabs, "course_start_id")}));
        // An unsaved edit of the working copy.
        Put(Widget(editor, "title_id", 1), "text_actual", Text("B edited"));
        std::vector<ZVRValue> ids;
        for (const char* f : kEditFields) ids.push_back(Field(tabs, f));
        const ZVRValue expand = Field(tabs, "expand_all_button_id"), collapse = Field(tabs, "collapse_all_button_id");
        SwitchTo(tabs, 1);
        editorThereAtOnce = Truthy(Builtin("instance_exists", {editor}));
        for (size_t i = 0; i < ids.size(); ++i)
            if (Alive(ids[i])) leftAtOnce.push_back(kEditFields[i]);
        listButtonsGone = !Alive(expand) && !Alive(collapse);
        frames(2);
        editorGoneLater = Count(kCourseEditor) == 0;
        scratch = Truthy(Field(Controller(), "load_course_from_temporary"));
        scratchName = TextOf(Element(Element(Field(Controller(), "course_content"), 1), 0));
    });
    EXPECT_TRUE(asleepBefore);
    EXPECT_EQ(leftAtOnce, std::vector<std::string>{});
    EXPECT_TRUE(listButtonsGone);
    EXPECT_TRUE(editorThereAtOnce);
    EXPECT_TRUE(editorGoneLater);
    EXPECT_TRUE(scratch);
    EXPECT_EQ(scratchName, "B edited");
}

// The generator's types are kept as text on the controller while the
// Import page is shown, and the next Generate page shows them again.
TEST(EditorPages, GenerateToImportAndBackKeepsUnsavedTypes) {
    std::string typeAfter;
    double generatorsOnImport = -1, chipsOnImport = -1, countStart = 0, countMin = 0, countMax = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({Row("A")}));
        const ZVRValue tabs = First(kViewPicker);
        SwitchTo(tabs, 1);
        frames(2);
        const ZVRValue count = Field(tabs, "assignment_count_id");
        countStart = FieldNumber(count, "number");
        countMin = FieldNumber(count, "number_min");
        countMax = FieldNumber(count, "number_max");
        ZVRValue types = Field(Field(tabs, "assignment_generator_id"), "list_data");
        ZVRValue first = Element(types, 0);
        SetElement(first, 0, Text("Lab"));
        SetElement(types, 0, first);
        Put(Field(tabs, "assignment_generator_id"), "list_data", types);
        Make(kSmartText);
        SwitchTo(tabs, 2);
        frames(1);
        generatorsOnImport = Count(kGenerator) + Count(kGeneratorPreview);
        chipsOnImport = Count(kSmartText);
        SwitchTo(tabs, 1);
        frames(1);
        typeAfter = TextOf(Element(Element(Field(Field(tabs, "assignment_generator_id"), "list_data"), 0), 0));
    });
    EXPECT_EQ(countStart, 20);
    EXPECT_EQ(countMin, 1);
    EXPECT_EQ(countMax, 1000);
    EXPECT_EQ(generatorsOnImport, 0);
    EXPECT_EQ(chipsOnImport, 0);
    EXPECT_EQ(typeAfter, "Lab");
}

// With the user's course word "Unit": the Edit and Generate buttons keep
// it as it is, the Import buttons lower it.
TEST(EditorPages, TheCourseWordAndTheEditPagesStartingValues) {
    std::vector<std::string> texts;
    std::vector<double> ranges;
    std::vector<bool> ticked;
    bool pastTicked = true, importRemoveDisabled = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SetGlobal("terminology_course", Text("Unit"));
        const ZVRValue course = MakeOpenCourse(Rows({Row("A")}), 46000, 46030);
        SignInAnn();
        // Tuesday and Saturday are days without course work.
        Put(course, "course_weekdays",
            Array({Bool(false), Bool(false), Bool(true), Bool(false), Bool(false), Bool(false), Bool(true)}));
        Put(course, "course_assignments_per_day", Num(3));
        Put(course, "days_to_get_back_on_track", Num(4));
        Builtin("room_goto", {Num(kRoomCourseEditor)});
        frames(2);
        const ZVRValue tabs = First(kViewPicker);
        // An earlier visit ticked "Allow changes…"; a new build starts unticked.
        Put(Field(tabs, "course_change_past_id"), "value", Bool(true));
        SwitchTo(tabs, 2);
        SwitchTo(tabs, 0);
        const ZVRValue boxes = Field(Field(tabs, "course_weekdays_id"), "boxes");
        for (int i = 0; i < Length(boxes); ++i) ticked.push_back(Truthy(Element(Element(boxes, i), 0)));
        pastTicked = Truthy(Field(Field(tabs, "course_change_past_id"), "value"));
        for (const char* f : {"course_assignments_per_day_id", "back_on_track_id"})
            for (const char* v : {"number", "number_min", "number_max"})
                ranges.push_back(FieldNumber(Field(tabs, f), v));
        texts.push_back(TextOf(Field(Field(tabs, "publish_button_id"), "text")));
        texts.push_back(TextOf(Field(Field(tabs, "course_delete_button_id"), "text")));
        SwitchTo(tabs, 1);
        texts.push_back(TextOf(Field(Field(tabs, "assignment_generate_id"), "text")));
        SwitchTo(tabs, 2);
        texts.push_back(TextOf(Field(Field(tabs, "import_button_id"), "text")));
        texts.push_back(TextOf(Field(Field(tabs, "delete_button_id"), "text")));
        importRemoveDisabled = Truthy(Field(Field(tabs, "delete_button_id"), "disabled"));
    });
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Publish unit", "Delete Unit", "Generate Unit", "Import unit", "Delete unit"}));
    EXPECT_EQ(ranges, (std::vector<double>{3, 1, 10, 4, 0, 100}));
    EXPECT_EQ(ticked, (std::vector<bool>{true, true, false, true, true, true, false}));
    EXPECT_FALSE(pastTicked);
    EXPECT_TRUE(importRemoveDisabled);
}

// The Import page's request against the real web service on a free local
// port: the reply is the library's contents, a JSON object with a list.
TEST(EditorPages, TheLibraryRequestIsAnsweredWithTheLibrarysContents) {
    apptest::LoopbackService service("");
    ASSERT_FALSE(service.Address().empty());
    SaveArea area;
    area.Write("UserDefaults.ini", "service_address=" + service.Address() + "\n");
    UserDefaults_Reset();
    std::string reply;
    Harness_Run(R"({"http": "live", "m_height": 16})", [&](const HarnessFrames& frames) {
        SignInAnn();
        MakeOpenCourse(Rows({}), 46000, 46030);
        Builtin("room_goto", {Num(kRoomCourseEditor)});
        frames(2);
        const ZVRValue tabs = First(kViewPicker);
        SwitchTo(tabs, 2);
        // The reply comes back as an asynchronous event of a later step.
        apptest::ReplyWatch watch;
        for (int i = 0; i < 300 && reply.empty(); ++i) {
            frames(1);
            reply = watch.First("LIBRARY:CONTENTS:");  // (the window's status request is answered too)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    UserDefaults_Reset();
    ASSERT_EQ(reply.rfind("LIBRARY:CONTENTS:{", 0), 0u) << reply;
    const json contents = json::parse(reply.substr(std::string("LIBRARY:CONTENTS:").size()));
    ASSERT_TRUE(contents.is_object());
    EXPECT_TRUE(contents["courses"].is_array());
}

// The library's table fills its grid from the reply handed to it: one row
// per course in name order, the course id in column 3; a reply it cannot
// read leaves it loading (no grid).
TEST(EditorPages, TheLibraryTableFillsItsGridFromTheReply) {
    struct Case {
        const char* name;
        std::string reply;
        bool loaded;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {"two courses",
         R"({"courses":[{"course_name":"B","downloads":3,"user":"ann","course_id":"b.course",)"
         R"("course_description":"x"},{"course_name":"A","downloads":0,"user":"bo","course_id":"a.course",)"
         R"("course_description":""}]})",
         true,
         {"a.course", "b.course"}},
        {"no courses", R"({"courses":[]})", true, {}},
        {"not JSON", "LIBRARY:", false, {}},
        {"no list", R"({"courses":5})", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        bool loaded = false;
        Harness_Run(kFonts, [&](const HarnessFrames&) {
            const ZVRValue viewer = Make(kDataViewer);
            Put(viewer, "raw_content", Text(c.reply));
            UserEvent(viewer, 0);
            // A second reply replaces the first.
            UserEvent(viewer, 0);
            const ZVRValue grid = Field(viewer, "ds_grid_library");
            loaded = Number(grid, -1) != -1;
            for (int r = 0; loaded && r < int(Number(Builtin("ds_grid_height", {grid}))); ++r)
                ids.push_back(TextOf(Builtin("ds_grid_get", {grid, Num(3), Num(r)})));
        });
        EXPECT_EQ(loaded, c.loaded) << c.name;
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

// ---- the Share with Students page ----

json CourseRow(int i) {
    return json::array({"Essay " + std::to_string(i), "Write it", 30, 46010 + i, 2, "progress", -1, 0, "carried", -1,
                        "tasks", 0, 0, 0});
}
json CourseFile() {
    json content = json::object();
    for (int i = 0; i < 3; ++i) content[std::to_string(i)] = CourseRow(i);
    return {{"content", content},
            {"settings",
             {{"main", json::array({"Biology", 46000, 46030, "automatic", "1111100", 3, 16711680, false, "", 0})}}}};
}

// The teacher's course file, an equal copy in "bo"'s folder and a copy
// with another estimated time in "cy"'s.
json ShareFixture() {
    json modified = CourseFile();
    modified["content"]["0"][2] = 45;
    return {{"m_height", 16},
            {"tz", "UTC0"},
            {"save_area",
             {{std::string(kAccount) + "/c1.course", CourseFile().dump()},
              {"bo/c1.course", CourseFile().dump()},
              {"cy/c1.course", modified.dump()}}}};
}

ZVRValue MakeStudent(const char* name, double order, const std::vector<std::string>& courses) {
    const ZVRValue s = Make(kStudent, "la_9");
    Put(s, "username", Text(name));
    Put(s, "password", Text("pw"));
    Put(s, "order", Num(order));
    ZVRValue list = Array({});
    for (size_t i = 0; i < courses.size(); ++i) SetElement(list, int(i), Text(courses[i]));
    Put(s, "courses", list);
    return s;
}

struct ShareRow {
    std::string student, state, description;
    bool buttonDisabled, infoDisabled;
    bool operator==(const ShareRow&) const = default;
};

std::vector<ShareRow> ShareRows(const ZVRValue& panel) {
    std::vector<ShareRow> rows;
    const ZVRValue share = Field(panel, "share_id"), infos = Field(panel, "share_info_id");
    for (int i = 0; i < Length(share); ++i) {
        const ZVRValue row = Element(share, i), info = Element(infos, i);
        rows.push_back({TextOf(Field(Element(row, 0), "username")), TextOf(Element(row, 2)),
                        TextOf(Field(info, "description")), Truthy(Field(Element(row, 1), "disabled")),
                        Truthy(Field(info, "disabled"))});
    }
    return rows;
}

// Three students in another order than the sidebar's: one without the
// course, one with an equal copy, one with a modified copy.
TEST(EditorPages, TheSharePageShowsEachStudentsCopySortedByTheSidebarsOrder) {
    std::vector<ShareRow> rows;
    double width = -1, expectedWidth = 0, leftAfter = -1;
    std::string version;
    Harness_Run(ShareFixture().dump(), [&](const HarnessFrames& frames) {
        MakeStudent("al", 2, {"other.course"});
        MakeStudent("bo", 0, {"c1.course"});
        MakeStudent("cy", 1, {"x.course", "c1.course"});
        EnterCourseRoom(frames, Rows({Row("A")}));
        const ZVRValue tabs = First(kViewPicker);
        SwitchTo(tabs, 3);
        const ZVRValue panel = First(kScrollable);
        rows = ShareRows(panel);
        version = TextOf(Field(panel, "version"));
        width = FieldNumber(panel, "max_share_width");
        Builtin("draw_set_font", {Global("font_main")});
        expectedWidth = Number(Builtin("string_width", {Text("Shared but modified")}));
        std::vector<ZVRValue> pageInstances = {panel};
        for (int i = 0; i < Length(Field(panel, "share_id")); ++i) {
            pageInstances.push_back(Element(Element(Field(panel, "share_id"), i), 1));
            pageInstances.push_back(Element(Field(panel, "share_info_id"), i));
        }
        SwitchTo(tabs, 0);
        leftAfter = 0;
        for (const ZVRValue& id : pageInstances) leftAfter += Alive(id);
    });
    const std::string header = "Differences were found in the following categories:";
    EXPECT_EQ(rows, (std::vector<ShareRow>{{"bo", "Shared", "", true, true},
                                           {"cy", "Shared but modified", header + "\nEst. Time", true, false},
                                           {"al", "Not shared", "Not shared", false, true}}));
    EXPECT_EQ(version, "sharewithstudents");
    EXPECT_EQ(width, expectedWidth);
    EXPECT_EQ(leftAfter, 0) << "the page's panel, buttons and info icons go with it";
}

TEST(EditorPages, TheSharePageWithoutStudentsHasNoRows) {
    double rows = -1, infos = -1, width = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({Row("A")}));
        SwitchTo(First(kViewPicker), 3);
        const ZVRValue panel = First(kScrollable);
        rows = Length(Field(panel, "share_id"));
        infos = Length(Field(panel, "share_info_id"));
        width = FieldNumber(panel, "max_share_width");
    });
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(infos, 0);
    EXPECT_EQ(width, 0);
}

// The note of a "Shared but modified" row (the categories that differ) is
// shown by the info icon at the panel's right edge, next to the window's:
// the note lies inside the window. The frame, with the note drawn over it
// as the GUI pass draws it, is written to share_modified_note.png.
TEST(EditorPages, TheNoteOfAModifiedCopyLiesInsideTheWindow) {
    std::vector<std::string> rectangles;
    double roomW = 0, roomH = 0, noteW = 0, iconX = 0;
    bool shown = false;
    Harness_Run(ShareFixture().dump(), [&](const HarnessFrames& frames) {
        MakeStudent("bo", 0, {"c1.course"});
        MakeStudent("cy", 1, {"c1.course"});
        EnterCourseRoom(frames, Rows({Row("A")}));
        SwitchTo(First(kViewPicker), 3);
        frames(2);
        const ZVRValue panel = First(kScrollable);
        const ZVRValue infos = Field(panel, "share_info_id");
        ZVRValue note;
        for (int i = 0; i < Length(infos); ++i)
            if (!Truthy(Field(Element(infos, i), "disabled"))) note = Element(infos, i);
        ASSERT_TRUE(InstanceOf(note)) << "the modified row's info icon";
        iconX = FieldNumber(note, "x");
        const double x = iconX + 5, y = FieldNumber(note, "y") + 5;
        Harness_Act("[{\"pointer\": [" + std::to_string(x) + ", " + std::to_string(y) + "]}, {\"steps\": 1}]");
        {
            apptest::BuiltinSpy spy("draw_rectangle", true);
            frames(1);
            rectangles = spy.Calls();
        }
        shown = Truthy(Field(note, "show_description"));
        noteW = FieldNumber(note, "w");
        roomW = Number(BuiltinVariable("room_width"));
        roomH = Number(BuiltinVariable("room_height"));
        // The GUI pass draws on the window, not the room's surface: the note
        // is drawn once more into the frame to be looked at.
        Builtin("surface_set_target", {BuiltinVariable("application_surface")});
        Call(g_Func_event_perform, {Num(8), Num(74)}, InstanceOf(note));
        Builtin("surface_reset_target");
        std::cout << "frame written to " << Harness_Frame().SavePNG("share_modified_note") << "\n";
    });
    ASSERT_TRUE(shown);
    ASSERT_GT(iconX + 10 + noteW, roomW) << "the icon stands where a note to its right would not fit";
    // The note's two rectangles (filled, then its outline) are the ones as wide as it.
    std::vector<std::vector<double>> notes;
    for (const std::string& r : rectangles) {
        std::vector<double> v;
        std::stringstream in(r);
        for (std::string part; std::getline(in, part, ',');) v.push_back(std::atof(part.c_str()));
        if (v.size() >= 4 && v[2] - v[0] == noteW) notes.push_back(v);
    }
    ASSERT_EQ(notes.size(), 2u);
    for (const auto& n : notes) {
        EXPECT_GE(n[0], 0);
        EXPECT_LE(n[2], roomW - 1);
        EXPECT_GE(n[1], 0);
        EXPECT_LE(n[3], roomH - 1);
    }
}

}  // namespace
