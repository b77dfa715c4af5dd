// Particle system assets of the data file ("PSYS") and their emitter
// templates ("PSEM", each with a particle type of its own), and the running
// systems made from them. Both chunks are checked whole before anything of
// them is made: a count or an offset that runs past the chunk refuses the
// chunk with one console error, and the game goes on without those assets.
// Names are copied; the data file may go once loading is over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/effects/particles/ParticleRecords.h"

struct CLayerParticleElement;

// The emitter templates, in file order (null for empty records).
extern std::vector<SEmitter*> g_PSEmitters;

class CParticleSystem {
public:
    // The asset table; an asset's index is its position, null entries are empty.
    static std::vector<CParticleSystem*> instances;

    static CParticleSystem* Get(int32_t index);
    // A new empty asset appended to the table.
    static CParticleSystem* Create();
    // An asset from a PSYS record already checked to lie in its chunk.
    static CParticleSystem* CreateFromWAD(const uint8_t* record, const uint8_t* base, const uint8_t* end);
    static void CreateNull();
    // Frees every asset and template (and the templates' types).
    static void DeleteAll();

    ~CParticleSystem();
    void AddEmitter(int32_t templateIndex) { emitters.push_back(templateIndex); }
    // A running system made from the asset: on the element when given (a
    // system the room data places), else created on the layer. Its id, or -1.
    int32_t MakeInstance(int32_t layerID, bool persistent, CLayerParticleElement* element, int32_t id);

    std::string name;
    bool hasName = false;
    int32_t xorigin = 0, yorigin = 0;
    int32_t drawOrder = 0;  // 0 old to new
    bool global_space = false;
    std::vector<int32_t> ownedEmitters;  // templates deleted with the asset
    std::vector<int32_t> ownedTypes;     // particle types destroyed with it
    int32_t index = -1;
    std::vector<int32_t> emitters;  // template indices, in order
};

// The chunk loaders: false (nothing made, one console error) for a damaged chunk.
bool ParticleSystem_Emitters_Load(const uint8_t* data, uint32_t length, const uint8_t* base);
bool ParticleSystems_Load(const uint8_t* data, uint32_t length, const uint8_t* base);

// The data file's record sizes.
inline constexpr uint32_t kPsemRecordBytes = 236;
inline constexpr uint32_t kPsysRecordHeaderBytes = 24;
