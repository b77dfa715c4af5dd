// Shared set-up of the particle tests: the particle module started and ended
// around each test, a running room to put systems on, and the console kept.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/WorldFixture.h"

class ParticleTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        CLayerManager::m_nTargetRoom = -1;
        INITIALIZE_Particle_Main();
        Console().clear();
        m_savedOutput = g_pOutputFunc;
        m_savedInhibit = g_fInhibitDefaultOutput;
        g_pOutputFunc = [](const char* text) { Console() += text; };
        g_fInhibitDefaultOutput = true;
    }
    void TearDown() override {
        FINALIZE_Particle_Main();
        g_pOutputFunc = m_savedOutput;
        g_fInhibitDefaultOutput = m_savedInhibit;
        WorldTest::TearDown();
    }
    // A running room with layers of these depths and names.
    void MakeRunningRoom() { Run_Room = new CRoom(); }
    CLayer* AddLayer(int depth, const char* name) { return CLayerManager::AddLayer(Run_Room, depth, false, name); }
    static CLayer* LayerOf(int32_t system) {
        return CLayerManager::GetLayerFromID(Run_Room, ParticleSystem_GetLayer(system));
    }
    static std::string& Console() {
        static std::string text;
        return text;
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

private:
    ConsoleOutputFunc m_savedOutput = nullptr;
    bool m_savedInhibit = false;
};
