// The question window's answers, played as real clicks: "Cancel"/"No" and
// the close box carry out nothing but end the window with its buttons and
// field; a confirmed import or generation acts in any room; "Yes" to an
// update opens the address and ends the application; the update reply is
// taken only with an https:// address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/pickers/PickerScene.h"

namespace {

using namespace pickertest;

constexpr int kGeneratorPreview = 2;
constexpr const char* kUpdateAddress = "https://example.org/tovarin-new";

enum class Answer { Yes, No, CloseBox };

// What a run left: windows, buttons and fields alive, the posts to the
// service's actions, the links opened, the editing copy's first item, the room.
struct Outcome {
    double windows = -1, buttons = -1, fields = -1, room = -1;
    std::vector<std::string> posts;
    std::vector<std::string> links;
    std::string firstItem;
    bool ending = false;
};

// The course room's tabs and previews the actions read, as their screens
// leave them: a library course and a generated list of one item each.
void CourseRoomWidgets() {
    const ZVRValue tabs = Call(g_Func_instance_number, {Num(kViewPicker)}) == Num(0)
                              ? Make(kViewPicker, 0, 0, "la_10")
                              : Call(g_Func_instance_find, {Num(kViewPicker), Num(0)});
    SetField(tabs, "selection", Num(0));
    const ZVRValue library = Make(kCoursePreview, 0, 0, "la_10");
    SetField(library, "list",
             Array({Array({Text("Library item"), Text("d"), Text("30"), Num(5), Text("2"), Num(0), Num(0), Num(0),
                           Text(""), Num(0), Text("tasks")})}));
    SetField(library, "course_name", Text("Library course"));
    SetField(library, "course_description", Text(""));
    SetField(library, "loaded_assignment_generator", Text(""));
    SetField(library, "course_server_name_for_increment", Text("abc.course"));
    const ZVRValue generated = Make(kGeneratorPreview, 0, 0, "la_10");
    SetField(generated, "list", Array({Array({Text("Generated item"), Text(""), Text(""), Text("45"), Text("1")})}));
    SetField(generated, "list_tasks_no_wrap", Array({Array({Text(""), Text(""), Text("GsQsKv[OKXC]one")})}));
    SetField(tabs, "assignment_preview_id", generated);
    SetField(Controller(), "course_content", Array({Array({Text("Own item")})}));
}

Outcome Answered(const std::string& type, Answer answer, int room = kRoomLogin) {
    Outcome o;
    Harness_Run(R"({"m_height": 20})", [&](const HarnessFrames& frames) {
        if (room != kRoomLogin) GotoRoom(frames, room);
        SetGlobal("update_server_file", Text(kUpdateAddress));
        CourseRoomWidgets();
        const ZVRValue q = Question(type, "Yes", "No");
        // The course room's own page has text fields of its own.
        const double fieldsBefore = Count(kTextLine);
        const ZVRValue field = Make(kTextLine);
        SetField(field, "text_actual", Text("5"));
        SetField(q, "shift_amount_id", field);
        UserEvent(q, 1);
        const double before = Count(kButton) - 2;
        Pointer pointer;
        if (answer == Answer::CloseBox)
            pointer.Click(FieldNumber(q, "x") + FieldNumber(q, "w") - 5, FieldNumber(q, "y") + 5);
        else
            pointer.ClickOn(Field(q, answer == Answer::Yes ? "button_0" : "button_1"));
        o.ending = New_Room == kRoomChangeEndGame;
        o.links = Harness_Links();
        // An ended run has unloaded its built-ins: nothing more to read.
        if (o.ending) return;
        o.windows = Count(kQuestion);
        o.buttons = Count(kButton) - before;
        o.fields = Count(kTextLine) - fieldsBefore;
        o.room = Number(BuiltinVariable("room"));
        for (const HarnessRequest& r : Harness_Requests())
            // The update check and the dashboard's own download of the
            // students' files (at its room start) are no answers.
            if (r.url.find("/php/update.php") == std::string::npos &&
                r.body.rfind("action=download_student_files&", 0) != 0)
                o.posts.push_back(r.body.substr(0, r.body.find('&')));
        o.firstItem = TextOf(Element(Element(Field(Controller(), "course_content"), 0), 0));
    });
    return o;
}

TEST(QuestionAnswers, NoAndTheCloseBoxDoNothingButEndTheWindowWithItsButtonsAndField) {
    struct Case {
        const char* type;
        int room;
    } const cases[] = {
        {"import_course", kRoomLogin},      {"generate_assignments", kRoomLogin}, {"update", kRoomLogin},
        {"delete student", kRoomDashboard}, {"shift_course", kRoomCourseEditor},  {"delete_course", kRoomCourseEditor},
    };
    for (const Case& c : cases) {
        for (Answer answer : {Answer::No, Answer::CloseBox}) {
            SCOPED_TRACE(std::string(c.type) + (answer == Answer::No ? ", No" : ", close box"));
            const Outcome o = Answered(c.type, answer, c.room);
            EXPECT_EQ(o.windows, 0);
            EXPECT_EQ(o.buttons, 0);
            EXPECT_EQ(o.fields, 0);
            EXPECT_TRUE(o.posts.empty()) << o.posts.front();
            EXPECT_TRUE(o.links.empty());
            EXPECT_EQ(o.firstItem, "Own item");
            EXPECT_EQ(o.room, c.room);
            EXPECT_FALSE(o.ending);
        }
    }
}

// Both act before any room or page test, so in the login room too.
TEST(QuestionAnswers, AConfirmedImportOrGenerationActsInAnyRoom) {
    const Outcome imported = Answered("import_course", Answer::Yes);
    const Outcome generated = Answered("generate_assignments", Answer::Yes);
    EXPECT_EQ(imported.firstItem, "Library item");
    EXPECT_EQ(imported.posts, (std::vector<std::string>{"action=library_increment"}));
    EXPECT_EQ(generated.firstItem, "Generated item");
    EXPECT_EQ(imported.windows + generated.windows, 0);
}

TEST(QuestionAnswers, YesToAnUpdateOpensTheAddressAndEndsTheApplication) {
    const Outcome yes = Answered("update", Answer::Yes);
    EXPECT_EQ(yes.links, (std::vector<std::string>{kUpdateAddress}));
    EXPECT_TRUE(yes.ending);
}

// A cancelled publish question clears the publish button, so the course
// editor does not ask again at its next step.
TEST(QuestionAnswers, ACancelledPublishStillClearsThePublishButton) {
    bool pressed = true;
    std::vector<std::string> posts;
    Harness_Run(R"({"m_height": 20})", [&](const HarnessFrames& frames) {
        GotoRoom(frames, kRoomCourseEditor);
        CourseRoomWidgets();
        const ZVRValue publish = Make(kButton, 0, 0, "la_10");
        SetField(publish, "pressed", ZVRValue::Bool(true));
        SetField(Call(g_Func_instance_find, {Num(kViewPicker), Num(0)}), "publish_button_id", publish);
        Pointer pointer;
        pointer.ClickOn(Field(Question(""), "button_1"));
        pressed = Truthy(Field(publish, "pressed"));
        for (const HarnessRequest& r : Harness_Requests()) posts.push_back(r.url);
    });
    EXPECT_FALSE(pressed);
    for (const std::string& url : posts) EXPECT_EQ(url.find("library"), std::string::npos) << url;
}

// The update reply asks only for an https:// address: any other scheme
// would have the browser open whatever the reply names.
TEST(QuestionAnswers, AnUpdateReplyIsTakenOnlyWithAnHttpsAddress) {
    struct Case {
        const char* reply;
        const char* kept;
        double questions;
    } const cases[] = {
        {"UPDATE:https://example.org/new", "https://example.org/new", 1},
        {"UPDATE:http://example.org/new", "", 0},
        {"UPDATE:file:///etc/passwd", "", 0},
        {"UPDATE:NONE", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        std::string kept = "unset";
        double questions = -1;
        const json fixture = {{"replies", {{{"url", "/php/update.php"}, {"body", c.reply}}}}};
        Harness_Run(fixture.dump(), [&](const HarnessFrames& frames) {
            frames(5);
            kept = TextOf(Global("update_server_file"));
            questions = Count(kQuestion);
        });
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(questions, c.questions);
    }
}

}  // namespace
