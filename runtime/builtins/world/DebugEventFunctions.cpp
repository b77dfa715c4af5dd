// debug_event.
#include "runtime/builtins/world/DebugEventFunctions.h"

#include <cstring>

#include "runtime/builtins/world/EventFunctions.h"
#include "runtime/collision/MotionGrid.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/Hash.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/graphics/BufferVertex.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/run/time/TimeSource.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Path.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

uint8_t g_ForceBreakOnError = 0;

namespace {

ResourceCounterHooks g_counters;
// Kept apart from g_counters because DebugEvent_SetResourceCounters overwrites that whole struct,
// which would otherwise drop the particle counters. Only the three particle members are filled
// here.
ResourceCounterHooks g_particleCounters;

template <typename Counter>
Counter Either(Counter preferred, Counter other) {
    return preferred ? preferred : other;
}

// Compares just the first n characters, case included, so a command may carry a suffix. An n below
// the literal's length accepts a shortened form: with "DumpMemory" and 6, "DumpMe" is enough. A
// command shorter than n fails at its terminator.
bool Matches(const char* command, const char* literal, size_t n) { return std::strncmp(command, literal, n) == 0; }

// Callback for MemoryManager::DumpMemory. The user pointer must be the result struct, since it is
// cast back without a check.
void AddFigure(void* user, const char* name, int64_t value) { static_cast<ZVObjectBase*>(user)->Add(name, value, 0); }

// Counts the node itself and then its whole subtree: a root with two children, one of which has a
// child of its own, gives 4. The global roots that ResourceCounts passes in are therefore part of
// its total.
int CountTimeSources(const CTimeSource* node) {
    if (!node) return 0;
    int n = 1;
    for (const CTimeSource* child : node->GetChildren()) n += CountTimeSources(child);
    return n;
}

int CountMpGrids(int& highest, int& size) { return CountMpGridEntries(&highest, &size); }

struct TableLine {
    const char* prefix;
    const char* line;
    TableCounter count;
};

void ResourceCounts(ZVObjectBase* out, bool silent) {
    if (!silent) dbg_csol.Output("Resource Counts\n");
    // Reports one table under three keys built from the prefix, so "list" gives listCount,
    // listMaxIndex and listArrayAllocatedSize. The console line must take three integers in the
    // order count, highest index, size.
    auto table = [&](const char* prefix, const char* line, TableCounter counter) {
        int highest = -1, size = 0;
        const int count = counter ? counter(highest, size) : 0;
        // A counter that leaves highest untouched reports -1, while a kind without a counter
        // reports 0.
        if (!counter) highest = 0;
        out->Add((std::string(prefix) + "Count").c_str(), count, 0);
        out->Add((std::string(prefix) + "MaxIndex").c_str(), highest, 0);
        out->Add((std::string(prefix) + "ArrayAllocatedSize").c_str(), size, 0);
        if (!silent) dbg_csol.Output(line, count, highest, size);
    };
    {
        // One lock covers all six container counts. The closing brace releases it before the
        // remaining tables are counted.
        DS_AutoMutex lock;
        table("list", "DS Lists: %d (Max Index %d Allocated Size %d)\n", CountDsListEntries);
        table("map", "DS Maps: %d (Max Index %d Allocated Size %d)\n", CountDsMapEntries);
        table("queue", "DS Queues: %d (Max Index %d Allocated Size %d)\n", CountDsQueueEntries);
        table("grid", "DS Grids: %d (Max Index %d Allocated Size %d)\n", CountDsGridEntries);
        table("priority", "DS Priority: %d (Max Index %d Allocated Size %d)\n", CountDsPrioEntries);
        table("stack", "DS Stacks: %d (Max Index %d Allocated Size %d)\n", CountDsStackEntries);
    }
    table("mpGrid", "MPGrids : %d (Max Index %d Allocated Size %d)\n", CountMpGrids);
    table("buffer", "Buffers : %d (Max Index %d Allocated Size %d)\n", CountBuffers);
    table("vertexBuffer", "VertexBuffers : %d (Max Index %d Allocated Size %d)\n", CountVertexBuffers);
    // Surfaces report a count alone, without index or size, and a null surface table counts as 0.
    // The console line comes later, with the other single figures.
    const int surfaces = g_surfaces ? g_surfaces->m_Count : 0;
    out->Add("surfaceCount", surfaces, 0);
    table("audioEmitter", "Audio Emitters : %d (Max Index %d Allocated Size %d)\n", g_counters.audioEmitters);
    table("partSystem", "Particle Systems : %d (Max Index %d Allocated Size %d)\n",
          Either(g_particleCounters.particleSystems, g_counters.particleSystems));
    const PlainCounter emitterCounter = Either(g_particleCounters.particleEmitters, g_counters.particleEmitters);
    const int emitters = emitterCounter ? emitterCounter() : 0;
    out->Add("partEmitterCount", emitters, 0);
    table("partType", "Particle Types : %d (Max Index %d Allocated Size %d)\n",
          Either(g_particleCounters.particleTypes, g_counters.particleTypes));
    const int timeSources = CountTimeSources(g_pGlobalTimeSource) + CountTimeSources(g_pGameTimeSource) +
                            CountTimeSources(g_pSDTimeSourceParent);
    const int sprites = Sprite_Number();
    const int paths = Path_Number();
    const int fonts = g_counters.fonts ? g_counters.fonts() : 0;
    const int rooms = Room_Number();
    const int timelines = TimeLine_Number();
    out->Add("timeSourceCount", timeSources, 0);
    out->Add("spriteCount", sprites, 0);
    out->Add("pathCount", paths, 0);
    out->Add("fontCount", fonts, 0);
    out->Add("roomCount", rooms, 0);
    out->Add("timelineCount", timelines, 0);
    if (!silent) {
        dbg_csol.Output("Surfaces: %d\n", surfaces);
        dbg_csol.Output("Particle Emitters: %d\n", emitters);
        dbg_csol.Output("Time Sources: %d\n", timeSources);
        dbg_csol.Output("Sprites: %d\n", sprites);
        dbg_csol.Output("Paths: %d\n", paths);
        dbg_csol.Output("Fonts: %d\n", fonts);
        dbg_csol.Output("Rooms: %d\n", rooms);
        dbg_csol.Output("Timelines: %d\n", timelines);
    }
    // With no current room the instanceCount key is left out rather than set to 0, so a reader
    // must allow for its absence. The count covers the room's active list.
    if (Run_Room) {
        int instances = 0;
        for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive) ++instances;
        out->Add("instanceCount", instances, 0);
        if (!silent) dbg_csol.Output("Instances: %d\n", instances);
    }
}

void DumpInstances() {
    if (!Run_Room) return;
    int n = 0;
    // The number printed is the position in the active list, not an instance id.
    for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive, ++n) {
        // The instance's own object pointer comes first and the lookup by index is the fallback.
        // If neither leads to an object with a name, the line says unknown type.
        const CObjectKT* object = i->m_pObject ? i->m_pObject : Object_Data(i->i_objectindex);
        if (object && object->m_pName)
            dbg_csol.Output("Instance %d of type %s\n", n, object->m_pName);
        else
            dbg_csol.Output("Instance %d of unknown type \n", n);
    }
}

}  // namespace

// Replaces all the general hooks at once, so a member left null clears the one installed before.
// Counters given through DebugEvent_SetParticleCounters stay in force.
void DebugEvent_SetResourceCounters(const ResourceCounterHooks& hooks) { g_counters = hooks; }

void F_DebugEvent(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FREE_RValue(&result);
    // The struct goes into the result before the arguments are looked at, so a call without
    // arguments or with an unknown command still returns one, though empty.
    ZVObjectBase* out = JS_NewStandardObject();
    result.pObj = out;
    result.flags = 0;
    result.kind = KIND_STRUCT;
    if (argc < 1) return;
    const std::string command = ZVGetString(args, 0);
    const char* c = command.c_str();
    // Reaches only DumpMemory and ResourceCounts. CheckGLError and DumpInstances print whatever
    // this says.
    const bool silent = argc >= 2 && ZVGetBool(args, 1);
    if (Matches(c, "DumpMemory", 6)) {
        MemoryManager::DumpMemory(AddFigure, out, silent);
    } else if (Matches(c, "CheckGLError", 12)) {
        const int error = g_counters.glError ? g_counters.glError() : 0;
        // Prints the whole command, so a suffix can mark the place of the check:
        // "CheckGLErrorMenu" with error 1282 gives "OpenGL Error Check: CheckGLErrorMenu: 0x0502".
        if (error != 0) dbg_csol.Output("OpenGL Error Check: %s: 0x%04X\n", c, unsigned(error));
    } else if (Matches(c, "gg_callback", 11) || Matches(c, "glDebug", 7)) {
        // Nothing on this platform.
    } else if (Matches(c, "VMTraceOn", 9)) {
        g_fVMDebug = true;
    } else if (Matches(c, "VMTraceOff", 10)) {
        g_fVMDebug = false;
    } else if (Matches(c, "VMBadRefsIgnore", 15)) {
        g_fJSIgnoreBadRefs = true;
    } else if (Matches(c, "VMBadRefsCrash", 14)) {
        g_fJSIgnoreBadRefs = false;
    } else if (Matches(c, "MultithreadGCOn", 15)) {
        g_TargetMultithreadedGC = true;
    } else if (Matches(c, "MultithreadGCOff", 15)) {
        g_TargetMultithreadedGC = false;
    } else if (Matches(c, "OutputDebugOn", 13)) {
        g_OutputDebugOutput = true;
    } else if (Matches(c, "OutputDebugOff", 14)) {
        g_OutputDebugOutput = false;
    } else if (Matches(c, "BreakOnError", 12)) {
        // This command and ErrorOnWarning only switch on; no command in this chain clears either
        // flag.
        g_ForceBreakOnError = 1;
    } else if (Matches(c, "ErrorOnWarning", 12)) {
        g_ForceErrorOnWarning = 1;
    } else if (Matches(c, "DebugActivation", 15)) {
        // Nothing.
    } else if (Matches(c, "ResourceCounts", 14)) {
        ResourceCounts(out, silent);
    } else if (Matches(c, "DumpInstances", 10)) {
        DumpInstances();
    } else if (Matches(c, "GetUsedMem", 10)) {
        out->Add("usedMem", -1.0, 0);
    }
    // Reached for unknown commands too, and after the command has taken effect.
    Misc_AddDebugTag(c);
}

// Sets all three together. Passing null for one makes ResourceCounts fall back to the general hook
// of that kind.
void DebugEvent_SetParticleCounters(TableCounter systems, PlainCounter emitters, TableCounter types) {
    g_particleCounters.particleSystems = systems;
    g_particleCounters.particleEmitters = emitters;
    g_particleCounters.particleTypes = types;
}
