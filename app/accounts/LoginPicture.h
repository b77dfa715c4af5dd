// A picture of the login screen kept between frames: a part of what one draw
// event lays on the application surface, held in a surface of the
// application surface's size and copied back in frames that would draw it
// again the same. The login screen's pill (its discs, captions and saved
// accounts' rows) is drawn so: a caret's blink, which changes no pixel of
// it, then costs one copy instead of every disc and text again.
//
// Why the copy is the same picture: the kept surface is painted with the
// very draws the event makes, through the same matrices and viewport (the
// surface has the application surface's size and the room is drawn without
// views), over a copy of what the application surface held there when the
// event began. The box copied back holds every pixel those draws can reach;
// it is laid over the same place with blending off, one texel to a pixel
// (point sampling), so the application surface gets the kept bytes, alpha
// included: those of drawing directly. Only while what lies beneath is the
// same as when it was painted: the caller's inputs name what decides it.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::accounts {

// A box of whole pixels, the part of the picture that is kept and copied.
struct PictureBox {
    double left = 0, top = 0, right = 0, bottom = 0;

    // Grows the box to hold the given one.
    void Add(double x1, double y1, double x2, double y2);
    // Whole pixels that hold the box, inside a target of the given size.
    PictureBox Clipped(double width, double height) const;
    bool Empty() const { return !(right > left && bottom > top); }
};

// The application surface.
ZVRValue ApplicationSurface(CInstance* self);

// Whether this frame draws the room onto the application surface as a kept
// surface of its size is drawn onto: the surface already has the room's size
// (a window resize reaches it a frame late) and the room has no views.
bool RoomDrawnLikeAKeptSurface(CInstance* self);

// The kept surface in the instance's `field`, made (again) at the room's
// size when missing or of another size; `fresh` tells it was.
ZVRValue KeepRoomSizedSurface(CInstance* self, const char* field, bool* fresh);

// Paints the kept surface: what `beneath` (the target the event draws into,
// the application surface) holds in the box now, then `paint` drawn into it
// through the matrices in effect.
void PaintKeptPicture(CInstance* self, const ZVRValue& surface, const PictureBox& box, const ZVRValue& beneath,
                      void (*paint)(CInstance*));

// Lays the box of the kept surface onto the current target where it was
// taken from, its bytes as they are. The matrices in effect must map room
// coordinates onto the target's pixels within a fraction of a pixel (the
// room's own do).
void CopyKeptPicture(CInstance* self, const ZVRValue& surface, const PictureBox& box);

// Frees the kept surface in `field`, when there is one.
void FreeKeptSurface(CInstance* self, const char* field);

}  // namespace tovarin::accounts
