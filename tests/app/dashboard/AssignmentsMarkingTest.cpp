// Marking through the list as a teacher does it: a grade typed into a row's
// field reaches the student's course file in one push, ticks the row's box
// and shows as a letter; a panel that goes takes every row widget with it.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/dashboardpanels/AssignmentsScene.h"

namespace {

using namespace assignmentscene;
using tovarin::rt::TextOf;

TEST(AssignmentsMarking, AGradeTypedIntoARowReachesTheStudentsFileAndReadsAsItsLetter) {
    SaveArea area;
    std::string typed, status;
    bool active = false, ticked = false, otherTicked = true;
    std::vector<std::string> queued;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        const std::string done = Flags({1});
        s.File("bo/math.course",
               Course("Math", {Row("Essay", 1, done, -1, s.today - 1), Row("Quiz", 1, done, -1, s.today - 1)}));
        s.Make({{"Bo", "bo", 255}});
        s.Gather();
        s.Filter("all");
        s.Redraw(frames);
        const ZVRValue field = s.Field(0);
        // The centre is worked out from the field itself, after the redraw that made it, so the
        // click follows the layout instead of fixed coordinates.
        const double cx = Number(Get(field, "x")) + Number(Get(field, "w")) / 2;
        const double cy = Number(Get(field, "y")) + Number(Get(field, "h")) / 2;
        Harness_Act(json::array({{{"pointer", {cx, cy}}},
                                 {{"button_down", "left"}},
                                 {{"steps", 1}},
                                 {{"button_up", "left"}},
                                 {{"steps", 2}}})
                        .dump());
        active = tovarin::rt::Truthy(Get(field, "active"));
        // Whatever the set-up and the click have queued is dropped here, so the single entry
        // expected later can only come from the typed grade.
        ClearQueue();
        // Both digits arrive in one frame, as a fast typist's would.
        Harness_Act(json::array({{{"key_down", {{"key", 56}, {"char", "8"}}}},
                                 {{"key_down", {{"key", 104}, {"char", "8"}}}},
                                 {{"steps", 1}},
                                 {{"key_up", 56}},
                                 {{"key_up", 104}},
                                 {{"pointer", {5, 5}}},
                                 {{"steps", 3}}})
                        .dump());
        // Two different key codes carry the same character, since one key cannot go down twice
        // without a release. Reading 88 and not 8 shows that neither press was lost within the
        // frame.
        typed = TextOf(Get(field, "text_actual"));
        ticked = tovarin::rt::Truthy(Get(s.Box(0), "value"));
        otherTicked = tovarin::rt::Truthy(Get(s.Box(1), "value"));
        queued = Queued();
        apptest::BuiltinSpy text("draw_text", true);
        s.Redraw(frames);
        for (size_t k = 0; k < text.Calls().size(); ++k)
            if (text.States()[k].halign == 2 && status.empty()) {
                // A recorded call lists x, y and then the text, parted by commas. Cutting after
                // the second comma keeps a text that has commas of its own: "10,20,A" has them at
                // 2 and 5, so the cut at 6 leaves "A".
                const std::string& c = text.Calls()[k];
                status = c.substr(c.find(',', c.find(',') + 1) + 1);
            }
    });
    EXPECT_TRUE(active);
    EXPECT_EQ(typed, "88");
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(otherTicked);
    const json file = json::parse(area.Read("bo/math.course"));
    EXPECT_EQ(file["content"]["0"][9], 88);
    EXPECT_EQ(file["content"]["1"][9], -1);
    // Two digits were typed, yet the file is pushed once; this asserts, because the next line
    // reads the first entry.
    ASSERT_EQ(queued.size(), 1u);  // one push
    EXPECT_NE(queued[0].find("math.course"), std::string::npos);
    EXPECT_EQ(status, "A");
}

TEST(AssignmentsMarking, APanelThatGoesTakesItsSleepingWidgetsWithIt) {
    SaveArea area;
    int fields = -1, boxes = -1, asleep = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        const std::string open = Flags({0});
        s.File("bo/math.course", Course("Math", {Row("One", 1, open, -1, s.today), Row("Two", 1, open, 50, s.today)}));
        s.Make({{"Bo", "bo", 255}});
        s.Gather();
        s.Filter("not_marked");
        s.Redraw(frames);
        // Row Two has a grade, so the filter hides it and its field sleeps, while row One's stays
        // awake. The destroy below is thus tried on both kinds.
        asleep = s.Active(s.Field(1)) ? 0 : 1;
        apptest::Builtin("instance_destroy", {s.panel});
        frames(1);
        // Sleeping instances are not counted by instance_number, so they are woken first; a widget
        // left behind by the panel would then show up in the totals.
        apptest::Builtin("instance_activate_all");
        fields = int(Number(apptest::Builtin("instance_number", {N(kTextLine)})));
        boxes = int(Number(apptest::Builtin("instance_number", {N(kCheckbox)})));
    });
    EXPECT_EQ(asleep, 1);
    EXPECT_EQ(fields, 0);
    EXPECT_EQ(boxes, 0);
}

}  // namespace
