// The script table: one CScript per slot of the game data's script chunk,
// bound to the code that implements it, and the lookups by name and index.
#pragma once

#include <cstdint>
#include <vector>

struct RValue;
class CInstance;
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
    // Binds the script to its code; false when there is nothing to bind it to.
    bool Compile();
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
// Makes a table of `slots` empty slots (the loader fills them in order).
void Script_Table_Reset(uint32_t slots);
// Fills the next slot, `slot`, with `script` (taken over; null: a missing
// script). Slots are filled in order from 0.
void Script_Table_Set(uint32_t slot, CScript* script);
// Deletes every script and empties the table.
void Script_Free();
int32_t Script_Number();
// The script in slot `index`, or null.
CScript* Script_Data(int index);
// The slot index of a name (the later slot when two share it), or -1.
int32_t Script_Find(const char* name);
// The id (100000 + slot) of a script by its bare or its "ktl_Script_" name,
// searching from the last slot; -1 when none.
int32_t Script_Find_Id(const char* name);
// Ids (100000 and up) and slot indices both: whether the slot holds a script.
bool Script_Exists(int idOrIndex);
// The name of slot `index` (not an id), or "<undefined>".
const char* Script_Name(int index);
// The name of an id or slot index without the "ktl_Script_" prefix, or "<undefined>".
const char* Script_Id_Name(int idOrIndex);
// Appends the id of every slot, empty ones included.
void Script_List(std::vector<int>& out);
// The script whose code object has code index `codeIndex` / whose compiled
// entry has that function; cached, misses included.
CScript* Script_FindCompileIndex(int codeIndex);
CScript* Script_FindCallZVC(const void* function);
// Why the last `CScript::Compile` failed.
const char* Script_LastCompileError();
// The code blocks of the global scripts, run once at start-up; the table
// deletes them with the scripts.
std::vector<CCode*>& Script_GlobalCodes();
// Runs script id (100000 + slot) or built-in id with self, other and the
// arguments; true when something ran.
bool Script_Perform(int id, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args);
// Bytecode: the script whose code starts the bytecode block the named
// script's code lies in (searched from the last slot), or null.
CScript* Script_Find_Parent(const char* name);
