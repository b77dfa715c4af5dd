// The read-only built-in variables of rollback multiplayer: the current and
// confirmed frames, the event being delivered, the game state and service.
#include "runtime/rollback/RollbackVariables.h"

#include <string>

#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/rollback/MultiplayerRuntime.h"
#include "runtime/rollback/netplay/Session.h"
#include "runtime/run/loop/MainLoop.h"

using namespace builtin;

namespace {

// The frame is read from the record rather than from the session, so this also answers when no
// session exists.
bool GV_rollback_current_frame(CInstance*, int, RValue* v) {
    SetInt64(v, Rollback::multiplayerVars.currentFrame);
    return true;
}
// Without a session the answer is -1, so a script must not take the value for a valid frame number
// unchecked.
bool GV_rollback_confirmed_frame(CInstance*, int, RValue* v) {
    SetInt64(v, Rollback::multiplayer ? int64_t(Rollback::multiplayer->get_last_confirmed_frame()) : -1);
    return true;
}
// The event being delivered (left as it was after its dispatch).
bool GV_rollback_event_id(CInstance*, int, RValue* v) {
    SetInt64(v, Rollback::multiplayerVars.eventId);
    return true;
}
// Gives the script the very object the record points to, not a copy.
bool GV_rollback_event_param(CInstance*, int, RValue* v) {
    ZVObjectBase* parameter = Rollback::multiplayerVars.eventParam;
    // The old value is released while its kind still describes it, so this has to come before the
    // fields are overwritten.
    FREE_RValue(v);
    v->flags = 0;
    v->pObj = parameter;
    // The kind follows the pointer, so a null parameter reads as a null value and not as a struct
    // with no object behind it.
    v->kind = parameter ? KIND_STRUCT : KIND_NULL;
    return true;
}
bool GV_rollback_game_running(CInstance*, int, RValue* v) {
    FREE_RValue(v);
    v->kind = KIND_BOOL;
    v->flags = 0;
    v->val = Rollback::multiplayerVars.gameRunning ? 1 : 0;
    return true;
}
bool GV_rollback_api_server(CInstance*, int, RValue* v) {
    const std::string fromLaunch = Rollback::GetParameterByKey("api_env");
    SetString(v, ("https://" + (fromLaunch.empty() ? Rollback::api_env : fromLaunch)).c_str());
    return true;
}

}  // namespace

namespace Rollback {
// The null in each row stands where a setter would go, which is what makes these variables
// read-only to scripts.
void InitMultiplayerVariables() {
    Variable_BuiltIn_Add("rollback_current_frame", GV_rollback_current_frame, nullptr);
    Variable_BuiltIn_Add("rollback_confirmed_frame", GV_rollback_confirmed_frame, nullptr);
    Variable_BuiltIn_Add("rollback_event_id", GV_rollback_event_id, nullptr);
    Variable_BuiltIn_Add("rollback_event_param", GV_rollback_event_param, nullptr);
    Variable_BuiltIn_Add("rollback_game_running", GV_rollback_game_running, nullptr);
    Variable_BuiltIn_Add("rollback_api_server", GV_rollback_api_server, nullptr);
}
}  // namespace Rollback
