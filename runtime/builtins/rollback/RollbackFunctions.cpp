// The rollback_ built-in functions.
#include "runtime/builtins/rollback/RollbackFunctions.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/rollback/EngineListener.h"
#include "runtime/rollback/InputDefinition.h"
#include "runtime/rollback/MultiplayerRuntime.h"
#include "runtime/rollback/netplay/AddressParsing.h"
#include "runtime/rollback/netplay/Session.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/VariableTargets.h"

namespace Rollback {

namespace {

constexpr int kMinPlayers = 1;
// The range error in F_CreateGame spells out "1 to 4", so a change of either limit must change
// that text too.
constexpr int kMaxPlayers = 4;
// Typed references that name an object or an instance.
constexpr uint32_t kRefObject = 0x1000000u;
constexpr uint32_t kRefInstance = 0x4000001u;
constexpr const char* kGameName = "kestova";
// The launch parameters an online game is configured by: the relay server
// ("host:port"), the room both players name (the session's relay value,
// which every peer message carries), and the player's token (a UUID).
constexpr const char* kRelayAddressKey = "relay_address";
constexpr const char* kRelayRoomKey = "relay_room";
constexpr const char* kPlayerTokenKey = "player_token";
// Two players who both leave out the room parameter ask for the same room, 1.
constexpr uint32_t kDefaultRelayRoom = 1;
// No token: the relay is sent sixteen zero bytes.
constexpr const char* kNoPlayerToken = "00000000-0000-0000-0000-000000000000";
// The relay request value of a join: any room size, the relay's to say.
constexpr int64_t kJoinAnyRoomSize = 0;

// Settings made before a game exists have no session to go to, so they are kept here; the Start
// functions read them when they create one.
MultiplayerVars& Vars() { return multiplayerVars; }

// A null object gives a null value rather than a struct with a null pointer. F_GetInput and
// F_GetInfo use this to put a valid result in place before their checks.
void SetStruct(RValue& result, ZVObjectBase* object) {
    FREE_RValue(&result);
    result.pObj = object;
    result.flags = 0;
    result.kind = object ? KIND_STRUCT : KIND_NULL;
}

using resultset::SetBool;
using resultset::SetNumber;

// The instance or struct an input definition argument names, or null.
ZVObjectBase* DefinitionOf(RValue* args, int i) {
    // Numbers are taken as ids and looked up, a struct is used directly. Null means the argument
    // names nothing usable, and callers then leave the current definition as it is without raising
    // an error.
    RValue* v = &args[i];
    switch (KIND_OF(v)) {
        case KIND_NUMBER:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_BOOL:
            return ZVKTL_FindInstance(ZVGetInt32(args, i));
        case KIND_STRUCT:
            return v->pObj;
        case KIND_REF: {
            // The upper 32 bits are the reference's type and the lower 32 its id:
            // 0x0400000100000005 splits into 0x04000001, which is kRefInstance, and id 5.
            // References of other types are refused, since their ids count something else.
            const uint32_t tag = uint32_t(uint64_t(v->v64) >> 32);
            if (tag != kRefObject && tag != kRefInstance) return nullptr;
            return ZVKTL_FindInstance(int32_t(uint32_t(uint64_t(v->v64))));
        }
        default:
            return nullptr;
    }
}

// Refuses a call once a game is created.
bool BeforeCreation(const char* name) {
    // Callers must test the result and not rely on the error to end the call, because ZVError can
    // return when errors are suppressed.
    if (!Vars().gameCreated) return true;
    ZVError("%s must be called before rollback_create_game and rollback_join_game.", name);
    return false;
}

// Runs before a session is made, so gameCreated tells that creating or joining was begun, not that
// `multiplayer` is set. Code that needs the session tests the pointer itself.
void EnterRollbackMode() {
    g_enableManagedObjects = 1;
    Runner_StartRollbackMultiplayerGame();
    Vars().gameCreated = true;
    g_randomSeedGuard = 1;
}

// The player an input or info read is for: the argument, else the calling
// instance's player_id (player 0 when it has none and errors are suppressed).
int PlayerArgument(CInstance* self, int argc, RValue* args, const char* missing) {
    // An explicit argument wins over the instance's own player_id. A player_id that exists but was
    // never given a value counts as missing.
    if (argc > 0) return ZVGetInt32(args, 0);
    RValue* id = self ? self->FindValue("player_id") : nullptr;
    if (!id || KIND_OF(id) == KIND_UNSET) {
        ZVError("%s", missing);
        return 0;
    }
    return int(REAL_RValue(id));
}

// A negative player picks the overload without a player number; otherwise the preferences go to
// that zero-based player. `multiplayer` must not be null. The cast is there because the session's
// parameter is a non-const char pointer.
bool SetPrefsOnSession(const PlayerPref& prefs, int player) {
    char* data = reinterpret_cast<char*>(const_cast<uint8_t*>(prefs.data));
    return player < 0 ? multiplayer->set_player_prefs(data, prefs.length) == 0
                      : multiplayer->set_player_prefs(data, prefs.length, unsigned(player)) == 0;
}

// The flag is handed to the session when it starts, so setting it later would have no effect;
// hence the refusal after creation.
void F_UseManualStart(RValue&, CInstance*, CInstance*, int, RValue*) {
    if (BeforeCreation("rollback_use_manual_start")) Vars().useManualStart = true;
}

void F_UseLateJoin(RValue&, CInstance*, CInstance*, int, RValue*) {
    if (BeforeCreation("rollback_use_late_join")) Vars().useLateJoin = true;
}

void F_Chat(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The connection matters in online mode alone; single-player and sync-test sessions pass the
    // message on at once.
    if (Vars().sessionMode == kModeOnline && !Vars().connected) {
        ZVError(
            "Could not call rollback_chat before fully connected to the game. Try waiting for the rollback_game_info "
            "event.");
        return;
    }
    const char* text = argc > 0 ? ZVGetString(args, 0) : "";
    // -1 stands for a call that names no receiver.
    const int to = argc > 1 ? ZVGetInt32(args, 1) : -1;
    // Without a session there is nobody to tell.
    if (multiplayer) multiplayer->send_chat_message(text ? text : "", to);
}

// The default is optional. One that turns out not valid is stored as well, but the Start functions
// test `valid` before they hand it over.
void F_UsePlayerPrefs(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!BeforeCreation("rollback_use_player_prefs")) return;
    Vars().usePlayerPrefs = true;
    if (argc > 0) Vars().defaultPlayerPrefs = PlayerPref(args[0]);
}

// The result is written just when the preferences are too large; on the other paths it keeps what
// the caller put there.
void F_SetPlayerPrefs(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Vars().usePlayerPrefs) ZVError("rollback_use_player_prefs must be called before rollback_set_player_prefs.");
    if (Vars().gameRunning) {
        ZVError("rollback_set_player_prefs has to be called before rollback_start_game.");
        return;
    }
    if (argc < 1) return;
    const PlayerPref prefs(args[0]);
    if (!prefs.valid) {
        // Longer than a peer accepts: refused as the online backend does.
        SetNumber(result, kResultPrefsTooLarge);
        return;
    }
    // Single-player and sync-test sessions take preferences as soon as they exist, an online one
    // after it has connected. Until then they are kept as the default, which F_GetPlayerPrefs
    // returns for the local player.
    if (multiplayer && (Vars().sessionMode != kModeOnline || Vars().connected)) {
        if (!SetPrefsOnSession(prefs, -1)) ZVError("rollback_set_player_prefs failed to set the preferences.");
    } else {
        Vars().defaultPlayerPrefs = prefs;
    }
}

void F_GetPlayerPrefs(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    MultiplayerVars& vars = Vars();
    if (!vars.usePlayerPrefs) ZVError("rollback_use_player_prefs must be called before rollback_get_player_prefs.");
    const int player = argc > 0 ? ZVGetInt32(args, 0) : vars.localPlayer;
    // Before an online game is connected, the local player's preferences are still in the default,
    // so a script can read back what it has just set. All other reads come from the received ones.
    if (vars.sessionMode == kModeOnline && !vars.connected && player == vars.localPlayer &&
        vars.defaultPlayerPrefs.valid) {
        FREE_RValue(&result);
        result = vars.defaultPlayerPrefs.ToRValue();
        return;
    }
    FREE_RValue(&result);
    result.kind = KIND_UNDEFINED;
    // find is used instead of the index operator, which would insert an empty entry for each
    // unknown player asked about. Such a player gives undefined.
    const auto it = vars.receivedPlayerPrefs.find(player);
    if (it != vars.receivedPlayerPrefs.end() && it->second.valid) result = it->second.ToRValue();
}

void F_DefinePlayer(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    MultiplayerVars& vars = Vars();
    const int object = argc > 0 ? ZVGetInt32(args, 0) : -1;
    // After creation a repeated call with the same object is accepted, so code that runs again
    // does no harm; a different object is refused because the game was created with the former
    // one.
    if (vars.gameCreated && object != vars.playerObject) {
        ZVError("rollback_define_player must be called before rollback_create_game and rollback_join_game.");
        return;
    }
    // A missing layer, or one that is not a string, keeps the layer name set before.
    if (argc > 1 && KIND_OF(&args[1]) == KIND_STRING) {
        const char* layer = RValueStringText(&args[1]);
        vars.playerLayerName = layer ? layer : "";
    }
    vars.playerObject = object;
}

void F_DefineInput(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!BeforeCreation("rollback_define_input") || argc < 1) return;
    if (ZVObjectBase* definition = DefinitionOf(args, 0)) SetInputDefinition(definition);
}

// The player number comes first and the definition second, so both arguments are needed. A
// fractional number is cut to its whole part.
void F_DefineMockInput(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!BeforeCreation("rollback_define_mock_input") || argc < 2) return;
    if (ZVObjectBase* definition = DefinitionOf(args, 1)) SetMockInputDefinition(int(ZVGetReal(args, 0)), definition);
}

// Allowed before and after creation, unlike the input definitions: the value is kept, and an
// existing session gets it at once.
void F_DefineInputFrameDelay(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Vars().frameDelay = ZVGetInt32(args, 0);
    if (multiplayer) multiplayer->set_frame_delay(Vars().frameDelay);
}

void F_DefineExtraNetworkLatency(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Vars().extraNetworkLatency = ZVGetInt32(args, 0);
    if (multiplayer) multiplayer->set_extra_network_latency(Vars().extraNetworkLatency);
}

// The kept value also reaches sessions created later, through StartSyncTest and StartOnline.
void F_UseRandomInput(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Vars().useRandomInput = ZVGetBool(args, 0);
    if (multiplayer) multiplayer->use_random_input(Vars().useRandomInput);
}

// A call without arguments turns the messages on.
void F_DisplayEvents(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Vars().displayEvents = argc > 0 ? ZVGetBool(args, 0) : true;
}

// Plays without the network and, unlike the other two modes, does not call
// SetInRollbackMultiplayer.
void StartSinglePlayer() {
    MultiplayerVars& vars = Vars();
    dbg_csol.Output("Starting in single player mode.\n");
    if (vars.displayEvents) show_message_in_runner("Starting in single player mode.");
    // The global is assigned first because SetPrefsOnSession works on it, not on a local session.
    multiplayer = std::make_unique<Session>();
    multiplayer->start_singleplayer(multiplayerGetSessionListener(), vars.useManualStart, vars.usePlayerPrefs);
    SetStepFunction(Multiplayer_Step);
    vars.localPlayer = 0;
    set_player_info(0, false);
    Player player;
    player.type = kPlayerLocal;
    // The session counts players from 1, while localPlayer and set_player_info count from 0;
    // player 0 here is number 1 there.
    player.player_num = 1;
    int handle = 0;
    multiplayer->add_player(player, handle);
    if (vars.defaultPlayerPrefs.valid && !SetPrefsOnSession(vars.defaultPlayerPrefs, -1))
        ZVError("rollback_create_game failed to set the default player preferences.");
}

// Simulates every player on this machine. With numPlayers 3 the loop adds indices 0, 1 and 2 as
// player numbers 1, 2 and 3; index 0 is local and the others are marked remote.
void StartSyncTest() {
    MultiplayerVars& vars = Vars();
    dbg_csol.Output("Starting in local synctest mode, all events will fire twice.\n");
    if (vars.displayEvents) show_message_in_runner("Starting in local synctest mode, all events will fire twice.");
    multiplayer = std::make_unique<Session>();
    multiplayer->start_synctest(multiplayerGetSessionListener(), kGameName, vars.numPlayers, GetInputSize(),
                                vars.useManualStart, vars.usePlayerPrefs);
    multiplayer->use_random_input(vars.useRandomInput);
    SetStepFunction(Multiplayer_Step);
    SetInRollbackMultiplayer(true);
    vars.localPlayer = 0;
    for (int i = 0; i < vars.numPlayers; ++i) {
        set_player_info(uint32_t(i), i != 0);
        Player player;
        player.type = i == 0 ? kPlayerLocal : kPlayerRemote;
        player.player_num = i + 1;
        int handle = 0;
        multiplayer->add_player(player, handle);
        // Each simulated player gets the same default preferences, addressed by its zero-based
        // index.
        if (vars.defaultPlayerPrefs.valid && !SetPrefsOnSession(vars.defaultPlayerPrefs, i))
            ZVError("rollback_create_game failed to set the default player preferences.");
    }
}

// The room of the launch parameter, or the default room without one; false
// when it is there but no number of 1 to 2^32 - 1.
bool RelayRoom(uint32_t& room) {
    // `room` is set to the default before parsing, so an absent parameter succeeds with room 1.
    // Callers must not use `room` after a false result.
    const std::string text = GetParameterByKey(kRelayRoomKey);
    room = kDefaultRelayRoom;
    if (text.empty()) return true;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // The end test refuses trailing text such as "12a". The minus test is needed because strtoull
    // accepts a sign and wraps: "-18446744073709551615" would become 1 and pass the range test.
    // Too large a number comes back as the type's maximum and fails that test, so "4294967295" is
    // accepted and "4294967296" is not.
    if (*end != '\0' || text[0] == '-' || value == 0 || value > UINT32_MAX) return false;
    room = uint32_t(value);
    return true;
}

// Starts a relayed game: the relay sizes it and numbers the players, then the
// peers exchange their inputs through it. `roomSize` is what this player asks
// the relay for (the number of players when creating a game, 0 when joining).
// False, with the built-in's error raised, when no session could start.
bool StartOnline(const char* name, int64_t roomSize) {
    // All launch parameters that can be checked here are checked before a session is made. Unlike
    // the local modes, no player is added, since the relay hands out the numbers.
    MultiplayerVars& vars = Vars();
    const std::string address = GetParameterByKey(kRelayAddressKey);
    uint32_t ip = 0;
    uint16_t port = 0;
    if (address.empty()) {
        ZVError("%s: an online game needs a relay server: give the launch parameter %s=HOST:PORT.", name,
                kRelayAddressKey);
        return false;
    }
    // Port 0 is refused even when the text parses, because no server can be reached on it.
    if (!ParseAddress(address.c_str(), ip, port) || port == 0) {
        ZVError("%s: the relay server %s is not a reachable HOST:PORT.", name, address.c_str());
        return false;
    }
    uint32_t room = 0;
    if (!RelayRoom(room)) {
        ZVError("%s: %s must be a number from 1 to 4294967295.", name, kRelayRoomKey);
        return false;
    }
    std::string token = GetParameterByKey(kPlayerTokenKey);
    if (token.empty()) token = kNoPlayerToken;
    dbg_csol.Output("Starting an online game through the relay %s, room %u.\n", address.c_str(), unsigned(room));
    if (vars.displayEvents) show_message_in_runner("Starting an online game.");
    // Built in a local pointer and moved into the global after a successful start, so each failure
    // below destroys the new session and leaves `multiplayer` as it was.
    auto session = std::make_unique<Session>();
    const int started =
        session->start_relay(multiplayerGetSessionListener(), kGameName, GetInputSize(), room, address.c_str(), port,
                             roomSize, token.c_str(), vars.useManualStart, vars.usePlayerPrefs);
    // Told apart from other failures so that the message can name the launch parameter to correct.
    if (started == kResultInvalidPlayerToken) {
        ZVError("%s: %s must be a UUID text.", name, kPlayerTokenKey);
        return false;
    }
    if (started != kResultOk) {
        ZVError("%s: could not open the game's network socket to the relay %s.", name, address.c_str());
        return false;
    }
    // From here on `session` is empty, and the settings below must go through `multiplayer`.
    multiplayer = std::move(session);
    // The relay compares the peers' checksums of confirmed frames.
    multiplayer->set_report_checksum(true);
    multiplayer->use_random_input(vars.useRandomInput);
    SetStepFunction(Multiplayer_Step);
    SetInRollbackMultiplayer(true);
    return true;
}

// The mode is chosen from the arguments, the default input is prepared, and one of the three Start
// functions creates the session.
void F_CreateGame(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    MultiplayerVars& vars = Vars();
    EnterRollbackMode();
    if (self && !(self->m_InstFlags & INSTANCE_MANAGED))
        dbg_csol.Output("Warning: Function rollback_create_game is called from an unmanaged instance.\n");
    const std::string api = GetParameterByKey("api_env");
    // An empty or absent launch parameter keeps the environment already set; the same holds for
    // the frontend below.
    if (!api.empty()) api_env = api;
    const std::string frontend = GetParameterByKey("frontend_env");
    if (!frontend.empty()) frontend_env = frontend;
    // A missing count becomes 0, which the range test below reports like any other bad number.
    vars.numPlayers = argc > 0 ? ZVGetInt32(args, 0) : 0;
    if (vars.numPlayers < kMinPlayers || vars.numPlayers > kMaxPlayers)
        ZVError("rollback_create_game, number of players set to %d but must be in the range 1 to 4.", vars.numPlayers);
    // Only an explicit false as second argument leaves the sync test: (2) and (2, true) run a sync
    // test, (1, false) a single-player game and (2, false) an online one.
    if (argc > 1 && !ZVGetBool(args, 1))
        vars.sessionMode = vars.numPlayers == 1 ? kModeSinglePlayer : kModeOnline;
    else
        vars.sessionMode = kModeSyncTest;
    if (argc > 2) (void)ZVGetString(args, 2);
    // Done before the session starts, because StartSyncTest and StartOnline pass it the input size
    // at that point.
    MakeDefaultInputDefinition();
    switch (vars.sessionMode) {
        case kModeSinglePlayer:
            StartSinglePlayer();
            break;
        case kModeSyncTest:
            StartSyncTest();
            break;
        case kModeOnline:
            StartOnline("rollback_create_game", vars.numPlayers);
            break;
        default:
            ZVError("Failed to create a game (unknown session type).");
            break;
    }
}

// Joins the room the launch parameters name; true when the session started
// (the relay then says how many players the game has and which one this is).
void F_JoinGame(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // False is in place before anything can fail, so an error that ends the call early leaves a
    // valid answer.
    SetBool(result, false);
    EnterRollbackMode();
    MultiplayerVars& vars = Vars();
    // The count is not known yet: the joining side asks for no particular size and the relay
    // decides.
    vars.numPlayers = 0;
    vars.sessionMode = kModeOnline;
    MakeDefaultInputDefinition();
    SetBool(result, StartOnline("rollback_join_game", kJoinAnyRoomSize));
}

// Does nothing without a session or once the game is running, so repeated calls are harmless.
void F_StartGame(RValue&, CInstance*, CInstance*, int, RValue*) {
    if (multiplayer && !Vars().gameRunning) multiplayer->start_game();
}

// Undoes the managed-object switch and the runner's mode set by EnterRollbackMode. The session is
// not destroyed here, and gameCreated is not changed here.
void F_LeaveGame(RValue&, CInstance*, CInstance*, int, RValue*) {
    g_enableManagedObjects = 0;
    Runner_EndRollbackMultiplayerGame();
    should_leave_game();
}

// Without a session the answer is false; with one, the session's 0 means success and becomes true.
void F_SyncOnFrame(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, false);
    if (multiplayer) SetBool(result, multiplayer->sync_on_frame(false) == 0);
}

// The result is null whenever the input can't be read, for example before the game runs.
void F_GetInput(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetStruct(result, nullptr);
    if (!Vars().gameRunning) {
        ZVError("Do not read player input before the game has started. Call to rollback_get_input().");
        return;
    }
    const int player = PlayerArgument(
        self, argc, args, "Could not find player_id on this instance, you need to pass it in to rollback_get_input().");
    // The second argument is true in sync-test mode alone, where all players are simulated on this
    // machine.
    SetStruct(result, CreateInputStruct(player, Vars().sessionMode == kModeSyncTest));
}

// Follows the same rules as F_GetInput for a game that isn't running and for the choice of player.
void F_GetInfo(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetStruct(result, nullptr);
    if (!Vars().gameRunning) {
        ZVError("Do not read player info before the game has started. Call to rollback_get_info().");
        return;
    }
    const int player = PlayerArgument(
        self, argc, args, "Could not find player_id on this instance, you need to pass it in to rollback_get_info().");
    SetStruct(result, CreateInfoStruct(player));
}

}  // namespace

// Handlers with optional arguments look at argc themselves, so the number in a row is no upper
// limit: F_CreateGame reads up to three.
void InitMultiplayerFunctions() {
    Function_Add("rollback_use_manual_start", F_UseManualStart, 0, false);
    Function_Add("rollback_use_late_join", F_UseLateJoin, 0, false);
    Function_Add("rollback_chat", F_Chat, 2, false);
    Function_Add("rollback_use_player_prefs", F_UsePlayerPrefs, 1, false);
    Function_Add("rollback_set_player_prefs", F_SetPlayerPrefs, 1, false);
    Function_Add("rollback_get_player_prefs", F_GetPlayerPrefs, 1, false);
    Function_Add("rollback_define_player", F_DefinePlayer, 1, false);
    Function_Add("rollback_define_input", F_DefineInput, 1, false);
    Function_Add("rollback_define_mock_input", F_DefineMockInput, 1, false);
    Function_Add("rollback_define_input_frame_delay", F_DefineInputFrameDelay, 1, false);
    Function_Add("rollback_define_extra_network_latency", F_DefineExtraNetworkLatency, 1, false);
    Function_Add("rollback_create_game", F_CreateGame, 1, false);
    Function_Add("rollback_join_game", F_JoinGame, 1, false);
    Function_Add("rollback_start_game", F_StartGame, 1, false);
    Function_Add("rollback_leave_game", F_LeaveGame, 1, false);
    Function_Add("rollback_get_input", F_GetInput, 1, false);
    Function_Add("rollback_get_info", F_GetInfo, 1, false);
    Function_Add("rollback_use_random_input", F_UseRandomInput, 1, false);
    Function_Add("rollback_display_events", F_DisplayEvents, 1, false);
    Function_Add("rollback_sync_on_frame", F_SyncOnFrame, 1, false);
}

}  // namespace Rollback
