// Test support: a script table from a hand-made script chunk.
#include "tests/support/core/ScriptTableFixture.h"

#include <cstring>
#include <utility>
#include <vector>

#include "runtime/core/code/ScriptTable.h"

TestScriptTable::TestScriptTable(const std::vector<TestScript>& scripts) : m_entries(scripts.size()) {
    Script_Free();
    auto word = [this](size_t at, uint32_t v) { std::memcpy(m_file.data() + at, &v, 4); };
    const size_t n = scripts.size();
    const size_t chunk = 8;
    const uint32_t size = uint32_t(4 + 4 * n);
    m_file.assign(chunk + size + 8 * n, 0);
    word(chunk, uint32_t(n));
    size_t record = chunk + size;
    for (size_t i = 0; i < n; ++i) {
        if (scripts[i].name.empty()) continue;
        word(chunk + 4 + 4 * i, uint32_t(record));
        const size_t nameAt = m_file.size();
        m_file.insert(m_file.end(), scripts[i].name.begin(), scripts[i].name.end());
        m_file.push_back(0);
        word(record, uint32_t(nameAt));
        word(record + 4, scripts[i].codeIndex);
        record += 8;
    }
    // Each slot from its record, as the data file's loader fills the table.
    Script_Table_Reset(uint32_t(n));
    for (size_t i = 0; i < n; ++i) {
        uint32_t offset = 0;
        std::memcpy(&offset, m_file.data() + chunk + 4 + 4 * i, 4);
        if (!offset) {
            Script_Table_Set(uint32_t(i), nullptr);
            continue;
        }
        auto* script = new CScript();
        script->LoadFromChunk(m_file.data() + offset, m_file.data());
        Script_Table_Set(uint32_t(i), script);
    }
    for (size_t i = 0; i < n; ++i) {
        CScript* s = Script_Data(int(i));
        if (!s || !scripts[i].function) continue;
        m_entries[i] = CompiledCodeEntry{s->m_pName, scripts[i].function, nullptr};
        s->m_pCompiledEntry = &m_entries[i];
    }
}

TestScriptTable::~TestScriptTable() {
    Script_Free();
    // Objects the collector still holds (a script's static struct, structs it
    // constructed) carry the script's name as their class name, as they do
    // for the data file's whole life in a game: the names outlive the table.
    static std::vector<std::vector<uint8_t>> retired;
    retired.push_back(std::move(m_file));
}
