// The per-frame event loops.
#include "runtime/run/loop/EventLoops.h"

#include <algorithm>
#include <cmath>

#include "runtime/collision/CollisionEvents.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/effects/Effects.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/ScreenToGui.h"
#include "runtime/layers/ViewMouse.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/platform/input/Input.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "runtime/run/loop/Gestures.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/run/time/TimeSource.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceMessages.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceAnimation.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/Room.h"

namespace {

// The mouse of the running pass: room and window coordinates.
float g_roomMouseX = 0, g_roomMouseY = 0;
float g_windowMouseX = 0, g_windowMouseY = 0;

bool Listed(int type, int number) { return type >= 0 && type <= MAX_EVENT_TYPE && number >= 0 && number < 256; }

// The dispatch loop with a per-instance condition; `run` decides whether the
// event runs on an instance that passed the flag and counter tests.
template <typename Pred>
void DispatchLoop(int type, int number, Pred run) {
    if (!Listed(type, number)) return;
    const int64_t c = CInstance::ms_CurrentCreateCounter++;
    // The list's length is read again after each object.
    for (int k = 0; k < obj_numb_event[type][number]; ++k) {
        CObjectKT* obj = Object_Data(obj_has_event[type][number].m_pObjects[k]);
        if (!obj) continue;
        for (SInstanceListNode* node = obj->m_OwnInstances.m_pFirst; node;) {
            SInstanceListNode* next = node->m_pNext;
            CInstance* inst = node->m_pInstance;
            if (inst && (inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0 && inst->i_createcounter <= c && run(inst))
                Perform_Event(inst, inst, type, number);
            node = next;
        }
    }
}

bool HasShape(const CInstance* inst) { return inst->i_spriteindex >= 0 || inst->i_maskindex >= 0; }

// Whether the instance's collision shape holds the mouse point, tested precisely.
bool MouseOver(CInstance* inst) {
    float x, y;
    EventLoops_MousePoint(inst, x, y);
    return inst->Collision_Point(x, y, true);
}

// What the animation phase saw, for the later phases of the same step.
bool g_anyTimeLine = false;
bool g_anyPath = false;
// The movement phase stepped the room's physics world, which reports the collisions.
bool g_physicsHandledCollisions = false;

void AnimationPhase() {
    g_anyTimeLine = false;
    g_anyPath = false;
    if (!Run_Room) return;
    // An Animation End handler may destroy or create instances: the next link
    // is taken before the instance animates.
    for (CInstance* inst = Run_Room->m_pFirstActive; inst;) {
        CInstance* next = inst->m_pNextActive;
        inst->i_xprevious = inst->i_x;
        inst->i_yprevious = inst->i_y;
        if (SPathAndTimeline* path = inst->i_pathdata) {
            path->path_positionprevious = path->path_position;
            if (path->path_index >= 0) g_anyPath = true;
        }
        if (inst->m_InstFlags & INSTANCE_TIMELINE_RUNNING) g_anyTimeLine = true;
        Instance_Animate(inst);
        inst = next;
    }
}

// The sequence instances' step methods run before the objects' events of
// the same step event.
void BeginStepPhase() {
    g_SequenceManager.PerformInstanceEvents(Run_Room, EVENT_STEP, 1);
    HandleStep(1);
}
void StepPhase() {
    // The room's effects step first, once per frame; then the sequences
    // advance and deliver their messages and moments.
    g_EffectsManager.StepEffectsForRoom(Run_Room);
    g_SequenceManager.UpdateInstancesForRoom(Run_Room);
    g_SequenceManager.PerformInstanceEvents(Run_Room, EVENT_STEP, 0);
    HandleStep(0);
}
void EndStepPhase() {
    g_SequenceManager.PerformInstanceEvents(Run_Room, EVENT_STEP, 2);
    HandleStep(2);
}
void MovementPhase() {
    // The sprite frame messages queued since the last step's delivery.
    ProcessSpriteMessageEvents();
    ResetSpriteMessageEvents();
    g_physicsHandledCollisions = HandleInstanceMovement(g_anyPath);
}
void CollisionPhase() {
    if (!g_physicsHandledCollisions) HandleCollision();
}
void TimeLinePhase() {
    // Only worth a walk when some instance runs a time line.
    if (g_anyTimeLine) HandleTimeLine();
}

}  // namespace

void HandleEventLoop(int type, int number) {
    DispatchLoop(type, number, [](CInstance*) { return true; });
}

// --- keyboard ---------------------------------------------------------------

void HandleKey(int key) { HandleEventLoop(EVENT_KEYBOARD, key); }
void HandleKeyPress(int key) { HandleEventLoop(EVENT_KEYPRESS, key); }
void HandleKeyRelease(int key) { HandleEventLoop(EVENT_KEYRELEASE, key); }

void HandleKeyboard() {
    // Keys typed into a debug overlay window are the overlay's.
    if (GraphicsPerf::IsKeyboardDebugOverlay()) return;
    int held = g_IO_AnyKeyDown ? 1 : (g_IO_AnyKeyPressed ? 1 : 0);
    int pressed = g_IO_AnyKeyPressed ? 1 : 0;
    int released = g_IO_AnyKeyReleased ? 1 : 0;
    // Codes 0 to 7 stand for "no key" and "any key" and are never keys of their own.
    for (int key = IO_AnyKeyState(8) ? 8 : IO_KEY_COUNT; key < IO_KEY_COUNT; ++key) {
        if (_IO_KeyDown[key] || _IO_KeyPressed[key] == 1) {
            HandleKey(key);
            held = 1;
        }
        if (_IO_KeyPressed[key] & 1) {
            HandleKeyPress(key);
            pressed = 1;
        }
        if (_IO_KeyReleased[key] == 1) {
            HandleKeyRelease(key);
            released = 1;
        }
    }
    HandleKey(held);
    HandleKeyPress(pressed);
    HandleKeyRelease(released);
}

// --- mouse ------------------------------------------------------------------

void GetViewDimensions(float& x, float& y) {
    const int mx = IO_Mouse_X(0), my = IO_Mouse_Y(0);
    int vx = mx, vy = my;
    // Relative to the top-left corner of the view under the mouse, when its camera exists.
    if (Run_Room && Run_Room->m_enableViews) {
        if (const CViewKT* view = GetViewForMouse(mx, my, &vx, &vy, true)) {
            if (const CCamera* camera = g_CM.GetCamera(view->cameraID)) {
                x -= camera->GetViewX();
                y -= camera->GetViewY();
                return;
            }
        }
    }
    vx = mx;
    vy = my;
    GR_Window_Views_Convert(mx, my, &vx, &vy, true);
    x = float(vx);
    y = float(vy);
}

void EventLoops_MousePoint(const CInstance* inst, float& x, float& y) {
    if (inst->m_InstFlags & INSTANCE_UI_GUI) {
        x = mouse_x_to_gui(g_windowMouseX, g_windowMouseY);
        y = mouse_y_to_gui(g_windowMouseX, g_windowMouseY);
    } else if (inst->m_InstFlags & INSTANCE_UI_VIEW) {
        x = g_roomMouseX;
        y = g_roomMouseY;
        GetViewDimensions(x, y);
    } else {
        x = g_roomMouseX;
        y = g_roomMouseY;
    }
}

void HandleButton(int number) { DispatchLoop(EVENT_MOUSE, number, MouseOver); }

void HandleMouseGlobal(int number) { HandleEventLoop(EVENT_MOUSE, number); }

void HandleEnter() {
    const int64_t c = CInstance::ms_CurrentCreateCounter++;
    // Evaluation: each instance once, even when its object has both events.
    for (int number : {10, 11}) {
        for (int k = 0; k < obj_numb_event[EVENT_MOUSE][number]; ++k) {
            CObjectKT* obj = Object_Data(obj_has_event[EVENT_MOUSE][number].m_pObjects[k]);
            if (!obj) continue;
            for (SInstanceListNode* node = obj->m_OwnInstances.m_pFirst; node; node = node->m_pNext) {
                CInstance* inst = node->m_pInstance;
                if (!inst || (inst->m_InstFlags & INSTANCE_SKIP_MASK) || inst->i_createcounter >= c) continue;
                inst->i_createcounter = c;
                const int p = MouseOver(inst) ? 1 : 2;
                inst->i_mouseover = int16_t(p + 4 * ((inst->i_mouseover & 3) ^ p));
            }
        }
    }
    DispatchLoop(EVENT_MOUSE, 10, [](CInstance* i) { return (i->i_mouseover & 0x5) == 0x5; });
    DispatchLoop(EVENT_MOUSE, 11, [](CInstance* i) { return (i->i_mouseover & 0xA) == 0xA; });
}

void HandleMouse() {
    if (!g_WindowVisible || GraphicsPerf::IsMouseOverDebugOverlay()) return;
    HandleGestures();
    // One reading for the whole pass: the room position through the views,
    // and the window position.
    g_roomMouseX = GR_Window_Views_Mouse_Get_X(0);
    g_roomMouseY = GR_Window_Views_Mouse_Get_Y(0);
    g_windowMouseX = float(GR_Window_Mouse_Get_X());
    g_windowMouseY = float(GR_Window_Mouse_Get_Y());
    static const int pressedEvents[3] = {4, 5, 6}, heldEvents[3] = {0, 1, 2}, releasedEvents[3] = {7, 8, 9};
    for (int b = 1; b <= 3; ++b) {
        if (IO_Button_Pressed(b, 0)) {
            HandleButton(pressedEvents[b - 1]);
            HandleMouseGlobal(53 + b - 1);
        }
    }
    bool any = false;
    for (int b = 1; b <= 3; ++b) {
        if (IO_Button_Down(b, 0) || IO_Button_Pressed(b, 0)) {
            any = true;
            HandleButton(heldEvents[b - 1]);
            HandleMouseGlobal(50 + b - 1);
        }
    }
    if (!any) HandleButton(3);
    for (int b = 1; b <= 3; ++b) {
        if (IO_Button_Released(b, 0)) {
            HandleButton(releasedEvents[b - 1]);
            HandleMouseGlobal(56 + b - 1);
        }
    }
    HandleEnter();
    if (IO_Wheel_Up(0)) HandleMouseGlobal(60);
    if (IO_Wheel_Down(0)) HandleMouseGlobal(61);
}

// --- alarms and steps -------------------------------------------------------

void HandleAlarm() {
    const int64_t c = CInstance::ms_CurrentCreateCounter++;
    for (int i = 0; i < 12; ++i) {
        for (int k = 0; k < obj_numb_event[EVENT_ALARM][i]; ++k) {
            CObjectKT* obj = Object_Data(obj_has_event[EVENT_ALARM][i].m_pObjects[k]);
            if (!obj) continue;
            for (SInstanceListNode* node = obj->m_OwnInstances.m_pFirst; node;) {
                SInstanceListNode* next = node->m_pNext;
                CInstance* inst = node->m_pInstance;
                if (inst && (inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0 && inst->i_createcounter <= c) {
                    if (inst->i_timer[i] >= 0) --inst->i_timer[i];
                    if (inst->i_timer[i] == 0) Perform_Event(inst, inst, EVENT_ALARM, i);
                }
                node = next;
            }
        }
    }
}

void HandleStep(int number) { HandleEventLoop(EVENT_STEP, number); }

// --- movement ---------------------------------------------------------------

namespace {

// Whether the movement step would leave the instance as it is: no friction or
// gravity to change a speed, no path to step along, and zero speeds that put
// it back on the position it has. Most of a resting room's instances are so,
// and each would otherwise pay three calls for nothing. A position that is
// not a number is not equal to itself, so the step sets it again and marks
// its box, as it always did; a skeleton is told of every position set.
bool StaysPut(const CInstance* inst) {
    return inst->i_hspeed == 0 && inst->i_vspeed == 0 && inst->i_friction == 0 && inst->i_gravity == 0 &&
           inst->i_pathdata == nullptr && inst->i_skeletonanim == nullptr && inst->i_x == inst->i_x &&
           inst->i_y == inst->i_y;
}

}  // namespace

bool HandleInstanceMovement(bool anyPath) {
    if (!Run_Room) return false;
    // A room with a physics world moves its instances by stepping the world
    // (instances on paths still follow them there).
    if (CPhysicsWorld* world = Run_Room->m_pPhysicsWorld) {
        world->Update(static_cast<int>(g_GameTimer.GetFrameRate()), anyPath);
        return true;
    }
    const int64_t counter = CInstance::ms_CurrentCreateCounter++;
    for (CInstance* inst = Run_Room->m_pFirstActive; inst;) {
        CInstance* next = inst->m_pNextActive;
        if (StaysPut(inst)) {
            inst = next;
            continue;
        }
        inst->Adapt_Speed();
        // Instances made during this phase reach no end of their path yet.
        if (inst->Adapt_Path() && inst->i_createcounter <= counter) Perform_Event(inst, inst, EVENT_OTHER, 8);
        inst->SetPosition(inst->i_x + inst->i_hspeed, inst->i_y + inst->i_vspeed);
        inst = next;
    }
    return false;
}

// --- Other events -----------------------------------------------------------

namespace {

bool OutsideRoom(const CInstance* inst, float w, float h) {
    if (HasShape(inst)) {
        const SBBox& b = inst->i_bbox;
        return b.right < 0 || b.left > w || b.bottom < 0 || b.top > h;
    }
    return inst->i_x < 0 || inst->i_x > w || inst->i_y < 0 || inst->i_y > h;
}

bool CrossesBoundary(const CInstance* inst, float w, float h) {
    if (HasShape(inst)) {
        const SBBox& b = inst->i_bbox;
        return b.left < 0 || b.right > w || b.top < 0 || b.bottom > h;
    }
    return OutsideRoom(inst, w, h);
}

// Other events 50 to 57: an instance across the edge of view 0 to 7.
constexpr int kOtherBoundaryView0 = 50;

// A visible view's area in room coordinates: integer bounds, and for a view
// with a camera the quadrilateral of its corners with the edges between them.
struct ViewArea {
    bool visible = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    bool quad = false;
    float qx[4] = {}, qy[4] = {}, ex[4] = {}, ey[4] = {};

    // Not above 0 for every edge inside the area; above 0 for some edge outside it.
    float Side(int i, float x, float y) const { return (y - qy[i]) * ex[i] - (x - qx[i]) * ey[i]; }
    bool BoxOutsideEdge(int i, const SBBox& b) const {
        return Side(i, b.left, b.top) >= 0 && Side(i, b.right, b.top) >= 0 && Side(i, b.left, b.bottom) >= 0 &&
               Side(i, b.right, b.bottom) >= 0;
    }
    bool BoxInsideEdge(int i, const SBBox& b) const {
        return Side(i, b.left, b.top) <= 0 && Side(i, b.right, b.top) <= 0 && Side(i, b.left, b.bottom) <= 0 &&
               Side(i, b.right, b.bottom) <= 0;
    }
    bool BoxBeyondBounds(const SBBox& b) const {
        return b.right < left || b.left > right || b.bottom < top || b.top > bottom;
    }
};

void ComputeViewAreas(ViewArea areas[8]) {
    static const float kClip[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int j = 0; j < 8; ++j) {
        ViewArea& a = areas[j];
        a = ViewArea{};
        const CViewKT* v = Run_Room->m_Views[j];
        if (!v || !v->visible) continue;
        a.visible = true;
        CCamera* camera = g_CM.GetCamera(v->cameraID);
        if (!camera) continue;
        if (camera->IsViewDirty()) camera->BuildView();
        const float* m = camera->m_invViewProjMat.m;
        for (int i = 0; i < 4; ++i) {
            const float x = kClip[i][0], y = kClip[i][1];
            float w = x * m[3] + y * m[7] + m[15];
            if (w == 0) w = 1;
            a.qx[i] = (x * m[0] + y * m[4] + m[12]) / w;
            a.qy[i] = (x * m[1] + y * m[5] + m[13]) / w;
        }
        a.left = std::trunc(std::min({a.qx[0], a.qx[1], a.qx[2], a.qx[3]}));
        a.right = std::trunc(std::max({a.qx[0], a.qx[1], a.qx[2], a.qx[3]}));
        a.top = std::trunc(std::min({a.qy[0], a.qy[1], a.qy[2], a.qy[3]}));
        a.bottom = std::trunc(std::max({a.qy[0], a.qy[1], a.qy[2], a.qy[3]}));
        for (int i = 0; i < 4; ++i) {
            a.ex[i] = a.qx[(i + 1) % 4] - a.qx[i];
            a.ey[i] = a.qy[(i + 1) % 4] - a.qy[i];
        }
        a.quad = true;
    }
}

bool OutsideView(const CInstance* inst, const ViewArea& a) {
    if (!HasShape(inst)) {
        const float x = inst->i_x, y = inst->i_y;
        if (x < a.left || x > a.right || y < a.top || y > a.bottom) return true;
        if (a.quad)
            for (int i = 0; i < 4; ++i)
                if (a.Side(i, x, y) > 0) return true;
        return false;
    }
    const SBBox& b = inst->i_bbox;
    if (a.BoxBeyondBounds(b)) return true;
    if (a.quad)
        for (int i = 0; i < 4; ++i)
            if (a.BoxOutsideEdge(i, b)) return true;
    return false;
}

bool CrossesViewBoundary(const CInstance* inst, const ViewArea& a) {
    if (!HasShape(inst)) return false;
    const SBBox& b = inst->i_bbox;
    if (a.BoxBeyondBounds(b)) return false;
    if (!a.quad) return !(b.right < a.right && b.left > a.left && b.bottom < a.bottom && b.top > a.top);
    bool inside = true;
    for (int i = 0; i < 4; ++i) {
        if (a.BoxOutsideEdge(i, b)) return false;
        if (!a.BoxInsideEdge(i, b)) inside = false;
    }
    return !inside;
}

// The view events of one kind for every visible view, with one counter value.
template <typename Test>
void ViewEventLoops(const ViewArea areas[8], int firstNumber, Test test) {
    const int64_t c = CInstance::ms_CurrentCreateCounter++;
    for (int j = 0; j < 8 && Run_Room; ++j) {
        const int number = firstNumber + j;
        if (!areas[j].visible || !Listed(EVENT_OTHER, number)) continue;
        for (int k = 0; k < obj_numb_event[EVENT_OTHER][number]; ++k) {
            CObjectKT* obj = Object_Data(obj_has_event[EVENT_OTHER][number].m_pObjects[k]);
            if (!obj) continue;
            for (SInstanceListNode* node = obj->m_OwnInstances.m_pFirst; node;) {
                SInstanceListNode* next = node->m_pNext;
                CInstance* inst = node->m_pInstance;
                if (inst && (inst->m_InstFlags & (INSTANCE_SKIP_MASK | INSTANCE_UI_VIEW)) == 0 &&
                    inst->i_createcounter <= c && test(inst, areas[j]))
                    Perform_Event(inst, inst, EVENT_OTHER, number);
                node = next;
            }
        }
    }
}

}  // namespace

void HandleOther() {
    if (!Run_Room) return;
    const float w = float(Run_Room->m_width), h = float(Run_Room->m_height);
    // Outside room: once per excursion (flag 0x2000 remembers the report).
    {
        const int64_t c = CInstance::ms_CurrentCreateCounter++;
        for (int k = 0; k < obj_numb_event[EVENT_OTHER][OTHER_OUTSIDE_ROOM]; ++k) {
            CObjectKT* obj = Object_Data(obj_has_event[EVENT_OTHER][OTHER_OUTSIDE_ROOM].m_pObjects[k]);
            if (!obj) continue;
            for (SInstanceListNode* node = obj->m_OwnInstances.m_pFirst; node;) {
                SInstanceListNode* next = node->m_pNext;
                CInstance* inst = node->m_pInstance;
                if (inst && (inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0 && inst->i_createcounter <= c) {
                    if (OutsideRoom(inst, w, h)) {
                        if ((inst->m_InstFlags & INSTANCE_OUTSIDE_ROOM) == 0)
                            Perform_Event(inst, inst, EVENT_OTHER, OTHER_OUTSIDE_ROOM);
                        inst->m_InstFlags |= INSTANCE_OUTSIDE_ROOM;
                    } else {
                        inst->m_InstFlags &= ~INSTANCE_OUTSIDE_ROOM;
                    }
                }
                node = next;
            }
        }
    }
    // Intersect boundary: never for view-space UI instances.
    DispatchLoop(EVENT_OTHER, OTHER_INTERSECT_BOUNDARY, [w, h](CInstance* inst) {
        return (inst->m_InstFlags & INSTANCE_UI_VIEW) == 0 && CrossesBoundary(inst, w, h);
    });
    if (!Run_Room || !Run_Room->m_enableViews) return;
    // The views' areas once for all the instances of both kinds of view event.
    ViewArea areas[8];
    ComputeViewAreas(areas);
    ViewEventLoops(areas, OTHER_OUTSIDE_VIEW_0, OutsideView);
    if (Run_Room && Run_Room->m_enableViews) ViewEventLoops(areas, kOtherBoundaryView0, CrossesViewBoundary);
}

// --- asynchronous, time lines, time sources ----------------------------------

void HandleWebEvent(int number) {
    if (number < OTHER_ASYNC_FIRST || number > OTHER_ASYNC_LAST || number == 65 || (number >= 76 && number <= 79))
        return;
    g_SequenceManager.PerformInstanceEvents(Run_Room, EVENT_OTHER, number);
    const int64_t c = CInstance::ms_CurrentCreateCounter++;
    for (int k = 0; k < obj_numb_event[EVENT_OTHER][number]; ++k) {
        CObjectKT* obj = Object_Data(obj_has_event[EVENT_OTHER][number].m_pObjects[k]);
        if (!obj) continue;
        for (SInstanceListNode* node = obj->m_OwnInstances.m_pFirst; node;) {
            SInstanceListNode* next = node->m_pNext;
            CInstance* inst = node->m_pInstance;
            if (inst && (inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0 && inst->i_createcounter <= c)
                Perform_Event_Object_ASync(inst, inst, inst->i_objectindex, EVENT_OTHER, number);
            node = next;
        }
    }
}

void HandleTimeLine() {
    if (!Run_Room) return;
    const int64_t c = CInstance::ms_CurrentCreateCounter++;
    for (CInstance* inst = Run_Room->m_pFirstActive; inst;) {
        CInstance* next = inst->m_pNextActive;
        if ((inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0 && (inst->m_InstFlags & INSTANCE_TIMELINE_RUNNING) &&
            inst->i_createcounter <= c)
            TimeLine_StepInstance(inst);
        inst = next;
    }
}

void HandleTimeSources() { TimeSource_TickAll(); }

void EventLoops_Install() {
    SetUpdatePhase(kPhaseAnimation, AnimationPhase);
    SetUpdatePhase(kPhaseBeginStep, BeginStepPhase);
    SetUpdatePhase(kPhaseTimeLines, TimeLinePhase);
    SetUpdatePhase(kPhaseTimeSources, HandleTimeSources);
    SetUpdatePhase(kPhaseAlarms, HandleAlarm);
    SetUpdatePhase(kPhaseKeyboard, HandleKeyboard);
    SetUpdatePhase(kPhaseJoystick, HandleJoystick);
    SetUpdatePhase(kPhaseMouse, HandleMouse);
    SetUpdatePhase(kPhaseStep, StepPhase);
    SetUpdatePhase(kPhaseSpriteMessagesAndMovement, MovementPhase);
    SetUpdatePhase(kPhaseOther, HandleOther);
    SetUpdatePhase(kPhaseAsync, HandleAsyncEvents);
    SetUpdatePhase(kPhaseCollisions, CollisionPhase);
    SetUpdatePhase(kPhaseEndStep, EndStepPhase);
}
