// The students' course colours: one pair per row of each shown student's
// sidebar colour file, in the sidebar's order, ".course" only where the
// course file exists; hidden students, missing folders and files, files
// that do not decode and members that are no lists add nothing; a changed
// file counts at the next layout.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "tests/app/dashboard/DashboardScene.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace dashscene;

using Pairs = std::vector<std::pair<std::string, double>>;

Pairs KnownColours() {
    Pairs out;
    const ZVRValue pairs = Get(Screen(), "known_colors");
    for (int i = 0; i < Length(pairs); ++i)
        out.emplace_back(TextOf(Element(Element(pairs, i), 0)), Number(Element(Element(pairs, i), 1), -999));
    return out;
}

void Index(const std::vector<std::string>& paths) {
    ZVRValue index = Array({});
    for (size_t i = 0; i < paths.size(); ++i) SetElement(index, int(i), Text(paths[i]));
    SetGlobal("list_of_files", index);
}

TEST(DashboardCourseColours, ShownStudentsGiveOnePairPerSidebarRowInOrder) {
    SaveArea area;
    area.Write("ann/ccs.info", R"({"order":["c1","cal QwErTy[AND] home","gone"],"colors":[255,65280,7]})");
    area.Write("ann/c1.course", "{}");
    area.Write("bob/ccs.info", R"({"order":["k2"],"colors":[16711680]})");
    area.Write("bob/k2.course", "{}");
    area.Write("cid/ccs.info", R"({"order":["h1"],"colors":[1]})");  // hidden
    area.Write("dee/x.course", "{}");                                // no colour file
    area.Write("eve/ccs.info", "this is not json");
    area.Write("fay/ccs.info", R"({"colors":[3]})");  // no "order"
    Pairs first, changed, none;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        Index({"ann/ccs.info", "ann/c1.course", "bob/ccs.info", "bob/k2.course", "cid/ccs.info", "dee/x.course",
               "eve/ccs.info", "fay/ccs.info"});
        ListStudents({Student("bob", true, 11), Student("cid", false, 12), Student("ann", true, 13),
                      Student("dee", true, 14), Student("eve", true, 15), Student("fay", true, 16),
                      Student("ghost", true, 17)});
        Layout();
        first = KnownColours();
        // The student recolours a course in their own sidebar.
        area.Write("bob/ccs.info", R"({"order":["k2"],"colors":[42]})");
        Layout();
        changed = KnownColours();
        ListStudents({});
        Layout();
        none = KnownColours();
    });
    EXPECT_EQ(first,
              (Pairs{{"bob/k2.course", 16711680}, {"ann/c1.course", 255}, {"ann/cal & home", 65280}, {"ann/gone", 7}}));
    EXPECT_EQ(changed.front(), (std::pair<std::string, double>{"bob/k2.course", 42}));
    EXPECT_EQ(changed.size(), first.size());
    EXPECT_TRUE(none.empty());
}

TEST(DashboardCourseColours, AShortColourListLeavesTheStudentsOwnColour) {
    SaveArea area;
    area.Write("ann/ccs.info", R"({"order":["a","b"],"colors":[255]})");
    area.Write("bob/ccs.info", R"({"order":["c"]})");
    Pairs pairs;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        Index({"ann/ccs.info", "bob/ccs.info"});
        ListStudents({Student("ann", true, 13), Student("bob", true, 21)});
        Layout();
        pairs = KnownColours();
    });
    EXPECT_EQ(pairs, (Pairs{{"ann/a", 255}, {"ann/b", 13}, {"bob/c", 21}}));
}

// What a layout leaves when ann's colour file holds `annFile`, in which
// "LIVE" stands for a live list of the teacher's own, made before the
// layout. Bob's file is sound; only shown students with files are listed.
struct Outcome {
    bool laidOut = false;
    Pairs pairs;
    int mapsLeft = -1;
};

Outcome LayOutWith(const std::string& annFile) {
    constexpr int kIdsLooked = 64;
    SaveArea area;
    area.Write("bob/ccs.info", R"({"order":["k2"],"colors":[5]})");
    area.Write("bob/k2.course", "{}");
    Outcome out;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        const ZVRValue unrelated = apptest::Builtin("ds_list_create", {});
        apptest::Builtin("ds_list_add", {unrelated, Text("not ann's")});
        std::string file = annFile;
        if (const size_t at = file.find("LIVE"); at != std::string::npos)
            file.replace(at, 4, std::to_string(int(Number(unrelated))));
        area.Write("ann/ccs.info", file);
        Index({"ann/ccs.info", "bob/ccs.info", "bob/k2.course"});
        ListStudents({Student("ann", true, 13), Student("bob", true, 21)});
        // Caught here only so that every row of a table reports.
        try {
            Layout();
            out.laidOut = true;
        } catch (const std::exception&) {
        }
        out.pairs = KnownColours();
        out.mapsLeft = 0;
        for (int id = 0; id < kIdsLooked; ++id)
            out.mapsLeft += tovarin::rt::Truthy(apptest::Builtin("ds_exists", {N(id), N(kDsTypeMap)}));
    });
    return out;
}

// A student's file comes from their own account: an "order" or "colors" of
// another shape is no list (a number would name some unrelated live list),
// so the layout goes on, the other students' pairs stay and no map is left.
TEST(DashboardCourseColours, MembersOfAnotherShapeAreNoLists) {
    struct Case {
        const char* file;
        Pairs ann;
    };
    const Case cases[] = {
        {R"({"order":"c1","colors":[1]})", {}},
        {R"({"order":123456,"colors":[1]})", {}},
        {R"({"order":LIVE,"colors":[1]})", {}},
        {R"({"order":{"a":"c1"},"colors":[1]})", {}},
        {R"({"order":["c1"],"colors":"x"})", {{"ann/c1", 13}}},
        {R"({"order":["c1"],"colors":LIVE})", {{"ann/c1", 13}}},
        {R"({"order":["c1"],"colors":{"a":1}})", {{"ann/c1", 13}}},
    };
    const Outcome sound = LayOutWith(R"({"order":["c1"],"colors":[1]})");
    ASSERT_TRUE(sound.laidOut);
    ASSERT_EQ(sound.pairs, (Pairs{{"ann/c1", 1}, {"bob/k2.course", 5}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome damaged = LayOutWith(c.file);
        EXPECT_TRUE(damaged.laidOut);
        Pairs expected = c.ann;
        expected.emplace_back("bob/k2.course", 5);
        EXPECT_EQ(damaged.pairs, expected);
        EXPECT_EQ(damaged.mapsLeft, sound.mapsLeft);
    }
}

}  // namespace
