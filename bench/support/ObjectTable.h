// Benchmark support for event dispatch: a game's object table written with
// the tools' data-file writer and loaded as the runtime loads it, its events
// running one compiled code entry; and the object set the Step benchmarks
// share, with the frame's Step loop over it. Header only: each benchmark
// program is its own folder.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/GameHeader.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/WorldChunks.h"

namespace kt::bench {

// The data file's version the table is written in.
constexpr int kObjectTableVersion = 17;

inline SLLVMVars g_objectTableVars{};

// Makes `code` the game's one compiled code entry, writes the objects into
// `file` (which must outlive their use) and loads its object table.
inline void LoadObjectTable(std::vector<uint8_t>& file, const std::vector<gamedata::ObjectRecord>& objects,
                            CompiledCodeEntry* code) {
    SetMainThread();
    g_objectTableVars.nZVCode = 1;
    g_objectTableVars.pKTLFuncs = code;
    g_pLLVMVars = &g_objectTableVars;
    g_nZVCode = 1;
    g_fZVC = true;
    gamedata::GameDataWriter w;
    gamedata::WriteGen8(w, gamedata::Gen8Header{});
    gamedata::WriteObjt(w, objects, kObjectTableVersion);
    w.stringChunk();
    file = w.finish();
    g_pWADBaseAddress = file.data();
    g_pWADEndAddress = file.data() + file.size();
    g_wadVersion = kObjectTableVersion;
    size_t pos = 8;
    uint32_t len = 0;
    while (pos + 8 <= file.size()) {
        std::memcpy(&len, file.data() + pos + 4, 4);
        if (std::memcmp(file.data() + pos, "OBJT", 4) == 0) break;
        pos += 8 + len;
    }
    Object_Init();
    Object_Load(file.data() + pos + 8, len, file.data());
}

inline void UnloadObjectTable() {
    Object_Init();
    g_pWADBaseAddress = g_pWADEndAddress = nullptr;
}

// ---- the Step objects ----------------------------------------------------------

// How many Step events have run.
inline int64_t g_steps = 0;

inline ZVRValue& CountStep(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    ++g_steps;
    return result;
}

inline CompiledCodeEntry g_stepCode[1] = {{"ktl_Object_bench_Step_0", CountStep, nullptr}};

constexpr int kStepObjects = 50;

// kStepObjects objects, loaded: half of them have a Step and two other
// events, each running CountStep, and half inherit theirs from a parent.
inline void LoadStepObjects(std::vector<uint8_t>& file) {
    std::vector<gamedata::ObjectRecord> objects;
    for (int i = 0; i < kStepObjects; ++i) {
        gamedata::ObjectRecord o;
        o.name = "ob_" + std::to_string(i);
        o.parent = i % 2 ? i - 1 : -1;
        if (i % 2 == 0) o.events = {{3, 0, 0}, {2, 0, 0}, {7, 10, 0}};
        objects.push_back(o);
    }
    LoadObjectTable(file, objects, g_stepCode);
}

// The frame's Step loop: the objects that have Step, each one's instances.
inline void RunStepEvents() {
    const int count = obj_numb_event[3][0];
    for (int k = 0; k < count; ++k) {
        CObjectKT* obj = Object_Data(obj_has_event[3][0].m_pObjects[k]);
        for (SInstanceListNode* node = obj->m_OwnInstances.m_pFirst; node; node = node->m_pNext)
            if ((node->m_pInstance->m_InstFlags & INSTANCE_SKIP_MASK) == 0)
                Perform_Event(node->m_pInstance, node->m_pInstance, 3, 0);
    }
}

}  // namespace kt::bench
