// A picture of the login screen kept between frames (see LoginPicture.h).
#include "app/accounts/LoginPicture.h"

#include <algorithm>
#include <cmath>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"

using namespace tovarin::rt;

namespace tovarin::accounts {

namespace {

// matrix_get's and matrix_set's kinds.
constexpr double kMatrixView = 0, kMatrixProjection = 1, kMatrixWorld = 2;
constexpr double kWhite = 0xFFFFFF;

bool SurfaceExists(CInstance*, const ZVRValue& surface) { return tovarin::rt::SurfaceExists(surface); }

// Reads the surface's size without checking that it exists, so each caller tests SurfaceExists
// first.
bool SizeIs(CInstance*, const ZVRValue& surface, double width, double height) {
    return SurfaceWidth(surface) == width && SurfaceHeight(surface) == height;
}

}  // namespace

ZVRValue ApplicationSurface(CInstance* self) { return BuiltinVariable("application_surface"_held, self); }

void PictureBox::Add(double x1, double y1, double x2, double y2) {
    // An empty box has no real corner: taking the minimum with its default zeros would stretch it
    // to the room's origin. Adding (40, 50, 90, 80) to a new box therefore gives exactly that box,
    // not one starting at (0, 0).
    if (Empty()) {
        *this = {x1, y1, x2, y2};
        return;
    }
    left = std::min(left, x1);
    top = std::min(top, y1);
    right = std::max(right, x2);
    bottom = std::max(bottom, y2);
}

PictureBox PictureBox::Clipped(double width, double height) const {
    // Rounds outward, so partly covered pixels are kept: left 10.4 and right 30.2 become 10 and
    // 31. A box wholly outside the target comes out with its right below its left (or bottom above
    // top), which Empty() reports.
    return {std::max(0.0, std::floor(left)), std::max(0.0, std::floor(top)), std::min(width, std::ceil(right)),
            std::min(height, std::ceil(bottom))};
}

bool RoomDrawnLikeAKeptSurface(CInstance* self) {
    if (Truthy(BuiltinVariable("view_enabled"_held, self))) return false;
    const ZVRValue application = ApplicationSurface(self);
    if (!SurfaceExists(self, application)) return false;
    return SizeIs(self, application, Number(BuiltinVariable("room_width"_held, self)),
                  Number(BuiltinVariable("room_height"_held, self)));
}

ZVRValue KeepRoomSizedSurface(CInstance* self, const char* field, bool* fresh) {
    const double width = Number(BuiltinVariable("room_width"_held, self));
    const double height = Number(BuiltinVariable("room_height"_held, self));
    ZVRValue surface = FieldOf(self, field);
    *fresh = false;
    if (SurfaceExists(self, surface) && SizeIs(self, surface, width, height)) return surface;
    // The old surface has to go before the field is overwritten, since the field holds the id
    // needed to free it.
    if (SurfaceExists(self, surface)) Call(g_Func_surface_free, {surface}, self);
    surface = Call(g_Func_surface_create, {Num(width), Num(height)}, self);
    // The new surface holds no picture yet. With `fresh` true the caller has to run
    // PaintKeptPicture before CopyKeptPicture.
    SetField(self, field, surface);
    *fresh = true;
    return surface;
}

void PaintKeptPicture(CInstance* self, const ZVRValue& surface, const PictureBox& box, const ZVRValue& beneath,
                      void (*paint)(CInstance*)) {
    // The room's matrices as the event finds them: the kept surface's own
    // (set with it as the target) might round a coordinate otherwise.
    const ZVRValue world = Call(g_Func_matrix_get, {Num(kMatrixWorld)}, self);
    const ZVRValue view = Call(g_Func_matrix_get, {Num(kMatrixView)}, self);
    const ZVRValue projection = Call(g_Func_matrix_get, {Num(kMatrixProjection)}, self);
    // Replaces the box's old content, alpha included, so nothing of the previous picture shows
    // through where `paint` is translucent. Source and destination use the same coordinates, which
    // is why both surfaces must have the room's size.
    Call(g_Func_surface_copy_part,
         {surface, Num(box.left), Num(box.top), beneath, Num(box.left), Num(box.top), Num(box.right - box.left),
          Num(box.bottom - box.top)},
         self);
    Call(g_Func_surface_set_target, {surface}, self);
    // Setting a target installs that surface's own view and projection, so the saved matrices can
    // only be put back after it.
    Call(g_Func_matrix_set, {Num(kMatrixWorld), world}, self);
    Call(g_Func_matrix_set, {Num(kMatrixView), view}, self);
    Call(g_Func_matrix_set, {Num(kMatrixProjection), projection}, self);
    // `paint` must leave the target as it found it, or the reset below would end the wrong one.
    paint(self);
    Call(g_Func_surface_reset_target, {}, self);
}

void CopyKeptPicture(CInstance* self, const ZVRValue& surface, const PictureBox& box) {
    // The blend state is global to all drawing, so it is read here and put back at the end.
    const ZVRValue blending = Call(g_Func_gpu_get_blendenable, {}, self);
    Call(g_Func_gpu_set_blendenable, {ZVRValue::Bool(false)}, self);
    // Scale 1, white and alpha 1 leave each texel unchanged. With blending on, a texel of alpha
    // 0.5 would be mixed with the target a second time.
    Call(g_Func_draw_surface_part_ext,
         {surface, Num(box.left), Num(box.top), Num(box.right - box.left), Num(box.bottom - box.top), Num(box.left),
          Num(box.top), Num(1), Num(1), Num(kWhite), Num(1)},
         self);
    Call(g_Func_gpu_set_blendenable, {blending}, self);
}

void FreeKeptSurface(CInstance* self, const char* field) {
    const ZVRValue surface = FieldOf(self, field);
    if (SurfaceExists(self, surface)) Call(g_Func_surface_free, {surface}, self);
    // Written even when the surface was already gone, so the field does not go on holding a stale
    // id.
    SetField(self, field, Num(kNoSurface));
}

}  // namespace tovarin::accounts
