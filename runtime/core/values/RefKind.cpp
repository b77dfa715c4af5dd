// The typed-reference tag table.
#include "runtime/core/values/RefKind.h"

#include <cstring>

const RefNameEntry g_name2ref[32] = {
    {"instance", 0x04000001},
    {"ds_list", 0x02000001},
    {"ds_map", 0x02000002},
    {"ds_grid", 0x02000004},
    {"ds_queue", 0x02000008},
    {"ds_stack", 0x02000010},
    {"ds_priority", 0x02000020},
    {"object", 0x01000000},
    {"sprite", 0x01000001},
    {"sound", 0x01000002},
    {"room", 0x01000003},
    {"path", 0x01000004},
    {"script", 0x01000005},
    {"font", 0x01000006},
    {"timeline", 0x01000007},
    {"shader", 0x01000008},
    {"sequence", 0x01000009},
    {"animcurve", 0x0100000A},
    {"particle_system_resource", 0x0100000B},
    {"dbgref", 0x04000002},
    {"particle_system_instance", 0x04000004},
    {"particle_emitter", 0x04000008},
    {"particle_type", 0x04000010},
    {"buffer", 0x08000001},
    {"vertex_buffer", 0x08000002},
    {"vertex_format", 0x08000003},
    {"surface", 0x08000004},
    {"time_source", 0x08000005},
    {"layer", 0x08000006},
    {"flexpanel", 0x08000007},
    {"tilemap", 0x0100000C},
    {"tileset", 0x0100000D},
};

const char* RefName(uint32_t tag) {
    for (const RefNameEntry& e : g_name2ref)
        if (e.tag == tag) return e.name;
    return "unknown";
}

uint32_t Name2Ref(const char* name) {
    if (name == nullptr) return 0xFFFFFFFFu;
    for (const RefNameEntry& e : g_name2ref)
        if (std::strcmp(e.name, name) == 0) return e.tag;
    return 0xFFFFFFFFu;
}
