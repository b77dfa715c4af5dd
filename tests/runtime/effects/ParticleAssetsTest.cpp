// Particle system assets and emitter templates read from the data file, the
// systems made from them, and chunks that reach past their end.
#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/core/code/CodeSources.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "tests/runtime/effects/ParticleFixture.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/ParticleChunks.h"

using namespace gamedata;

namespace {

// Checks the loading of emitter templates (PSEM) and particle system assets (PSYS) by writing a
// small data file in memory and handing its chunks to the loaders. Write builds the file and
// points the global file bounds at it, and LoadChunk then finds one chunk and loads it. PSEM is
// loaded before PSYS, since assets name their templates by index. The damage tests change words of
// m_file between Write and LoadChunk and expect the whole chunk to be refused, with nothing of it
// kept.
class ParticleAssets : public ParticleTest {
protected:
    void TearDown() override {
        // The globals point into m_file, so they are cleared before the fixture and its buffer go
        // away.
        g_pWADBaseAddress = g_pWADEndAddress = nullptr;
        ParticleTest::TearDown();
    }
    // Writes the chunks and keeps the file as the loaded one.
    void Write(const std::vector<EmitterTemplateRecord>& templates, const std::vector<ParticleSystemRecord>& systems) {
        GameDataWriter w;
        writeEmitterChunk(w, templates);
        writeParticleSystemChunk(w, systems);
        w.stringChunk();
        m_file = w.finish();
        // Taken only once m_file holds the finished bytes, as the assignment may replace its
        // buffer.
        g_pWADBaseAddress = m_file.data();
        g_pWADEndAddress = m_file.data() + m_file.size();
    }
    bool LoadChunk(const char* tag) {
        const auto [offset, length] = FindChunk(m_file, tag);
        uint8_t* data = m_file.data() + offset;
        return std::strcmp(tag, "PSEM") == 0 ? ParticleSystem_Emitters_Load(data, length, m_file.data())
                                             : ParticleSystems_Load(data, length, m_file.data());
    }
    // Copied bytewise because `at` need not be aligned for a 32-bit access.
    void PutU32(uint32_t at, uint32_t v) { std::memcpy(&m_file[at], &v, 4); }
    uint32_t U32(uint32_t at) const {
        uint32_t v;
        std::memcpy(&v, &m_file[at], 4);
        return v;
    }
};

// An absent template still takes up an index, and its entry loads as null.
EmitterTemplateRecord Empty() {
    EmitterTemplateRecord t;
    t.present = false;
    return t;
}
ParticleSystemRecord Asset(std::vector<int32_t> emitters, bool present = true) {
    ParticleSystemRecord a;
    a.present = present;
    a.emitters = std::move(emitters);
    return a;
}

// Mode 0 streams and mode 1 bursts. The region is centred: x runs from 50 - 20 / 2 = 40 to 60, and
// y from 60 - 10 / 2 = 55 to 65.
EmitterTemplateRecord Template(const char* name, int32_t mode, float number) {
    EmitterTemplateRecord t;
    t.name = name;
    t.mode = mode;
    t.number = number;
    t.centreX = 50;
    t.centreY = 60;
    t.width = 20;
    t.height = 10;
    return t;
}

TEST_F(ParticleAssets, ATemplateMakesItsTypeWithTheColoursAlphaFromTheTopByte) {
    EmitterTemplateRecord t = Template("fx", 0, 2);
    t.startColour = 0x80FF0000u;
    t.middleColour = 0xFF00FF00u;
    // The top byte is 0 while the lowest is full, so an alpha taken from the wrong end would show
    // as 1 instead of 0.
    t.endColour = 0x000000FFu;
    // Fractions are cut, not rounded: 10.9 loads as 10, and the frame 2.7 below as 2.
    t.lifeMin = 10.9f;
    t.frame = 2.7f;
    t.deathType = 7;
    t.shape = 4;
    Write({Empty(), t}, {});
    ASSERT_TRUE(LoadChunk("PSEM"));
    ASSERT_EQ(g_PSEmitters.size(), 2u);
    EXPECT_EQ(g_PSEmitters[0], nullptr);
    const SEmitter* e = g_PSEmitters[1];
    EXPECT_STREQ(e->name, "fx");
    EXPECT_FALSE(e->created);
    EXPECT_EQ(e->xmin, 40.0f);
    EXPECT_EQ(e->xmax, 60.0f);
    EXPECT_EQ(e->ymin, 55.0f);
    const RParticleType* type = ParticleType_Get(e->parttype);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->color1, 0x80FF0000u);  // the whole word
    EXPECT_FLOAT_EQ(type->alpha1, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(type->alpha2, 1.0f);
    EXPECT_FLOAT_EQ(type->alpha3, 0.0f);
    EXPECT_EQ(type->color_mode, kParticleColourThree);
    EXPECT_EQ(type->life_min, 10);
    EXPECT_EQ(type->frame, 2);
    EXPECT_EQ(type->death_type, 7);  // as stored
    EXPECT_EQ(type->shape, 4);
}

TEST_F(ParticleAssets, ASystemFromAnAssetTakesItsTemplatesLastFirst) {
    EmitterTemplateRecord a = Template("A", 0, 2);
    EmitterTemplateRecord b = Template("B", 1, 5);
    ParticleSystemRecord asset;
    asset.name = "ps_reward";
    asset.xorigin = 3;
    asset.drawOrder = 1;
    asset.emitters = {0, 1};
    // The absent asset in front moves the real one to index 1, which is the index its instance
    // must report.
    Write({a, b}, {Asset({}, false), asset});
    ASSERT_TRUE(LoadChunk("PSEM"));
    ASSERT_TRUE(LoadChunk("PSYS"));
    ASSERT_EQ(CParticleSystem::instances.size(), 2u);
    CParticleSystem* made = CParticleSystem::Get(1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "ps_reward");
    const int32_t ps = made->MakeInstance(-1, true, nullptr, -1);
    const RParticleSystem* s = RParticleSystemManager::Get(ps);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->asset, 1);
    EXPECT_EQ(s->xorigin, 3.0f);
    EXPECT_FALSE(s->oldtonew);
    ASSERT_EQ(s->emitters.size(), 2u);
    EXPECT_STREQ(s->emitters[0]->name, "B");
    EXPECT_STREQ(s->emitters[1]->name, "A");
    // The burst template without a delay emitted at once; the stream waits for the step.
    EXPECT_EQ(s->emitters[0]->particles.count, 5);
    EXPECT_EQ(s->emitters[1]->particles.count, 0);
    EXPECT_EQ(s->emitters[1]->number, 2.0f);
    // The instance shares the type made when its template was loaded.
    EXPECT_EQ(s->emitters[1]->parttype, g_PSEmitters[0]->parttype);
    ParticleSystem_Update(ps);
    EXPECT_EQ(s->emitters[0]->particles.count, 5);  // a burst never repeats
    EXPECT_EQ(s->emitters[1]->particles.count, 2);
}

TEST_F(ParticleAssets, AnElementOfTheRoomDataGetsItsSystemUnderItsOwnId) {
    Write({Template("A", 0, 1)}, {Asset({0})});
    ASSERT_TRUE(LoadChunk("PSEM"));
    ASSERT_TRUE(LoadChunk("PSYS"));
    MakeRunningRoom();
    CLayer* layer = AddLayer(30, "la_room");
    auto* element = CLayerManager::GetNewParticleElement();
    element->m_systemID = 8400000;
    element->m_assetIndex = 0;
    CLayerManager::AddNewElement(Run_Room, layer, element, false);
    CLayerManager::BuildElementRuntimeData(Run_Room, layer, element);
    const RParticleSystem* s = RParticleSystemManager::Get(8400000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->element_id, element->m_id);
    EXPECT_EQ(s->depth, 0.0f);  // placed by the room, not by depth
    EXPECT_EQ(ParticleSystem_GetLayer(8400000), layer->m_id);
    // An asset that does not exist makes nothing.
    element->m_systemID = 8400001;
    element->m_assetIndex = 9;
    // Cleared so that the element, already built once, is built again; otherwise the last check
    // could pass without the asset being looked up.
    element->m_bRuntimeDataInitialised = false;
    CLayerManager::BuildElementRuntimeData(Run_Room, layer, element);
    EXPECT_FALSE(ParticleSystem_Exists(8400001));
}

// Each damage reaches one byte (a record's last) or one count word past its chunk.
TEST_F(ParticleAssets, AChunkThatRunsPastItsEndIsRefusedWhole) {
    enum Damage { kCount, kOffset, kEmitterCount };
    const struct {
        const char* tag;
        Damage damage;
    } cases[] = {{"PSEM", kCount}, {"PSEM", kOffset}, {"PSYS", kCount}, {"PSYS", kOffset}, {"PSYS", kEmitterCount}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.damage));
        // Drops what the previous case loaded, so the checks for emptiness below speak of this
        // case alone. TearDown runs it once more, so it has to bear repeating.
        FINALIZE_Particle_Main();
        Console().clear();
        Write({Template("A", 1, 1), Template("B", 1, 1)}, {Asset({0}), Asset({1, 0})});
        const auto [offset, length] = FindChunk(m_file, c.tag);
        const uint32_t end = offset + length;
        // A chunk starts with one word, then the count at +4 and the record offsets from +8, so
        // the second record's offset is at +12.
        const uint32_t secondRecord = offset + 12;
        // Past the first 8 bytes the chunk has room for (length - 8) / 4 words; the count claims
        // one more, so its last offset would lie just outside.
        if (c.damage == kCount) PutU32(offset + 4, (length - 8) / 4 + 1);
        if (c.damage == kOffset) {
            // The last record moved so that its last byte lies past the chunk.
            const uint32_t bytes = std::strcmp(c.tag, "PSEM") == 0 ? kPsemRecordBytes : kPsysRecordHeaderBytes + 8;
            // A record of `bytes` bytes starting here has its last byte at `end`, the first
            // position outside the chunk. For PSYS the size includes 8 bytes for the two emitter
            // indices of the second asset.
            PutU32(secondRecord, end - bytes + 1);
        }
        if (c.damage == kEmitterCount) {
            const uint32_t record = U32(secondRecord);
            // The emitter count is at +20 in the record and the indices follow its header. The new
            // count is one more than the words left up to the chunk's end.
            PutU32(record + 20, (end - record - kPsysRecordHeaderBytes) / 4 + 1);
        }
        // The templates are loaded intact first, so that the refusal comes from the damage in PSYS
        // and not from missing templates.
        if (std::strcmp(c.tag, "PSYS") == 0) {
            ASSERT_TRUE(LoadChunk("PSEM"));
        }
        EXPECT_FALSE(LoadChunk(c.tag));
        EXPECT_EQ(Count(Console(), std::string(c.tag) + " chunk refused"), 1u) << Console();
        if (std::strcmp(c.tag, "PSEM") == 0) {
            EXPECT_TRUE(g_PSEmitters.empty());
            // In the offset case the first template is still intact, yet its particle type must
            // not remain either.
            EXPECT_EQ(ParticleType_Number(), 0);
        } else {
            EXPECT_TRUE(CParticleSystem::instances.empty());
        }
    }
}

// A template's frame and lives are kept as whole numbers: a float that has
// none refuses the chunk (converting it was undefined), as damage does.
TEST_F(ParticleAssets, ATemplateWhoseFrameOrLifeNoWholeNumberHoldsIsRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    // 2147483648 is 2^31, one above the largest 32-bit integer; -3.0e9 lies below the smallest.
    for (const float bad : {std::nanf(""), inf, -inf, 2147483648.0f, -3.0e9f}) {
        // Puts each bad value into one field at a time, so every field is shown to be checked by
        // itself.
        for (float EmitterTemplateRecord::*field :
             {&EmitterTemplateRecord::frame, &EmitterTemplateRecord::lifeMin, &EmitterTemplateRecord::lifeMax}) {
            FINALIZE_Particle_Main();
            Console().clear();
            EmitterTemplateRecord t = Template("A", 1, 1);
            t.*field = bad;
            Write({t}, {});
            EXPECT_FALSE(LoadChunk("PSEM")) << bad;
            EXPECT_NE(Console().find("PSEM chunk refused: a template's frame or life is not a number between "
                                     "-2147483648 and 2147483647"),
                      std::string::npos)
                << Console();
            EXPECT_TRUE(g_PSEmitters.empty());
        }
    }
    // The largest that truncate still load.
    FINALIZE_Particle_Main();
    EmitterTemplateRecord t = Template("A", 1, 1);
    // The largest float below 2^31: floats of this size are 128 apart, and 2147483648 - 128 =
    // 2147483520. The lower bound, -2^31, is itself exact as a float and allowed.
    t.lifeMax = 2147483520.0f;
    t.lifeMin = -2147483648.0f;
    Write({t}, {});
    ASSERT_TRUE(LoadChunk("PSEM"));
    const RParticleType* type = ParticleType_Get(g_PSEmitters[0]->parttype);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->life_max, 2147483520);
    EXPECT_EQ(type->life_min, INT32_MIN);
}

}  // namespace
