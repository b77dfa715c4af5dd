// The camera manager.
#include "runtime/layers/Camera.h"

#include <cstddef>

CCameraManager g_CM;

CCameraManager::~CCameraManager() { Clear(); }

void CCameraManager::Clear() {
    for (CCamera* c : m_cameras) delete c;
    m_cameras.clear();
    m_firstRuntimeCamera = 0;
}

CCamera* CCameraManager::CreateCameraFromView(const int32_t* v) {
    auto* c = new CCamera();
    c->m_id = static_cast<int32_t>(m_cameras.size());
    c->m_viewX = float(v[1]);
    c->m_viewY = float(v[2]);
    c->m_viewWidth = float(v[3]);
    c->m_viewHeight = float(v[4]);
    c->m_hborder = v[9];
    c->m_vborder = v[10];
    c->m_hspeed = v[11];
    c->m_vspeed = v[12];
    c->m_follow = v[13];
    m_cameras.push_back(c);
    return c;
}

CCamera* CCameraManager::GetCamera(int id) const {
    return id >= 0 && size_t(id) < m_cameras.size() ? m_cameras[size_t(id)] : nullptr;
}

CCamera* CCameraManager::CloneCamera(int id) {
    const CCamera* from = GetCamera(id);
    if (!from) return nullptr;
    auto* c = new CCamera(*from);
    c->m_id = static_cast<int32_t>(m_cameras.size());
    m_cameras.push_back(c);
    return c;
}

void CCameraManager::DestroyCamera(int id) {
    // The rooms' own cameras stay; a destroyed slot stays empty so ids are never reused.
    if (id < m_firstRuntimeCamera || !GetCamera(id)) return;
    delete m_cameras[size_t(id)];
    m_cameras[size_t(id)] = nullptr;
}
