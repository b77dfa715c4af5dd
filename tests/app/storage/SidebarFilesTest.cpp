// ccs.info and ss.info: the sidebar's order, colours, bars-only mode, names
// and visibility, saved from its rows and applied to the rows it builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace {
namespace SidebarFilesTestLocal {

using namespace accountfixture;
using apptest::Script;
using tovarin::rt::Array;
using tovarin::rt::Element;
using tovarin::rt::Length;
using tovarin::rt::Number;
using tovarin::rt::TextOf;

// Builds sidebar rows by hand, runs the save and load scripts on them and checks the files, the
// row order and the records. A row is [label, second text, record, true]; a load reorders the rows
// and writes colours, visibility and the like into the records in column 2. The same two scripts
// serve both files: calendar and course rows, matched by unique_id, go to ccs.info, while in the
// dashboard room student rows, matched by username, go to ss.info. The lists in a file run in
// parallel, so entry i of each belongs to the i-th name in "order".
constexpr int kSelector = 6, kCalendar = 8, kCourse = 20, kDashboard = 21, kStudent = 62;
constexpr double kDashboardRoom = 9;
constexpr const char* kCcs = "ann@x.org/ccs.info";
constexpr const char* kSs = "ann@x.org/ss.info";

// A calendar or course record as the sidebar shows it.
ZVRValue Entry(int object, const char* id, double color) {
    const ZVRValue record = Create(object);
    Set(record, "unique_id", Text(id));
    Set(record, "color", N(color));
    Set(record, "show", B(true));
    Set(record, "bars_only", B(false));
    Set(record, "event_height", N(20));
    Set(record, "event_height_original", N(20));
    // The record keeps both heights beside the current one, so switching bars-only mode can set
    // event_height to 4 or put it back to 20.
    Set(record, "event_height_bar", N(4));
    return record;
}

// Student records are identified by username and get no bars-only flag or event heights, unlike
// the entries above.
ZVRValue Student(const char* username, const char* name) {
    const ZVRValue record = Create(kStudent);
    Set(record, "username", Text(username));
    Set(record, "name", Text(name));
    Set(record, "color", N(0));
    Set(record, "show", B(true));
    return record;
}

ZVRValue Rows(const std::vector<ZVRValue>& records) {
    ZVRValue list = Array({});
    // Column 0 is the label, here simply the identifier, and column 2 the record that the scripts
    // read and change.
    for (size_t i = 0; i < records.size(); ++i)
        tovarin::rt::SetElement(list, int(i),
                                Array({Get(records[i], "unique_id"), Text("second"), records[i], B(true)}));
    return list;
}

// The sidebar's rows as [label, identity] pairs.
std::vector<std::string> Order(const ZVRValue& selector, const char* identity) {
    // Holds one text per row, the chosen identity member of the record in column 2, and not the
    // label.
    std::vector<std::string> order;
    const ZVRValue list = Get(selector, "list");
    for (int i = 0; i < Length(list); ++i) {
        const ZVRValue row = Element(list, i);
        order.push_back(TextOf(Get(Element(row, 2), identity)));
        EXPECT_EQ(TextOf(Element(row, 1)), "second");  // the other columns move with their row
    }
    return order;
}

TEST(SidebarFiles, TheSavedOrderComesFirstWithItsColoursVisibilityAndBars) {
    SaveArea area;
    // B is entry 0 and so takes 111, bars on and hidden; A is entry 1 and takes 222, bars off and
    // shown. C is not named, so it follows the named rows.
    area.Write(kCcs, R"({"order":["B","A"],"colors":[111,222],"bars":[true,false],"visible":[false,true]})");
    std::vector<std::string> order;
    json a, b, c;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const ZVRValue selector = Create(kSelector);
        const ZVRValue ra = Entry(kCalendar, "A", 1), rb = Entry(kCourse, "B", 2), rc = Entry(kCourse, "C", 3);
        Set(rb, "bars_only", B(false));
        // A starts in bars-only mode at height 4 and B in normal mode at 20, the opposite of what
        // the file says, so both switches have to happen.
        Set(ra, "bars_only", B(true));
        Set(ra, "event_height", N(4));
        Set(selector, "list", Rows({ra, rb, rc}));
        Script(ktl_Script_sc_load_ccs);
        order = Order(selector, "unique_id");
        for (auto [record, out] : {std::pair{ra, &a}, std::pair{rb, &b}, std::pair{rc, &c}})
            *out = {ToJson(Get(record, "order")), ToJson(Get(record, "color")), ToJson(Get(record, "show")),
                    ToJson(Get(record, "bars_only")), ToJson(Get(record, "event_height"))};
    });
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A", "C"}));
    // In order: position, colour, visibility, bars-only flag and height. Visibility arrives as the
    // number 0 but the bars flag as a boolean, and these compare as different JSON types.
    EXPECT_EQ(b, json::parse("[0, 111, 0, true, 4]"));
    EXPECT_EQ(a, json::parse("[1, 222, 1, false, 20]"));
    // C keeps its colour, flags and height, yet still receives a position, 2, because the rows are
    // numbered after sorting.
    EXPECT_EQ(c, json::parse("[2, 3, true, false, 20]"));
}

TEST(SidebarFiles, UnknownAndRepeatedEntriesAreSkippedAndShortListsStopEarly) {
    SaveArea area;
    // An unknown name still uses up its index: "gone" is entry 0, so C takes 8 and not 9. The
    // second C, entry 3, neither moves the row nor changes its colour.
    area.Write(kCcs, R"({"order":["gone","C","A","C"],"colors":[9,8],"bars":[true,true],"visible":[true]})");
    std::vector<std::string> order;
    json a, c;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const ZVRValue selector = Create(kSelector);
        const ZVRValue ra = Entry(kCalendar, "A", 1), rb = Entry(kCourse, "B", 2), rc = Entry(kCourse, "C", 3);
        Set(selector, "list", Rows({ra, rb, rc}));
        Script(ktl_Script_sc_load_ccs);
        order = Order(selector, "unique_id");
        a = {ToJson(Get(ra, "color")), ToJson(Get(ra, "bars_only"))};
        c = {ToJson(Get(rc, "color")), ToJson(Get(rc, "bars_only"))};
    });
    EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B"}));
    // C is entry 1 of the file, A entry 2, past the end of "colors" and "bars".
    EXPECT_EQ(c, json::parse("[8, true]"));
    EXPECT_EQ(a, json::parse("[1, false]"));
}

TEST(SidebarFiles, ASaveWritesEveryRowInOrderAndAnEmptySidebarFourEmptyLists) {
    SaveArea area;
    std::vector<std::string> queued;
    std::string full, empty;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn(false);
        const ZVRValue selector = Create(kSelector);
        const ZVRValue ra = Entry(kCalendar, "A", 1), rb = Entry(kCourse, "B", 2);
        // Flags may be numbers or booleans in memory; the save must write true and false for both
        // kinds, as the comparisons below require.
        Set(rb, "bars_only", N(1));  // as a load leaves it
        Set(ra, "show", N(0));
        Set(selector, "list", Rows({rb, ra}));
        ClearQueue();
        Script(ktl_Script_sc_save_ccs);
        full = area.Read(kCcs);
        // Outside the dashboard an empty sidebar is still saved: it overwrites the file with empty
        // lists and queues a second upload, hence two equal queue entries.
        Set(selector, "list", Array({}));
        Script(ktl_Script_sc_save_ccs);
        empty = area.Read(kCcs);
        queued = Queued();
    });
    const json saved = json::parse(full);
    EXPECT_EQ(saved["order"], json::parse(R"(["B","A"])"));
    EXPECT_EQ(saved["colors"], json::parse("[2,1]"));
    EXPECT_EQ(saved["bars"], json::parse("[true,false]"));
    EXPECT_EQ(saved["visible"], json::parse("[true,false]"));
    // The order of the members is checked on the raw text, because comparing parsed members one by
    // one says nothing about it.
    EXPECT_LT(full.find("\"order\""), full.find("\"colors\""));
    EXPECT_LT(full.find("\"bars\""), full.find("\"visible\""));
    const json none = json::parse(empty);
    for (const char* member : {"order", "colors", "bars", "visible"}) EXPECT_EQ(none[member], json::array()) << member;
    EXPECT_EQ(queued, (std::vector<std::string>{"ann@x.org(pw)/ccs.info", "ann@x.org(pw)/ccs.info"}));
}

TEST(SidebarFiles, StudentRowsTakeTheirSavedOrderNamesAndColours) {
    SaveArea area;
    // Escapes are undone before matching, so the second name finds "t#alice +" and its label reads
    // "Alice & Co". Bob's empty name falls back to his username without the leading "t#".
    area.Write(kSs, R"({"order":["t#bob","t#alice QwErTy[PLUS]"],"name":["","Alice QwErTy[AND] Co"],)"
                    R"("colors":[5,6],"visible":[false,true]})");
    std::vector<std::string> order, labels;
    json bob;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        apptest::Builtin("room_goto", {N(kDashboardRoom)});
        // The room change takes effect as frames run, and the selector used below is the one found
        // in the new room, not one created by the test.
        frames(2);
        SignIn(false);
        const ZVRValue selector = First(kSelector);
        const ZVRValue alice = Student("t#alice +", "Alice"), rb = Student("t#bob", "Bob");
        ZVRValue list = Array({Array({Text("Alice"), Text("second"), alice, B(true)}),
                               Array({Text("Bob"), Text("second"), rb, B(true)})});
        Set(selector, "list", list);
        Script(ktl_Script_sc_load_ccs);
        order = Order(selector, "username");
        // The name has to reach the row's label as well as the record, so both places are read.
        for (int i = 0; i < 2; ++i) labels.push_back(TextOf(Element(Element(Get(selector, "list"), i), 0)));
        bob = {ToJson(Get(rb, "name")), ToJson(Get(rb, "color")), ToJson(Get(rb, "show"))};
    });
    EXPECT_EQ(order, (std::vector<std::string>{"t#bob", "t#alice +"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"bob", "Alice & Co"}));
    EXPECT_EQ(bob, json::parse(R"(["bob", 5, 0])"));
}

TEST(SidebarFiles, AnEmptyDashboardSidebarWritesNothingAndMarksTheDashboardEmpty) {
    for (const bool withFile : {false, true}) {
        SaveArea area;
        // With a file present, the save must leave its text untouched rather than overwrite it
        // with empty lists as it does for calendars and courses.
        if (withFile) area.Write(kSs, R"({"order":["t#bob"]})");
        std::vector<std::string> queued;
        json empty;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            apptest::Builtin("room_goto", {N(kDashboardRoom)});
            frames(2);
            SignIn(false);
            Set(First(kSelector), "list", Array({}));
            ClearQueue();
            Script(ktl_Script_sc_save_ccs);
            queued = Queued();
            Script(ktl_Script_sc_load_ccs);
            // The load sets this flag on the dashboard from the empty list, even when a file with
            // a saved order exists.
            empty = ToJson(Get(First(kDashboard), "calendar_course_selector_is_empty"));
        });
        EXPECT_TRUE(queued.empty()) << withFile;
        EXPECT_EQ(area.Read(kSs), withFile ? R"({"order":["t#bob"]})" : "") << withFile;
        EXPECT_EQ(empty, true) << withFile;
    }
}

TEST(SidebarFiles, StudentRowsSaveAndComeBackInTheirOrder) {
    SaveArea area;
    std::vector<std::string> order;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        apptest::Builtin("room_goto", {N(kDashboardRoom)});
        frames(2);
        SignIn(false);
        const ZVRValue selector = First(kSelector);
        const ZVRValue ra = Student("t#a", "A & B"), rb = Student("t#b", "B");
        Set(selector, "list",
            Array({Array({Text("B"), Text("second"), rb, B(true)}),
                   Array({Text("A & B"), Text("second"), ra, B(true)})}));
        Script(ktl_Script_sc_save_ccs);
        // The same two records are put back in the opposite order, so B can be first again only if
        // the load applies the saved order.
        Set(selector, "list",
            Array({Array({Text("A & B"), Text("second"), ra, B(true)}),
                   Array({Text("B"), Text("second"), rb, B(true)})}));
        Script(ktl_Script_sc_load_ccs);
        order = Order(selector, "name");
    });
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A & B"}));
    const json saved = json::parse(area.Read(kSs));
    // The ampersand is expected as it is once the file is parsed; a load also understands the
    // escaped form, as the test with Alice shows.
    EXPECT_EQ(saved["name"], json::parse(R"(["B","A & B"])"));
    EXPECT_EQ(saved["visible"], json::parse("[true,true]"));
}

}  // namespace SidebarFilesTestLocal
}  // namespace
