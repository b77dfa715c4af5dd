/*
 * Brings the surface in a widget's `surface` field to a whole-pixel size and tells the caller
 * through the result whether to repaint.
 */
#include "app/ui/SurfaceKeeping.h"

#include <algorithm>
#include <cmath>

#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"

namespace tovarin::ui {

using namespace tovarin::rt;

bool KeepSurfaceAt(CInstance* self, double w, double h) {
    const double width = std::max(1.0, std::floor(w)), height = std::max(1.0, std::floor(h));
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (!SurfaceExists(surface)) {
        SetField(self, "surface", Call(g_Func_surface_create, {Num(width), Num(height)}, self));
        return true;
    }
    // Compares floored sizes, so a width moving from 100.2 to 100.9 keeps the picture.
    if (SurfaceWidth(surface) != width || SurfaceHeight(surface) != height) {
        Call(g_Func_surface_resize, {surface, Num(width), Num(height)}, self);
        return true;
    }
    return false;
}

}  // namespace tovarin::ui
