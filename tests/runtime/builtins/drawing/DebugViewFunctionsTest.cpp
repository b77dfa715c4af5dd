// The debug-view built-ins over the overlay's model: argument defaults,
// arrays of references, button callbacks kept in globals, handles given back
// by scripts, ref_create's forms and errors, drop-down choices and font files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/builtins/drawing/DebugViewFunctions.h"
#include "runtime/builtins/drawing/GraphicFunctions.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/values/Array.h"
#include "runtime/debug/DebugViews.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/platform/Platform.h"
#include "runtime/world/Instance.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/MadeValues.h"
#include "tests/support/core/TestEnvironment.h"

namespace {
namespace DebugViewFunctionsTestLocal {

using builtincall::Bool;
using builtincall::Call;
using builtincall::ErrorOf;

// Each test calls a built-in with script values and then reads the overlay's model directly:
// pointer results become controls, and reference results become indices for Debug_GetRef. The
// fixture supplies a fresh global object, one struct and two references into it, made through the
// same ref_create call that later tests examine. Views and their controls are global state, so
// they are reset on both sides of a test, and a pointer taken from them is good only until a
// delete or reset. Most tests add controls without making a view first and count on the built-ins
// to find a place for them.
constexpr uint32_t kDbgRefTag = 0x4000002u;

using madevalues::Ref;
using madevalues::Text;
// Wraps a bare address in the kind of value the built-ins return for views, sections and controls.
// Nothing is kept alive by it, so it serves equally for a live handle, a deleted one and an
// address that never was a handle. The const_cast is needed because the value's ptr member is not
// const.
RValue Pointer(const void* p) {
    RValue v = Kind(KIND_PTR);
    v.ptr = const_cast<void*>(p);
    return v;
}
RValue Struct(ZVObjectBase* obj) { return madevalues::StructOf(obj); }

// SetUp's order matters: functions are registered before any test looks one up by name, and the
// struct exists before NewRef hands it to ref_create. Globals the tests change are saved or put
// back by hand, since they outlive the fixture object.
class DebugViewBuiltins : public builtincall::BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        Debug_ResetViews();
        FINALIZE_Code_Function();
        // FunctionIndex depends on this registration: it expects dbg_view and dbg_section to be
        // found in the function table.
        InitGraphicFunctions();
        // Data files of this format name every slot, run-time names included.
        m_savedSubFunctions = g_subFunctionsOption;
        g_subFunctionsOption = true;
        m_savedGlobal = g_pGlobal;
        // Button callbacks are stored as new variables of the global object, so a fresh struct
        // keeps them out of the saved one, which TearDown puts back.
        g_pGlobal = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
        m_object = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
        // NewRef passes m_object to ref_create, so these two lines must stay below its allocation.
        m_hp = NewRef(Text("hp"));
        m_mp = NewRef(Text("mp"));
    }
    void TearDown() override {
        Debug_ResetViews();
        g_pGlobal = m_savedGlobal;
        g_subFunctionsOption = m_savedSubFunctions;
        FINALIZE_Code_Function();
        // The gamepad test sets both fields, and its first query expects them at these resting
        // values; leaving them set would change the answer on a repeated run.
        GraphicsPerf::ms_debugGamepadEnable = false;
        GraphicsPerf::ms_debugGamepadIndex = -1;
        // Adding to a view shows the overlay, which later tests' frames would draw.
        GraphicsPerf::ms_DisplayFlags = 0;
        BuiltinCallTest::TearDown();
    }
    // ref_create(the test's struct, variable, ...): the new reference's index.
    int NewRef(RValue variable, std::vector<RValue> more = {}) {
        // The struct and the variable are the two fixed arguments; whatever is in more follows
        // them, such as an array index.
        std::vector<RValue> args{Struct(m_object), variable};
        for (RValue& v : more) args.push_back(v);
        RValue r = Call(F_DebugRef, std::move(args));
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_REF));
        // A reference value packs two halves into v64: the type tag in the high 32 bits and the
        // index in the low 32. Shifting as unsigned keeps a sign bit from smearing into the tag.
        EXPECT_EQ(uint32_t(uint64_t(r.v64) >> 32), kDbgRefTag);
        // The first cast drops the tag, and the second makes the low half signed again, so
        // 0xFFFFFFFF would come back as -1 and not as 4294967295.
        return int32_t(uint32_t(r.v64));
    }
    // Gives null for a result that is no pointer, such as undefined, which lets a test stop at
    // ASSERT_NE. The pointer's type is not checked: a view's or section's value passed here would
    // be cast wrongly.
    static DBGControl* ControlOf(const RValue& r) {
        return KIND_OF(&r) == KIND_PTR ? static_cast<DBGControl*>(r.ptr) : nullptr;
    }
    // Flattens the model in view, section, control order, so controls added to one section appear
    // in the order they were added. The sections keep ownership; the raw pointers here die with
    // their control.
    static std::vector<DBGControl*> Controls() {
        std::vector<DBGControl*> all;
        for (const auto& view : Debug_Views())
            for (const auto& section : view->sections)
                for (const auto& control : section->controls) all.push_back(control.get());
        return all;
    }
    // A callable function index: a registered built-in's.
    static double FunctionIndex(const char* name) {
        int id = -1;
        // An unknown name is recorded as a failure but does not stop the test, and id then goes
        // back to the caller as it stands. The result is a double so that it can go straight into
        // Num.
        EXPECT_TRUE(Code_Function_Find(name, &id));
        return id;
    }
    ZVObjectBase* m_savedGlobal = nullptr;
    bool m_savedSubFunctions = false;
    ZVObjectBase* m_object = nullptr;
    // Plain indices, without the tag. Tests pass them both ways, as Ref(kDbgRefTag, m_hp) and as
    // the bare number Num(m_hp), because the built-ins accept either.
    int m_hp = -1, m_mp = -1;
};

TEST_F(DebugViewBuiltins, SliderDefaultsAndOptionalArguments) {
    DBGControl* slider = ControlOf(Call(F_DebugSlider, {Ref(kDbgRefTag, m_hp)}));
    ASSERT_NE(slider, nullptr);
    // The default range runs from the smallest positive normal double to the largest finite one.
    // The minimum is therefore just above zero, not the most negative double.
    EXPECT_EQ(slider->minimum, 2.2250738585072014e-308);
    EXPECT_EQ(slider->maximum, 1.7976931348623157e308);
    EXPECT_EQ(slider->step, -1);
    EXPECT_EQ(slider->label, "hp");
    // An undefined label keeps the default; the step is read after it.
    slider = ControlOf(Call(F_DebugSlider, {Ref(kDbgRefTag, m_hp), Num(0), Num(10), Undef(), Num(1)}));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->label, "hp");
    EXPECT_EQ(slider->maximum, 10);
    EXPECT_EQ(slider->step, 1);
    // The integer form cuts fractions off toward zero: 1.9 becomes 1, -7.9 becomes -7 (not -8) and
    // 2.5 becomes 2. A minimum above the maximum is kept as given, without swapping. The reference
    // is a bare number here.
    DBGControl* integer = ControlOf(Call(F_DebugSliderInt, {Num(m_mp), Num(1.9), Num(-7.9), Text("level"), Num(2.5)}));
    ASSERT_NE(integer, nullptr);
    EXPECT_TRUE(integer->integer);
    EXPECT_EQ((std::vector<double>{integer->minimum, integer->maximum, integer->step}),
              (std::vector<double>{1, -7, 2}));
    EXPECT_EQ(integer->label, "level");
}

TEST_F(DebugViewBuiltins, AnArrayOfReferencesAddsOneControlPerValidOne) {
    // Three entries give two controls: the -1 is skipped without an error and without spoiling the
    // valid entries before it.
    RValue r = Call(F_DebugWatch, {builtincall::Array({Ref(kDbgRefTag, m_hp), Ref(kDbgRefTag, m_mp), Num(-1)})});
    const std::vector<DBGControl*> all = Controls();
    ASSERT_EQ(all.size(), 2u);
    // The call returns one handle, not an array: that of the control added last.
    EXPECT_EQ(ControlOf(r), all[1]);
    EXPECT_EQ(all[1]->label, "mp");
    // A negative reference alone adds nothing and leaves the result undefined.
    RValue none = Call(F_DebugCheckBox, {Num(-1)});
    EXPECT_EQ(KIND_OF(&none), uint32_t(KIND_UNDEFINED));
    // An index past the table's capacity is the converter's error.
    EXPECT_NE(ErrorOf(F_DebugWatch, {Num(5000)}).find("invalid reference to (dbgref)"), std::string::npos);
}

TEST_F(DebugViewBuiltins, ButtonCallbacksLiveInNewGlobals) {
    // dbg_view serves only as a function that is sure to be registered; the test never presses the
    // button, so it is not run from here.
    DBGControl* button = ControlOf(Call(F_DebugAddButton, {Text("Go"), Num(FunctionIndex("dbg_view"))}));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->width, 150);
    EXPECT_EQ(button->height, 25);
    DBGControl* sprite = ControlOf(Call(
        F_DebugAddSpriteButton, {Num(FunctionIndex("dbg_section")), Ref(kDbgRefTag, m_hp), Ref(kDbgRefTag, m_mp)}));
    ASSERT_NE(sprite, nullptr);
    // The names are copied into strings, so the checks below do not lean on the reference records
    // staying where they are.
    const std::string first = Debug_GetRef(button->ref)->name;
    const std::string second = Debug_GetRef(sprite->ref)->name;
    int n = -1;
    // The counter's starting value is not assumed. The test reads n out of the first name and asks
    // only that the next callback gets n + 1, for example @@DbgRef4@@ and then @@DbgRef5@@.
    ASSERT_EQ(std::sscanf(first.c_str(), "@@DbgRef%d@@", &n), 1) << first;
    EXPECT_EQ(second, "@@DbgRef" + std::to_string(n + 1) + "@@");
    // The button itself holds only a reference; the function index sits in the global variable
    // that the reference names.
    RValue* stored = g_pGlobal->FindValue(first.c_str());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(REAL_RValue(stored), FunctionIndex("dbg_view"));
    EXPECT_EQ(REAL_RValue(g_pGlobal->FindValue(second.c_str())), FunctionIndex("dbg_section"));
    // Defaults when no colours are given: opaque black behind the sprite and an opaque white tint,
    // with alpha in the top byte.
    EXPECT_EQ(sprite->background, 0xFF000000u);
    EXPECT_EQ(sprite->tint, 0xFFFFFFFFu);
}

TEST_F(DebugViewBuiltins, CallbacksThatAreNoFunctions) {
    // A text gives no callback: no button, no error.
    RValue r = Call(F_DebugAddButton, {Text("Go"), Text("not a function")});
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_UNDEFINED));
    EXPECT_TRUE(Controls().empty());
    // Unlike a text, a number that names no function raises an error. The position in the message
    // follows the callback's place: 1 after the button's label, 0 for the sprite button, where it
    // comes first.
    EXPECT_EQ(ErrorOf(F_DebugAddButton, {Text("Go"), Num(99999)}), "argument 1 needs to be function");
    EXPECT_EQ(ErrorOf(F_DebugAddSpriteButton, {Num(-4), Num(m_hp), Num(m_mp)}), "argument 0 needs to be function");
    // A reference names a variable that holds the function.
    DBGControl* byRef = ControlOf(Call(F_DebugAddButton, {Text("Go"), Ref(kDbgRefTag, m_hp)}));
    ASSERT_NE(byRef, nullptr);
    // The control points at the given reference itself, so no new global is made. Nothing was ever
    // stored in hp here, which shows that the variable's content is not checked when the button is
    // added.
    EXPECT_EQ(byRef->ref, m_hp);
}

TEST_F(DebugViewBuiltins, HandleBuiltinsAnswerFalseForAnythingButALiveHandle) {
    RValue view = Call(F_DebugView, {Text("Panel"), Bool(true)});
    ASSERT_EQ(KIND_OF(&view), uint32_t(KIND_PTR));
    const DBGView* v = static_cast<const DBGView*>(view.ptr);
    // Only a name and a flag were given, so these are the default position and size.
    EXPECT_EQ((std::vector<int>{v->x, v->y, v->width, v->height}), (std::vector<int>{-1, -1, 500, 400}));
    RValue section = Call(F_DebugSection, {Text("Part")});
    RValue control = Call(F_DebugWatch, {Num(m_hp)});
    // Its address is a valid pointer that no built-in ever handed out, so the lookup has to fail
    // by comparing addresses.
    int local = 0;
    struct Case {
        BuiltinFn fn;
        std::vector<RValue> args;
        bool expected;
    };
    // The rows run in order and build on each other. Handles are checked by type, so a section is
    // no view and a view is no section. The control is deleted twice, true and then false,
    // followed by the section and the view, whose old address must answer false afterwards.
    const std::vector<Case> cases = {
        {F_DebugViewDelete, {Num(0)}, false},
        {F_DebugViewDelete, {}, false},
        {F_DebugViewExists, {Pointer(&local)}, false},
        {F_DebugViewExists, {Pointer(section.ptr)}, false},
        {F_DebugSetSection, {Pointer(view.ptr)}, false},
        {F_DebugSectionExists, {Pointer(section.ptr)}, true},
        {F_DebugControlExists, {Pointer(control.ptr)}, true},
        {F_DebugSetView, {Pointer(view.ptr)}, true},
        {F_DebugControlDelete, {Pointer(control.ptr)}, true},
        {F_DebugControlDelete, {Pointer(control.ptr)}, false},
        {F_DebugSectionDelete, {Pointer(section.ptr)}, true},
        {F_DebugViewDelete, {Pointer(view.ptr)}, true},
        {F_DebugViewExists, {Pointer(view.ptr)}, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        RValue r = Call(cases[i].fn, cases[i].args);
        // Even a call without arguments must answer with a real boolean and not with undefined.
        ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_BOOL)) << i;
        EXPECT_EQ(r.val != 0, cases[i].expected) << i;
    }
}

TEST_F(DebugViewBuiltins, RefCreateForms) {
    // The array index becomes part of the name after an @ sign: hp with index 2 is hp@2.
    EXPECT_EQ(Debug_GetRef(NewRef(Text("hp"), {Num(2)}))->name, "hp@2");
    // An index may itself be a reference. It then shows up by its variable name, hp@i, and not by
    // a number read from i.
    const int i = NewRef(Text("i"));
    EXPECT_EQ(Debug_GetRef(NewRef(Text("hp"), {Ref(kDbgRefTag, i)}))->name, "hp@i");
    // A name no code used yet gets a slot.
    const DBGRef* fresh = Debug_GetRef(NewRef(Text("never_seen_before")));
    EXPECT_GE(fresh->slot, 0);
    // Looking the name up again must yield the slot the reference got, which proves that both use
    // one registry.
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(nullptr, "never_seen_before"), fresh->slot);
    // A slot number is named from the registry.
    EXPECT_EQ(Debug_GetRef(NewRef(Num(fresh->slot)))->name, "never_seen_before");
    // Relative to another reference.
    auto relative = [](std::vector<RValue> args) {
        RValue r = Call(F_DebugRef, std::move(args));
        return Debug_GetRef(int32_t(uint32_t(r.v64)));
    };
    EXPECT_EQ(relative({Ref(kDbgRefTag, m_hp)})->name, "hp");
    EXPECT_EQ(relative({Ref(kDbgRefTag, m_hp), Num(3)})->name, "hp@3");
    // A third argument of -1 leaves the new reference's index at kDbgNoIndex.
    EXPECT_EQ(relative({Ref(kDbgRefTag, m_hp), Num(3), Num(-1)})->index, kDbgNoIndex);
    EXPECT_EQ(relative({Ref(kDbgRefTag, m_hp), Ref(kDbgRefTag, i)})->name, "hp@i");
    // A text after a reference names a member: the new reference keeps hp as its parent, and the
    // number that follows becomes its index.
    const DBGRef* member = relative({Ref(kDbgRefTag, m_hp), Text("x"), Num(1)});
    EXPECT_EQ(member->parent, m_hp);
    EXPECT_EQ(member->index, 1);
}

TEST_F(DebugViewBuiltins, RefCreateOnAnInstanceTarget) {
    // The instance lives on the stack and is handed to Call as self, which is what the target -1
    // resolves to.
    CInstance inst(0, 0, 100001, -1, false);
    // -1 names self: the reference targets the instance itself.
    RValue r = Call(F_DebugRef, {Num(-1), Text("speed_of_test"), Num(4)}, &inst);
    const DBGRef* ref = Debug_GetRef(int32_t(uint32_t(r.v64)));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->name, "speed_of_test@4");
    ASSERT_NE(ref->target, nullptr);
    // The target is an intermediate object, so the instance has to be fetched through GetReference
    // before addresses can be compared.
    EXPECT_EQ(ref->target->GetReference(), &inst);
    EXPECT_EQ(ref->slot, Code_Variable_FindAlloc_Slot_From_Name(nullptr, "speed_of_test"));
}

TEST_F(DebugViewBuiltins, RefCreateErrors) {
    EXPECT_EQ(ErrorOf(F_DebugRef, {Ref(0x1000000u, 3), Text("hp")}), "Unable to create a ref")
        << "an object without instances";
    // A reference with another type's tag is refused before its index matters, and the message
    // names both the expected type and the one received.
    EXPECT_EQ(ErrorOf(F_DebugRef, {Ref(0x1000001u, 0), Text("hp")}),
              "argument 0 invalid handle, expecting dbgref got sprite");
    // The index argument gets the same check, reported under its own position.
    EXPECT_EQ(ErrorOf(F_DebugRef, {Ref(kDbgRefTag, m_hp), Ref(0x1000001u, 0)}),
              "argument 1 invalid handle, expecting dbgref got sprite");
}

TEST_F(DebugViewBuiltins, DropDownChoices) {
    // A text specification is stored whole in elements; the label comes after it.
    DBGControl* spec = ControlOf(Call(F_DebugDropDown, {Num(m_hp), Text("a:1,b:2"), Text("Pick")}));
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->elements, "a:1,b:2");
    EXPECT_EQ(spec->label, "Pick");
    // Labels pair with values by position, and a text specification has no value array to pair
    // them with.
    EXPECT_EQ(ErrorOf(F_DebugDropDown, {Num(m_hp), Text("a:1"), builtincall::Array({Text("x")})}),
              "dbg_drop_down :: when value array is not provided, label array is not supported.");
    // Three values meet two labels: 10 and 20 get theirs, and 30 stays in the list with an empty
    // name. The text after the arrays is the control's own label.
    DBGControl* named =
        ControlOf(Call(F_DebugDropDown, {Num(m_hp), builtincall::Array({Num(10), Num(20), Num(30)}),
                                         builtincall::Array({Text("ten"), Text("twenty")}), Text("Amount")}));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->names, (std::vector<std::string>{"ten", "twenty", ""}));
    EXPECT_EQ(named->label, "Amount");
    ASSERT_EQ(named->values.size(), 3u);
    EXPECT_EQ(named->values[2].val, 30);
    DBGControl* plain = ControlOf(Call(F_DebugDropDown, {Num(m_hp), builtincall::Array({Num(1), Text("two")})}));
    ASSERT_NE(plain, nullptr);
    // Without a label array each value's text becomes its name, so the number 1 shows as "1".
    EXPECT_EQ(plain->names, (std::vector<std::string>{"1", "two"}));
}

TEST_F(DebugViewBuiltins, TextsSeparatorsAndSprites) {
    DBGControl* text = ControlOf(Call(F_DebugText, {Text("Hello")}));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->label, "Hello");
    // A plain text is no reference, so the control shows it as its label and has -1 for a
    // reference.
    EXPECT_EQ(text->ref, -1);
    // A number is taken as a reference, and the label then falls back to the variable's name.
    EXPECT_EQ(ControlOf(Call(F_DebugText, {Num(m_mp)}))->label, "mp");
    // The alignment argument 1 is stored as the fraction 0.5.
    EXPECT_EQ(ControlOf(Call(F_DebugTextSeparator, {Text("--"), Num(1)}))->alignment, 0.5f);
    DBGControl* input = ControlOf(Call(F_DebugTextInput, {Num(m_hp)}));
    EXPECT_EQ(input->inputKind, DBG_TEXT_INPUT_TEXT);
    // Two arrays pair up to the shorter one.
    const size_t before = Controls().size();
    // Three references against two image references give the pairs (hp, mp) and (mp, hp); the
    // third reference is left out.
    RValue last = Call(F_DebugSprite, {builtincall::Array({Num(m_hp), Num(m_mp), Num(m_hp)}),
                                       builtincall::Array({Num(m_mp), Num(m_hp)}), Text("pic"), Num(32)});
    ASSERT_EQ(Controls().size(), before + 2);
    EXPECT_EQ(ControlOf(last)->ref, m_mp);
    EXPECT_EQ(ControlOf(last)->imageRef, m_hp);
    EXPECT_EQ(ControlOf(last)->width, 32);
    // Only the width was passed, so the height keeps its default of -1.
    EXPECT_EQ(ControlOf(last)->height, -1);
}

TEST_F(DebugViewBuiltins, GamepadAndOverlayQueries) {
    // While debugging by gamepad is off the answer is -1, whatever the index. Once on, an index of
    // -1 reads as -3, and a chosen index such as 2 comes back unchanged.
    EXPECT_EQ(builtincall::Number(F_DebugGetGamepadInput, {}), -1);
    GraphicsPerf::ms_debugGamepadEnable = true;
    EXPECT_EQ(builtincall::Number(F_DebugGetGamepadInput, {}), -3) << "any gamepad";
    GraphicsPerf::ms_debugGamepadIndex = 2;
    EXPECT_EQ(builtincall::Number(F_DebugGetGamepadInput, {}), 2);
    GraphicsPerf::ms_mouseOverOverlay = true;
    EXPECT_EQ(builtincall::Number(F_IsMouseOverDebugOverlay, {}), 0) << "the overlay is hidden";
    // The answer needs both the mouse flag and a shown overlay; the flag alone gave 0 above.
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown;
    EXPECT_EQ(builtincall::Number(F_IsMouseOverDebugOverlay, {}), 1);
    GraphicsPerf::ms_mouseOverOverlay = false;
    EXPECT_EQ(builtincall::Number(F_IsKeyboardUsedDebugOverlay, {}), 0);
}

TEST_F(DebugViewBuiltins, FontGlyphFilesComeFromTheSaveAreaThenTheBundle) {
    // The process id keeps test processes that run side by side out of each other's folders.
    const std::string root =
        (std::filesystem::temp_directory_path() / ("kestova-dbgfont-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(root + "/bundle");
    // The variable is set before Platform_ResetPrePends, and unset before the second reset at the
    // end, so that the save folder is worked out under the matching setting each time.
    test_env::Set("XDG_DATA_HOME", (root + "/data").c_str());
    Platform_SetBundleFolder(root + "/bundle/");
    Platform_ResetPrePends();
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before dbg_add_font reads it.
    std::ofstream(std::string(GetSavePrePend()) + "saved.ttf", std::ios::binary) << "SAVE";
    std::ofstream(root + "/bundle/shipped.ttf", std::ios::binary) << "BUNDLED";
    Call(F_DebugAddFont, {Text("saved.ttf"), Num(14)});
    Call(F_DebugAddFont, {Text("shipped.ttf"), Undef(), Num(3)});
    Call(F_DebugAddFont, {Text("missing.ttf")});
    const std::vector<DebugFontRequest>& fonts = Debug_FontRequests();
    // Three calls leave two requests: the missing file adds none and raises nothing that would
    // stop the test.
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(std::string(fonts[0].data.begin(), fonts[0].data.end()), "SAVE");
    EXPECT_EQ(fonts[0].size, 14);
    EXPECT_EQ(fonts[0].range, -1);
    EXPECT_EQ(std::string(fonts[1].data.begin(), fonts[1].data.end()), "BUNDLED");
    // An undefined size falls back to 8, while the range after it is still read. In the first
    // request the omitted range is -1.
    EXPECT_EQ(fonts[1].size, 8);
    EXPECT_EQ(fonts[1].range, 3);
    Platform_SetBundleFolder("");
    test_env::Unset("XDG_DATA_HOME");
    Platform_ResetPrePends();
    std::error_code ec;
    // The error_code form keeps a failed clean-up from throwing out of the test.
    std::filesystem::remove_all(root, ec);
}

}  // namespace DebugViewFunctionsTestLocal
}  // namespace
