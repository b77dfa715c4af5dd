// The engine's session listener.
#include "runtime/rollback/EngineListener.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/data/Buffer.h"
#include "runtime/rollback/DumpDiff.h"
#include "runtime/rollback/InputDefinition.h"
#include "runtime/rollback/ManagedInstances.h"
#include "runtime/rollback/MultiplayerRuntime.h"
#include "runtime/rollback/StateFormat.h"
#include "runtime/rollback/netplay/Session.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomChangeCode.h"
#include "runtime/world/RoomList.h"

namespace Rollback {

namespace {

// Only the starting size: the buffer is made in the growing format, so a state of more than 128
// bytes still fits.
constexpr int kInitialStateBytes = 128;
constexpr int kDumpBytesPerLine = 32;
constexpr int kMicrosecondsPerSecond = 1000000;

// The one listener, alive for the whole program and handed out by pointer, so the session must not
// delete it. What its methods below read and change lies in multiplayerVars and other globals, not
// in this object.
KTSessionListener g_listener;

// A byte array the session owns until it hands it back through free_buffer.
unsigned char* CopyOut(const uint8_t* bytes, int size) {
    // At least one byte is allocated, so a size of 0 still gives a real pointer that free_buffer
    // can delete like the others.
    auto* out = new unsigned char[size_t(size > 0 ? size : 1)];
    if (size > 0) std::memcpy(out, bytes, size_t(size));
    return out;
}

// The session asked to stop the game.
void Leave() {
    // Only flags are set here. on_event goes on after calling this, so the event that ends the
    // game still reaches Multiplayer_Call_Event.
    multiplayerVars.leaveRequested = true;
    multiplayerVars.gameRunning = false;
}

// Runs when the session reports that the frames may start. The order matters: players and input
// buffers first, then the frame number, then the random seed, and the instances last, so that
// whatever they draw at their start comes from the fresh sequence.
void GameRunning() {
    MultiplayerVars& vars = multiplayerVars;
    dbg_csol.Output("Game is running! You are player %u.\n", unsigned(vars.localPlayer));
    // -1 marks a player who has no instance; Disconnected and SetPlayersLocal both skip such an
    // entry. A late joiner's entry is left as it is.
    if (!vars.lateJoin) vars.players[vars.localPlayer] = -1;
    if (vars.sessionMode == kModeSyncTest)
        for (int32_t i = 0; i < vars.numPlayers; ++i) vars.players[i] = -1;
    // These two modes get their input buffers here; a game joined through a server gets them in
    // GameInfo.
    if (vars.sessionMode == kModeSinglePlayer || vars.sessionMode == kModeSyncTest) InitInputBuffers(vars.numPlayers);
    vars.gameRunning = true;
    // currentFrame was set by GameInfo if there was one: 0 for a new game, the start frame for a
    // late joiner.
    SetCurrentRollbackFrame(vars.currentFrame);
    // A late joiner's state brings its instances and random state.
    if (vars.lateJoin) return;
    // Every peer's game starts from the same random sequence.
    InitRandom(0);
    StartManagedInstances();
}

// Takes over what the server says about this game. It must come before GameRunning, which relies
// on the local player, the number of players and the late join flag set here.
void GameInfo(const Event& event) {
    MultiplayerVars& vars = multiplayerVars;
    const auto& info = event.u.game_info;
    dbg_csol.Output("Server says you are player %d of total %d players.\n", info.player, info.num_players);
    InitRandom(0);
    vars.currentFrame = 0;
    // A start frame of 0 or more means the game is already under way: 600 sets lateJoin and begins
    // at frame 600, while -1 leaves the frame at 0 and lateJoin as it was.
    if (info.start_frame >= 0) {
        vars.lateJoin = true;
        vars.currentFrame = info.start_frame;
    }
    vars.localPlayer = info.player;
    vars.numPlayers = info.num_players;
    vars.connected = true;
    // No player service stands behind the relay: every player of the room is
    // known by its number, and as in a local sync test player 0 is the user
    // and the others guests. The infos must not depend on which machine this
    // is: player objects carry them in the state that peers compare.
    for (int32_t i = 0; i < vars.numPlayers; ++i)
        if (vars.playerInfos.find(i) == vars.playerInfos.end()) set_player_info(uint32_t(i), i != 0);
    if (multiplayer) {
        multiplayer->set_frame_delay(vars.frameDelay);
        multiplayer->set_extra_network_latency(vars.extraNetworkLatency);
        if (vars.usePlayerPrefs && vars.defaultPlayerPrefs.valid)
            multiplayer->set_player_prefs(reinterpret_cast<char*>(vars.defaultPlayerPrefs.data),
                                          vars.defaultPlayerPrefs.length);
    }
    // Needs numPlayers from above. The size of the input state is part of every saved state, and
    // load_game_state checks lengths against it.
    InitInputBuffers(vars.numPlayers);
}

// Drops a player and the instance that stands for them. A player without an entry in the map still
// gets the status.
void Disconnected(int32_t player) {
    MultiplayerVars& vars = multiplayerVars;
    dbg_csol.Output("Disconnected from player %u.\n", unsigned(player));
    auto it = vars.players.find(player);
    if (it != vars.players.end()) {
        // The id may outlive its instance, so the lookup can come back empty; the entry is erased
        // in either case, and from then on is_ready_to_start no longer waits for this player.
        if (it->second != -1)
            if (CInstance* inst = CInstance::Find(it->second)) Command_Destroy(inst);
        vars.players.erase(player);
    }
    Set_Player_Status(player, "DISCONNECTED");
}

// Sets the time until which this machine should wait so that the others catch up. Being 3 frames
// ahead at 60 frames per second gives 3000000 / 60 = 50000 microseconds from now.
void TimeSync(int32_t framesAhead) {
    const double fps = g_GameTimer.GetFPS();
    // Without a frame rate there is no frame length to wait for, and the division below would be
    // by zero.
    if (fps <= 0) return;
    // The product in 32 bits, the rest in floating point.
    const int32_t product = int32_t(uint32_t(framesAhead) * uint32_t(kMicrosecondsPerSecond));
    // The wait counts from the present moment and replaces an earlier one; it does not add to it.
    timesync_sleep_until = int64_t(double(Timing_Time()) + double(product) / fps);
}

void PlayerPrefs(const Event& event, ZVObjectBase* parameter) {
    const auto& prefs = event.u.player_prefs;
    dbg_csol.Output("Preferences set for player %d.\n", prefs.player);
    PlayerPref& entry = multiplayerVars.receivedPlayerPrefs[prefs.player];
    // Preferences that are too long are dropped whole, not cut: the size becomes 0 and the entry
    // is still marked valid, but empty. This keeps the copy below within entry.data.
    const uint32_t size = prefs.size <= uint32_t(kPlayerPrefsMaxBytes) ? prefs.size : 0;
    entry.length = size;
    entry.valid = true;
    std::memcpy(entry.data, prefs.data, size);
    RValue value = entry.ToRValue();
    parameter->Add("preferences", static_cast<const RValue&>(value), 0);
    // The value was made here, so it is released here, after Add has taken what it needs.
    FREE_RValue(&value);
    parameter->Add("player_id", int32_t(prefs.player), 0);
}

// A player object's "player_local" is the one member that differs from
// machine to machine, while a saved state must be the same on every machine:
// peers compare its checksums and a late joiner loads another's state. So it
// is saved as false and set from the local player again after every load.
void SetPlayersLocal(bool neutral) {
    const MultiplayerVars& vars = multiplayerVars;
    for (const auto& [player, id] : vars.players) {
        CInstance* inst = id >= 0 ? CInstance::Find(id) : nullptr;
        // Only an existing member is overwritten. An instance without it is left alone, so this
        // never changes the shape of an object.
        if (!inst || !inst->FindValue(kPlayerLocalMember)) continue;
        const bool extensible = inst->IsExtensible();
        // The flag is raised just for the Add and lowered again only if it was clear before, so
        // the object leaves with the flag it came with. The flags are saved state too, as far as
        // the instance writer includes them.
        inst->m_flags |= ZVOBJ_EXTENSIBLE;
        // With players 0, 1 and 2 and local player 1, this gives false, true, false; when neutral
        // it gives false for all three.
        inst->Add(kPlayerLocalMember, !neutral && player == vars.localPlayer, 0);
        if (!extensible) inst->m_flags &= ~uint32_t(ZVOBJ_EXTENSIBLE);
    }
}

// Players neutral while a state is written, and their own again however the
// writing ends: a value that cannot be written raises an error through it.
class NeutralPlayers {
public:
    NeutralPlayers() { SetPlayersLocal(true); }
    ~NeutralPlayers() { SetPlayersLocal(false); }
    // No copies: the end of a copy would make the players local again while the state is still
    // being written.
    NeutralPlayers(const NeutralPlayers&) = delete;
    NeutralPlayers& operator=(const NeutralPlayers&) = delete;
};

// The instance id list of a state being saved: made before the instances are
// written, and freed unless it is handed to the session.
struct IdList {
    // Stays null until SaveManagedInstances fills it. The array must come from new[], since both
    // this destructor and free_buffer release it with delete[].
    uint8_t* bytes = nullptr;
    IdList() = default;
    ~IdList() { delete[] bytes; }
    // A copy would free the same array twice.
    IdList(const IdList&) = delete;
    IdList& operator=(const IdList&) = delete;
};

}  // namespace

SessionListener* multiplayerGetSessionListener() { return &g_listener; }

// Writes a state in this order: frame (8 bytes), room (4 bytes), the managed instances, the input
// bytes, the random state. load_game_state and log_game_state_summary read the same order, so all
// three must change together. The id list goes out apart from the state, as aux.
bool KTSessionListener::save_game_state(unsigned char*& state, int& state_size, unsigned char*& aux, int& aux_size) {
    IBuffer buffer(kInitialStateBytes, eBuffer_Format_Grow, 1);
    StateWriter w(&buffer);
    w.U64(uint64_t(multiplayerVars.currentFrame));
    w.S32(Current_Room);
    const int blockStart = w.Position();
    IdList idList;
    int idListSize = 0, count = 0;
    bool saved = false;
    {
        // The inner block ends this object's life right after the instances are written, so the
        // players are their own again before anything else happens.
        const NeutralPlayers neutral;
        saved = SaveManagedInstances(&buffer, &idList.bytes, &idListSize, &count);
    }
    // On failure the caller's four outputs are untouched, and idList frees whatever list was
    // already made.
    if (!saved) return false;
    if (multiplayer) {
        // Counts the instance block alone, without the header before it or the input and random
        // state after it.
        multiplayer->stats().state_instance_bytes = w.Position() - blockStart;
        multiplayer->stats().state_instance_count = count;
    }
    const InputBuffer* input = GetInputState();
    if (input->GetSize() > 0) w.Raw(input->GetBuffer(), input->GetSize());
    // Zeroed first, so that any byte GetRndState does not fill is the same on every machine and
    // cannot upset the checksums.
    RndState random{};
    GetRndState(&random);
    w.Raw(&random, kRandomStateBytes);
    state_size = w.Position();
    // The buffer goes away when this method returns, so the session gets an array of its own.
    state = CopyOut(buffer.Data(), state_size);
    // Ownership passes to the session: the holder is left with null, and its destructor then frees
    // nothing.
    aux = std::exchange(idList.bytes, nullptr);
    aux_size = idListSize;
    return true;
}

// Serves two cases, told apart by aux. With an id list the state is one of this game's own and is
// loaded over the instances that are there; without one it comes from a peer, and the room is
// switched if needed and emptied first.
bool KTSessionListener::load_game_state(unsigned char* state, int state_size, unsigned char* aux, int aux_size) {
    MultiplayerVars& vars = multiplayerVars;
    const InputBuffer* input = GetInputState();
    // The least a state can hold: header, input and random state, with no room yet counted for
    // instances. Passing this makes the header reads below stay within the data.
    if (!state || state_size < kStateHeaderBytes + input->GetSize() + kRandomStateBytes) return false;
    IBuffer buffer(state, state_size);
    uint64_t frame = 0;
    int32_t room = 0;
    // Copied byte by byte because a received state need not be aligned for a 64-bit read.
    std::memcpy(&frame, state, 8);
    std::memcpy(&room, state + 8, 4);
    // A peer's state names its room: one this game does not have would end
    // the running room and the game with it, so the state is refused first.
    if (!aux && room != Current_Room && !Room_Exists(room)) return false;
    // The first change to the game. The refusals above come before it, so a state turned down
    // there leaves the frame and the room as they were.
    vars.currentFrame = int64_t(frame);
    SetCurrentRollbackFrame(vars.currentFrame);
    if (!aux) {
        // A peer's state: its instances are made afresh in its room.
        if (room != Current_Room) SwitchRoom(room);
        // Clearing comes after the room switch, so it is the state's own room that is emptied
        // before its instances are read in.
        if (Run_Room) Run_Room->ClearManagedInstances();
    }
    buffer.Seek(kStateHeaderBytes);
    if (!LoadManagedInstances(&buffer, aux, aux_size)) return false;
    SetPlayersLocal(false);
    // The length of the instance block is known only once it has been read, so the first size
    // check could not tell whether the input and random state are still whole behind it.
    if (buffer.Remaining() < input->GetSize() + kRandomStateBytes) return false;
    const uint8_t* tail = state + buffer.Position();
    InputBuffer* into = GetInputState();
    if (into->GetSize() > 0) std::memcpy(into->GetBuffer(), tail, size_t(into->GetSize()));
    RndState random{};
    std::memcpy(&random, tail + into->GetSize(), kRandomStateBytes);
    // Set after the instances are loaded, so random numbers drawn on the way do not shift the
    // restored sequence.
    SetRndState(&random);
    // -1 means that no room change is waiting. One left pending here would take the game out of
    // the room just restored.
    if (New_Room != -1) ZVAssertFailed("New_Room == -1", "runtime/rollback/EngineListener.cpp", __LINE__);
    return true;
}

bool KTSessionListener::compress_game_state(unsigned char* state, unsigned size, unsigned char*& out,
                                            unsigned& out_size) {
    // The buffer takes its size as an int, so anything above INT32_MAX is refused before the
    // casts.
    if (!state || size == 0 || size > unsigned(INT32_MAX)) return false;
    IBuffer buffer(int(size), eBuffer_Format_Fixed, 1);
    buffer.Write(state, 1, int(size));
    int length = 0;
    uint8_t* packed = buffer.Compress(0, int(size), &length);
    if (!packed || length < 1) {
        if (packed) MemoryManager::Free(packed);
        return false;
    }
    // The packed bytes belong to MemoryManager, while the session frees with delete[]; the copy
    // moves them from one allocator to the other.
    out = CopyOut(packed, length);
    out_size = unsigned(length);
    MemoryManager::Free(packed);
    return true;
}

bool KTSessionListener::decompress_game_state(unsigned char* data, unsigned size, unsigned char*& out,
                                              unsigned& out_size) {
    if (!data || size == 0 || size > unsigned(INT32_MAX)) return false;
    IBuffer buffer(int(size), eBuffer_Format_Fixed, 1);
    buffer.Write(data, 1, int(size));
    // The stream comes from a peer: a small one must not inflate without end.
    const int64_t limit = Buffer_GetDecompressLimit();
    // The limit is shared by all buffers, so it is only ever tightened here, to the smaller of the
    // two values, and put back right after the one call, before any return.
    Buffer_SetDecompressLimit(limit < kMaxDecompressedState ? limit : kMaxDecompressedState);
    int length = 0;
    uint8_t* unpacked = buffer.Decompress(&length);
    Buffer_SetDecompressLimit(limit);
    // A stream that is broken, over the limit or empty ends here, with the outputs untouched.
    if (!unpacked || length < 1) {
        if (unpacked) MemoryManager::Free(unpacked);
        return false;
    }
    out = CopyOut(unpacked, length);
    out_size = unsigned(length);
    MemoryManager::Free(unpacked);
    return true;
}

bool KTSessionListener::log_game_state(const char*, unsigned char* state, int size) {
    dbg_csol.Output("--------------------------\n");
    log_game_state_summary(state, size);
    dbg_csol.Output("\n");
    for (int i = 0; i < size; ++i) {
        dbg_csol.Output("%02x ", state[i]);
        // Breaks the line after bytes 31, 63 and so on, counting from 0.
        if ((i + 1) % kDumpBytesPerLine == 0) dbg_csol.Output("\n");
    }
    dbg_csol.Output("\n--------------------------\n");
    return true;
}

// Prints a state without loading it: the instances are read into detached objects that serve only
// for this report, and the running game keeps its own.
void log_game_state_summary(unsigned char* state, int size) {
    dbg_csol.Output("** state summary **\n");
    if (!state || size < kStateHeaderBytes) return;
    uint64_t frame = 0;
    int32_t room = 0;
    std::memcpy(&frame, state, 8);
    std::memcpy(&room, state + 8, 4);
    dbg_csol.Output("current frame: %d, current room: %d\n", int(uint32_t(frame)), room);
    dbg_csol.Output("size: %d bytes\n\n", size);
    IBuffer buffer(state, size);
    buffer.Seek(kStateHeaderBytes);
    std::vector<CInstance*> instances;
    const bool read = DeserializeInstances(&buffer, instances);
    if (read) {
        dbg_csol.Output("number of instances: %d\n", int(instances.size()));
        for (CInstance* inst : instances) log_instance_info(inst);
        dbg_csol.Output("\n");
        const int inputSize = GetInputState()->GetSize();
        // The input and random state are printed only if both are complete; otherwise the summary
        // just ends after the instances.
        if (buffer.Remaining() >= inputSize + kRandomStateBytes) {
            const uint8_t* tail = state + buffer.Position();
            dbg_csol.Output("\ninput data:\n");
            for (int i = 0; i < inputSize; ++i) dbg_csol.Output("%02x ", tail[i]);
            dbg_csol.Output("\n");
            RndState random{};
            std::memcpy(&random, tail + inputSize, kRandomStateBytes);
            dbg_csol.Output("random state:\n");
            dbg_csol.Output("seed: %d\n", int(random.seed));
            dbg_csol.Output("index: %d\n", int(random.index));
            dbg_csol.Output("state: ");
            for (uint32_t word : random.state) dbg_csol.Output("%04x ", word);
            dbg_csol.Output("\n");
        }
    }
    // Done even when reading failed, because the list may already hold the instances read before
    // the failure.
    for (CInstance* inst : instances) delete inst;
}

void log_instance_info(CInstance* instance) {
    const char* name = Object_Name(instance->i_objectindex);
    dbg_csol.Output("- %s, x: %4f, y: %4f\n", name ? name : "", double(instance->i_x), double(instance->i_y));
}

// A new DumpDiff for each report, so the values seen in one do not hide differences in the next.
bool KTSessionListener::log_game_state_diff(unsigned char* a, int a_size, unsigned char* b, int b_size) {
    DumpDiff().Show(a, a_size, b, b_size);
    return true;
}

unsigned char* KTSessionListener::allocate_buffer(unsigned size) { return new unsigned char[size ? size : 1]; }

// Fits every array given to the session here: those from CopyOut, from allocate_buffer and the id
// list all come from new[].
void KTSessionListener::free_buffer(unsigned char* buffer) { delete[] buffer; }

bool KTSessionListener::advance_frame() { return Multiplayer_Step_Advance(); }

// Handles the event inside the engine first and then passes it to the game with a parameter
// object. Running and time sync return early and are not passed on; an event code not listed here
// is, with an empty object.
bool KTSessionListener::on_event(const Event& event) {
    MultiplayerVars& vars = multiplayerVars;
    ZVObjectBase* parameter = AllocateGenericObject();
    const auto& u = event.u;
    switch (event.code) {
        case kEventConnectedToPeer:
            dbg_csol.Output("Connected to player %d.\n", u.connected.player);
            // The player counts from now on, though without an instance, so is_ready_to_start
            // begins to wait for their info and avatar.
            vars.players[u.connected.player] = -1;
            parameter->Add("player_id", int32_t(u.connected.player), 0);
            break;
        case kEventSynchronizingWithPeer:
            // Printed for the first step only, so the progress is one step's share: a total of 5
            // prints 20%. A total of 0 prints 100 and avoids a division by zero.
            if (u.synchronizing.count == 1)
                dbg_csol.Output("Synchronizing with player %d, progress: %d%%\n", u.synchronizing.player,
                                u.synchronizing.total != 0 ? 100 / u.synchronizing.total : 100);
            parameter->Add("player_id", int32_t(u.synchronizing.player), 0);
            parameter->Add("count", int32_t(u.synchronizing.count), 0);
            parameter->Add("total", int32_t(u.synchronizing.total), 0);
            break;
        case kEventSynchronizedWithPeer:
            dbg_csol.Output("Synchronized with player %d.\n", u.synchronized.player);
            parameter->Add("player_id", int32_t(u.synchronized.player), 0);
            break;
        case kEventRunning:
            GameRunning();
            return true;
        case kEventDisconnectedFromPeer:
            // Runs before the game hears of it, so by then the player's entry is gone.
            Disconnected(u.disconnected.player);
            parameter->Add("player_id", int32_t(u.disconnected.player), 0);
            break;
        case kEventTimeSync:
            TimeSync(u.timesync.frames_ahead);
            return true;
        case kEventConnectionInterrupted:
            dbg_csol.Output("Connection to player %u interrupted, timeout: %d\n",
                            unsigned(u.connection_interrupted.player), u.connection_interrupted.disconnect_timeout);
            Set_Player_Status(u.connection_interrupted.player, "INTERRUPTED");
            parameter->Add("player_id", int32_t(u.connection_interrupted.player), 0);
            parameter->Add("timeout", int32_t(u.connection_interrupted.disconnect_timeout), 0);
            break;
        case kEventConnectionResumed:
            dbg_csol.Output("Connection to player %u resumed.\n", unsigned(u.connection_resumed.player));
            Set_Player_Status(u.connection_resumed.player, "RESUMED");
            parameter->Add("player_id", int32_t(u.connection_resumed.player), 0);
            break;
        case kEventGameFull:
            dbg_csol.Output("Game is full!\n");
            Leave();
            break;
        case kEventGameInfo:
            GameInfo(event);
            parameter->Add("player_id", int32_t(u.game_info.player), 0);
            parameter->Add("num_players", int32_t(u.game_info.num_players), 0);
            break;
        case kEventConnectionRejected:
            dbg_csol.Output("Client version unsupported\n");
            Leave();
            break;
        case kEventProtocolVersionUnsupported: {
            char text[kEventTextBytes];
            // The text may fill its field without a terminator, so it is copied and its last byte
            // overwritten before it is printed.
            std::memcpy(text, u.protocol_version_unsupported.text, sizeof text);
            text[kEventTextBytes - 1] = '\0';
            dbg_csol.Output("Unsupported protocol version. Error: %s\n", text);
            Leave();
            break;
        }
        case kEventGameEnded: {
            char text[kEventTextBytes];
            std::memcpy(text, u.game_ended.text, sizeof text);
            text[kEventTextBytes - 1] = '\0';
            dbg_csol.Output("The game has ended. Error: %s\n", text);
            g_enableManagedObjects = 0;
            Runner_EndRollbackMultiplayerGame();
            Leave();
            break;
        }
        case kEventChatMessage: {
            // One byte longer than the field, so a message of full length keeps its last
            // character; the error texts above give theirs up for the terminator.
            char message[kChatMessageBytes + 1];
            std::memcpy(message, u.chat.message, kChatMessageBytes);
            message[kChatMessageBytes] = '\0';
            if (u.chat.to == -1)
                dbg_csol.Output("Received chat message from player %d to everyone: \"%s\".\n", u.chat.from, message);
            else
                dbg_csol.Output("Received chat message from player %d to %d: \"%s\".\n", u.chat.from, u.chat.to,
                                message);
            parameter->Add("message", static_cast<const char*>(message), 0);
            parameter->Add("from", int32_t(u.chat.from), 0);
            parameter->Add("to", int32_t(u.chat.to), 0);
            break;
        }
        case kEventPlayerPrefs:
            PlayerPrefs(event, parameter);
            break;
        case kEventHighLatency:
            dbg_csol.Output("Latency too high, not allowed to join game.\n");
            Leave();
            break;
        case kEventPlayerJoined:
            dbg_csol.Output("Player %d joined the game.\n", u.player_joined.player);
            Create_Player(u.player_joined.player);
            break;
        default:
            break;
    }
    Multiplayer_Call_Event(uint64_t(int64_t(event.code)), parameter);
    return true;
}

// Tells the session whether the game may start. A running game and a game with no players are
// ready at once; otherwise each player needs an info and a loaded avatar.
bool KTSessionListener::is_ready_to_start() {
    const MultiplayerVars& vars = multiplayerVars;
    if (vars.gameRunning) return true;
    if (vars.players.empty()) return true;
    if (vars.playerInfos.empty()) return false;
    bool ready = true;
    for (const auto& entry : vars.players) {
        const auto info = vars.playerInfos.find(entry.first);
        if (info == vars.playerInfos.end()) {
            ready = false;
            continue;
        }
        const CSprite* sprite = Sprite_Data(info->second.avatarSprite);
        // A sprite of 1 by 1 counts as an avatar that has not arrived yet; 32 by 32 passes. One
        // player who is not ready is enough to hold the start, as nothing sets the result back to
        // true.
        if (!sprite || (sprite->m_width == 1 && sprite->m_height == 1)) ready = false;
    }
    return ready;
}

}  // namespace Rollback
