// The camera and view built-ins: argument errors, defaults of a made view,
// lazy rebuilds, matrices set and read, the surface flip of the projection,
// targets as references, and the view rows reached through the view built-ins.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtins/layers/CameraFunctions.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/world/Room.h"
#include "tests/support/builtins/AssetCall.h"

namespace {

using namespace assetcall;

// Tags a reference as pointing to an instance. The tests expect it on view targets and also use it
// as the wrong kind of reference where a script is wanted.
constexpr uint32_t kInstanceTag = 0x4000001u;

class CameraBuiltins : public ResourceBuiltins {
protected:
    // Cameras left by earlier tests are removed so that counts start from zero. The render target
    // and the default camera are plain globals which the tests overwrite, so their values are
    // saved here for TearDown.
    void SetUp() override {
        ResourceBuiltins::SetUp();
        InitCameraFunctions();
        INITIALIZE_Variable_BuiltIn();  // the view built-ins reach the view rows
        g_CM.Clean();
        m_savedTarget = g_RenderTargetActive;
        m_savedDefault = g_DefaultCameraID;
    }
    void TearDown() override {
        g_CM.Clean();
        g_RenderTargetActive = m_savedTarget;
        g_DefaultCameraID = m_savedDefault;
        Variable_BuiltIn_Clear();
        ResourceBuiltins::TearDown();
    }
    int NewView(double x, double y, double w, double h) {
        return int(Number("camera_create_view", {Num(x), Num(y), Num(w), Num(h)}));
    }
    // An array value of n numbers (0, 1, 2 ... unless given).
    static RValue Array(int n, const float* values = nullptr) {
        RValue a = Undef();
        RefDynamicArrayOfRValue* arr = ARRAY_RefAlloc();
        // ARRAY_Grow takes the last index needed, not a length, so 16 entries ask for 15. An empty
        // array is left as allocated, since n - 1 would be negative.
        if (n > 0) ARRAY_Grow(arr, n - 1);
        for (int i = 0; i < n; ++i) {
            arr->m_items[i].kind = KIND_NUMBER;
            arr->m_items[i].val = values ? values[i] : i;
        }
        a.flags = 0;
        a.kind = KIND_ARRAY;
        a.pRefArray = arr;
        return a;
    }
    static std::vector<float> Floats(const RValue& r) {
        std::vector<float> out;
        // A result that is no array gives an empty vector. Callers therefore check for 16 entries
        // before they index into it.
        if (KIND_OF(&r) != KIND_ARRAY) return out;
        for (int i = 0; i < r.pRefArray->m_length; ++i) out.push_back(float(r.pRefArray->m_items[i].val));
        return out;
    }
    int32_t m_savedTarget = 1;
    int m_savedDefault = -1;
};

TEST_F(CameraBuiltins, ArgumentErrors) {
    const int a = NewView(0, 0, 640, 480);
    const int b = NewView(0, 0, 320, 240);
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back({"camera_create", {Num(1)}, "camera_create() - doesn't take any arguments"});
    cases.push_back(
        {"camera_create_view", {Num(0), Num(0), Num(1)}, "camera_create_view() - must have at least 4 arguments"});
    cases.push_back({"camera_destroy", {}, "camera_destroy() - wrong number of arguments"});
    cases.push_back({"camera_set_view_pos", {Num(a), Num(1)}, "camera_set_view_pos() - wrong number of arguments"});
    cases.push_back(
        {"camera_set_view_mat", {Num(a), Array(15)}, "camera_set_view_mat() - must be 16 entries in array"});
    cases.push_back({"camera_set_proj_mat",
                     {Num(a), Num(3)},
                     "camera_set_proj_mat() - array invalid (has it been created properly?)"});
    cases.push_back({"camera_copy_transforms",
                     {Num(a), Num(a)},
                     "camera_copy_transforms() - source and destination cameras are the same"});
    cases.push_back(
        {"camera_copy_transforms", {Num(99), Num(a)}, "camera_copy_transforms() - camera to copy to doesn't exist"});
    cases.push_back(
        {"camera_copy_transforms", {Num(b), Num(99)}, "camera_copy_transforms() - camera to copy from doesn't exist"});
    cases.push_back({"camera_set_begin_script",
                     {Num(a), Ref(kInstanceTag, 3)},
                     "camera_set_begin_script :: invalid script reference"});
    // Each case is run once, so its arguments can be moved out. The message is looked for inside
    // the error text, which leaves room for other text around it.
    for (Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_NE(ErrorOf(c.name, std::move(c.args)).find(c.error), std::string::npos);
    }
    // The two cameras are `a` and `b` from the top of the test.
    EXPECT_EQ(g_CM.CameraCount(), 2);  // the failed creations made nothing
}

TEST_F(CameraBuiltins, AViewMadeFromFourNumbersFollowsNothingWithoutLimits) {
    const int id = NewView(0, 0, 640, 480);
    EXPECT_EQ(Number("camera_get_view_speed_x", {Num(id)}), -1);
    EXPECT_EQ(Number("camera_get_view_speed_y", {Num(id)}), -1);
    EXPECT_EQ(Number("camera_get_view_border_x", {Num(id)}), 0);
    EXPECT_EQ(Number("camera_get_view_angle", {Num(id)}), 0);
    EXPECT_EQ(Number("camera_get_view_target", {Num(id)}), -1);
    EXPECT_EQ(Number("camera_get_view_width", {Num(id)}), 640);
    // Built at once: not dirty, the rectangle's centre is the view's origin.
    EXPECT_FALSE(g_CM.GetCamera(id)->IsViewDirty());
    // Element 12 of the inverse view matrix is the eye's x position: 0 + 640 / 2 = 320.
    EXPECT_FLOAT_EQ(g_CM.GetCamera(id)->GetInvViewMat().m[12], 320);
    // A missing camera answers -1.
    EXPECT_EQ(Number("camera_get_view_x", {Num(77)}), -1);
    EXPECT_EQ(Number("camera_set_view_pos", {Num(77), Num(1), Num(2)}), -1);
}

TEST_F(CameraBuiltins, PositionMarksDirtyAndTheMatrixGetterRebuilds) {
    const int id = NewView(0, 0, 640, 480);
    // The speed plays no part in the matrix, so setting it must not ask for a rebuild; the
    // position does, and only marks the camera until something reads the matrix.
    Number("camera_set_view_speed", {Num(id), Num(4), Num(5)});
    EXPECT_FALSE(g_CM.GetCamera(id)->IsViewDirty());
    Number("camera_set_view_pos", {Num(id), Num(100), Num(50)});
    EXPECT_TRUE(g_CM.GetCamera(id)->IsViewDirty());
    RValue m = Call("camera_get_view_mat", {Num(id)});
    const std::vector<float> view = Floats(m);
    FREE_RValue(&m);
    ASSERT_EQ(view.size(), 16u);
    EXPECT_FALSE(g_CM.GetCamera(id)->IsViewDirty());
    // The eye sits over the new centre (420, 290).
    EXPECT_FLOAT_EQ(g_CM.GetCamera(id)->GetInvViewMat().m[12], 420);
    // The centre is the position plus half the size: 100 + 320 = 420 and 50 + 240 = 290.
    EXPECT_FLOAT_EQ(g_CM.GetCamera(id)->GetInvViewMat().m[13], 290);
}

TEST_F(CameraBuiltins, ASetMatrixComesBackBitExactAndSurvivesAPendingRebuild) {
    const int id = NewView(0, 0, 640, 480);
    // Leaves a rebuild waiting. Setting the matrix has to cancel it, or the getter would rebuild
    // from the rectangle and overwrite the given values.
    Number("camera_set_view_size", {Num(id), Num(100), Num(100)});  // dirty
    float values[16] = {0.1f, 0, 0, 0, 0, 0.3f, 0, 0, 0, 0, 1, 0, 7.25f, -3.5f, 0, 1};
    EXPECT_EQ(Number("camera_set_view_mat", {Num(id), Array(16, values)}), -1);
    RValue m = Call("camera_get_view_mat", {Num(id)});
    const std::vector<float> back = Floats(m);
    FREE_RValue(&m);
    ASSERT_EQ(back.size(), 16u);
    // Compared bit by bit. The array holds doubles, and a float widened to double and narrowed
    // again comes back unchanged, so even 0.1f must match exactly.
    EXPECT_EQ(0, std::memcmp(back.data(), values, sizeof values));
}

TEST_F(CameraBuiltins, TheProjectionReadWhileDrawingIntoASurfaceIsFlipped) {
    const int id = NewView(0, 0, 640, 480);
    g_RenderTargetActive = 1;  // the window
    RValue m = Call("camera_get_proj_mat", {Num(id)});
    const std::vector<float> window = Floats(m);
    FREE_RValue(&m);
    g_RenderTargetActive = -1;  // a surface
    m = Call("camera_get_proj_mat", {Num(id)});
    const std::vector<float> surface = Floats(m);
    FREE_RValue(&m);
    ASSERT_EQ(window.size(), 16u);
    ASSERT_EQ(surface.size(), 16u);
    // Elements 1, 5, 9 and 13 change sign, the second of each group of four; these produce the
    // vertical coordinate. The others must stay equal.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(surface[size_t(i)], i % 4 == 1 ? -window[size_t(i)] : window[size_t(i)]) << i;
    // If element 5 were 0, the flip could not be told from no flip, because 0 equals -0.
    EXPECT_NE(window[5], 0.0f);
    // The flip applies to the copy handed to the script. The camera's own matrix is unchanged
    // after being read for a surface.
    EXPECT_EQ(0, std::memcmp(window.data(), g_CM.GetCamera(id)->GetProjMat().m, sizeof(float) * 16));
}

TEST_F(CameraBuiltins, CopyTransformsLeavesTargetAndScripts) {
    const int to = int(Number("camera_create_view", {Num(0), Num(0), Num(10), Num(10), Num(0), Num(100009)}));
    // The arguments after the rectangle are the angle, the target, the two speeds and the two
    // borders: 45, -1, 2 and 3, 4 and 5. The target -1 must not replace 100009 in the destination.
    const int from = int(Number(
        "camera_create_view", {Num(5), Num(6), Num(300), Num(200), Num(45), Num(-1), Num(2), Num(3), Num(4), Num(5)}));
    Number("camera_set_end_script", {Num(to), Num(12)});
    EXPECT_EQ(Number("camera_copy_transforms", {Num(to), Num(from)}), -1);
    const CCamera* c = g_CM.GetCamera(to);
    EXPECT_EQ(c->GetViewWidth(), 300.0f);
    EXPECT_EQ(c->GetViewAngle(), 45.0f);
    EXPECT_EQ(c->GetViewBorderY(), 5.0f);
    EXPECT_EQ(c->GetTargetInstance(), 100009);
    EXPECT_EQ(Number("camera_get_end_script", {Num(to)}), 12);
    EXPECT_EQ(0, std::memcmp(c->GetViewProjMat().m, g_CM.GetCamera(from)->GetViewProjMat().m, sizeof(float) * 16));
}

TEST_F(CameraBuiltins, TargetsOfZeroOrMoreComeBackAsInstanceReferences) {
    const int id = NewView(0, 0, 64, 64);
    // 0 is the edge case: it counts as a target and comes back as a reference, while a view
    // without a target gives the plain number -1.
    for (int target : {0, 5, 100003}) {
        Number("camera_set_view_target", {Num(id), Num(target)});
        RValue r = Call("camera_get_view_target", {Num(id)});
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_REF));
        EXPECT_EQ(TagOf(r), kInstanceTag);
        EXPECT_EQ(IndexOf(r), target);
        FREE_RValue(&r);
    }
}

TEST_F(CameraBuiltins, ActiveAndDefaultCameras) {
    const int a = NewView(0, 0, 64, 64);
    EXPECT_EQ(Number("camera_get_active", {}), -1);
    Number("camera_apply", {Num(a)});
    EXPECT_EQ(Number("camera_get_active", {}), a);
    // Destroying the active camera must also clear the active one, or it would go on pointing to a
    // camera that is gone.
    Number("camera_destroy", {Num(a)});
    EXPECT_EQ(Number("camera_get_active", {}), -1);
    EXPECT_EQ(g_CM.GetCamera(a), nullptr);

    const int b = NewView(0, 0, 64, 64);
    g_DefaultCameraID = -1;
    RValue r = Call("camera_set_default", {Num(b)});
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_UNDEFINED));  // writes no result
    EXPECT_EQ(Number("camera_get_default", {}), b);
    Call("camera_set_default", {Num(55)});
    EXPECT_EQ(g_DefaultCameraID, b);  // unchanged by a missing camera
}

TEST_F(CameraBuiltins, ViewBuiltinsReachTheCurrentRoomsViews) {
    CRoom room;
    CRoom* previous = Run_Room;
    // The room is a local object, so Run_Room has to be set back before the test ends; otherwise
    // the global would point to a destroyed room.
    Run_Room = &room;
    room.m_Views[0]->xport = 17;
    room.m_Views[0]->visible = false;
    EXPECT_EQ(Number("view_get_xport", {Num(8)}), 17);  // out of range: view 0
    EXPECT_EQ(Number("view_get_xport", {Num(-1)}), 17);
    // 1.5 rounds to 2, and a number other than 0 counts as visible.
    Call("view_set_visible", {Num(0), Num(1.5)});
    EXPECT_TRUE(room.m_Views[0]->visible);
    Call("view_set_visible", {Num(0), Num(0.5)});  // rounds to 0 (halves to even)
    EXPECT_FALSE(room.m_Views[0]->visible);
    Call("view_set_hport", {Num(2), Num(99.6)});
    EXPECT_EQ(room.m_Views[2]->hport, 100);
    Call("view_set_camera", {Num(4), Num(7)});
    EXPECT_EQ(Number("view_get_camera", {Num(4)}), 7);
    // Without a room there are no views to read, and the two getters answer differently: -1 for
    // the port, 0 for the camera.
    Run_Room = nullptr;
    EXPECT_EQ(Number("view_get_wport", {Num(0)}), -1);
    EXPECT_EQ(Number("view_get_camera", {Num(0)}), 0);
    Run_Room = previous;
}

}  // namespace
