// Cameras made from room views: their view rectangle and angle, cloned with
// a room copy and destroyed at room end (those made at run time).
#pragma once

#include <cstdint>
#include <vector>

class IBuffer;

class CCamera {
public:
    int GetID() const { return m_id; }
    int32_t m_id = -1;
    float m_viewX = 0, m_viewY = 0, m_viewWidth = 640, m_viewHeight = 480, m_viewAngle = 0;
    int32_t m_hborder = 32, m_vborder = 32, m_hspeed = -1, m_vspeed = -1, m_follow = -1;
};

class CCameraManager {
public:
    ~CCameraManager();
    // From a room's view record: 14 words (visible, view rect, port rect,
    // borders, speeds, object to follow).
    CCamera* CreateCameraFromView(const int32_t* viewRecord);
    CCamera* CloneCamera(int id);
    void DestroyCamera(int id);
    CCamera* GetCamera(int id) const;
    int CameraCount() const { return static_cast<int>(m_cameras.size()); }
    // Cameras below this index are the rooms' own and live for the whole run.
    int m_firstRuntimeCamera = 0;
    void Clear();

    // The saved camera block.
    void Serialize(IBuffer* buffer);
    // Reads the saved block and takes it over; false and unchanged on damage.
    bool DeSerialize(IBuffer* buffer);
    // Reads the saved block into the empty manager `into`; false on damage.
    static bool ReadSaved(IBuffer* buffer, CCameraManager& into);
    // Destroys this manager's cameras and takes all of other's, leaving it empty.
    void TakeFrom(CCameraManager& other);

private:
    std::vector<CCamera*> m_cameras;
};

extern CCameraManager g_CM;
