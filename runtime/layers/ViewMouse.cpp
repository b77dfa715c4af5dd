// The mouse in room coordinates through the views of the running room.
#include "runtime/layers/ViewMouse.h"

#include "runtime/platform/Input.h"
#include "runtime/world/Room.h"

namespace {

// The enabled, visible view whose port holds the window point, or null.
const CViewKT* ViewUnderMouse(int mx, int my) {
    if (!Run_Room || !Run_Room->m_enableViews) return nullptr;
    for (const CViewKT* view : Run_Room->m_Views) {
        // Ports without a size are skipped, which also keeps the callers' divisions by wport and
        // hport from dividing by zero.
        if (!view || !view->visible || view->wport <= 0 || view->hport <= 0) continue;
        // The right and bottom edges are outside, so adjoining ports never share a point. Where
        // ports overlap, the lowest-numbered view wins.
        if (mx >= view->xport && mx < view->xport + view->wport && my >= view->yport && my < view->yport + view->hport)
            return view;
    }
    return nullptr;
}

}  // namespace

float GR_Window_Views_Mouse_Get_X(int device) {
    if (device < 0 || device > 9) return 0;
    const int mx = IO_Mouse_X(device), my = IO_Mouse_Y(device);
    const CViewKT* view = ViewUnderMouse(mx, my);
    if (!view) return static_cast<float>(mx);
    // With the port at 400, 200 wide, showing 100 room units from 1000, a mouse at 500 gives 1000
    // + 100 * 100 / 200 = 1050.
    return view->xview + static_cast<float>(mx - view->xport) * view->wview / static_cast<float>(view->wport);
}

float GR_Window_Views_Mouse_Get_Y(int device) {
    if (device < 0 || device > 9) return 0;
    const int mx = IO_Mouse_X(device), my = IO_Mouse_Y(device);
    const CViewKT* view = ViewUnderMouse(mx, my);
    // Outside every port the window position is returned unchanged.
    if (!view) return static_cast<float>(my);
    return view->yview + static_cast<float>(my - view->yport) * view->hview / static_cast<float>(view->hport);
}
