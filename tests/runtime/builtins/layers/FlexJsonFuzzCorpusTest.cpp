// The flex panels' JSON fuzz target: each seed makes a node (or is refused
// with a script error), and a node made is laid out, described and made
// again from its description.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/flex/KTYoga.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tools/fuzz/flexjson/FuzzFlexJson.h"

namespace {

// Sets up what the fuzz target needs around the world fixture and restores the two global options
// it changes.
class FlexJsonFuzzCorpus : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The function table is emptied before the target's set-up and again after the test, so
        // neither works on the other's entries.
        FINALIZE_Code_Function();
        FuzzFlexJsonSetUp();
        m_savedSubFunctions = g_subFunctionsOption;
        g_subFunctionsOption = true;
        m_savedQuiet = g_fInhibitDefaultOutput;
        g_fInhibitDefaultOutput = true;
    }
    void TearDown() override {
        FLEXPANEL_Reset();
        g_fInhibitDefaultOutput = m_savedQuiet;
        g_subFunctionsOption = m_savedSubFunctions;
        FINALIZE_Code_Function();
        // Clears the pointer to the function table once the table is finalised.
        g_pFunction = nullptr;
        WorldTest::TearDown();
    }
    bool m_savedSubFunctions = false;
    bool m_savedQuiet = false;
};

TEST_F(FlexJsonFuzzCorpus, SeedsMakeNodesOrAreRefused) {
    // 1 stands for a seed that makes a node, 0 for one that is refused.
    const std::map<std::string, int> expected = {
        {"tree.json", 1},       {"unknown_key.json", 0}, {"nodes_not_array.json", 0},
        {"odd_values.json", 1}, {"cut.json", 0},         {"not_json.json", 0},
    };
    size_t seen = 0;
    // Directory order is not fixed, so each seed is looked up by its name.
    for (const auto& entry : std::filesystem::directory_iterator(KESTOVA_FLEXJSON_CORPUS)) {
        const std::string name = entry.path().filename().string();
        const auto it = expected.find(name);
        // A new seed needs an entry in the map above, or the test stops here.
        ASSERT_NE(it, expected.end()) << "a seed without an expectation: " << name;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(FuzzFlexJsonOnce(bytes.data(), bytes.size()), it->second) << name;
        ++seen;
    }
    // Catches the opposite case, an expected seed that is gone from the directory.
    EXPECT_EQ(seen, expected.size());
}

}  // namespace
