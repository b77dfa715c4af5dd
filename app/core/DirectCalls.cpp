#include "app/core/DirectCalls.h"

#include <cstdint>

#include "app/core/Calls.h"
#include "runtime/builtins/drawing/SurfaceFunctions.h"
#include "runtime/builtins/world/InstanceFunctions.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/graphics/Surfaces.h"

namespace tovarin::rt {
namespace {

// The target no instance is.
constexpr int kNoone = -4;

uint32_t RefTagOf(const ZVRValue& value) { return uint32_t(uint64_t(value.v64) >> 32); }

// The target instance_exists reads from an instance or object reference, a
// 32-bit integer or a number that is a whole 32-bit integer: values it reads
// as they are, with no rounding rule or error to follow.
bool InstanceTargetOf(const ZVRValue& what, int* target) {
    switch (KIND_OF(&what)) {
        case KIND_REF:
            if (RefTagOf(what) != reftag::kInstance && RefTagOf(what) != reftag::kObject) return false;
            *target = what.v32;
            return true;
        case KIND_INT32:
            *target = what.v32;
            return true;
        case KIND_NUMBER:
            return WholeInt32(what, target);
        default:
            return false;
    }
}

}  // namespace

bool SurfaceIdOf(const ZVRValue& surface, int* id) {
    if (KIND_OF(&surface) != KIND_REF || RefTagOf(surface) != reftag::kSurface) return false;
    *id = surface.v32;
    return true;
}

bool WholeInt32(const ZVRValue& v, int32_t* out) {
    if (KIND_OF(&v) != KIND_NUMBER) return false;
    const double d = v.val;
    if (!(d >= double(INT32_MIN) && d <= double(INT32_MAX)) || double(int32_t(d)) != d) return false;
    *out = int32_t(d);
    return true;
}

bool CallsRoutine(const CompiledFuncRef& function, BuiltinRoutine routine) {
    if (g_bProfile || uint32_t(function.id) >= uint32_t(the_numb)) return false;
    const RFunction& entry = the_functions[function.id];
    return entry.f_routine == routine && entry.f_routineByPointer == nullptr;
}

bool SurfaceExists(const ZVRValue& surface) {
    int id = -1;
    if (SurfaceIdOf(surface, &id) && CallsRoutine(g_Func_surface_exists, F_SurfaceExists)) return GR_Surface_Exists(id);
    return Truthy(Call(g_Func_surface_exists, {surface}));
}

double SurfaceWidth(const ZVRValue& surface) {
    int id = -1;
    if (SurfaceIdOf(surface, &id) && CallsRoutine(g_Func_surface_get_width, F_SurfaceGetWidth))
        return double(GR_Surface_Get_Width(id));
    return Number(Call(g_Func_surface_get_width, {surface}));
}

double SurfaceHeight(const ZVRValue& surface) {
    int id = -1;
    if (SurfaceIdOf(surface, &id) && CallsRoutine(g_Func_surface_get_height, F_SurfaceGetHeight))
        return double(GR_Surface_Get_Height(id));
    return Number(Call(g_Func_surface_get_height, {surface}));
}

bool InstanceExists(const ZVRValue& what, CInstance* self) {
    int target = 0;
    if (InstanceTargetOf(what, &target) && CallsRoutine(g_Func_instance_exists, F_InstanceExists)) {
        // Nothing answers to noone, the host of every widget drawn straight
        // into the room: no walk over the world is set up to find that out.
        if (target == kNoone) return false;
        return ZVKTL_instance_exists(self, self, target);
    }
    return Truthy(Call(g_Func_instance_exists, {what}, self));
}

}  // namespace tovarin::rt
