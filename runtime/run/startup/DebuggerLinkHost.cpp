#include "runtime/run/startup/DebuggerLinkHost.h"

#include "runtime/core/code/Code.h"
#include "runtime/core/code/VMBuffer.h"
#include "runtime/debug/link/DbgLinkHost.h"
#include "runtime/debug/link/DbgWire.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/rooms/GameCommands.h"
#include "runtime/world/Event.h"
#include "runtime/world/Object.h"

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

}  // namespace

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
    DbgLink_SetHost(host);
}
