// The engine side of a running rollback game: the one record of the game
// (MultiplayerVars), the current session, and the frame step that replaces
// the ordinary one while a game exists. The step lets the session poll,
// feeds it the local input, simulates exactly the frames the session
// releases, draws, and keeps the game's random sequence apart from the one
// drawing and the rest of the runtime use.
//
// Invariants: only simulated code (Begin, the update, End and the session's
// saves, loads and re-simulations) runs with the game random state
// installed, and then g_randomSeedGuard is set; managed objects cannot change
// while the game has not started or while drawing (g_nManagedObjectGuard);
// a room changes while running only on a frame the session accepted.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "runtime/core/support/Random.h"
#include "runtime/core/values/RValue.h"
#include "runtime/rollback/netplay/SessionTypes.h"

class CInstance;
class CLayer;
class DefaultSteps;
class ZVObjectBase;

namespace Rollback {

class Session;

// A player's preferences as the bytes of one serialised script value.
struct PlayerPref {
    PlayerPref() = default;
    // Serialises the value; a value whose form exceeds the data is refused
    // (valid stays false, length 0).
    explicit PlayerPref(const RValue& value);
    // The value back (undefined when the bytes do not read).
    RValue ToRValue() const;

    uint32_t length = 0;
    bool valid = false;
    uint8_t data[kPlayerPrefsMaxBytes] = {};
};

// What the game knows of a player.
struct PlayerInfo {
    std::string name;
    std::string avatarUrl;
    int avatarSprite = -1;
    std::string status;
    bool guest = false;
    std::string userId;
};

// Session modes of the record.
enum SessionMode : int32_t {
    kModeSinglePlayer = 0,
    kModeSyncTest = 1,
    kModeOnline = 2,
    kModeNone = 3,
};

// Other events raised to scripts.
constexpr int kRollbackStartEvent = 77;
constexpr int kRollbackEvent = 78;
// The layer player objects go on when no name was given.
constexpr const char* kDefaultPlayerLayer = "Instances";
// The player object's member that tells whether it is this machine's player.
constexpr const char* kPlayerLocalMember = "player_local";

struct MultiplayerVars {
    bool playersPending = true;
    bool startEventSent = false;
    bool gameCreated = false;
    bool leaveRequested = false;
    bool connected = false;
    bool gameRunning = false;
    bool lateJoin = false;
    int32_t numPlayers = 0;
    std::map<int32_t, int32_t> players;  // player -> instance id, -1 until created
    std::map<int32_t, PlayerInfo> playerInfos;
    int32_t localPlayer = -1;
    int32_t frameDelay = -1;
    int32_t extraNetworkLatency = 0;
    int32_t playerObject = -1;
    std::string playerLayerName;
    int32_t sessionMode = kModeNone;
    bool displayEvents = true;
    bool useRandomInput = true;
    bool useManualStart = false;
    bool useLateJoin = false;
    bool usePlayerPrefs = false;
    PlayerPref defaultPlayerPrefs;
    std::map<int32_t, PlayerPref> receivedPlayerPrefs;
    int64_t currentFrame = 0;
    int64_t eventId = 0;
    ZVObjectBase* eventParam = nullptr;
    RndState gameRndState{};
};

extern MultiplayerVars multiplayerVars;
extern std::unique_ptr<Session> multiplayer;
// Runtime clock time (microseconds) until which simulation pauses; 0: none.
extern int64_t timesync_sleep_until;

void Multiplayer_Step(DefaultSteps& steps);
void Multiplayer_Step_Update();
bool Multiplayer_Step_Advance();
void OverrideRndState(RndState& saved, RndState& game);
void RestoreRndState(RndState& saved, RndState& game);
void reset_game_state();
void should_leave_game();

void Create_Players();
void Create_Player(CLayer* layer, int player);
void Create_Player(int player);
// The player layer of the running room, or null after the layer error.
CLayer* GetPlayerLayer();
bool Is_Player_Config_Valid();
void Set_Player_Status(int player, const char* status);
void StartManagedInstances();

// A new empty script struct (event parameters, info structs).
ZVObjectBase* AllocateGenericObject();
void Multiplayer_Call_Event(uint64_t id, ZVObjectBase* parameter);
void Multiplayer_Call_Started(ZVObjectBase* parameter);
// Hooks for a visible notice and status display: nothing is shown here.
// The multiplayer service's hosts (configuration): the API and front-end
// host of each environment, and the two in use (the production ones unless a
// launch parameter names others).
extern std::string test_api_env, test_fe_env, stage_api_env, stage_fe_env, prod_api_env, prod_fe_env;
extern std::string api_env, frontend_env;
// The value after the first '=' of the first launch parameter that begins
// with the key and holds an '='; "" without one.
std::string GetParameterByKey(const char* key);
// Fills the player's info as a player set up on this machine.
void set_player_info(uint32_t player, bool guest);
// The script struct describing a player ("player_name" and the rest).
ZVObjectBase* CreateInfoStruct(int player);

void show_message_in_runner(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Multiplayer_UpdateStats();
void report_status(const char* text);

}  // namespace Rollback
