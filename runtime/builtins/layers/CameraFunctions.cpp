// The camera built-ins over the camera manager, and the view built-ins, which
// hand over to the view rows of the built-in variable table.
#include "runtime/builtins/layers/CameraFunctions.h"

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/WindowViews.h"

namespace {

using namespace assetresults;

// The camera the argument names, or null (not an error).
CCamera* CameraArg(RValue* args, int i) { return g_CM.GetCamera(ZVGetInt32(args, i)); }

// The result starts as -1; false (after raising) on a wrong count.
bool Begin(RValue& result, int argc, int want, const char* name) {
    // Set before the count is checked, so each early return in a caller leaves -1 behind.
    SetNumber(result, -1);
    // The count must match exactly, so surplus arguments are refused as well as missing ones.
    if (argc != want) {
        ZVError("%s() - wrong number of arguments", name);
        return false;
    }
    return true;
}

// The position, size and angle setters only mark the view dirty and leave the matrices as they
// were. This carries out the postponed BuildView just before a matrix is read or replaced, so
// several setters in a row cost one rebuild.
void RebuildIfDirty(CCamera* c) {
    if (c->IsViewDirty()) c->BuildView();
}

// Writes the entries in storage order, the same order in which MatrixArg reads them, so an array
// returned here can be passed back to a matrix setter.
void SetMatrixResult(RValue& result, const zvMatrix& m) {
    RefDynamicArrayOfRValue* a = SetNewArray(result, 16);
    for (int i = 0; i < 16; ++i) {
        a->m_items[i].kind = KIND_NUMBER;
        a->m_items[i].val = double(m.m[i]);
    }
}

// Reads a 16-entry array argument into m; false after raising.
bool MatrixArg(RValue* args, int i, zvMatrix& m, const char* name) {
    // The kind alone is not enough: an array value may have no storage behind it, and the length
    // is read through that pointer next.
    if (KIND_OF(&args[i]) != KIND_ARRAY || !args[i].pRefArray) {
        ZVError("%s() - array invalid (has it been created properly?)", name);
        return false;
    }
    RefDynamicArrayOfRValue* a = args[i].pRefArray;
    // The length must be exactly 16, since the loop below reads that many entries without looking
    // at the length again.
    if (a->m_length != 16) {
        ZVError("%s() - must be 16 entries in array", name);
        return false;
    }
    // The array's items are handed to ZVGetFloat as if they were an argument list, so each entry
    // goes through the usual argument conversion.
    for (int e = 0; e < 16; ++e) m.m[e] = ZVGetFloat(a->m_items, e);
    return true;
}

void F_CameraCreate(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetNumber(result, -1);
    if (argc != 0) {
        ZVError("camera_create() - doesn't take any arguments");
        return;
    }
    // Script knows a camera only by its id, which the other camera built-ins look up again through
    // CameraArg.
    SetNumber(result, g_CM.CreateCamera()->GetID());
}

// Position and size are required and the other six values are optional. Calling it with 0, 0, 640,
// 480 gives a camera with angle 0, target -1, both speeds -1 and both borders 0.
void F_CameraCreateView(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (argc < 4) {
        ZVError("camera_create_view() - must have at least 4 arguments");
        return;
    }
    CCamera* c = g_CM.CreateCamera();
    SetNumber(result, c->GetID());
    c->SetViewX(ZVGetFloat(args, 0));
    c->SetViewY(ZVGetFloat(args, 1));
    c->SetViewWidth(ZVGetFloat(args, 2));
    c->SetViewHeight(ZVGetFloat(args, 3));
    // Each optional argument is read only after argc shows that it is there. With 6 arguments the
    // angle and target come from the caller, while speeds and borders keep their defaults.
    c->SetViewAngle(argc > 4 ? ZVGetFloat(args, 4) : 0.0f);
    c->SetTargetInstance(argc > 5 ? ZVGetInt32(args, 5) : -1);
    c->SetViewSpeedX(argc > 6 ? ZVGetFloat(args, 6) : -1.0f);
    c->SetViewSpeedY(argc > 7 ? ZVGetFloat(args, 7) : -1.0f);
    c->SetViewBorderX(argc > 8 ? ZVGetFloat(args, 8) : 0.0f);
    c->SetViewBorderY(argc > 9 ? ZVGetFloat(args, 9) : 0.0f);
    // The view is built at once, so the new camera has matrices that fit these values before
    // anything asks for them.
    c->BuildView();
}

void F_CameraDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Begin(result, argc, 1, "camera_destroy")) return;
    CCamera* c = CameraArg(args, 0);
    // An unknown camera is not an error; the call does nothing and leaves -1.
    if (!c) return;
    // The active camera is cleared before the destroy, or the manager would be left pointing at a
    // camera that is gone. The cast makes the null argument a camera pointer.
    if (c == g_CM.GetActiveCamera()) g_CM.SetActiveCamera(static_cast<CCamera*>(nullptr));
    g_CM.DestroyCamera(c->GetID());
}

// Hands the camera's matrices over and then makes it the active one. An unknown camera changes
// neither, so the previous active camera stays in force.
void F_CameraApply(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Begin(result, argc, 1, "camera_apply")) return;
    if (CCamera* c = CameraArg(args, 0)) {
        c->ApplyMatrices();
        g_CM.SetActiveCamera(c);
    }
}

void F_CameraCopyTransforms(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Begin(result, argc, 2, "camera_copy_transforms")) return;
    CCamera* to = CameraArg(args, 0);
    if (!to) {
        ZVError("camera_copy_transforms() - camera to copy to doesn't exist");
        return;
    }
    CCamera* from = CameraArg(args, 1);
    if (!from) {
        ZVError("camera_copy_transforms() - camera to copy from doesn't exist");
        return;
    }
    // Copying a camera onto itself is reported as an error, not treated as a call with nothing to
    // do.
    if (to == from) {
        ZVError("camera_copy_transforms() - source and destination cameras are the same");
        return;
    }
    // View values and both matrices are copied one by one. The destination keeps its own id,
    // target instance and three scripts, so a new camera property is carried over only if it is
    // added to this list.
    to->SetViewX(from->GetViewX());
    to->SetViewY(from->GetViewY());
    to->SetViewWidth(from->GetViewWidth());
    to->SetViewHeight(from->GetViewHeight());
    to->SetViewSpeedX(from->GetViewSpeedX());
    to->SetViewSpeedY(from->GetViewSpeedY());
    to->SetViewBorderX(from->GetViewBorderX());
    to->SetViewBorderY(from->GetViewBorderY());
    to->SetViewAngle(from->GetViewAngle());
    to->SetViewMat(from->GetViewMat());
    to->SetProjMat(from->GetProjMat());
}

// Gives -1 when no camera is active.
void F_CameraGetActive(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const CCamera* c = g_CM.GetActiveCamera();
    SetNumber(result, c ? c->GetID() : -1);
}

// The default is kept as an id and looked up on each call, so an id that no longer finds a camera
// reads as -1 and is not handed out.
void F_CameraGetDefault(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const CCamera* c = g_CM.GetCamera(g_DefaultCameraID);
    SetNumber(result, c ? c->GetID() : -1);
}

// The id is taken from the camera that was found, so an unknown argument leaves the present
// default unchanged. The result is not written.
void F_CameraSetDefault(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (const CCamera* c = CameraArg(args, 0)) g_DefaultCameraID = c->GetID();
}

// One body serves both matrix setters, with kView choosing the target at compile time. The camera
// is not touched until the count, the camera and the array have all been accepted.
template <bool kView>
void SetMatrix(RValue& result, int argc, RValue* args, const char* name) {
    if (!Begin(result, argc, 2, name)) return;
    CCamera* c = CameraArg(args, 0);
    if (!c) return;
    zvMatrix m;
    if (!MatrixArg(args, 1, m, name)) return;
    // A pending rebuild must not overwrite the matrix set here.
    RebuildIfDirty(c);
    // The matrix lasts only until the next rebuild: a later change of position, size or angle
    // marks the view dirty again.
    if (kView)
        c->SetViewMat(m);
    else
        c->SetProjMat(m);
}

void F_CameraSetViewMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetMatrix<true>(result, argc, args, "camera_set_view_mat");
}

void F_CameraSetProjMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetMatrix<false>(result, argc, args, "camera_set_proj_mat");
}

void F_CameraGetViewMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Begin(result, argc, 1, "camera_get_view_mat")) return;
    CCamera* c = CameraArg(args, 0);
    if (!c) return;
    // Without this, a camera_set_view_pos made just before the call would not show in the matrix
    // returned.
    RebuildIfDirty(c);
    SetMatrixResult(result, c->GetViewMat());
}

void F_CameraGetProjMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Begin(result, argc, 1, "camera_get_proj_mat")) return;
    CCamera* c = CameraArg(args, 0);
    if (!c) return;
    RebuildIfDirty(c);
    // Taken as a local copy because the loop below may negate entries 1, 5, 9 and 13, and the
    // camera's own matrix must not change when it is merely read.
    zvMatrix m = c->GetProjMat();
    // Into a surface: the flipped projection the renderer is handed.
    if (g_RenderTargetActive == -1)
        for (int row = 0; row < 4; ++row) m.m[row * 4 + 1] = -m.m[row * 4 + 1];
    SetMatrixResult(result, m);
}

// Makes a setter and a getter for one camera script. The setter passes the argument on
// unconverted, so its kind is kept, and the getter copies the stored value into the result. For an
// unknown camera the setter does nothing and the getter leaves -1.
#define CAMERA_SCRIPT(Fn, Setter, Getter, name)                                            \
    void F_CameraSet##Fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { \
        if (!Begin(result, argc, 2, "camera_set_" name)) return;                           \
        if (CCamera* c = CameraArg(args, 0)) c->Setter(&args[1]);                          \
    }                                                                                      \
    void F_CameraGet##Fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { \
        if (!Begin(result, argc, 1, "camera_get_" name)) return;                           \
        if (CCamera* c = CameraArg(args, 0)) COPY_RValue(&result, c->Getter());            \
    }
// Each line expands to two functions, here F_CameraSetUpdateScript and F_CameraGetUpdateScript.
// The text joins the prefix in the macro to form the name used in error messages.
CAMERA_SCRIPT(UpdateScript, SetUpdateScript, GetUpdateScript, "update_script")
CAMERA_SCRIPT(BeginScript, SetBeginScript, GetBeginScript, "begin_script")
CAMERA_SCRIPT(EndScript, SetEndScript, GetEndScript, "end_script")
#undef CAMERA_SCRIPT

#define CAMERA_PAIR(Fn, SetA, SetB, dirty, name)                                           \
    void F_CameraSet##Fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { \
        if (!Begin(result, argc, 3, "camera_set_" name)) return;                           \
        if (CCamera* c = CameraArg(args, 0)) {                                             \
            c->SetA(ZVGetFloat(args, 1));                                                  \
            c->SetB(ZVGetFloat(args, 2));                                                  \
            if (dirty) c->SetViewDirty(true);                                              \
        }                                                                                  \
    }
CAMERA_PAIR(ViewPos, SetViewX, SetViewY, true, "view_pos")
CAMERA_PAIR(ViewSize, SetViewWidth, SetViewHeight, true, "view_size")
CAMERA_PAIR(ViewSpeed, SetViewSpeedX, SetViewSpeedY, false, "view_speed")
CAMERA_PAIR(ViewBorder, SetViewBorderX, SetViewBorderY, false, "view_border")
#undef CAMERA_PAIR

void F_CameraSetViewAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Begin(result, argc, 2, "camera_set_view_angle")) return;
    if (CCamera* c = CameraArg(args, 0)) {
        c->SetViewAngle(ZVGetFloat(args, 1));
        // The angle feeds the view matrix, so the change takes effect only through a rebuild.
        // Speed, border and target setters do not mark the view dirty.
        c->SetViewDirty(true);
    }
}

void F_CameraSetViewTarget(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Begin(result, argc, 2, "camera_set_view_target")) return;
    // The target is stored as a plain integer, and a negative value comes back from
    // camera_get_view_target as the same number.
    if (CCamera* c = CameraArg(args, 0)) c->SetTargetInstance(ZVGetInt32(args, 1));
}

// Reads one stored number, so no rebuild is needed first. An unknown camera leaves -1, which is
// also the default speed of a camera from camera_create_view, so -1 from a speed getter does not
// prove that the camera is missing.
#define CAMERA_GET(Fn, Getter, name)                                                       \
    void F_CameraGet##Fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { \
        if (!Begin(result, argc, 1, "camera_get_" name)) return;                           \
        if (const CCamera* c = CameraArg(args, 0)) SetNumber(result, c->Getter());         \
    }
// The first argument has to match the name under which the function is registered below, and the
// text is used for error messages only.
CAMERA_GET(ViewX, GetViewX, "view_x")
CAMERA_GET(ViewY, GetViewY, "view_y")
CAMERA_GET(ViewWidth, GetViewWidth, "view_width")
CAMERA_GET(ViewHeight, GetViewHeight, "view_height")
CAMERA_GET(ViewSpeedX, GetViewSpeedX, "view_speed_x")
CAMERA_GET(ViewSpeedY, GetViewSpeedY, "view_speed_y")
CAMERA_GET(ViewBorderX, GetViewBorderX, "view_border_x")
CAMERA_GET(ViewBorderY, GetViewBorderY, "view_border_y")
CAMERA_GET(ViewAngle, GetViewAngle, "view_angle")
#undef CAMERA_GET

void F_CameraGetViewTarget(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Begin(result, argc, 1, "camera_get_view_target")) return;
    const CCamera* c = CameraArg(args, 0);
    if (!c) return;
    const int target = c->GetTargetInstance();
    // A negative target is returned as a plain number, so script can compare it with -1. Others
    // are returned as a reference with the instance tag: 100003 becomes an instance reference with
    // that id.
    if (target < 0)
        SetNumber(result, target);
    else
        SetRef(result, reftag::kInstance, target);
}

// The view built-ins run the getter or setter of the matching built-in
// variable, so the two ways of reaching a view cannot drift apart.
BuiltinVarFn ViewRow(const char* variable, bool setter) {
    // The row is looked up by name on each call. An unknown name gives null, and since a row's own
    // routine may be null too, callers test the pointer and do nothing without one.
    const int id = Variable_BuiltIn_Find(variable);
    if (id < 0) return nullptr;
    return setter ? builtin_variables[id].f_setroutine : builtin_variables[id].f_getroutine;
}

// The first script argument is the view number and is passed as the variable's array index. The
// getter writes straight into the result. The setter converts its argument to a plain number
// first, so the row's routine sees a number whatever kind script passed, and it leaves the result
// alone.
#define VIEW_BUILTIN(Fn, variable)                                                                \
    void F_ViewGet##Fn(RValue& result, CInstance* self, CInstance*, int, RValue* args) {          \
        if (BuiltinVarFn get = ViewRow(variable, false)) get(self, ZVGetInt32(args, 0), &result); \
    }                                                                                             \
    void F_ViewSet##Fn(RValue&, CInstance* self, CInstance*, int, RValue* args) {                 \
        RValue value;                                                                             \
        value.flags = 0;                                                                          \
        value.kind = KIND_NUMBER;                                                                 \
        value.val = ZVGetReal(args, 1);                                                           \
        if (BuiltinVarFn set = ViewRow(variable, true)) set(self, ZVGetInt32(args, 0), &value);   \
    }
// With the Xport line, view_set_xport(2, 64) calls the setter of view_xport with index 2 and the
// value 64.
VIEW_BUILTIN(Camera, "view_camera")
VIEW_BUILTIN(Visible, "view_visible")
VIEW_BUILTIN(Xport, "view_xport")
VIEW_BUILTIN(Yport, "view_yport")
VIEW_BUILTIN(Wport, "view_wport")
VIEW_BUILTIN(Hport, "view_hport")
#undef VIEW_BUILTIN

void F_ViewGetSurfaceId(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // The surface pair is written out by hand because its setter cannot use the number conversion
    // in VIEW_BUILTIN; the getter works just as the macro's getters do.
    if (BuiltinVarFn get = ViewRow("view_surface_id", false)) get(self, ZVGetInt32(args, 0), &result);
}

// The surface argument goes to the row as given, so a surface reference
// keeps its tag for the row's check.
void F_ViewSetSurfaceId(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (BuiltinVarFn set = ViewRow("view_surface_id", true)) set(self, ZVGetInt32(args, 0), &args[1]);
}

}  // namespace

// The functions above have internal linkage, so script reaches them only through the names entered
// here.
void InitCameraFunctions() {
    Function_Add("camera_create", F_CameraCreate, 0, false);
    // The 4 is the minimum that F_CameraCreateView checks for, not its limit: it reads up to ten
    // arguments.
    Function_Add("camera_create_view", F_CameraCreateView, 4, false);
    Function_Add("camera_destroy", F_CameraDestroy, 1, false);
    Function_Add("camera_apply", F_CameraApply, 1, false);
    Function_Add("camera_copy_transforms", F_CameraCopyTransforms, 2, false);
    Function_Add("camera_get_active", F_CameraGetActive, 0, false);
    Function_Add("camera_get_default", F_CameraGetDefault, 0, false);
    // F_CameraSetDefault reads its argument without looking at argc, so the count given here is
    // the only statement of what it needs.
    Function_Add("camera_set_default", F_CameraSetDefault, 1, false);
    Function_Add("camera_set_view_mat", F_CameraSetViewMat, 2, false);
    Function_Add("camera_set_proj_mat", F_CameraSetProjMat, 2, false);
    Function_Add("camera_set_update_script", F_CameraSetUpdateScript, 2, false);
    Function_Add("camera_set_begin_script", F_CameraSetBeginScript, 2, false);
    Function_Add("camera_set_end_script", F_CameraSetEndScript, 2, false);
    Function_Add("camera_set_view_pos", F_CameraSetViewPos, 3, false);
    Function_Add("camera_set_view_size", F_CameraSetViewSize, 3, false);
    Function_Add("camera_set_view_speed", F_CameraSetViewSpeed, 3, false);
    Function_Add("camera_set_view_border", F_CameraSetViewBorder, 3, false);
    Function_Add("camera_set_view_angle", F_CameraSetViewAngle, 2, false);
    Function_Add("camera_set_view_target", F_CameraSetViewTarget, 2, false);
    Function_Add("camera_get_view_mat", F_CameraGetViewMat, 1, false);
    Function_Add("camera_get_proj_mat", F_CameraGetProjMat, 1, false);
    Function_Add("camera_get_update_script", F_CameraGetUpdateScript, 1, false);
    Function_Add("camera_get_begin_script", F_CameraGetBeginScript, 1, false);
    Function_Add("camera_get_end_script", F_CameraGetEndScript, 1, false);
    Function_Add("camera_get_view_x", F_CameraGetViewX, 1, false);
    Function_Add("camera_get_view_y", F_CameraGetViewY, 1, false);
    Function_Add("camera_get_view_width", F_CameraGetViewWidth, 1, false);
    Function_Add("camera_get_view_height", F_CameraGetViewHeight, 1, false);
    Function_Add("camera_get_view_speed_x", F_CameraGetViewSpeedX, 1, false);
    Function_Add("camera_get_view_speed_y", F_CameraGetViewSpeedY, 1, false);
    Function_Add("camera_get_view_border_x", F_CameraGetViewBorderX, 1, false);
    Function_Add("camera_get_view_border_y", F_CameraGetViewBorderY, 1, false);
    Function_Add("camera_get_view_angle", F_CameraGetViewAngle, 1, false);
    Function_Add("camera_get_view_target", F_CameraGetViewTarget, 1, false);
    // The view built-ins do not look at argc either. Getters read one argument, the view number,
    // and setters read a second, the new value, which the counts here have to match.
    Function_Add("view_get_camera", F_ViewGetCamera, 1, false);
    Function_Add("view_get_visible", F_ViewGetVisible, 1, false);
    Function_Add("view_get_xport", F_ViewGetXport, 1, false);
    Function_Add("view_get_yport", F_ViewGetYport, 1, false);
    Function_Add("view_get_wport", F_ViewGetWport, 1, false);
    Function_Add("view_get_hport", F_ViewGetHport, 1, false);
    Function_Add("view_get_surface_id", F_ViewGetSurfaceId, 1, false);
    Function_Add("view_set_camera", F_ViewSetCamera, 2, false);
    Function_Add("view_set_visible", F_ViewSetVisible, 2, false);
    Function_Add("view_set_xport", F_ViewSetXport, 2, false);
    Function_Add("view_set_yport", F_ViewSetYport, 2, false);
    Function_Add("view_set_wport", F_ViewSetWport, 2, false);
    Function_Add("view_set_hport", F_ViewSetHport, 2, false);
    Function_Add("view_set_surface_id", F_ViewSetSurfaceId, 2, false);
}
