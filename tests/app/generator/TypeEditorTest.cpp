// The assignment type editor on the Generate page: its type records and
// widgets, adding and deleting types, every edit copied into the records
// and the preview in its own step, the layout that follows a growing
// description, scrolling (offset kept within its bounds, the end shown two
// steps after an add) and the two buttons painted on the panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/generator/TypeEditorScene.h"

namespace {

using namespace typeeditortest;

// The type records as texts: name, description, tasks joined by "|",
// minutes and weight.
std::vector<std::string> Records(const ZVRValue& editor) {
    std::vector<std::string> out;
    const ZVRValue rows = Field(editor, "list_data");
    for (int i = 0; i < Length(rows); ++i) {
        const ZVRValue row = Element(rows, i);
        std::string tasks;
        for (const std::string& t : Names(Element(row, 2))) tasks += (tasks.empty() ? "" : "|") + t;
        out.push_back(TextOf(Element(row, 0)) + "/" + TextOf(Element(row, 1)) + "/" + tasks + "/" +
                      TextOf(Builtin("string", {Element(row, 3)})) + "/" +
                      TextOf(Builtin("string", {Element(row, 4)})));
    }
    return out;
}
// What the widgets of every type show: name (chips as placeholders),
// description, tasks, minutes and weight.
std::vector<std::string> Shown(const ZVRValue& editor) {
    std::vector<std::string> out;
    for (int i = 0; i < Length(Field(editor, "list")); ++i) {
        std::string tasks;
        for (const std::string& t : Names(Field(Widget(editor, i, 2), "ds_list_string")))
            tasks += (tasks.empty() ? "" : "|") + t;
        out.push_back(TextOf(Field(Widget(editor, i, 0), "text_actual")) + "/" +
                      TextOf(Field(Widget(editor, i, 1), "text")) + "/" + tasks + "/" +
                      TextOf(Builtin("string", {Field(Widget(editor, i, 3), "number")})) + "/" +
                      TextOf(Builtin("string", {Field(Widget(editor, i, 4), "number")})));
    }
    return out;
}
std::vector<std::string> PreviewNames(const ZVRValue& preview) {
    std::vector<std::string> out;
    const ZVRValue names = Field(preview, "name");
    for (int i = 0; i < Length(names); ++i) out.push_back(TextOf(Element(names, i)));
    return out;
}
int LiveWidgets(const ZVRValue& editor) {
    int live = 0;
    for (int i = 0; i < Length(Field(editor, "list")); ++i)
        for (int f = 0; f < 5; ++f) live += Truthy(Builtin("instance_exists", {Widget(editor, i, f)})) ? 1 : 0;
    return live;
}

TEST(TypeEditor, ANewEditorHasOneTypeWithTheFirstPattern) {
    std::vector<std::string> records, previewNames;
    std::string fieldText, previewMinutes, previewWeight;
    int live = 0;
    double tiers = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        records = Records(editor);
        tiers = FieldNumber(editor, "tiers");
        live = LiveWidgets(editor);
        fieldText = TextOf(Field(Widget(editor, 0, 0), "text_actual"));
        previewNames = PreviewNames(PreviewOf());
        previewMinutes = TextOf(Element(Field(PreviewOf(), "time_weight"), 0));
        previewWeight = TextOf(Element(Field(PreviewOf(), "mark_weight"), 0));
    });
    EXPECT_EQ(records, (std::vector<std::string>{"Assignment <basic,1,n,1>//"
                                                 "/30/1"}));
    EXPECT_EQ(tiers, 1);
    EXPECT_EQ(live, 5);
    // The field shows the code as a chip; the record and the preview keep the code.
    EXPECT_NE(fieldText, "Assignment <basic,1,n,1>");
    EXPECT_EQ(fieldText.rfind("Assignment ", 0), 0u);
    EXPECT_EQ(previewNames, (std::vector<std::string>{"Assignment <basic,1,n,1>"}));
    EXPECT_EQ(previewMinutes, "30");
    EXPECT_EQ(previewWeight, "1");
}

// An added type is empty, whatever the first type's pattern; the preview
// takes the new type count.
TEST(TypeEditor, TheAddButtonAppendsAnEmptyType) {
    std::vector<std::string> records;
    double previewTiers = 0;
    int live = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        const Rect add = AddButton(editor);
        ClickAt(add.cx(), add.cy());
        frames(1);
        records = Records(editor);
        live = LiveWidgets(editor);
        previewTiers = FieldNumber(PreviewOf(), "tiers");
    });
    EXPECT_EQ(records, (std::vector<std::string>{"Assignment <basic,1,n,1>//"
                                                 "/30/1",
                                                 "//"
                                                 "/30/1"}));
    EXPECT_EQ(live, 10);
    EXPECT_EQ(previewTiers, 2);
}

// Deleting a type moves every later type up with all five of its values,
// in the records and in the widgets; the only type deleted leaves one
// empty type.
TEST(TypeEditor, DeletingATypeMovesTheLaterOnesUp) {
    const std::vector<TypeRow> three = {{"A <basic,1,n,1>", "first", {"a1"}, 10, 2},
                                        {"B", "second", {"b1", "b2"}, 20, 0},
                                        {"C", "third", {"c1", "c2", "c3"}, 40, 7}};
    struct Case {
        std::vector<TypeRow> types;
        int doomed;
        std::vector<std::string> records;
        double previewTiers;
    };
    const std::vector<Case> cases = {
        {three, 1, {"A <basic,1,n,1>/first/a1/10/2", "C/third/c1|c2|c3/40/7"}, 2},
        {three, 2, {"A <basic,1,n,1>/first/a1/10/2", "B/second/b1|b2/20/0"}, 2},
        {{{"Only", "one", {"x"}, 15, 3}},
         0,
         {"//"
          "/30/1"},
         1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> records, shown, previewNames;
        double tiers = 0, previewTiers = 0;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue editor = GeneratePage(frames);
            LoadTypes(editor, c.types);
            frames(1);
            Put(editor, "tier_to_delete", Num(c.doomed));
            UserEvent(editor, 2);
            frames(1);
            records = Records(editor);
            shown = Shown(editor);
            tiers = FieldNumber(editor, "tiers");
            previewTiers = FieldNumber(PreviewOf(), "tiers");
        });
        EXPECT_EQ(records, c.records) << "deleting " << c.doomed;
        EXPECT_EQ(tiers, double(c.records.size()));
        EXPECT_EQ(previewTiers, c.previewTiers);
        ASSERT_EQ(shown.size(), c.records.size());
        // The widgets show the records (the chip's code stands as its placeholder).
        for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], c.records[i]);
    }
}

// A generator file may count more types than it stores: the missing ones
// are new types. Stored weights are shown as they are, except -1, which
// is shown and stored as 1; a weight of 0 shows "No grade".
TEST(TypeEditor, LoadedTypesAreCompletedAndTheirWeightsKept) {
    std::vector<std::string> records, shown;
    bool zeroIsNoGrade = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        LoadTypes(editor, {{"Q", "", {""}, 45, -1}, {"R", "", {""}, 30, 0}}, 4);
        frames(1);
        records = Records(editor);
        shown = Shown(editor);
        zeroIsNoGrade = Truthy(Field(Widget(editor, 1, 4), "zero_is_not_graded"));
    });
    EXPECT_EQ(records, (std::vector<std::string>{"Q//"
                                                 "/45/1",
                                                 "R//"
                                                 "/30/0",
                                                 "//"
                                                 "/30/1",
                                                 "//"
                                                 "/30/1"}));
    EXPECT_EQ(shown, records);
    EXPECT_TRUE(zeroIsNoGrade);
}

// A letter typed into a name field (a real click into it, then a key)
// reaches the record and the preview in the step of the key.
TEST(TypeEditor, ATypedLetterReachesTheRecordAndThePreviewInItsStep) {
    std::string stored, previewName, previewItem;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        LoadTypes(editor, {{"Lab", "", {""}, 30, 1}});
        frames(1);
        const ZVRValue name = Widget(editor, 0, 0);
        ClickAt(FieldNumber(name, "x") + FieldNumber(name, "w") - 20, FieldNumber(name, "y") + kLine / 2);
        frames(1);
        Harness_Act(json::array({{{"key_down", {{"key", 88}, {"char", "x"}}}}, {{"steps", 1}}}).dump());
        stored = TextOf(Stored(editor, 0, 0));
        previewName = TextOf(Element(Field(PreviewOf(), "name"), 0));
        previewItem = TextOf(Element(Element(Field(PreviewOf(), "list"), 0), 0));
        Harness_Act(json::array({{{"key_up", 88}}, {{"steps", 1}}}).dump());
    });
    EXPECT_EQ(stored, "Labx");
    EXPECT_EQ(previewName, "Labx");
    EXPECT_EQ(previewItem, "Labx");
}

// A description that wraps to one more line moves its type's task list
// and counters, and every later type, down by the growth of its height.
TEST(TypeEditor, AGrowingDescriptionMovesTheFieldsBelowIt) {
    std::vector<double> before, after;
    double growth = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        LoadTypes(editor, {{"A", "short", {""}, 30, 1}, {"B", "", {""}, 30, 1}});
        frames(2);
        auto tops = [&] {
            std::vector<double> y;
            for (int f : {2, 3, 4}) y.push_back(FieldNumber(Widget(editor, 0, f), "y"));
            for (int f = 0; f < 5; ++f) y.push_back(FieldNumber(Widget(editor, 1, f), "y"));
            return y;
        };
        before = tops();
        const ZVRValue description = Widget(editor, 0, 1);
        const double h0 = FieldNumber(description, "h");
        std::string longer = "short";
        while (TextWidth(longer) < FieldNumber(description, "w") * 1.5) longer += " and more words";
        // As the field's own editing leaves it: new text, rewrap asked, changed.
        Put(description, "text", Text(longer));
        Put(description, "update", Bool(true));
        Put(description, "change", Bool(true));
        frames(2);
        growth = FieldNumber(description, "h") - h0;
        after = tops();
    });
    EXPECT_GE(growth, kLine);
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < after.size(); ++k) EXPECT_EQ(after[k] - before[k], growth) << "field " << k;
}

// An edit of the first of two task lines reaches the record in its step;
// one of the last line reaches it one step later. The preview has both at
// once.
TEST(TypeEditor, TaskLineEditsReachTheRecord) {
    struct Case {
        int line;
        std::vector<std::string> sameStep, nextStep;
    };
    const std::vector<Case> cases = {{0, {"Read more", "Write"}, {"Read more", "Write"}},
                                     {1, {"Read", "Write"}, {"Read", "Write more"}}};
    for (const Case& c : cases) {
        std::vector<std::string> sameStep, nextStep, preview;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            const ZVRValue editor = GeneratePage(frames);
            LoadTypes(editor, {{"A", "", {"Read", "Write"}, 30, 1}});
            frames(2);
            const ZVRValue line = Element(Field(Widget(editor, 0, 2), "ds_list_ids"), c.line);
            Put(line, "text", Text(TextOf(Field(line, "text")) + " more"));
            Put(line, "change", Bool(true));
            frames(1);
            sameStep = Names(Stored(editor, 0, 2));
            preview = Names(Element(Field(PreviewOf(), "tasks"), 0));
            frames(1);
            nextStep = Names(Stored(editor, 0, 2));
        });
        EXPECT_EQ(sameStep, c.sameStep) << "line " << c.line;
        EXPECT_EQ(nextStep, c.nextStep) << "line " << c.line;
        EXPECT_EQ(preview, c.nextStep) << "line " << c.line;
    }
}

// A counter's new number is stored as a number and sent to the preview as text.
TEST(TypeEditor, ACounterSetTo50StoresTheNumberAndThePreviewItsText) {
    ZVRValue stored;
    std::string preview, item;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        const ZVRValue time = Widget(editor, 0, 3);
        Put(time, "number", Num(50));
        Put(time, "change", Bool(true));
        frames(1);
        stored = Stored(editor, 0, 3);
        preview = TextOf(Element(Field(PreviewOf(), "time_weight"), 0));
        item = TextOf(Element(Element(Field(PreviewOf(), "list"), 0), 3));
    });
    EXPECT_EQ(KIND_OF(&stored), KIND_NUMBER);
    EXPECT_EQ(Number(stored), 50);
    EXPECT_EQ(preview, "50");
    EXPECT_EQ(item, "50");
}

// Content shorter than the panel is shown from its top whatever the offset.
TEST(TypeEditor, ContentShorterThanThePanelKeepsOffsetZero) {
    double offset = -1, nameY = 0, expectedY = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        Put(editor, "draw_y_offset", Num(-40));
        frames(2);
        offset = FieldNumber(editor, "draw_y_offset");
        nameY = FieldNumber(Widget(editor, 0, 0), "y");
        expectedY = FieldNumber(editor, "y") + 5 + Number(Global("height_mid"));
        EXPECT_LT(FieldNumber(editor, "surface_total_h"), FieldNumber(editor, "h"));
    });
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(nameY, expectedY);
}

// After an add the panel shows the end of its content two steps after the
// click; not before.
TEST(TypeEditor, AfterAnAddThePanelShowsItsEndTwoStepsLater) {
    std::vector<double> offsets;
    double lowest = 0, types = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        LoadTypes(editor, {{"A", "", {""}, 30, 1}, {"B", "", {""}, 30, 1}, {"C", "", {""}, 30, 1}});
        frames(2);
        ASSERT_GT(FieldNumber(editor, "surface_total_h"), FieldNumber(editor, "h"));
        // The add button lies below the panel's edge: scroll to it first.
        Put(editor, "draw_y_offset", Num(-1e6));
        frames(2);
        const Rect add = AddButton(editor);
        Put(editor, "draw_y_offset", Num(FieldNumber(editor, "draw_y_offset") + 30));
        frames(1);
        // Press in one step, release in the next: the add ran in the first.
        Harness_Act(json::array({{{"pointer", {add.cx(), add.y1 + 40}}},
                                 {{"button_down", "left"}},
                                 {{"steps", 1}},
                                 {{"button_up", "left"}}})
                        .dump());
        offsets.push_back(FieldNumber(editor, "draw_y_offset"));
        frames(1);
        offsets.push_back(FieldNumber(editor, "draw_y_offset"));
        frames(1);
        offsets.push_back(FieldNumber(editor, "draw_y_offset"));
        lowest = FieldNumber(editor, "h") - FieldNumber(editor, "surface_total_h");
        types = FieldNumber(editor, "tiers");
    });
    EXPECT_EQ(types, 4);
    ASSERT_EQ(offsets.size(), 3u);
    EXPECT_EQ(offsets[0], offsets[1]) << "not yet one step after";
    EXPECT_EQ(offsets[2], lowest);
    EXPECT_LT(offsets[2], offsets[1]);
}

// The wheel over the panel scrolls it, never past either end, and the
// widgets follow at the next redraw.
TEST(TypeEditor, TheWheelKeepsTheOffsetWithinItsBounds) {
    double down = 1, up = -1, lowest = 0, nameShift = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        LoadTypes(editor, {{"A", "", {""}, 30, 1}, {"B", "", {""}, 30, 1}, {"C", "", {""}, 30, 1}});
        frames(2);
        PointerAt(FieldNumber(editor, "x") + FieldNumber(editor, "w") / 2,
                  FieldNumber(editor, "y") + FieldNumber(editor, "h") / 2);
        const double nameY = FieldNumber(Widget(editor, 0, 0), "y");
        Wheel("down", 40);
        frames(1);
        down = FieldNumber(editor, "draw_y_offset");
        lowest = FieldNumber(editor, "h") - FieldNumber(editor, "surface_total_h");
        nameShift = FieldNumber(Widget(editor, 0, 0), "y") - nameY;
        Wheel("up", 40);
        frames(1);
        up = FieldNumber(editor, "draw_y_offset");
    });
    EXPECT_LT(lowest, 0);
    EXPECT_EQ(down, lowest);
    EXPECT_EQ(nameShift, lowest);
    EXPECT_EQ(up, 0);
}

// "Delete type" deletes its type only on a left press, and not while a
// question window is open; it asks nothing.
TEST(TypeEditor, DeleteTypeDeletesOnlyOnAPressWithNoMessageWindow) {
    std::vector<double> counts;
    std::vector<std::string> left;
    double questions = -1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        LoadTypes(editor, {{"A", "", {""}, 30, 1}, {"B", "", {""}, 30, 1}});
        frames(2);
        const Rect area = DeleteArea(editor, 0);
        PointerAt(area.cx(), area.cy());
        frames(2);
        counts.push_back(FieldNumber(editor, "tiers"));
        const ZVRValue window = Make(kQuestion, "la_11");
        frames(1);
        ClickAt(area.cx(), area.cy());
        counts.push_back(FieldNumber(editor, "tiers"));
        Builtin("instance_destroy", {window});
        frames(1);
        ClickAt(area.cx(), area.cy());
        counts.push_back(FieldNumber(editor, "tiers"));
        left = Records(editor);
        questions = Count(kQuestion);
    });
    EXPECT_EQ(counts, (std::vector<double>{2, 2, 1}));
    EXPECT_EQ(left, (std::vector<std::string>{"B//"
                                              "/30/1"}));
    EXPECT_EQ(questions, 0);
}

// The add button takes a press only on its part inside the panel; at nine
// types there is none.
TEST(TypeEditor, TheAddButtonAnswersOnItsVisiblePartAndGoesAtNine) {
    std::vector<double> counts;
    double endWithNine = 0, blocksEnd = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        frames(1);
        // Half the button below the panel's bottom edge.
        const Rect add = AddButton(editor);
        const double visibleH = (add.y2 - add.y1) / 2;
        Put(editor, "h", Num(add.y1 + visibleH - FieldNumber(editor, "y")));
        frames(2);
        ClickAt(add.cx(), add.y2 - visibleH / 2);
        frames(2);
        counts.push_back(FieldNumber(editor, "tiers"));
        ClickAt(add.cx(), add.y1 + visibleH / 2);
        frames(2);
        counts.push_back(FieldNumber(editor, "tiers"));

        std::vector<TypeRow> nine(9, TypeRow{"T", "", {""}, 30, 1});
        Put(editor, "h", Num(4000));
        LoadTypes(editor, nine);
        frames(2);
        endWithNine = FieldNumber(editor, "y") + FieldNumber(editor, "surface_total_h");
        const Rect last = DeleteArea(editor, 8);
        blocksEnd = last.y2 + 2;
        ClickAt(FieldNumber(editor, "x") + 20, endWithNine + kLine);
        frames(2);
        counts.push_back(FieldNumber(editor, "tiers"));
    });
    EXPECT_EQ(counts, (std::vector<double>{1, 2, 9}));
    EXPECT_EQ(endWithNine, blocksEnd) << "no button below nine types";
}

}  // namespace
