// The per-frame event loops on a packed game run headless: alarms, keyboard,
// Other events and time lines reach the right instances in the right order.
#include <string>

#include "runtime/core/support/TimingSource.h"

#include "runtime/core/code/Code.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/run/loop/EventLoops.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceAnimation.h"
#include "runtime/world/InstanceMotion.h"
#include "runtime/world/Room.h"
#include "tests/runtime/run/events/EventsFixture.h"
#include "tests/runtime/world/FakeSprites.h"

namespace {

std::string Game(const std::string& objects, const std::string& instances) {
    return std::string("{") + kEventsCode + R"(, "objects": [)" + objects +
           R"(], "rooms": [{"name": "rm", "width": 100, "height": 100, "instances": [)" + instances + "]}]}";
}

TEST_F(EventsTest, AlarmsCountDownOnlyWhereTheObjectHasTheAlarm) {
    StartGameFrom(Game(R"({"name": "ob_alarm", "events": [{"type": 2, "number": 0, "code": "ktl_Object_ev_Record_0"},
                                                           {"type": 2, "number": 1, "code": "ktl_Object_ev_Record_0"}]},
                          {"name": "ob_plain"})",
                       R"({"object": "ob_alarm"}, {"object": "ob_plain"})"));
    CInstance* a = CInstance::Find(100001);
    CInstance* b = CInstance::Find(100002);
    ASSERT_TRUE(a && b);
    a->i_timer[0] = 1;  // fires at the next pass
    a->i_timer[1] = 0;  // becomes -1 without firing
    b->i_timer[0] = 5;  // no code for alarm 0: untouched
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(SelvesOf(EVENT_ALARM, 0), std::vector<int>{100001});
    EXPECT_TRUE(SelvesOf(EVENT_ALARM, 1).empty());
    EXPECT_EQ(a->i_timer[1], -1);
    EXPECT_EQ(b->i_timer[0], 5);
    g_eventRuns.clear();
    Frame();
    EXPECT_TRUE(g_eventRuns.empty());
    EXPECT_EQ(a->i_timer[0], -1);
    EXPECT_EQ(b->i_timer[0], 5);
}

TEST_F(EventsTest, KeyboardRaisesKeysThenTheNoKeyOrAnyKeyEvent) {
    std::string events;
    for (auto [type, number] : {std::pair{5, 0}, {5, 1}, {5, 3}, {5, 65}, {9, 65}, {9, 1}, {10, 65}, {10, 0}})
        events += (events.empty() ? "" : ",") + std::string(R"({"type": )") + std::to_string(type) + R"(, "number": )" +
                  std::to_string(number) + R"(, "code": "ktl_Object_ev_Record_0"})";
    StartGameFrom(Game(R"({"name": "ob_keys", "events": [)" + events + "]}", R"({"object": "ob_keys"})"));
    auto keyRuns = [] {
        std::vector<std::pair<int, int>> out;
        for (const EventRun& r : g_eventRuns)
            if (r.type == 5 || r.type == 9 || r.type == 10) out.emplace_back(r.type, r.number);
        return out;
    };
    using Runs = std::vector<std::pair<int, int>>;
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(keyRuns(), (Runs{{5, 0}, {10, 0}}));  // no key, every frame
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(keyRuns(), (Runs{{5, 0}, {10, 0}}));

    // Code 3 is never a key of its own: held down it raises nothing and leaves "no key".
    IO_Key_Event(3, true);
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(keyRuns(), (Runs{{5, 0}, {10, 0}}));

    IO_Key_Event(65, true);
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(keyRuns(), (Runs{{5, 65}, {9, 65}, {5, 1}, {9, 1}, {10, 0}}));
    g_eventRuns.clear();
    Frame();  // still held: no press
    EXPECT_EQ(keyRuns(), (Runs{{5, 65}, {5, 1}, {10, 0}}));

    IO_Key_Event(65, false);
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(keyRuns(), (Runs{{10, 65}, {5, 0}}));

    // Keys typed into a shown debug overlay window are the overlay's: no event at all.
    const uint32_t flags = GraphicsPerf::ms_DisplayFlags;
    GraphicsPerf::ms_DisplayFlags |= kPerfOverlayShown;
    GraphicsPerf::ms_keyboardUsedByOverlay = true;
    IO_Key_Event(65, true);
    g_eventRuns.clear();
    Frame();
    EXPECT_TRUE(keyRuns().empty());
    GraphicsPerf::ms_keyboardUsedByOverlay = false;
    GraphicsPerf::ms_DisplayFlags = flags;
}

TEST_F(EventsTest, InstanceMadeDuringALoopGetsNothingFromIt) {
    StartGameFrom(Game(R"({"name": "ob_step", "events": [{"type": 3, "number": 0, "code": "ktl_Object_ev_Record_0"}]})",
                       R"({"object": "ob_step"})"));
    // A loop started before the instance's creation passes it by.
    const int64_t before = CInstance::ms_CurrentCreateCounter;
    CInstance* late = Run_Room->AddInstance(0, 0, 0);
    late->i_createcounter = before + 1;  // made while the loop with value `before` ran
    CInstance::ms_CurrentCreateCounter = before;
    g_eventRuns.clear();
    HandleStep(0);
    EXPECT_EQ(SelvesOf(EVENT_STEP, 0), std::vector<int>{100001});
    g_eventRuns.clear();
    HandleStep(0);  // the next loop sees it
    EXPECT_EQ(SelvesOf(EVENT_STEP, 0), (std::vector<int>{100001, late->i_id}));
}

TEST_F(EventsTest, OutsideRoomComesOncePerExcursion) {
    StartGameFrom(Game(R"({"name": "ob_out", "events": [{"type": 7, "number": 0, "code": "ktl_Object_ev_Record_0"}]})",
                       R"({"object": "ob_out", "x": 50, "y": 50})"));
    CInstance* inst = CInstance::Find(100001);
    ASSERT_NE(inst, nullptr);
    const float xs[] = {50, -5, -6, 120, 50, 101, 40};
    const int expected[] = {0, 1, 1, 1, 1, 2, 2};  // running count of Outside Room events
    for (size_t i = 0; i < sizeof xs / sizeof xs[0]; ++i) {
        inst->i_x = xs[i];
        HandleOther();
        EXPECT_EQ(int(SelvesOf(EVENT_OTHER, 0).size()), expected[i]) << "x = " << xs[i];
    }
}

TEST_F(EventsTest, TimeLineRunsEachMomentItsPositionPasses) {
    StartGameFrom(Game(R"({"name": "ob_tl"})", R"({"object": "ob_tl"})"));
    const int tl = TimeLine_Add();
    CTimeLine* line = TimeLine_Data(tl);
    const int record = Code_CreateEntry(0, false);  // the recording routine
    for (int step : {0, 2, 5}) {
        line->AddMoment(step);
        reinterpret_cast<CEvent*>(line->GetEvent(line->Find(step)))->m_pCode = Code_GetEntry(record);
    }
    CInstance* inst = CInstance::Find(100001);
    SPathAndTimeline* d = inst->GetPathData();
    d->timeline_index = tl;
    d->timeline_speed = 1;
    inst->m_InstFlags |= INSTANCE_TIMELINE_RUNNING;
    std::vector<int> stepsRun;
    for (int frame = 0; frame < 7; ++frame) {
        g_eventRuns.clear();
        HandleTimeLine();
        for (const EventRun& r : g_eventRuns) {
            EXPECT_EQ(r.type, EVENT_TIMELINE_MOMENT);
            EXPECT_EQ(r.object, tl);
            stepsRun.push_back(r.number * 100 + frame);
        }
    }
    // Moment k runs in frame k.
    EXPECT_EQ(stepsRun, (std::vector<int>{0, 202, 505}));
    EXPECT_FLOAT_EQ(d->timeline_position, 7.0f);

    // A deleted time line stops the instance; nothing runs and nothing breaks.
    ASSERT_TRUE(TimeLine_Delete(tl));
    g_eventRuns.clear();
    d->timeline_position = 0;
    HandleTimeLine();
    EXPECT_TRUE(g_eventRuns.empty());
    TimeLine_Quit();
}

TEST_F(EventsTest, AStepRemembersThePositionAndAdvancesTheImage) {
    StartGameFrom(Game(R"({"name": "ob"})", R"({"object": "ob", "x": 20, "y": 30})"));
    CInstance* a = CInstance::Find(100001);
    ASSERT_TRUE(a);
    a->SetHspeed(5);
    a->i_imagespeed = 0.25f;
    a->i_imageindex = 2;
    Frame();
    EXPECT_FLOAT_EQ(a->i_xprevious, 20.0f);
    EXPECT_FLOAT_EQ(a->i_yprevious, 30.0f);
    EXPECT_FLOAT_EQ(a->i_x, 25.0f);
    EXPECT_FLOAT_EQ(a->i_imageindex, 2.25f);
    Frame();
    EXPECT_FLOAT_EQ(a->i_xprevious, 25.0f);
    EXPECT_FLOAT_EQ(a->i_x, 30.0f);
    EXPECT_FLOAT_EQ(a->i_imageindex, 2.5f);  // no images: it never wraps
    EXPECT_TRUE(SelvesOf(EVENT_OTHER, OTHER_ANIMATION_END).empty());
}

// A sprite table of one sprite (index 0) with 4 images and a settable playback.
float g_playbackSpeed = 1;
int g_playbackUnit = 1;
bool FakeSpriteAnimation(int index, SSpriteAnimation* out) {
    if (index != 0) return false;
    out->speed = g_playbackSpeed;
    out->unit = g_playbackUnit;
    out->images = 4;
    return true;
}

TEST_F(EventsTest, TheImageWrapsOncePerFrameAtTheSpritesImageCount) {
    StartGameFrom(Game(R"({"name": "ob", "events": [{"type": 7, "number": 7, "code": "ktl_Object_ev_Record_0"}]})",
                       R"({"object": "ob"})"));
    CInstance* a = CInstance::Find(100001);
    ASSERT_TRUE(a);
    g_pSpriteAnimation = FakeSpriteAnimation;
    const double rate = g_GameTimer.GetFrameRate();
    g_GameTimer.SetFrameRate(60);
    struct Case {
        float index, speed, playback;
        int unit;
        float after, carry;
        bool ended;
    };
    const Case cases[] = {
        {3.5f, 1, 1, 1, 0.5f, 4, true},      // past the last image
        {0.25f, -1, 1, 1, 3.25f, -4, true},  // backwards past the first
        {1, 1, 2, 1, 3, 0, false},           // the sprite's own speed per frame
        {2, 1, 2, 1, 0, 4, true},            // lands exactly on the count
        {0, 2, 15, 0, 0.5f, 0, false},       // 15 images a second at 60 frames a second
        {3.5f, 10, 1, 1, 9.5f, 4, true},     // one wrap only, however far it ran
    };
    for (const Case& c : cases) {
        a->i_spriteindex = 0;
        a->i_imageindex = c.index;
        a->i_imagespeed = c.speed;
        a->i_framecarry = 0;
        g_playbackSpeed = c.playback;
        g_playbackUnit = c.unit;
        g_eventRuns.clear();
        Frame();
        EXPECT_FLOAT_EQ(a->i_imageindex, c.after) << c.index << " by " << c.speed;
        EXPECT_FLOAT_EQ(a->i_framecarry, c.carry) << c.index << " by " << c.speed;
        EXPECT_EQ(SelvesOf(EVENT_OTHER, OTHER_ANIMATION_END), c.ended ? std::vector<int>{100001} : std::vector<int>{})
            << c.index << " by " << c.speed;
    }
    // An index the sprite table does not know shows nothing: the image only
    // advances, by the instance's own speed, and never wraps.
    a->i_spriteindex = 1;
    a->i_imageindex = 3.5f;
    a->i_imagespeed = 1;
    g_playbackSpeed = 2;
    g_eventRuns.clear();
    Frame();
    EXPECT_FLOAT_EQ(a->i_imageindex, 4.5f);
    EXPECT_TRUE(SelvesOf(EVENT_OTHER, OTHER_ANIMATION_END).empty());
    g_GameTimer.SetFrameRate(rate);
    g_pSpriteAnimation = nullptr;
}

}  // namespace

namespace {

// A room whose view 0 shows (x, y, w, h) turned by the angle, through a camera.
void ShowView0(float x, float y, float w, float h, float angle) {
    Run_Room->m_enableViews = true;
    CViewKT* v = Run_Room->m_Views[0];
    v->visible = true;
    CCamera* c = g_CM.CreateCamera();
    UpdateCamera(x, y, w, h, angle, c);
    v->cameraID = c->GetID();
}

std::string ViewGame() {
    return Game(R"({"name": "ob_view", "events": [{"type": 7, "number": 40, "code": "ktl_Object_ev_Record_0"},
                                                  {"type": 7, "number": 50, "code": "ktl_Object_ev_Record_0"}]})",
                R"({"object": "ob_view"})");
}

// A room with a physics world moves its instances by stepping the world, and
// the world reports the collisions: the frame's own collision pass is skipped.
TEST_F(EventsTest, APhysicsWorldTakesTheCollisionPassOverFromTheFrame) {
    StartGameFrom(Game(R"({"name": "ob_hit", "events": [{"type": 4, "number": 0, "code": "ktl_Object_ev_Record_0"}]})",
                       R"({"object": "ob_hit", "x": 10, "y": 10}, {"object": "ob_hit", "x": 12, "y": 12})"));
    FakeSprites sprites;
    const int square = sprites.Add(10, 10, 0, 0);
    for (int id : {100001, 100002}) {
        CInstance* inst = CInstance::Find(id);
        ASSERT_TRUE(inst);
        inst->SetSpriteIndex(square);
    }
    g_eventRuns.clear();
    Frame();
    EXPECT_EQ(SelvesOf(EVENT_COLLISION, 0).size(), 2u);  // without a world: the frame's pass

    Run_Room->m_pPhysicsWorld = new CPhysicsWorld(0.1f, 60);
    g_eventRuns.clear();
    Frame();
    EXPECT_TRUE(SelvesOf(EVENT_COLLISION, 0).empty());
}

}  // namespace

TEST_F(EventsTest, ViewEventsTellInstancesOutsideAndAcrossAViewsEdge) {
    StartGameFrom(ViewGame());
    ShowView0(100, 100, 200, 150, 0);
    CInstance* inst = CInstance::Find(100001);
    ASSERT_NE(inst, nullptr);
    struct Case {
        bool shape;
        float x, y;            // the point, without a shape
        float l, t, r, b;      // the box, with one
        bool outside, across;  // Outside View 0, Boundary View 0
    };
    const Case cases[] = {
        {false, 50, 50, 0, 0, 0, 0, true, false},       {false, 150, 150, 0, 0, 0, 0, false, false},
        {false, 100, 100, 0, 0, 0, 0, false, false},     // on the edge is inside
        {true, 0, 0, 0, 0, 20, 20, true, false},         // wholly outside
        {true, 0, 0, 90, 90, 120, 120, false, true},     // across the top-left corner
        {true, 0, 0, 150, 150, 160, 160, false, false},  // wholly inside
        {true, 0, 0, 290, 200, 310, 210, false, true},   // across the right edge
    };
    for (const Case& c : cases) {
        inst->i_maskindex = c.shape ? 0 : -1;
        inst->i_x = c.x;
        inst->i_y = c.y;
        inst->i_bbox.left = c.l;
        inst->i_bbox.top = c.t;
        inst->i_bbox.right = c.r;
        inst->i_bbox.bottom = c.b;
        g_eventRuns.clear();
        HandleOther();
        EXPECT_EQ(SelvesOf(EVENT_OTHER, 40).size(), c.outside ? 1u : 0u) << c.x << " " << c.l;
        EXPECT_EQ(SelvesOf(EVENT_OTHER, 50).size(), c.across ? 1u : 0u) << c.x << " " << c.l;
    }
    inst->i_maskindex = -1;
}

TEST_F(EventsTest, ARotatedViewTestsItsQuadrilateral) {
    StartGameFrom(ViewGame());
    ShowView0(100, 100, 200, 200, 45);
    CInstance* inst = CInstance::Find(100001);
    ASSERT_NE(inst, nullptr);
    inst->i_maskindex = -1;
    // Within the bounds of the turned area, but beyond its corner.
    inst->i_x = 75;
    inst->i_y = 75;
    g_eventRuns.clear();
    HandleOther();
    EXPECT_EQ(SelvesOf(EVENT_OTHER, 40).size(), 1u);
    inst->i_x = 200;
    inst->i_y = 90;  // outside the unturned rectangle, inside the turned one
    g_eventRuns.clear();
    HandleOther();
    EXPECT_TRUE(SelvesOf(EVENT_OTHER, 40).empty());
    // A box that holds the turned area's corner crosses its edge.
    inst->i_maskindex = 0;
    inst->i_bbox.left = 190;
    inst->i_bbox.top = 50;
    inst->i_bbox.right = 210;
    inst->i_bbox.bottom = 70;
    g_eventRuns.clear();
    HandleOther();
    EXPECT_TRUE(SelvesOf(EVENT_OTHER, 40).empty());
    EXPECT_EQ(SelvesOf(EVENT_OTHER, 50).size(), 1u);
    inst->i_maskindex = -1;
}
