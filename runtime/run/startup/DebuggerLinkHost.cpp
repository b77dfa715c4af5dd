#include "runtime/run/startup/DebuggerLinkHost.h"

#include <chrono>
#include <exception>
#include <thread>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/code/VMBuffer.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/RValue.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/debug/link/DbgBreakpoints.h"
#include "runtime/debug/link/DbgLinkHost.h"
#include "runtime/debug/link/DbgPackets.h"
#include "runtime/debug/link/DbgServer.h"
#include "runtime/debug/link/DbgWire.h"
#include "runtime/flex/FlexPanelStruct.h"
#include "runtime/flex/UILayers.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/rooms/GameCommands.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/DebuggerInstanceRecord.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

namespace {

int FrameRate() { return Fps; }
float RoomSpeed() { return g_curRoomFPS; }

// Event types an object's record lists, 0 to 14.
constexpr int kDebuggerEventTypes = 15;

uint64_t CodeAddress(const CCode* code) {
    return code && code->m_pVM ? reinterpret_cast<uintptr_t>(code->m_pVM->m_pBuffer) : 0;
}

// The objects in registry order: their properties, then per event type the
// events that have code, in the event map's order.
void WriteObjects(DbgWriter& out) {
    const int countAt = out.Position();
    out.U32(0);
    uint32_t count = 0;
    Object_ForEach([&](CObjectKT* obj) {
        ++count;
        out.U32(static_cast<uint32_t>(obj->m_ID));
        out.U32(obj->m_Flags);
        out.U32(static_cast<uint32_t>(obj->m_SpriteIndex));
        out.U32(static_cast<uint32_t>(obj->m_MaskIndex));
        out.U32(static_cast<uint32_t>(obj->m_Depth));
        out.U32(static_cast<uint32_t>(obj->m_ParentIndex));
        out.Str(obj->m_pName);
        for (int type = 0; type < kDebuggerEventTypes; ++type) {
            const int at = out.Position();
            out.U32(0);
            uint32_t events = 0;
            const CEventMap* map = obj->m_eventsMap;
            for (int32_t i = 0; map && i < map->GetCapacity(); ++i) {
                const CEventMap::Element& e = map->ElementAt(i);
                if (e.hash == 0 || !e.v || !e.v->m_pCode) continue;
                if (static_cast<int>(e.k >> 32) != type) continue;
                const CCode* code = e.v->m_pCode;
                out.U32(static_cast<uint32_t>(e.k & 0xFFFFFFFFu));
                out.U32(static_cast<uint32_t>(code->m_index));
                out.U64(CodeAddress(code));
                out.Str(code->m_pName);
                ++events;
            }
            out.PatchU32(at, events);
        }
    });
    out.PatchU32(countAt, count);
}

// The code block of a code index, or null.
const CCode* CodeOfIndex(int index) {
    for (const CCode* c = g_pFirstCode; c; c = c->m_pNext)
        if (c->m_index == index) return c;
    return nullptr;
}

const char* InstanceName(int c) {
    return g_ppDebugInstNames && c >= 0 && c < g_DebugInstNameCount ? g_ppDebugInstNames[c] : nullptr;
}

// Per room: name, creation code, then the stored instances that have
// creation code, named from the debug data in the order they are written.
int WriteCreationCode(DbgWriter& out) {
    const int rooms = Room_Number();
    out.U32(static_cast<uint32_t>(rooms));
    int records = 0;
    for (int r = 0; r < rooms; ++r) {
        const CRoom* room = Room_Data(r);
        if (!room) {
            out.Str("");
            out.U32(0xFFFFFFFFu);
            out.U32(0);
            continue;
        }
        out.Str(room->m_pName);
        if (const CCode* code = room->m_CreationCode) {
            out.U32(static_cast<uint32_t>(code->m_index));
            out.U64(CodeAddress(code));
        } else {
            out.U32(0xFFFFFFFFu);
        }
        const int countAt = out.Position();
        out.U32(0);
        uint32_t count = 0;
        const SRoomStorage* storage = room->m_pStorage;
        for (int64_t i = 0; storage && i < storage->count; ++i) {
            const SRoomInstanceRecord* rec = storage->records[i];
            if (!rec || rec->id < 0 || rec->creationCode == -1) continue;
            const CCode* code = CodeOfIndex(rec->creationCode);
            if (!code) continue;
            out.U32(static_cast<uint32_t>(code->m_index));
            out.U64(CodeAddress(code));
            out.Str(InstanceName(records));
            out.U32(static_cast<uint32_t>(rec->id));
            ++records;
            ++count;
        }
        out.PatchU32(countAt, count);
    }
    return records;
}

void WriteUILayerCode(DbgWriter& out, int firstNameIndex) {
    UILayers_WriteInstCreationCodeDebugData(&out.Buffer(), firstNameIndex);
}

// Per time-line slot: name and moments (step, code index, code address).
void WriteTimelines(DbgWriter& out) {
    const int slots = TimeLine_Number();
    out.U32(static_cast<uint32_t>(slots));
    for (int t = 0; t < slots; ++t) {
        const CTimeLine* line = TimeLine_Data(t);
        if (!line) {
            out.Str("Unused");
            out.U32(0);
            continue;
        }
        out.Str(TimeLine_Name(t));
        out.U32(static_cast<uint32_t>(line->GetCount()));
        for (int m = 0; m < line->GetCount(); ++m) {
            const intptr_t entry = line->GetEvent(m);
            const CCode* code = nullptr;
            if (entry & 1) {
                if (const CScript* script = Script_Data(static_cast<int>(entry >> 1))) code = script->m_pCode;
            } else if (entry) {
                code = reinterpret_cast<const CEvent*>(entry)->m_pCode;
            }
            out.U32(static_cast<uint32_t>(line->GetStep(m)));
            out.U32(code ? static_cast<uint32_t>(code->m_index) : 0xFFFFFFFFu);
            out.U64(CodeAddress(code));
        }
    }
}

CInstance* g_watchInstance = nullptr;

ZVObjectBase* WatchInstance() {
    if (!g_watchInstance) {
        g_watchInstance = CInstance::Alloc(0, 0, 0, 0, false);
        GC_RegisterRuntimeRoot(reinterpret_cast<ZVObjectBase**>(&g_watchInstance));
    }
    return g_watchInstance;
}

// The current room's active instances in list order.
void WriteInstanceIds(DbgWriter& out) {
    const int countAt = out.Position();
    out.U32(0);
    uint32_t count = 0;
    for (CInstance* inst = Run_Room ? Run_Room->m_pFirstActive : nullptr; inst; inst = inst->m_pNextActive) {
        out.U32(static_cast<uint32_t>(inst->i_id));
        out.U32(static_cast<uint32_t>(inst->i_objectindex));
        ++count;
    }
    out.PatchU32(countAt, count);
}

ZVObjectBase* FlexPanelStruct(uint64_t nodeId) {
    if (nodeId > 0x7FFFFFFFu) return nullptr;  // no node has such an id
    RValue result;
    SET_UNDEFINED(&result);
    FLEXPANEL_GetStructForNodeId(static_cast<int32_t>(nodeId), &result);
    ZVObjectBase* obj = KIND_OF(&result) == KIND_STRUCT ? result.pObj : nullptr;
    FREE_RValue(&result);
    return obj;
}

}  // namespace

bool DebuggerLink_ShowError(char* form) {
    if (!DebuggerIsConnected()) return false;
    // The debugger shows the error; the game waits paused until it resumes.
    g_pszDebuggerErrorMsg = form;
    g_DebugStepType = -1;
    (void)DebuggerMessageLoop();
    return true;
}

void DebuggerLink_Link() {
    DbgLinkHost host;
    host.paused = &Run_Paused;
    host.exit = &Run_Exit;
    host.roomSpeedSync = &g_bRoomSpeedSync;
    host.fps = FrameRate;
    host.roomSpeed = RoomSpeed;
    host.processMessages = ProcessMessages;
    host.restartGame = Command_RestartGame;
    host.writeObjects = WriteObjects;
    host.writeCreationCode = WriteCreationCode;
    host.writeUILayerCode = WriteUILayerCode;
    host.writeTimelines = WriteTimelines;
    host.writeInstanceIds = WriteInstanceIds;
    host.writeInstance = DebuggerLink_WriteInstanceById;
    host.writeInstanceRecord = DebuggerLink_WriteInstanceObject;
    host.watchInstance = WatchInstance;
    DbgLink_SetHost(host);
    DbgPacketServices services;
    services.flexPanelStruct = FlexPanelStruct;
    DbgPackets_SetServices(services);
}

namespace {

// The start-up wait serves the link this often, so that a debugger's
// packets are answered at once without spinning a core.
constexpr auto kWaitTurn = std::chrono::milliseconds(1);
bool (*g_waitAbort)() = nullptr;

}  // namespace

void DebuggerLink_Start() {
    if (!g_StartDebugger || g_pDbgServer) return;
    DbgServer* server = nullptr;
    try {
        server = DbgServer::CreateDbgServer();
    } catch (const std::exception& e) {
        rel_csol.Output("%s: the game runs without a debugger\n", e.what());
        return;
    }
    DbgLink_InstallServer(server);
    g_bWaitForDebuggerConnect = true;
    Run_Paused = true;
}

void DebuggerLink_SetWaitAbort(bool (*abort)()) { g_waitAbort = abort; }

void DebuggerLink_WaitForDebugger() {
    if (!g_bWaitForDebuggerConnect || !g_pDbgServer) return;
    rel_csol.Output("Waiting for debugger to connect...\n");
    while (g_pDbgServer && (g_bWaitForDebuggerConnect || !bDebug_GotBreakpoints)) {
        if (g_waitAbort && g_waitAbort()) {
            g_bWaitForDebuggerConnect = false;
            Run_Paused = false;
            return;
        }
        TickDebugger();
        std::this_thread::sleep_for(kWaitTurn);
    }
}

void DebuggerLink_Stop() {
    if (!g_pDbgServer) return;
    DbgServer* server = g_pDbgServer;
    DbgLink_InstallServer(nullptr);
    delete server;
    g_bWaitForDebuggerConnect = false;
}
