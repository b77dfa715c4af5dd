#include "runtime/debug/link/DbgPackets.h"

#include <cstring>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/code/VMBuffer.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/memory/DebugHeap.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/debug/Profiler.h"
#include "runtime/debug/link/DbgBreakpoints.h"
#include "runtime/debug/link/DbgLinkHost.h"
#include "runtime/debug/link/DbgQueries.h"
#include "runtime/debug/link/DbgRuntimeState.h"
#include "runtime/debug/link/DbgServer.h"
#include "runtime/debug/link/DbgWire.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/platform/services/PlatformNumber.h"

namespace {

DbgPacketServices g_services;

// Four-character section tags, most significant byte first.
constexpr uint32_t kTagVersion = 0x5645525F;    // VER_
constexpr uint32_t kTagCode = 0x434F4445;       // CODE
constexpr uint32_t kTagObjects = 0x4F424A5F;    // OBJ_
constexpr uint32_t kTagScripts = 0x53435254;    // SCRT
constexpr uint32_t kTagFunctions = 0x46554E43;  // FUNC
constexpr uint32_t kTagCreation = 0x43434F44;   // CCOD
constexpr uint32_t kTagUILayers = 0x55494343;   // UICC
constexpr uint32_t kTagTimelines = 0x544D4C4E;  // TMLN
constexpr int32_t kInstanceVariableBase = 100000;
constexpr uint32_t kPokeString = 1;

// A growable reply buffer that is sent and freed in one place.
class Reply {
public:
    Reply() : m_buffer(kDbgReplyInitialSize, eBuffer_Format_Grow, 1), m_out(m_buffer) {}
    DbgWriter& Out() { return m_out; }
    // Patches the size word at byte 4 and writes every byte.
    void Send(DbgSocket* connection) {
        const int length = m_out.Position();
        m_out.PatchU32(4, static_cast<uint32_t>(length));
        if (connection) connection->Write(m_buffer.Data(), static_cast<unsigned>(length));
    }

private:
    Buffer_Standard m_buffer;
    DbgWriter m_out;
};

void HeapFigures(DbgWriter& out) {
    unsigned long long inUse = 0, poolFree = 0, peak = 0;
    Debug_QueryHeapMem(inUse, poolFree, peak);
    out.U32(static_cast<uint32_t>(inUse));
    out.U64(poolFree);
}

void GetPing(DbgReader& in, DbgWriter& out) {
    const uint32_t echo = in.U32();
    const int32_t flags = in.S32();
    if (in.Failed()) return;
    out.U32(DbgLink_Paused() ? 1 : 0);
    out.U32(echo);
    int samples = 0;
    const float* history = DbgLink_FrameHistory(&samples);
    out.U32(static_cast<uint32_t>(samples));
    for (int i = 0; i < samples; ++i) out.F32(history[i]);
    DbgLink_ClearFrameHistory();
    out.S32(DbgLink_Host().fps ? DbgLink_Host().fps() : 0);
    HeapFigures(out);
    Debug_WriteTags(&out.Buffer());
    Debug_WriteOutput(&out.Buffer());
    g_Profiler.Enable((flags & kDbgPingProfile) != 0);
    DbgLink_RoomSpeedSync() = (flags & kDbgPingFreeRun) == 0;
    g_Profiler.WriteProfileData(&out.Buffer());
}

void GetUpdate(DbgReader& in, DbgWriter& out) {
    const int32_t flags = in.S32();
    if (in.Failed()) return;
    const bool paused = DbgLink_Paused();
    out.U32(paused ? 1 : 0);
    if (paused) HeapFigures(out);
    Debug_WriteRuntimeState(out, flags, paused);
}

void GetInstances(DbgReader& in, DbgWriter& out) {
    const uint32_t count = in.U32();
    if (!in.Holds(count, 4)) return in.Fail();
    out.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = in.S32();
        out.U32(static_cast<uint32_t>(id));
        const int at = out.Position();
        out.U32(1);
        if (id < 0 || !DbgLink_Host().writeInstance || !DbgLink_Host().writeInstance(out, id)) {
            out.Truncate(at);
            out.U32(0);
        }
    }
}

void GetStructs(DbgReader& in, DbgWriter& out, bool flexNodes) {
    const uint32_t count = in.U32();
    if (!in.Holds(count, 8)) return in.Fail();
    out.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t handle = in.U64();
        out.U64(handle);
        ZVObjectBase* obj = nullptr;
        if (flexNodes) {
            if (g_services.flexPanelStruct)
                obj = Debug_LiveObject(reinterpret_cast<uintptr_t>(g_services.flexPanelStruct(handle)));
        } else {
            obj = Debug_LiveObject(handle);
        }
        if (obj && obj->m_kind < kDbgListedObjectKinds) {
            out.U32(1);
            Debug_WriteStructVariables(out, obj);
        } else {
            out.U32(0);
        }
    }
}

void GetArrays(DbgReader& in, DbgWriter& out) {
    const uint32_t count = in.U32();
    if (!in.Holds(count, 12)) return in.Fail();
    out.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t handle = in.U64();
        (void)in.S32();
        RefDynamicArrayOfRValue* a = Debug_LiveArray(handle);
        const uint32_t length = a && a->m_items ? static_cast<uint32_t>(a->m_length) : 0;
        out.U64(handle);
        out.U32(length);
        out.U32(0);
        out.U32(length);
        for (uint32_t k = 0; k < length; ++k) Debug_WriteValue(out, &a->m_items[k]);
    }
}

void GetStructures(DbgReader& in, DbgWriter& out) {
    const uint32_t count = in.U32();
    if (!in.Holds(count, 12)) return in.Fail();
    out.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = in.U32();
        const int32_t index = in.S32();
        int32_t start = in.S32();
        out.U32(kind);
        out.U32(static_cast<uint32_t>(index));
        out.U32(static_cast<uint32_t>(start < 1 ? 0 : start));
        Debug_WriteContainerPage(out, kind, index, start);
    }
}

void GetBuffers(DbgReader& in, DbgWriter& out) {
    const uint32_t count = in.U32();
    if (!in.Holds(count, 8)) return in.Fail();
    out.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t index = in.S32();
        const uint32_t page = in.U32();
        out.U32(static_cast<uint32_t>(index));
        IBuffer* b = index >= 0 ? GetIBuffer(index) : nullptr;
        if (!b) {
            out.U32(kDbgAbsent);
            continue;
        }
        const int64_t size = b->Size();
        int64_t offset = int64_t(page) * kDbgBufferPage;
        if (offset >= size) offset = size > 0 ? ((size - 1) / kDbgBufferPage) * kDbgBufferPage : 0;
        int64_t length = std::min<int64_t>(kDbgBufferPage, size - offset);
        if (length < 0) length = 0;
        out.U32(static_cast<uint32_t>(size));
        out.U32(static_cast<uint32_t>(b->Kind()));
        out.U32(static_cast<uint32_t>(b->m_Alignment));
        out.U32(static_cast<uint32_t>(b->Position()));
        out.U32(static_cast<uint32_t>(offset));
        out.U32(static_cast<uint32_t>(length));
        out.Raw(b->Data() + offset, static_cast<int>(length));
    }
}

void PokeStructure(DbgReader& in, DbgWriter& out) {
    const uint32_t kind = in.U32();
    const int32_t index = in.S32();
    const int32_t position = in.S32();
    const int32_t row = in.S32();
    const uint32_t valueKind = in.U32();
    RValue value;
    SET_UNDEFINED(&value);
    if (valueKind == kPokeString) {
        const std::string text = in.Str();
        if (in.Failed()) return;
        ZVCreateString(&value, text.c_str());
    } else {
        value.val = in.F64();
        value.flags = 0;
        value.kind = KIND_NUMBER;
    }
    if (in.Failed()) return;
    out.U32(Debug_PokeContainer(kind, index, position, row, value) ? 1 : 0);
    FREE_RValue(&value);
}

constexpr int32_t kRGBA8Format = 6;

// A texture's (or a surface's texture's) pixels: ids, size, byte count and
// the rows as read back; false when the image cannot be read whole.
bool WriteImage(DbgWriter& out, uint32_t id, bool isTexture) {
    if (!g_GraphicsInitialised) return false;
    const int32_t surface = isTexture ? -1 : static_cast<int32_t>(id);
    int32_t texture = static_cast<int32_t>(id);
    if (!isTexture) {
        if (!GR_Surface_Exists(surface)) return false;
        texture = GR_Surface_Get_Texture(surface);
    }
    Graphics::Flush();
    RTexture* slot = texture >= 0 && GR_Texture_Exists(texture) ? GR_Texture_Get(texture) : nullptr;
    Texture* t = slot ? slot->pTexture : nullptr;
    if (!t || t->format != kRGBA8Format || t->width <= 0 || t->height <= 0) return false;
    uint8_t* pixels = Graphics::Texture_GrabRect(t, 0, 0, t->width, t->height);
    if (!pixels) return false;
    const int64_t bytes = int64_t(t->width) * t->height * 4;
    out.S32(texture);
    out.S32(surface);
    out.U32(static_cast<uint32_t>(t->width));
    out.U32(static_cast<uint32_t>(t->height));
    out.U32(static_cast<uint32_t>(bytes));
    out.Raw(pixels, static_cast<int>(bytes));
    MemoryManager::Free(pixels);
    return true;
}

void GetTextures(DbgReader& in, DbgWriter& out) {
    const uint32_t count = in.U32();
    if (!in.Holds(count, 8)) return in.Fail();
    out.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = in.U32();
        const bool isTexture = in.U32() != 0;
        if (!WriteImage(out, id, isTexture)) out.S32(-1);
    }
}

}  // namespace

int32_t g_DebugVarNamesInst_Max = 100000;

void DbgPackets_SetServices(const DbgPacketServices& services) { g_services = services; }

bool Debug_ReadCommand(uint32_t command, DbgWriter& reply, DbgReader& request) {
    switch (command) {
        case eDbgPing:
            GetPing(request, reply);
            break;
        case eDbgInstances:
            GetInstances(request, reply);
            break;
        case eDbgStructs:
            GetStructs(request, reply, false);
            break;
        case eDbgWatches:
            if (!Debug_GetWatches(request, reply)) request.Fail();
            break;
        case eDbgUpdate:
            GetUpdate(request, reply);
            break;
        case eDbgArrays:
            GetArrays(request, reply);
            break;
        case eDbgStructures:
            GetStructures(request, reply);
            break;
        case eDbgSelectedInstance:
            reply.U32(kDbgAbsent);
            break;
        case eDbgBuffers:
            GetBuffers(request, reply);
            break;
        case eDbgPoke:
            PokeStructure(request, reply);
            break;
        case eDbgTextures:
            GetTextures(request, reply);
            break;
        case eDbgFlexPanelNodes:
            GetStructs(request, reply, true);
            break;
        default:
            dbg_csol.Output("Debug_ReadCommand: unknown command %d\n", static_cast<int>(command));
            break;
    }
    return !request.Failed();
}

bool Debug_GetData(uint32_t command, DbgSocket* connection, const uint8_t* packet, int size) {
    Reply reply;
    DbgWriter& out = reply.Out();
    DbgReader in(packet, size);
    out.U32(kDbgMagic);
    out.U32(0);
    out.U32(command);
    in.Skip(kDbgRequestHeaderWords * 4);
    if (command == eDbgBatch) {
        const int32_t n = in.S32();
        if (in.Failed() || n < 0 || !in.Holds(static_cast<uint64_t>(n), 4)) return false;
        out.U32(static_cast<uint32_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const int32_t sub = in.S32();
            out.U32(static_cast<uint32_t>(sub));
            if (!Debug_ReadCommand(static_cast<uint32_t>(sub), out, in)) return false;
        }
    } else if (!Debug_ReadCommand(command, out, in)) {
        return false;
    }
    if (in.Failed()) return false;
    reply.Send(connection);
    return true;
}

void Debug_GetSelectedInstance(DbgSocket* connection) {
    Reply reply;
    reply.Out().U32(kDbgMagic);
    reply.Out().U32(0);
    reply.Out().U32(eDbgSelectedInstance);
    reply.Out().U32(kDbgAbsent);
    reply.Send(connection);
}

void Debug_SendZVDebug(DbgSocket* connection) {
    Reply reply;
    reply.Out().U32(kDbgMagic);
    reply.Out().U32(0);
    if (g_pDebugFile && g_DebugFileSize > 0)
        reply.Out().Raw(g_pDebugFile, static_cast<int>(g_DebugFileSize));
    else
        reply.Out().U32(0);
    dbg_csol.Output("Debug_SendZVDebug: packet size %d\n", reply.Out().Position());
    reply.Send(connection);
}

// ---- the game structure ------------------------------------------------------------------------

namespace {

void AddVMCodeBuffers(DbgWriter& out) {
    out.U32(static_cast<uint32_t>(g_TotalCodeBlocks));
    int visited = 0;
    for (CCode* c = g_pFirstCode; c; c = c->m_pNext, ++visited) {
        out.U32(static_cast<uint32_t>(c->m_index));
        out.Str(c->m_pName);
    }
    dbg_csol.Output("%d code buffers added (%d)\n", visited, out.Position());
}

uint64_t CodeAddress(const CCode* code) {
    // A block without bytecode goes with address 0.
    return code && code->m_pVM ? reinterpret_cast<uintptr_t>(code->m_pVM->m_pBuffer) : 0;
}

void AddScripts(DbgWriter& out) {
    out.U32(static_cast<uint32_t>(Script_Main_number));
    for (int i = 0; i < Script_Main_number; ++i) {
        const CScript* script = Script_Main_items ? Script_Main_items[i] : nullptr;
        if (!script) {
            out.U32(kDbgAbsent);
            out.Str("<unused>");
            continue;
        }
        const CCode* code = script->m_pCode;
        if (!code || script->m_codeIndex == -1) {
            out.U32(kDbgAbsent);
            out.Str(script->m_pName);
            continue;
        }
        const uint64_t address = CodeAddress(code);
        out.U32(static_cast<uint32_t>(code->m_index) & 0x7FFFFFFFu);
        out.U64(address);
        out.U64(address ? address + static_cast<uint64_t>(code->m_compiledScript) : 0);
        out.Str(script->m_pName);
    }
}

void AddFunctionNames(DbgWriter& out) {
    out.U32(static_cast<uint32_t>(the_numb));
    for (int i = 0; i < the_numb; ++i) out.Str(the_functions[i].f_name);
    const int countAt = out.Position();
    out.S32(0);
    int32_t names = 0;
    const int slots = g_VarNamesInstance.Count;
    for (int i = 0; i < slots; ++i) {
        const char* name = static_cast<const char*>(g_VarNamesInstance.pArray[i]);
        if (!name) continue;
        out.S32(kInstanceVariableBase + i);
        out.Str(name);
        ++names;
    }
    out.PatchU32(countAt, static_cast<uint32_t>(names));
    g_DebugVarNamesInst_Max = kInstanceVariableBase + slots;
}

}  // namespace

void Debug_SendGameStructure(DbgSocket* connection) {
    Reply reply;
    DbgWriter& out = reply.Out();
    const DbgLinkHost& host = DbgLink_Host();
    out.U32(kDbgMagic);
    out.U32(0);
    out.U32(eDbgGameStructure);
    out.U32(kTagVersion);
    out.U32(kDbgStructureVersion);
    out.U32(static_cast<uint32_t>(Zuvo_GetPlatform_DoWork()));
    out.U32(kTagCode);
    AddVMCodeBuffers(out);
    out.U32(kTagObjects);
    if (host.writeObjects)
        host.writeObjects(out);
    else
        out.U32(0);
    out.U32(kTagScripts);
    AddScripts(out);
    out.U32(kTagFunctions);
    AddFunctionNames(out);
    out.U32(kTagCreation);
    int instanceRecords = 0;
    if (host.writeCreationCode)
        instanceRecords = host.writeCreationCode(out);
    else
        out.U32(0);
    out.U32(kTagUILayers);
    if (host.writeUILayerCode)
        host.writeUILayerCode(out, instanceRecords);
    else
        out.U32(0);
    out.U32(kTagTimelines);
    if (host.writeTimelines)
        host.writeTimelines(out);
    else
        out.U32(0);
    reply.Send(connection);
}

// ---- the dispatcher ------------------------------------------------------------------------------

void ProcessDebugPacket(DbgSocket* connection, const uint8_t* packet, int size) {
    DbgReader header(packet, size);
    header.Skip(12);
    const uint32_t command = header.U32();
    if (header.Failed()) return;
    switch (command) {
        case eDbgPing:
        case eDbgInstances:
        case eDbgStructs:
        case eDbgWatches:
        case eDbgUpdate:
        case eDbgArrays:
        case eDbgStructures:
        case eDbgBuffers:
        case eDbgPoke:
        case eDbgTextures:
        case eDbgBatch:
            // A request whose counts or strings run past the end of its
            // packet gets no reply, only this line: the bytes its counts
            // promise are not there, so reading them as the commands are laid
            // out would go beyond the received packet, and a reply built from
            // a short read would answer items the debugger never asked about.
            // The framing's size check cannot catch it (the size word is
            // right; the counts inside are not), so a damaged or hostile
            // debugger is refused here instead.
            if (!Debug_GetData(command, connection, packet, size))
                dbg_csol.Output("ProcessDebugPacket: command %d runs past its packet; dropped\n",
                                static_cast<int>(command));
            break;
        case eDbgGameStructure:
            Debug_SendGameStructure(connection);
            break;
        case eDbgPause:
        case eDbgResume:
            Debug_StartStopTarget(command == eDbgPause);
            break;
        case eDbgStep: {
            const uint32_t kind = header.U32();
            if (header.Failed()) return;
            Debug_DoSingleStep(static_cast<int>(kind));
            break;
        }
        case eDbgBreakpoints:
            if (!Debug_SetBreakpoints(packet, size))
                dbg_csol.Output("ProcessDebugPacket: breakpoint list runs past its packet; dropped\n");
            break;
        case eDbgRestart:
            Debug_RestartTarget();
            break;
        case eDbgSelectedInstance:
            Debug_GetSelectedInstance(connection);
            break;
        case eDbgQuit:
            Debug_QuitDebugger();
            break;
        case eDbgDebugInfo:
            Debug_SendZVDebug(connection);
            break;
        default:
            rel_csol.Output("ProcessDebugPacket called with unknown command %d\n", static_cast<int>(command));
            break;
    }
}
