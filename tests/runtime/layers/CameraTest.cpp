// Cameras: slot ids, the matrices built from a view, the saved camera block
// (its bytes, round trips into the same slots) and damaged blocks refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "runtime/data/Buffer.h"
#include "runtime/data/SavedFields.h"
#include "runtime/layers/Camera.h"
#include "tests/runtime/layers/TestMethod.h"

namespace {

std::vector<uint8_t> Bytes(const IBuffer& b) { return {b.Data(), b.Data() + b.UsedSize()}; }

// p' = p * M for a point (x, y, 0, 1), divided by w.
void Transform(const zvMatrix& m, float x, float y, float& ox, float& oy) {
    const float* e = m.m;
    const float w = x * e[3] + y * e[7] + e[15];
    ox = (x * e[0] + y * e[4] + e[12]) / w;
    oy = (x * e[1] + y * e[5] + e[13]) / w;
}

TEST(Cameras, NewCamerasTakeTheLowestFreeSlotAndDoubleTheSlots) {
    CCameraManager cm;
    std::vector<int> capacities;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cm.CreateCamera()->GetID(), i);
        capacities.push_back(cm.m_capacity);
    }
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8}));
    cm.DestroyCamera(1);
    EXPECT_EQ(cm.GetCamera(1), nullptr);
    EXPECT_EQ(cm.CreateCamera()->GetID(), 1);  // reused
    cm.m_firstRuntimeSlot = 3;
    cm.DestroyCamera(2);
    EXPECT_EQ(cm.CreateCamera()->GetID(), 5);  // below the first run-time slot: never reused
    EXPECT_EQ(cm.CameraCount(), 6);

    // Placing under an id beyond the slots: twice the slots, or id + 16.
    cm.AddCameraToList(new CCamera(), 12);
    EXPECT_EQ(cm.m_capacity, 16);
    cm.AddCameraToList(new CCamera(), 40);
    EXPECT_EQ(cm.m_capacity, 56);
    EXPECT_EQ(cm.GetCamera(40)->GetID(), 40);
    // A camera already in the slot is replaced (and freed).
    auto* replacement = new CCamera();
    cm.AddCameraToList(replacement, 40);
    EXPECT_EQ(cm.GetCamera(40), replacement);
}

TEST(Cameras, ViewCameraMapsItsRectangleOntoTheScreen) {
    CCameraManager cm;
    const int32_t view[14] = {1, 100, 50, 640, 480, 0, 0, 640, 480, 32, 24, -1, 8, 3};
    CCamera* c = cm.CreateCameraFromView(view);
    EXPECT_EQ(c->GetViewBorderX(), 32.0f);
    EXPECT_EQ(c->GetViewSpeedX(), -1.0f);
    EXPECT_EQ(c->GetViewSpeedY(), 8.0f);
    EXPECT_EQ(c->GetTargetInstance(), 3);
    EXPECT_TRUE(c->Is2D());
    EXPECT_TRUE(c->IsOrthoProj());
    float x, y;
    Transform(c->m_viewProjMat, 100 + 320, 50 + 240, x, y);  // the centre
    EXPECT_NEAR(x, 0, 1e-5);
    EXPECT_NEAR(y, 0, 1e-5);
    Transform(c->m_viewProjMat, 100 + 640, 50 + 480, x, y);
    EXPECT_NEAR(x, 1, 1e-5);
    EXPECT_NEAR(y, 1, 1e-5);
    // The inverse takes screen points back into the room.
    Transform(c->m_invViewProjMat, -1, -1, x, y);
    EXPECT_NEAR(x, 100, 1e-3);
    EXPECT_NEAR(y, 50, 1e-3);

    // A rotated view is still 2D; a perspective one is not.
    c->SetViewAngle(90);
    c->BuildView();
    EXPECT_TRUE(c->Is2D());
    Transform(c->m_viewProjMat, 100 + 320 + 10, 50 + 240, x, y);
    EXPECT_NEAR(x, 0, 1e-5);
    c->Build3DView(420, 290);
    EXPECT_FALSE(c->IsOrthoProj());
    EXPECT_FALSE(c->Is2D());
}

TEST(Cameras, CloneCopiesTheViewAndIsMarkedAsARoomClone) {
    CCameraManager cm;
    const int32_t view[14] = {1, 0, 0, 320, 240, 0, 0, 320, 240, 16, 16, 4, 4, 100002};
    CCamera* src = cm.CreateCameraFromView(view);
    RValue script{};
    script.kind = KIND_NUMBER;
    script.val = 9;
    src->SetUpdateScript(&script);
    CCamera* clone = cm.CloneCamera(src->GetID());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->GetID(), src->GetID());
    EXPECT_TRUE(clone->m_roomClone);
    EXPECT_EQ(clone->GetTargetInstance(), 100002);
    EXPECT_EQ(clone->GetUpdateScript()->val, 9.0);
    EXPECT_EQ(std::memcmp(clone->m_viewProjMat.m, src->m_viewProjMat.m, sizeof(zvMatrix)), 0);
    EXPECT_EQ(cm.CloneCamera(77), nullptr);
}

// A manager with cameras in slots 0 and 2 (slot 1 empty) of four, one with
// matrices that no longer match its rectangle and a method as its begin script.
void FillManager(CCameraManager& cm, TestMethod& method) {
    const int32_t view[14] = {1, 10, 20, 300, 200, 0, 0, 300, 200, 5, 6, 7, 8, 9};
    cm.CreateCameraFromView(view);
    cm.CreateCamera();
    CCamera* c = cm.CreateCameraFromView(view);
    cm.DestroyCamera(1);
    zvMatrix odd;
    for (int i = 0; i < 16; ++i) odd.m[i] = float(i) * 0.5f + 1;
    c->SetViewMat(odd);
    c->SetViewX(-4.5f);
    c->SetViewAngle(30);
    c->SetViewDirty(true);
    c->SetBeginScript(&method.value);
    RValue number{};
    number.kind = KIND_NUMBER;
    number.val = 14;
    c->SetEndScript(&number);
}

TEST(Cameras, SavedBlockRoundTripKeepsSlotsAndMatrices) {
    TestMethod method;
    CCameraManager cm;
    FillManager(cm, method);
    ASSERT_EQ(cm.m_capacity, 4);
    IBuffer buffer(0, eBuffer_Format_Grow, 4);
    cm.Serialize(&buffer);
    buffer.Seek(0);

    CCameraManager loaded;
    loaded.CreateCamera();  // replaced by the load
    ASSERT_TRUE(loaded.DeSerialize(&buffer));
    EXPECT_EQ(buffer.Remaining(), 0);
    EXPECT_EQ(loaded.m_capacity, 4);
    ASSERT_NE(loaded.GetCamera(0), nullptr);
    EXPECT_EQ(loaded.GetCamera(1), nullptr);
    ASSERT_NE(loaded.GetCamera(2), nullptr);
    EXPECT_EQ(loaded.GetCamera(3), nullptr);
    const CCamera* a = cm.GetCamera(2);
    const CCamera* b = loaded.GetCamera(2);
    EXPECT_EQ(b->GetID(), 2);
    EXPECT_EQ(std::memcmp(&a->m_projMat, &b->m_projMat, 6 * sizeof(zvMatrix)), 0);  // as saved, not rebuilt
    EXPECT_EQ(b->m_viewMat.m[5], 3.5f);
    EXPECT_EQ(b->GetViewX(), -4.5f);
    EXPECT_EQ(b->GetViewY(), 20.0f);
    EXPECT_EQ(b->GetViewAngle(), 30.0f);
    EXPECT_EQ(b->GetViewBorderY(), 6.0f);
    EXPECT_EQ(b->GetViewSpeedY(), 8.0f);
    EXPECT_EQ(b->GetTargetInstance(), 9);
    EXPECT_TRUE(b->IsViewDirty());
    EXPECT_EQ(b->m_is2D, a->m_is2D);
    // A method cannot be saved: it comes back as no script.
    EXPECT_EQ(KIND_OF(&b->m_beginScript), uint32_t(KIND_NUMBER));
    EXPECT_EQ(b->m_beginScript.val, -1.0);
    EXPECT_EQ(b->m_endScript.val, 14.0);
    EXPECT_EQ(b->m_updateScript.val, -1.0);

    // Saving the loaded cameras writes the same block.
    IBuffer again(0, eBuffer_Format_Grow, 4);
    loaded.Serialize(&again);
    // The method was written as -1 the first time, so the blocks are equal.
    EXPECT_EQ(Bytes(again), Bytes(buffer));
}

TEST(Cameras, CameraRecordLayout) {
    CCameraManager cm;
    CCamera* c = cm.CreateCamera();
    c->m_projMat.m[0] = 0.25f;
    c->m_invViewProjMat.m[15] = 7;
    c->SetViewX(1);
    c->SetViewHeight(480);
    c->SetViewSpeedX(-1);
    c->SetViewBorderY(32);
    c->SetViewAngle(90);
    c->SetTargetInstance(100007);
    RValue script{};
    script.kind = KIND_NUMBER;
    script.val = 3;
    c->SetUpdateScript(&script);
    c->SetViewDirty(true);
    IBuffer buffer(0, eBuffer_Format_Grow, 1);
    cm.Serialize(&buffer);
    ASSERT_EQ(buffer.UsedSize(), 4 + 4 + 448);
    const uint8_t* p = buffer.Data();
    auto word = [&](int offset) {
        int32_t v;
        std::memcpy(&v, p + offset, 4);
        return v;
    };
    auto real = [&](int offset) {
        float v;
        std::memcpy(&v, p + offset, 4);
        return v;
    };
    EXPECT_EQ(word(0), 1);  // slots
    EXPECT_EQ(word(4), 1);  // slot 0 holds a camera
    const int r = 8;        // the record
    EXPECT_EQ(word(r + 0), 0);
    EXPECT_EQ(real(r + 4), 0.25f);        // projection, element 0
    EXPECT_EQ(real(r + 68), 1.0f);        // view, element 0 (identity)
    EXPECT_EQ(real(r + 324 + 60), 7.0f);  // inverse view x projection, element 15
    EXPECT_EQ(real(r + 388), 1.0f);       // view x
    EXPECT_EQ(real(r + 400), 480.0f);     // view height
    EXPECT_EQ(real(r + 404), -1.0f);      // speed x
    EXPECT_EQ(real(r + 416), 32.0f);      // border y
    EXPECT_EQ(real(r + 420), 90.0f);      // angle
    EXPECT_EQ(word(r + 424), 100007);     // target
    EXPECT_EQ(word(r + 428), -1);         // begin script
    EXPECT_EQ(word(r + 432), -1);         // end script
    EXPECT_EQ(word(r + 436), 3);          // update script
    EXPECT_EQ(word(r + 440), 1);          // 2D
    EXPECT_EQ(word(r + 444), 1);          // dirty
}

TEST(Cameras, DamagedBlockIsRefusedAndTheCamerasStay) {
    TestMethod method;
    CCameraManager source;
    FillManager(source, method);
    IBuffer full(0, eBuffer_Format_Grow, 1);
    source.Serialize(&full);
    const std::vector<uint8_t> bytes = Bytes(full);

    CCameraManager running;
    CCamera* mine = running.CreateCamera();
    mine->SetViewX(123);
    for (size_t n = 0; n < bytes.size(); ++n) {
        IBuffer cut(bytes.data(), int(n));
        EXPECT_FALSE(running.DeSerialize(&cut)) << "cut at " << n;
        ASSERT_EQ(running.GetCamera(0), mine);
        EXPECT_EQ(mine->GetViewX(), 123.0f);
        EXPECT_EQ(running.m_capacity, 1);
    }

    // Slot counts and ids that cannot be right.
    struct Case {
        const char* what;
        int32_t slots;
        int32_t id;
    } cases[] = {
        {"negative slot count", -1, 0}, {"slot count beyond the bytes", 1000000, 0},
        {"negative id", 1, -1},         {"id past the slots", 1, 1},
        {"huge id", 2, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        IBuffer b(0, eBuffer_Format_Grow, 1);
        saved::PutS32(&b, c.slots);
        saved::PutS32(&b, 1);
        saved::PutS32(&b, c.id);
        for (int i = 0; i < 111; ++i) saved::PutS32(&b, 0);
        b.Seek(0);
        CCameraManager into;
        EXPECT_FALSE(CCameraManager::ReadSaved(&b, into)) << c.what;
        b.Seek(0);
        EXPECT_FALSE(running.DeSerialize(&b)) << c.what;
        EXPECT_EQ(running.GetCamera(0), mine);
    }
}

TEST(Cameras, APerspectiveViewOfNoWidthStaysAPerspectiveOne) {
    CCameraManager cm;
    CCamera* c = cm.CreateCamera();
    c->SetViewWidth(640);
    c->SetViewHeight(480);
    c->Build3DView(320, 240);
    ASSERT_FALSE(c->IsOrthoProj());
    c->SetViewWidth(0);
    c->BuildView();
    EXPECT_FALSE(c->IsOrthoProj());
    EXPECT_EQ(c->m_projMat.m[11], 1.0f);
    // So the rebuild after the width comes back is a perspective one again.
    c->SetViewWidth(640);
    c->BuildView();
    EXPECT_FALSE(c->IsOrthoProj());
    for (float e : c->m_projMat.m) EXPECT_TRUE(std::isfinite(e));
}

TEST(Cameras, CleanForgetsTheRoomCameras) {
    CCameraManager cm;
    CCamera* c = cm.CreateCamera();
    const int id = c->GetID();
    cm.m_roomCameras[1] = c;  // the camera of the room's view 0
    cm.Clean();
    for (CCamera* r : cm.m_roomCameras) EXPECT_EQ(r, nullptr);
    // A lookup must not find the freed camera through the room list.
    EXPECT_EQ(cm.GetCamera(id), nullptr);
}

TEST(Cameras, TakeFromMovesEveryCameraAndEmptiesTheOther) {
    TestMethod method;
    CCameraManager read;
    FillManager(read, method);
    CCamera* kept = read.GetCamera(2);
    CCameraManager running;
    running.CreateCamera();
    running.m_pActiveCamera = running.GetCamera(0);
    running.TakeFrom(read);
    EXPECT_EQ(running.GetCamera(2), kept);
    EXPECT_EQ(running.m_pActiveCamera, nullptr);  // it was destroyed
    EXPECT_EQ(read.GetCamera(2), nullptr);
    EXPECT_EQ(read.CameraCount(), 0);
    EXPECT_EQ(read.m_capacity, 1);
}

}  // namespace

namespace {

bool SameBits(const zvMatrix& a, const zvMatrix& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

zvMatrix Inverse(zvMatrix m) {
    m.Invert();
    return m;
}

zvMatrix View2D(float cx, float cy) {
    zvMatrix m;
    zvMatrix::LookAtLH(&m, {cx, cy, -16000}, {cx, cy, 0}, {0, 1, 0});
    return m;
}

zvMatrix Ortho(float w, float h) {
    zvMatrix m;
    zvMatrix::OrthoLH(&m, w, h, 0, 32000);
    return m;
}

zvMatrix Perspective() {
    zvMatrix m;
    zvMatrix::PerspectiveLH(&m, 1, -0.75f, 1, 32000);
    return m;
}

// A camera whose view and projection are held with every value derived from
// them (inverses, product, its inverse) as they are worked out from scratch.
void ExpectDerivedFrom(const CCamera& c, const zvMatrix& view, const zvMatrix& proj, bool is2D) {
    zvMatrix product;
    zvMatrix::Multiply(&product, &view, &proj);
    EXPECT_TRUE(SameBits(c.m_viewMat, view));
    EXPECT_TRUE(SameBits(c.m_projMat, proj));
    EXPECT_TRUE(SameBits(c.m_invViewMat, Inverse(view)));
    EXPECT_TRUE(SameBits(c.m_invProjMat, Inverse(proj)));
    EXPECT_TRUE(SameBits(c.m_viewProjMat, product));
    EXPECT_TRUE(SameBits(c.m_invViewProjMat, Inverse(product)));
    EXPECT_EQ(c.Is2D(), is2D);
}

}  // namespace

// A camera given the view and projection it holds keeps what it worked out
// from them; every way its matrices come to differ from what was worked out
// (set anew, set and set back, read from a saved record, copied over from a
// camera with another 2D test) has them worked out again.
TEST(Cameras, DerivedMatricesFollowWhatTheCameraIsGiven) {
    const zvMatrix a = View2D(320, 240), b = View2D(420, 240), flat = Ortho(640, 480), wide = Ortho(1280, 480);
    const zvMatrix deep = Perspective();
    CCamera built;
    built.SetViewX(100);
    built.SetViewWidth(640);
    built.SetViewHeight(480);
    built.BuildView();
    struct Case {
        const char* name;
        std::function<void(CCamera&)> steps;
        zvMatrix view, proj;
        bool is2D;
    };
    const Case cases[] = {
        {"the same again", [&](CCamera& c) { c.SetViewProjMat(a, flat); }, a, flat, true},
        {"a new view", [&](CCamera& c) { c.SetViewProjMat(b, flat); }, b, flat, true},
        {"a new projection alone", [&](CCamera& c) { c.SetProjMat(wide); }, a, wide, true},
        {"a new view alone, then the first again",
         [&](CCamera& c) {
             c.SetViewMat(b);
             c.SetViewProjMat(a, flat);
         },
         a, flat, true},
        {"flat, then in perspective", [&](CCamera& c) { c.SetViewProjMat(a, deep); }, a, deep, false},
        {"built from its rectangle",
         [&](CCamera& c) {
             c.SetViewX(100);
             c.SetViewWidth(640);
             c.SetViewHeight(480);
             c.BuildView();
         },
         built.m_viewMat, built.m_projMat, true},
        {"read from a record whose derived matrices disagree",
         [&](CCamera& c) {
             CCamera saved;
             saved.SetViewProjMat(a, flat);
             saved.m_invViewMat.m[0] = 99;
             saved.m_invProjMat.m[5] = 99;
             saved.m_viewProjMat.m[12] = 99;
             saved.m_invViewProjMat.m[13] = 99;
             saved.m_is2D = false;
             IBuffer record(0, eBuffer_Format_Grow, 4);
             saved.Serialize(&record);
             record.Seek(0);
             ASSERT_TRUE(c.DeSerialize(&record));
             c.SetViewProjMat(a, flat);
         },
         a, flat, true},
        {"copied from a camera with another 2D test",
         [&](CCamera& c) {
             c.SetViewProjMat(a, deep);
             CCamera source;
             source.SetViewProjMat(a, flat);
             c.CopyFrom(&source);
             c.SetViewProjMat(a, flat);
         },
         a, flat, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CCamera c;
        c.SetViewProjMat(a, flat);
        k.steps(c);
        ExpectDerivedFrom(c, k.view, k.proj, k.is2D);
    }
}
