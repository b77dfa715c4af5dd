// The typed-reference tag table.
#include "runtime/core/values/RefKind.h"

#include <cstring>

// Maps reference tags to their printed names and back by scanning one constant table from the top.
// Tags and names are each unique in it, so a listed tag turned into its name and back gives the
// same tag.
const RefNameEntry g_name2ref[32] = {
    {"instance", reftag::kInstance},
    {"ds_list", reftag::kDsList},
    {"ds_map", reftag::kDsMap},
    {"ds_grid", reftag::kDsGrid},
    {"ds_queue", reftag::kDsQueue},
    {"ds_stack", reftag::kDsStack},
    {"ds_priority", reftag::kDsPriority},
    {"object", reftag::kObject},
    {"sprite", reftag::kSprite},
    {"sound", reftag::kSound},
    {"room", reftag::kRoom},
    {"path", reftag::kPath},
    {"script", reftag::kScript},
    {"font", reftag::kFont},
    {"timeline", reftag::kTimeline},
    {"shader", reftag::kShader},
    {"sequence", reftag::kSequence},
    {"animcurve", reftag::kAnimCurve},
    {"particle_system_resource", reftag::kParticleSystemResource},
    {"dbgref", reftag::kDbgRef},
    {"particle_system_instance", reftag::kParticleSystemInstance},
    {"particle_emitter", reftag::kParticleEmitter},
    {"particle_type", reftag::kParticleType},
    {"buffer", reftag::kBuffer},
    {"vertex_buffer", reftag::kVertexBuffer},
    {"vertex_format", reftag::kVertexFormat},
    {"surface", reftag::kSurface},
    {"time_source", reftag::kTimeSource},
    {"layer", reftag::kLayer},
    {"flexpanel", reftag::kFlexpanel},
    {"tilemap", reftag::kTilemap},
    {"tileset", reftag::kTileset},
};

// For example, 0x01000001 gives "sprite". The result is a string literal and is never null, so
// callers can format it directly and must not free it.
const char* RefName(uint32_t tag) {
    for (const RefNameEntry& e : g_name2ref)
        if (e.tag == tag) return e.name;
    return "unknown";
}

uint32_t Name2Ref(const char* name) {
    // Checked first because strcmp needs a real string. No row uses this value as its tag, so it
    // can only mean that nothing was found.
    if (name == nullptr) return 0xFFFFFFFFu;
    for (const RefNameEntry& e : g_name2ref)
        if (std::strcmp(e.name, name) == 0) return e.tag;
    return 0xFFFFFFFFu;
}
