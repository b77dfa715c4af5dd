// `<unique_id>.ag` and `loaded_assignment_generator`: a course's recurring
// assignment pattern kept between tab switches and stored beside the course.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace {

using namespace accountfixture;
using apptest::Script;
using tovarin::rt::Array;
using tovarin::rt::TextOf;

// Object indexes for Create and First. The controller is only looked up with First, so an instance
// of it must exist before OpenEditor runs.
constexpr int kPreview = 2, kGenerator = 3, kCounter = 15, kCourse = 20, kController = 54, kViewPicker = 71;
constexpr const char* kFile = "ann@x.org/c1.ag";
// Holds &, =, % and +, the four characters that the stored file spells out as QwErTy[...] words.
// The "#n" and the letters stay as they are on disk.
constexpr const char* kPattern = "Quiz & test = 50% + #n";

// Handles to one set of built instances. A test keeps them so that it can destroy the edited set
// and read a second one built afterwards.
struct Editor {
    ZVRValue generator, preview, counter;
};

// The Generate tab's objects for the course "c1", as they are built.
Editor OpenEditor(const char* courseId = "c1") {
    // The course id gives the file its name: "c1" leads to c1.ag in the folder of the signed-in
    // account. The controller has to point at the course before a save or load script runs.
    const ZVRValue course = Create(kCourse);
    Set(course, "unique_id", Text(courseId));
    Set(First(kController), "course_id", course);
    Editor e{Create(kGenerator), Create(kPreview), Create(kCounter)};
    // These starting values are what Applied shows when a load changes nothing: one row, one tier,
    // indent [0], one item, not collapsed and a counter of 1.
    Set(e.generator, "list_data", Array({Array({Text("Item #n"), Text(""), Text(""), N(30), N(1)})}));
    Set(e.generator, "tiers", N(1));
    Set(e.generator, "update", B(false));
    Set(e.preview, "indent", Array({N(0)}));
    Set(e.preview, "tiers", N(1));
    Set(e.preview, "item_count", N(1));
    Set(e.preview, "collapse", B(false));
    Set(e.counter, "number", N(1));
    // The save and load scripts are given no editor handles. The picker's assignment_count_id is
    // the link set up here to the counter.
    const ZVRValue picker = Create(kViewPicker);
    Set(picker, "assignment_count_id", e.counter);
    return e;
}

// Moves the rows, tiers, indents, item count and collapse away from the values of OpenEditor, so a
// restored value cannot be mistaken for a starting one. The counter, the preview's tiers and the
// generator's update flag are left alone: if they change later, the load did it.
void Edit(const Editor& e) {
    Set(e.generator, "list_data",
        Array({Array({Text(kPattern), Text("desc = 1"), Text("a%b"), N(45), N(2)}),
               Array({Text("Test #n"), Text("d"), Text("t"), N(90), N(3)})}));
    Set(e.generator, "tiers", N(2));
    Set(e.preview, "indent", Array({N(0), N(2)}));
    Set(e.preview, "item_count", N(12));
    Set(e.preview, "collapse", B(true));
}

// Flattens the three objects into one array so that a single comparison covers them. The order is
// fixed, since the expected literals and expected[3] rely on it: generator rows, tiers and update,
// preview indent, item_count, collapse and tiers, then counter number and update.
json Applied(const Editor& e) {
    return {
        ToJson(Get(e.generator, "list_data")), ToJson(Get(e.generator, "tiers")),    ToJson(Get(e.generator, "update")),
        ToJson(Get(e.preview, "indent")),      ToJson(Get(e.preview, "item_count")), ToJson(Get(e.preview, "collapse")),
        ToJson(Get(e.preview, "tiers")),       ToJson(Get(e.counter, "number")),     ToJson(Get(e.counter, "update"))};
}

// The values of Edit as a load must leave them, in the order of Applied. Three places go beyond
// Edit: the preview's tiers become 2, the counter's number follows the item count of 12, and both
// update flags are true.
const json kEdited = json::parse(
    R"([[["Quiz & test = 50% + #n","desc = 1","a%b",45,2],["Test #n","d","t",90,3]],2,true,[0,2],12,1,2,12,true])");

TEST(GeneratorFiles, AStoredPatternIsEscapedOnDiskAndComesBackWhole) {
    SaveArea area;
    json applied;
    std::vector<std::string> queued, events;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const Editor before = OpenEditor();
        Edit(before);
        // Drops what signing in and building the editor may have queued, so the list read after
        // the save holds only the save's own entries.
        ClearQueue();
        Script(ktl_Script_sc_save_assignment_generator, {B(true)});
        queued = Queued();
        // The edited instances go before new ones are built. The new editor starts from the
        // OpenEditor values, so the edited ones can reach it only through what the save kept.
        for (const ZVRValue& o : {before.generator, before.preview, before.counter})
            apptest::Builtin("instance_destroy", {o});
        const Editor after = OpenEditor();
        // Created after the editor is built and right before the load, so only events raised by
        // the load are recorded.
        apptest::BuiltinSpy userEvents("event_user");
        Script(ktl_Script_sc_load_assignment_generator);
        events = userEvents.Calls();
        applied = Applied(after);
    });
    const std::string text = area.Read(kFile);
    const json file = json::parse(text);
    EXPECT_EQ(file["tiers"]["0"][0], "Quiz QwErTy[AND] test QwErTy[EQUALS] 50QwErTy[PERCENT] QwErTy[PLUS] #n");
    EXPECT_EQ(file["sizes"], json::parse("[2, 12, true]"));
    // Member order is checked in the raw text, because looking members up in the parsed file says
    // nothing about their order. Each position found becomes the lower bound for the next.
    size_t last = 0;
    for (const char* member : {"\"sync_time\"", "\"tiers\"", "\"indent\"", "\"sizes\""}) {
        EXPECT_GE(text.find(member), last) << member;
        last = text.find(member);
    }
    EXPECT_EQ(queued, std::vector<std::string>{"ann@x.org(pw)/c1.ag"});
    EXPECT_EQ(applied, kEdited);
    // The generator rebuilds first, then the preview lays itself out.
    EXPECT_EQ(events, (std::vector<std::string>{"1", "0"}));
}

// The file on disk deliberately disagrees with the edit: its item count is 99, the edit's is 12. A
// load that read the file instead of the held text would show up in the comparison.
TEST(GeneratorFiles, LeavingTheTabAndReturningRestoresTheHeldTextWithoutTheFile) {
    SaveArea area;
    area.Write(kFile, R"({"sizes":[1,99,false]})");
    json applied;
    std::vector<std::string> queued;
    std::string held;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const Editor before = OpenEditor();
        Edit(before);
        ClearQueue();
        // With false the pattern is only held in the controller's loaded_assignment_generator.
        // Nothing is queued and the file keeps its text, unlike the save with true in the test
        // above.
        Script(ktl_Script_sc_save_assignment_generator, {B(false)});
        queued = Queued();
        held = TextOf(Get(First(kController), "loaded_assignment_generator"));
        for (const ZVRValue& o : {before.generator, before.preview, before.counter})
            apptest::Builtin("instance_destroy", {o});
        const Editor after = OpenEditor();
        Script(ktl_Script_sc_load_assignment_generator);
        applied = Applied(after);
    });
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(area.Read(kFile), R"({"sizes":[1,99,false]})");
    EXPECT_NE(held.find("\"tiers\""), std::string::npos);
    // The preview's build gives each of the 12 items a type: those the
    // held text does not name are of the first type.
    json expected = kEdited;
    // Index 3 is the preview's indent list. The two held values 0 and 2 are followed by ten zeros,
    // which makes one entry for each of the 12 items.
    expected[3] = json::parse("[0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]");
    EXPECT_EQ(applied, expected);
}

TEST(GeneratorFiles, WithoutSizesOnlyTheRowsAndIndentsAreApplied) {
    SaveArea area;
    area.Write(kFile, R"({"tiers":{"0":["A QwErTy[PLUS]","","",10,1]},"indent":[4]})");
    json applied;
    std::vector<std::string> events;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const Editor e = OpenEditor();
        // Two rows built; the file stores one.
        Set(e.generator, "list_data",
            Array({Array({Text("x"), Text(""), Text(""), N(1), N(1)}),
                   Array({Text("kept"), Text(""), Text(""), N(2), N(2)})}));
        apptest::BuiltinSpy userEvents("event_user");
        Script(ktl_Script_sc_load_assignment_generator);
        events = userEvents.Calls();
        applied = Applied(e);
    });
    // Row 0 comes from the file with QwErTy[PLUS] turned back into "+", row 1 stays because the
    // file has no entry for it, and the indent list becomes [4]. Tiers, item count, collapse,
    // counter and update flags keep their starting values, and no user event is raised.
    EXPECT_EQ(applied, json::parse(R"([[["A +","","",10,1],["kept","","",2,2]],1,false,[4],1,false,1,1,false])"));
    EXPECT_TRUE(events.empty());
}

// A file is placed where the id "../evil" would lead if it were simply joined to the account
// folder. Its sizes of 5 differ from the starting values, so reading it would be visible.
TEST(GeneratorFiles, ACourseIdThatLeavesTheFolderNamesNoFile) {
    SaveArea area;
    area.Write("ann@x.org/../evil.ag", R"({"sizes":[5,5,true]})");
    json applied;
    std::vector<std::string> queued;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const Editor e = OpenEditor("../evil");
        ClearQueue();
        Script(ktl_Script_sc_load_assignment_generator);
        applied = Applied(e);
        Script(ktl_Script_sc_save_assignment_generator, {B(true)});
        queued = Queued();
    });
    // Exactly the values of OpenEditor: the load applied nothing. The checks below show that the
    // save neither queued an entry nor replaced the file's text.
    EXPECT_EQ(applied, json::parse(R"([[["Item #n","","",30,1]],1,false,[0],1,false,1,1,false])"));
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(area.Read("ann@x.org/../evil.ag"), R"({"sizes":[5,5,true]})");
}

}  // namespace
