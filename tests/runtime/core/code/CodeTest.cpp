// Code blocks: numbered entries, execution of compiled scripts, events and
// constants, statics, locals, and the context stack.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VMBuffer.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/String.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/GameData.h"
#include "tests/runtime/core/memory/RefusedGrowth.h"

namespace {

struct Call {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    int argc = -1;
    ZVRValue** args = reinterpret_cast<ZVRValue**>(1);
    int count = 0;
} g_call;

ZVRValue& ScriptBody(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    g_call.self = self;
    g_call.other = other;
    g_call.argc = argc;
    g_call.args = args;
    ++g_call.count;
    RValue& r = reinterpret_cast<RValue&>(result);
    r.kind = KIND_NUMBER;
    r.val = 42;
    return result;
}

CompiledCodeEntry g_entries[] = {
    {"ktl_GlobalScript_sc_x", ScriptBody, nullptr},
    {"ktl_Object_ob_login_Create_0", ScriptBody, nullptr},
    {"ktl_Script_sc_x", ScriptBody, nullptr},
    {"ktl_GlobalScrip", ScriptBody, nullptr},
};

class CodeBlocks : public testing::Test {
protected:
    void SetUp() override {
        vars = SLLVMVars{};
        vars.nZVCode = 4;
        vars.pKTLFuncs = g_entries;
        g_pLLVMVars = &vars;
        g_fZVC = true;
        g_nZVCode = 4;
        g_call = Call{};
        Code_ResetEntries();
    }
    void TearDown() override {
        g_pLLVMVars = nullptr;
        g_fZVC = false;
        g_nZVCode = 0;
        Code_ResetEntries();
    }
    SLLVMVars vars;
};

}  // namespace

TEST_F(CodeBlocks, EntriesAreNumberedAndBoundedLookups) {
    const int a = Code_CreateEntry(0, false);
    const int b = Code_CreateEntry(unsigned(-1), false);  // no code: a null entry
    const int c = Code_CreateEntry(1, false);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    ASSERT_NE(Code_GetEntry(0), nullptr);
    EXPECT_STREQ(Code_GetEntry(0)->m_pName, "ktl_GlobalScript_sc_x");
    EXPECT_EQ(Code_GetEntry(1), nullptr);
    EXPECT_EQ(Code_GetEntry(-1), nullptr);
    EXPECT_EQ(Code_GetEntry(g_nCodeCurrEntry), nullptr);
    EXPECT_EQ(Code_GetEntry(0), Code_GetEntry(0));
    // The table grows past the data file's count and keeps its entries.
    for (int i = 0; i < 20; ++i) Code_CreateEntry(2, true);
    EXPECT_EQ(g_nCodeCurrEntry, 23);
    EXPECT_STREQ(Code_GetEntry(2)->m_pName, "ktl_Object_ob_login_Create_0");
    EXPECT_EQ(Code_GetEntry(22)->m_kind, 2);
    for (int i = 0; i < g_nCodeCurrEntry; ++i) delete Code_GetEntry(i);
}

TEST_F(CodeBlocks, EntriesWithoutAnyDataFileCount) {
    g_nZVCode = 0;
    EXPECT_EQ(Code_CreateEntry(0, false), 0);
    EXPECT_EQ(Code_CreateEntry(0, false), 1);
    ASSERT_NE(Code_GetEntry(1), nullptr);
    delete Code_GetEntry(0);
    delete Code_GetEntry(1);
}

TEST_F(CodeBlocks, GlobalScriptBlockIsCalledAsAScriptWithNoArguments) {
    CCode block(0, false);
    EXPECT_EQ(block.m_compiledScript, 1);
    RValue result{};
    result.kind = KIND_UNDEFINED;
    auto* self = reinterpret_cast<CInstance*>(0x10);
    auto* other = reinterpret_cast<CInstance*>(0x20);
    Code_Error_Occured = 1;
    EXPECT_TRUE(Code_Execute(self, other, &block, &result, 0));
    EXPECT_EQ(Code_Error_Occured, 0);  // cleared when a block starts
    EXPECT_EQ(g_call.count, 1);
    EXPECT_EQ(g_call.self, self);
    EXPECT_EQ(g_call.other, other);
    EXPECT_EQ(g_call.argc, 0);
    EXPECT_EQ(g_call.args, nullptr);
    EXPECT_EQ(result.kind, KIND_NUMBER);
    EXPECT_EQ(result.val, 42);
}

TEST_F(CodeBlocks, ScriptPrefixesAndEventRoutines) {
    CCode script(2, false), notScript(3, false), event(1, false);
    EXPECT_EQ(script.m_compiledScript, 1);
    EXPECT_EQ(notScript.m_compiledScript, 0);
    EXPECT_EQ(event.m_compiledScript, 0);
    auto* self = reinterpret_cast<CInstance*>(0x30);
    // An event routine has the script's type and is called through it: no
    // arguments, and a scratch result of its own, with or without a caller's.
    EXPECT_TRUE(Code_Execute_Special(self, self, &event, nullptr, 0));
    EXPECT_EQ(g_call.count, 1);
    EXPECT_EQ(g_call.argc, 0);
    EXPECT_EQ(g_call.args, nullptr);
    EXPECT_EQ(g_call.self, self);
    RValue untouched{};
    untouched.kind = KIND_UNDEFINED;
    EXPECT_TRUE(Code_Execute(self, self, &event, &untouched, 0));
    EXPECT_EQ(g_call.count, 2);
    EXPECT_EQ(untouched.kind, KIND_UNDEFINED);
    // A script whose caller wants no result writes into the scratch value too.
    EXPECT_TRUE(Code_Execute(self, self, &script, nullptr, 0));
    EXPECT_EQ(g_call.count, 3);
    EXPECT_EQ(g_call.argc, 0);
}

TEST_F(CodeBlocks, BlocksWithoutCodeRunAsNothing) {
    CCode outOfRange(99, false);
    EXPECT_EQ(outOfRange.m_pFunc, nullptr);
    EXPECT_EQ(outOfRange.m_pName, nullptr);
    EXPECT_STREQ(outOfRange.GetText(), "");
    RValue result{};
    result.kind = KIND_UNDEFINED;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &outOfRange, &result, 0));
    EXPECT_EQ(result.kind, KIND_UNDEFINED);
    EXPECT_EQ(g_call.count, 0);
}

TEST_F(CodeBlocks, ConstantBlockCopiesItsValue) {
    CCode block(0, false);
    block.m_kind = 3;
    ZVCreateString(&block.m_value, "hello");
    RValue result{};
    result.kind = KIND_UNDEFINED;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &block, &result, 0));
    ASSERT_EQ(result.kind & KIND_MASK, KIND_STRING);
    EXPECT_STREQ(RValueStringText(&result), "hello");
    EXPECT_EQ(result.pRefString, block.m_value.pRefString);
    EXPECT_EQ(block.m_value.pRefString->m_refCount, 2);  // the result holds a reference
    FREE_RValue(&result);
    EXPECT_EQ(g_call.count, 0);
}

TEST_F(CodeBlocks, ListOfAllBlocks) {
    const int before = g_TotalCodeBlocks;
    auto* a = new CCode(0, false);
    auto* b = new CCode(1, false);
    EXPECT_EQ(g_pFirstCode, b);
    EXPECT_EQ(b->m_pNext, a);
    EXPECT_EQ(g_TotalCodeBlocks, before + 2);
    CCode* afterA = a->m_pNext;
    delete a;  // unlinked from the middle of the list
    EXPECT_EQ(b->m_pNext, afterA);
    for (CCode* c = g_pFirstCode; c; c = c->m_pNext) EXPECT_NE(c, a);
    delete b;
    EXPECT_EQ(g_TotalCodeBlocks, before);
}

TEST_F(CodeBlocks, IndexTopBitIsACodeFlag) {
    CCode block(int(0x80000001u), false);
    EXPECT_EQ(block.m_index, 1);
    EXPECT_EQ(uint32_t(block.m_flags), 0x80000000u);
    EXPECT_STREQ(block.m_pName, "ktl_Object_ob_login_Create_0");
}

TEST_F(CodeBlocks, StaticsAndLocals) {
    CCode block(0, false);
    ZVObjectBase* s = block.GetStatic();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(block.GetStatic(), s);
    EXPECT_STREQ(s->m_className, "[[Method]]");
    EXPECT_TRUE(s->IsExtensible());
    std::unique_ptr<ZVObjectBase> lifetime(s);  // statics live for the run; the test gives its one back
    EXPECT_EQ(ZVAllocLocalStackNew(0), nullptr);
    EXPECT_EQ(ZVAllocLocalStackNew(-2), nullptr);
    ZVObjectBase* locals = ZVAllocLocalStackNew(3);
    ASSERT_NE(locals, nullptr);
    EXPECT_STREQ(locals->m_className, "Locals");
    EXPECT_EQ(locals->m_numVars, 3u);
    EXPECT_EQ(locals->m_pPrev, nullptr);
    EXPECT_EQ(locals->InternalGetZVVar(1)->kind, KIND_UNSET);  // new cells start unset
    locals->FreeVars();
    delete locals;
}

TEST(ParamSizes, OperandBytesPerType) {
    const int expected[] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int t = 0; t < 16; ++t) EXPECT_EQ(ParamSize(t), expected[t]) << t;
    EXPECT_EQ(ParamSize(-1), 0);
}

TEST(ContextStack, PushesOnlyWhileCollecting) {
    const bool saved = g_fGarbageCollection;
    g_fGarbageCollection = false;
    ZVObjectBase a(0, 0);
    PushContextStack(&a);
    EXPECT_EQ(GetContextStackTop(), nullptr);
    g_fGarbageCollection = true;
    ZVObjectBase b(0, 0);
    for (int i = 0; i < 5; ++i) PushContextStack(i % 2 ? &a : &b);
    EXPECT_EQ(GetContextStackTop(), &b);
    EXPECT_GE(g_ContextStackMax, 5);
    PopContextStack(1);
    EXPECT_EQ(GetContextStackTop(), &a);
    PopContextStack(100);
    EXPECT_EQ(g_ContextStackTop, 0);
    EXPECT_EQ(GetContextStackTop(), nullptr);
    g_fGarbageCollection = saved;
}

namespace {

// What a failure's report prints is kept off the test's output.
class ContextStackGrowth : public testing::Test {
protected:
    void SetUp() override {
        g_pOutputFunc = [](const char*) {};
        g_fInhibitDefaultOutput = true;
    }
    void TearDown() override {
        MemoryManager::SetSystemAllocator(nullptr);
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
    }
};

}  // namespace

// Outside running code the allocation failure only reports: the push is not
// made and the stack stays as it was. (The growth used to double the count
// over the old block and store past its end.)
TEST_F(ContextStackGrowth, APushThatCannotGrowTheStackLeavesItAsItWas) {
    const bool saved = g_fGarbageCollection;
    g_fGarbageCollection = true;
    const int32_t before = g_ContextStackTop;
    ZVObjectBase a(0, 0);
    ZVObjectBase b(0, 0);
    // Full, at a megabyte of entries: the next push needs two.
    while (g_ContextStackMax < (1 << 17) || g_ContextStackTop < g_ContextStackMax) PushContextStack(&a);
    const int32_t full = g_ContextStackTop;
    MemoryManager::SetSystemAllocator(&AllocatorUpTo<kOneMegabyte>::kAllocator);
    PushContextStack(&b);
    MemoryManager::SetSystemAllocator(nullptr);
    EXPECT_EQ(g_ContextStackTop, full);
    EXPECT_EQ(g_ContextStackMax, full);
    EXPECT_EQ(GetContextStackTop(), &a);
    PushContextStack(&b);
    EXPECT_EQ(GetContextStackTop(), &b) << "the stack grows once memory is there";
    EXPECT_EQ(g_ContextStackMax, 2 * full);
    PopContextStack(g_ContextStackTop - before);
    g_fGarbageCollection = saved;
}

namespace {

// A table filled to just under a megabyte, whose next growth the refusing
// allocator turns down; `grow` makes that growth and says whether the call
// reported the failure, `unchanged` whether the table, its count and its
// entries are still what `fill` left.
struct Grower {
    const char* name;
    void (*fill)();
    bool (*grow)();
    bool (*unchanged)();
    void (*release)();
};

constexpr int32_t kPointers = 100000;  // 800 KB of pointers; grown by half they need over a megabyte
int g_marker = 0;

bool AllMarked(void* const* items, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (items[i] != &g_marker) return false;
    return true;
}

cARRAY_OF_POINTERS g_pointers;

CCode** g_savedEntries = nullptr;
int32_t g_savedEntryCount = 0;
int32_t g_savedEntryCurrent = 0;
CCode** g_fullEntries = nullptr;

RFunction* g_savedFunctions = nullptr;
int32_t g_savedFunctionCount = 0;
int32_t g_savedFunctionCapacity = 0;
RFunction* g_fullFunctions = nullptr;
// Just under a megabyte of functions; the next growth passes it.
const int32_t kFunctions = int32_t((size_t(1) << 20) / sizeof(RFunction)) - 16;
void NoFunction(RValue&, CInstance*, CInstance*, int, RValue*) {}

std::unique_ptr<TErrStreamConsole> g_console;
char* g_fullText = nullptr;
constexpr int32_t kTextCapacity = (1 << 20) - 512;  // grown by 1 KB and more it passes a megabyte

std::vector<std::string> g_savedNames;
char** g_fullNames = nullptr;
constexpr int32_t kFarName = 3 * kPointers / 2;  // its table needs over a megabyte

const Grower kGrowers[] = {
    {"variable names",
     [] {
         g_savedNames.clear();
         for (int32_t i = 0; i < VarNumb; ++i) g_savedNames.push_back(VarNames[i] ? VarNames[i] : "");
         Code_Variable_SetVarNames(kPointers);
         VarNames[kPointers - 1] = ZVStrDup("last");
         g_fullNames = VarNames;
     },
     [] {
         Code_Variable_SetVarName(kFarName, "far");
         return true;  // no result: the call only must not name it
     },
     [] {
         return VarNames == g_fullNames && VarNumb == kPointers && std::strcmp(VarNames[kPointers - 1], "last") == 0;
     },
     [] {
         Code_Variable_SetVarNames(int(g_savedNames.size()));
         for (size_t i = 0; i < g_savedNames.size(); ++i)
             if (!g_savedNames[i].empty()) VarNames[i] = ZVStrDup(g_savedNames[i].c_str());
     }},
    {"pointer array",
     [] {
         g_pointers.pArray = static_cast<void**>(ZV_ALLOC(sizeof(void*) * kPointers));
         for (int32_t i = 0; i < kPointers; ++i) g_pointers.pArray[i] = &g_marker;
         g_pointers.Length = g_pointers.Count = kPointers;
     },
     [] { return g_pointers.AddPointer(nullptr) == -1; },
     [] {
         return g_pointers.Length == kPointers && g_pointers.Count == kPointers &&
                AllMarked(g_pointers.pArray, kPointers);
     },
     [] { g_pointers.Destroy(); }},
    {"code entries",
     [] {
         g_savedEntries = g_ppCodeEntries;
         g_savedEntryCount = g_nCodeEntries;
         g_savedEntryCurrent = g_nCodeCurrEntry;
         g_ppCodeEntries = static_cast<CCode**>(ZV_ALLOC(sizeof(CCode*) * kPointers));
         for (int32_t i = 0; i < kPointers; ++i) g_ppCodeEntries[i] = reinterpret_cast<CCode*>(&g_marker);
         g_fullEntries = g_ppCodeEntries;
         g_nCodeEntries = g_nCodeCurrEntry = kPointers;
     },
     [] { return Code_CreateEntry(0, false) == -1; },  // no entry: entry 0 runs another's code
     [] {
         return g_ppCodeEntries == g_fullEntries && g_nCodeEntries == kPointers && g_nCodeCurrEntry == kPointers &&
                AllMarked(reinterpret_cast<void* const*>(g_ppCodeEntries), kPointers);
     },
     [] {
         MemoryManager::Free(g_ppCodeEntries);
         g_ppCodeEntries = g_savedEntries;
         g_nCodeEntries = g_savedEntryCount;
         g_nCodeCurrEntry = g_savedEntryCurrent;
     }},
    {"function table",
     [] {
         g_savedFunctions = the_functions;
         g_savedFunctionCount = the_numb;
         g_savedFunctionCapacity = the_functions_capacity;
         the_functions = static_cast<RFunction*>(ZV_ALLOC(sizeof(RFunction) * size_t(kFunctions)));
         for (int32_t i = 0; i < kFunctions; ++i) the_functions[i] = RFunction{"full", &NoFunction, i};
         g_fullFunctions = the_functions;
         the_numb = the_functions_capacity = kFunctions;
     },
     [] {
         Function_Add("one_too_many", &NoFunction, 0, false);
         return true;  // no result: the call only must not add
     },
     [] {
         if (the_functions != g_fullFunctions || the_numb != kFunctions || the_functions_capacity != kFunctions)
             return false;
         for (int32_t i = 0; i < kFunctions; ++i)
             if (the_functions[i].f_argnumb != i) return false;
         return true;
     },
     [] {
         MemoryManager::Free(the_functions);
         the_functions = g_savedFunctions;
         the_numb = g_savedFunctionCount;
         the_functions_capacity = g_savedFunctionCapacity;
     }},
    {"console text",
     [] {
         g_console = std::make_unique<TErrStreamConsole>();
         MemoryManager::Free(g_console->m_pText);
         g_fullText = static_cast<char*>(ZV_ALLOC(size_t(kTextCapacity)));
         std::memset(g_fullText, 'a', size_t(kTextCapacity) - 2);
         g_fullText[kTextCapacity - 2] = '\0';
         g_console->m_pText = g_fullText;
         g_console->m_capacity = kTextCapacity;
     },
     [] {
         g_console->Output("%s", "more than fits");
         return true;  // no result: the output only must not land past the text
     },
     [] {
         return g_console->m_pText == g_fullText && g_console->m_capacity == kTextCapacity &&
                std::strlen(g_fullText) == size_t(kTextCapacity) - 2;
     },
     [] { g_console.reset(); }},
};

class TableGrowth : public ContextStackGrowth {};

}  // namespace

// A growth the allocator refuses leaves each table, its count and its entries
// as they were, and the call reports the failure the way it can. (Each used to
// take the new count over the old block and store past its end.)
TEST_F(TableGrowth, AGrowthThatFailsLeavesTheTableAsItWas) {
    for (const Grower& g : kGrowers) {
        g.fill();
        MemoryManager::SetSystemAllocator(&AllocatorUpTo<kOneMegabyte>::kAllocator);
        EXPECT_TRUE(g.grow()) << g.name;
        MemoryManager::SetSystemAllocator(nullptr);
        EXPECT_TRUE(g.unchanged()) << g.name;
        g.release();
    }
}

namespace {

void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

class BytecodeBlocks : public testing::Test {
protected:
    void SetUp() override {
        std::memset(file, 0, sizeof file);
        std::memcpy(file + 64, "ktl_Script_x", 13);
        entry = file + 16;
        Put32(entry, 64);                              // name offset
        Put32(entry + 4, 8);                           // bytecode length
        Put16(entry + 8, 3);                           // locals
        Put16(entry + 10, 0x2002);                     // 2 arguments, code flag 1
        Put32(entry + 12, uint32_t(100 - (16 + 12)));  // distance from byte 12 to the code
        Put32(entry + 16, 4);                          // start offset
        list[0] = entry;
        g_pWADBaseAddress = file;
        g_pWADEndAddress = file + sizeof file;
        g_ppZVCode = list;
        g_nZVCode = 1;
        g_fZVC = false;
        g_subFunctionsOption = true;
    }
    void TearDown() override {
        g_pWADBaseAddress = g_pWADEndAddress = nullptr;
        g_ppZVCode = nullptr;
        g_nZVCode = 0;
        g_subFunctionsOption = false;
    }
    uint8_t file[128];
    uint8_t* entry = nullptr;
    uint8_t* list[1];
};

}  // namespace

TEST_F(BytecodeBlocks, EntryOfTheCodeChunk) {
    CCode block(int(0x80000000u), false);
    ASSERT_NE(block.m_pVM, nullptr);
    EXPECT_EQ(block.m_pVM->m_pBuffer, file + 100);
    EXPECT_EQ(block.m_pVM->m_size, 8);
    EXPECT_STREQ(block.m_pName, "ktl_Script_x");
    EXPECT_EQ(block.m_locals, 3);
    EXPECT_EQ(block.m_args, 2);
    EXPECT_EQ(uint32_t(block.m_flags), 0x80000001u);
    EXPECT_EQ(block.m_compiledScript, 4);
    EXPECT_EQ(block.m_pFunc, nullptr);
}

TEST_F(BytecodeBlocks, OldLayoutAndDamagedEntries) {
    g_subFunctionsOption = false;
    {
        CCode block(0, false);
        ASSERT_NE(block.m_pVM, nullptr);
        EXPECT_EQ(block.m_pVM->m_pBuffer, entry + 8);
        EXPECT_EQ(block.m_locals, 0);
    }
    g_subFunctionsOption = true;
    Put32(entry + 12, 0x7FFFFF00u);  // code far outside the file
    Put32(entry, 5000);              // name outside the file
    CCode damaged(0, false);
    EXPECT_EQ(damaged.m_pVM, nullptr);
    EXPECT_EQ(damaged.m_pName, nullptr);
    RValue r{};
    r.kind = KIND_UNDEFINED;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &damaged, &r, 0));  // runs as nothing
}

TEST(MethodText, NamedAndUnnamed) {
    CScriptRef named;
    named.m_pName = "sc_login";
    CScriptRef unnamed;
    RValue r{};
    r.kind = KIND_UNDEFINED;
    F_KTL_Method_toString(r, reinterpret_cast<CInstance*>(&named), nullptr, 0, nullptr);
    EXPECT_STREQ(RValueStringText(&r), "function sc_login");
    F_KTL_Method_toString(r, reinterpret_cast<CInstance*>(&unnamed), nullptr, 0, nullptr);
    EXPECT_STREQ(RValueStringText(&r), "function");
    F_KTL_Method_toString(r, nullptr, nullptr, 0, nullptr);
    EXPECT_STREQ(RValueStringText(&r), "function");
    FREE_RValue(&r);
}
