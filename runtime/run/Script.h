// The script table: one CScript per slot of the game data's script chunk,
// bound to the code that implements it, and the lookups by name and index.
#pragma once

#include <cstdint>

class CCode;
class ZVObjectBase;
struct CompiledCodeEntry;

class CScript {
public:
    CScript() = default;
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Reads a script record: word 0 the name's offset, word 1 the code index.
    void LoadFromChunk(const uint8_t* record, const uint8_t* base);
    // Forgets everything but the name.
    void Clear();
    CCode* GetCode() const { return m_pCode; }

    CCode* m_pCode = nullptr;
    CompiledCodeEntry* m_pCompiledEntry = nullptr;
    ZVObjectBase* m_pStatic = nullptr;
    int32_t m_codeIndex = 0;
    const char* m_pName = nullptr;
    int32_t m_reserved = 0;
};

extern CScript** Script_Main_items;
extern int32_t Script_Main_number;

// Empties the table.
void Script_Init();
// Builds the table from the script chunk; offsets count from `base`, the start of the file.
bool Script_Load(const uint8_t* chunk, uint32_t size, const uint8_t* base);
// Deletes every script and empties the table.
void Script_Free();
int32_t Script_Number();
// The script in slot `index`, or null.
CScript* Script_Data(int index);
// The slot index of a name (the later slot when two share it), or -1.
int32_t Script_Find(const char* name);
