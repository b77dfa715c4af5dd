// The students' course colours: one pair per row of each shown student's
// sidebar colour file, in the sidebar's order, ".course" only where the
// course file exists; hidden students, missing folders and files, and files
// that do not decode add nothing; a changed file counts at the next layout.
#include <gtest/gtest.h>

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

}  // namespace
