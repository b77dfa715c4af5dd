// The publish button's caption and width on the course editor's Edit page:
// new to the library or already published, in the user's word for a course;
// nothing changes (and no layout pass runs) off that page or room or
// without the button; and against the real web service, the status reply
// to the dialog's request sets the caption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/ServiceSettings.h"
#include "app/sync/SyncStamp.h"
#include "tests/app/courseevents/LibraryScene.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/server/ServerProcess.h"

namespace {

using namespace librarytest;
using apptest::Script;
using tovarin::testing::ServerProcess;

// Off the layout's reach: a button the window's layout pass has placed never
// stays here.
constexpr double kUnplaced = -999;

// The button as it stands right after one update, copied out so it can be checked once the engine
// run has ended.
struct Caption {
    std::string text;
    // The two widths start unequal, so a run that stops before filling the struct fails the width
    // comparison instead of passing on matching defaults.
    double width = -1, expectedWidth = -2;
    bool laidOut = false;
};

// The text is measured in whichever font is currently set, so the button's font is selected first
// and font_main put back afterwards; otherwise later measuring or drawing in the same run would
// use the wrong font. Call it only inside a harness run.
double WidthInButtonFont(const std::string& text) {
    Call(g_Func_draw_set_font, {Global("font_button")});
    const double w = Number(Call(g_Func_string_width, {Text(text)}));
    Call(g_Func_draw_set_font, {Global("font_main")});
    return w;
}

Caption Update(const ZVRValue& button) {
    // Must come before the script: laidOut is true only if something moved the button away from
    // this position.
    Put(button, "x", Num(kUnplaced));
    Script(ktl_Script_sc_publish_course_button_update);
    Caption c;
    c.text = TextOf(Field(button, "text"));
    c.width = FieldNumber(button, "w");
    // The expected width follows from the caption actually shown, so a wrong caption is caught by
    // the text check, not by this one. The padding beside the text is event_height_max.
    c.expectedWidth = WidthInButtonFont(c.text) + Number(Global("event_height_max"));
    c.laidOut = FieldNumber(button, "x") != kUnplaced;
    return c;
}

TEST(PublishText, TheCaptionSaysWhetherTheCourseIsPublishedInTheUsersWord) {
    struct Case {
        const char* word;  // "" keeps the default
        bool published;
        const char* caption;
    } const cases[] = {
        {"", false, "Publish course"},
        {"", true, "Update published course"},
        {"MATHS", false, "Publish maths"},
        {"Unit", true, "Update published unit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Declared outside the run because the ASSERT inside the lambda leaves only the lambda.
        // The checks below then still execute, and fail on the defaults.
        Caption shown;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            // The word's own capitals are not kept: "MATHS" must come out as "maths" in the middle
            // of the caption.
            if (*c.word) SetGlobal("terminology_course", Text(c.word));
            EnterCourseRoom(frames, Rows({}));
            Put(Controller(), "is_in_library", Bool(c.published));
            const ZVRValue button = Field(First(kViewPicker), "publish_button_id");
            ASSERT_TRUE(InstanceOf(button));
            shown = Update(button);
        });
        EXPECT_EQ(shown.text, c.caption);
        EXPECT_EQ(shown.width, shown.expectedWidth);
        EXPECT_TRUE(shown.laidOut) << "the window's layout pass runs";
    }
}

TEST(PublishText, TheLongerCaptionWidensTheButtonByTheTextsDifference) {
    double before = 0, after = 0, difference = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({}));
        const ZVRValue button = Field(First(kViewPicker), "publish_button_id");
        Put(Controller(), "is_in_library", Bool(false));
        before = Update(button).width;
        Put(Controller(), "is_in_library", Bool(true));
        after = Update(button).width;
        // The padding is the same in both widths and cancels out: with texts of 90 and 150 and a
        // padding of 20, the widths 110 and 170 differ by 60, as the texts do.
        difference = WidthInButtonFont("Update published course") - WidthInButtonFont("Publish course");
    });
    // Without this, fonts that measured every text as zero would satisfy the equality below.
    EXPECT_GT(difference, 0);
    EXPECT_EQ(after - before, difference);
}

TEST(PublishText, OffTheEditPageOrRoomOrWithoutTheButtonNothingChanges) {
    struct Case {
        const char* what;
        int page;
        bool destroyButton, noButton, otherRoom;
    } const cases[] = {
        {"another page", 1, false, false, false},
        {"the button destroyed", 0, true, false, false},
        {"no button", 0, false, true, false},
        {"another room", 0, false, false, true},
    };
    // Each case breaks a single condition for the update and keeps the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        double x = 0;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            EnterCourseRoom(frames, Rows({}));
            // Published, so an update that did run would replace "unchanged" with a caption.
            Put(Controller(), "is_in_library", Bool(true));
            // The button outlives the room's tabs for the room case.
            const ZVRValue button = Make(kButton);
            Put(button, "persistent", Bool(true));
            Put(button, "text", Text("unchanged"));
            Put(button, "x", Num(kUnplaced));
            ZVRValue tabs = First(kViewPicker);
            Put(tabs, "selection", Num(c.page));
            Put(tabs, "publish_button_id", c.noButton ? Num(-4) : button);
            if (c.destroyButton) {
                // A second button is made and destroyed, so the field refers to a dead instance
                // while the first one survives to be read below.
                Put(tabs, "publish_button_id", Make(kButton));
                Call(g_Func_instance_destroy, {Field(tabs, "publish_button_id")});
            }
            if (c.otherRoom) {
                Call(g_Func_room_goto, {Num(kRoomMonth)});
                // The room change takes effect as frames run, and the old tab bar does not carry
                // over, so a new one is made.
                frames(2);
                // A tab bar like the course room's, in the month room.
                tabs = Make(kViewPicker);
                Put(tabs, "selection", Num(0));
                Put(tabs, "publish_button_id", button);
                frames(1);
                // Set again after the frame, so that nothing the new tab bar did in its first
                // frame decides the case.
                Put(tabs, "publish_button_id", button);
                Put(tabs, "selection", Num(0));
            }
            Script(ktl_Script_sc_publish_course_button_update);
            text = TextOf(Field(button, "text"));
            x = FieldNumber(button, "x");
        });
        EXPECT_EQ(text, "unchanged");
        EXPECT_EQ(x, kUnplaced) << "no layout pass";
    }
}

// The dialog asks the real service whether the open course is published;
// its answer sets the caption.
TEST(PublishTextLive, TheStatusReplySetsTheCaption) {
    ServerProcess server;
    const std::string body =
        "action=upload_course_files&course_id=c1.course&ag_id=c1.ag&course_name=Biology"
        "&course_description=Cells&account=" +
        std::string(kAccount) + "&course_content=" + tovarin::sync::SafeForServer(CourseFile("Biology", "Cells", {})) +
        "&ag_content=&key=" + tovarin::testing::accessKey();
    // Only c1 is uploaded. The first case needs it in the library, and c2 stays unknown to the
    // server, hence its FALSE.
    ASSERT_EQ(server.post("/php/library.php?", body), "LIBRARY:ADDED_TO");
    struct Case {
        const char* id;
        const char* reply;
        const char* caption;
    } const cases[] = {
        {"c1", "LIBRARY:STATUS:TRUE", "Update published course"},
        {"c2", "LIBRARY:STATUS:FALSE", "Publish course"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        pickertest::LiveArea area(server);
        std::vector<std::string> statusBodies;
        std::string reply, caption, key;
        Harness_Run(R"({"http": "live", "m_height": 16, "tz": "UTC0"})", [&](const HarnessFrames& frames) {
            PostRecorder posts;
            pickertest::ReplyRecorder replies;
            key = tovarin::core::ServiceAccessKey();
            SignInAnn();
            const ZVRValue course = MakeOpenCourse(Rows({}), 46000, 46030);
            Put(course, "unique_id", Text(c.id));
            Put(Controller(), "new_course", Bool(false));
            // The opposite of the answer, so the caption must follow it.
            Put(Controller(), "is_in_library", Bool(std::string(c.reply).ends_with("FALSE")));
            // Entering the room is what sends the status request; the id and the flag must be set
            // before it.
            Call(g_Func_room_goto, {Num(kRoomCourseEditor)});
            frames(2);
            reply = replies.WaitFor(frames, "LIBRARY:STATUS:");
            // One more frame after the reply, before the caption is read.
            frames(1);
            for (const std::string& b : posts.Bodies("/php/library.php?"))
                if (b.rfind("action=status", 0) == 0) statusBodies.push_back(b);
            caption = TextOf(Field(Field(First(kViewPicker), "publish_button_id"), "text"));
        });
        // Comparing the whole list also fails on a repeated request, not just on a wrong one.
        // Other posts to the same address were filtered out by their prefix.
        EXPECT_EQ(statusBodies,
                  std::vector<std::string>{"action=status&course_id=" + std::string(c.id) + ".course&key=" + key});
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(caption, c.caption);
    }
}

}  // namespace
