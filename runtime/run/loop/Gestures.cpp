// Touch gestures: the touches with their record rings, the gesture classes,
// targeting and delivery.
#include "runtime/run/loop/Gestures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>

#include "runtime/core/support/Timing.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/layers/ScreenToGui.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/run/loop/EventLoops.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"

// Turns the held state and position of each input device into gesture events for instances. Each
// HandleGestures pass records the touches, lets the running gestures queue events with a ds_map
// each, delivers that queue, drops ended gestures and then looks for new ones. A finger starts as
// an unknown gesture that becomes a tap or a drag, while pinches and rotations are found from the
// recorded movement of two touches. The touches, gestures and event queue are shared by all these
// steps, so their order within the pass matters. Times are in microseconds, distances in inches
// and threshold angles in degrees.
int64_t g_GestureDragTriggerTime = 160000;
// Measured in inches so that it does not depend on the screen: 0.1 is 9.6 pixels at 96 DPI.
float g_GestureDragTriggerDistance = 0.1f;
// Inches per second, compared with the speed of a drag's last movement when the finger lifts.
float g_GestureFlickTriggerSpeed = 2.0f;
int64_t g_GestureDoubleTapTriggerTime = 100000;
float g_GestureDoubleTapTriggerDistance = 0.1f;
float g_GesturePinchTriggerDistance = 0.1f;
float g_GesturePinchPointAngleTowardsThreshold = 45.0f;
float g_GesturePinchPointAngleAwayThreshold = 45.0f;
float g_GesturePinchVelAngleAwayThreshold = 45.0f;
int64_t g_GestureRotateTriggerTime = 160000;
float g_GestureRotateTriggerAngle = 5.0f;
// True reports each tap at once with a running count; false holds a tap back until it is clear
// that no double tap follows.
bool g_GestureUseTapCount = true;

int g_Generic_EventData = -1;

// Repeats the initial values of the globals above, so a changed default has to be changed in both
// places.
void Gestures_DefaultSettings() {
    g_GestureDragTriggerTime = 160000;
    g_GestureDragTriggerDistance = 0.1f;
    g_GestureFlickTriggerSpeed = 2.0f;
    g_GestureDoubleTapTriggerTime = 100000;
    g_GestureDoubleTapTriggerDistance = 0.1f;
    g_GesturePinchTriggerDistance = 0.1f;
    g_GesturePinchPointAngleTowardsThreshold = 45.0f;
    g_GesturePinchPointAngleAwayThreshold = 45.0f;
    g_GesturePinchVelAngleAwayThreshold = 45.0f;
    g_GestureRotateTriggerTime = 160000;
    g_GestureRotateTriggerAngle = 5.0f;
    g_GestureUseTapCount = true;
}

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRingSize = 64;
constexpr float kFallbackDpi = 96.0f;

// An optional second place that receives each value given to g_Generic_EventData; null when there
// is none.
int* g_eventDataSlot = nullptr;
float (*g_dpiX)() = nullptr;
float (*g_dpiY)() = nullptr;

// A source that reports zero or less gives 96 instead, which keeps the pixel-to-inch divisions
// away from a zero divisor.
float DpiX() {
    const float d = g_dpiX ? g_dpiX() : GetDPIX();
    return d > 0 ? d : kFallbackDpi;
}
float DpiY() {
    const float d = g_dpiY ? g_dpiY() : GetDPIY();
    return d > 0 ? d : kFallbackDpi;
}

void SetEventData(int map) {
    g_Generic_EventData = map;
    if (g_eventDataSlot) *g_eventDataSlot = map;
}

bool Held(int device) { return device >= 0 && device < IO_DEVICE_COUNT && IO_Button_Down(1, device); }

// Each axis is divided by its own DPI before the length is taken, so screens with unequal
// densities still give a true distance.
float InchLength(float dxPixels, float dyPixels) { return std::hypot(dxPixels / DpiX(), dyPixels / DpiY()); }

// The direction of a vector as an angle in [0, 2 pi), measured from +y.
double Theta(double vx, double vy) {
    // The vector must not be zero, as 0 / 0 would make the angle not a number; the callers test
    // its length first. The acos covers half a turn and the sign of vx picks the half: (1, 0)
    // gives pi / 2 and (-1, 0) gives 2 pi - pi / 2 = 3 pi / 2.
    const double len = std::hypot(vx, vy);
    const double a = std::acos(std::clamp(vy / len, -1.0, 1.0));
    return vx >= 0 ? a : 2 * kPi - a;
}

// Brings the difference of two Theta angles to the shorter way round. Going from 350 to 10 degrees
// differs by -340, which becomes +20. One correction is enough because both angles lie within a
// single turn.
double Wrap(double d) {
    if (d > kPi) d -= 2 * kPi;
    if (d < -kPi) d += 2 * kPi;
    return d;
}

// ---- touches ------------------------------------------------------------------

struct TouchRecord {
    int64_t time = 0;
    int32_t x = 0, y = 0;
    float xInch = 0, yInch = 0;
    float vx = 0, vy = 0;
};

// One press of a device, from touch-down to release. The uid is new for each press, so a gesture
// holding a uid cannot mistake a later press of the same device for its own. The start record is
// kept apart because the ring overwrites old records.
struct CTouchAction {
    int32_t device = -1;
    int32_t uid = -1;
    TouchRecord start;
    TouchRecord history[kRingSize];
    int32_t writeIndex = 0;
    int32_t oldestIndex = 0;
    bool released = false;
    int64_t releaseTime = -1;

    // Equal indices mean empty, so a full ring must never reach that state; AddRecord drops the
    // oldest record to prevent it.
    bool Empty() const { return writeIndex == oldestIndex; }
    int Newest() const { return (writeIndex + kRingSize - 1) % kRingSize; }
    // The slot before `slot`, or -1 when `slot` is the oldest.
    int Before(int slot) const { return slot == oldestIndex ? -1 : (slot + kRingSize - 1) % kRingSize; }

    void AddRecord(int64_t t, int x, int y) {
        // The record is written into the free slot before writeIndex moves, so Newest() still
        // names the previous record while the velocity is worked out.
        TouchRecord& r = history[writeIndex];
        r.time = t;
        r.x = x;
        r.y = y;
        r.xInch = float(x) / DpiX();
        r.yInch = float(y) / DpiY();
        r.vx = r.vy = 0;
        if (!Empty()) {
            const TouchRecord& p = history[Newest()];
            const int64_t dt = t - p.time;
            // Two records with the same time keep velocity 0 rather than divide by zero.
            if (dt != 0) {
                const float s = float(double(dt) / 1000000.0);
                r.vx = (r.xInch - p.xInch) / s;
                r.vy = (r.yInch - p.yInch) / s;
            }
        }
        writeIndex = (writeIndex + 1) % kRingSize;
        // On catching up with the oldest record, the ring gives that one up and so holds at most
        // 63. With writeIndex 63 and oldestIndex 0, slot 63 is filled, writeIndex becomes 0 and
        // oldestIndex moves to 1.
        if (writeIndex == oldestIndex) oldestIndex = (oldestIndex + 1) % kRingSize;
    }
};

std::vector<std::unique_ptr<CTouchAction>> g_TouchActions;
int32_t g_TouchUID = 0;

// Gives null once the touch has been erased. Gestures therefore keep the uid and look the touch up
// on each use rather than hold a pointer.
CTouchAction* TouchByUid(int uid) {
    for (auto& t : g_TouchActions)
        if (t->uid == uid) return t.get();
    return nullptr;
}

// ---- queued events --------------------------------------------------------------

struct CGestureEvent {
    int32_t number;
    int32_t map;
    std::vector<int32_t> targets;
};
std::vector<CGestureEvent> g_Gesture_Events;

// The queue takes over the map, which DestroyEvents frees later. The targets are copied, so a
// gesture may change its own list after queuing.
void QueueEvent(int number, int map, const std::vector<int32_t>& targets) {
    g_Gesture_Events.push_back({number, map, targets});
}

void DestroyEvents() {
    DS_AutoMutex lock;
    for (const CGestureEvent& e : g_Gesture_Events)
        if (e.map >= 0) DestroyDsMap(e.map, false);
    g_Gesture_Events.clear();
}

// ---- positions ------------------------------------------------------------------

// The room position of a raw point through a view slot (-1: the view under it).
void RoomOf(int view, int rx, int ry, float* x, float* y) {
    int ix = rx, iy = ry;
    if (view >= 0)
        GR_Window_View_Convert(view, rx, ry, &ix, &iy, true);
    else
        GR_Window_Views_Convert(rx, ry, &ix, &iy, true);
    *x = float(ix);
    *y = float(iy);
}

// The GUI position of a raw point through the screen-to-GUI transform room
// drawing keeps (the GUI layer's size, offset and letterbox), unrounded.
void GuiOf(float rx, float ry, float* x, float* y) { ConvertRawToGUI(rx, ry, x, y); }

// The map is created with the builder and is not freed with it: the index must reach QueueEvent,
// or the map would stay allocated.
struct MapBuilder {
    int index;
    MapBuilder() : index(CreateDsMap()) {}
    MapBuilder& Add(const char* key, double value) {
        AddToDsMap(index, key, value);
        return *this;
    }
};

// Leaves out instances whose create counter is above the stamp. A caller draws its stamp by
// advancing the shared counter, so what handlers create during that loop is not picked up by it.
bool Eligible(const CInstance* inst, int64_t stamp) {
    return inst && (inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0 && inst->i_createcounter <= stamp;
}

// ---- gestures -------------------------------------------------------------------

enum GestureKind { KIND_UNKNOWN = 0, KIND_TAP, KIND_DOUBLE_TAP, KIND_DRAG, KIND_PINCH, KIND_ROTATE };

class CGesture;
std::vector<std::unique_ptr<CGesture>> g_Gestures;
int32_t g_GestureID = 0;

// A gesture's state starts at 0, and its first Update does the opening work. Setting it to -1 ends
// the gesture, which HandleGestures erases after delivery. The id is drawn when the object is
// built, so each gesture has its own number for the "gesture" key.
class CGesture {
public:
    virtual ~CGesture() = default;
    virtual void Update(int64_t now) = 0;
    virtual bool IsUsingTouch(int device) const = 0;
    virtual bool IsUsingTouchUID(int uid) const = 0;
    virtual int NumUsedTouches() const = 0;

    int32_t id = g_GestureID++;
    int32_t kind = KIND_UNKNOWN;
    std::vector<int32_t> instances;
    int32_t state = 0;
    int64_t startTime = 0;
    // HandleGestures sets this after Update returns, so during Update it still holds the time of
    // the previous pass, or the creation time on the first one.
    int64_t lastUpdateTime = 0;
};

class CSingleFingerGesture : public CGesture {
public:
    bool IsUsingTouch(int d) const override { return d == device; }
    // Answers false because these gestures know only their device. PairTaken therefore ignores
    // them, and a pinch or rotation can start while a drag runs on one of its fingers.
    bool IsUsingTouchUID(int) const override { return false; }
    int NumUsedTouches() const override { return 1; }

    void CommonUpdate(int64_t) {
        // A lifted finger leaves everything as it was: the current and previous positions then
        // still describe the last movement made while held, which the release handling reads.
        if (!Held(device)) return;
        prevX = curX;
        prevY = curY;
        curX = g_MousePosX[device];
        curY = g_MousePosY[device];
        moveX = curX - prevX;
        moveY = curY - prevY;
        // The view is picked at the first position that lies in one and then kept, so a finger
        // sliding into another view goes on being converted through the first.
        if (view < 0) view = GR_Window_Views_Get_ID(curX, curY);
    }

    // The single-finger map of the point (x, y) and the previous point (px, py).
    int GenerateMap(int x, int y, int px, int py, int64_t) const {
        // The room and GUI differences are taken between converted points, not by converting the
        // raw difference, so scaling and offsets of the view are accounted for.
        float rx, ry, rpx, rpy, gx, gy, gpx, gpy, sx, sy, gsx, gsy;
        RoomOf(view, x, y, &rx, &ry);
        RoomOf(view, px, py, &rpx, &rpy);
        RoomOf(view, startX, startY, &sx, &sy);
        GuiOf(x, y, &gx, &gy);
        GuiOf(px, py, &gpx, &gpy);
        GuiOf(startX, startY, &gsx, &gsy);
        MapBuilder m;
        m.Add("gesture", id)
            .Add("touch", device)
            .Add("posX", rx)
            .Add("posY", ry)
            .Add("rawposX", x)
            .Add("rawposY", y)
            .Add("guiposX", gx)
            .Add("guiposY", gy)
            .Add("diffX", rx - rpx)
            .Add("diffY", ry - rpy)
            .Add("rawdiffX", x - px)
            .Add("rawdiffY", y - py)
            .Add("guidiffX", gx - gpx)
            .Add("guidiffY", gy - gpy)
            .Add("rawstartposX", startX)
            .Add("rawstartposY", startY)
            .Add("guistartposX", gsx)
            .Add("guistartposY", gsy)
            .Add("viewstartposX", sx)
            .Add("viewstartposY", sy);
        return m.index;
    }

    // Compares the movement between the last two updates, not the distance from the start point.
    // With the default setting at 96 DPI, a step of 9 pixels stays below the limit and one of 10
    // exceeds it.
    bool MovedTooFar() const { return InchLength(float(moveX), float(moveY)) > g_GestureDragTriggerDistance; }

    // Queues event n at the current position with its own targets.
    void QueueAt(int number, int map, int x, int y) {
        GetInstanceListWithEventType(EVENT_GESTURE, number, x, y, instances, false);
        QueueEvent(number, map, instances);
    }

    // The previous position is not set here; CommonUpdate fills it from the current one on the
    // first update with the finger held.
    void Init(int dev, int cx, int cy, int sx, int sy, int64_t now) {
        device = dev;
        curX = cx;
        curY = cy;
        startX = sx;
        startY = sy;
        startTime = lastUpdateTime = now;
    }

    int32_t device = -1;
    int32_t view = -1;
    int32_t curX = 0, curY = 0, prevX = 0, prevY = 0, startX = 0, startY = 0;
    int32_t moveX = 0, moveY = 0;
    int32_t tapCount = 0;
};

// Safe to call from within another gesture's Update: growing the vector moves only the owning
// pointers, and the gesture that is running stays where it is in memory.
template <typename G>
G* Append(int device, int cx, int cy, int sx, int sy, int64_t now) {
    auto g = std::make_unique<G>();
    g->Init(device, cx, cy, sx, sy, now);
    G* raw = g.get();
    g_Gestures.push_back(std::move(g));
    return raw;
}

class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag() { kind = KIND_DRAG; }
    void Update(int64_t now) override {
        CommonUpdate(now);
        if (state == 0) {
            // The targets are found once, at the start point, and serve the whole drag, so an
            // instance goes on receiving events after the finger has left it. They are the union
            // over four event numbers: an instance that handles only Drag End must be listed too.
            // Deliver leaves out those without the event at hand.
            GetInstanceListWithEventType(EVENT_GESTURE, GESTURE_DRAG_START, startX, startY, instances, false);
            for (int n : {GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK})
                GetInstanceListWithEventType(EVENT_GESTURE, n, startX, startY, instances, true);
            // The start point serves as both current and previous point, so the differences in
            // this map are 0.
            QueueEvent(GESTURE_DRAG_START, GenerateMap(startX, startY, startX, startY, now), instances);
            state = 1;
            return;
        }
        if (Held(device)) {
            if (curX != prevX || curY != prevY)
                QueueEvent(GESTURE_DRAGGING, GenerateMap(curX, curY, prevX, prevY, now), instances);
            return;
        }
        // The finger has lifted. The last held movement is divided by the time since the previous
        // pass: 8 pixels over 16000 microseconds is about 500 pixels per second, or about 5.2
        // inches per second at 96 DPI, which is above 2 and so a flick.
        const double dt = double(now - lastUpdateTime) / 1000000.0;
        double vx = 0, vy = 0;
        if (dt != 0) {
            vx = std::trunc(double(curX - prevX) / dt) / DpiX();
            vy = std::trunc(double(curY - prevY) / dt) / DpiY();
        }
        const bool flick = std::hypot(vx, vy) > g_GestureFlickTriggerSpeed;
        const int map = GenerateMap(curX, curY, prevX, prevY, now);
        // Drag End is queued first and tells its handler whether a flick follows.
        AddToDsMap(map, "isflick", flick ? 1.0 : 0.0);
        QueueEvent(GESTURE_DRAG_END, map, instances);
        if (flick) {
            // A flick goes to the drag's targets and also to instances under the release point;
            // the drag's own list is copied rather than changed.
            std::vector<int32_t> targets = instances;
            GetInstanceListWithEventType(EVENT_GESTURE, GESTURE_FLICK, curX, curY, targets, true);
            QueueEvent(GESTURE_FLICK, GenerateMap(curX, curY, prevX, prevY, now), targets);
        }
        state = -1;
    }
};

// Created when a second press lands near the first tap. Releasing it in time gives the double tap;
// holding it too long or moving it too fast gives that up.
class CGestureDoubleTap : public CSingleFingerGesture {
public:
    CGestureDoubleTap() { kind = KIND_DOUBLE_TAP; }
    void Update(int64_t now) override {
        CommonUpdate(now);
        if (!Held(device)) {
            QueueAt(GESTURE_DOUBLE_TAP, GenerateMap(curX, curY, prevX, prevY, now), curX, curY);
            state = -1;
            return;
        }
        if (now - startTime <= g_GestureDragTriggerTime && !MovedTooFar()) return;
        // It becomes a drag; in tap-count mode the tap gesture makes the drag.
        if (!g_GestureUseTapCount) {
            // The first tap was held back while a double tap was possible. Now that the second
            // press is a drag, that tap is reported here with count 1.
            Append<CGestureDrag>(device, startX, startY, startX, startY, now);
            const int map = GenerateMap(startX, startY, prevX, prevY, now);
            AddToDsMap(map, "tapcount", 1);
            QueueAt(GESTURE_TAP, map, startX, startY);
        }
        state = -1;
    }
};

// Takes over when an unknown gesture's finger lifts, and watches for further presses near the same
// place. Its two modes differ in when the tap is reported.
class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap() { kind = KIND_TAP; }

    void Update(int64_t now) override {
        CommonUpdate(now);
        if (g_GestureUseTapCount)
            UpdateCounting(now);
        else
            UpdatePlain(now);
    }

private:
    bool CloseToStart() const {
        return InchLength(float(curX - startX), float(curY - startY)) < g_GestureDoubleTapTriggerDistance;
    }
    void QueueTap(int count, int64_t now) {
        const int map = GenerateMap(curX, curY, prevX, prevY, now);
        AddToDsMap(map, "tapcount", count);
        QueueAt(GESTURE_TAP, map, curX, curY);
    }
    // State 0 reports the first tap, state 1 waits for another press and state 2 waits for that
    // press to lift. A quick triple tap runs 0, 1, 2, 1, 2, 1 and queues taps with counts 1, 2 and
    // 3. It ends when no press follows in time or a press lands elsewhere or turns into a drag.
    void UpdateCounting(int64_t now) {
        switch (state) {
            case 0:
                tapCount = 1;
                QueueTap(1, now);
                startTime = now;
                state = 1;
                break;
            case 1:
                // Timed from the latest tap, as startTime is set again at each one. With the
                // default, a wait of exactly 100000 microseconds still counts and anything longer
                // ends the series.
                if (now - startTime > g_GestureDoubleTapTriggerTime) {
                    state = -1;
                } else if (Held(device)) {
                    if (CloseToStart()) {
                        startTime = now;
                        state = 2;
                        // Only the second press of a series starts a double tap; a third or later
                        // one just raises the count. Both gestures then follow the same finger
                        // side by side.
                        if (tapCount == 1) Append<CGestureDoubleTap>(device, curX, curY, curX, curY, now);
                    } else {
                        // The press is too far away to continue the series. Once this gesture is
                        // erased the finger is unclaimed, so the same pass gives it a fresh
                        // unknown gesture.
                        state = -1;
                    }
                }
                break;
            case 2:
                if (Held(device)) {
                    // The same test as in CGestureDoubleTap, which in this mode ends without
                    // making a drag, so the finger gets a single drag from here.
                    if (now - startTime > g_GestureDragTriggerTime || MovedTooFar()) {
                        Append<CGestureDrag>(device, startX, startY, startX, startY, now);
                        state = -1;
                    }
                } else {
                    ++tapCount;
                    QueueTap(tapCount, now);
                    startTime = now;
                    state = 1;
                }
                break;
            default:
                break;
        }
    }
    // Waits before reporting. No press within the time gives one tap; a press nearby hands over to
    // a double-tap gesture without reporting anything yet; a press elsewhere reports the tap at
    // once.
    void UpdatePlain(int64_t now) {
        if (now - startTime > g_GestureDoubleTapTriggerTime) {
            QueueTap(1, now);
            state = -1;
        } else if (Held(device)) {
            if (CloseToStart())
                Append<CGestureDoubleTap>(device, curX, curY, curX, curY, now);
            else
                QueueTap(1, now);
            state = -1;
        }
    }
};

// The first gesture of every newly held finger. Lifting early makes it a tap; holding for longer
// than the drag time or a large enough movement makes it a drag from the original press point.
class CGestureUnknown : public CSingleFingerGesture {
public:
    void Update(int64_t now) override {
        CommonUpdate(now);
        if (!Held(device)) {
            Append<CGestureTap>(device, curX, curY, startX, startY, now);
            state = -1;
        } else if (now - startTime > g_GestureDragTriggerTime || MovedTooFar()) {
            Append<CGestureDrag>(device, startX, startY, startX, startY, now);
            state = -1;
        }
    }
};

// A touch's newest raw and inch position, and whether it moved since the
// record before; a missing touch counts as released at (0, 0), device -1.
struct TouchNow {
    bool present = false;
    bool released = true;
    int device = -1;
    int x = 0, y = 0;
    float xInch = 0, yInch = 0;
    bool moved = false;
};

TouchNow Look(int uid) {
    TouchNow t;
    const CTouchAction* a = TouchByUid(uid);
    if (!a) return t;
    t.present = true;
    t.released = a->released;
    t.device = a->device;
    if (a->Empty()) return t;
    const int n = a->Newest();
    const TouchRecord& r = a->history[n];
    t.x = r.x;
    t.y = r.y;
    t.xInch = r.xInch;
    t.yInch = r.yInch;
    const int p = a->Before(n);
    // A touch with a single record has nothing to compare with and counts as not moved.
    if (p >= 0) t.moved = a->history[p].x != r.x || a->history[p].y != r.y;
    return t;
}

// Holds its touches by uid, so a finger that lifts and presses again is not taken for the old one.
// The device is found through the live touch, which also stops a finger in a pair from getting a
// new single-finger gesture.
class CTwoTouchGesture : public CGesture {
public:
    bool IsUsingTouch(int device) const override {
        for (int uid : {uid1, uid2})
            if (const CTouchAction* t = TouchByUid(uid); t && t->device == device) return true;
        return false;
    }
    bool IsUsingTouchUID(int uid) const override { return uid == uid1 || uid == uid2; }
    int NumUsedTouches() const override { return 2; }

    // The positions of both touches and the centre point of the map.
    int BaseMap(const TouchNow& a, const TouchNow& b, const char* centreKey, float cx, float cy) const {
        char key[32];
        MapBuilder m;
        m.Add("gesture", id).Add("touch1", a.device).Add("touch2", b.device);
        int n = 1;
        for (const TouchNow* t : {&a, &b}) {
            float rx, ry, gx, gy;
            RoomOf(view, t->x, t->y, &rx, &ry);
            GuiOf(t->x, t->y, &gx, &gy);
            const std::pair<const char*, double> entries[] = {{"posX", rx},      {"posY", ry},    {"rawposX", t->x},
                                                              {"rawposY", t->y}, {"guiposX", gx}, {"guiposY", gy}};
            for (const auto& [name, value] : entries) {
                std::snprintf(key, sizeof key, "%s%d", name, n);
                m.Add(key, value);
            }
            ++n;
        }
        // The view conversion takes whole pixels, so the centre is cut to integers for it; the raw
        // and GUI entries keep the half pixel a midpoint can have.
        const int icx = int(cx), icy = int(cy);
        float rx, ry, gx, gy;
        RoomOf(view, icx, icy, &rx, &ry);
        GuiOf(cx, cy, &gx, &gy);
        const std::pair<const char*, double> centre[] = {{"%sX", rx},    {"%sY", ry},    {"raw%sX", cx},
                                                         {"raw%sY", cy}, {"gui%sX", gx}, {"gui%sY", gy}};
        for (const auto& [format, value] : centre) {
            char name[32];
            std::snprintf(name, sizeof name, format, centreKey);
            m.Add(name, value);
        }
        return m.index;
    }

    int32_t uid1 = -1, uid2 = -1;
    int32_t view = -1;
};

// Reports the changing distance between two touches as scales: relative to the last measured
// distance, and absolute to the distance at the start. From 2 inches at the start, going from 3 to
// 4 gives a relative scale of about 1.33 and an absolute one of 2.
class CGesturePinch : public CTwoTouchGesture {
public:
    CGesturePinch() { kind = KIND_PINCH; }
    void Update(int64_t) override {
        const TouchNow a = Look(uid1), b = Look(uid2);
        if (state == 0) {
            midX = (float(a.x) + float(b.x)) * 0.5f;
            midY = (float(a.y) + float(b.y)) * 0.5f;
            // As with a drag, the targets are fixed on the first update, here as the union over
            // the four pinch events at the midpoint.
            GetInstanceListWithEventType(EVENT_GESTURE, GESTURE_PINCH_IN, int(midX), int(midY), instances, false);
            for (int n : {GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END})
                GetInstanceListWithEventType(EVENT_GESTURE, n, int(midX), int(midY), instances, true);
            startDistance = previousDistance = std::hypot(b.xInch - a.xInch, b.yInch - a.yInch);
            view = GR_Window_Views_Get_ID(int(midX), int(midY));
            QueueEvent(GESTURE_PINCH_START, Map(a, b, 1, 1), instances);
            state = 1;
            return;
        }
        // Tested before movement, so a pair with a lifted finger ends even if neither touch moved.
        // The scales in the end event are both 1.
        if (a.released || b.released) {
            QueueEvent(GESTURE_PINCH_END, Map(a, b, 1, 1), instances);
            state = -1;
            return;
        }
        if (!a.moved && !b.moved) return;
        const float d = std::hypot(b.xInch - a.xInch, b.yInch - a.yInch);
        const float absolute = startDistance != 0 ? d / startDistance : 1.0f;
        if (!(previousDistance > 0)) return;
        const float relative = d / previousDistance;
        previousDistance = d;
        // An unchanged distance, as when both fingers slide in parallel, gives exactly 1 and
        // queues nothing.
        if (relative > 1)
            QueueEvent(GESTURE_PINCH_OUT, Map(a, b, relative, absolute), instances);
        else if (relative < 1)
            QueueEvent(GESTURE_PINCH_IN, Map(a, b, relative, absolute), instances);
    }

    float midX = 0, midY = 0;
    float startDistance = 0, previousDistance = 0;

private:
    int Map(const TouchNow& a, const TouchNow& b, double relative, double absolute) const {
        const int map = BaseMap(a, b, "midpoint", midX, midY);
        AddToDsMap(map, "relativescale", relative);
        AddToDsMap(map, "absolutescale", absolute);
        return map;
    }
};

// Follows the angle of the line from the first touch to the second and adds up its changes. Angles
// are kept in radians and converted to degrees for the map. With y growing downwards, a positive
// change is counter-clockwise.
class CGestureRotate : public CTwoTouchGesture {
public:
    CGestureRotate() { kind = KIND_ROTATE; }
    void Update(int64_t) override {
        const TouchNow a = Look(uid1), b = Look(uid2);
        const double vx = double(b.xInch) - a.xInch, vy = double(b.yInch) - a.yInch;
        const bool hasDirection = std::hypot(vx, vy) > 0;
        if (state == 0) {
            pivotX = (float(a.x) + float(b.x)) * 0.5f;
            pivotY = (float(a.y) + float(b.y)) * 0.5f;
            GetInstanceListWithEventType(EVENT_GESTURE, GESTURE_ROTATING, int(pivotX), int(pivotY), instances, false);
            for (int n : {GESTURE_ROTATE_START, GESTURE_ROTATE_END})
                GetInstanceListWithEventType(EVENT_GESTURE, n, int(pivotX), int(pivotY), instances, true);
            if (hasDirection) lastAngle = float(Theta(vx, vy));
            view = GR_Window_Views_Get_ID(int(pivotX), int(pivotY));
            QueueEvent(GESTURE_ROTATE_START, Map(a, b, 0, 0), instances);
            state = 1;
            return;
        }
        if (a.released || b.released) {
            QueueEvent(GESTURE_ROTATE_END, Map(a, b, 0, Degrees(accumulated)), instances);
            state = -1;
            return;
        }
        // Touches at the same point have no direction, and Theta must not be given a zero vector.
        // The last angle is kept until they part again.
        if (!hasDirection) return;
        const float theta = float(Theta(vx, vy));
        if (theta == lastAngle) return;
        // Wrapping makes crossing the 0 mark a small step rather than nearly a full turn. The sum
        // itself is not wrapped, so turning on past a full circle gives more than 360 degrees.
        const float change = float(Wrap(double(theta) - lastAngle));
        accumulated += change;
        lastAngle = theta;
        QueueEvent(GESTURE_ROTATING, Map(a, b, Degrees(change), Degrees(accumulated)), instances);
    }

    float pivotX = 0, pivotY = 0;
    float lastAngle = 0, accumulated = 0;

private:
    static double Degrees(float radians) { return double(radians) * 180.0 / kPi; }
    int Map(const TouchNow& a, const TouchNow& b, double relative, double absolute) const {
        const int map = BaseMap(a, b, "pivot", pivotX, pivotY);
        AddToDsMap(map, "relativeangle", relative);
        AddToDsMap(map, "absoluteangle", absolute);
        return map;
    }
};

// ---- the step ---------------------------------------------------------------------

void UpdateTouches(int64_t now) {
    for (size_t i = 0; i < g_TouchActions.size();) {
        CTouchAction& t = *g_TouchActions[i];
        // A released touch stays for the rest of the pass that marked it, so two-touch gestures
        // can report its last position in their end event. It is erased here on the following
        // pass.
        if (t.released) {
            g_TouchActions.erase(g_TouchActions.begin() + long(i));
            continue;
        }
        if (Held(t.device)) {
            t.AddRecord(now, g_MousePosX[t.device], g_MousePosY[t.device]);
        } else {
            t.released = true;
            t.releaseTime = now;
        }
        ++i;
    }
    // Runs after the erasing above, so a device pressed again gets a new touch with a new uid.
    for (int d = 0; d < IO_DEVICE_COUNT; ++d) {
        if (!Held(d)) continue;
        const bool known =
            std::any_of(g_TouchActions.begin(), g_TouchActions.end(), [d](const auto& t) { return t->device == d; });
        if (known) continue;
        auto t = std::make_unique<CTouchAction>();
        t->device = d;
        t->uid = g_TouchUID++;
        t->AddRecord(now, g_MousePosX[d], g_MousePosY[d]);
        t->start = t->history[t->Newest()];
        g_TouchActions.push_back(std::move(t));
    }
}

void StartSingleFingerGestures(int64_t now) {
    for (int d = 0; d < IO_DEVICE_COUNT; ++d) {
        if (!Held(d)) continue;
        // A finger already followed by any gesture, single or paired, gets no second one. Ended
        // gestures must have been erased before this test.
        const bool used =
            std::any_of(g_Gestures.begin(), g_Gestures.end(), [d](const auto& g) { return g->IsUsingTouch(d); });
        if (used) continue;
        auto g = std::make_unique<CGestureUnknown>();
        g->Init(d, g_MousePosX[d], g_MousePosY[d], g_MousePosX[d], g_MousePosY[d], now);
        g_Gestures.push_back(std::move(g));
    }
}

// Whether a new two-touch gesture of `kind` on the pair is ruled out.
bool PairTaken(int kind, int uidA, int uidB) {
    for (const auto& g : g_Gestures) {
        const bool usesA = g->IsUsingTouchUID(uidA), usesB = g->IsUsingTouchUID(uidB);
        if (g->kind == kind && usesA && usesB) return true;
        // A touch may not be shared between two different pairs: with a pinch on touches 1 and 2,
        // the pair 2 and 3 is refused. A rotation on 1 and 2 is still allowed, since it uses the
        // same two.
        if (g->NumUsedTouches() == 2 && usesA != usesB) return true;
    }
    return false;
}

// The straight distance from touch-down to the newest record, in inches, whatever path the finger
// took.
void Displacement(const CTouchAction& t, float* dx, float* dy) {
    *dx = *dy = 0;
    if (t.Empty()) return;
    const TouchRecord& r = t.history[t.Newest()];
    *dx = r.xInch - t.start.xInch;
    *dy = r.yInch - t.start.yInch;
}

// A pinch needs at least one finger to have travelled the trigger distance, and the movement must
// run along the line between the fingers, towards or away from each other.
bool PinchBetween(const CTouchAction& a, const CTouchAction& b) {
    float dax, day, dbx, dby;
    Displacement(a, &dax, &day);
    Displacement(b, &dbx, &dby);
    const float la = std::hypot(dax, day), lb = std::hypot(dbx, dby);
    if (!(la > g_GesturePinchTriggerDistance || lb > g_GesturePinchTriggerDistance)) return false;
    float nx = 0, ny = 0;
    if (!a.Empty() && !b.Empty()) {
        const TouchRecord &ra = a.history[a.Newest()], &rb = b.history[b.Newest()];
        nx = rb.xInch - ra.xInch;
        ny = rb.yInch - ra.yInch;
        const float ln = std::hypot(nx, ny);
        if (ln > 0) {
            nx /= ln;
            ny /= ln;
        } else {
            nx = ny = 0;
        }
    }
    const float uax = la > 0 ? dax / la : 0, uay = la > 0 ? day / la : 0;
    const float ubx = lb > 0 ? dbx / lb : 0, uby = lb > 0 ? dby / lb : 0;
    // Cosines of the angle between each finger's movement and the direction to the other finger: 1
    // is straight towards it, -1 straight away. The second is negated because n points from a to
    // b.
    const float sA = nx * uax + ny * uay, sB = -(nx * ubx + ny * uby);
    const float toRad = float(kPi / 180.0);
    // Angle limits become cosine limits, where a smaller angle means a larger cosine. At 45
    // degrees the limit is about 0.707.
    const float cT = std::cos(g_GesturePinchPointAngleTowardsThreshold * toRad);
    const float cA = std::cos(g_GesturePinchPointAngleAwayThreshold * toRad);
    const float cV = std::cos(g_GesturePinchVelAngleAwayThreshold * toRad);
    // A finger that has moved less than a thousandth of an inch counts as resting, and its
    // direction means nothing, so the other finger decides alone.
    if (lb < 0.001f) return sA > cT || sA < -cA;
    if (la < 0.001f) return sB > cT || sB < -cA;
    // When both move, they must move against each other. Fingers moving right together have a
    // product of 1 and are refused; with a moving right and b, to its right, moving left, the
    // product is -1 and both towards cosines are 1, so a pinch starts.
    if (!(uax * ubx + uay * uby < -cV)) return false;
    return sA > cT || sA < -cA || sB > cT || sB < -cA;
}

// Walks both touch histories back from their newest records and adds up how far the line between
// the fingers turned. It answers true only if the walk got past the start of the time window and
// the turn exceeds the trigger angle.
bool RotationBetween(const CTouchAction& a, const CTouchAction& b, int64_t now) {
    if (a.Empty() || b.Empty()) return false;
    const int64_t windowStart = now - g_GestureRotateTriggerTime;
    int ia = a.Newest(), ib = b.Newest();
    double total = 0, previousTheta = 0;
    bool haveTheta = false;
    int64_t lastA = 0, lastB = 0;
    for (;;) {
        const TouchRecord &ra = a.history[ia], &rb = b.history[ib];
        // The pair that ends the walk counts as examined: a walk that got past
        // the window start saw the whole window.
        lastA = ra.time;
        lastB = rb.time;
        if (ra.time < windowStart && rb.time < windowStart) break;
        const double vx = double(rb.xInch) - ra.xInch, vy = double(rb.yInch) - ra.yInch;
        if (std::hypot(vx, vy) > 0) {
            const double theta = Theta(vx, vy);
            if (haveTheta) {
                const double next = total + Wrap(theta - previousTheta);
                // Walking further back has taken the sum through zero to the other side, so the
                // fingers did not turn steadily one way. The walk stops, normally still inside the
                // window, and the test after the loop then refuses it.
                if ((total > 0 && next < 0) || (total < 0 && next > 0)) break;
                total = next;
            }
            haveTheta = true;
            previousTheta = theta;
        }
        // The newer of the two records steps back, or both when their times are equal, which keeps
        // the compared positions close in time when the touches began at different moments.
        const int pa = ra.time >= rb.time ? a.Before(ia) : ia;
        const int pb = rb.time >= ra.time ? b.Before(ib) : ib;
        if (pa < 0 || pb < 0) break;
        ia = pa;
        ib = pb;
    }
    // Both touches must have been followed for long enough. With now at 1000000 the window starts
    // at 840000; fingers that landed at 900000 run out of records there and are refused. The sum
    // runs backwards in time, so its sign is reversed and only its size is used.
    if (std::min(lastA, lastB) >= windowStart) return false;
    return std::fabs(total) > double(g_GestureRotateTriggerAngle) * kPi / 180.0;
}

template <typename G>
void StartPairs(int kind, bool (*test)(const CTouchAction&, const CTouchAction&, int64_t), int64_t now) {
    // Each unordered pair is looked at once. A gesture added here is seen by PairTaken for the
    // pairs that follow, so of three fingers meeting the test only the first matching pair gets
    // one.
    for (size_t i = 0; i < g_TouchActions.size(); ++i) {
        for (size_t j = i + 1; j < g_TouchActions.size(); ++j) {
            const CTouchAction &a = *g_TouchActions[i], &b = *g_TouchActions[j];
            if (a.released || b.released || PairTaken(kind, a.uid, b.uid) || !test(a, b, now)) continue;
            auto g = std::make_unique<G>();
            g->uid1 = a.uid;
            g->uid2 = b.uid;
            g->startTime = g->lastUpdateTime = now;
            g_Gestures.push_back(std::move(g));
        }
    }
}

// Runs each queued event first on its hit-tested targets and then, under the number raised by
// GESTURE_GLOBAL_OFFSET, on the instances of the objects listed for that number, without a hit
// test.
void Deliver() {
    for (size_t e = 0; e < g_Gesture_Events.size(); ++e) {
        // A copy: a script may not change the queue, but the event is read whole first.
        const int number = g_Gesture_Events[e].number;
        const std::vector<int32_t> targets = g_Gesture_Events[e].targets;
        SetEventData(g_Gesture_Events[e].map);
        // Drawn anew for each event, so an instance created by one event's handler can take part
        // in the next event's global dispatch.
        const int64_t stamp = CInstance::ms_CurrentCreateCounter++;
        for (int32_t id : targets) {
            // Looked up by id at the last moment, because a handler of an earlier event may have
            // destroyed the instance since it was targeted.
            CInstance* inst = CInstance::Find(id);
            if (!Eligible(inst, stamp) || !inst->m_pObject ||
                !inst->m_pObject->HasEventRecursive(EVENT_GESTURE, number))
                continue;
            Perform_Event(inst, inst, EVENT_GESTURE, number);
        }
        const int global = number + GESTURE_GLOBAL_OFFSET;
        for (int k = 0; k < obj_numb_event[EVENT_GESTURE][global]; ++k) {
            CObjectKT* obj = Object_Data(obj_has_event[EVENT_GESTURE][global].m_pObjects[k]);
            if (!obj) continue;
            for (SInstanceListNode* node = obj->m_OwnInstances.m_pFirst; node;) {
                // Read before the event runs, since the handler may take the instance out of this
                // list.
                SInstanceListNode* next = node->m_pNext;
                if (Eligible(node->m_pInstance, stamp))
                    Perform_Event(node->m_pInstance, node->m_pInstance, EVENT_GESTURE, global);
                node = next;
            }
        }
        // Only the published index is cleared; the map itself lives until DestroyEvents.
        SetEventData(-1);
    }
}

int g_countUsesGestures = -1;
constexpr int kGestureTypes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76};

bool RotationTest(const CTouchAction& a, const CTouchAction& b, int64_t now) { return RotationBetween(a, b, now); }
bool PinchTest(const CTouchAction& a, const CTouchAction& b, int64_t) { return PinchBetween(a, b); }

}  // namespace

// The pointer is kept and written on every delivery, so it must stay valid until it is replaced;
// null turns the copy off.
void Gestures_SetEventDataSlot(int* slot) { g_eventDataSlot = slot; }

// Passing null for an axis returns it to the platform's own DPI reading.
void Gestures_SetDpiSource(float (*dpiX)(), float (*dpiY)()) {
    g_dpiX = dpiX;
    g_dpiY = dpiY;
}

bool UsesGestures() {
    // Counted once and then remembered, with -1 meaning not counted yet. Objects that gain gesture
    // events later go unnoticed until CleanGestures resets the count. The set keeps an object with
    // several gesture events from counting more than once.
    if (g_countUsesGestures < 0) {
        std::set<int> objects;
        for (int n : kGestureTypes)
            for (int k = 0; k < obj_numb_event[EVENT_GESTURE][n]; ++k)
                objects.insert(obj_has_event[EVENT_GESTURE][n].m_pObjects[k]);
        g_countUsesGestures = int(objects.size());
    }
    return g_countUsesGestures > 0;
}

// Collects the ids of instances of the listed objects whose shape holds the point. Without append
// the list is emptied first, even when the event number is out of range.
void GetInstanceListWithEventType(int type, int number, int rawX, int rawY, std::vector<int32_t>& ids, bool append) {
    if (!append) ids.clear();
    if (type < 0 || type > MAX_EVENT_TYPE || number < 0 || number >= 256) return;
    float roomX, roomY;
    RoomOf(-1, rawX, rawY, &roomX, &roomY);
    const int64_t stamp = CInstance::ms_CurrentCreateCounter++;
    for (int k = 0; k < obj_numb_event[type][number]; ++k) {
        CObjectKT* obj = Object_Data(obj_has_event[type][number].m_pObjects[k]);
        if (!obj) continue;
        for (SInstanceListNode* node = obj->m_OwnInstances.m_pFirst; node; node = node->m_pNext) {
            CInstance* inst = node->m_pInstance;
            if (!Eligible(inst, stamp)) continue;
            // Each instance is tested in its own space: GUI instances against the GUI point,
            // view-space ones against the room point converted for the view, others against the
            // room point.
            float x = roomX, y = roomY;
            if (inst->m_InstFlags & INSTANCE_UI_GUI) {
                GuiOf(rawX, rawY, &x, &y);
            } else if (inst->m_InstFlags & INSTANCE_UI_VIEW) {
                GetViewDimensions(x, y);
            }
            if (!inst->Collision_Point(x, y, true)) continue;
            // Keeps unions free of duplicates, so an instance with several of a gesture's events
            // is not given the same event twice.
            if (append && std::find(ids.begin(), ids.end(), inst->i_id) != ids.end()) continue;
            ids.push_back(inst->i_id);
        }
    }
}

void HandleGestures() {
    if (!UsesGestures()) return;
    // The previous pass's events and maps are dropped only now, so Gestures_QueuedEvents can still
    // show them between passes.
    DestroyEvents();
    const int64_t now = Timing_Time();
    UpdateTouches(now);
    // Gestures appended by an update are updated later in the same pass.
    for (size_t i = 0; i < g_Gestures.size(); ++i) {
        // Taken as a plain pointer because Update may append to the vector, which can move its
        // elements and would break a reference to the owning pointer.
        CGesture* g = g_Gestures[i].get();
        g->Update(now);
        g->lastUpdateTime = now;
    }
    Deliver();
    // Ended gestures go before new ones are sought; otherwise they would still claim their finger.
    // The queue holds ids and maps rather than gestures, so nothing in it depends on them.
    std::erase_if(g_Gestures, [](const auto& g) { return g->state == -1; });
    StartSingleFingerGestures(now);
    // Pairs come last and get their first Update in the next pass, so their start event arrives
    // one pass after detection. A pinch and a rotation can both begin here on the same two
    // fingers.
    StartPairs<CGesturePinch>(KIND_PINCH, PinchTest, now);
    StartPairs<CGestureRotate>(KIND_ROTATE, RotationTest, now);
}

// Drops gestures without queuing their end events. The trigger settings, the DPI sources and the
// counters for new ids are left alone.
void CleanGestures() {
    g_Gestures.clear();
    DestroyEvents();
    g_TouchActions.clear();
    g_countUsesGestures = -1;
    SetEventData(-1);
}

// The list is a copy, but its map indices belong to the queue and hold only until the next pass
// that handles gestures or until CleanGestures.
std::vector<GestureEventView> Gestures_QueuedEvents() {
    std::vector<GestureEventView> out;
    for (const CGestureEvent& e : g_Gesture_Events) out.push_back({e.number, e.map, e.targets});
    return out;
}

int Gestures_TouchCount() { return int(g_TouchActions.size()); }
int Gestures_GestureCount() { return int(g_Gestures.size()); }
