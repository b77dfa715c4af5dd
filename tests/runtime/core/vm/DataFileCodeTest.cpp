// Bytecode blocks made from a code entry of the game data: Code_Execute runs
// them in the interpreter, and their name and debug script reach the frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/interpreter/VMInternal.h"
#include "tests/runtime/core/vm/VMTestSupport.h"

namespace {

// Lays out a small game data image in memory, points the loader's globals at it and runs its one
// code entry through Code_Execute. The bytecode is assembled by hand, and this text only serves as
// its debug script. While it runs, the bytecode calls SeeFrame, which records the current frame's
// name and script for the checks afterwards.
const char kSource[] = "return 6 * 7";

const char* DebugScript(int index) { return index == 0 ? kSource : nullptr; }

// Copies, so the checks don't depend on the frame still existing after the run.
std::string g_seenName;
std::string g_seenSource;

void SeeFrame(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_seenName = g_pCurrentExec && g_pCurrentExec->pName ? g_pCurrentExec->pName : "";
    g_seenSource = g_pCurrentExec && g_pCurrentExec->pScript ? g_pCurrentExec->pScript : "";
    SET_UNDEFINED(&result);
}

}  // namespace

TEST(VMDataFileCode, ABytecodeEntryRunsThroughCodeExecute) {
    // Must be registered before BuiltinId looks up its id by name.
    Function_Add("vm_test_see_frame", SeeFrame, 0, false);
    Asm a;
    a.Call(BuiltinId("vm_test_see_frame"), 0);
    // Drops SeeFrame's undefined result, leaving the stack clear for the product.
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    a.PushDouble(6);
    a.PushDouble(7);
    a.Op(VMO_MUL, VMT_DOUBLE, VMT_DOUBLE);
    a.Op(VMO_CONV, VMT_DOUBLE, VMT_VARIABLE);
    a.Ret();
    std::unique_ptr<VMBuffer> code(a.Take());
    // The file: the name, then the entry (name offset, length) and its code.
    std::vector<uint8_t> file(64 + size_t(code->m_size));
    // 17 characters plus the terminating zero.
    std::memcpy(file.data(), "ktl_Script_answer", 18);
    const uint32_t nameOffset = 0, length = uint32_t(code->m_size);
    std::memcpy(file.data() + 32, &nameOffset, 4);
    std::memcpy(file.data() + 36, &length, 4);
    std::memcpy(file.data() + 40, code->m_pBuffer, length);
    // Points at the entry at offset 32, not at the name or the code at 40.
    uint8_t* entries[1] = {file.data() + 32};
    g_pWADBaseAddress = file.data();
    g_pWADEndAddress = file.data() + file.size();
    g_ppZVCode = entries;
    g_nZVCode = 1;
    g_subFunctionsOption = false;
    Code_SetDebugScriptLookup(DebugScript);

    std::unique_ptr<CCode> block(new CCode(0, false));
    RValue result;
    SET_UNDEFINED(&result);
    Code_Execute(nullptr, nullptr, block.get(), &result, 0);
    EXPECT_EQ(KIND_OF(&result), KIND_NUMBER);
    EXPECT_EQ(result.val, 42.0);
    EXPECT_EQ(g_seenName, "ktl_Script_answer");
    EXPECT_EQ(g_seenSource, kSource);
    EXPECT_STREQ(block->GetText(), kSource);

    // The block goes while the image is still registered; the globals are then cleared before the
    // local buffers they point to disappear.
    block.reset();
    Code_SetDebugScriptLookup(nullptr);
    g_ppZVCode = nullptr;
    g_nZVCode = 0;
    g_pWADBaseAddress = g_pWADEndAddress = nullptr;
}
