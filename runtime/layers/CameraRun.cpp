// Cameras at run time: applying the matrices, running the camera scripts,
// following a target each step, and the room's camera list.
#include <cmath>

#include "runtime/core/code/EventContext.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/data/SavedFields.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/layers/Camera.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

extern int g_DefaultCameraID;

namespace {

// Removed, deactivated or marked for removal: nothing a camera follows.
constexpr uint32_t kNotFollowed = INSTANCE_REMOVED | INSTANCE_DEACTIVATED | INSTANCE_MARKED;

CInstance* FollowedInstance(int target) {
    if (target < 0) return nullptr;
    if (target > 99999) {
        CInstance* inst = CInstance::ms_ID2Instance.Find(target);
        return inst && (inst->m_InstFlags & kNotFollowed) == 0 ? inst : nullptr;
    }
    CObjectKT* object = Object_Data(target);
    if (!object) return nullptr;
    for (SInstanceListNode* n = object->m_Instances.m_pFirst; n; n = n->m_pNext)
        if (n->m_pInstance && (n->m_pInstance->m_InstFlags & kNotFollowed) == 0) return n->m_pInstance;
    return nullptr;
}

// One axis of the follow: the new view position for target t, border b,
// view size s and current position p.
float FollowAxis(float t, float b, float s, float p) {
    if (2 * b >= s) return t - s * 0.5f;
    if (p > t - b) return t - b;
    if (t + b > p + s) return t + b - s;
    return p;
}

float LimitSpeed(float to, float from, float speed) {
    if (speed < 0) return to;
    if (from - to > speed) return from - speed;
    if (to - from > speed) return from + speed;
    return to;
}

// The instance camera scripts run with: only this manager holds it, so
// every collection takes it as a root while it exists.
ZVObjectBase* CameraScriptInstanceRoot() { return g_CM.m_pScriptInstance; }

}  // namespace

void CCamera::ApplyMatrices() {
    if (m_viewDirty) BuildView();
    UpdateViewExtents(m_viewMat.m, m_projMat.m, m_invViewMat.m, m_invViewProjMat.m);
    zvMatrix proj = m_projMat;
    // The device flags the window as 1 and a surface as -1; the window's rows
    // run bottom-up, so it is the window that takes the vertical flip here.
    const float flip = -static_cast<float>(g_RenderTargetActive);
    for (int row = 0; row < 4; ++row) proj.m[row * 4 + 1] *= flip;
    Graphics::SetMatrices(nullptr, m_viewMat.m, proj.m);
}

bool CCamera::ExecuteScript(RValue* script) {
    if (!script) return false;
    const int saved = Current_Object;
    Current_Object = m_id;
    bool ran = true;
    CInstance* self = g_CM.m_pScriptInstance;
    if (KIND_OF(script) == KIND_STRUCT) {
        RValue result;
        result.kind = KIND_UNDEFINED;
        Call_RValue(self, &result, script, 0, nullptr);
        FREE_RValue(&result);
    } else {
        const int n = saved::ScriptWord(script);
        if (n == -1) {
            ran = false;
        } else if (self) {
            RValue result;
            result.kind = KIND_UNDEFINED;
            Script_Perform(n < 100000 ? n + 100000 : n, self, self, 0, &result, nullptr);
            FREE_RValue(&result);
        }
    }
    Current_Object = saved;
    return ran;
}

void CCamera::CameraUpdate() {
    if (!ExecuteScript(&m_updateScript)) {
        if (CInstance* inst = FollowedInstance(m_targetInstance)) {
            if (inst->m_InstFlags & INSTANCE_BBOX_DIRTY) inst->Compute_BoundingBox(true);
            const float ix = std::floor(inst->i_x), iy = std::floor(inst->i_y);
            const float w = m_viewWidth, h = m_viewHeight;
            float nx = FollowAxis(ix, m_borderX, w, m_viewX);
            float ny = FollowAxis(iy, m_borderY, h, m_viewY);
            nx = std::max(0.0f, nx);
            ny = std::max(0.0f, ny);
            if (Run_Room) {
                const float rw = float(Run_Room->m_width), rh = float(Run_Room->m_height);
                if (nx + w > rw) nx = rw - w;
                if (ny + h > rh) ny = rh - h;
            }
            nx = LimitSpeed(nx, m_viewX, m_speedX);
            ny = LimitSpeed(ny, m_viewY, m_speedY);
            m_viewX = nx;
            m_viewY = ny;
            if (IsOrthoProj())
                Build2DView(nx + w * 0.5f, ny + h * 0.5f);
            else
                Build3DView(nx + w * 0.5f, ny + h * 0.5f);
        }
    }
    if (m_viewDirty) BuildView();
}

void CCamera::CopyFrom(const CCamera* other) {
    if (!other || other == this) return;
    m_projMat = other->m_projMat;
    m_viewMat = other->m_viewMat;
    m_viewProjMat = other->m_viewProjMat;
    m_invProjMat = other->m_invProjMat;
    m_invViewMat = other->m_invViewMat;
    m_invViewProjMat = other->m_invViewProjMat;
    // The 2D test is not copied: it agrees with the copied matrices only when
    // the two cameras' tests agree.
    m_derivedCurrent = other->m_derivedCurrent && m_is2D == other->m_is2D;
    m_viewX = other->m_viewX;
    m_viewY = other->m_viewY;
    m_viewWidth = other->m_viewWidth;
    m_viewHeight = other->m_viewHeight;
    m_viewAngle = other->m_viewAngle;
}

CCamera* CCameraManager::GetTempCamera() {
    if (!m_pTempCamera) m_pTempCamera = CreateCamera();
    return m_pTempCamera;
}

void CCameraManager::BuildRoomCameraList() {
    if (!Run_Room) return;
    m_roomCameras[0] = nullptr;
    if (g_DefaultCameraID != -1) {
        const int slot = FindCameraInList(g_DefaultCameraID);
        m_roomCameras[0] = slot >= 0 ? m_cameras[size_t(slot)] : nullptr;
    }
    for (int v = 0; v < 8; ++v) {
        const CViewKT* view = Run_Room->m_Views[v];
        const int slot = view && view->cameraID != -1 ? FindCameraInList(view->cameraID) : -1;
        m_roomCameras[v + 1] = slot >= 0 ? m_cameras[size_t(slot)] : nullptr;
    }
}

void CCameraManager::StartRoom() {
    static const bool rooted = (GC_AddDynamicRootProvider(&CameraScriptInstanceRoot), true);
    (void)rooted;
    if (!m_pScriptInstance) m_pScriptInstance = new CInstance(0, 0, 0, g_DummyObjectIndex, false);
    BuildRoomCameraList();
}

void CCameraManager::EndRoom() {
    // With collection on the collector frees the instance once nothing holds it.
    if (!g_fGarbageCollection) delete m_pScriptInstance;
    m_pScriptInstance = nullptr;
    for (int i = m_firstRuntimeSlot > 0 ? m_firstRuntimeSlot : 0; i < m_capacity; ++i) {
        const CCamera* c = m_cameras[size_t(i)];
        if (c && c->m_roomClone && !c->m_keptByRoom) DestroyCamera(c->m_id);
    }
    for (CCamera*& c : m_roomCameras) c = nullptr;
}
