// The pointer test every widget makes of its own box (sc_mouse): the point
// within the box, edges included, with the application's tolerance of
// comparison. For callers that keep a box as read and test a fresh pointer
// against it.
#pragma once

#include "app/core/Calls.h"

namespace tovarin::ui {

bool PointerInBox(const rt::MousePoint& p, double x, double y, double w, double h);
// The pointer on the instance's own box, as sc_mouse answers it (false for
// no instance), asked straight by the widgets that ask it every frame.
bool PointerOnWidget(CInstance* self);

}  // namespace tovarin::ui
