// The debugger link's packets: the dispatcher that runs one received packet,
// the data path that answers a command (or a batch of them) in one reply, and
// the game-structure reply. A request is magic 0xBE11C0DE, header size 44,
// packet size, command, then the command's arguments; a reply is magic, size,
// command, then the command's data.
//
// Invariants: every argument is read through a bounded reader; a packet whose
// strings or counts run past its end is dropped whole (nothing is sent for
// it); replies carry their final size.
#pragma once

#include <cstdint>

class DbgSocket;
class DbgWriter;
class DbgReader;

enum eNetworkCommand : uint32_t {
    eDbgPing = 1,
    eDbgGameStructure = 2,
    eDbgPause = 3,
    eDbgResume = 4,
    eDbgStep = 6,
    eDbgInstances = 7,
    eDbgStructs = 8,
    eDbgBreakpoints = 9,
    eDbgWatches = 10,
    eDbgUpdate = 11,
    eDbgArrays = 12,
    eDbgStructures = 13,
    eDbgRestart = 14,
    eDbgSelectedInstance = 15,
    eDbgBuffers = 16,
    eDbgPoke = 17,
    eDbgTextures = 18,
    eDbgBatch = 19,
    eDbgQuit = 20,
    eDbgDebugInfo = 21,
    eDbgFlexPanelNodes = 22,
};

// Bytes of a buffer page.
inline constexpr int kDbgBufferPage = 1024;
// Ping flag bits: profiling, frames without waiting for the room speed.
inline constexpr int32_t kDbgPingProfile = 1;
inline constexpr int32_t kDbgPingFreeRun = 2;
// Format of the game structure.
inline constexpr uint32_t kDbgStructureVersion = 22;

void ProcessDebugPacket(DbgSocket* connection, const uint8_t* packet, int size);
// Builds and sends the reply of one data command; false (nothing sent) when
// the request runs past the packet.
bool Debug_GetData(uint32_t command, DbgSocket* connection, const uint8_t* packet, int size);
// Runs one data command; false when its arguments run past the packet.
bool Debug_ReadCommand(uint32_t command, DbgWriter& reply, DbgReader& request);
void Debug_SendGameStructure(DbgSocket* connection);
void Debug_SendZVDebug(DbgSocket* connection);
void Debug_GetSelectedInstance(DbgSocket* connection);

// What command 22 reaches in the layer that owns flex panels; null answers
// every node as absent.
struct DbgPacketServices {
    // The script-side struct of a flex-panel node, or null.
    class ZVObjectBase* (*flexPanelStruct)(uint64_t nodeId) = nullptr;
};
void DbgPackets_SetServices(const DbgPacketServices& services);

// Variable ids from here on are sent with their names (set by the game
// structure: 100000 + the instance-variable name slots).
extern int32_t g_DebugVarNamesInst_Max;
