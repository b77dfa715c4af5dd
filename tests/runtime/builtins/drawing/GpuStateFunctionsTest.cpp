// The GPU state built-ins: which state each one touches, the argument checks
// and texts, the blend mode and equation mappings, the stage forms, and the
// whole state as a ds_map and back.
#include <string>
#include <vector>

#include "runtime/builtins/drawing/Functions3D.h"
#include "runtime/builtins/drawing/GpuStateFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/builtins/BuiltinCall.h"

using namespace assetcall;

namespace {

// Sets states through the built-ins and reads them back twice over: through the getters, and
// straight from g_States, since the two can differ. The base registers the family before each
// test, and the state manager is reset before and after, so every test starts from the defaults it
// names. ErrorOf gives the raised text, and an empty text means that the call went through.
// Helpers turn script arrays into vectors and back.
class GpuStateBuiltins : public builtincall::WithFamilies<AssetTest, InitGpuStateFunctions> {
protected:
    void SetUp() override {
        WithFamilies::SetUp();
        g_States.Reset();
    }
    void TearDown() override {
        g_States.Reset();
        WithFamilies::TearDown();
    }
    // Copies the elements before freeing the result, since the array may go with it. A result that
    // is no array gives an empty vector, which then fails the comparison.
    static std::vector<double> Values(const char* name, std::vector<RValue> args = {}) {
        RValue r = Call(name, std::move(args));
        std::vector<double> v;
        if (KIND_OF(&r) == KIND_ARRAY)
            for (int i = 0; i < r.pRefArray->m_length; ++i) v.push_back(r.pRefArray->m_items[i].val);
        FREE_RValue(&r);
        return v;
    }
    static RValue Array(std::vector<double> values) {
        RValue a = Undef();
        RefDynamicArrayOfRValue* ref = ARRAY_RefAlloc();
        ref->m_owner = g_CurrentArrayOwner;
        a.kind = KIND_ARRAY;
        a.pRefArray = ref;
        // Filling from the last element down makes the first write set the full length: for three
        // values index 2 goes first, and 1 and 0 then fit without growing the array.
        for (int i = int(values.size()) - 1; i >= 0; --i) {
            RValue v = Num(values[i]);
            SET_RValue(&a, &v, nullptr, i);
        }
        return a;
    }
    static uint32_t Render(eRenderState s) { return g_States.GetRenderState(s); }
};

}  // namespace

TEST_F(GpuStateBuiltins, RangeChecksRaiseWhereTheyExistAndNowhereElse) {
    EXPECT_EQ(ErrorOf("gpu_set_stencil_func", {Num(9)}),
              "Invalid argument cmp_func - should be one of the cmpfunc_* constants");
    EXPECT_EQ(Render(eRS_StencilFunc), 8u) << "the default stays";
    EXPECT_EQ(ErrorOf("gpu_set_stencil_pass", {Num(0)}),
              "Invalid argument stencil_op - should be one of the stencilop_* constants");
    EXPECT_EQ(ErrorOf("gpu_set_zfunc", {Num(9)}), "");
    // The depth function has no range check: 9 is stored and read back as it is, while the stencil
    // setter above refuses the same number.
    EXPECT_EQ(Number("gpu_get_zfunc", {}), 9);
    EXPECT_EQ(ErrorOf("gpu_set_blendenable", {Num(2)}), "");
    EXPECT_EQ(Render(eRS_AlphaBlendEnable), 2u) << "stored unchanged";
    // The getter turns the stored 2 into 1, so a script cannot see the raw value.
    EXPECT_EQ(Number("gpu_get_blendenable", {}), 1);
    EXPECT_EQ(ErrorOf("gpu_set_zwriteenable", {Num(5)}), "");
    EXPECT_EQ(Render(eRS_ZWriteEnable), 1u) << "booleans are stored as 1";
}

TEST_F(GpuStateBuiltins, CountErrorsNameTheBuiltInAndChangeNothing) {
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* error;
    };
    // The texts are compared whole, and some name a function spelled differently from the one
    // called, such as gpu_get_colorwriteenable_r for gpu_get_colourwriteenable. Scripts see these
    // exact words.
    const Case cases[] = {
        {"gpu_set_stencil_ref", {}, "gpu_set_stencil_ref() - should be given a single parameter"},
        {"gpu_set_cullmode", {1, 2}, "gpu_set_cullmode() - should be passed a single parameter"},
        {"gpu_get_zfunc", {1}, "gpu_get_zfunc() - shouldn't take any arguments"},
        {"gpu_set_texfilter_ext",
         {1},
         "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_get_tex_max_mip_ext", {}, "gpu_get_texmaxmip_ext() - should take stage index"},
        {"gpu_set_blendmode_ext", {5}, "gpu_set_blendmode_ext() - should be passed two parameters"},
        {"gpu_set_colourwriteenable", {1, 1, 1}, "gpu_set_colourwriteenable() - should be passed four parameters"},
        {"gpu_get_colourwriteenable", {1}, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_set_blendequation_sepalpha", {2}, "gpu_set_blendequation() - should be passed two parameters"},
        {"gpu_set_state", {}, "gpu_set_state() - wrong number of arguments - should take ds_map"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Num(d));
        EXPECT_EQ(ErrorOf(c.name, args), c.error) << c.name;
    }
    // The call with two arguments was refused before anything was stored, so the cull mode is
    // still the default.
    EXPECT_EQ(Render(eRS_CullMode), 0u);
}

TEST_F(GpuStateBuiltins, FogFromFourValuesOrOneArray) {
    const double colour = 0x3080F0;
    // An array of four stands for the four arguments: switch, colour, start and end.
    EXPECT_EQ(ErrorOf("gpu_set_fog", {Array({1, colour, 10, 300})}), "");
    const std::vector<double> fromArray = Values("gpu_get_fog");
    // The reset makes the second form prove itself; without it the values left by the first would
    // be read back.
    g_States.Reset();
    EXPECT_EQ(ErrorOf("gpu_set_fog", {Num(1), Num(colour), Num(10), Num(300)}), "");
    EXPECT_EQ(Values("gpu_get_fog"), fromArray);
    // The colour is kept in its converted form with alpha 255, so the getter does not return the
    // number the script passed.
    EXPECT_EQ(fromArray, (std::vector<double>{1, double(GR_Color_To_D3DColor(0x3080F0, 255)), 10, 300}));
    EXPECT_EQ(uint32_t(fromArray[1]) >> 24, 0xFFu);
    EXPECT_EQ(ErrorOf("gpu_set_fog", {Array({1, colour, 10})}), "gpu_set_fog() - invalid array (must be 4 values)");
    // Switching off touches only the switch.
    EXPECT_EQ(ErrorOf("gpu_set_fog", {Num(0), Num(0), Num(1), Num(2)}), "");
    // Start and end stay 10 and 300 although 1 and 2 were passed, and the colour stays too; only
    // the first value changes.
    EXPECT_EQ(Values("gpu_get_fog"), (std::vector<double>{0, fromArray[1], 10, 300}));
    EXPECT_EQ(Render(eRS_FogTableMode), 0u) << "the fog mode states are left alone";
}

TEST_F(GpuStateBuiltins, BlendModesAndEquationsMapBothWays) {
    struct Case {
        int mode;
        std::vector<double> factors;  // src, dest
        double readBack;
    };
    // The mode is read back from the factors, not remembered. Mode 4 sets (2, 2), which matches no
    // mode and reads as -1. Modes 5 and 7 set the same factors as 1 and 0 and so read back as
    // those.
    const Case cases[] = {{0, {5, 6}, 0},  {1, {5, 2}, 1}, {2, {5, 4}, 2}, {3, {1, 4}, 3},
                          {4, {2, 2}, -1}, {5, {5, 2}, 1}, {7, {5, 6}, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf("gpu_set_blendmode", {Num(c.mode)}), "");
        EXPECT_EQ(Values("gpu_get_blendmode_ext"), c.factors) << c.mode;
        EXPECT_EQ(Number("gpu_get_blendmode", {}), c.readBack) << c.mode;
    }
    EXPECT_EQ(ErrorOf("gpu_set_blendmode_ext_sepalpha", {Num(5), Num(6), Num(1), Num(4)}), "");
    // The colour pair (5, 6) alone would read as mode 0, but the alpha pair (1, 4) differs, and no
    // single mode describes both.
    EXPECT_EQ(Number("gpu_get_blendmode", {}), -1) << "colour and alpha factors differ";
    EXPECT_EQ(Render(eRS_SeparateAlphaBlend), 1u);
    EXPECT_EQ(ErrorOf("gpu_set_blendmode_ext", {Array({3, 4, 9})}), "") << "an array of at least two";
    // The two-factor form writes the same pair for alpha, so the separate switch goes off again.
    // The array's third value, 9, is ignored.
    EXPECT_EQ(Values("gpu_get_blendmode_ext_sepalpha"), (std::vector<double>{3, 4, 3, 4}));
    EXPECT_EQ(Render(eRS_SeparateAlphaBlend), 0u);

    // The getter must undo the setter's mapping for each of the five script values.
    for (int script = 1; script <= 5; ++script) {
        EXPECT_EQ(ErrorOf("gpu_set_blendequation", {Num(script)}), "");
        EXPECT_EQ(Number("gpu_get_blendequation", {}), script);
    }
    EXPECT_EQ(ErrorOf("gpu_set_blendequation_sepalpha", {Num(2), Num(5)}), "");
    EXPECT_EQ(Values("gpu_get_blendequation_sepalpha"), (std::vector<double>{2, 5}));
    // A state value that matches no equation falls back to 1.
    EXPECT_EQ(BlendEquationFromState(99), 1);
}

TEST_F(GpuStateBuiltins, StageFormsIgnoreStagesOutsideTheEight) {
    EXPECT_EQ(ErrorOf("gpu_set_texfilter_ext", {Num(8), Num(1)}), "");
    // Reading stage 8 gives a fixed answer and no error: 0 for the filter and -1 for the mip
    // limit. The last valid stage is 7.
    EXPECT_EQ(Number("gpu_get_texfilter_ext", {Num(8)}), 0);
    EXPECT_EQ(Number("gpu_get_tex_max_mip_ext", {Num(8)}), -1);
    EXPECT_EQ(ErrorOf("gpu_set_texrepeat", {Num(0)}), "");
    for (int stage = 0; stage < kTextureStageCount; ++stage)
        EXPECT_EQ(g_States.GetSamplerState(stage, eSS_AddressV), 1u) << "clamp on every stage";
    EXPECT_EQ(ErrorOf("gpu_set_texrepeat_ext", {Num(3), Num(1)}), "");
    EXPECT_EQ(Number("gpu_get_texrepeat_ext", {Num(3)}), 1);
    // Only stage 3 was switched to repeat. The form without a stage still answers 0, so it does
    // not look at that stage.
    EXPECT_EQ(Number("gpu_get_texrepeat", {}), 0);
    EXPECT_EQ(ErrorOf("gpu_set_tex_mip_bias_ext", {Num(2), Num(-1.5)}), "");
    // The bias must survive with its sign and fraction, so it may not pass through a whole number
    // on the way.
    EXPECT_EQ(Number("gpu_get_tex_mip_bias_ext", {Num(2)}), -1.5);

    // A lambda can become a plain function pointer only if it captures nothing, so the text it
    // appends to has to be static. That also makes it outlive the test, hence the clear before
    // use.
    static std::string out;
    out.clear();
    g_pOutputFunc = [](const char* text) { out += text; };
    // A value outside 1 to 16 prints a message and is dropped, so no error is raised here.
    EXPECT_EQ(ErrorOf("gpu_set_tex_max_aniso", {Num(0)}), "");
    EXPECT_EQ(ErrorOf("gpu_set_tex_max_aniso_ext", {Num(9), Num(17)}), "");
    // The hook is taken out before the checks, so later output no longer lands in the string.
    g_pOutputFunc = nullptr;
    EXPECT_NE(out.find("gpu_set_tex_max_aniso() - value must be between 1 and 16"), std::string::npos);
    EXPECT_EQ(Number("gpu_get_tex_max_aniso", {}), 16) << "unchanged";
}

TEST_F(GpuStateBuiltins, ColourWriteMaskFromFourValuesOrAnArray) {
    EXPECT_EQ(ErrorOf("gpu_set_colorwriteenable", {Num(1), Num(0), Num(7), Num(0)}), "");
    // Each argument that counts as true sets one bit: the first gives 1 and the third gives 4,
    // together 5. The 7 counts simply as true.
    EXPECT_EQ(Render(eRS_ColorWriteEnable), 5u);
    EXPECT_EQ(ErrorOf("gpu_set_colourwriteenable", {Array({0, 1, 0, 1})}), "");
    EXPECT_EQ(Values("gpu_get_colourwriteenable"), (std::vector<double>{0, 1, 0, 1}));
}

TEST_F(GpuStateBuiltins, TheStateMapRestoresEveryStateItHolds) {
    // The map is a snapshot made by the call, and the test destroys it itself once it has been
    // applied.
    const int map = int(Number("gpu_get_state", {}));
    ASSERT_NE(GetDsMap(map), nullptr);
    // 26 + 10 * 8 = 106, so a new render key adds one to the total and a new sampler name adds
    // eight.
    EXPECT_EQ(GetDsMap(map)->Size(), 106) << "26 render keys, 10 sampler names on 8 stages";
    // These four changes come after the snapshot and touch both render and sampler states, so each
    // check below fails if its state is not restored.
    EXPECT_EQ(ErrorOf("gpu_set_blendmode", {Num(1)}), "");
    EXPECT_EQ(ErrorOf("gpu_set_stencil_enable", {Num(1)}), "");
    EXPECT_EQ(ErrorOf("gpu_set_tex_max_mip_ext", {Num(5), Num(3.5)}), "");
    EXPECT_EQ(ErrorOf("gpu_set_fog", {Num(1), Num(255), Num(2), Num(9)}), "");
    EXPECT_EQ(ErrorOf("gpu_set_state", {Num(map)}), "");
    EXPECT_EQ(Number("gpu_get_blendmode", {}), 0);
    EXPECT_EQ(Number("gpu_get_stencil_enable", {}), 0);
    EXPECT_EQ(Number("gpu_get_tex_max_mip_ext", {Num(5)}), 16);
    EXPECT_EQ(Values("gpu_get_fog"), (std::vector<double>{0, 0, 0, 1}));
    DestroyDsMap(map);

    EXPECT_EQ(ErrorOf("gpu_set_state", {Num(999)}), "gpu_set_state() - ds_map index is invalid");
}

TEST_F(GpuStateBuiltins, SamplerKeysTakeTheStageAfterTheName) {
    const int map = CreateDsMap();
    // A key is a sampler name followed by its stage, so "addressu3" sets addressu on stage 3.
    AddToDsMap(map, "addressu3", 0.0);
    AddToDsMap(map, "addressv", 0.0);
    // The digits are read as the whole number 12, which lies past the last stage, and not as stage
    // 1.
    AddToDsMap(map, "mipbias12", 4.0);
    RValue numericKey = Num(7), value = Num(1);
    // Added through the map itself, because the key is a number. Such a key names no state and
    // must be passed over without an error.
    GetDsMap(map)->Add(&numericKey, &value);
    EXPECT_EQ(ErrorOf("gpu_set_state", {Num(map)}), "");
    EXPECT_EQ(g_States.GetSamplerState(3, eSS_AddressU), 0u) << "stage 3 repeats in U";
    // Stage 0 keeps its clamp, so the key for stage 3 did not spill over to other stages.
    EXPECT_EQ(g_States.GetSamplerState(0, eSS_AddressU), 1u);
    EXPECT_EQ(g_States.GetSamplerState(0, eSS_AddressV), 0u) << "no digits: stage 0";
    for (int stage = 0; stage < kTextureStageCount; ++stage)
        EXPECT_EQ(g_States.GetSamplerState(stage, eSS_MipBias), 0u) << "stage 12 is ignored";
    DestroyDsMap(map);
}

// Nothing is drawn between push and pop, so the cull mode of 2 is still only pending when it is
// dropped.
TEST_F(GpuStateBuiltins, PushAndPopRestoreThePendingStates) {
    EXPECT_EQ(ErrorOf("gpu_push_state", {}), "");
    EXPECT_EQ(ErrorOf("gpu_set_cullmode", {Num(2)}), "");
    EXPECT_EQ(ErrorOf("gpu_pop_state", {}), "");
    EXPECT_EQ(Number("gpu_get_cullmode", {}), 0);
}

TEST_F(GpuStateBuiltins, TheFamilyRegistersInItsOrder) {
    // The table is finalised first, so the indices below come from the registration that follows.
    FINALIZE_Code_Function();
    Init3DFunctions();
    // A sample of the family, not the full list. Each index must only be greater than the one
    // before, so new functions may go in between, but moving one of these breaks the order.
    const char* order[] = {"matrix_inverse",      "draw_texture_flush",         "draw_flush",
                           "matrix_stack_push",   "gpu_set_sprite_cull",        "gpu_set_tex_mip_enable_ext",
                           "gpu_get_sprite_cull", "gpu_get_tex_mip_enable_ext", "gpu_push_state",
                           "gpu_get_scissor",     "draw_light_define_ambient"};
    int last = -1;
    for (const char* name : order) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
        EXPECT_GT(id, last) << name;
        last = id;
    }
    int a = -1, b = -1;
    ASSERT_TRUE(Code_Function_Find("gpu_set_colorwriteenable", &a));
    ASSERT_TRUE(Code_Function_Find("gpu_set_colourwriteenable", &b));
    // The two spellings are separate table entries that share one routine.
    EXPECT_EQ(the_functions[a].f_routine, the_functions[b].f_routine);
    // The table holds -1 for the argument count, and the built-in reports a wrong count in its own
    // words.
    EXPECT_EQ(Function_GetArguments(b), -1);
}

// The scissor from four numbers or a struct with all four fields, read back
// as a struct; a struct lacking a field changes nothing, and fewer than four
// numbers are refused rather than read past the arguments given.
TEST_F(GpuStateBuiltins, TheScissorIsSetFromFourNumbersOrAStructAndReadBack) {
    // The scissor is a global of its own, outside g_States, so the test saves it here and puts it
    // back at the end.
    const GLScissorRect saved = g_scissorRect;
    // Reads the fields in a fixed order so that a struct can be compared as a vector. A missing
    // field shows as -1, and a result that is no struct gives an empty vector; both fail the
    // comparisons.
    auto scissor = [] {
        RValue r = Call("gpu_get_scissor", {});
        std::vector<double> v;
        if (KIND_OF(&r) == KIND_STRUCT)
            for (const char* f : {"x", "y", "w", "h"}) {
                const RValue* field = r.pObj->FindValue(f);
                // The field lies inside the struct, so its number is copied out before the struct
                // is freed below.
                v.push_back(field ? field->val : -1);
            }
        FREE_RValue(&r);
        return v;
    };
    auto rect = [](std::vector<std::pair<const char*, double>> fields) {
        RValue s = Undef();
        // Makes s an empty struct; the pairs are then added to it by name.
        JS_StandardBuiltInObjectConstructor(s, nullptr, nullptr, 0, nullptr);
        for (const auto& [name, value] : fields) s.pObj->Add(name, value, 0);
        return s;
    };
    EXPECT_EQ(ErrorOf("gpu_set_scissor", {Num(10), Num(20), Num(30.7), Num(40)}), "");
    // The width 30.7 is cut to 30.
    EXPECT_EQ(scissor(), (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(ErrorOf("gpu_set_scissor", {rect({{"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}})}), "");
    EXPECT_EQ(scissor(), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(ErrorOf("gpu_set_scissor", {rect({{"x", 5}, {"y", 6}, {"w", 7}})}), "");
    // Even the fields that were present, 5, 6 and 7, are not taken over, so the struct is checked
    // as a whole before anything is written.
    EXPECT_EQ(scissor(), (std::vector<double>{1, 2, 3, 4})) << "a struct without \"h\" changes nothing";
    // The count of one matters on its own: a single argument is the struct form, but here it is a
    // number and must be refused as well.
    for (size_t count : {0u, 1u, 3u}) {
        std::vector<RValue> args;
        for (size_t i = 0; i < count; ++i) args.push_back(Num(50));
        EXPECT_EQ(ErrorOf("gpu_set_scissor", std::move(args)),
                  "gpu_set_scissor() - should be passed a struct or four parameters (x,y,w,h)")
            << count;
        EXPECT_EQ(scissor(), (std::vector<double>{1, 2, 3, 4})) << count;
    }
    g_scissorRect = saved;
}
