// Shared set-up of the general built-in tests: a loaded game with objects,
// rooms, time lines and scripts, a few registered built-ins, and the global
// object container that keeps cached methods alive.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/core/ScriptTableFixture.h"

class AssetTest : public WorldTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes and loads a data file with these objects, rooms and time lines,
    // and a script table of these scripts.
    void LoadAssets(const std::vector<std::string>& objects, const std::vector<std::string>& rooms,
                    const std::vector<std::string>& timelines, const std::vector<TestScript>& scripts);
    // The id of a built-in registered once for the program under `name`.
    static int Builtin(const char* name);
    std::unique_ptr<TestScriptTable> m_scripts;
};
