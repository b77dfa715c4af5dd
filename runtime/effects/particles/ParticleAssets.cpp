// Particle system assets and emitter templates: the "PSEM" and "PSYS"
// loaders and the running systems made from an asset.
#include "runtime/effects/particles/ParticleAssets.h"

#include <cstring>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/data/DataFileView.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/layers/Layer.h"

// Emitter templates by record index, null for empty records. Assets refer to them by that index,
// so a removed template is set to null rather than erased. The list owns its entries.
std::vector<SEmitter*> g_PSEmitters;
// Assets by index, null for empty records and deleted assets, so that the indices of the others
// never shift.
std::vector<CParticleSystem*> CParticleSystem::instances;

namespace {

// Bytes before the record offsets: a word the loaders skip, then the count.
constexpr uint32_t kChunkHeaderBytes = 8;
constexpr float kByteToAlpha = 1.0f / 255.0f;
// Where an emitter template's record keeps the floats its type truncates.
constexpr uint32_t kPsemFrame = 80;
constexpr uint32_t kPsemLifeMin = 112;
constexpr uint32_t kPsemLifeMax = 116;

// Copies the bytes because a record may start at an address not aligned for a 32-bit read.
int32_t I32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint32_t U32(const uint8_t* p) { return uint32_t(I32(p)); }
float F32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Where names may lie: the whole data file when the chunk is the loaded
// file's, else the chunk alone.
const uint8_t* FileEnd(const uint8_t* data, uint32_t length, const uint8_t* base) {
    if (base && base == g_pWADBaseAddress && g_pWADEndAddress) return g_pWADEndAddress;
    return data + length;
}

// A name offset (0: none) whose text ends inside the file.
bool NameFits(uint32_t offset, const uint8_t* base, const uint8_t* end) {
    if (offset == 0) return true;
    // Rejecting offsets at or past the end also keeps the length passed to memchr below from
    // wrapping round.
    if (!base || offset >= uint32_t(end - base)) return false;
    // The terminating zero must come before the file's end, or a later copy of the name would read
    // past it. In a 100-byte file, a name at 98 with two nonzero bytes fails.
    return std::memchr(base + offset, 0, size_t(end - base - offset)) != nullptr;
}

// The chunk's record offsets, each checked to start inside the chunk (the
// loaders check each record's length); false at the first that does not.
struct Records {
    std::vector<const uint8_t*> records;  // null for empty ones
};

bool ReadRecordTable(const uint8_t* data, uint32_t length, const uint8_t* base, Records* out, const char** why) {
    if (!data || !base || data < base) {
        *why = "the chunk lies outside its data file";
        return false;
    }
    if (length < kChunkHeaderBytes) {
        *why = "the chunk is shorter than its header";
        return false;
    }
    const int32_t n = I32(data + 4);
    // The product is taken in 64 bits, since a count of 0x40000000 times 4 would wrap to 0 in 32.
    // The length test above keeps the subtraction from wrapping. A 20-byte chunk has room for at
    // most three offsets.
    if (n < 0 || uint64_t(n) * 4 > length - kChunkHeaderBytes) {
        *why = "its record count runs past the chunk";
        return false;
    }
    // Record offsets count from the base, not from the chunk, so the chunk's range is put in the
    // same terms: a chunk at 1000 of length 200 accepts 1000 to 1199.
    const uint64_t chunkStart = uint64_t(data - base), chunkEnd = chunkStart + length;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t offset = U32(data + kChunkHeaderBytes + 4 * uint32_t(i));
        if (offset == 0) {
            // Keeps its place in the table, because a record's position becomes its template or
            // asset index.
            out->records.push_back(nullptr);
            continue;
        }
        if (offset < chunkStart || offset >= chunkEnd) {
            *why = "a record offset lies outside the chunk";
            return false;
        }
        out->records.push_back(base + offset);
    }
    return true;
}

bool Refuse(const char* tag, const char* why) {
    // Both loaders call this only while checking, before they make anything, so a refused chunk
    // leaves no partial set of assets behind.
    rel_csol.Output("%s chunk refused: %s; its particle assets are not loaded\n", tag, why);
    return false;
}

// A record's fixed part and its extra bytes lie in the chunk.
bool RecordFits(const uint8_t* record, uint64_t bytes, const uint8_t* data, uint32_t length) {
    // The first test keeps the unsigned difference from wrapping for a record before the chunk,
    // and the 64-bit sum cannot overflow.
    return record >= data && uint64_t(record - data) + bytes <= length;
}

uint32_t ColourAlpha(uint32_t colour) { return colour >> 24; }

// The template's own particle type, from the record's type fields.
int32_t TypeFromRecord(const uint8_t* r) {
    // Each template gets a type of its own, reached through its parttype; DeleteAll destroys it
    // from there.
    const int32_t id = ParticleType_Create();
    RParticleType* t = ParticleType_Get(id);
    t->sprite = I32(r + 72);
    t->shape = I32(r + 76);
    // Truncates toward zero, 2.9 to 2. ParticleSystem_Emitters_Load has already refused values
    // that do not fit, for which this conversion is undefined; the two lives below rely on the
    // same check.
    t->frame = int32_t(F32(r + kPsemFrame));
    t->animate = U32(r + 84) != 0;
    t->stretch = U32(r + 88) != 0;
    t->random = U32(r + 92) != 0;
    // The record holds three colours and no mode, so every template type blends through all three
    // over its life.
    t->color_mode = kParticleColourThree;
    t->color1 = U32(r + 96);
    t->color2 = U32(r + 100);
    t->color3 = U32(r + 104);
    // The top byte of the colour doubles as opacity: 0x80 is 128, giving about 0.5.
    t->alpha1 = float(ColourAlpha(t->color1)) * kByteToAlpha;
    t->alpha2 = float(ColourAlpha(t->color2)) * kByteToAlpha;
    t->alpha3 = float(ColourAlpha(t->color3)) * kByteToAlpha;
    t->additive = U32(r + 108) != 0;
    t->life_min = int32_t(F32(r + kPsemLifeMin));
    t->life_max = int32_t(F32(r + kPsemLifeMax));
    t->xscale = F32(r + 120);
    t->yscale = F32(r + 124);
    t->size_xmin = F32(r + 128);
    t->size_xmax = F32(r + 132);
    t->size_ymin = F32(r + 136);
    t->size_ymax = F32(r + 140);
    t->size_xincr = F32(r + 144);
    t->size_yincr = F32(r + 148);
    t->size_xwiggle = F32(r + 152);
    t->size_ywiggle = F32(r + 156);
    t->speed_min = F32(r + 160);
    t->speed_max = F32(r + 164);
    t->speed_incr = F32(r + 168);
    t->speed_wiggle = F32(r + 172);
    t->grav_amount = F32(r + 176);
    t->grav_dir = F32(r + 180);
    t->dir_min = F32(r + 184);
    t->dir_max = F32(r + 188);
    t->dir_incr = F32(r + 192);
    t->dir_wiggle = F32(r + 196);
    t->ang_min = F32(r + 200);
    t->ang_max = F32(r + 204);
    t->ang_incr = F32(r + 208);
    t->ang_wiggle = F32(r + 212);
    t->ang_relative = U32(r + 216) != 0;
    // Stored as read: the ids are the data file's, not those of the types made here.
    t->death_type = I32(r + 220);
    t->death_number = I32(r + 224);
    t->step_type = I32(r + 228);
    t->step_number = I32(r + 232);
    return id;
}

SEmitter* TemplateFromRecord(const uint8_t* r, const uint8_t* base) {
    auto* e = new SEmitter{};
    const uint32_t name = U32(r);
    // The template holds its own copy of the name, released in FreeTemplate.
    e->name = name ? ZVStrDup(reinterpret_cast<const char*>(base + name)) : nullptr;
    e->enabled = U32(r + 4) != 0;
    e->mode = I32(r + 8);
    e->number = F32(r + 12);
    e->relative = U32(r + 16) != 0;
    e->delay_min = F32(r + 20);
    e->delay_max = F32(r + 24);
    e->delay_unit = I32(r + 28);
    e->interval_min = F32(r + 32);
    e->interval_max = F32(r + 36);
    e->interval_unit = I32(r + 40);
    e->distribution = I32(r + 44);
    e->shape = I32(r + 48);
    const float x = F32(r + 52), y = F32(r + 56), w = F32(r + 60), h = F32(r + 64);
    // The record stores a centre and a size, the emitter its edges: x = 100 with w = 40 gives 80
    // to 120.
    e->xmin = x - w / 2;
    e->xmax = x + w / 2;
    e->ymin = y - h / 2;
    e->ymax = y + h / 2;
    e->parttype = TypeFromRecord(r);
    return e;
}

// Leaves the template's particle type alone; a caller that wants it gone destroys it separately.
void FreeTemplate(SEmitter* e) {
    if (!e) return;
    ZVStrFree(e->name);
    delete e;
}

}  // namespace

// Works in two passes: every record is checked first, and templates are made only when all have
// passed. TemplateFromRecord and TypeFromRecord therefore read without checks of their own.
bool ParticleSystem_Emitters_Load(const uint8_t* data, uint32_t length, const uint8_t* base) {
    Records table;
    const char* why = nullptr;
    if (!ReadRecordTable(data, length, base, &table, &why)) return Refuse("PSEM", why);
    const uint8_t* end = FileEnd(data, length, base);
    for (const uint8_t* r : table.records) {
        if (!r) continue;
        // Comes before any field is read, the name offset included.
        if (!RecordFits(r, kPsemRecordBytes, data, length)) return Refuse("PSEM", "a record runs past the chunk");
        if (!NameFits(U32(r), base, end)) return Refuse("PSEM", "a template's name lies outside the file");
        // The particle type keeps these three as whole numbers.
        for (const uint32_t at : {kPsemFrame, kPsemLifeMin, kPsemLifeMax})
            if (!FloatTruncatesToInt32(F32(r + at)))
                return Refuse("PSEM", "a template's frame or life is not a number between -2147483648 and 2147483647");
    }
    // Empty records still add a null entry, so the template indices held by assets stay in step
    // with the table.
    for (const uint8_t* r : table.records) g_PSEmitters.push_back(r ? TemplateFromRecord(r, base) : nullptr);
    return true;
}

bool ParticleSystems_Load(const uint8_t* data, uint32_t length, const uint8_t* base) {
    Records table;
    const char* why = nullptr;
    if (!ReadRecordTable(data, length, base, &table, &why)) return Refuse("PSYS", why);
    const uint8_t* end = FileEnd(data, length, base);
    for (const uint8_t* r : table.records) {
        if (!r) continue;
        // The fixed part must fit before the emitter count at offset 20 can be read; the next test
        // then covers the list of that length.
        if (!RecordFits(r, kPsysRecordHeaderBytes, data, length)) return Refuse("PSYS", "a record runs past the chunk");
        const int32_t m = I32(r + 20);
        if (m < 0 || !RecordFits(r, kPsysRecordHeaderBytes + uint64_t(m) * 4, data, length))
            return Refuse("PSYS", "an emitter count runs past the chunk");
        if (!NameFits(U32(r), base, end)) return Refuse("PSYS", "an asset's name lies outside the file");
    }
    // Template indices are not checked against g_PSEmitters at load. MakeInstance looks them up
    // later and skips those that lead to no template.
    for (const uint8_t* r : table.records) {
        if (r)
            CParticleSystem::CreateFromWAD(r, base, end);
        else
            CParticleSystem::CreateNull();
    }
    return true;
}

CParticleSystem* CParticleSystem::Get(int32_t index) {
    // The result is also null for a valid index whose record was empty or whose asset was deleted,
    // so callers must test it.
    if (index < 0 || size_t(index) >= instances.size()) return nullptr;
    return instances[size_t(index)];
}

CParticleSystem* CParticleSystem::Create() {
    auto* a = new CParticleSystem();
    // Taken before the push, so it equals the slot the asset is about to fill.
    a->index = int32_t(instances.size());
    instances.push_back(a);
    return a;
}

CParticleSystem* CParticleSystem::CreateFromWAD(const uint8_t* r, const uint8_t* base, const uint8_t*) {
    CParticleSystem* a = Create();
    // Offset 0 means no name and leaves hasName unset. The loader has already checked that other
    // offsets lead to terminated text.
    if (const uint32_t name = U32(r)) {
        a->name = reinterpret_cast<const char*>(base + name);
        a->hasName = true;
    }
    a->xorigin = I32(r + 4);
    a->yorigin = I32(r + 8);
    a->drawOrder = I32(r + 12);
    a->global_space = U32(r + 16) != 0;
    const int32_t m = I32(r + 20);
    for (int32_t i = 0; i < m; ++i) a->AddEmitter(I32(r + kPsysRecordHeaderBytes + 4 * uint32_t(i)));
    return a;
}

void CParticleSystem::CreateNull() { instances.push_back(nullptr); }

CParticleSystem::~CParticleSystem() {
    // Clears the slot only if it still holds this asset. DeleteAll sets the index to -1
    // beforehand, which skips this step.
    if (index >= 0 && size_t(index) < instances.size() && instances[size_t(index)] == this)
        instances[size_t(index)] = nullptr;
    for (int32_t t : ownedEmitters)
        if (t >= 0 && size_t(t) < g_PSEmitters.size()) {
            FreeTemplate(g_PSEmitters[size_t(t)]);
            // Set to null so that DeleteAll does not free the template a second time and other
            // indices stay valid.
            g_PSEmitters[size_t(t)] = nullptr;
        }
    // A type may already have been destroyed by other means, hence the test.
    for (int32_t type : ownedTypes)
        if (ParticleType_Exists(type)) ParticleType_Destroy(type);
}

void CParticleSystem::DeleteAll() {
    std::vector<CParticleSystem*> assets;
    // Empties the shared list first, so that the destructors run below cannot alter the list being
    // walked.
    assets.swap(instances);
    for (CParticleSystem* a : assets)
        if (a) {
            a->index = -1;
            delete a;
        }
    // Runs after the assets, whose destructors have freed and nulled the templates they own; what
    // is left belongs to no asset. The type id is read before its template is freed.
    for (SEmitter* e : g_PSEmitters)
        if (e) {
            ParticleType_Destroy(e->parttype);
            FreeTemplate(e);
        }
    g_PSEmitters.clear();
}

// Makes a running system from the asset, on the given element or else on the layer, and returns
// its id or -1 on failure. Emitter settings are copied from the templates, so later changes to an
// instance's emitters do not reach the asset.
int32_t CParticleSystem::MakeInstance(int32_t layerID, bool persistent, CLayerParticleElement* element, int32_t id) {
    const int32_t made = element ? ParticleSystem_PlaceOnElement(element, persistent, id)
                                 : ParticleSystem_Create(layerID, persistent, id);
    RParticleSystem* s = made < 0 ? nullptr : RParticleSystemManager::Get(made);
    if (!s) return -1;
    s->asset = index;
    s->xorigin = float(xorigin);
    s->yorigin = float(yorigin);
    s->oldtonew = drawOrder == 0;
    s->global_space = global_space;
    // The first template ends up in the highest emitter slot.
    for (auto t = emitters.rbegin(); t != emitters.rend(); ++t) {
        // A missing template is skipped without using up a slot, so the system may have fewer
        // emitters than the asset lists.
        if (*t < 0 || size_t(*t) >= g_PSEmitters.size() || !g_PSEmitters[size_t(*t)]) continue;
        const SEmitter& from = *g_PSEmitters[size_t(*t)];
        // The returned id is also the emitter's position in the system's list.
        const int32_t em = ParticleSystem_Emitter_Create(made);
        SEmitter* e = s->emitters[size_t(em)];
        // Copied so that the emitter's name outlives the template, which may be freed first.
        e->name = from.name ? ZVStrDup(from.name) : nullptr;
        e->enabled = from.enabled;
        e->mode = from.mode;
        e->number = from.number;
        e->relative = from.relative;
        e->distribution = from.distribution;
        e->shape = from.shape;
        e->xmin = from.xmin;
        e->xmax = from.xmax;
        e->ymin = from.ymin;
        e->ymax = from.ymax;
        // Only the id is copied: all instances share the template's type, and a change to that
        // type shows in each of them.
        e->parttype = from.parttype;
        // Set before the start below, which depends on the delay left.
        ParticleSystem_Emitter_Delay(made, em, float(from.delay_min), float(from.delay_max), from.delay_unit);
        ParticleSystem_Emitter_Interval(made, em, float(from.interval_min), float(from.interval_max),
                                        from.interval_unit);
        // A disabled emitter keeps its full setup but is not started.
        if (!e->enabled) continue;
        // A stream is set up at once even with a delay pending; a burst fires here only when no
        // delay is left.
        if (e->mode == kEmitterStream)
            ParticleSystem_Emitter_Stream(made, em, from.parttype, from.number);
        else if (e->delay_left <= 0)
            ParticleSystem_Emitter_Burst(made, em, from.parttype, from.number);
    }
    return made;
}
