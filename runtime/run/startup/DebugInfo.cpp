// The optional debug-information file: code index to debug record, instance
// names and script debug names.
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/Console.h"
#include "runtime/run/startup/GameData.h"

// These pointers lead into the vectors below and are null until a debug file supplies the matching
// chunk.
const char** g_ppDebugInstNames = nullptr;
int g_DebugInstNameCount = 0;
const char** g_ppDebugScript = nullptr;

namespace {

DataFileView g_debugFile;
// The lookup takes two steps, code index to record index to record, so several code entries can
// share one record.
std::vector<uint32_t> g_debugMap;  // code index to record index
std::vector<const uint8_t*> g_debugRecords;
std::vector<const char*> g_instNames;
std::vector<const char*> g_scriptNames;

// Word 0 of the chunk is the count, and the words after it locate one name each.
std::vector<const char*> Names(const ChunkView& chunk) {
    const uint32_t n = chunk.Count(0, "name list");
    std::vector<const char*> out(n);
    for (uint32_t i = 0; i < n; ++i) out[i] = chunk.file().Text(chunk.Word(1 + i), "debug name");
    return out;
}

}  // namespace

// The public pointers are reset together with the vectors because they point into the vectors'
// storage.
void DebugInfo_Clear() {
    g_debugFile = DataFileView();
    g_debugMap.clear();
    g_debugRecords.clear();
    g_instNames.clear();
    g_scriptNames.clear();
    g_ppDebugInstNames = nullptr;
    g_DebugInstNameCount = 0;
    g_ppDebugScript = nullptr;
}

bool LoadDebugInfo(uint8_t* file, uint32_t size) {
    // The lookups are registered before the file is checked, so they are in place without a debug
    // file too; the emptied tables then make them answer null.
    Code_SetDebugInfoLookup(GetDebugInfo);
    Code_SetDebugScriptLookup(GetDebugScript);
    DebugInfo_Clear();
    if (!file || size < 9) return false;
    DataFileView f(file, size);
    // The word at offset 4 holds the size of what follows the 8-byte header: a file of 108 bytes
    // must say 100.
    if (f.U32(4) != size - 8) return false;  // not this file's container: ignored
    g_debugFile = f;
    try {
        // 64 bits wide, so adding a very large chunk length cannot wrap round to an earlier
        // position.
        uint64_t pos = 8;
        while (pos + 8 <= size) {
            if ((pos & 0x3) != 0) throw DataFileError("(offset&0x3) == 0");
            const uint32_t tag = f.U32(pos), length = f.U32(pos + 4);
            // The lowest byte of the tag is the first letter of the name.
            char name[5] = {char(tag), char(tag >> 8), char(tag >> 16), char(tag >> 24), 0};
            init_csol.Output("Process Chunk: %s   %d\n", name, static_cast<int>(length));
            ChunkView chunk(f, static_cast<uint32_t>(pos + 8), length);
            const std::string t(name);
            if (t == "DBGI" && length > 0) {
                // The chunk holds two counted lists back to back. With n = 3, words 1 to 3 are the
                // map, word 4 is the record count and the record offsets start at word 5.
                const uint32_t n = chunk.Count(0, "debug map");
                g_debugMap.assign(n, 0);
                for (uint32_t i = 0; i < n; ++i) g_debugMap[i] = chunk.Word(1 + i);
                const uint32_t m = chunk.Count(1 + n, "debug records");
                g_debugRecords.assign(m, nullptr);
                for (uint32_t i = 0; i < m; ++i) g_debugRecords[i] = f.At(chunk.Word(2 + n + i), 4, "debug record");
            } else if (t == "INST" && length > 0) {
                g_instNames = Names(chunk);
                g_ppDebugInstNames = g_instNames.data();
                g_DebugInstNameCount = static_cast<int>(g_instNames.size());
            } else if (t == "SCPT" && length > 0) {
                g_scriptNames = Names(chunk);
                g_ppDebugScript = g_scriptNames.data();
            }
            pos += 8 + uint64_t(length);
        }
    } catch (const DataFileError& e) {
        dbg_csol.Output("Ignoring the debug information file: %s\n", e.what());
        // An error in a later chunk also discards the tables already read, so the lookups see
        // either a whole file or none.
        DebugInfo_Clear();
        return false;
    }
    return true;
}

const char* GetDebugScript(int codeIndex) {
    if (codeIndex < 0 || static_cast<size_t>(codeIndex) >= g_scriptNames.size()) return nullptr;
    return g_scriptNames[static_cast<size_t>(codeIndex)];
}

const uint8_t* GetDebugInfo(int codeIndex) {
    if (codeIndex < 0 || static_cast<size_t>(codeIndex) >= g_debugMap.size()) return nullptr;
    const uint32_t record = g_debugMap[static_cast<size_t>(codeIndex)];
    // The map's values are not checked while loading, so an index beyond the records is caught
    // here and gives null.
    if (record >= g_debugRecords.size()) return nullptr;
    return g_debugRecords[record];
}
