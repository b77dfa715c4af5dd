// The run layer's functions the core calls back.
#include "runtime/run/startup/RunLinks.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/core/code/EventContext.h"
#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/support/Error.h"
#include "runtime/platform/DisplayLink.h"
#include "runtime/platform/Input.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/world/Event.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

const char* Safe(const char* text) { return text ? text : ""; }

// An aborting error ends the game at the next room-change check.
void AbortGame() {
    New_Room = kRoomChangeEndGameByError;
    Terminate();
}

}  // namespace

std::string Run_DescribeErrorContext(int actionNumber, const char* message) {
    if (Current_Event_Type == kEventTypeTimeLineMoment)
        return Format("%sERROR in action number %d\nat time step%d of time line %s:\n%s", "", actionNumber,
                      Current_Event_Number, Safe(TimeLine_Name(Current_Object)), message);
    if (Current_Event_Type == kEventTypeRoomCreationCode)
        return Format("%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "", Room_Name(Current_Room),
                      message);
    return Format("%sERROR in action number %d\nof %s for object %s:\n%s", "", actionNumber,
                  Get_Event_Name(Current_Event_Type, Current_Event_Number), Safe(Object_Name(Current_Object)), message);
}

void Run_Link() {
    ErrorReportHooks hooks;
    hooks.describeContext = Run_DescribeErrorContext;
    hooks.clearInput = IO_Clear;
    hooks.showMessage = ShowMessage;
    hooks.abortGame = AbortGame;
    Error_SetReportHooks(hooks);
    Exception_SetShutdown(Quit);
    Room_SetInitHook(RoomStart_InstallHooks);
    DisplayLink_SetIdleWork(CleanUpStructs);
}
