// The camera manager: slots by id, creation, clones, destruction, and the
// saved camera block read into a separate manager before it is taken over.
#include "runtime/layers/Camera.h"

#include <cstddef>

#include "runtime/data/SavedFields.h"
#include "runtime/graphics/Surfaces.h"

CCameraManager g_CM;

namespace {

// Bytes of one saved camera record (the id, six matrices, 15 further words).
constexpr int64_t kCameraRecordBytes = 448;

}  // namespace

CCameraManager::CCameraManager() : m_cameras(1, nullptr) {}

CCameraManager::~CCameraManager() {
    if (this == &g_CM) {
        // At exit the collector's tables may be gone before the global
        // manager: its cameras let their proxies go without telling them.
        for (CCamera* c : m_cameras)
            if (c && c->m_pProxy) {
                c->m_pProxy->m_pCamera = nullptr;
                c->m_pProxy = nullptr;
            }
    }
    Clean();
}

void CCameraManager::Grow(int capacity) {
    if (capacity <= m_capacity) return;
    m_cameras.resize(size_t(capacity), nullptr);
    m_capacity = capacity;
}

void CCameraManager::Clean() {
    for (CCamera*& c : m_cameras) {
        delete c;
        c = nullptr;
    }
    m_pActiveCamera = nullptr;
    m_pTempCamera = nullptr;
    m_pScriptInstance = nullptr;
    // The room list held cameras just freed: a lookup must not find them.
    for (CCamera*& c : m_roomCameras) c = nullptr;
    m_lastFoundSlot = -1;
}

CCamera* CCameraManager::CreateCamera() {
    auto* camera = new CCamera();
    AddCameraToList(camera, -1);
    return camera;
}

void CCameraManager::AddCameraToList(CCamera* camera, int id) {
    if (!camera || id < -1) return;
    if (id == -1) {
        int slot = -1;
        for (int i = m_firstRuntimeSlot > 0 ? m_firstRuntimeSlot : 0; i < m_capacity && slot < 0; ++i)
            if (!m_cameras[size_t(i)]) slot = i;
        if (slot < 0) {
            slot = m_capacity;
            Grow(m_capacity * 2 > slot ? m_capacity * 2 : slot + 1);
        }
        m_cameras[size_t(slot)] = camera;
        camera->m_id = slot;
        m_lastFoundSlot = slot;
        return;
    }
    if (id >= m_capacity) Grow(m_capacity * 2 > id ? m_capacity * 2 : id + 16);
    if (m_cameras[size_t(id)]) DestroyCamera(id);
    m_cameras[size_t(id)] = camera;
    camera->m_id = id;
}

CCamera* CCameraManager::CreateCameraFromView(const int32_t* v) {
    CCamera* c = CreateCamera();
    c->m_viewX = float(v[1]);
    c->m_viewY = float(v[2]);
    c->m_viewWidth = float(v[3]);
    c->m_viewHeight = float(v[4]);
    c->m_borderX = float(v[9]);
    c->m_borderY = float(v[10]);
    c->m_speedX = float(v[11]);
    c->m_speedY = float(v[12]);
    c->m_targetInstance = v[13];
    c->m_viewAngle = 0;
    c->Build2DView(c->m_viewX + c->m_viewWidth * 0.5f, c->m_viewY + c->m_viewHeight * 0.5f);
    return c;
}

int CCameraManager::FindCameraInList(int id) {
    if (id == -1) return -1;
    if (m_lastFoundSlot >= 0 && m_lastFoundSlot < m_capacity) {
        const CCamera* c = m_cameras[size_t(m_lastFoundSlot)];
        if (c && c->m_id == id) return m_lastFoundSlot;
    }
    for (int i = 0; i < m_capacity; ++i) {
        const CCamera* c = m_cameras[size_t(i)];
        if (c && c->m_id == id) {
            m_lastFoundSlot = i;
            return i;
        }
    }
    return -1;
}

CCamera* CCameraManager::GetCamera(int id) {
    if (id == -1) return nullptr;
    if (m_lastFoundSlot >= 0 && m_lastFoundSlot < m_capacity) {
        CCamera* c = m_cameras[size_t(m_lastFoundSlot)];
        if (c && c->m_id == id) return c;
    }
    for (CCamera* c : m_roomCameras)
        if (c && c->m_id == id) return c;
    const int slot = FindCameraInList(id);
    return slot >= 0 ? m_cameras[size_t(slot)] : nullptr;
}

int CCameraManager::CameraCount() const {
    for (int i = m_capacity; i > 0; --i)
        if (m_cameras[size_t(i - 1)]) return i;
    return 0;
}

CCamera* CCameraManager::CloneCamera(int id) {
    const CCamera* from = GetCamera(id);
    if (!from) return nullptr;
    CCamera* c = CreateCamera();
    c->m_viewX = from->m_viewX;
    c->m_viewY = from->m_viewY;
    c->m_viewWidth = from->m_viewWidth;
    c->m_viewHeight = from->m_viewHeight;
    c->m_speedX = from->m_speedX;
    c->m_speedY = from->m_speedY;
    c->m_borderX = from->m_borderX;
    c->m_borderY = from->m_borderY;
    c->m_viewAngle = from->m_viewAngle;
    c->m_targetInstance = from->m_targetInstance;
    c->SetBeginScript(&from->m_beginScript);
    c->SetEndScript(&from->m_endScript);
    c->SetUpdateScript(&from->m_updateScript);
    c->SetViewProjMat(from->m_viewMat, from->m_projMat);
    c->m_roomClone = true;
    c->m_keptByRoom = from->m_keptByRoom;
    return c;
}

void CCameraManager::DestroyCamera(int id) {
    const int slot = FindCameraInList(id);
    if (slot < 0) return;
    CCamera* c = m_cameras[size_t(slot)];
    if (c == m_pActiveCamera) m_pActiveCamera = nullptr;
    if (c == m_pTempCamera) m_pTempCamera = nullptr;
    delete c;
    m_cameras[size_t(slot)] = nullptr;
    if (m_lastFoundSlot == slot) m_lastFoundSlot = -1;
    // Surface stack entries that saved it fall back to their view area.
    GR_handle_destroyed_camera(id);
    BuildRoomCameraList();
}

void CCameraManager::Serialize(IBuffer* buffer) {
    if (!buffer) return;
    saved::PutS32(buffer, m_capacity);
    for (int i = 0; i < m_capacity; ++i) {
        CCamera* c = m_cameras[size_t(i)];
        saved::PutBool(buffer, c != nullptr);
        if (c) c->Serialize(buffer);
    }
}

bool CCameraManager::ReadSaved(IBuffer* buffer, CCameraManager& into) {
    if (!buffer) return false;
    into.Clean();
    saved::Reader r(buffer);
    const int32_t slots = r.S32();
    // Every slot takes at least its 4-byte flag.
    if (!r.ok() || !r.Fits(slots, 4)) return false;
    // Read back with as many slots as were written, so saving again writes the same.
    into.Grow(slots);
    for (int32_t i = 0; i < slots; ++i) {
        if (!r.Bool()) {
            if (!r.ok()) return false;
            continue;
        }
        if (!r.Fits(1, kCameraRecordBytes)) return false;
        auto* camera = new CCamera();
        // A camera always sits in the slot of its id, so an id outside the
        // saved slots is damage (and would size the slots without bound).
        if (!camera->DeSerialize(buffer) || camera->m_id < 0 || camera->m_id >= slots) {
            delete camera;
            return false;
        }
        into.AddCameraToList(camera, camera->m_id);
    }
    return true;
}

void CCameraManager::TakeFrom(CCameraManager& other) {
    if (&other == this) return;
    // A load replaces the cameras, not the room's script instance.
    CInstance* const scriptInstance = m_pScriptInstance;
    Clean();
    m_pScriptInstance = scriptInstance;
    Grow(other.m_capacity);
    for (int i = 0; i < other.m_capacity; ++i) {
        m_cameras[size_t(i)] = other.m_cameras[size_t(i)];
        other.m_cameras[size_t(i)] = nullptr;
    }
    other.m_cameras.assign(1, nullptr);
    other.m_capacity = 1;
    other.m_pActiveCamera = other.m_pTempCamera = nullptr;
    other.m_lastFoundSlot = -1;
    BuildRoomCameraList();
}

bool CCameraManager::DeSerialize(IBuffer* buffer) {
    CCameraManager loaded;
    if (!ReadSaved(buffer, loaded)) return false;
    TakeFrom(loaded);
    return true;
}
