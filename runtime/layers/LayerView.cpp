// A view-space layer is drawn in the space of the view port it lands in:
// around its drawing the viewport and the active camera are switched to that
// port's own space and back.
#include "runtime/layers/Layer.h"

#include <cmath>

#include "runtime/graphics/DrawSetup.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

// Saves the port and the camera's rectangle in the layer itself, so each call needs its
// RestoreView before the next SetView on that layer.
void CLayer::SetView() {
    if (m_type != LAYER_SPACE_VIEW) return;
    m_savedViewPort[0] = g_ViewPortX;
    m_savedViewPort[1] = g_ViewPortY;
    m_savedViewPort[2] = g_ViewPortW;
    m_savedViewPort[3] = g_ViewPortH;
    CCamera* camera = g_CM.GetActiveCamera();
    if (camera) {
        // Begin is matched by End in RestoreView. The view rectangle is read after it, so changes
        // made by Begin are included.
        camera->Begin();
        camera->ApplyMatrices();
        m_savedCameraView[0] = camera->GetViewX();
        m_savedCameraView[1] = camera->GetViewY();
        m_savedCameraView[2] = camera->GetViewWidth();
        m_savedCameraView[3] = camera->GetViewHeight();
    }
    if (!Run_Room || !Run_Room->m_enableViews) return;
    const int index = RoomDraw_CurrentView();
    // The current view comes from outside through a hook, so it is checked against the eight slots
    // before indexing.
    const CViewKT* view = index >= 0 && index < 8 ? Run_Room->m_Views[index] : nullptr;
    if (!view) return;
    GR_D3D_Set_View_Port(int(float(view->xport) * g_DisplayScaleX), int(float(view->yport) * g_DisplayScaleY),
                         int(float(view->wport) * g_DisplayScaleX), int(float(view->hport) * g_DisplayScaleY));
    // The camera keeps its size but moves to 0, 0 without rotation, so layer coordinates count
    // from the port's corner.
    if (camera) UpdateCamera(0, 0, m_savedCameraView[2], m_savedCameraView[3], 0, camera);
}

void CLayer::RestoreView() {
    if (m_type != LAYER_SPACE_VIEW) return;
    if (Run_Room && Run_Room->m_enableViews)
        GR_D3D_Set_View_Port(m_savedViewPort[0], m_savedViewPort[1], m_savedViewPort[2], m_savedViewPort[3]);
    if (CCamera* camera = g_CM.GetActiveCamera()) {
        // End closes the Begin of SetView before the saved rectangle goes back. The size returns
        // without its fraction, 320.5 as 320, while the position is kept exact.
        camera->End();
        UpdateCamera(m_savedCameraView[0], m_savedCameraView[1], std::trunc(m_savedCameraView[2]),
                     std::trunc(m_savedCameraView[3]), 0, camera);
    }
}
