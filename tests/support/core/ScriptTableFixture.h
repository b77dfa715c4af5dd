// Test support: a script table loaded from a hand-made script chunk, each
// script optionally bound to a compiled function.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"

struct TestScript {
    std::string name;                     // empty: an empty slot
    uint32_t codeIndex = 0;               // bit 31 marks a constructor
    CompiledScriptFn function = nullptr;  // bound as the script's compiled entry
};

// Loads the scripts into the script table (freeing any table before) and
// keeps the chunk's bytes and compiled entries alive; frees the table when
// destroyed.
class TestScriptTable {
public:
    explicit TestScriptTable(const std::vector<TestScript>& scripts);
    ~TestScriptTable();
    TestScriptTable(const TestScriptTable&) = delete;
    TestScriptTable& operator=(const TestScriptTable&) = delete;

private:
    std::vector<uint8_t> m_file;
    std::vector<CompiledCodeEntry> m_entries;
};
