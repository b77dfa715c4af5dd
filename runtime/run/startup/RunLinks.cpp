// The run layer's functions the core calls back.
#include "runtime/run/startup/RunLinks.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/core/code/EventContext.h"
#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/data/GameHeader.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/input/Input.h"
#include "runtime/platform/native/NativeCalls.h"
#include "runtime/platform/net/NetworkManager.h"
#include "runtime/platform/window/DisplayLink.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/DebuggerLinkHost.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/world/Event.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomCommands.h"
#include "runtime/world/RoomList.h"

namespace {

// Gives lower layers the functions and state of the run layer that they need, without their having
// to name it. Run_Link hands over callbacks and addresses; Run_DescribeErrorContext, one of those
// callbacks, words the head of an error report from the current event's global variables. Null
// names become empty strings here because printing a null pointer with %s is undefined.
const char* Safe(const char* text) { return text ? text : ""; }

// An aborting error ends the game at the next room-change check.
void AbortGame() {
    // The reason is stored before Terminate runs, so whatever acts on the termination can already
    // read it.
    New_Room = kRoomChangeEndGameByError;
    Terminate();
}

}  // namespace

// The text depends on Current_Event_Type, Current_Event_Number, Current_Object and Current_Room at
// the time of the call, so it must be built while the failing event is still current. For a
// time-line moment, Current_Object is used as a time-line index and the event number as the time
// step.
std::string Run_DescribeErrorContext(int actionNumber, const char* message) {
    if (Current_Event_Type == kEventTypeTimeLineMoment)
        return FormatText("%sERROR in action number %d\nat time step%d of time line %s:\n%s", "", actionNumber,
                          Current_Event_Number, Safe(TimeLine_Name(Current_Object)), message);
    if (Current_Event_Type == kEventTypeRoomCreationCode)
        return FormatText("%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "", Room_Name(Current_Room),
                          message);
    return FormatText("%sERROR in action number %d\nof %s for object %s:\n%s", "", actionNumber,
                      Get_Event_Name(Current_Event_Type, Current_Event_Number), Safe(Object_Name(Current_Object)),
                      message);
}

void Run_Link() {
    ErrorReportHooks hooks;
    hooks.describeContext = Run_DescribeErrorContext;
    hooks.clearInput = IO_Clear;
    hooks.showMessage = ShowMessage;
    hooks.abortGame = AbortGame;
    hooks.debuggerShow = DebuggerLink_ShowError;
    hooks.addDebugTag = [](int kind, const char* text) {
        // The text goes through "%s" so that a percent sign in it is not taken as a format.
        if (!g_DebugBuild) Debug_AddTag(kind, "%s", text);
    };
    Error_SetReportHooks(hooks);
    // The lambda reads Run_Running at each call, so the answer follows the game's state after
    // linking.
    ZVObjectBase::SetGameRunningQuery([] { return Run_Running; });
    Exception_SetShutdown(Quit);
    Room_SetInitHook(RoomStart_InstallHooks);
    DisplayLink_SetIdleWork(CleanUpStructs);
    RoomCommands_SetTransitionReset([] { Transition_Kind = 0; });
    // "-ext": no native library is loaded and no native function called.
    DLL_SetDisabledQuery([] { return ExtDisabled; });
    // "-networkdebug": the sockets dump what they send and deliver.
    Network_SetDebugOutputFlag(&g_DebugNetworkOutput);
    // The address is passed rather than the value, so the current view can be read through it
    // later.
    WindowViews_SetCurrentView(&Current_View);
}
