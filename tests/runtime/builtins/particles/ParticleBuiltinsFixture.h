// Shared set-up of the particle built-in tests: a loaded game, the particle
// family registered alone, the particle module started and ended around each
// test, and a running room that is also the layer built-ins' target.
#pragma once

#include <optional>

#include "runtime/builtins/particles/ParticleFunctions.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Room.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/builtins/BuiltinCall.h"

class ParticleBuiltins : public builtincall::WithFamilies<AssetTest, InitParticlesFunctions> {
protected:
    void SetUp() override {
        WithFamilies::SetUp();
        INITIALIZE_Particle_Main();
        CLayerManager::m_nTargetRoom = -1;
        Run_Room = new CRoom();
        m_console.emplace();
    }
    void TearDown() override {
        m_console.reset();
        FINALIZE_Particle_Main();
        WithFamilies::TearDown();
    }
    // A handle of the family's kinds.
    static RValue Type(int32_t id) { return assetcall::Ref(kParticleTypeTag, id); }
    static RValue System(int32_t id) { return assetcall::Ref(kParticleSystemTag, id); }
    static RValue Emitter(int32_t id) { return assetcall::Ref(kParticleEmitterTag, id); }
    static RValue Asset(int32_t id) { return assetcall::Ref(kParticleAssetTag, id); }
    // The id a handle-returning built-in gave, with a check of its tag.
    static int32_t Made(const char* name, std::vector<RValue> args, uint32_t tag) {
        RValue r = assetcall::Call(name, std::move(args));
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_REF)) << name;
        EXPECT_EQ(assetcall::TagOf(r), tag) << name;
        return assetcall::IndexOf(r);
    }
    std::optional<builtincall::CollectedConsole> m_console;
};
