// The record of the running rollback game, its frame step, player objects
// and reset.
#include "runtime/rollback/MultiplayerRuntime.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/Buffer.h"
#include "runtime/layers/Layer.h"
#include "runtime/rollback/DeadRefs.h"
#include "runtime/rollback/InputDefinition.h"
#include "runtime/rollback/InstanceDeserializing.h"
#include "runtime/rollback/InstanceSerializing.h"
#include "runtime/rollback/netplay/Session.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/sprites/SpriteAdd.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomChangeCode.h"

namespace Rollback {

// Runs a rollback game frame by frame around one shared record, multiplayerVars, and the session
// held in multiplayer. Multiplayer_Step frames the work: it swaps in the game's random state,
// gives the session its idle time and calls Multiplayer_Step_Update, which raises the start event,
// creates the players and adds the local input. Multiplayer_Step_Advance then simulates one frame
// from the synchronized inputs and moves the frame counters. Leaving takes two stages:
// should_leave_game only sets flags, and the next Multiplayer_Step tears everything down through
// reset_game_state.
MultiplayerVars multiplayerVars;
// Null when no session exists. Code that has just run a phase or an event tests it again before
// use.
std::unique_ptr<Session> multiplayer;
// A time on the Timing_Time clock; 0 means no wait is pending.
int64_t timesync_sleep_until = 0;

namespace {

constexpr const char* kGuardBeforeStart = "Managed object can't be changed before the game has started";
constexpr const char* kGuardDraw = "Managed object can't be changed during the draw event";
constexpr const char* kManualPlayersNotice =
    "If player objects are created manually, make sure they are managed or multiplayer may not work correctly.\n";
// Masking with all three flags and comparing with INSTANCE_MANAGED alone accepts an instance only
// when the other two are clear.
constexpr uint32_t kManagedStateMask = INSTANCE_MANAGED | INSTANCE_MARKED | INSTANCE_REMOVED;

// The phases of the frame being stepped; the runtime's own outside a step.
DefaultSteps* g_steps = nullptr;
DefaultSteps& Steps() { return g_steps ? *g_steps : GetDefaultSteps(); }

// The event parameter stays reachable for scripts until the next event.
ZVObjectBase* EventParamRoot() { return multiplayerVars.eventParam; }
void KeepEventParam(ZVObjectBase* parameter) {
    // The provider is registered once and reads the field anew at each call, so storing a new
    // parameter is enough to root it and to let go of the one before.
    static bool registered = false;
    if (!registered) {
        GC_AddDynamicRootProvider(EventParamRoot);
        registered = true;
    }
    multiplayerVars.eventParam = parameter;
}

// Runs the phase with managed objects refused, the reason ending the refusal.
// The guard comes down also when a script error leaves the phase.
template <typename Phase>
void Guarded(const char* reason, Phase phase) {
    struct Guard {
        explicit Guard(const char* why) {
            // A counter and not a flag, so that when guarded phases nest, leaving the inner one
            // does not lift the outer refusal.
            ++g_nManagedObjectGuard;
            g_managedObjectGuardError = why;
        }
        ~Guard() { --g_nManagedObjectGuard; }
    } guard(reason);
    phase();
}

// Sets a member of an instance, which may not take new variables by itself.
template <typename T>
void AddMember(CInstance* inst, const char* name, T value) {
    const bool extensible = inst->IsExtensible();
    inst->m_flags |= ZVOBJ_EXTENSIBLE;
    inst->Add(name, value, 0);
    // The flag is cleared only if it was clear before; an instance that was extensible already
    // must stay so.
    if (!extensible) inst->m_flags &= ~uint32_t(ZVOBJ_EXTENSIBLE);
}

// Raised with firstStart true once, when the game begins running, and with false after a room
// change inside the running game.
void RaiseStart(bool firstStart, bool lateJoin) {
    ZVObjectBase* parameter = AllocateGenericObject();
    parameter->Add("num_players", int32_t(multiplayerVars.numPlayers), 0);
    parameter->Add("player_id", int32_t(multiplayerVars.localPlayer), 0);
    parameter->Add("first_start", firstStart, 0);
    parameter->Add("late_join", lateJoin, 0);
    Multiplayer_Call_Started(parameter);
}

}  // namespace

// ---- player preferences -------------------------------------------------

PlayerPref::PlayerPref(const RValue& value) {
    IBuffer buffer(kPlayerPrefsMaxBytes, 1, 1);
    // The empty instance list turns instance mapping off. The three members are set together and
    // only for a result of 1 to kPlayerPrefsMaxBytes bytes, so valid never vouches for a partial
    // write.
    InstanceSerializingContext context({});
    if (!context.SerializeRValue(&buffer, nullptr, &value)) return;
    const int written = buffer.Position();
    // Longer preferences would not fit the peers' messages either.
    if (written <= 0 || written > kPlayerPrefsMaxBytes) return;
    std::memcpy(data, buffer.Data(), size_t(written));
    length = uint32_t(written);
    valid = true;
}

RValue PlayerPref::ToRValue() const {
    RValue out{};
    out.kind = KIND_UNDEFINED;
    // The length is checked before it sizes the buffer and the read from data. Zero or too long
    // gives undefined, as damaged bytes do; the caller frees the result with FREE_RValue.
    if (length == 0 || length > kPlayerPrefsMaxBytes) return out;
    IBuffer buffer(int(length), 1, 1);
    buffer.Write(data, 1, int(length));
    // Writing left the position at the end; reading has to start at the first byte.
    buffer.Seek(0);
    InstanceDeserializingContext context({});
    if (!context.DeserializeRValue(&buffer, nullptr, nullptr, &out) || context.Damaged()) {
        // A failed read can leave a partly built value, so it is released before the kind is set
        // back to undefined.
        FREE_RValue(&out);
        out.kind = KIND_UNDEFINED;
        return out;
    }
    context.PerformPostfix();
    return out;
}

// ---- random state ------------------------------------------------------------

void OverrideRndState(RndState& saved, RndState& game) {
    // The ordinary state must be captured before the game's replaces it. Pairs with
    // RestoreRndState on the same two records.
    GetRndState(&saved);
    SetRndState(&game);
    g_randomSeedGuard = 1;
}

void RestoreRndState(RndState& saved, RndState& game) {
    g_randomSeedGuard = 0;
    // The game's state is stored back before the ordinary one returns; without that, the next
    // override would replay the same random numbers.
    GetRndState(&game);
    SetRndState(&saved);
}

// ---- frame step ----------------------------------------------------------------

void Multiplayer_Step(DefaultSteps& steps) {
    MultiplayerVars& vars = multiplayerVars;
    // A leave asked for during an earlier step is carried out here, before any phase runs, so the
    // session is not destroyed underneath code that is still using it.
    if (vars.leaveRequested) {
        reset_game_state();
        ResetInputBuffers();
        return;
    }
    if (!multiplayer) return;
    // The phases stay those of this frame, and the ordinary random state
    // comes back, also when a script error leaves the step.
    struct FrameScope {
        // The phases that were current before this step; putting them back lets steps nest.
        DefaultSteps* outer;
        RndState saved{};
        // Tells which random state is in force, so the destructor swaps back only if the step was
        // left while the game's was active. After a normal end it has nothing left to swap.
        bool gameRandom = false;
        explicit FrameScope(DefaultSteps* s) : outer(g_steps) { g_steps = s; }
        void Game() {
            OverrideRndState(saved, multiplayerVars.gameRndState);
            gameRandom = true;
        }
        void Ordinary() {
            RestoreRndState(saved, multiplayerVars.gameRndState);
            gameRandom = false;
        }
        ~FrameScope() {
            if (gameRandom) Ordinary();
            g_steps = outer;
        }
    } frame(&steps);
    frame.Game();
    steps.Begin();
    if (multiplayer) multiplayer->idle();
    bool paused = false;
    // While the clock is short of the target, update and draw are skipped but Begin, idle and End
    // still run, so the session keeps being served. With a target of 5000, a step at 4999 pauses;
    // one at 5000 clears the target and runs in full.
    if (timesync_sleep_until > 0) {
        if (Timing_Time() < timesync_sleep_until)
            paused = true;
        else
            timesync_sleep_until = 0;
    }
    if (!paused) {
        Multiplayer_Step_Update();
        // Drawing uses the ordinary random state: numbers drawn there would otherwise advance the
        // game's sequence, which must depend on the simulated frames alone.
        frame.Ordinary();
        Guarded(kGuardDraw, [&] { steps.Draw(); });
        frame.Game();
    }
    steps.End();
    frame.Ordinary();
}

void Multiplayer_Step_Update() {
    MultiplayerVars& vars = multiplayerVars;
    DefaultSteps& steps = Steps();
    steps.HandleIO();
    // Until the game runs, the room is updated with managed objects refused; no input is added and
    // no rollback frame is counted.
    if (!vars.gameRunning) {
        Guarded(kGuardBeforeStart, [&] { steps.Update(); });
        return;
    }
    if (!vars.startEventSent) {
        // Set before the event is raised, so the event cannot be sent twice even if a script error
        // leaves it.
        vars.startEventSent = true;
        RaiseStart(true, vars.lateJoin);
        // When the start event asks for another room, the step ends with playersPending still set,
        // leaving the players to a later step.
        if (New_Room != -1) return;
    }
    if (vars.playersPending) {
        vars.playersPending = false;
        Check_Dead_Refs();
        if (!vars.lateJoin) Create_Players();
    }
    // With localPlayer at -1 there is no input to add and the frame still advances. A local input
    // that is missing or refused ends the step instead, and the frame counter stays where it is.
    if (vars.localPlayer != -1 && multiplayer) {
        InputBuffer* input = PollInput();
        if (!input || multiplayer->add_local_input(vars.localPlayer, input->GetBuffer(), input->GetSize()) != 0) return;
    }
    Multiplayer_Step_Advance();
}

// Simulates one frame: synchronized inputs, update, counters, then the session's own advance. It
// takes its phases from Steps(), so it also works when called outside Multiplayer_Step.
bool Multiplayer_Step_Advance() {
    MultiplayerVars& vars = multiplayerVars;
    if (!multiplayer) return false;
    DefaultSteps& steps = Steps();
    InputBuffer* buffer = GetInputBuffer();
    int disconnectFlags = 0;
    // Overwrites the buffer with the inputs for this frame; they are committed before Update so
    // that the simulation runs on them. On failure nothing has been simulated yet.
    if (multiplayer->synchronize_input(buffer->GetBuffer(), buffer->GetSize(), disconnectFlags) != 0) return false;
    CommitInputBuffer();
    steps.Update();
    // The update may have asked to leave or ended the session, which is used without a further
    // test below.
    if (vars.leaveRequested || !multiplayer) return false;
    if (New_Room != -1) {
        // A room change needs the session's consent before the counter moves. If it is refused at
        // frame 120, New_Room is dropped and currentFrame stays 120; if granted, the counter
        // becomes 121 and the change follows below.
        if (multiplayer->sync_on_frame(true) != 0) {
            dbg_csol.Output("Failed sync_on_frame: %ld, skip changing rooms to %d and rerun the frame.\n",
                            long(vars.currentFrame), New_Room);
            New_Room = -1;
            return false;
        }
        dbg_csol.Output("Success sync_on_frame: %ld, change room to %d.\n", long(vars.currentFrame), New_Room);
    }
    ++vars.currentFrame;
    SetCurrentRollbackFrame(vars.currentFrame);
    SetConfirmedRollbackFrame(int64_t(multiplayer->get_last_confirmed_frame()));
    if (New_Room != -1) {
        if (steps.CheckRoomChange()) return false;
        // The new room has no player objects from this code yet, so they are created again before
        // the start event, which therefore finds them in place.
        Check_Dead_Refs();
        Create_Players();
        RaiseStart(false, false);
    }
    // Tested again because the room change, the Create events and the start event have run since
    // the last test.
    if (multiplayer) multiplayer->advance_frame();
    return true;
}

// ---- leaving -------------------------------------------------------------------------

void reset_game_state() {
    dbg_csol.Output("Resetting the game state\n");
    if (multiplayer) {
        multiplayer->close();
        multiplayer.reset();
    }
    const MultiplayerVars kept = multiplayerVars;
    MultiplayerVars fresh;
    // Only the fields copied here survive leaving; all others, such as the players and the pending
    // flags, return to their initial values. A new setting that must outlive a session has to be
    // added to this list.
    fresh.frameDelay = kept.frameDelay;
    fresh.extraNetworkLatency = kept.extraNetworkLatency;
    fresh.playerObject = kept.playerObject;
    fresh.playerLayerName = kept.playerLayerName;
    fresh.displayEvents = kept.displayEvents;
    fresh.useRandomInput = kept.useRandomInput;
    fresh.useManualStart = kept.useManualStart;
    fresh.useLateJoin = kept.useLateJoin;
    fresh.gameRndState = kept.gameRndState;
    // Assigned in place, so references to multiplayerVars held by functions further up the call
    // stack stay valid.
    multiplayerVars = fresh;
    SetCurrentRollbackFrame(0);
    SetStepFunction(nullptr);
    SetInRollbackMultiplayer(false);
}

// Touches no session object, so it can be called from within a frame: Multiplayer_Step_Advance
// stops after the update when it sees the flag, and the next Multiplayer_Step does the reset.
void should_leave_game() {
    multiplayerVars.leaveRequested = true;
    multiplayerVars.gameRunning = false;
}

// ---- player objects ----------------------------------------------------------------

CLayer* GetPlayerLayer() {
    // An empty name selects kDefaultPlayerLayer. The result is null without a room or a matching
    // layer, and callers must test for it.
    const std::string& name = multiplayerVars.playerLayerName;
    CLayer* layer = Run_Room
                        ? CLayerManager::GetLayerFromName(Run_Room, name.empty() ? kDefaultPlayerLayer : name.c_str())
                        : nullptr;
    if (!layer)
        ZVError(
            "Could not get the layer to create players. You should pass layer name to the rollback_define_player "
            "function or create Instances layer.");
    return layer;
}

void Create_Players() {
    dbg_csol.Output("Creating %d player objects in room.\n", int(multiplayerVars.players.size()));
    CLayer* layer = GetPlayerLayer();
    if (!layer) return;
    // The indices first: a Create event may change the map.
    std::vector<int32_t> indices;
    for (const auto& entry : multiplayerVars.players) indices.push_back(entry.first);
    for (int32_t index : indices) Create_Player(layer, index);
}

void Create_Player(int player) {
    if (CLayer* layer = GetPlayerLayer()) Create_Player(layer, player);
}

void Create_Player(CLayer* layer, int index) {
    MultiplayerVars& vars = multiplayerVars;
    dbg_csol.Output("Creating player object for player %d.\n", index);
    // -1 means that no player object was defined and scripts make their own; that is a notice, not
    // an error.
    if (vars.playerObject == -1) {
        dbg_csol.Output("%s", kManualPlayersNotice);
        return;
    }
    if (!Object_Exists(vars.playerObject)) {
        dbg_csol.Output("Could not find the provided player object: %d.\n", vars.playerObject);
        return;
    }
    CInstance* inst = Run_Room ? Run_Room->AddInstance(0.0f, 0.0f, layer, vars.playerObject) : nullptr;
    if (!inst) return;
    // Only managed instances are written into the saved state, so an unmanaged player would not go
    // back with the rest on a rollback.
    if (!(inst->m_InstFlags & INSTANCE_MANAGED))
        ZVError("Player objects must be managed when running multiplayer games.");
    // Replaces the id from the previous room and is in place before the events below run.
    vars.players[index] = inst->i_id;

    const auto info = vars.playerInfos.find(index);
    if (info != vars.playerInfos.end()) {
        // A name must come from the player's info, except with one player or in a sync test, where
        // a missing entry gives a made-up one: index 0 becomes "local player 0".
        AddMember(inst, "player_name", info->second.name.c_str());
    } else if (vars.numPlayers == 1 || vars.sessionMode == kModeSyncTest) {
        AddMember(inst, "player_name", ("local player " + std::to_string(index)).c_str());
    } else {
        ZVError("Failed to get user info for player_id %d.", index);
    }
    AddMember(inst, "player_id", int32_t(index));
    AddMember(inst, kPlayerLocalMember, index == vars.localPlayer);
    // A player without info: empty texts and -1, so scripts can tell.
    const bool known = info != vars.playerInfos.end();
    AddMember(inst, "player_avatar_url", known ? info->second.avatarUrl.c_str() : "");
    AddMember(inst, "player_avatar_sprite", int32_t(known ? info->second.avatarSprite : -1));
    AddMember(inst, "player_type", known ? (info->second.guest ? "Guest" : "User") : "");
    AddMember(inst, "player_user_id", known ? info->second.userId.c_str() : "");
    RValue prefs{};
    prefs.kind = KIND_UNDEFINED;
    const auto received = vars.receivedPlayerPrefs.find(index);
    // Stays undefined when nothing was received or the bytes cannot be read. The value is owned
    // here and freed once the member is set.
    if (received != vars.receivedPlayerPrefs.end()) prefs = received->second.ToRValue();
    AddMember(inst, "player_prefs", static_cast<const RValue&>(prefs));
    FREE_RValue(&prefs);

    // All the player members are set by now, so both events can read them. The created flag goes
    // up between the two.
    Perform_Event(inst, inst, EVENT_PRECREATE, 0);
    inst->m_InstFlags |= INSTANCE_CREATED;
    Perform_Event(inst, inst, EVENT_CREATE, 0);
}

bool Is_Player_Config_Valid() {
    const int object = multiplayerVars.playerObject;
    if (object != -1 && Object_Exists(object)) return true;
    dbg_csol.Output("%s", kManualPlayersNotice);
    return false;
}

void Set_Player_Status(int player, const char* status) {
    // Looked up with find, so a status for an unknown player is dropped and does not create an
    // empty entry that would pass for known info.
    auto it = multiplayerVars.playerInfos.find(player);
    if (it != multiplayerVars.playerInfos.end()) it->second.status = status;
}

void StartManagedInstances() {
    if (!Run_Room) return;
    for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive)
        if ((i->m_InstFlags & kManagedStateMask) == INSTANCE_MANAGED) i->i_imageindex = 0;
}

// ---- events to scripts --------------------------------------------------------------

ZVObjectBase* AllocateGenericObject() { return JS_NewStandardObject(); }

void Multiplayer_Call_Event(uint64_t id, ZVObjectBase* parameter) {
    // Id and parameter are stored before the event is performed, because handlers run inside that
    // call. Start events use id 0.
    multiplayerVars.eventId = int64_t(id);
    KeepEventParam(parameter);
    Perform_Event_All(EVENT_OTHER, kRollbackEvent);
}

void Multiplayer_Call_Started(ZVObjectBase* parameter) {
    multiplayerVars.eventId = 0;
    KeepEventParam(parameter);
    Perform_Event_All(EVENT_OTHER, kRollbackStartEvent);
}

// ---- players and service --------------------------------------------------------------

std::string test_api_env = "api.test.kestova-play.net";
std::string test_fe_env = "play.test.kestova-play.net";
std::string stage_api_env = "api.stage.kestova-play.net";
std::string stage_fe_env = "play.stage.kestova-play.net";
std::string prod_api_env = "api.kestova-play.net";
std::string prod_fe_env = "play.kestova-play.net";
// A copy taken during static initialization, which follows the order of definition within a file:
// the prod strings must stay above these two lines.
std::string api_env = prod_api_env;
std::string frontend_env = prod_fe_env;

std::string GetParameterByKey(const char* key) {
    const size_t keyLength = std::strlen(key);
    // Starts at 1 because argument 0 is the program. A match without '=' is passed over and the
    // search goes on. The value begins after the first '=', so key "-opt" and argument "-opt=a=b"
    // give "a=b"; an empty result means either no match or an empty value.
    for (int i = 1; i < g_nArgC; ++i) {
        const char* parameter = g_pArgV ? g_pArgV[i] : nullptr;
        if (!parameter || std::strncmp(parameter, key, keyLength) != 0) continue;
        const char* equals = std::strchr(parameter, '=');
        if (equals) return equals + 1;
    }
    return {};
}

void set_player_info(uint32_t player, bool guest) {
    // Creates the entry or overwrites the one already there.
    PlayerInfo& info = multiplayerVars.playerInfos[int32_t(player)];
    info.name = "player " + std::to_string(player);
    info.avatarUrl.clear();
    info.status = "JOINED";
    info.guest = guest;
    info.userId.clear();
    const int sprite = Sprite_AddEmpty(nullptr);
    // A negative index means no sprite was made; it is stored as it is, without a placeholder.
    if (sprite >= 0) Sprite_CreatePlaceholder(sprite);
    info.avatarSprite = sprite;
}

ZVObjectBase* CreateInfoStruct(int player) {
    const MultiplayerVars& vars = multiplayerVars;
    ZVObjectBase* info = AllocateGenericObject();
    // With two players, 0 and 1 are accepted. Otherwise the error is raised and, should it return,
    // the caller gets a struct without members.
    if (player < 0 || player >= vars.numPlayers) {
        ZVError("Info player_id %d is out of range.", player);
        return info;
    }
    const auto it = vars.playerInfos.find(player);
    if (it != vars.playerInfos.end()) {
        // The names and fallbacks match the members Create_Player sets on the instance; change
        // both together so that scripts see the same data either way.
        info->Add("player_name", it->second.name.c_str(), 0);
        info->Add("player_avatar_url", it->second.avatarUrl.c_str(), 0);
        info->Add("player_avatar_sprite", int32_t(it->second.avatarSprite), 0);
        info->Add("player_type", it->second.guest ? "Guest" : "User", 0);
        info->Add("player_user_id", it->second.userId.c_str(), 0);
        return info;
    }
    if (vars.numPlayers == 1 || vars.sessionMode == kModeSyncTest)
        info->Add("player_name", ("local player " + std::to_string(player)).c_str(), 0);
    else
        ZVError("Failed to get user info for player_id %d.", player);
    // Nothing is known of the player: empty texts and -1, as on its object.
    info->Add("player_avatar_url", "", 0);
    info->Add("player_avatar_sprite", int32_t(-1), 0);
    info->Add("player_type", "", 0);
    info->Add("player_user_id", "", 0);
    return info;
}

void show_message_in_runner(const char*, ...) {}
void Multiplayer_UpdateStats() {}
void report_status(const char*) {}

}  // namespace Rollback
