// The current event's state, the handler record and event display names.
#include "runtime/world/Event.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/code/EventCode.h"
#include "runtime/world/Object.h"

// Turns a handler's record in the data file into code, runs that code, and builds readable names
// for event type and number pairs. LoadFromChunk walks from the action list to one code index and
// leaves m_pCode set when there is something to run; Execute later runs it with Argument_Relative
// cleared for the duration. The naming half is independent of both: Get_Event_Name picks a wording
// by type and hands the number to a helper that looks it up in a table or formats it. Formatted
// results live in static buffers, so a caller must use or copy a name before asking for another.
extern bool g_fCompiledToVM;
extern bool g_fZVC;

// An event without actions is a success, not an error: a count of 0, a first offset of 0 and a
// code index of -1 each return true with m_pCode left as it was. False is kept for a read that
// would leave the file.
bool CEvent::LoadFromChunk(const uint8_t* actionList, const uint8_t* fileBase, uint64_t fileSize) {
    auto word = [&](uint64_t offset, uint32_t& out) {
        // The offset is compared before the subtraction, which would otherwise wrap to a huge
        // unsigned value. In a file of 100 bytes, offset 96 passes with exactly 4 bytes left,
        // while 97 fails.
        if (offset > fileSize || fileSize - offset < 4) return false;
        std::memcpy(&out, fileBase + offset, 4);
        return true;
    };
    // A list pointer below fileBase becomes an enormous unsigned offset here, so the bounds check
    // in word refuses it as well.
    const uint64_t list = uint64_t(actionList - fileBase);
    uint32_t count = 0, first = 0;
    if (!word(list, count)) return false;
    if (count == 0) return true;
    if (!word(list + 4, first)) return false;
    if (first == 0) return true;
    uint32_t index = 0;
    // Word 8 lies 8 * 4 = 32 bytes into the record. The offset is widened to 64 bits before the
    // addition so that a value near the 32-bit limit cannot wrap round to the start of the file.
    if (!word(uint64_t(first) + 32, index)) return false;
    if (int32_t(index) == -1) return true;
    // With neither flag set the record is accepted but no code is attached, and the result is
    // still true.
    if (g_fCompiledToVM || g_fZVC) m_pCode = new CCode(int(index), false);
    return true;
}

void CEvent::Execute(CInstance* self, CInstance* other) {
    // The old value is put back by a destructor, so it returns even when the script throws, and an
    // event run from inside another leaves the outer one's setting intact.
    const int saved = Argument_Relative;
    Argument_Relative = 0;
    struct Restore {
        int v;
        ~Restore() { Argument_Relative = v; }
    } restore{saved};
    // An event without code still counts as executed; it simply does nothing.
    if (m_pCode) Code_ExecuteEvent(self, other, m_pCode);
}

// ---- names ------------------------------------------------------------------

namespace {

constexpr const char* kUnknown = "<unknown>";

// Indexed directly by the mouse event number, so the gaps must stay filled: dropping one would
// shift every later name. The global buttons start at index 50 and the wheel pair sits at 60 and
// 61.
const char* const kMouseNames[62] = {
    "Left Button",
    "Right Button",
    "Middle Button",
    "No Button",
    "Left Pressed",
    "Right Pressed",
    "Middle Pressed",
    "Left Released",
    "Right Released",
    "Middle Released",
    "Mouse Enter",
    "Mouse Leave",
    kUnknown,
    kUnknown,
    kUnknown,
    kUnknown,
    "Joystick 1 Left",
    "Joystick 1 Right",
    "Joystick 1 Up",
    "Joystick 1 Down",
    kUnknown,
    "Joystick 1 Button 1",
    "Joystick 1 Button 2",
    "Joystick 1 Button 3",
    "Joystick 1 Button 4",
    "Joystick 1 Button 5",
    "Joystick 1 Button 6",
    "Joystick 1 Button 7",
    "Joystick 1 Button 8",
    kUnknown,
    kUnknown,
    "Joystick 2 Left",
    "Joystick 2 Right",
    "Joystick 2 Up",
    "Joystick 2 Down",
    kUnknown,
    "Joystick 2 Button 1",
    "Joystick 2 Button 2",
    "Joystick 2 Button 3",
    "Joystick 2 Button 4",
    "Joystick 2 Button 5",
    "Joystick 2 Button 6",
    "Joystick 2 Button 7",
    "Joystick 2 Button 8",
    kUnknown,
    kUnknown,
    kUnknown,
    kUnknown,
    kUnknown,
    kUnknown,
    "Glob Left Button",
    "Glob Right Button",
    "Glob Middle Button",
    "Glob Left Pressed",
    "Glob Right Pressed",
    "Glob Middle Pressed",
    "Glob Left Released",
    "Glob Right Released",
    "Glob Middle Released",
    kUnknown,
    "Mouse Wheel Up",
    "Mouse Wheel Down",
};

// Also indexed by number: user events fill 10 to 25, the close button is 30, and the view events
// start at 40 and 50. A new entry must move the bound in OtherToStr with it.
const char* const kOtherNames[59] = {
    "Outside Room",     "Intersect Boundary",
    "Game Start",       "Game End",
    "Room Start",       "Room End",
    "No More Lives",    "Animation End",
    "End Of Path",      "No More Health",
    "User Defined 0",   "User Defined 1",
    "User Defined 2",   "User Defined 3",
    "User Defined 4",   "User Defined 5",
    "User Defined 6",   "User Defined 7",
    "User Defined 8",   "User Defined 9",
    "User Defined 10",  "User Defined 11",
    "User Defined 12",  "User Defined 13",
    "User Defined 14",  "User Defined 15",
    kUnknown,           kUnknown,
    kUnknown,           kUnknown,
    "Close Button",     kUnknown,
    kUnknown,           kUnknown,
    kUnknown,           kUnknown,
    kUnknown,           kUnknown,
    kUnknown,           kUnknown,
    "Outside View 0",   "Outside View 1",
    "Outside View 2",   "Outside View 3",
    "Outside View 4",   "Outside View 5",
    "Outside View 6",   "Outside View 7",
    kUnknown,           kUnknown,
    "Boundary View 0",  "Boundary View 1",
    "Boundary View 2",  "Boundary View 3",
    "Boundary View 4",  "Boundary View 5",
    "Boundary View 6",  "Boundary View 7",
    "Animation Update",
};

// Numbers 60 to 80.
const char* const kAsyncNames[21] = {
    "Image Loaded",   "Sound Loaded", "HTTP",   "Dialog", kUnknown, kUnknown,    kUnknown,
    "Cloud",          "Networking",   "Steam",  "Social", "Push",   "Save-Load", "Audio Recording",
    "Audio Playback", "System Event", kUnknown, kUnknown, kUnknown, kUnknown,    "Audio Playback Ended",
};

// Key names need a buffer apart from g_eventBuffer because Get_Event_Name formats a key name into
// the event buffer, and snprintf must not read from the memory it writes.
char g_keyBuffer[64];
char g_eventBuffer[512];

}  // namespace

// Named keys are matched first, then the ranges that can be computed. Fixed names are literals,
// but a formatted one is valid only until the next key is formatted.
const char* KeyToStr(int key) {
    switch (key) {
        case 0:
            return "<no key>";
        case 1:
            return "<any key>";
        case 8:
            return "<Backspace>";
        case 9:
            return "<Tab>";
        case 13:
            return "<Enter>";
        case 16:
            return "<Shift>";
        case 17:
            return "<Ctrl>";
        case 18:
            return "<Alt>";
        case 27:
            return "<Escape>";
        case 32:
            return "<Space>";
        case 33:
            return "<Page Up>";
        case 34:
            return "<Page Down>";
        case 35:
            return "<End>";
        case 36:
            return "<Home>";
        case 37:
            return "<Left>";
        case 38:
            return "<Up>";
        case 39:
            return "<Right>";
        case 40:
            return "<Down>";
        case 45:
            return "<Insert>";
        case 46:
            return "<Delete>";
        case 106:
            return "Keypad *";
        case 107:
            return "Keypad +";
        case 109:
            return "Keypad -";
        case 110:
            return "Keypad .";
        case 111:
            return "Keypad /";
        default:
            break;
    }
    // These ranges coincide with the ASCII digits and capital letters, so the code itself is the
    // character: 65 gives "A-key".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
        std::snprintf(g_keyBuffer, sizeof g_keyBuffer, "%c-key", char(key));
        return g_keyBuffer;
    }
    if (key >= 96 && key <= 105) {
        std::snprintf(g_keyBuffer, sizeof g_keyBuffer, "Keypad-%d", key - 96);
        return g_keyBuffer;
    }
    // Code 112 is F1, hence the 111: 123 gives "F12".
    if (key >= 112 && key <= 123) {
        std::snprintf(g_keyBuffer, sizeof g_keyBuffer, "F%d", key - 111);
        return g_keyBuffer;
    }
    return kUnknown;
}

const char* MouseToStr(int number) { return number >= 0 && number <= 61 ? kMouseNames[number] : kUnknown; }
const char* OtherToStr(int number) { return number >= 0 && number <= 58 ? kOtherNames[number] : kUnknown; }
// The table starts at number 60, so 62 reads entry 2, "HTTP".
const char* WebToStr(int number) {
    return number >= OTHER_ASYNC_FIRST && number <= OTHER_ASYNC_LAST ? kAsyncNames[number - OTHER_ASYNC_FIRST]
                                                                     : kUnknown;
}
const char* StepToStr(int number) { return number == 1 ? "Begin" : number == 2 ? "End" : ""; }

// Types with a fixed wording return a literal; the others format into g_eventBuffer, cut off at
// its size. Clean-up and gesture events have no case here and get the default text.
const char* Get_Event_Name(int type, int number) {
    char* b = g_eventBuffer;
    const size_t n = sizeof g_eventBuffer;
    switch (type) {
        case EVENT_CREATE:
            return "Create Event";
        case EVENT_DESTROY:
            return "Destroy Event";
        case EVENT_ALARM:
            std::snprintf(b, n, "Alarm Event for alarm %d", number);
            return b;
        case EVENT_STEP:
            std::snprintf(b, n, " Step Event%d", number);
            return b;
        case EVENT_COLLISION: {
            // The number of a collision event is an object index. A null name is replaced because
            // passing null to "%s" is undefined.
            const char* name = Object_Name(number);
            std::snprintf(b, n, " Step Event%s", name ? name : "<undefined>");
            return b;
        }
        case EVENT_KEYBOARD:
            std::snprintf(b, n, "%s%s%s", "Keyboard Event for ", KeyToStr(number), " Key");
            return b;
        case EVENT_MOUSE:
            std::snprintf(b, n, "%s%s", "Mouse Event for ", MouseToStr(number));
            return b;
        case EVENT_OTHER:
            // Number 10 gives "Other Event: User Defined 0" and 62 gives "Async Event: HTTP". 59
            // lies past the first table and 81 past the second, so both read as unknown.
            if (number < 60) {
                std::snprintf(b, n, "%s%s", "Other Event: ", OtherToStr(number));
            } else {
                std::snprintf(b, n, "Async Event: %s", WebToStr(number));
            }
            return b;
        case EVENT_DRAW:
            return "Draw Event";
        case EVENT_KEYPRESS:
            std::snprintf(b, n, "%s%s%s", "Key Press Event for ", KeyToStr(number), " Key");
            return b;
        case EVENT_KEYRELEASE:
            std::snprintf(b, n, "%s%s%s", "Key Release Event for ", KeyToStr(number), " Key");
            return b;
        case EVENT_PRECREATE:
            return "PreCreate Event";
        default:
            return "<Unknown Event>";
    }
}
