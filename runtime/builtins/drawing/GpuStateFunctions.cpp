/*
 * Lets scripts read and change the GPU state. Script values are converted into 32-bit words for
 * g_States, and words read from it go back as numbers, arrays or a map; sprite culling, depth and
 * the scissor go through globals and Graphics calls instead. The plain built-ins are table rows: a
 * name is looked up at compile time, and its row index picks an instance of F_RenderSet,
 * F_RenderGet, F_SamplerSet or F_SamplerGet. Built-ins that touch several states or accept
 * alternative argument forms are written out by hand. The two key tables serve both directions of
 * the whole-state map, so what gpu_get_state writes gpu_set_state can read.
 */
#include "runtime/builtins/drawing/GpuStateFunctions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/data/GameHeader.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLTexture.h"

namespace {

constexpr int kDebugTagTextures = 4;
// Inclusive bounds for the max aniso setters: 1 and 16 are accepted, 0 and 17 are turned down in
// F_SamplerSet.
constexpr int kMinAniso = 1;
constexpr int kMaxAniso = 16;
constexpr int kMinCompare = 1;  // cmpfunc_never
constexpr int kMaxCompare = 8;  // cmpfunc_always
// Inclusive range shared by the three stencil operation rows (fail, depth fail, pass); 0 and 9
// both raise kOpError.
constexpr int kMinStencilOp = 1;
constexpr int kMaxStencilOp = 8;

// How a built-in's argument becomes a state word.
enum class Conv { Bool, Int, Float };

// State words are 32-bit integers, so a float state travels as its bit pattern, not as a rounded
// number: 1.0f becomes 0x3F800000. memcpy is the defined way to reinterpret the bytes; reading
// through a cast pointer would break the aliasing rules.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
// Inverse of FloatBits, meant only for words that were stored through it. An integer word of 1
// read this way would come out as about 1.4e-45.
float BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Reads argument i and packs it as a state word. Negative integers wrap, so -1 is stored as
// 0xFFFFFFFF; callers that check a range cast the word back to int32_t first.
uint32_t Convert(Conv conv, RValue* args, int i) {
    switch (conv) {
        case Conv::Bool:
            return ZVGetBool(args, i) ? 1u : 0u;
        case Conv::Int:
            return uint32_t(ZVGetInt32(args, i));
        case Conv::Float:
            return FloatBits(ZVGetFloat(args, i));
    }
    // Reached only if conv holds a value outside the enumeration, as the switch covers the three
    // named ones.
    return 0;
}
// Counterpart of Convert for reading. Integer words are taken as unsigned, so 0xFFFFFFFF reads as
// 4294967295, not as -1.
double Reading(Conv conv, uint32_t word) { return conv == Conv::Float ? double(BitsFloat(word)) : double(word); }

using resultset::SetNumber;

// Replaces result with an array of n numbers. Filling runs from n - 1 down to 0, so the first
// write already goes to the highest index and the later ones stay below it.
void NewArray(RValue& result, const double* values, int n) {
    resultset::SetNewArray(result, 0);
    for (int i = n - 1; i >= 0; --i) {
        RValue v;
        v.kind = KIND_NUMBER;
        v.flags = 0;
        v.val = values[i];
        SET_RValue(&result, &v, nullptr, i);
    }
}

// The elements of an array argument, or null with length -1.
RValue* ArrayItems(RValue* v, int* length) {
    // The kind is tested first, so that pRefArray is read only from a value that is an array.
    if (KIND_OF(v) != KIND_ARRAY || !v->pRefArray) {
        *length = -1;
        // A length of -1 cannot match a wanted count, so callers may test the length alone: a
        // check for 4 turns down a plain number and a three-element array alike.
        return nullptr;
    }
    *length = v->pRefArray->m_length;
    // The items still belong to the array. The callers here read them at once and keep no pointer.
    return v->pRefArray->m_items;
}

// The render states are written and read through this pair, so setters, getters and the state map
// all see the same cached words.
void SetState(eRenderState s, uint32_t v) { g_States.SetRenderState(s, v); }
uint32_t State(eRenderState s) { return g_States.GetRenderState(s); }

// ---- single render-state setters and getters ------------------------------

struct RenderSetter {
    // Also the lookup key for FindSetter, so it must equal the string given to RENDER_SETTER
    // character for character.
    const char* name;
    eRenderState state;
    Conv conv;
    // Rows without a check use 1, 0: with low above high the range test in F_RenderSet is false
    // for every value.
    int low, high;  // checked range when low <= high
    // Null in rows without a range. It is read only after a failed range test, which needs low <=
    // high, so a row with a real range must supply a text.
    const char* rangeError;
    const char* countError;
};

constexpr const char* kCmpError = "Invalid argument cmp_func - should be one of the cmpfunc_* constants";
constexpr const char* kOpError = "Invalid argument stencil_op - should be one of the stencilop_* constants";

// One row per script setter that writes a single render state. A new one needs a row here and a
// Function_Add line in InitGpuStateFunctions, but no new function. Bool rows store just 0 or 1,
// while Int rows, among them the blend and depth test switches, store the integer they are given.
constexpr RenderSetter kRenderSetters[] = {
    {"gpu_set_stencil_enable", eRS_StencilEnable, Conv::Bool, 1, 0, nullptr,
     "gpu_set_stencil_enable() - should be passed a single parameter"},
    {"gpu_set_stencil_func", eRS_StencilFunc, Conv::Int, kMinCompare, kMaxCompare, kCmpError,
     "gpu_set_stencil_func() - should be given a single parameter"},
    {"gpu_set_stencil_ref", eRS_StencilRef, Conv::Int, 1, 0, nullptr,
     "gpu_set_stencil_ref() - should be given a single parameter"},
    {"gpu_set_stencil_read_mask", eRS_StencilMask, Conv::Int, 1, 0, nullptr,
     "gpu_set_stencil_read_mask() - should be given a single parameter"},
    {"gpu_set_stencil_write_mask", eRS_StencilWriteMask, Conv::Int, 1, 0, nullptr,
     "gpu_set_stencil_write_mask() - should be given a single parameter"},
    {"gpu_set_stencil_fail", eRS_StencilFail, Conv::Int, kMinStencilOp, kMaxStencilOp, kOpError,
     "gpu_set_stencil_fail() - should be passed a single parameter"},
    {"gpu_set_stencil_depth_fail", eRS_StencilZFail, Conv::Int, kMinStencilOp, kMaxStencilOp, kOpError,
     "gpu_set_stencil_depth_fail() - should be passed a single parameter"},
    {"gpu_set_stencil_pass", eRS_StencilPass, Conv::Int, kMinStencilOp, kMaxStencilOp, kOpError,
     "gpu_set_stencil_pass() - should be passed a single parameter"},
    {"gpu_set_blendenable", eRS_AlphaBlendEnable, Conv::Int, 1, 0, nullptr,
     "gpu_set_blendenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_ztestenable", eRS_ZEnable, Conv::Int, 1, 0, nullptr,
     "gpu_set_ztestenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_zfunc", eRS_ZFunc, Conv::Int, 1, 0, nullptr, "gpu_set_zfunc() - should be passed a single parameter"},
    {"gpu_set_zwriteenable", eRS_ZWriteEnable, Conv::Bool, 1, 0, nullptr,
     "gpu_set_zwriteenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_cullmode", eRS_CullMode, Conv::Int, 1, 0, nullptr,
     "gpu_set_cullmode() - should be passed a single parameter"},
    {"gpu_set_alphatestenable", eRS_AlphaTestEnable, Conv::Bool, 1, 0, nullptr,
     "gpu_set_alphatestenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_alphatestref", eRS_AlphaRef, Conv::Int, 1, 0, nullptr,
     "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"},
};
// Runs at compile time as a template argument, which is why it compares characters itself:
// std::strcmp is not constexpr.
constexpr int FindSetter(const char* name) {
    for (int i = 0; i < int(sizeof kRenderSetters / sizeof kRenderSetters[0]); ++i) {
        const char* a = kRenderSetters[i].name;
        const char* b = name;
        while (*a && *a == *b) ++a, ++b;
        // The loop above stops at the first difference or at the end of a, so equal characters
        // here mean that both strings have ended. A name that is merely the beginning of another
        // does not match.
        if (*a == *b) return i;
    }
    // The -1 trips the static_assert in F_RenderSet, so a misspelt name stops the build instead of
    // reaching a script.
    return -1;
}

// Each table row gets its own instance with the ordinary built-in signature, so its address can go
// straight into Function_Add. Everything specific to the built-in comes from the row.
template <int I>
void F_RenderSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static_assert(I >= 0);
    constexpr RenderSetter d = kRenderSetters[I];
    // Set before the checks and not changed afterwards: the answer is -1 on success as well as on
    // failure, so a script cannot tell the two apart by it.
    SetNumber(result, -1);
    if (argc != 1) return ZVError("%s", d.countError);
    const uint32_t value = Convert(d.conv, args, 0);
    // Compared as signed numbers, so a negative argument counts as below low. For
    // gpu_set_stencil_func, 0 and 9 raise the error and leave the state as it was, while 1 to 8
    // pass.
    if (d.low <= d.high && (int32_t(value) < d.low || int32_t(value) > d.high)) return ZVError("%s", d.rangeError);
    SetState(d.state, value);
}
// Needs a name that is known while compiling, in practice a string literal from the table.
#define RENDER_SETTER(name) F_RenderSet<FindSetter(name)>

// Rows for reading one render state. The four blend factor rows have no counterpart in
// kRenderSetters, because the factors are written together by the blend mode setters.
struct RenderGetter {
    const char* name;
    eRenderState state;
    // Used for the on/off states. Some of their setters store the integer as given, so an enable
    // word of 5 still has to read as 1.
    bool nonZero;  // the answer is whether the state is non-zero
    const char* countError;
};
constexpr RenderGetter kRenderGetters[] = {
    {"gpu_get_stencil_enable", eRS_StencilEnable, true, "gpu_get_stencil_enable() - shouldn't take any arguments"},
    {"gpu_get_stencil_func", eRS_StencilFunc, false, "gpu_get_stencil_func() - shouldn't take any arguments"},
    {"gpu_get_stencil_ref", eRS_StencilRef, false, "gpu_get_stencil_ref() - shouldn't take any arguments"},
    {"gpu_get_stencil_read_mask", eRS_StencilMask, false, "gpu_get_stencil_read_mask() - shouldn't take any arguments"},
    {"gpu_get_stencil_write_mask", eRS_StencilWriteMask, false,
     "gpu_get_stencil_write_mask() - shouldn't take any arguments"},
    {"gpu_get_stencil_fail", eRS_StencilFail, false, "gpu_get_stencil_fail() - shouldn't take any arguments"},
    {"gpu_get_stencil_depth_fail", eRS_StencilZFail, false,
     "gpu_get_stencil_depth_fail() - shouldn't take any arguments"},
    {"gpu_get_stencil_pass", eRS_StencilPass, false, "gpu_get_stencil_pass() - shouldn't take any arguments"},
    {"gpu_get_blendenable", eRS_AlphaBlendEnable, true, "gpu_get_blendenable() - shouldn't take any arguments"},
    {"gpu_get_ztestenable", eRS_ZEnable, true, "gpu_get_ztestenable() - shouldn't take any arguments"},
    {"gpu_get_zfunc", eRS_ZFunc, false, "gpu_get_zfunc() - shouldn't take any arguments"},
    {"gpu_get_zwriteenable", eRS_ZWriteEnable, true, "gpu_get_zwriteenable() - shouldn't take any arguments"},
    {"gpu_get_cullmode", eRS_CullMode, false, "gpu_get_cullmode() - shouldn't take any arguments"},
    {"gpu_get_blendmode_src", eRS_SrcBlend, false, "gpu_get_blendmode_src() - shouldn't take any arguments"},
    {"gpu_get_blendmode_dest", eRS_DestBlend, false, "gpu_get_blendmode_dest() - shouldn't take any arguments"},
    {"gpu_get_blendmode_srcalpha", eRS_SrcBlendAlpha, false,
     "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"},
    {"gpu_get_blendmode_destalpha", eRS_DestBlendAlpha, false,
     "gpu_get_blendmode_destalpha() - shouldn't take any arguments"},
    {"gpu_get_alphatestenable", eRS_AlphaTestEnable, true, "gpu_get_alphatestenable() - shouldn't take any arguments"},
    {"gpu_get_alphatestref", eRS_AlphaRef, false, "gpu_get_alphatestref() - shouldn't take any arguments"},
};
// Same compile-time lookup as FindSetter, over the getter table; F_RenderGet refuses the -1 of an
// unknown name.
constexpr int FindGetter(const char* name) {
    for (int i = 0; i < int(sizeof kRenderGetters / sizeof kRenderGetters[0]); ++i) {
        const char* a = kRenderGetters[i].name;
        const char* b = name;
        while (*a && *a == *b) ++a, ++b;
        if (*a == *b) return i;
    }
    return -1;
}

// Answers 0 when arguments are passed, since the result is set before the count check, and
// otherwise the state's word, reduced to 0 or 1 for the switches.
template <int I>
void F_RenderGet(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    static_assert(I >= 0);
    constexpr RenderGetter d = kRenderGetters[I];
    SetNumber(result, 0);
    if (argc != 0) return ZVError("%s", d.countError);
    const uint32_t v = State(d.state);
    SetNumber(result, d.nonZero ? (v != 0 ? 1 : 0) : double(v));
}
#define RENDER_GETTER(name) F_RenderGet<FindGetter(name)>

// ---- sampler states --------------------------------------------------------

struct SamplerSetter {
    const char* name;
    // The filter rows write the mag and min states together and the repeat rows the U and V
    // addresses; the other rows name the same state twice.
    eSamplerState first, second;  // second == first: one state
    Conv conv;
    // True for the _ext forms, where the stage comes first and the value second. The plain forms
    // take the value alone and write it to all stages.
    bool perStage;
    const char* countError;
};
// Boolean forms map through the pair below instead of Convert.
constexpr SamplerSetter kSamplerSetters[] = {
    {"gpu_set_texfilter", eSS_MagFilter, eSS_MinFilter, Conv::Bool, false,
     "gpu_set_texfilter() - should be passed a single parameter"},
    {"gpu_set_texfilter_ext", eSS_MagFilter, eSS_MinFilter, Conv::Bool, true,
     "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
    {"gpu_set_texrepeat", eSS_AddressU, eSS_AddressV, Conv::Bool, false,
     "gpu_set_texrepeat() - should be passed a single parameter"},
    {"gpu_set_texrepeat_ext", eSS_AddressU, eSS_AddressV, Conv::Bool, true,
     "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"},
    {"gpu_set_tex_mip_filter", eSS_MipFilter, eSS_MipFilter, Conv::Int, false,
     "gpu_set_texmipfilter() - should be passed a single parameter"},
    {"gpu_set_tex_mip_filter_ext", eSS_MipFilter, eSS_MipFilter, Conv::Int, true,
     "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"},
    {"gpu_set_tex_mip_bias", eSS_MipBias, eSS_MipBias, Conv::Float, false,
     "gpu_set_texmipbias() - should be passed a single parameter"},
    {"gpu_set_tex_mip_bias_ext", eSS_MipBias, eSS_MipBias, Conv::Float, true,
     "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"},
    {"gpu_set_tex_min_mip", eSS_MinMip, eSS_MinMip, Conv::Float, false,
     "gpu_set_texminmip() - should be passed a single parameter"},
    {"gpu_set_tex_min_mip_ext", eSS_MinMip, eSS_MinMip, Conv::Float, true,
     "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"},
    {"gpu_set_tex_max_mip", eSS_MaxMip, eSS_MaxMip, Conv::Float, false,
     "gpu_set_texmaxmip() - should be passed a single parameter"},
    {"gpu_set_tex_max_mip_ext", eSS_MaxMip, eSS_MaxMip, Conv::Float, true,
     "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"},
    {"gpu_set_tex_max_aniso", eSS_MaxAniso, eSS_MaxAniso, Conv::Int, false,
     "gpu_set_texmaxaniso() - should be passed a single parameter"},
    {"gpu_set_tex_max_aniso_ext", eSS_MaxAniso, eSS_MaxAniso, Conv::Int, true,
     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"},
    {"gpu_set_tex_mip_enable", eSS_MipEnable, eSS_MipEnable, Conv::Int, false,
     "gpu_set_texmipenable() - should be passed a single parameter"},
    {"gpu_set_tex_mip_enable_ext", eSS_MipEnable, eSS_MipEnable, Conv::Int, true,
     "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"},
};
// Same lookup as FindSetter. gpu_set_texfilter ends where gpu_set_texfilter_ext goes on with an
// underscore, so the two stay apart whatever the row order.
constexpr int FindSamplerSetter(const char* name) {
    for (int i = 0; i < int(sizeof kSamplerSetters / sizeof kSamplerSetters[0]); ++i) {
        const char* a = kSamplerSetters[i].name;
        const char* b = name;
        while (*a && *a == *b) ++a, ++b;
        if (*a == *b) return i;
    }
    return -1;
}

// The word a boolean filter or repeat switch stores: linear filtering is 1,
// repeating addresses 0 (clamp 1).
uint32_t SwitchWord(eSamplerState state, bool on) {
    // The address switch is inverted because clamping is the non-zero word. The repeat rows of
    // kSamplerGetters undo this by testing for 0, so both places must change together.
    if (state == eSS_AddressU || state == eSS_AddressV) return on ? 0u : 1u;
    return on ? 1u : 0u;
}

// The comparison keeps rows that name one state twice from writing it twice. The stage must
// already be in range here, as it is for both calls in F_SamplerSet.
void SetStage(int stage, eSamplerState first, eSamplerState second, uint32_t value) {
    g_States.SetSamplerState(stage, first, value);
    if (second != first) g_States.SetSamplerState(stage, second, value);
}

// Works in a fixed order: argument count, conversion, aniso range, then the stage. The conversion
// therefore runs even when the stage turns out to be out of range.
template <int I>
void F_SamplerSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static_assert(I >= 0);
    constexpr SamplerSetter d = kSamplerSetters[I];
    SetNumber(result, -1);
    if (argc != (d.perStage ? 2 : 1)) return ZVError("%s", d.countError);
    // Position of the value: behind the stage index in the _ext forms, first otherwise.
    const int at = d.perStage ? 1 : 0;
    const int stage = d.perStage ? ZVGetInt32(args, 0) : 0;
    uint32_t value = d.conv == Conv::Bool ? SwitchWord(d.first, ZVGetBool(args, at)) : Convert(d.conv, args, at);
    // Only prints a message and leaves the states alone; no script error is raised, unlike the
    // range checks of the render setters. The stage has not been looked at yet, so the check
    // applies to both forms.
    if (d.first == eSS_MaxAniso && (int32_t(value) < kMinAniso || int32_t(value) > kMaxAniso)) {
        dbg_csol.Output("gpu_set_tex_max_aniso() - value must be between 1 and 16");
        return;
    }
    if (d.perStage) {
        // A stage out of range is dropped without a message, and the result stays -1 as it does on
        // success.
        if (stage < 0 || stage >= kTextureStageCount) return;
        SetStage(stage, d.first, d.second, value);
        return;
    }
    // The plain form overwrites all stages, including those given a value of their own by an
    // earlier _ext call.
    for (int s = 0; s < kTextureStageCount; ++s) SetStage(s, d.first, d.second, value);
}
#define SAMPLER_SETTER(name) F_SamplerSet<FindSamplerSetter(name)>

// Equals turns the word into a yes or no against equalsWord; Raw hands back the number itself,
// decoded by conv.
enum class SamplerReading { Equals, Raw };
struct SamplerGetter {
    const char* name;
    eSamplerState state;
    // Matters for Raw rows only, as the Equals rows compare the undecoded word. It has to agree
    // with the conv of the matching setter, or a float state would be read as an integer.
    Conv conv;
    SamplerReading reading;
    // Must agree with SwitchWord. gpu_set_texrepeat(true) stores 0, and gpu_get_texrepeat, whose
    // row has 0 here, then answers 1; the filter rows have 1 because linear filtering is stored as
    // 1.
    uint32_t equalsWord;  // for Equals: 1 when the state holds it
    // Also the answer for a wrong argument count: 0 in the yes/no rows, -1 in the raw ones.
    int start;            // the answer when the stage is refused
    bool perStage;
    const char* countError;
};
// States that are set as a pair are read through one of them: the filter rows look at the mag
// filter and the repeat rows at the U address. A min filter changed alone through the state map
// does not show up in gpu_get_texfilter.
constexpr SamplerGetter kSamplerGetters[] = {
    {"gpu_get_texfilter", eSS_MagFilter, Conv::Int, SamplerReading::Equals, 1, 0, false,
     "gpu_get_texfilter() - shouldn't take any arguments"},
    {"gpu_get_texfilter_ext", eSS_MagFilter, Conv::Int, SamplerReading::Equals, 1, 0, true,
     "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
    {"gpu_get_texrepeat", eSS_AddressU, Conv::Int, SamplerReading::Equals, 0, 0, false,
     "gpu_get_texrepeat() - shouldn't take any arguments"},
    {"gpu_get_texrepeat_ext", eSS_AddressU, Conv::Int, SamplerReading::Equals, 0, 0, true,
     "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
    {"gpu_get_tex_mip_filter", eSS_MipFilter, Conv::Int, SamplerReading::Raw, 0, -1, false,
     "gpu_get_texmipfilter() - shouldn't take any arguments"},
    {"gpu_get_tex_mip_filter_ext", eSS_MipFilter, Conv::Int, SamplerReading::Raw, 0, -1, true,
     "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"},
    {"gpu_get_tex_mip_bias", eSS_MipBias, Conv::Float, SamplerReading::Raw, 0, -1, false,
     "gpu_get_texmipbias() - shouldn't take any parameters"},
    {"gpu_get_tex_mip_bias_ext", eSS_MipBias, Conv::Float, SamplerReading::Raw, 0, -1, true,
     "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
    {"gpu_get_tex_min_mip", eSS_MinMip, Conv::Float, SamplerReading::Raw, 0, -1, false,
     "gpu_get_texminmip() - shouldn't take any parameters"},
    {"gpu_get_tex_min_mip_ext", eSS_MinMip, Conv::Float, SamplerReading::Raw, 0, -1, true,
     "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
    {"gpu_get_tex_max_mip", eSS_MaxMip, Conv::Float, SamplerReading::Raw, 0, -1, false,
     "gpu_get_texmaxmip() - shouldn't take any parameters"},
    {"gpu_get_tex_max_mip_ext", eSS_MaxMip, Conv::Float, SamplerReading::Raw, 0, -1, true,
     "gpu_get_texmaxmip_ext() - should take stage index"},
    {"gpu_get_tex_max_aniso", eSS_MaxAniso, Conv::Int, SamplerReading::Raw, 0, -1, false,
     "gpu_get_texmaxaniso() - shouldn't take any parameters"},
    {"gpu_get_tex_max_aniso_ext", eSS_MaxAniso, Conv::Int, SamplerReading::Raw, 0, -1, true,
     "gpu_get_texmaxaniso_ext() - should take stage index"},
    {"gpu_get_tex_mip_enable", eSS_MipEnable, Conv::Int, SamplerReading::Raw, 0, -1, false,
     "gpu_get_texmipenable() - shouldn't take any parameters"},
    {"gpu_get_tex_mip_enable_ext", eSS_MipEnable, Conv::Int, SamplerReading::Raw, 0, -1, true,
     "gpu_get_texmipenable_ext() - should take stage index"},
};
// Same lookup again, over the sampler getter table; an unknown name fails the static_assert in
// F_SamplerGet.
constexpr int FindSamplerGetter(const char* name) {
    for (int i = 0; i < int(sizeof kSamplerGetters / sizeof kSamplerGetters[0]); ++i) {
        const char* a = kSamplerGetters[i].name;
        const char* b = name;
        while (*a && *a == *b) ++a, ++b;
        if (*a == *b) return i;
    }
    return -1;
}

// Covers both forms: the row says whether a stage is expected, and how the word is turned into the
// answer.
template <int I>
void F_SamplerGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static_assert(I >= 0);
    constexpr SamplerGetter d = kSamplerGetters[I];
    SetNumber(result, d.start);
    if (argc != (d.perStage ? 1 : 0)) return ZVError("%s", d.countError);
    // The plain form reports stage 0 on behalf of all. If an _ext setter changed only stage 3, the
    // plain getter still gives the value of stage 0.
    const int stage = d.perStage ? ZVGetInt32(args, 0) : 0;
    if (stage < 0 || stage >= kTextureStageCount) return;
    const uint32_t word = g_States.GetSamplerState(stage, d.state);
    if (d.reading == SamplerReading::Equals)
        SetNumber(result, word == d.equalsWord ? 1 : 0);
    else
        SetNumber(result, Reading(d.conv, word));
}
#define SAMPLER_GETTER(name) F_SamplerGet<FindSamplerGetter(name)>

// ---- the built-ins with forms of their own --------------------------------

void F_GpuSetSpriteCull(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) return ZVError("gpu_set_sprite_cull() - should be given a single parameter");
    // The global has the opposite sense of the script's switch, so it is negated here and turned
    // round again in F_GpuGetSpriteCull. It has no key in the state map, so gpu_get_state does not
    // report it.
    g_SpriteIgnoreCull = !ZVGetBool(args, 0);
}
void F_GpuGetSpriteCull(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetNumber(result, 0);
    if (argc != 0) return ZVError("gpu_get_sprite_cull() - shouldn't take any arguments");
    SetNumber(result, g_SpriteIgnoreCull ? 0 : 1);
}

void F_GpuSetDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) return ZVError("gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)");
    // Narrowed to float, so a script's 0.1 reads back as about 0.1000000015. Like sprite culling,
    // the depth has no key in the state map.
    GR_Depth = float(ZVGetReal(args, 0));
}
void F_GpuGetDepth(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetNumber(result, 0);
    if (argc != 0) return ZVError("gpu_get_depth() - shouldn't take any arguments");
    SetNumber(result, GR_Depth);
}

// Fog from (enable, colour, start, end): only the switch changes when it is off.
void ApplyFog(RValue* values) {
    // Stored as the integer given rather than reduced to 0 or 1. F_GpuGetFog tests for non-zero,
    // so an enable of 2 reads back as 1.
    const uint32_t enable = uint32_t(ZVGetInt32(values, 0));
    SetState(eRS_FogEnable, enable);
    if (enable == 0) return;
    SetState(eRS_FogColor, GR_Color_To_D3DColor(uint32_t(ZVGetInt32(values, 1)), 255));
    // Both distances are stored as float bit patterns and have to be read through BitsFloat, as
    // F_GpuGetFog does.
    SetState(eRS_FogStart, FloatBits(ZVGetFloat(values, 2)));
    SetState(eRS_FogEnd, FloatBits(ZVGetFloat(values, 3)));
}
void F_GpuSetFog(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    // Four separate arguments lie in a row just like the items of an array, so args can be passed
    // on as it is.
    if (argc == 4) return ApplyFog(args);
    if (argc != 1)
        return ZVError("gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))");
    int length;
    RValue* items = ArrayItems(&args[0], &length);
    // Also catches a lone argument that is not an array, for which ArrayItems gives -1. Exactly
    // four values are needed even when the first one switches the fog off.
    if (length != 4) return ZVError("gpu_set_fog() - invalid array (must be 4 values)");
    ApplyFog(items);
}
// Does not look at its arguments. The elements come in the order gpu_set_fog takes them: enable,
// colour, start, end.
void F_GpuGetFog(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const double values[4] = {State(eRS_FogEnable) != 0 ? 1.0 : 0.0, double(State(eRS_FogColor)),
                              double(BitsFloat(State(eRS_FogStart))), double(BitsFloat(State(eRS_FogEnd)))};
    NewArray(result, values, 4);
}

// The predefined blend modes: source (also for alpha), destination (also for
// alpha) and equation.
struct BlendMode {
    // The equation is in the state's numbering, not the script's; in that numbering
    // BlendEquationToState uses 3 for minimum and 2 for subtract.
    uint32_t src, dest, op;
};
// Serves both as row 0 and as the fallback for mode numbers outside the table.
constexpr BlendMode kBlendNormal = {5, 6, 0};
// The index is the script's mode number: F_GpuSetBlendMode indexes by it and F_GpuGetBlendMode
// returns it, so rows must not be reordered.
constexpr BlendMode kBlendModes[] = {kBlendNormal, {5, 2, 0}, {5, 4, 0}, {1, 4, 0}, {2, 2, 3}, {5, 2, 2}};

void F_GpuSetBlendMode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) return ZVError("gpu_set_blendmode() - should be passed a single parameter");
    const int mode = ZVGetInt32(args, 0);
    // Both ends are tested before indexing, so -1 and 6 give the normal mode without an error.
    const BlendMode m =
        mode >= 0 && mode < int(sizeof kBlendModes / sizeof kBlendModes[0]) ? kBlendModes[mode] : kBlendNormal;
    SetState(eRS_SrcBlend, m.src);
    SetState(eRS_DestBlend, m.dest);
    SetState(eRS_BlendOp, m.op);
    // The alpha states get the same values although separate blending is switched off below.
    // F_GpuGetBlendMode compares the colour and alpha factors, so leftover alpha factors would
    // make it answer -1.
    SetState(eRS_SrcBlendAlpha, m.src);
    SetState(eRS_DestBlendAlpha, m.dest);
    SetState(eRS_BlendOpAlpha, m.op);
    SetState(eRS_SeparateAlphaBlend, 0);
}
// Works back from the factors to a mode number. Factors (5, 2) are found in row 1, so the answer
// is 1; mode 5 has the same factors and therefore also reads as 1.
void F_GpuGetBlendMode(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetNumber(result, -1);
    if (argc != 0) return ZVError("gpu_get_blendmode() - shouldn't take any arguments");
    const uint32_t src = State(eRS_SrcBlend), dest = State(eRS_DestBlend);
    // Differing alpha factors fit no predefined mode, so the result keeps its -1. The factors
    // alone decide this; the separate blending switch is not looked at.
    if (src != State(eRS_SrcBlendAlpha) || dest != State(eRS_DestBlendAlpha)) return;
    // Modes 4 and 5 share their factors with others; the equation is not read.
    for (int mode = 0; mode <= 3; ++mode)
        if (kBlendModes[mode].src == src && kBlendModes[mode].dest == dest) return SetNumber(result, mode);
}

// (a, b) or one array of at least `least` (exactly when `exact`): the
// values, or false.
bool ReadPairOrArray(int argc, RValue* args, int count, bool exact, uint32_t* out) {
    RValue* values = args;
    if (argc == 1) {
        int length;
        values = ArrayItems(&args[0], &length);
        // Without exact, surplus elements are ignored: a count of 2 and the array [5, 6, 9] give 5
        // and 6. With exact, a fifth element where four are wanted is refused. On a false return
        // out has not been written, so callers must not use it.
        if (!values || length < count || (exact && length != count)) return false;
    } else if (argc != count) {
        return false;
    }
    // Arguments and array elements are both rows of RValue, so one loop reads either form.
    for (int i = 0; i < count; ++i) out[i] = uint32_t(ZVGetInt32(values, i));
    return true;
}

// Leaves the blend equation as it was, unlike F_GpuSetBlendMode, so an equation chosen earlier
// goes on applying to the new factors.
void F_GpuSetBlendModeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    uint32_t v[2];
    if (!ReadPairOrArray(argc, args, 2, false, v))
        return ZVError("gpu_set_blendmode_ext() - should be passed two parameters");
    SetState(eRS_SrcBlend, v[0]);
    SetState(eRS_DestBlend, v[1]);
    // Repeats the colour factors for alpha, which keeps the pairs equal for F_GpuGetBlendMode.
    SetState(eRS_SrcBlendAlpha, v[0]);
    SetState(eRS_DestBlendAlpha, v[1]);
    SetState(eRS_SeparateAlphaBlend, 0);
}
// The order is colour source, colour destination, alpha source, alpha destination. An array must
// have exactly four elements here, whereas gpu_set_blendmode_ext accepts longer ones than it
// needs.
void F_GpuSetBlendModeExtSepAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    uint32_t v[4];
    if (!ReadPairOrArray(argc, args, 4, true, v))
        return ZVError("gpu_set_blendmode_ext_sepalpha() - should be passed four parameters");
    SetState(eRS_SrcBlend, v[0]);
    SetState(eRS_DestBlend, v[1]);
    SetState(eRS_SrcBlendAlpha, v[2]);
    SetState(eRS_DestBlendAlpha, v[3]);
    SetState(eRS_SeparateAlphaBlend, 1);
}
// Gives the two colour factors only; alpha factors that were set apart are visible through the
// sepalpha getter. The 0 put in first remains the answer when arguments are passed.
void F_GpuGetBlendModeExt(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetNumber(result, 0);
    if (argc != 0) return ZVError("gpu_get_blendmode_ext() - shouldn't take any arguments");
    const double v[2] = {double(State(eRS_SrcBlend)), double(State(eRS_DestBlend))};
    NewArray(result, v, 2);
}
// The array can go back to gpu_set_blendmode_ext_sepalpha as it is, since that takes the same four
// values in the same order.
void F_GpuGetBlendModeExtSepAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetNumber(result, 0);
    if (argc != 0) return ZVError("gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments");
    const double v[4] = {double(State(eRS_SrcBlend)), double(State(eRS_DestBlend)), double(State(eRS_SrcBlendAlpha)),
                         double(State(eRS_DestBlendAlpha))};
    NewArray(result, v, 4);
}

void F_GpuSetBlendEquation(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) return ZVError("gpu_set_blendequation() - should be passed a single parameter");
    // Scripts and the state number the equations differently, so the value must be translated: a
    // script's 3 is stored as 1. Numbers that are not listed become 0, which is add.
    const uint32_t op = uint32_t(BlendEquationToState(ZVGetInt32(args, 0)));
    SetState(eRS_BlendOp, op);
    SetState(eRS_BlendOpAlpha, op);
    // This is the same switch the blend factor setters write, so the last blend setter to run
    // decides it for factors and equations together.
    SetState(eRS_SeparateAlphaBlend, 0);
}
// Colour equation first, alpha equation second. There is no array form, unlike the setters for the
// blend factors.
void F_GpuSetBlendEquationSepAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 2) return ZVError("gpu_set_blendequation() - should be passed two parameters");
    SetState(eRS_BlendOp, uint32_t(BlendEquationToState(ZVGetInt32(args, 0))));
    SetState(eRS_BlendOpAlpha, uint32_t(BlendEquationToState(ZVGetInt32(args, 1))));
    SetState(eRS_SeparateAlphaBlend, 1);
}
void F_GpuGetBlendEquation(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetNumber(result, 0);
    if (argc != 0) return ZVError("gpu_get_blendequation() - shouldn't take any arguments");
    // Reports the colour equation only, translated back into the script's numbering: a stored 0
    // reads as 1.
    SetNumber(result, BlendEquationFromState(int(State(eRS_BlendOp))));
}
void F_GpuGetBlendEquationSepAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetNumber(result, 0);
    if (argc != 0) return ZVError("gpu_get_blendequation_sepalpha() - shouldn't take any arguments");
    const double v[2] = {double(BlendEquationFromState(int(State(eRS_BlendOp)))),
                         double(BlendEquationFromState(int(State(eRS_BlendOpAlpha))))};
    NewArray(result, v, 2);
}

void F_GpuSetColourWriteEnable(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    uint32_t v[4];
    if (!ReadPairOrArray(argc, args, 4, true, v))
        return ZVError("gpu_set_colourwriteenable() - should be passed four parameters");
    uint32_t mask = 0;
    // Each non-zero value sets the bit of its position: (1, 0, 1, 1) gives 1 + 4 + 8 = 13, and the
    // getter takes 13 apart into 1, 0, 1, 1 again. A value of 5 counts as on and reads back as 1.
    for (int i = 0; i < 4; ++i)
        if (v[i] != 0) mask |= 1u << i;
    SetState(eRS_ColorWriteEnable, mask);
}
void F_GpuGetColourWriteEnable(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetNumber(result, 0);
    if (argc != 0) return ZVError("gpu_get_colorwriteenable_r() - shouldn't take any arguments");
    const uint32_t mask = State(eRS_ColorWriteEnable);
    double v[4];
    for (int i = 0; i < 4; ++i) v[i] = (mask >> i) & 1u;
    NewArray(result, v, 4);
}

// ---- the state stack, the whole state as a map, the scissor ---------------

struct StateKey {
    // Compared with case. For sampler states this is only the first part of the map key, as the
    // stage number is appended: magfilter0, magfilter1 and so on.
    const char* key;
    // Plain int because the struct serves both eRenderState and eSamplerState; each loop casts
    // back to the enumeration its table belongs to.
    int state;
    // The same conversion is used for writing the map and for applying it, so a fog start of 100.5
    // appears as 100.5 in the map and returns to the same bits.
    Conv conv;
};
// A state is part of the map only if it has a row here or in kSamplerKeys. The switches use the
// Int conversion, so their words pass through without being reduced to 0 or 1.
constexpr StateKey kRenderKeys[] = {
    {"blendenable", eRS_AlphaBlendEnable, Conv::Int},
    {"ztestenable", eRS_ZEnable, Conv::Int},
    {"zfunc", eRS_ZFunc, Conv::Int},
    {"zwriteenable", eRS_ZWriteEnable, Conv::Int},
    {"fogenable", eRS_FogEnable, Conv::Int},
    {"fogcolor", eRS_FogColor, Conv::Int},
    {"fogstart", eRS_FogStart, Conv::Float},
    {"fogend", eRS_FogEnd, Conv::Float},
    {"cullmode", eRS_CullMode, Conv::Int},
    {"srcblend", eRS_SrcBlend, Conv::Int},
    {"destblend", eRS_DestBlend, Conv::Int},
    {"srcblendalpha", eRS_SrcBlendAlpha, Conv::Int},
    {"destblendalpha", eRS_DestBlendAlpha, Conv::Int},
    {"sepalphaenable", eRS_SeparateAlphaBlend, Conv::Int},
    {"colorwriteenable", eRS_ColorWriteEnable, Conv::Int},
    {"alphatestenable", eRS_AlphaTestEnable, Conv::Int},
    {"alphatestref", eRS_AlphaRef, Conv::Int},
    {"alphatestfunc", eRS_AlphaFunc, Conv::Int},
    {"stencilenable", eRS_StencilEnable, Conv::Int},
    {"stencilfunc", eRS_StencilFunc, Conv::Int},
    {"stencilref", eRS_StencilRef, Conv::Int},
    {"stencilreadmask", eRS_StencilMask, Conv::Int},
    {"stencilwritemask", eRS_StencilWriteMask, Conv::Int},
    {"stencilfail", eRS_StencilFail, Conv::Int},
    {"stencilzfail", eRS_StencilZFail, Conv::Int},
    {"stencilpass", eRS_StencilPass, Conv::Int},
};
// ApplyStateEntry takes the first key that an entry's name starts with. No key here may therefore
// be the beginning of a later one, or the later one would never be reached.
constexpr StateKey kSamplerKeys[] = {
    {"magfilter", eSS_MagFilter, Conv::Int}, {"minfilter", eSS_MinFilter, Conv::Int},
    {"mipfilter", eSS_MipFilter, Conv::Int}, {"addressu", eSS_AddressU, Conv::Int},
    {"addressv", eSS_AddressV, Conv::Int},   {"mipmip", eSS_MinMip, Conv::Float},
    {"maxmip", eSS_MaxMip, Conv::Float},     {"mipbias", eSS_MipBias, Conv::Float},
    {"maxaniso", eSS_MaxAniso, Conv::Int},   {"mipenable", eSS_MipEnable, Conv::Int},
};

// Push and pop work on the saved states inside g_States; they ignore their arguments and leave
// result as it came in.
void F_GpuPushState(RValue&, CInstance*, CInstance*, int, RValue*) { g_States.SaveStates(); }
void F_GpuPopState(RValue&, CInstance*, CInstance*, int, RValue*) { g_States.RestoreStates(false); }

void F_GpuGetState(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, -1);
    // Stays in scope until the return, so that creating the map and filling it happen under one
    // lock.
    DS_AutoMutex hold;
    const int map = CreateDsMap();
    for (const StateKey& k : kRenderKeys) AddToDsMap(map, k.key, Reading(k.conv, State(eRenderState(k.state))));
    for (const StateKey& k : kSamplerKeys)
        for (int stage = 0; stage < kTextureStageCount; ++stage) {
            // The longest sampler key has nine characters, which leaves ample room for the stage
            // number. snprintf would cut a longer name short rather than run past the buffer.
            char key[32];
            std::snprintf(key, sizeof key, "%s%d", k.key, stage);
            AddToDsMap(map, key, Reading(k.conv, g_States.GetSamplerState(stage, eSamplerState(k.state))));
        }
    // The map is handed over by its index and is not destroyed here, so it stays around until the
    // script destroys it.
    SetNumber(result, map);
}

// One entry of a state map: a render key by its whole name, else the first
// sampler key the name starts with and the stage number after it.
void ApplyStateEntry(const char* key, RValue* value) {
    // Render keys need the whole name to match and are tried first. A name that fits neither table
    // falls through both loops and changes nothing, without an error.
    for (const StateKey& k : kRenderKeys)
        if (std::strcmp(key, k.key) == 0) return SetState(eRenderState(k.state), Convert(k.conv, value, 0));
    for (const StateKey& k : kSamplerKeys) {
        const size_t n = std::strlen(k.key);
        if (std::strncmp(key, k.key, n) != 0) continue;
        // What follows the key is the stage: magfilter3 leaves 3, and a bare magfilter leaves
        // nothing and sets stage 0.
        const char* digits = key + n;
        int stage = 0;
        if (*digits) {
            char* end = nullptr;
            // When no number follows, strtol leaves end at digits. Text after a number is ignored,
            // so magfilter3x also means stage 3. The range is tested on the long, so a huge number
            // cannot wrap into a valid stage when narrowed to int.
            const long s = std::strtol(digits, &end, 10);
            // A stage the cache does not hold is ignored by it; keep it outside 0-7.
            stage = (end == digits || s < 0 || s >= kTextureStageCount) ? -1 : int(s);
        }
        g_States.SetSamplerState(stage, eSamplerState(k.state), Convert(k.conv, value, 0));
        return;
    }
}

void F_GpuSetState(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc != 1) return ZVError("gpu_set_state() - wrong number of arguments - should take ds_map");
    // Taken before the map is looked up and held over the whole walk, so both happen under the
    // same lock.
    DS_AutoMutex hold;
    CDS_Map* map = GetDsMap(ZVGetInt32(args, 0));
    if (!map) return ZVError("gpu_set_state() - ds_map index is invalid");
    // The step to the next entry goes by the current key, so the loop body must not remove
    // entries. ApplyStateEntry writes to g_States and leaves the map alone.
    for (MapStore* e = map->FindFirst(); e; e = map->FindNext(&e->m_key)) {
        // Entries with other kinds of key are skipped. States without an entry keep their value,
        // so a map with a single key changes a single state.
        if (KIND_OF(&e->m_key) != KIND_STRING) continue;
        const char* key = RValueStringText(&e->m_key);
        if (key) ApplyStateEntry(key, &e->m_value);
    }
}

// Returns false and leaves *out unset when the struct has no such member, so the value may be used
// only after a true.
bool StructInt(ZVObjectBase* obj, const char* name, int* out) {
    RValue* v = obj->FindValue(name);
    if (!v) return false;
    *out = ZVGetInt32(v, 0);
    return true;
}

void F_GpuSetScissor(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    // Has to come before the rectangle changes, so that what has been batched so far is drawn
    // under the old scissor.
    Graphics::Flush();
    if (argc >= 1 && KIND_OF(&args[0]) == KIND_STRUCT) {
        ZVObjectBase* obj = args[0].pObj;
        int x, y, w, h;
        // All four members must be present. The chain stops at the first missing one, after which
        // the remaining variables are uninitialised, so ScissorRect is called only when every step
        // succeeded. A missing member raises no error.
        if (obj && StructInt(obj, "x", &x) && StructInt(obj, "y", &y) && StructInt(obj, "w", &w) &&
            StructInt(obj, "h", &h))
            Graphics::ScissorRect(x, y, w, h);
        return;
    }
    // Read as the numbered form, fewer than four arguments would take values
    // the caller never passed (there is nothing behind the last one), so such
    // a call raises an error of its own instead and sets no scissor; the
    // batch is still flushed, as for every other call.
    if (argc < 4) return ZVError("gpu_set_scissor() - should be passed a struct or four parameters (x,y,w,h)");
    // Arguments beyond the fourth are ignored.
    Graphics::ScissorRect(ZVGetInt32(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2), ZVGetInt32(args, 3));
}

// Creates the member if the struct lacks it, and does nothing if no slot could be had.
void PutStructNumber(ZVObjectBase* obj, const char* name, double d) {
    RValue* slot = obj->FindOrAllocValue(name);
    if (!slot) return;
    // Releases what the slot held before the fields are overwritten; a reference counted value
    // there would otherwise lose its last handle without being released.
    FREE_RValue(slot);
    slot->kind = KIND_NUMBER;
    slot->flags = 0;
    slot->val = d;
}

void F_GpuGetScissor(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The old content of result is released first, because the constructor call below builds the
    // new struct in its place.
    FREE_RValue(&result);
    JS_StandardBuiltInObjectConstructor(result, nullptr, nullptr, 0, nullptr);
    // Without a struct there is nothing to fill, and result stays as the constructor left it.
    if (KIND_OF(&result) != KIND_STRUCT || !result.pObj) return;
    // The four names are the ones F_GpuSetScissor looks for, so a script can keep this struct and
    // pass it back later to restore the rectangle.
    PutStructNumber(result.pObj, "x", g_scissorRect.x);
    PutStructNumber(result.pObj, "y", g_scissorRect.y);
    PutStructNumber(result.pObj, "w", g_scissorRect.w);
    PutStructNumber(result.pObj, "h", g_scissorRect.h);
}

void F_DrawFlush(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Graphics::Flush();
    SetNumber(result, 0);
}
void F_DrawTextureFlush(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The batch goes out first, since geometry waiting in it may still need the textures flushed
    // by the next call.
    Graphics::Flush();
    Graphics::TextureFlush(false);
    if (!g_DebugBuild) Debug_AddTag(kDebugTagTextures, "Flushed all textures");
    SetNumber(result, 0);
}

}  // namespace

// Translates the script's numbering into the state's: 1 to 0, 2 to 4, 3 to 1, 4 to 3, 5 to 2.
// BlendEquationFromState has to stay its inverse, or the getters would report another equation
// than the one set. Unlisted numbers such as 0 or 9 become 0 and read back as 1.
int BlendEquationToState(int script) {
    switch (script) {
        case 2:
            return 4;  // maximum
        case 3:
            return 1;  // reverse subtract
        case 4:
            return 3;  // minimum
        case 5:
            return 2;  // subtract
        default:
            return 0;  // add
    }
}
// State word 0 has no case of its own: it takes the default and gives 1, the script's number for
// add, as does a word that is not listed.
int BlendEquationFromState(int state) {
    switch (state) {
        case 1:
            return 3;
        case 2:
            return 5;
        case 3:
            return 4;
        case 4:
            return 2;
        default:
            return 1;
    }
}

// Kept apart from InitGpuStateFunctions because Init3DFunctions registers the matrix stack between
// the two.
void InitDrawFlushFunctions() {
    Function_Add("draw_texture_flush", F_DrawTextureFlush, 0, false);
    Function_Add("draw_flush", F_DrawFlush, 0, false);
}

// The third value given to Function_Add is the declared argument count, with -1 for built-ins that
// accept more than one form. Many of the functions also check argc themselves. Several built-ins
// are registered under two spellings that share one function.
void InitGpuStateFunctions() {
    // Setters.
    Function_Add("gpu_set_sprite_cull", F_GpuSetSpriteCull, 1, false);
    // The string appears twice on purpose: the first is the name scripts call, the second picks
    // the table row. Nothing checks that they agree, so a wrong but existing second name would
    // compile and set another state.
    Function_Add("gpu_set_stencil_enable", RENDER_SETTER("gpu_set_stencil_enable"), 1, false);
    Function_Add("gpu_set_stencil_func", RENDER_SETTER("gpu_set_stencil_func"), 1, false);
    Function_Add("gpu_set_stencil_ref", RENDER_SETTER("gpu_set_stencil_ref"), 1, false);
    Function_Add("gpu_set_stencil_read_mask", RENDER_SETTER("gpu_set_stencil_read_mask"), 1, false);
    Function_Add("gpu_set_stencil_write_mask", RENDER_SETTER("gpu_set_stencil_write_mask"), 1, false);
    Function_Add("gpu_set_stencil_fail", RENDER_SETTER("gpu_set_stencil_fail"), 1, false);
    Function_Add("gpu_set_stencil_depth_fail", RENDER_SETTER("gpu_set_stencil_depth_fail"), 1, false);
    Function_Add("gpu_set_stencil_pass", RENDER_SETTER("gpu_set_stencil_pass"), 1, false);
    Function_Add("gpu_set_blendenable", RENDER_SETTER("gpu_set_blendenable"), 1, false);
    Function_Add("gpu_set_depth", F_GpuSetDepth, 1, false);
    Function_Add("gpu_set_ztestenable", RENDER_SETTER("gpu_set_ztestenable"), 1, false);
    Function_Add("gpu_set_zfunc", RENDER_SETTER("gpu_set_zfunc"), 1, false);
    Function_Add("gpu_set_zwriteenable", RENDER_SETTER("gpu_set_zwriteenable"), 1, false);
    // Takes four values or one array of four, hence no fixed count.
    Function_Add("gpu_set_fog", F_GpuSetFog, -1, false);
    Function_Add("gpu_set_cullmode", RENDER_SETTER("gpu_set_cullmode"), 1, false);
    Function_Add("gpu_set_blendmode", F_GpuSetBlendMode, 1, false);
    Function_Add("gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1, false);
    Function_Add("gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, -1, false);
    Function_Add("gpu_set_blendequation", F_GpuSetBlendEquation, 1, false);
    // Registered with one argument although it reads two: callers go by the
    // built-in's own check.
    Function_Add("gpu_set_blendequation_sepalpha", F_GpuSetBlendEquationSepAlpha, 1, false);
    // The American and British spellings lead to the same function, so a change to it reaches
    // both.
    Function_Add("gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1, false);
    Function_Add("gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1, false);
    Function_Add("gpu_set_alphatestenable", RENDER_SETTER("gpu_set_alphatestenable"), 1, false);
    Function_Add("gpu_set_alphatestref", RENDER_SETTER("gpu_set_alphatestref"), 1, false);
    Function_Add("gpu_set_texfilter", SAMPLER_SETTER("gpu_set_texfilter"), 1, false);
    // An alias. The lookup keeps the spelling gpu_set_texfilter, because the table has no row for
    // gpu_set_tex_filter and the static_assert would stop the build.
    Function_Add("gpu_set_tex_filter", SAMPLER_SETTER("gpu_set_texfilter"), 1, false);
    Function_Add("gpu_set_texfilter_ext", SAMPLER_SETTER("gpu_set_texfilter_ext"), 2, false);
    Function_Add("gpu_set_tex_filter_ext", SAMPLER_SETTER("gpu_set_texfilter_ext"), 2, false);
    Function_Add("gpu_set_texrepeat", SAMPLER_SETTER("gpu_set_texrepeat"), 1, false);
    Function_Add("gpu_set_tex_repeat", SAMPLER_SETTER("gpu_set_texrepeat"), 1, false);
    Function_Add("gpu_set_texrepeat_ext", SAMPLER_SETTER("gpu_set_texrepeat_ext"), 2, false);
    Function_Add("gpu_set_tex_repeat_ext", SAMPLER_SETTER("gpu_set_texrepeat_ext"), 2, false);
    Function_Add("gpu_set_tex_mip_filter", SAMPLER_SETTER("gpu_set_tex_mip_filter"), 1, false);
    Function_Add("gpu_set_tex_mip_filter_ext", SAMPLER_SETTER("gpu_set_tex_mip_filter_ext"), 2, false);
    Function_Add("gpu_set_tex_mip_bias", SAMPLER_SETTER("gpu_set_tex_mip_bias"), 1, false);
    Function_Add("gpu_set_tex_mip_bias_ext", SAMPLER_SETTER("gpu_set_tex_mip_bias_ext"), 2, false);
    Function_Add("gpu_set_tex_min_mip", SAMPLER_SETTER("gpu_set_tex_min_mip"), 1, false);
    Function_Add("gpu_set_tex_min_mip_ext", SAMPLER_SETTER("gpu_set_tex_min_mip_ext"), 2, false);
    Function_Add("gpu_set_tex_max_mip", SAMPLER_SETTER("gpu_set_tex_max_mip"), 1, false);
    Function_Add("gpu_set_tex_max_mip_ext", SAMPLER_SETTER("gpu_set_tex_max_mip_ext"), 2, false);
    Function_Add("gpu_set_tex_max_aniso", SAMPLER_SETTER("gpu_set_tex_max_aniso"), 1, false);
    Function_Add("gpu_set_tex_max_aniso_ext", SAMPLER_SETTER("gpu_set_tex_max_aniso_ext"), 2, false);
    Function_Add("gpu_set_tex_mip_enable", SAMPLER_SETTER("gpu_set_tex_mip_enable"), 1, false);
    Function_Add("gpu_set_tex_mip_enable_ext", SAMPLER_SETTER("gpu_set_tex_mip_enable_ext"), 2, false);
    // Getters.
    Function_Add("gpu_get_sprite_cull", F_GpuGetSpriteCull, 0, false);
    // Getter names are looked up in kRenderGetters only; a setter's name given here would not be
    // found and would stop the build.
    Function_Add("gpu_get_stencil_enable", RENDER_GETTER("gpu_get_stencil_enable"), 0, false);
    Function_Add("gpu_get_stencil_func", RENDER_GETTER("gpu_get_stencil_func"), 0, false);
    Function_Add("gpu_get_stencil_ref", RENDER_GETTER("gpu_get_stencil_ref"), 0, false);
    Function_Add("gpu_get_stencil_read_mask", RENDER_GETTER("gpu_get_stencil_read_mask"), 0, false);
    Function_Add("gpu_get_stencil_write_mask", RENDER_GETTER("gpu_get_stencil_write_mask"), 0, false);
    Function_Add("gpu_get_stencil_fail", RENDER_GETTER("gpu_get_stencil_fail"), 0, false);
    Function_Add("gpu_get_stencil_depth_fail", RENDER_GETTER("gpu_get_stencil_depth_fail"), 0, false);
    Function_Add("gpu_get_stencil_pass", RENDER_GETTER("gpu_get_stencil_pass"), 0, false);
    Function_Add("gpu_get_blendenable", RENDER_GETTER("gpu_get_blendenable"), 0, false);
    Function_Add("gpu_get_depth", F_GpuGetDepth, 0, false);
    Function_Add("gpu_get_ztestenable", RENDER_GETTER("gpu_get_ztestenable"), 0, false);
    Function_Add("gpu_get_zfunc", RENDER_GETTER("gpu_get_zfunc"), 0, false);
    Function_Add("gpu_get_zwriteenable", RENDER_GETTER("gpu_get_zwriteenable"), 0, false);
    Function_Add("gpu_get_fog", F_GpuGetFog, 0, false);
    Function_Add("gpu_get_cullmode", RENDER_GETTER("gpu_get_cullmode"), 0, false);
    Function_Add("gpu_get_blendmode", F_GpuGetBlendMode, 0, false);
    Function_Add("gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0, false);
    Function_Add("gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0, false);
    // These four read one factor each; the sepalpha getter above gives the same words together in
    // one array.
    Function_Add("gpu_get_blendmode_src", RENDER_GETTER("gpu_get_blendmode_src"), 0, false);
    Function_Add("gpu_get_blendmode_dest", RENDER_GETTER("gpu_get_blendmode_dest"), 0, false);
    Function_Add("gpu_get_blendmode_srcalpha", RENDER_GETTER("gpu_get_blendmode_srcalpha"), 0, false);
    Function_Add("gpu_get_blendmode_destalpha", RENDER_GETTER("gpu_get_blendmode_destalpha"), 0, false);
    Function_Add("gpu_get_blendequation", F_GpuGetBlendEquation, 0, false);
    Function_Add("gpu_get_blendequation_sepalpha", F_GpuGetBlendEquationSepAlpha, 0, false);
    Function_Add("gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0, false);
    Function_Add("gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0, false);
    Function_Add("gpu_get_alphatestenable", RENDER_GETTER("gpu_get_alphatestenable"), 0, false);
    Function_Add("gpu_get_alphatestref", RENDER_GETTER("gpu_get_alphatestref"), 0, false);
    Function_Add("gpu_get_texfilter", SAMPLER_GETTER("gpu_get_texfilter"), 0, false);
    // As with the setters, the alias looks up the spelling that the table holds.
    Function_Add("gpu_get_tex_filter", SAMPLER_GETTER("gpu_get_texfilter"), 0, false);
    Function_Add("gpu_get_texfilter_ext", SAMPLER_GETTER("gpu_get_texfilter_ext"), 1, false);
    Function_Add("gpu_get_tex_filter_ext", SAMPLER_GETTER("gpu_get_texfilter_ext"), 1, false);
    Function_Add("gpu_get_texrepeat", SAMPLER_GETTER("gpu_get_texrepeat"), 0, false);
    Function_Add("gpu_get_tex_repeat", SAMPLER_GETTER("gpu_get_texrepeat"), 0, false);
    Function_Add("gpu_get_texrepeat_ext", SAMPLER_GETTER("gpu_get_texrepeat_ext"), 1, false);
    Function_Add("gpu_get_tex_repeat_ext", SAMPLER_GETTER("gpu_get_texrepeat_ext"), 1, false);
    Function_Add("gpu_get_tex_mip_filter", SAMPLER_GETTER("gpu_get_tex_mip_filter"), 0, false);
    Function_Add("gpu_get_tex_mip_filter_ext", SAMPLER_GETTER("gpu_get_tex_mip_filter_ext"), 1, false);
    Function_Add("gpu_get_tex_mip_bias", SAMPLER_GETTER("gpu_get_tex_mip_bias"), 0, false);
    Function_Add("gpu_get_tex_mip_bias_ext", SAMPLER_GETTER("gpu_get_tex_mip_bias_ext"), 1, false);
    Function_Add("gpu_get_tex_min_mip", SAMPLER_GETTER("gpu_get_tex_min_mip"), 0, false);
    Function_Add("gpu_get_tex_min_mip_ext", SAMPLER_GETTER("gpu_get_tex_min_mip_ext"), 1, false);
    Function_Add("gpu_get_tex_max_mip", SAMPLER_GETTER("gpu_get_tex_max_mip"), 0, false);
    Function_Add("gpu_get_tex_max_mip_ext", SAMPLER_GETTER("gpu_get_tex_max_mip_ext"), 1, false);
    // Registered with one and two although they read none and one.
    Function_Add("gpu_get_tex_max_aniso", SAMPLER_GETTER("gpu_get_tex_max_aniso"), 1, false);
    Function_Add("gpu_get_tex_max_aniso_ext", SAMPLER_GETTER("gpu_get_tex_max_aniso_ext"), 2, false);
    Function_Add("gpu_get_tex_mip_enable", SAMPLER_GETTER("gpu_get_tex_mip_enable"), 0, false);
    Function_Add("gpu_get_tex_mip_enable_ext", SAMPLER_GETTER("gpu_get_tex_mip_enable_ext"), 1, false);
    // The stack, the whole state, the scissor.
    Function_Add("gpu_push_state", F_GpuPushState, 0, false);
    Function_Add("gpu_pop_state", F_GpuPopState, 0, false);
    Function_Add("gpu_get_state", F_GpuGetState, 0, false);
    Function_Add("gpu_set_state", F_GpuSetState, 1, false);
    // Accepts a struct or four numbers, so the count is open here and F_GpuSetScissor turns down
    // calls that fit neither form.
    Function_Add("gpu_set_scissor", F_GpuSetScissor, -1, false);
    Function_Add("gpu_get_scissor", F_GpuGetScissor, 0, false);
}
