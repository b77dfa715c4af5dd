// The overlay's model of script-built panels: where new sections and controls
// go, what becomes current after a delete, handles checked against the live
// objects, reference names and the growth of the reference table.
#include "runtime/debug/DebugViews.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/debug/GraphicsPerf.h"

namespace {

// Starts each test without views and with a single reference, "hp", to a fresh struct. Since the
// reset clears the table too, m_ref is entry 0, which the index and capacity checks below build
// on.
class DebugViews : public ::testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        Debug_ResetViews();
        // Adding controls sets bits in these global flags, so they are cleared before and after a
        // test.
        GraphicsPerf::ms_DisplayFlags = 0;
        m_object = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
        m_ref = Debug_CreateRef("hp", m_object, 100001, kDbgNoIndex);
    }
    void TearDown() override {
        Debug_ResetViews();
        GraphicsPerf::ms_DisplayFlags = 0;
    }
    ZVObjectBase* m_object = nullptr;
    int m_ref = -1;
};

TEST_F(DebugViews, AControlBeforeAnyViewGoesIntoDefaults) {
    DBGControl* watch = Debug_AddWatch(nullptr, m_ref);
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->label, "hp") << "the reference's name stands in for a missing label";
    ASSERT_EQ(Debug_Views().size(), 1u);
    const DBGView* view = Debug_Views()[0].get();
    EXPECT_EQ(view->name, "Default");
    // A position of -1, -1 and a size of 500 by 400 are what the implicit view gets.
    EXPECT_EQ((std::vector<int>{view->x, view->y, view->width, view->height}), (std::vector<int>{-1, -1, 500, 400}));
    ASSERT_EQ(view->sections.size(), 1u);
    EXPECT_EQ(view->sections[0]->name, "Default");
    EXPECT_EQ(watch->section, view->sections[0].get());
    // Comparing against the mask itself, rather than testing for nonzero, requires all of its bits
    // to be set.
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags & kDbgViewDisplayFlags, kDbgViewDisplayFlags);
}

TEST_F(DebugViews, NewSectionsTakeTheControlsUntilAnotherIsSet) {
    DBGView* view = Debug_AddView("Tools", true, 10, 20, 300, 200);
    DBGSection* first = Debug_AddSection("First", true);
    DBGSection* second = Debug_AddSection("Second", false);
    EXPECT_EQ(Debug_AddCheckBox("b", m_ref)->section, second);
    // The new view takes over as the current one. Setting a section of the first view afterwards
    // therefore has to switch the view as well as the section.
    Debug_AddView("Other", true, -1, -1, 500, 400);
    EXPECT_TRUE(Debug_SetSection(first));
    EXPECT_EQ(Debug_CurrentView(), view) << "setting a section makes its view current";
    EXPECT_EQ(Debug_AddColour("c", m_ref)->section, first);
}

TEST_F(DebugViews, DeletingTheCurrentSectionMovesToItsNextElseItsPrevious) {
    Debug_AddView("V", true, -1, -1, 500, 400);
    DBGSection* a = Debug_AddSection("a", true);
    DBGSection* b = Debug_AddSection("b", true);
    DBGSection* c = Debug_AddSection("c", true);
    DBGView* view = Debug_CurrentView();
    // The newest section, c, is current and has nothing after it, so the selection falls back to
    // b.
    EXPECT_TRUE(Debug_DeleteSection(c));
    EXPECT_EQ(view->currentSection, b) << "the last one: its previous";
    const DBGSection* d = Debug_AddSection("d", true);
    // With d appended the order is a, b, d. Selecting b first makes the deletion hit a current
    // section that has neighbours on both sides, which shows that the next one wins over the
    // previous one.
    EXPECT_TRUE(Debug_SetSection(b));
    EXPECT_TRUE(Debug_DeleteSection(b));
    EXPECT_EQ(view->currentSection, d) << "its next";
    // After the deletion b is just an address to look up; the object behind it must not be read.
    EXPECT_FALSE(Debug_SectionExists(b));
    EXPECT_TRUE(Debug_SectionExists(a));
}

TEST_F(DebugViews, DeletingTheLastViewLeavesNoneUntilTheNextControl) {
    DBGView* only = Debug_AddView("Only", true, -1, -1, 500, 400);
    DBGControl* watch = Debug_AddWatch("w", m_ref);
    EXPECT_TRUE(Debug_DeleteView(only));
    EXPECT_EQ(Debug_CurrentView(), nullptr);
    EXPECT_FALSE(Debug_ControlExists(watch)) << "its controls went with it";
    // With no view left, adding a control builds the default view and section again, as it does at
    // the start.
    ASSERT_NE(Debug_AddWatch("w", m_ref), nullptr);
    ASSERT_EQ(Debug_Views().size(), 1u);
    EXPECT_EQ(Debug_Views()[0]->name, "Default");
}

TEST_F(DebugViews, HandlesAreCheckedAgainstTheLiveObjects) {
    DBGView* view = Debug_AddView("V", true, -1, -1, 500, 400);
    DBGSection* section = Debug_AddSection("S", true);
    DBGControl* control = Debug_AddWatch("w", m_ref);
    // Handles of the wrong kind, forged ones and deleted ones answer false.
    int local = 0;
    // Handles come from scripts as plain addresses, so they have to be looked up among the live
    // objects. The address of a lone int shows why: reading it as a view would run past it. A
    // section or control is a live object too, yet it is no view.
    for (const void* wrong : {static_cast<const void*>(&local), static_cast<const void*>(nullptr),
                              static_cast<const void*>(section), static_cast<const void*>(control)}) {
        EXPECT_FALSE(Debug_ViewExists(wrong));
        EXPECT_FALSE(Debug_SetView(wrong));
        EXPECT_FALSE(Debug_DeleteView(wrong));
    }
    EXPECT_FALSE(Debug_DeleteSection(view));
    EXPECT_FALSE(Debug_DeleteControl(section));
    EXPECT_TRUE(Debug_DeleteControl(control));
    EXPECT_FALSE(Debug_DeleteControl(control)) << "already gone";
    EXPECT_FALSE(Debug_ControlExists(control));
    EXPECT_TRUE(Debug_ViewExists(view));
}

TEST_F(DebugViews, ControlsNeedReferencesInUse) {
    // Entry 0 is the only reference in use, so 7, -1 and 9 all name nothing. The sprite has a
    // valid first reference and fails on its second.
    EXPECT_EQ(Debug_AddSlider("s", 7, 0, 1, 0.1), nullptr);
    EXPECT_EQ(Debug_AddWatch("w", -1), nullptr);
    EXPECT_EQ(Debug_AddSprite("s", m_ref, 9, -1, -1), nullptr);
    EXPECT_TRUE(Debug_Views().empty()) << "nothing made, not even the default view";
    // Texts need a label or a reference, not both.
    DBGControl* text = Debug_AddText("plain", 9);
    ASSERT_NE(text, nullptr);
    // A label is enough by itself: the unused reference 9 is replaced by -1 and the text is still
    // made. Without a label the same reference gives no control, and a valid one lends its name.
    EXPECT_EQ(text->ref, -1);
    EXPECT_EQ(Debug_AddText(nullptr, 9), nullptr);
    EXPECT_EQ(Debug_AddText(nullptr, m_ref)->label, "hp");
}

TEST_F(DebugViews, ReferenceNames) {
    const int i = Debug_CreateRef("i", m_object, 100002, kDbgNoIndex);
    struct Case {
        int ref;
        const char* name;
    };
    // A name is the variable's name, followed by @ and the index if there is one. The index may be
    // a number or another reference, whose name is then used, as in "hp@i". Index reference 99 is
    // not in use, so that name stays plain "hp".
    for (const Case& c : {Case{Debug_CreateRef("hp", m_object, 100001, 2), "hp@2"},
                          Case{Debug_CreateRefDBIndex("hp", m_object, 100001, i), "hp@i"},
                          Case{Debug_CreateRefDBIndex("hp", m_object, 100001, 99), "hp"},
                          Case{Debug_CreateRef(m_ref, 3), "hp@3"}, Case{Debug_CreateRef(m_ref, kDbgNoIndex), "hp"},
                          Case{Debug_CreateRef(m_ref, 100003, 0), "hp@0"}, Case{Debug_CreateRef2(m_ref, i), "hp@i"}})
        EXPECT_EQ(Debug_GetRef(c.ref)->name, c.name);
    // A reference made from another one has no object or slot of its own; it is reached through
    // its parent's entry. A direct reference holds its object by way of a weak reference instead.
    const DBGRef* element = Debug_GetRef(Debug_CreateRef(m_ref, 4));
    EXPECT_EQ(element->parent, m_ref);
    EXPECT_EQ(element->slot, -1);
    EXPECT_EQ(element->target, nullptr);
    const DBGRef* own = Debug_GetRef(m_ref);
    ASSERT_NE(own->target, nullptr);
    EXPECT_EQ(own->target->GetReference(), m_object);
}

TEST_F(DebugViews, TheTableGrowsByHalfFromFifteen) {
    EXPECT_EQ(Debug_RefCapacity(), 15);
    // Entry 0 is m_ref, so 14 more fill the table to exactly 15 without growing it.
    for (int i = 1; i < 15; ++i) Debug_CreateRef(m_ref, i);
    EXPECT_EQ(Debug_RefCapacity(), 15);
    EXPECT_EQ(Debug_CreateRef(m_ref, 99), 15);
    // The 16th reference gets index 15 and triggers the growth: 15 plus half of it, rounded down
    // to 7, is 22.
    EXPECT_EQ(Debug_RefCapacity(), 22);
}

TEST_F(DebugViews, ControlValues) {
    struct Kind {
        const char* text;
        int kind;
    };
    // Both type words and single format letters select the input kind, and an empty string selects
    // text.
    for (const Kind& k :
         {Kind{"s", DBG_TEXT_INPUT_TEXT}, Kind{"int", DBG_TEXT_INPUT_INTEGER}, Kind{"d", DBG_TEXT_INPUT_INTEGER},
          Kind{"float", DBG_TEXT_INPUT_REAL}, Kind{"g", DBG_TEXT_INPUT_REAL}, Kind{"r", DBG_TEXT_INPUT_REAL},
          Kind{"", DBG_TEXT_INPUT_TEXT}})
        EXPECT_EQ(Debug_AddTextInput(nullptr, m_ref, k.text)->inputKind, k.kind) << k.text;
    // The alignment argument counts in halves: 1 is the middle and 2 the far end. A value outside
    // the range, such as 7, gives 0 rather than being clamped to the end.
    EXPECT_EQ(Debug_AddTextSeparator("a", -1, 1)->alignment, 0.5f);
    EXPECT_EQ(Debug_AddTextSeparator("a", -1, 2)->alignment, 1.0f);
    EXPECT_EQ(Debug_AddTextSeparator("a", -1, 7)->alignment, 0.0f);
    // Integer sliders share the floating-point limits of ordinary sliders, so the maximum 9 reads
    // back as 9.0 and a flag marks the control as integer.
    DBGControl* integer = Debug_AddSliderInt(nullptr, m_ref, 2, 9, 3);
    EXPECT_TRUE(integer->integer);
    EXPECT_EQ(integer->maximum, 9.0);
    // Sprite buttons carry a label of their own address.
    DBGControl* button = Debug_AddSpriteButton("ignored", m_ref, m_ref, m_ref, 1, 2, 3, 4, 5, 6, 7, 8);
    // The expected text can be built only after the call, because it contains the address of the
    // button that the call returns. The label passed in is not used.
    char expected[32];
    std::snprintf(expected, sizeof expected, "#%p", static_cast<void*>(button));
    EXPECT_EQ(button->label, expected);
    EXPECT_EQ(button->tint, 8u);
    // Ids are unique.
    EXPECT_NE(Debug_AddSameLine()->id, Debug_AddSameLine()->id);
}

TEST_F(DebugViews, DropDownValuesStayReachableForTheCollector) {
    GCObjectContainer* const saved = g_pGCObjectContainer;
    // A new, empty container replaces the global one, so Contains answers for this test alone. The
    // old one is put back at the end.
    g_pGCObjectContainer = new GCObjectContainer();
    ZVObjectBase* choice = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    RValue values[2];
    // Clearing the whole value first leaves no stray bytes in fields that the next two lines do
    // not set.
    values[0] = {};
    values[0].kind = KIND_NUMBER;
    values[0].val = 4;
    values[1] = {};
    values[1].kind = KIND_STRUCT;
    values[1].pObj = choice;
    // A missing name is allowed and becomes an empty string, so names and values stay paired by
    // position.
    const char* names[2] = {"four", nullptr};
    DBGControl* drop = Debug_AddDropDown(nullptr, m_ref, 2, names, values);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->names, (std::vector<std::string>{"four", ""}));
    // The control's copy of the value is not enough to keep the struct alive for the collector; it
    // has to be entered in the container for as long as the control exists.
    EXPECT_TRUE(g_pGCObjectContainer->Contains(choice));
    // The deletion must come before the old container is restored, since the struct was entered in
    // the temporary one.
    EXPECT_TRUE(Debug_DeleteControl(drop));
    EXPECT_FALSE(g_pGCObjectContainer->Contains(choice)) << "released with the control";
    g_pGCObjectContainer = saved;
}

TEST_F(DebugViews, FontRequestsKeepACopy) {
    std::vector<uint8_t> bytes{1, 2, 3};
    Debug_AddFont(bytes.data(), 3, 12, 4);
    // Changing the caller's buffer after the call shows that the request does not point into it:
    // it still reads 1, 2, 3.
    bytes[0] = 9;
    // A font of zero bytes adds no request, so the count below stays at one.
    Debug_AddFont(bytes.data(), 0, 12, 4);
    ASSERT_EQ(Debug_FontRequests().size(), 1u);
    EXPECT_EQ(Debug_FontRequests()[0].data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(Debug_FontRequests()[0].size, 12);
}

}  // namespace
