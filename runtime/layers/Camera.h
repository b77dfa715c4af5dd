// Cameras: the view rectangle and angle, the matrices built from them, what
// they follow and their scripts; the manager's slots and the saved camera block.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/values/RValue.h"
#include "runtime/graphics/Matrix.h"

class CCamera;
class CInstance;
class IBuffer;

// Made the first time a camera stores a struct or method as a script, so the
// collector reaches those values through it while the camera lives.
class Camera_GCProxy : public ZVObjectBase {
public:
    explicit Camera_GCProxy(CCamera* camera);
    bool Mark4GC(uint32_t* map, int32_t numBits) override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    // Forgets the camera and lets the collector free the proxy (at once
    // when collection is off).
    void Detach();

    CCamera* m_pCamera;
};

// True for a value a script slot may hold (a number, a callable struct or
// method, a script reference); otherwise raises "<name> :: invalid script reference".
bool ValidateValidScriptValue(const RValue* value, const char* name);

class CCamera {
public:
    CCamera();
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    void SetID(int id) { m_id = id; }
    int GetID() const { return m_id; }

    // Store the matrix and its inverse, then the product, its inverse and the 2D test.
    void SetViewMat(const zvMatrix& m);
    void SetProjMat(const zvMatrix& m);
    // Both, with the product and its inverse worked out once. What the
    // camera already holds (the same bits) is not inverted again.
    void SetViewProjMat(const zvMatrix& view, const zvMatrix& proj);
    zvMatrix GetViewMat() const { return m_viewMat; }
    zvMatrix GetProjMat() const { return m_projMat; }
    zvMatrix GetViewProjMat() const { return m_viewProjMat; }
    zvMatrix GetInvProjMat() const { return m_invProjMat; }
    zvMatrix GetInvViewMat() const { return m_invViewMat; }
    zvMatrix GetInvViewProjMat() const { return m_invViewProjMat; }

    // Matrices around a centre: orthographic (2D) or perspective (3D).
    void Build2DView(float cx, float cy);
    void Build3DView(float cx, float cy);
    // Around the rectangle's centre, the way the current projection was built.
    void BuildView();
    void Update2D();
    bool Is2D() const { return m_is2D; }
    bool IsOrthoProj() const { return m_projMat.m[11] == 0; }
    void SetViewDirty(bool dirty) { m_viewDirty = dirty; }
    bool IsViewDirty() const { return m_viewDirty; }

    // The fields alone; none of these marks the view dirty.
    void SetViewX(float v) { m_viewX = v; }
    float GetViewX() const { return m_viewX; }
    void SetViewY(float v) { m_viewY = v; }
    float GetViewY() const { return m_viewY; }
    void SetViewWidth(float v) { m_viewWidth = v; }
    float GetViewWidth() const { return m_viewWidth; }
    void SetViewHeight(float v) { m_viewHeight = v; }
    float GetViewHeight() const { return m_viewHeight; }
    void SetViewSpeedX(float v) { m_speedX = v; }
    float GetViewSpeedX() const { return m_speedX; }
    void SetViewSpeedY(float v) { m_speedY = v; }
    float GetViewSpeedY() const { return m_speedY; }
    void SetViewBorderX(float v) { m_borderX = v; }
    float GetViewBorderX() const { return m_borderX; }
    void SetViewBorderY(float v) { m_borderY = v; }
    float GetViewBorderY() const { return m_borderY; }
    void SetViewAngle(float v) { m_viewAngle = v; }
    float GetViewAngle() const { return m_viewAngle; }
    void SetTargetInstance(int v) { m_targetInstance = v; }
    int GetTargetInstance() const { return m_targetInstance; }

    // Script slots; an invalid value raises an error and keeps the old one.
    void SetBeginScript(const RValue* value);
    void SetEndScript(const RValue* value);
    void SetUpdateScript(const RValue* value);
    RValue* GetBeginScript() { return &m_beginScript; }
    RValue* GetEndScript() { return &m_endScript; }
    RValue* GetUpdateScript() { return &m_updateScript; }

    // Hands the matrices to the renderer, rebuilding them first when dirty.
    void ApplyMatrices();
    // Runs a script slot's value with the manager's script instance as self;
    // true when it counted as run (a struct or method, or a script id other
    // than -1, even with no script instance to run it on).
    bool ExecuteScript(RValue* script);
    bool Begin() { return ExecuteScript(&m_beginScript); }
    bool End() { return ExecuteScript(&m_endScript); }
    // The per-step update: the update script, or else following the target
    // within the borders, the room and the speed limits.
    void CameraUpdate();
    // The six matrices, the view rectangle and the angle of another camera.
    void CopyFrom(const CCamera* other);

    // Reports the script values to the collector, with the proxy as their owner.
    void Mark4GC();

    // The saved camera record (448 bytes at an alignment of 4 or less).
    void Serialize(IBuffer* buffer);
    // Reads the record in the order written; false on damage.
    bool DeSerialize(IBuffer* buffer);

    Camera_GCProxy* m_pProxy = nullptr;
    zvMatrix m_projMat;
    zvMatrix m_viewMat;
    zvMatrix m_viewProjMat;
    zvMatrix m_invProjMat;
    zvMatrix m_invViewMat;
    zvMatrix m_invViewProjMat;
    float m_viewX = 0, m_viewY = 0;
    float m_viewWidth = 0, m_viewHeight = 0;
    float m_speedX = 0, m_speedY = 0;  // largest move per step; negative: no limit
    float m_borderX = 0, m_borderY = 0;
    float m_viewAngle = 0;  // degrees
    // An instance id (100,000 and above) or object index; negative: nothing.
    int32_t m_targetInstance = -1;
    int32_t m_id = -1;  // equal to its slot in the manager
    RValue m_beginScript;
    RValue m_endScript;
    RValue m_updateScript;
    bool m_is2D = true;
    bool m_viewDirty = false;
    // The inverses, the product and the 2D test were worked out from the view
    // and projection held now, so setting the same ones again has nothing to
    // redo. Whatever writes the matrices other than through the setters (the
    // saved record) clears it.
    bool m_derivedCurrent = true;
    bool m_roomClone = false;   // cloned for a room being entered
    bool m_keptByRoom = false;  // that room is persistent
};

class CCameraManager {
public:
    CCameraManager();
    ~CCameraManager();
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    // A new camera in the lowest free slot from the first run-time slot,
    // doubling the slots when all are taken.
    CCamera* CreateCamera();
    // Places a camera under an id (-1: as a new camera would be placed); a
    // camera already there is destroyed.
    void AddCameraToList(CCamera* camera, int id);
    // From a room's view record: 14 words (visible, view rect, port rect,
    // borders, speeds, object to follow).
    CCamera* CreateCameraFromView(const int32_t* viewRecord);
    CCamera* CloneCamera(int id);
    void DestroyCamera(int id);
    CCamera* GetCamera(int id);
    // The slot of the camera with that id, or -1.
    int FindCameraInList(int id);
    // One past the highest slot that holds a camera.
    int CameraCount() const;
    CCamera* GetActiveCamera() const { return m_pActiveCamera; }
    void SetActiveCamera(int id) { m_pActiveCamera = GetCamera(id); }
    void SetActiveCamera(CCamera* camera) { m_pActiveCamera = camera; }
    // The spare camera, made at the first call.
    CCamera* GetTempCamera();
    // Entry 0: the default camera; entries 1-8: the current room's view cameras.
    void BuildRoomCameraList();
    // Room start: the script instance, then the room list.
    void StartRoom();
    // Room end: drops the script instance and destroys the room's clones
    // that the room does not keep.
    void EndRoom();
    // Destroys every camera; the slots stay.
    void Clean();
    void Clear() { Clean(); }

    // The saved camera block: the slot count, then each slot's flag and record.
    void Serialize(IBuffer* buffer);
    // Reads the saved block and takes it over; false and unchanged on damage.
    bool DeSerialize(IBuffer* buffer);
    // Reads the saved block into the empty manager `into`; false on damage.
    static bool ReadSaved(IBuffer* buffer, CCameraManager& into);
    // Destroys this manager's cameras and takes all of other's, leaving it empty.
    void TakeFrom(CCameraManager& other);

    CCamera* m_pActiveCamera = nullptr;
    // Self and other of camera scripts: a stand-alone dummy-object instance.
    CInstance* m_pScriptInstance = nullptr;
    CCamera* m_roomCameras[9] = {};
    std::vector<CCamera*> m_cameras;  // m_capacity slots; the index is the id
    int32_t m_capacity = 1;
    // The lowest slot new cameras may take (the rooms' own cameras lie below).
    int32_t m_firstRuntimeSlot = 0;
    int32_t& m_firstRuntimeCamera = m_firstRuntimeSlot;
    int32_t m_lastFoundSlot = -1;
    CCamera* m_pTempCamera = nullptr;

private:
    void Grow(int capacity);
};

extern CCameraManager g_CM;
