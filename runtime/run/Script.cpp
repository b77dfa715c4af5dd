// The script table and its name lookups.
#include "runtime/run/Script.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/Error.h"
#include "runtime/core/FunctionTable.h"
#include "runtime/core/MemoryManager.h"

// The slot array and its length change together; Script_Data and Script_Free rely on the length to
// stay inside the array.
CScript** Script_Main_items = nullptr;
int32_t Script_Main_number = 0;

namespace {

// Entry i is the name of slot i. The vector is created on first use and never deleted, so it stays
// usable while other static objects are being destroyed.
std::vector<std::string>& Script_Main_names() {
    static auto* names = new std::vector<std::string>();
    return *names;
}

std::unordered_map<std::string, int32_t>& Script_Main_names_lookup() {
    static auto* lookup = new std::unordered_map<std::string, int32_t>();
    return *lookup;
}

// Builds a little-endian word byte by byte, so p needs no alignment and the host's byte order does
// not matter: the bytes 10 02 00 00 (hex) give 528.
uint32_t ReadWord(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

CScript::~CScript() { Clear(); }

void CScript::Clear() {
    // The code object belongs to the code-block module once it exists; the
    // static struct belongs to the collector and is only forgotten.
    m_pCode = nullptr;
    m_pCompiledEntry = nullptr;
    m_pStatic = nullptr;
    m_codeIndex = 0;
    m_reserved = 0;
}

void CScript::LoadFromChunk(const uint8_t* record, const uint8_t* base) {
    const uint32_t nameOffset = ReadWord(record);
    // The name is not copied but points into the file data, which must therefore outlive the
    // script. Offset 0 means no name.
    m_pName = nameOffset ? reinterpret_cast<const char*>(base + nameOffset) : nullptr;
    m_codeIndex = static_cast<int32_t>(ReadWord(record + 4));
}

void Script_Init() {
    if (Script_Main_items == nullptr && Script_Main_number == 0) return;
    std::printf("Script_Init called with Script_Main_number %d\n", Script_Main_number);
    Script_Main_names().clear();
    MemoryManager::Free(Script_Main_items);
    Script_Main_items = nullptr;
    Script_Main_number = 0;
    Script_Main_names_lookup().clear();
}

bool Script_Load(const uint8_t* chunk, uint32_t size, const uint8_t* base) {
    if (size < 4) return true;
    // The count is cut to what the chunk can hold: 12 bytes leave (12 - 4) / 4 = 2 slots, so a
    // stored count of 5 becomes 2.
    uint32_t n = ReadWord(chunk);
    // The slot table must lie inside the chunk.
    if (n > (size - 4) / 4) n = (size - 4) / 4;
    Script_Main_items = static_cast<CScript**>(
        MemoryManager::Alloc(sizeof(CScript*) * (n ? n : 1), __FILE__, __LINE__, true));
    Script_Main_number = static_cast<int32_t>(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t offset = ReadWord(chunk + 4 + 4 * i);
        // Names are appended, so the list must be empty when loading starts; leftovers would shift
        // each name away from its slot.
        if (Script_Main_names().size() != i) ZVError("Script_Main_names mismatch");
        if (offset == 0) {
            // The placeholder keeps later names at their slot index. It is not entered in the
            // lookup, so Script_Find does not lead to this slot.
            Script_Main_names().emplace_back("Missing Func");
            continue;
        }
        CScript* script = new CScript();
        script->LoadFromChunk(base + offset, base);
        Script_Main_items[i] = script;
        const char* name = script->m_pName ? script->m_pName : "";
        Script_Main_names().emplace_back(name);
        // Assignment overwrites an earlier entry: if slots 2 and 7 share a name, the lookup ends
        // with 7.
        Script_Main_names_lookup()[name] = static_cast<int32_t>(i);
    }
    return true;
}

void Script_Free() {
    // The call path's slot array points at the scripts about to be deleted.
    ZVKTL_ForgetScriptArray();
    for (int32_t i = 0; i < Script_Main_number; ++i) delete Script_Main_items[i];
    MemoryManager::Free(Script_Main_items);
    Script_Main_items = nullptr;
    Script_Main_number = 0;
    Script_Main_names().clear();
    Script_Main_names_lookup().clear();
}

int32_t Script_Number() { return Script_Main_number; }

CScript* Script_Data(int index) {
    if (index < 0 || index >= Script_Main_number) return nullptr;
    return Script_Main_items[index];
}

int32_t Script_Find(const char* name) {
    if (name == nullptr) return -1;
    auto it = Script_Main_names_lookup().find(name);
    // The lookup compares whole names, case included.
    return it == Script_Main_names_lookup().end() ? -1 : it->second;
}
