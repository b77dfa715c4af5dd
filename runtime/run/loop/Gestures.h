// Touch gestures: button 1 held on a pointer device is a touch; single
// touches become tap, double tap, drag and flick, two touches pinch and
// rotate. Each recognised gesture becomes a Gesture event (type 13) with a
// ds_map of positions and values, delivered in the same step to the instances
// under its position that have the instance event (n) and to every instance
// whose object has the global event (n + 64). Distances are inches through the
// display's DPI, times microseconds of the runtime clock.
#pragma once

#include <cstdint>
#include <vector>

// ---- settings (the gesture built-ins read and write them) -------------------
extern int64_t g_GestureDragTriggerTime;
extern float g_GestureDragTriggerDistance;
extern float g_GestureFlickTriggerSpeed;
extern int64_t g_GestureDoubleTapTriggerTime;
extern float g_GestureDoubleTapTriggerDistance;
extern float g_GesturePinchTriggerDistance;
extern float g_GesturePinchPointAngleTowardsThreshold;
extern float g_GesturePinchPointAngleAwayThreshold;
extern float g_GesturePinchVelAngleAwayThreshold;
extern int64_t g_GestureRotateTriggerTime;
extern float g_GestureRotateTriggerAngle;
extern bool g_GestureUseTapCount;
// Puts every setting back to its start value.
void Gestures_DefaultSettings();

// Gesture event numbers (instance event n; its global event is n + 64).
enum GestureEventNumber {
    GESTURE_TAP = 0,
    GESTURE_DOUBLE_TAP = 1,
    GESTURE_DRAG_START = 2,
    GESTURE_DRAGGING = 3,
    GESTURE_DRAG_END = 4,
    GESTURE_FLICK = 5,
    GESTURE_PINCH_START = 6,
    GESTURE_PINCH_IN = 7,
    GESTURE_PINCH_OUT = 8,
    GESTURE_PINCH_END = 9,
    GESTURE_ROTATE_START = 10,
    GESTURE_ROTATING = 11,
    GESTURE_ROTATE_END = 12,
    GESTURE_GLOBAL_OFFSET = 64,
};

// The map index of the gesture event being delivered, -1 otherwise.
extern int g_Generic_EventData;
// A second slot kept equal to g_Generic_EventData (the built-in variable
// event_data reads it); null: none.
void Gestures_SetEventDataSlot(int* slot);

// The display's resolution the recogniser measures with (null: the
// platform's GetDPIX / GetDPIY). A value of 0 or less counts as 96.
void Gestures_SetDpiSource(float (*dpiX)(), float (*dpiY)());

// The per-step entry, first part of the mouse dispatch.
void HandleGestures();
// Destroys every gesture and every queued event with its map, forgets the
// touches and the cached count (shut-down, and before a new game).
void CleanGestures();
// True when at least one object has a Gesture event; counted on first use.
bool UsesGestures();

// The targeting rule: the ids of the instances of objects having Gesture
// event `number` of `type` whose collision area holds the raw window point
// (room, GUI or view space by the instance's UI layer). Without `append` the
// list is emptied first; with it an id already present is not added again.
void GetInstanceListWithEventType(int type, int number, int rawX, int rawY, std::vector<int32_t>& ids, bool append);

// What a step queued and delivered (kept until the next step starts).
struct GestureEventView {
    int number;
    int map;
    std::vector<int32_t> targets;
};
std::vector<GestureEventView> Gestures_QueuedEvents();
// Live touches and gestures (tests, benchmarks).
int Gestures_TouchCount();
int Gestures_GestureCount();
