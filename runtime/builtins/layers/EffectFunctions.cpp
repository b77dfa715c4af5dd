// The effect built-ins: effect instances by kind name, their parameters and
// single-layer switch, and effects on the layers of the target room. Every
// argument check comes before anything changes; the result is -1 unless a
// built-in says otherwise.
#include "runtime/builtins/layers/EffectFunctions.h"

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/effects/Effects.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Room.h"

namespace {

using namespace assetresults;

// Each handler stores its fallback result, checks its argument count, and only then resolves an
// effect, a layer or both, so an early return leaves the fallback in place. Effect handlers go
// through EffectArg and work on the EffectInstance; layer handlers go through LayerArg, which also
// hands back the target room. The room keeps a list of the ids of layers with effects, so setting
// or clearing a layer's effect must update layer and room together. InitEffectFunctions binds the
// script names to the handlers.
constexpr const char* kSingleLayer = "ktAffectsSingleLayerOnly";

// Takes the finished test rather than two counts, because fx_set_parameter has a minimum while the
// others need an exact number.
bool WrongCount(bool wrong, const char* name) {
    if (!wrong) return false;
    ZVError("%s() - wrong number of arguments", name);
    return true;
}

// The effect an argument holds, or the error.
EffectInstance* EffectArg(RValue* args, int i, const char* message) {
    // The kind test must come before the cast, which checks nothing itself. The caller must
    // already have checked that argument i exists.
    if (EffectsManager::IsRValueAnEffect(&args[i])) return static_cast<EffectInstance*>(args[i].pObj);
    ZVError("%s", message);
    return nullptr;
}

// Fills *room even when no layer is found. Without a target room the layer argument is not read.
CLayer* LayerArg(RValue* args, CRoom** room) {
    *room = CLayerManager::GetTargetRoomObj();
    return *room ? LayerFunctions_LayerArg(*room, args, 0) : nullptr;
}

// The result is released before the copy, so value must not point into result.
void Copy(RValue& result, const RValue* value) {
    FREE_RValue(&result);
    COPY_RValue(&result, value);
}

}  // namespace

// An instance comes back as a struct value; if none could be created, the result stays -1.
void F_FXCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc != 1, "fx_create")) return;
    EffectInstance* fx = g_EffectsManager.CreateNewEffectInstance(ZVGetString(args, 0), false);
    if (!fx) return;
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = KIND_STRUCT;
    result.pObj = fx;
}

void F_FXGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc != 1, "fx_get_name")) return;
    if (EffectInstance* fx = EffectArg(args, 0, "fx_get_name() - parameter should be an FX object"))
        SetText(result, fx->KindName());
}

void F_FXGetParameterNames(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc != 1, "fx_get_parameter_names")) return;
    if (EffectInstance* fx = EffectArg(args, 0, "fx_get_parameter_names() - parameter should be an FX object"))
        fx->GetParamNames(result);
}

// A parameter the effect does not have leaves -1, since GetParamVar then gives null.
void F_FXGetParameter(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc != 2, "fx_get_parameter")) return;
    EffectInstance* fx = EffectArg(args, 0, "fx_get_parameter() - first parameter should be an FX object");
    if (!fx) return;
    if (const RValue* v = fx->GetParamVar(ZVGetString(args, 1))) Copy(result, v);
}

void F_FXGetParameters(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc != 1, "fx_get_parameters")) return;
    if (EffectInstance* fx = EffectArg(args, 0, "fx_get_parameters() - parameter should be an FX object"))
        fx->GetParamVars(result);
}

// Falls back to 0 instead of -1, so an effect without the variable reads as not limited to a
// single layer.
void F_FXGetSingleLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc != 1, "fx_get_single_layer")) return;
    EffectInstance* fx = EffectArg(args, 0, "fx_get_single_layer() - parameter should be an FX object");
    if (!fx) return;
    const RValue* v = fx->GetVar(kSingleLayer);
    SetNumber(result, v && BOOL_RValue(v) ? 1 : 0);
}

// One value is passed on as it stands; several are packed into an array first. The result stays -1
// on success too.
void F_FXSetParameter(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc < 3, "fx_set_parameter")) return;
    EffectInstance* fx = EffectArg(args, 0, "fx_set_parameter() - first parameter should be an FX object");
    if (!fx) return;
    const char* name = ZVGetString(args, 1);
    if (argc == 3) {
        fx->SetParamVar(name, &args[2]);
        return;
    }
    RValue array{};
    // With six arguments the array gets four items: args[2] to args[5] land in slots 0 to 3.
    RefDynamicArrayOfRValue* a = SetNewArray(array, argc - 2);
    for (int i = 2; i < argc; ++i) COPY_RValue(&a->m_items[i - 2], &args[i]);
    fx->SetParamVar(name, &array);
    // The array belongs to this call, so it is released once SetParamVar has run.
    FREE_RValue(&array);
}

void F_FXSetParameters(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc != 2, "fx_set_parameters")) return;
    EffectInstance* fx = EffectArg(args, 0, "fx_set_parameters() - first parameter should be an FX object");
    if (!fx) return;
    // The kind alone is not enough: a struct value with a null object is turned away before the
    // pointer is passed on.
    if (KIND_OF(&args[1]) != KIND_STRUCT || !args[1].pObj) {
        ZVError("fx_set_parameters() - second parameter should be a parameter struct");
        return;
    }
    fx->SetParamVars(args[1].pObj);
}

void F_FXSetSingleLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc != 2, "fx_set_single_layer")) return;
    EffectInstance* fx = EffectArg(args, 0, "fx_set_single_layer() - first parameter should be an FX object");
    if (!fx) return;
    // The switch is written as a one-element bool parameter, under the same name that
    // fx_get_single_layer reads.
    EffectValues v;
    v.Reset(FX_PARAM_BOOL, 1);
    v.b[0] = ZVGetBool(args, 1) ? 1 : 0;
    fx->SetParam(kSingleLayer, FX_PARAM_BOOL, 1, v);
}

void F_LayerSetFX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc != 2, "layer_set_fx")) return;
    // The effect is checked before the layer is looked up, so a bad second argument changes
    // neither layer nor room.
    if (!EffectArg(args, 1, "layer_set_fx() - second parameter should be an FX object")) return;
    CRoom* room = nullptr;
    CLayer* layer = LayerArg(args, &room);
    if (!layer) return;
    layer->SetEffect(&args[1]);
    room->AddEffectLayerID(layer->m_id);
}

void F_LayerGetFX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc != 1, "layer_get_fx")) return;
    CRoom* room = nullptr;
    const CLayer* layer = LayerArg(args, &room);
    // A layer whose effect slot holds something other than an effect, such as undefined after
    // layer_clear_fx, gives -1.
    if (layer && EffectsManager::IsRValueAnEffect(&layer->m_effect)) Copy(result, &layer->m_effect);
}

void F_LayerClearFX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc != 1, "layer_clear_fx")) return;
    CRoom* room = nullptr;
    CLayer* layer = LayerArg(args, &room);
    if (!layer) return;
    // Clearing means storing undefined in the effect slot, then taking the layer's id off the
    // room's list.
    RValue none{};
    none.kind = KIND_UNDEFINED;
    layer->SetEffect(&none);
    room->RemoveEffectLayerID(layer->m_id);
}

// Flips only the switch; the effect stays attached and the room's list is untouched.
void F_LayerEnableFX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc != 2, "layer_enable_fx")) return;
    CRoom* room = nullptr;
    CLayer* layer = LayerArg(args, &room);
    const bool enable = ZVGetBool(args, 1);
    if (layer) layer->m_effectEnabled = enable;
}

void F_LayerFXIsEnabled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc != 1, "layer_fx_is_enabled")) return;
    CRoom* room = nullptr;
    const CLayer* layer = LayerArg(args, &room);
    // A missing layer reads as enabled, and testing it first keeps the null pointer from being
    // followed.
    SetNumber(result, !layer || layer->m_effectEnabled ? 1 : 0);
}

// The counts match the checks in the handlers; -1 goes with fx_set_parameter, whose count varies.
void InitEffectFunctions() {
    Function_Add("fx_create", F_FXCreate, 1, false);
    Function_Add("fx_get_name", F_FXGetName, 1, false);
    Function_Add("fx_get_parameter_names", F_FXGetParameterNames, 1, false);
    Function_Add("fx_get_parameter", F_FXGetParameter, 2, false);
    Function_Add("fx_get_parameters", F_FXGetParameters, 1, false);
    Function_Add("fx_get_single_layer", F_FXGetSingleLayer, 1, false);
    Function_Add("fx_set_parameter", F_FXSetParameter, -1, false);
    Function_Add("fx_set_parameters", F_FXSetParameters, 2, false);
    Function_Add("fx_set_single_layer", F_FXSetSingleLayer, 2, false);
    Function_Add("layer_set_fx", F_LayerSetFX, 2, false);
    Function_Add("layer_get_fx", F_LayerGetFX, 1, false);
    Function_Add("layer_clear_fx", F_LayerClearFX, 1, false);
    Function_Add("layer_enable_fx", F_LayerEnableFX, 2, false);
    Function_Add("layer_fx_is_enabled", F_LayerFXIsEnabled, 1, false);
}
