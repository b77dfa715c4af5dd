/*
 * Gives scripts their light built-ins by converting loosely typed arguments and handing them to
 * the light state in runtime/graphics, which holds the lights, the ambient colour and the switch.
 * Setters go straight through to a Light_ call. For those that take an index, the range is judged
 * inside that call, and a false return is turned into a script error here. Getters copy the stored
 * state into the result value, and InitLightFunctions enters the handlers in the function registry
 * under their script names.
 */
#include "runtime/builtins/drawing/LightFunctions.h"

#include <cstdint>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/graphics/Lights.h"

namespace {

constexpr const char* kIndexError = "Light index out of range - must be between 0 and 7 (inclusive)";

using resultset::SetNumber;

void F_DrawLightDefineAmbient(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The cast keeps the bit pattern of a negative number, so -1 arrives as 0xFFFFFFFF.
    Light_SetAmbient(uint32_t(ZVGetInt32(args, 0)));
}

void F_DrawLightDefineDirection(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int index = ZVGetInt32(args, 0);
    if (!Light_DefineDirection(index, ZVGetFloat(args, 1), ZVGetFloat(args, 2), ZVGetFloat(args, 3),
                               uint32_t(ZVGetInt32(args, 4))))
        ZVError("%s", kIndexError);
}

void F_DrawLightDefinePoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int index = ZVGetInt32(args, 0);
    if (!Light_DefinePoint(index, ZVGetFloat(args, 1), ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4),
                           uint32_t(ZVGetInt32(args, 5))))
        ZVError("%s", kIndexError);
}

void F_DrawLightEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (!Light_Enable(ZVGetInt32(args, 0), ZVGetBool(args, 1))) ZVError("%s", kIndexError);
}

void F_DrawSetLighting(RValue&, CInstance*, CInstance*, int, RValue* args) { Light_SetLighting(ZVGetBool(args, 0)); }

void F_DrawLightGetAmbient(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, double(g_AmbientColour));
}

void F_DrawLightGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) return ZVError("draw_light_get() - wrong number of arguments - should take light index");
    double values[7];
    // The array is left uninitialised until Light_Get succeeds, so a refused index must return
    // before any of it is read.
    if (!Light_Get(ZVGetInt32(args, 0), values)) return ZVError("draw_light_get() - light index out of range");
    resultset::SetNewArray(result, 0);
    // Filled from the last index down: the first store already names index 6, and the other six
    // land below it.
    for (int i = 6; i >= 0; --i) {
        RValue v;
        v.kind = KIND_NUMBER;
        v.flags = 0;
        v.val = values[i];
        SET_RValue(&result, &v, nullptr, i);
    }
}

void F_DrawGetLighting(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The switch is reported as the number 1 or 0, not as a boolean value.
    SetNumber(result, g_LightingEnabled ? 1 : 0);
}

}  // namespace

void InitLightFunctions() {
    Function_Add("draw_light_define_ambient", F_DrawLightDefineAmbient, 1, false);
    Function_Add("draw_light_define_direction", F_DrawLightDefineDirection, 5, false);
    Function_Add("draw_light_define_point", F_DrawLightDefinePoint, 6, false);
    Function_Add("draw_light_enable", F_DrawLightEnable, 2, false);
    Function_Add("draw_set_lighting", F_DrawSetLighting, 1, false);
    Function_Add("draw_light_get_ambient", F_DrawLightGetAmbient, 0, false);
    Function_Add("draw_light_get", F_DrawLightGet, 1, false);
    Function_Add("draw_get_lighting", F_DrawGetLighting, 0, false);
}
