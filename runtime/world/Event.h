// Events: the event key, the handler record shared by an object and the
// descendants that inherit it, the current-event globals and event names.
#pragma once

#include "runtime/core/code/CodeStamp.h"
#include "runtime/core/code/EventContext.h"

#include <cstdint>

class CCode;
class CInstance;

// Event types.
enum : int {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_CLEANUP = 12,
    EVENT_GESTURE = 13,
    EVENT_PRECREATE = 14,
    MAX_EVENT_TYPE = 14,
};
// Sub-numbers of the other event (EVENT_OTHER).
enum : int {
    OTHER_OUTSIDE_ROOM = 0,
    OTHER_INTERSECT_BOUNDARY = 1,
    OTHER_GAME_START = 2,
    OTHER_GAME_END = 3,
    OTHER_ROOM_START = 4,
    OTHER_ROOM_END = 5,
    OTHER_NO_MORE_LIVES = 6,
    OTHER_ANIMATION_END = 7,
    OTHER_END_OF_PATH = 8,
    OTHER_NO_MORE_HEALTH = 9,
    OTHER_USER_0 = 10,  // to OTHER_USER_0 + 15
    OTHER_CLOSE_BUTTON = 30,
    OTHER_OUTSIDE_VIEW_0 = 40,
    OTHER_ASYNC_FIRST = 60,  // the asynchronous events, 60 to 80
    OTHER_ASYNC_LAST = 80,
};
// The value of Current_Event_Type while a time-line moment runs.
constexpr int EVENT_TIMELINE_MOMENT = 100000;

// The key of an event in an object's event map: (type << 32) | number, the
// number sign-extended first.
inline uint64_t EventKey(int type, int number) { return (uint64_t(uint32_t(type)) << 32) | uint64_t(int64_t(number)); }

// One handler: its code (null when the event has none) and the object whose
// data defined it. The code belongs to the code table, never to the event.
class CEvent {
public:
    CEvent() = default;
    explicit CEvent(int owner) : m_OwnerObjectID(owner) {}
    // Fills the code from the event's action list in the data file (a count,
    // then offsets of action records; the code index is word 8 of the first).
    // `fileSize` bounds every read; false when the list lies outside the file.
    bool LoadFromChunk(const uint8_t* actionList, const uint8_t* fileBase, uint64_t fileSize);
    bool Compile() { return true; }
    // Runs the code on self with other, with relative arguments off.
    void Execute(CInstance* self, CInstance* other);
    void Clear() { m_pCode = nullptr; }

    StampedField<CCode*> m_pCode = nullptr;
    StampedField<int32_t> m_OwnerObjectID = -1;
};

// The display name of an event, such as "Create Event" or
// "Keyboard Event for A-key Key". Formatted names share one buffer.
const char* Get_Event_Name(int type, int number);
const char* KeyToStr(int key);
const char* MouseToStr(int number);
const char* OtherToStr(int number);
const char* WebToStr(int number);
const char* StepToStr(int number);
