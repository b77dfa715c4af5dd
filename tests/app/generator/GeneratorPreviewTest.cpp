// The Generate page's preview list and generating it into the course, in
// the course room of a running Tovarin: items numbered within their types,
// patterns expanded, tasks wrapped and joined, heights measured; the page's
// Collapse All and Expand All; the preview's state kept across page
// switches; the generated rows in the working copy and the tasks copied
// into the course rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/courseeditor/EditorScene.h"
#include "tests/app/ui/GestureInput.h"

namespace {

using namespace editortest;

constexpr int kPreview = 2, kGenerator = 3;
constexpr const char* kSep = "GsQsKv[OKXC]";

ZVRValue Tabs() { return First(kViewPicker); }
ZVRValue TabWidget(const char* field) { return Field(Tabs(), field); }

// A real click on the middle of a button, a second after the last one
// (`next`: the earliest time of the next click, in ms of the run).
void ClickOn(const ZVRValue& button, double& next) {
    const double now = (Number(Builtin("get_timer")) - 1e6) / 1000;
    const double at = std::max(next, now + 100);
    next = at + 1000;
    Harness_Act(uitest::Play(uitest::Click(at, int(FieldNumber(button, "x") + FieldNumber(button, "w") / 2),
                                           int(FieldNumber(button, "y") + FieldNumber(button, "h") / 2)))
                    .dump());
}

void SwitchTo(int page) {
    const ZVRValue tabs = Tabs();
    Put(tabs, "selection_was", Field(tabs, "selection"));
    Put(tabs, "selection", Num(page));
    UserEvent(tabs, 1);
}

// The course room on the Generate page, its preview's id.
ZVRValue GeneratePage(const HarnessFrames& frames, const ZVRValue& rows) {
    EnterCourseRoom(frames, rows);
    SwitchTo(1);
    frames(1);
    return TabWidget("assignment_preview_id");
}

ZVRValue Numbers(const std::vector<double>& numbers) {
    ZVRValue a = Array({});
    for (size_t i = 0; i < numbers.size(); ++i) SetElement(a, int(i), Num(numbers[i]));
    return a;
}
std::vector<double> NumbersOf(const ZVRValue& array) {
    std::vector<double> out;
    for (int i = 0; i < Length(array); ++i) out.push_back(Number(Element(array, i)));
    return out;
}
// Field f of every row.
std::vector<std::string> Column(const ZVRValue& rows, int f) {
    std::vector<std::string> out;
    for (int i = 0; i < Length(rows); ++i) out.push_back(TextOf(Element(Element(rows, i), f)));
    return out;
}

// The types' patterns written into the preview as the type editor writes
// them, then a build.
struct Type {
    std::string name, description;
    std::vector<std::string> tasks;
    std::string minutes = "30", weight = "1";
};
void SetTypes(const ZVRValue& preview, const std::vector<Type>& types) {
    ZVRValue names = Array({}), descriptions = Array({}), tasks = Array({}), minutes = Array({}), weights = Array({});
    for (size_t t = 0; t < types.size(); ++t) {
        SetElement(names, int(t), Text(types[t].name));
        SetElement(descriptions, int(t), Text(types[t].description));
        std::vector<ZVRValue> taskValues;
        for (const std::string& task : types[t].tasks) taskValues.push_back(Text(task));
        SetElement(tasks, int(t), ListText(taskValues));
        SetElement(minutes, int(t), Text(types[t].minutes));
        SetElement(weights, int(t), Text(types[t].weight));
    }
    Put(preview, "name", names);
    Put(preview, "description", descriptions);
    Put(preview, "tasks", tasks);
    Put(preview, "time_weight", minutes);
    Put(preview, "mark_weight", weights);
    Put(preview, "tiers", Num(double(types.size())));
}

// The lines the list's wrapper makes of a text at the preview's text width
// (left in the preview's own scratch `line`).
std::vector<std::string> WrappedLines(const ZVRValue& preview, const std::string& text) {
    RunScript(ktl_Script_sc_text_multiline, InstanceOf(preview),
              {Text(text), Num(FieldNumber(preview, "w") - 10), Bool(true)});
    std::vector<std::string> lines;
    const ZVRValue wrapped = Field(preview, "line");
    for (int k = 0; k < Length(wrapped); ++k) lines.push_back(TextOf(Element(Element(wrapped, k), 0)));
    return lines;
}

TEST(GeneratorPreview, ANewPreviewShowsTwentyDefaultItems) {
    std::vector<std::string> names, tasks, noWrap, minutes, weights;
    std::vector<double> heights, indent;
    double line = 0, barH = 0, expectedHeight = -1;
    bool collapse = false, barOwned = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({}));
        const ZVRValue preview = Make(kPreview);
        line = Number(Global("event_height_max"));
        const ZVRValue list = Field(preview, "list");
        names = Column(list, 0);
        tasks = Column(list, 2);
        minutes = Column(list, 3);
        weights = Column(list, 4);
        noWrap = Column(Field(preview, "list_tasks_no_wrap"), 2);
        heights = NumbersOf(Field(preview, "list_h"));
        // At the first width of 100 even the bare label may wrap.
        const size_t described = WrappedLines(preview, "Description: ").size();
        const size_t blankTask = WrappedLines(preview, " - ").size();
        EXPECT_EQ(blankTask, 1u);
        expectedHeight = line * double(4 + described + blankTask);
        indent = NumbersOf(Field(preview, "indent"));
        collapse = Truthy(Field(preview, "collapse"));
        const ZVRValue bar = Field(preview, "scrollbar_id");
        barOwned = Number(Field(bar, "parent_id")) == Number(preview);
        barH = FieldNumber(bar, "h");
    });
    EXPECT_EQ(names, std::vector<std::string>(20, ""));
    EXPECT_EQ(minutes, std::vector<std::string>(20, "30"));
    EXPECT_EQ(weights, std::vector<std::string>(20, "1"));
    // One blank task: the separator alone, wrapped or not.
    EXPECT_EQ(tasks, std::vector<std::string>(20, kSep));
    EXPECT_EQ(noWrap, std::vector<std::string>(20, kSep));
    EXPECT_EQ(indent, std::vector<double>(20, 0));
    // Four fixed lines, the labelled description, the blank task.
    EXPECT_EQ(heights, std::vector<double>(20, expectedHeight));
    EXPECT_GE(expectedHeight, 6 * line);
    EXPECT_TRUE(collapse);
    EXPECT_TRUE(barOwned);
    EXPECT_EQ(barH, 500);
}

// Items are numbered within their own type, and each type's patterns are
// expanded for that number: names, descriptions and tasks.
TEST(GeneratorPreview, ItemsAreNumberedWithinTheirTypes) {
    std::vector<std::string> names, descriptions, noWrap, minutes;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = GeneratePage(frames, Rows({}));
        SetTypes(preview, {{"Hw <basic,1,n,1>", "Week <loop,1,n,repeat,2>", {"Read <range,1,5>"}, "45", "2"},
                           {"Lab <basic,1,A,1>", "", {"Report"}, "60", "0"}});
        Put(preview, "item_count", Num(6));
        Put(preview, "indent", Numbers({1, 0, 1, 1, 0, 0}));
        UserEvent(preview, 0);
        const ZVRValue list = Field(preview, "list");
        names = Column(list, 0);
        descriptions = Column(list, 1);
        minutes = Column(list, 3);
        noWrap = Column(Field(preview, "list_tasks_no_wrap"), 2);
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Lab A", "Hw 1", "Lab B", "Lab C", "Hw 2", "Hw 3"}));
    EXPECT_EQ(descriptions, (std::vector<std::string>{"", "Week 1", "", "", "Week 1", "Week 2"}));
    EXPECT_EQ(minutes, (std::vector<std::string>{"60", "45", "60", "60", "45", "45"}));
    const std::string report = std::string(kSep) + "Report";
    EXPECT_EQ(noWrap, (std::vector<std::string>{report, std::string(kSep) + "Read 1-5", report, report,
                                                std::string(kSep) + "Read 6-10", std::string(kSep) + "Read 11-15"}));
}

// Fewer types: an item of a removed type is built as the last type, in
// its sequence, and keeps its stored type for when the type comes back.
TEST(GeneratorPreview, AnItemOfARemovedTypeIsBuiltAsTheLastType) {
    std::vector<std::string> withTwo, withThree;
    std::vector<double> indent;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = GeneratePage(frames, Rows({}));
        SetTypes(preview, {{"A<basic,1,n,1>", "", {}}, {"B<basic,1,n,1>", "", {}}, {"C<basic,1,n,1>", "", {}}});
        Put(preview, "item_count", Num(4));
        Put(preview, "indent", Numbers({2, 1, 2, 0}));
        Put(preview, "tiers", Num(2));
        UserEvent(preview, 0);
        withTwo = Column(Field(preview, "list"), 0);
        indent = NumbersOf(Field(preview, "indent"));
        Put(preview, "tiers", Num(3));
        UserEvent(preview, 0);
        withThree = Column(Field(preview, "list"), 0);
    });
    EXPECT_EQ(withTwo, (std::vector<std::string>{"B1", "B2", "B3", "A1"}));
    EXPECT_EQ(indent, (std::vector<double>{2, 1, 2, 0}));
    EXPECT_EQ(withThree, (std::vector<std::string>{"C1", "B1", "C2", "A1"}));
}

// A type the preview has no patterns for starts with the defaults; an item
// past the stored types is of the first type.
TEST(GeneratorPreview, MissingTypesAndItemsGetTheDefaults) {
    std::vector<std::string> names, minutes, weights, tasks;
    std::vector<double> indent;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = GeneratePage(frames, Rows({}));
        SetTypes(preview, {{"First", "", {}, "45", "3"}});
        Put(preview, "tiers", Num(2));
        Put(preview, "item_count", Num(3));
        Put(preview, "indent", Numbers({1}));
        UserEvent(preview, 0);
        const ZVRValue list = Field(preview, "list");
        names = Column(list, 0);
        minutes = Column(list, 3);
        weights = Column(list, 4);
        tasks = Column(list, 2);
        indent = NumbersOf(Field(preview, "indent"));
    });
    EXPECT_EQ(names, (std::vector<std::string>{"", "First", "First"}));
    EXPECT_EQ(minutes, (std::vector<std::string>{"30", "45", "45"}));
    EXPECT_EQ(weights, (std::vector<std::string>{"1", "3", "3"}));
    EXPECT_EQ(tasks, (std::vector<std::string>{kSep, "", ""}));
    EXPECT_EQ(indent, (std::vector<double>{1, 0, 0}));
}

// A task that wraps keeps its lines joined by "\n" after its separator,
// without the bullet it was measured with; the unwrapped list keeps it
// whole; the height counts every wrapped line.
TEST(GeneratorPreview, WrappedTasksAreJoinedAndMeasured) {
    const std::string longTask = "Read the whole of chapter <basic,3,n,1> and write notes on every section";
    const std::string longDescription = "Covers the material of week <basic,1,n,1> in detail";
    std::string wrapped, noWrap, expected;
    double height = 0, line = 0, emptyHeight = 0;
    std::vector<std::string> taskLines, descriptionLines;
    std::string emptyTasks = "unset";
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = GeneratePage(frames, Rows({}));
        line = Number(Global("event_height_max"));
        Put(preview, "w", Num(260));
        SetTypes(preview, {{"Hw", longDescription, {longTask, "Short"}}, {"Free", "", {}}});
        Put(preview, "item_count", Num(2));
        Put(preview, "indent", Numbers({0, 1}));
        UserEvent(preview, 0);
        taskLines = WrappedLines(preview, " - Read the whole of chapter 3 and write notes on every section");
        descriptionLines = WrappedLines(preview, "Description: Covers the material of week 1 in detail");
        wrapped = TextOf(Element(Element(Field(preview, "list"), 0), 2));
        noWrap = TextOf(Element(Element(Field(preview, "list_tasks_no_wrap"), 0), 2));
        height = Number(Element(Field(preview, "list_h"), 0));
        emptyTasks = TextOf(Element(Element(Field(preview, "list"), 1), 2));
        emptyHeight = Number(Element(Field(preview, "list_h"), 1));
    });
    ASSERT_EQ(taskLines.size(), 3u) << "the fixture's task must wrap into three lines";
    ASSERT_EQ(descriptionLines.size(), 2u);
    EXPECT_EQ(wrapped,
              std::string(kSep) + taskLines[0].substr(3) + "\n" + taskLines[1] + "\n" + taskLines[2] + kSep + "Short");
    EXPECT_EQ(noWrap,
              std::string(kSep) + "Read the whole of chapter 3 and write notes on every section" + kSep + "Short");
    EXPECT_EQ(height, line * (4 + 2 + 3 + 1));
    // A type without tasks: no task text and no task lines.
    EXPECT_EQ(emptyTasks, "");
    EXPECT_EQ(emptyHeight, line * (4 + 1));
}

// Counts and types that no editor writes (a damaged generator file) still
// build a list: no items, or items of the nearest type.
TEST(GeneratorPreview, OddCountsAndTypesStillBuild) {
    struct Case {
        const char* name;
        ZVRValue count, tiers, indent;
        std::vector<std::string> names;
    };
    std::vector<std::vector<std::string>> results;
    std::vector<std::string> labels;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = GeneratePage(frames, Rows({}));
        const std::vector<Case> cases = {
            {"no items", Num(0), Num(1), Numbers({0}), {}},
            {"a negative count", Num(-4), Num(1), Numbers({0}), {}},
            {"no types", Num(2), Num(0), Numbers({0, 0}), {"A1", "A2"}},
            {"a type that is no number", Num(2), Num(2), Array({Text("x"), Num(1)}), {"A1", "B1"}},
            {"a negative type", Num(2), Num(2), Numbers({-3, 1.5}), {"A1", "B1"}},
            {"indent that is no array", Num(2), Num(2), Num(7), {"A1", "A2"}},
        };
        for (const Case& c : cases) {
            SetTypes(preview, {{"A<basic,1,n,1>", "", {}}, {"B<basic,1,n,1>", "", {}}});
            Put(preview, "item_count", c.count);
            Put(preview, "tiers", c.tiers);
            Put(preview, "indent", c.indent);
            UserEvent(preview, 0);
            labels.push_back(c.name);
            results.push_back(Column(Field(preview, "list"), 0));
            EXPECT_EQ(Length(Field(preview, "list_tasks_no_wrap")), int(c.names.size())) << c.name;
            EXPECT_EQ(results.back(), c.names) << c.name;
        }
    });
    EXPECT_EQ(labels.size(), 6u);
}

// The page's buttons set how the items show, one button a step, and only
// ask for a redraw.
TEST(GeneratorPreview, CollapseAllAndExpandAllSetTheItemsState) {
    std::vector<bool> collapse, collapsePressed, expandPressed;
    std::vector<double> drawnHeight;
    double builtHeights = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = GeneratePage(frames, Rows({}));
        const ZVRValue collapseAll = TabWidget("collapse_all_button_id"), expandAll = TabWidget("expand_all_button_id");
        ASSERT_TRUE(InstanceOf(collapseAll) && InstanceOf(expandAll));
        auto record = [&] {
            collapse.push_back(Truthy(Field(preview, "collapse")));
            drawnHeight.push_back(FieldNumber(preview, "surface_total_h"));
            collapsePressed.push_back(Truthy(Field(collapseAll, "pressed")));
            expandPressed.push_back(Truthy(Field(expandAll, "pressed")));
        };
        Put(preview, "list_h", Array({}));
        Put(preview, "update", Bool(false));
        Put(expandAll, "pressed", Bool(true));
        frames(1);
        record();
        // Both in one step: Collapse All first, Expand All the step after.
        Put(preview, "update", Bool(false));
        Put(collapseAll, "pressed", Bool(true));
        Put(expandAll, "pressed", Bool(true));
        frames(1);
        record();
        frames(1);
        record();
        builtHeights = Length(Field(preview, "list_h"));
    });
    EXPECT_EQ(collapse, (std::vector<bool>{false, true, false}));
    // Each change is drawn in its own step: with no heights built, an
    // expanded item takes only its gap, a collapsed one a line and its gap.
    EXPECT_EQ(drawnHeight, (std::vector<double>{20 * 2, 20 * (kLine + 2), 20 * 2}));
    EXPECT_EQ(collapsePressed, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(expandPressed, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(builtHeights, 0) << "the buttons rebuild nothing";
}

// Leaving the page stores the items' types, the count, the collapse state
// and the number of types; coming back builds the preview from them.
TEST(GeneratorPreview, ItsStateComesBackWithThePage) {
    std::vector<double> indent;
    double tiers = 0, count = 0, rows = 0;
    bool collapse = true;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        ZVRValue preview = GeneratePage(frames, Rows({}));
        const ZVRValue generator = TabWidget("assignment_generator_id");
        Put(generator, "tiers", Num(2));
        UserEvent(generator, 1);
        Put(preview, "tiers", Num(2));
        Put(preview, "indent", Numbers({1, 0, 1}));
        Put(preview, "collapse", Bool(false));
        Put(TabWidget("assignment_count_id"), "number", Num(3));
        Put(TabWidget("assignment_count_id"), "change", Bool(true));
        frames(1);
        SwitchTo(0);
        frames(2);
        EXPECT_EQ(Count(kPreview), 0);
        SwitchTo(1);
        frames(1);
        preview = TabWidget("assignment_preview_id");
        indent = NumbersOf(Field(preview, "indent"));
        tiers = FieldNumber(preview, "tiers");
        count = FieldNumber(preview, "item_count");
        collapse = Truthy(Field(preview, "collapse"));
        rows = Length(Field(preview, "list"));
        EXPECT_EQ(Count(kGenerator), 1);
    });
    EXPECT_EQ(std::vector<double>(indent.begin(), indent.begin() + 3), (std::vector<double>{1, 0, 1}));
    EXPECT_EQ(tiers, 2);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(collapse);
    EXPECT_EQ(rows, 3);
}

// The course's rows replaced by the previewed items: each with its fields
// as a fresh item, its non-empty tasks, one open flag per task; the page
// goes to Edit.
TEST(GenerateAssignments, ThePreviewReplacesTheCoursesRows) {
    std::vector<std::string> names, descriptions;
    std::vector<std::vector<std::string>> tasks;
    std::vector<std::vector<bool>> flags;
    std::vector<double> minutes, weights, dues, completed, times, grades, rest, dropdown;
    std::vector<std::string> field8;
    std::vector<bool> numericKinds;
    std::vector<int> sizes;
    double page = -1, pageWas = -1;
    bool fromCopy = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        ZVRValue graded = Row("Old");
        SetElement(graded, 9, Num(88));
        const ZVRValue preview = GeneratePage(frames, Rows({graded, Row("Older")}));
        SetTypes(preview, {{"Hw <basic,1,n,1>", "Part <basic,1,a,1>", {"Read <range,1,5>", "", "Write"}, "45", "2"},
                           {"Quiz", "", {}, "20", "0"}});
        Put(preview, "item_count", Num(3));
        Put(preview, "indent", Numbers({0, 1, 0}));
        UserEvent(preview, 0);
        RunScript(ktl_Script_sc_button_generate_assignmnets, nullptr);
        const ZVRValue content = Field(Controller(), "course_content");
        for (int i = 0; i < Length(content); ++i) {
            const ZVRValue r = Element(content, i);
            sizes.push_back(Length(r));
            names.push_back(TextOf(Element(r, 0)));
            descriptions.push_back(TextOf(Element(r, 1)));
            const ZVRValue time = Element(r, 2);
            minutes.push_back(Number(time));
            numericKinds.push_back(KIND_OF(&time) != KIND_STRING);
            dues.push_back(Number(Element(r, 3)));
            weights.push_back(Number(Element(r, 4)));
            flags.push_back(Flags(Element(r, 5)));
            completed.push_back(Number(Element(r, 6)));
            times.push_back(Number(Element(r, 7)));
            field8.push_back(TextOf(Element(r, 8)));
            grades.push_back(Number(Element(r, 9)));
            tasks.push_back(Names(Element(r, 10)));
            for (int f = 11; f <= 13; ++f) rest.push_back(Number(Element(r, f)));
        }
        dropdown = NumbersOf(Field(Controller(), "dropdown"));
        fromCopy = Truthy(Field(Controller(), "load_course_from_temporary"));
        page = FieldNumber(Tabs(), "selection");
        pageWas = FieldNumber(Tabs(), "selection_was");
    });
    EXPECT_EQ(sizes, (std::vector<int>{14, 14, 14}));
    EXPECT_EQ(names, (std::vector<std::string>{"Hw 1", "Quiz", "Hw 2"}));
    EXPECT_EQ(descriptions, (std::vector<std::string>{"Part a", "", "Part b"}));
    EXPECT_EQ(minutes, (std::vector<double>{45, 20, 45}));
    EXPECT_EQ(numericKinds, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(weights, (std::vector<double>{2, 0, 2}));
    EXPECT_EQ(dues, (std::vector<double>{-1, -1, -1}));
    EXPECT_EQ(completed, (std::vector<double>{-1, -1, -1}));
    EXPECT_EQ(times, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(field8, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(grades, (std::vector<double>{-1, -1, -1}));
    EXPECT_EQ(rest, std::vector<double>(9, 0));
    // The blank task between two others is no task. A row without tasks is
    // written with empty lists, which the Edit page's editor (built by the
    // same call) reads back as one blank open task.
    EXPECT_EQ(tasks, (std::vector<std::vector<std::string>>{{"Read 1-5", "Write"}, {""}, {"Read 6-10", "Write"}}));
    EXPECT_EQ(flags, (std::vector<std::vector<bool>>{{false, false}, {false}, {false, false}}));
    EXPECT_EQ(dropdown, (std::vector<double>{0, 0, 0}));
    EXPECT_TRUE(fromCopy);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(pageWas, 1);
}

TEST(GenerateAssignments, AnEmptyPreviewLeavesNoRowsAndNoPreviewLeavesThemAll) {
    double emptyRows = -1, keptRows = -1, keptPage = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = GeneratePage(frames, Rows({Row("A"), Row("B")}));
        Put(preview, "item_count", Num(0));
        UserEvent(preview, 0);
        RunScript(ktl_Script_sc_button_generate_assignmnets, nullptr);
        emptyRows = Length(Field(Controller(), "course_content"));
    });
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        GeneratePage(frames, Rows({Row("A"), Row("B")}));
        Put(Controller(), "course_content", Rows({Row("A"), Row("B")}));
        Put(Tabs(), "assignment_preview_id", Num(-4));
        RunScript(ktl_Script_sc_button_generate_assignmnets, nullptr);
        keptRows = Length(Field(Controller(), "course_content"));
        keptPage = FieldNumber(Tabs(), "selection");
    });
    EXPECT_EQ(emptyRows, 0);
    EXPECT_EQ(keptRows, 2);
    EXPECT_EQ(keptPage, 1);
}

// The page's Generate button over a course with rows: "No" keeps them,
// "Yes" replaces them with the preview.
TEST(GenerateAssignments, TheButtonAsksBeforeReplacingRows) {
    std::vector<std::string> afterNo, afterYes;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = GeneratePage(frames, Rows({Row("Mine")}));
        Put(Controller(), "course_content", Rows({Row("Mine")}));
        SetTypes(preview, {{"Gen <basic,1,n,1>", "", {"t"}}});
        Put(preview, "item_count", Num(2));
        UserEvent(preview, 0);
        double next = 0;
        for (int button : {1, 0}) {
            Put(TabWidget("assignment_generate_id"), "pressed", Bool(true));
            frames(1);
            const ZVRValue q = First(kQuestion);
            ASSERT_TRUE(InstanceOf(q));
            EXPECT_EQ(TextOf(Field(q, "type")), "generate_assignments");
            ClickOn(Field(q, button == 0 ? "button_0" : "button_1"), next);
            frames(1);
            EXPECT_FALSE(InstanceOf(First(kQuestion)));
            (button == 1 ? afterNo : afterYes) = Column(Field(Controller(), "course_content"), 0);
        }
    });
    EXPECT_EQ(afterNo, (std::vector<std::string>{"Mine"}));
    EXPECT_EQ(afterYes, (std::vector<std::string>{"Gen 1", "Gen 2"}));
}

// The preview's user event 1, from the view tabs: the wrapped tasks go
// into the course rows of the same index with their line breaks, with one
// open flag each; a row the course lacks is not made.
TEST(GeneratorPreview, ItsTasksAreCopiedIntoTheCourseRows) {
    std::vector<std::vector<std::string>> tasks;
    std::vector<std::vector<bool>> flags;
    std::vector<std::string> expected;
    std::string untouched;
    int rows = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue preview = GeneratePage(frames, Rows({}));
        Put(preview, "w", Num(200));
        SetTypes(preview, {{"Hw", "", {"Read the whole of chapter three and write notes on every section", "Short"}}});
        Put(preview, "item_count", Num(3));
        UserEvent(preview, 0);
        const std::string wrapped = TextOf(Element(Element(Field(preview, "list"), 0), 2));
        const std::string first = wrapped.substr(std::string(kSep).size(), wrapped.rfind(kSep) - 12);
        expected = {first, "Short"};
        Put(Controller(), "course_content", Rows({Row("A"), Row("B")}));
        CInstance* tabs = InstanceOf(Tabs());
        ZVRValue result;
        ktl_Object_ob_assignment_generator_preview_Other_11(tabs, tabs, result, 0, nullptr);
        const ZVRValue content = Field(Controller(), "course_content");
        rows = Length(content);
        for (int i = 0; i < rows; ++i) {
            tasks.push_back(Names(Element(Element(content, i), 10)));
            flags.push_back(Flags(Element(Element(content, i), 5)));
        }
        untouched = TextOf(Element(Element(content, 1), 0));
    });
    ASSERT_NE(expected[0].find('\n'), std::string::npos) << "the fixture's first task must wrap";
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(tasks, (std::vector<std::vector<std::string>>{expected, expected}));
    EXPECT_EQ(flags, (std::vector<std::vector<bool>>{{false, false}, {false, false}}));
    EXPECT_EQ(untouched, "B");
}

}  // namespace
