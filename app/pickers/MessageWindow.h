// The frame the two message windows share (`ob_window_question`,
// `ob_window_statement`): a centred panel of a fixed starting size, its
// own surface redrawn every frame (background, frame, title bar, title,
// wrapped body, close box), the dimming of everything behind it, and
// dragging by the title bar.
//
// Invariants: while a window lives, `surface` is re-made at the next Draw
// Begin whenever it is lost and brought to floor(`w`) x floor(`h`) the
// frame after; `dragging` is true only between a drag start inside the
// title strip (close box excluded) and the drop; a dragged window keeps
// 60 px on screen across and its top between `event_height_max` and the
// room's bottom less one title bar.
#pragma once

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::pickers {

// The colour of the close box under the pointer (red 200).
constexpr double kCloseBoxHighlight = 200;
// Buttons keep this far from the window's right and bottom edges and from each other.
constexpr double kButtonMargin = 5;
// Pixels of a dragged window that stay on screen across.
constexpr double kDragKeepOnScreen = 60;

// Create's first part: `w`, `h`, `x`, `y`, `color`, `title`, `text`, in that order.
void SetFrameDefaults(CInstance* self);
// A new push button on "la_11" drawn into the window, with its caption.
ZVRValue MakeWindowButton(CInstance* self, const char* caption);
// A surface of (`w` + 1) x (`h` + 1), as Create and a lost surface make it.
ZVRValue MakeWindowSurface(CInstance* self);

// Draw Begin: keeps the surface, targets it and draws elements 1 to 5
// (background, frame, title bar, title, body with its top at `bodyY`).
// False when the surface could not be targeted (nothing more is drawn).
bool BeginWindowRedraw(CInstance* self, double bodyY);
// Elements 8 and 9 (close box and its cross), then the target is reset.
void EndWindowRedraw(CInstance* self);
// Draw End: the dimming over the room, then the surface at the window's place.
void DimAndPresent(CInstance* self);

// The pointer is on the close box, its four edges included.
bool PointerOnCloseBox(CInstance* self);

// Drag start: true when the press began in the title strip and a drag began.
bool StartTitleDrag(CInstance* self);
// Drag move: true when the window moved (only while dragging).
bool MoveDraggedWindow(CInstance* self);
// Drop.
void EndDrag(CInstance* self);

// Frees the window's surface when it exists.
void FreeWindowSurface(CInstance* self);
// Destroys another instance when the id names one.
void DestroyIfExists(CInstance* self, const ZVRValue& instance);

}  // namespace tovarin::pickers
