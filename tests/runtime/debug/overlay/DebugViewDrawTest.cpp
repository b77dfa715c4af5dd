// The debug views' references and controls: reading and writing through a
// reference, the slider, drop-down and colour mappings, a freed target, and
// a section's values copied to the clipboard as JSON and pasted back.
#include "runtime/debug/overlay/DebugViewDraw.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/builtins/drawing/DebugViewFunctions.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"

namespace {

// Each test starts without views from earlier ones and with a struct whose variables hold 1, 2 and
// 3. m_refs keeps the index of a reference to each, in the order of kNames. Controls are added
// with those indices, while Read and Write look the reference up again on each call, so a test can
// check what a control or a paste did to the variable itself.
class DebugViewDraw : public ::testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        DebugOverlay_Link();
        Debug_ResetViews();
        m_object = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
        for (int i = 0; i < 3; ++i) {
            RValue v = Num(i + 1);
            Variable_SetValue_Direct(m_object, kSlot + i, kDbgNoIndex, &v);
            m_refs[i] = Debug_CreateRef(kNames[i], m_object, kSlot + i, kDbgNoIndex);
        }
    }
    void TearDown() override {
        Debug_ResetViews();
        // The display flags are global, so they are cleared here to keep a test from handing them
        // on to the next one.
        GraphicsPerf::ms_DisplayFlags = 0;
    }
    double Read(int i) {
        RValue v{};
        // EXPECT_TRUE, because an ASSERT macro returns from its function without a value and
        // cannot be used in one that returns double.
        EXPECT_TRUE(DBGRef_Get(Debug_GetRef(m_refs[i]), &v));
        const double d = REAL_RValue_Ex(&v);
        // The number is taken out before the value is released.
        FREE_RValue(&v);
        return d;
    }
    void Write(int i, double d) {
        RValue v = Num(d);
        EXPECT_TRUE(DBGRef_Set(Debug_GetRef(m_refs[i]), &v));
    }
    static constexpr int kSlot = 100001;
    // These names are also the member names in a section's JSON, which is how "speed" in the paste
    // test below reaches the variable behind m_refs[0].
    static constexpr const char* kNames[3] = {"speed", "gravity", "lives"};
    ZVObjectBase* m_object = nullptr;
    int m_refs[3] = {-1, -1, -1};
};

TEST_F(DebugViewDraw, AReferenceReadsAndWritesItsVariable) {
    EXPECT_EQ(Read(1), 2.0);
    Write(1, 7.5);
    EXPECT_EQ(Read(1), 7.5);
}

TEST_F(DebugViewDraw, AFreedTargetCannotBeReadOrWritten) {
    const DBGRef* ref = Debug_GetRef(m_refs[0]);
    // Detaching makes the target count as freed while the reference itself keeps its index and can
    // still be looked up, so get and set have to notice by themselves and return false.
    ref->target->DetachReference(m_object);
    RValue v{};
    EXPECT_FALSE(DBGRef_Get(ref, &v));
    RValue w = Num(3);
    EXPECT_FALSE(DBGRef_Set(ref, &w));
}

TEST(DebugSlider, StepsGivePositions) {
    // Both ends count: (1 - 0) / 0.25 is 4 steps and therefore 5 positions. Position p then stands
    // for the minimum plus p steps.
    EXPECT_EQ(DbgSlider_Positions(0, 1, 0.25), 5);
    std::vector<double> values;
    for (int p = 0; p < 5; ++p) values.push_back(DbgSlider_PositionValue(0, 0.25, p));
    EXPECT_EQ(values, (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(DbgSlider_Positions(10, 20, 5), 3);
    EXPECT_EQ(DbgSlider_PositionValue(10, 5, 0), 10);
    EXPECT_EQ(DbgSlider_PositionValue(10, 5, 1), 15);
    EXPECT_EQ(DbgSlider_PositionValue(10, 5, 2), 20);
    // 16 lies 1.2 steps above 10, which rounds to position 1. 99 would be far beyond the end and
    // gives 2, the last of the 3 positions.
    EXPECT_EQ(DbgSlider_ValuePosition(10, 5, 3, 16), 1) << "the nearest position";
    EXPECT_EQ(DbgSlider_ValuePosition(10, 5, 3, 99), 2) << "clamped";
    EXPECT_EQ(DbgSlider_Positions(0, 1, 0), 0) << "a step of 0 is a plain slider";
    EXPECT_EQ(DbgSlider_Positions(0, 1, -1), 0);
    // 0.1 has no exact binary form, yet the count must come out as 10 steps plus one, or the
    // slider could not reach its maximum.
    EXPECT_EQ(DbgSlider_Positions(0, 1, 0.1), 11);
}

TEST(DebugDropDown, NumbersFollowTheGivenOnes) {
    // Counting starts at 0, and an explicit number restarts it: "mid" sets 10, so "high" gets 11
    // rather than 2.
    const DbgDropDownElements e = DbgDropDown_Parse("low,mid:10,high");
    EXPECT_EQ(e.names, (std::vector<std::string>{"low", "mid", "high"}));
    EXPECT_EQ(e.numbers, (std::vector<int64_t>{0, 10, 11}));
    const DbgDropDownElements f = DbgDropDown_Parse("a,b:5,c:x");
    // "c:x" does carry a number part, so it does not continue from 5 to 6; the part has no digits
    // and yields 0.
    EXPECT_EQ(f.numbers, (std::vector<int64_t>{0, 5, 0})) << "no digits read as 0";
}

TEST(DebugColour, EditingGreenKeepsAlpha) {
    const uint32_t red = 4278190335u;  // bytes 255, 0, 0, 255 from the lowest
    EXPECT_EQ(red & 0xff, 255u);
    const float rgb[3] = {1.0f, 1.0f, 0.0f};
    // The three floats carry no alpha, so the top byte comes from the old colour: 0xFF0000FF with
    // green raised to full becomes 0xFF00FFFF.
    EXPECT_EQ(DbgColour_Compose(rgb, red), 4278255615u);
}

TEST_F(DebugViewDraw, CopyThenPasteRestoresASectionsValues) {
    Debug_AddView("Tune", true, -1, -1, 300, 200);
    Debug_AddSlider(nullptr, m_refs[0], 0, 10, -1);
    // The check box sits on a variable holding 2. It must come back as 2, so copying may not
    // reduce it to 0 or 1.
    Debug_AddCheckBox(nullptr, m_refs[1]);
    Debug_AddTextInput(nullptr, m_refs[2], "r");
    // No section is added by the test itself; the controls above went into the view's first one.
    const DBGSection& section = *Debug_CurrentView()->sections[0];
    const std::string copied = DBGSection_CopyText(section);
    // 40, 41 and 42 differ from all the copied values, so the reads below cannot pass unless the
    // paste wrote.
    for (int i = 0; i < 3; ++i) Write(i, 40 + i);
    DBGSection_PasteText(section, copied.c_str());
    EXPECT_EQ(Read(0), 1.0);
    EXPECT_EQ(Read(1), 2.0);
    EXPECT_EQ(Read(2), 3.0);
}

TEST_F(DebugViewDraw, ASectionWhoseReferencesFailCopiesAnEmptyObject) {
    Debug_AddView("Tune", true, -1, -1, 300, 200);
    Debug_AddSlider(nullptr, m_refs[0], 0, 10, -1);
    Debug_GetRef(m_refs[0])->target->DetachReference(m_object);
    // A control whose reference cannot be read is left out, and the braces remain, so the text is
    // still a JSON object.
    EXPECT_EQ(DBGSection_CopyText(*Debug_CurrentView()->sections[0]), "{\n}");
}

TEST_F(DebugViewDraw, PastingTextThatIsNoObjectChangesNothing) {
    Debug_AddView("Tune", true, -1, -1, 300, 200);
    Debug_AddSlider(nullptr, m_refs[0], 0, 10, -1);
    const DBGSection& section = *Debug_CurrentView()->sections[0];
    // Empty text, text that is not JSON, an array, a bare number and an object that breaks off.
    // The last already names "speed" but must not write a partial result.
    for (const char* text : {"", "not json", "[1, 2]", "5", "{\"speed\": "}) {
        DBGSection_PasteText(section, text);
        EXPECT_EQ(Read(0), 1.0) << text;
    }
    // The unknown member stands first, so skipping it must not end the search for the section's
    // own names.
    DBGSection_PasteText(section, "{\"other\": 9, \"speed\": 6}");
    EXPECT_EQ(Read(0), 6.0) << "a matching member is taken, others ignored";
}

}  // namespace

namespace {

TEST_F(DebugViewDraw, ADropDownShowsTheFirstElementForAnUnknownValue) {
    Debug_AddView("Tune", true, -1, -1, 300, 200);
    const DBGControl* drop = Debug_AddDropDown(nullptr, m_refs[0], "low,mid:10,high");
    struct Case {
        double value;
        // The elements are numbered 0, 10 and 11. 7 equals none of them and shows element 0, the
        // same as the value 0 does; the nearest number is not looked for.
        int shown;
    } const cases[] = {{0, 0}, {10, 1}, {11, 2}, {7, 0}};
    for (const Case& c : cases) {
        RValue v = Num(c.value);
        EXPECT_EQ(DbgDropDown_Selection(*drop, &v), c.shown) << c.value;
    }
}

TEST_F(DebugViewDraw, AWatchOnAFreedTargetCannotBeEvaluated) {
    Debug_AddView("Tune", true, -1, -1, 300, 200);
    const DBGControl* watch = Debug_AddWatch(nullptr, m_refs[2]);
    EXPECT_EQ(DbgControl_Text(*watch), "3");
    Debug_GetRef(m_refs[2])->target->DetachReference(m_object);
    // The text is worked out on each call: the same control that gave "3" now reports the failure.
    EXPECT_EQ(DbgControl_Text(*watch), "Unable to evaluate");
    const DBGControl* text = Debug_AddText("plain words", -1);
    EXPECT_EQ(DbgControl_Text(*text), "plain words") << "without a reference the label shows";
}

TEST(DebugSprite, FramesWrapAndNegativeShowsTheFirst) {
    EXPECT_EQ(DbgSprite_Frame(5 + 2, 5), 2);
    EXPECT_EQ(DbgSprite_Frame(4, 5), 4);
    EXPECT_EQ(DbgSprite_Frame(-3, 5), 0);
    // With no frames there is nothing to wrap around, and a plain modulo would divide by zero.
    EXPECT_EQ(DbgSprite_Frame(3, 0), 0);
}

TEST(DebugSprite, AButtonsRegionIsCutToTheFrame) {
    ZVTPageEntry entry{};
    entry.x = 100;
    entry.y = 50;
    entry.crop_width = 40;
    entry.crop_height = 20;
    entry.x_offset = 2;
    entry.y_offset = 3;
    const float texel = 1.0f / 256;
    // A height of 0 is derived from the width: 20 * 80 / 40 gives 40. The texture coordinates
    // still span the whole frame, from 100 to 100 + 40.
    const DbgSpriteImage plain = DbgSprite_Layout(entry, texel, texel, 80, 0, nullptr);
    EXPECT_EQ(plain.width, 80);
    EXPECT_EQ(plain.height, 40) << "the height keeps the frame's proportions";
    EXPECT_FLOAT_EQ(plain.u1, 140 * texel);
    // The order is x, y, width, height. The width is cut to 40 - 30 = 10, and a height of 0 takes
    // what is left below y, 20 - 5 = 15.
    const int region[4] = {30, 5, 20, 0};  // 20 wide from 30 runs past the 40-wide frame
    const DbgSpriteImage part = DbgSprite_Layout(entry, texel, texel, 0, 0, region);
    EXPECT_FLOAT_EQ(part.u0, 130 * texel);
    EXPECT_FLOAT_EQ(part.u1 - part.u0, 10 * texel);
    EXPECT_FLOAT_EQ(part.v1 - part.v0, 15 * texel);
    // The frame's own offset and the region's corner add up: 2 + 30 and 3 + 5.
    EXPECT_EQ(part.offsetX, 32);
    EXPECT_EQ(part.offsetY, 8);
}

}  // namespace
