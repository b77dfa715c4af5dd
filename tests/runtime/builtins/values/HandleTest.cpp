// References read back from their text, the check of a reference against the
// table it indexes, and the same check on references the JSON reader decodes.
#include <string>
#include <vector>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/builtins/values/HandleFunctions.h"
#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/graphics/BufferVertex.h"
#include "runtime/world/Room.h"
#include "tests/support/builtins/AssetCall.h"

namespace {

using namespace assetcall;

constexpr uint32_t kMapTag = 0x2000002u;
constexpr uint32_t kSpriteTag = 0x1000001u;
constexpr uint32_t kInstanceTag = 0x4000001u;
constexpr uint32_t kSurfaceTag = 0x8000004u;
constexpr uint32_t kBufferTag = 0x8000001u;
constexpr uint32_t kVertexBufferTag = 0x8000002u;

// Maps 0..3 (map 2 destroyed), sprites 0 "spr_player" and 1 "spr_enemy",
// instance ids handed out up to 100005, an object "o_player".
class Handles : public ResourceBuiltins {
protected:
    void SetUp() override {
        ResourceBuiltins::SetUp();
        LoadAssets({"o_player"}, {"rm_start"}, {}, {});
        Function_Add("handle_parse", F_Handle, 1, false);
        for (int i = 0; i < 4; ++i) {
            RValue r = builtincall::Call(F_DsMapCreate, {});
            FREE_RValue(&r);
        }
        RValue r = builtincall::Call(F_DsMapDestroy, {Ref(kMapTag, 2)});
        FREE_RValue(&r);
        Sprite_Add(new CSprite(), "spr_player");
        Sprite_Add(new CSprite(), "spr_enemy");
        room_maxid = 100005;
    }
    void TearDown() override {
        FreeAllBufferVertex();
        ParticleSystem_DestroyAll();
        FreeAllBuffers();
        FreeAllDataStructures();
        ResourceBuiltins::TearDown();
    }
    // handle_parse's result: kind, tag and index.
    static RValue Parse(const char* text) { return Call("handle_parse", {Str(text)}); }
};

TEST_F(Handles, ParsedReferencesKeepTheIndexOnlyWhileItNamesSomething) {
    struct Case {
        const char* text;
        uint32_t tag;
        int32_t index;
    };
    const std::vector<Case> cases = {
        {"ref ds_map 3", kMapTag, 3},
        {"ref ds_map 2", kMapTag, -1},  // destroyed
        {"ref ds_map 9", kMapTag, -1},
        {"ref sprite spr_enemy", kSpriteTag, 1},
        {"ref sprite 0", kSpriteTag, 0},
        {"ref sprite spr_missing", kSpriteTag, -1},
        {"ref sprite o_player", kSpriteTag, -1},  // an object's name names no sprite
        {"ref object o_player", 0x1000000u, 0},
        {"ref instance 100005", kInstanceTag, 100005},
        {"ref instance 100006", kInstanceTag, -4},  // not handed out yet
        {"ref instance 5", kInstanceTag, -4},
        {"ref particle_emitter 999", 0x4000008u, 999},  // emitters are not checked
        {"ref buffer -7", kBufferTag, -7},              // the counted kinds test the upper bound only
        {"ref buffer 999999", kBufferTag, -1},          // beyond every slot handed out
        {"ref ds_map 3 trailing words", kMapTag, 3},
    };
    for (const Case& c : cases) {
        RValue r = Parse(c.text);
        ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_REF)) << c.text;
        EXPECT_EQ(TagOf(r), c.tag) << c.text;
        EXPECT_EQ(IndexOf(r), c.index) << c.text;
    }
}

TEST_F(Handles, TextsThatAreNoReferenceGiveUndefined) {
    for (const char* text : {"sprite 1", "ref nothing 1", "ref sprite", "ref", "", "REF sprite 1", " ref sprite 1"}) {
        RValue r = Parse(text);
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_UNDEFINED)) << "'" << text << "'";
        FREE_RValue(&r);
    }
}

TEST_F(Handles, RunTimeHandlesCountTheSlotsOfTheirTables) {
    // Vertex buffers 0 and 1, particle systems 0 and 1 with 0 destroyed again.
    ASSERT_EQ(AllocBufferVertex(64), 0);
    ASSERT_EQ(AllocBufferVertex(64), 1);
    ASSERT_EQ(ParticleSystem_Create(-1, false), 0);
    ASSERT_EQ(ParticleSystem_Create(-1, false), 1);
    ParticleSystem_Destroy(0);
    const int buffer = CreateBuffer(16, 1, 1);
    FreeIBuffer(buffer);
    struct Case {
        const char* text;
        uint32_t tag;
        int32_t index;
    };
    const std::vector<Case> cases = {
        {"ref vertex_buffer 1", kVertexBufferTag, 1},
        {"ref vertex_buffer 1000", kVertexBufferTag, -1},   // beyond every slot of the table
        {"ref particle_system_instance 1", 0x4000004u, 1},  // a system whose slot below it is empty
        {"ref particle_system_instance 2", 0x4000004u, -1},
        {"ref particle_type 0", 0x4000010u, -1},  // no particle types are kept
        {"ref surface 0", kSurfaceTag, -1},       // none handed out yet
        {"ref surface -3", kSurfaceTag, -3},      // the counted kinds test the upper bound only
    };
    for (const Case& c : cases) {
        RValue r = Parse(c.text);
        ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_REF)) << c.text;
        EXPECT_EQ(TagOf(r), c.tag) << c.text;
        EXPECT_EQ(IndexOf(r), c.index) << c.text;
    }
    // Buffers count every slot handed out, a freed one too.
    EXPECT_TRUE(ValidateHandle(kBufferTag, buffer));
    // Tags outside the known classes are always valid.
    EXPECT_TRUE(ValidateHandle(0x500u, 12345));
    EXPECT_TRUE(ValidateHandle(0x9000001u, -1));
    RValue r = builtincall::Call(F_JsonDecodeExt, {Str("\"@ref vertex_buffer(1)\"")});
    EXPECT_EQ(IndexOf(r), 1) << "the JSON reader applies the same count";
}

TEST_F(Handles, TheJsonReaderAppliesTheSameCheck) {
    struct Case {
        const char* text;
        uint32_t tag;
        int32_t index;
    };
    const std::vector<Case> cases = {
        {"\"@ref instance(100004)\"", kInstanceTag, 100004},
        {"\"@ref instance(100009)\"", kInstanceTag, -4},
        {"\"@ref instance(oops)\"", kInstanceTag, -4},
        {"\"@ref buffer(999999)\"", kBufferTag, -1},
        {"\"@ref particle_emitter(12)\"", 0x4000008u, 12},
        {"\"@ref ds_map(1)\"", kMapTag, 1},
        {"\"@ref ds_map(2)\"", kMapTag, -1},
        {"\"@ref sprite(spr_enemy)\"", kSpriteTag, 1},
        {"\"@ref sprite(o_player)\"", kSpriteTag, -1},
    };
    for (const Case& c : cases) {
        RValue r = builtincall::Call(F_JsonDecodeExt, {Str(c.text)});
        ASSERT_EQ(KIND_OF(&r), uint32_t(KIND_REF)) << c.text;
        EXPECT_EQ(TagOf(r), c.tag) << c.text;
        EXPECT_EQ(IndexOf(r), c.index) << c.text;
    }
}

}  // namespace
