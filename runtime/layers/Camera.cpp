// A camera: its matrices and how they are built, its script slots and its
// saved record.
#include "runtime/layers/Camera.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/data/SavedFields.h"

namespace {

// Degrees to radians, negated, as the single-precision constant.
constexpr float kMinusDegToRad = -0.0174532924f;

// The number -1 stands for "no script", the same value a loaded record uses.
void InitScript(RValue* v) {
    *v = RValue{};
    v->kind = KIND_NUMBER;
    v->val = -1;
}

void StoreScript(CCamera* camera, RValue* slot, const RValue* value, const char* name) {
    if (!value || !ValidateValidScriptValue(value, name)) return;
    // Only a struct or method needs the proxy; numbers and script references do without, so
    // m_pProxy may still be null at the push below. Once made, it stays until the camera is
    // destroyed, even if the slots go back to numbers.
    if (KIND_OF(value) == KIND_STRUCT && !camera->m_pProxy) camera->m_pProxy = new Camera_GCProxy(camera);
    PushContextStack(camera->m_pProxy);
    RValue copy{};
    copy.kind = KIND_UNDEFINED;
    COPY_RValue(&copy, value);
    // The copy is taken before the old value is freed, so passing a slot's own value (the getters
    // hand out pointers to the slots) still works.
    FREE_RValue(slot);
    *slot = copy;
    PopContextStack(1);
}

bool IsZero(float f) { return f == 0; }  // NaN is not 0

void PutMatrix(IBuffer* b, const zvMatrix& m) {
    for (float f : m.m) saved::PutF32(b, f);
}

void ReadMatrix(saved::Reader& r, zvMatrix& m) {
    for (float& f : m.m) f = r.F32();
}

}  // namespace

bool ValidateValidScriptValue(const RValue* value, const char* name) {
    switch (KIND_OF(value)) {
        case KIND_NUMBER:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_BOOL:
            return true;
        case KIND_STRUCT:
            if (JS_IsCallable_Object(value->pObj)) return true;
            break;
        case KIND_REF:
            // The upper 32 bits of a reference hold its type tag, and only a script's tag passes.
            // Other references, like structs that cannot be called, drop out to the error below.
            if (uint32_t(uint64_t(value->v64) >> 32) == reftag::kScript) return true;
            break;
        default:
            break;
    }
    ZVError("%s :: invalid script reference", name);
    return false;
}

Camera_GCProxy::Camera_GCProxy(CCamera* camera) : ZVObjectBase(0, KIND_UNSET), m_pCamera(camera) {
    m_kind = OBJECT_KIND_CONTAINER;
    GCRegisterNewObject(this);
    AddGlobalObject(this);
}

bool Camera_GCProxy::Mark4GC(uint32_t* map, int32_t numBits) {
    // When the base call returns false the camera's scripts are not reported again. After Detach
    // the camera pointer is null and only the proxy itself is marked.
    if (!ZVObjectBase::Mark4GC(map, numBits)) return false;
    if (m_pCamera) m_pCamera->Mark4GC();
    return true;
}

void Camera_GCProxy::Free(bool) { FreeAndDelete(); }

void Camera_GCProxy::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

void Camera_GCProxy::Detach() {
    // Cleared first, since the camera is being destroyed and a later mark must not reach it. With
    // collection off the proxy is freed here, so the caller must drop its pointer.
    m_pCamera = nullptr;
    RemoveGlobalObject(this);
    // Without the collector nothing else would ever free it.
    if (!g_fGarbageCollection) ZVObjectBase::Free(this, true);
}

CCamera::CCamera() {
    InitScript(&m_beginScript);
    InitScript(&m_endScript);
    InitScript(&m_updateScript);
}

CCamera::~CCamera() {
    if (m_pProxy) m_pProxy->Detach();
    m_pProxy = nullptr;
    FREE_RValue(&m_beginScript);
    FREE_RValue(&m_endScript);
    FREE_RValue(&m_updateScript);
}

void CCamera::Update2D() {
    const float* p = m_projMat.m;
    const float* v = m_viewMat.m;
    // A NaN in one of these places fails the test, so such a camera counts as not 2D.
    m_is2D = IsZero(p[1]) && IsZero(p[2]) && IsZero(p[4]) && IsZero(p[6]) && IsZero(p[8]) && IsZero(p[9]) &&
             IsZero(p[11]) && IsZero(v[2]) && IsZero(v[6]);
}

namespace {

// Reads both stored matrices, so call it only after every new one is in place. It leaves
// m_derivedCurrent alone.
void Recompute(CCamera* c) {
    zvMatrix::Multiply(&c->m_viewProjMat, &c->m_viewMat, &c->m_projMat);
    c->m_invViewProjMat = c->m_viewProjMat;
    c->m_invViewProjMat.Invert();
    c->Update2D();
}

// Comparing bits lets a matrix holding NaN match itself, while 0 and -0 count as different, which
// costs only a needless rebuild.
bool SameBits(const zvMatrix& a, const zvMatrix& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

// Stores a matrix and its inverse; false when the camera held it already
// (same bits) with the inverse worked out from it.
bool Store(zvMatrix& held, zvMatrix& inverse, const zvMatrix& m, bool derivedCurrent) {
    if (derivedCurrent && SameBits(held, m)) return false;
    held = m;
    inverse = m;
    inverse.Invert();
    return true;
}

}  // namespace

void CCamera::SetViewMat(const zvMatrix& m) {
    // Without the derived values in step with the projection, the product is
    // worked out anew even for the same view.
    if (Store(m_viewMat, m_invViewMat, m, m_derivedCurrent) || !m_derivedCurrent) Recompute(this);
}

void CCamera::SetProjMat(const zvMatrix& m) {
    // The flag is not set here: after a load, this renews the projection's inverse but the view's
    // is still the loaded one. Only SetViewProjMat, which renews both, may set it.
    if (Store(m_projMat, m_invProjMat, m, m_derivedCurrent) || !m_derivedCurrent) Recompute(this);
}

void CCamera::SetViewProjMat(const zvMatrix& view, const zvMatrix& proj) {
    const bool kept = m_derivedCurrent;
    // Both stores are separate statements because joining them with || would skip the second
    // whenever the first returned true.
    const bool viewMoved = Store(m_viewMat, m_invViewMat, view, kept);
    const bool projMoved = Store(m_projMat, m_invProjMat, proj, kept);
    // Only the last of two products would have stayed: one is worked out.
    if (viewMoved || projMoved || !kept) Recompute(this);
    m_derivedCurrent = true;
}

void CCamera::Build2DView(float cx, float cy) {
    const float theta = m_viewAngle * kMinusDegToRad;
    zvMatrix view, proj;
    // The angle turns the up vector: 0 degrees gives (0, 1, 0), 90 gives about (-1, 0, 0). With
    // the eye at z -16000 and a depth range of 0 to 32000, z from -16000 to 16000 is in view.
    zvMatrix::LookAtLH(&view, {cx, cy, -16000}, {cx, cy, 0}, {std::sin(theta), std::cos(theta), 0});
    zvMatrix::OrthoLH(&proj, m_viewWidth, m_viewHeight, 0, 32000);
    SetViewProjMat(view, proj);
    m_viewDirty = false;
}

void CCamera::Build3DView(float cx, float cy) {
    const float theta = m_viewAngle * kMinusDegToRad;
    zvMatrix view, proj;
    // The eye stands one view width away from z 0. The projection is 1 wide at distance 1, so at z
    // 0 it spans exactly the view rectangle: for 640 by 480 the height is -0.75, which at distance
    // 640 covers 480, with y flipped by the sign.
    zvMatrix::LookAtLH(&view, {cx, cy, -m_viewWidth}, {cx, cy, 0}, {std::sin(theta), std::cos(theta), 0});
    // A view of no width gives an unbounded height: the projection stays a
    // perspective one (a height of 0 would give the identity, and the next
    // rebuild would turn the camera flat).
    const float height = m_viewWidth != 0 ? -m_viewHeight / m_viewWidth : -std::numeric_limits<float>::infinity();
    zvMatrix::PerspectiveLH(&proj, 1, height, 1, 32000);
    SetViewProjMat(view, proj);
    m_viewDirty = false;
}

void CCamera::BuildView() {
    // For x 100 and width 640 the centre is 420. The kind of projection is read before the build
    // replaces it, so a perspective camera stays one.
    const float cx = m_viewX + m_viewWidth * 0.5f, cy = m_viewY + m_viewHeight * 0.5f;
    if (IsOrthoProj())
        Build2DView(cx, cy);
    else
        Build3DView(cx, cy);
}

void CCamera::SetBeginScript(const RValue* value) {
    StoreScript(this, &m_beginScript, value, "camera_set_begin_script");
}
void CCamera::SetEndScript(const RValue* value) { StoreScript(this, &m_endScript, value, "camera_set_end_script"); }
void CCamera::SetUpdateScript(const RValue* value) {
    StoreScript(this, &m_updateScript, value, "camera_set_update_script");
}

void CCamera::Mark4GC() {
    // The proxy's own Mark4GC leads here, so m_pProxy is set on that path.
    AddGCRefRValue(&m_beginScript, m_pProxy);
    AddGCRefRValue(&m_endScript, m_pProxy);
    AddGCRefRValue(&m_updateScript, m_pProxy);
}

void CCamera::Serialize(IBuffer* buffer) {
    if (!buffer) return;
    // The order is the saved format and must match DeSerialize: id 4 bytes, six matrices 384, nine
    // floats 36, target 4, three scripts 12 and two flags 8 make 448. The room flags and
    // m_derivedCurrent are not saved.
    saved::PutS32(buffer, m_id);
    PutMatrix(buffer, m_projMat);
    PutMatrix(buffer, m_viewMat);
    PutMatrix(buffer, m_viewProjMat);
    PutMatrix(buffer, m_invProjMat);
    PutMatrix(buffer, m_invViewMat);
    PutMatrix(buffer, m_invViewProjMat);
    saved::PutF32(buffer, m_viewX);
    saved::PutF32(buffer, m_viewY);
    saved::PutF32(buffer, m_viewWidth);
    saved::PutF32(buffer, m_viewHeight);
    saved::PutF32(buffer, m_speedX);
    saved::PutF32(buffer, m_speedY);
    saved::PutF32(buffer, m_borderX);
    saved::PutF32(buffer, m_borderY);
    saved::PutF32(buffer, m_viewAngle);
    saved::PutS32(buffer, m_targetInstance);
    saved::PutS32(buffer, saved::ScriptWord(&m_beginScript));
    saved::PutS32(buffer, saved::ScriptWord(&m_endScript));
    saved::PutS32(buffer, saved::ScriptWord(&m_updateScript));
    saved::PutBool(buffer, m_is2D);
    saved::PutBool(buffer, m_viewDirty);
}

bool CCamera::DeSerialize(IBuffer* buffer) {
    if (!buffer) return false;
    saved::Reader r(buffer);
    // Fields are overwritten as they are read, so after a false return the camera holds a mix of
    // values and should be discarded; its script slots are still the old ones.
    m_id = r.S32();
    // The matrices come back as saved, not rebuilt from the rectangle.
    ReadMatrix(r, m_projMat);
    ReadMatrix(r, m_viewMat);
    ReadMatrix(r, m_viewProjMat);
    ReadMatrix(r, m_invProjMat);
    ReadMatrix(r, m_invViewMat);
    ReadMatrix(r, m_invViewProjMat);
    m_viewX = r.F32();
    m_viewY = r.F32();
    m_viewWidth = r.F32();
    m_viewHeight = r.F32();
    m_speedX = r.F32();
    m_speedY = r.F32();
    m_borderX = r.F32();
    m_borderY = r.F32();
    m_viewAngle = r.F32();
    m_targetInstance = r.S32();
    // A braced list is evaluated left to right, so the words land in begin, end, update order.
    // They wait here until the whole record has read well.
    const int32_t scripts[3] = {r.S32(), r.S32(), r.S32()};
    m_is2D = r.Bool();
    m_viewDirty = r.Bool();
    // The saved matrices stand as saved, whether or not they agree.
    m_derivedCurrent = false;
    if (!r.ok()) return false;
    // A saved method came back as -1: no script.
    RValue* slots[3] = {&m_beginScript, &m_endScript, &m_updateScript};
    for (int i = 0; i < 3; ++i) {
        // The slot may hold a struct or method, so it is released before the plain number goes in.
        FREE_RValue(slots[i]);
        slots[i]->kind = KIND_NUMBER;
        slots[i]->val = scripts[i];
    }
    return true;
}
