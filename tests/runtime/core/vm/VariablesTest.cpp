// Variable pushes and pops through the scope codes, stack shuffles and
// duplicates, and the errors of malformed stores and reads.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/Array.h"
#include "tests/runtime/core/vm/VMTestSupport.h"
#include "tests/support/core/FakeInstance.h"

namespace {

// Assembles short bytecode blocks by hand and checks what variable pushes, pops and duplicates
// leave behind: values, reference counts and error texts. Most blocks go through RunCode; those
// that need prepared locals call VM::Exec with a local stack the test allocates and frees, and the
// shuffle test calls the instruction handlers directly. The global object, the argument globals
// and the world access are shared by the whole process, so a test that sets them clears them at
// its end.
constexpr int kVar = 100005;

// The operand carries the id and the same two flag bits as LocalRef; the scope sits in the
// immediate of the instruction word before it.
uint32_t Ref(int id) { return uint32_t(id) | 0x20000000u | 0x80000000u; }

// Emits two words, the instruction and then its reference. W keeps the low 16 bits of a negative
// scope, so -7 is encoded as 0xFFF9.
void PushVar(Asm& a, int scope, int id) {
    a.Word(W(VMO_PUSH, VMT_VARIABLE, 0, scope, true));
    a.Word(Ref(id));
}
// The first type nibble says that the target is a variable, the second gives the type of the value
// on the stack. The malformed store further down puts another type in the first one.
void PopVar(Asm& a, int scope, int id, int valueType = VMT_VARIABLE) {
    a.Word(W(VMO_POP, VMT_VARIABLE, valueType, scope, true));
    a.Word(Ref(id));
}

// Stores 12 through `scope` and reads it back.
RValue StoreAndRead(int scope, ZVObjectBase* self) {
    Asm a;
    a.PushNumberVar(12);
    PopVar(a, scope, kVar);
    PushVar(a, scope, kVar);
    a.Ret();
    // MakeCode takes the buffer out of the assembler, so nothing more can be emitted into `a`
    // after this.
    std::unique_ptr<CCode> code(MakeCode(a));
    return RunCode(code.get(), self, self);
}

}  // namespace

TEST(VMVariables, StoresAndReadsThroughTheScopes) {
    FakeInstance self(100001);
    ZVObjectBase global(4, KIND_UNSET);
    // The global scope is resolved through this pointer. The object lives in this test's frame, so
    // the pointer has to be cleared before the test returns.
    g_pGlobal = &global;
    EXPECT_EQ(StoreAndRead(-1, &self).val, 12.0) << "self";
    EXPECT_EQ(StoreAndRead(-5, &self).val, 12.0) << "global";
    EXPECT_EQ(StoreAndRead(-16, &self).val, 12.0) << "static";
    EXPECT_EQ(StoreAndRead(-7, &self).val, 12.0) << "local";
    // Arguments: argument 0 of the running call is overwritten and read.
    Asm arg;
    arg.PushNumberVar(12);
    PopVar(arg, -13, 0);
    PushVar(arg, -13, 0);
    arg.Ret();
    std::unique_ptr<CCode> argCode(MakeCode(arg, 0, 1));
    RValue passed[1] = {Number(1)};
    // RunCode hands over no arguments of its own; the block finds them through these two globals.
    Argument = passed;
    g_ArgumentCount = 1;
    EXPECT_EQ(RunCode(argCode.get(), &self, &self).val, 12.0) << "argument";
    EXPECT_EQ(passed[0].val, 1.0) << "the caller's value is untouched: the frame has its own copy";

    g_pGlobal = nullptr;
    Argument = nullptr;
    g_ArgumentCount = 0;
}

// A function's statics are one struct however they are reached: the
// interpreter's static scope and its initialised marker use the one its
// script holds (its methods and the compiled code read the script's).
TEST(VMVariables, AFunctionsStaticIsItsScriptsStatic) {
    // Without a static on the script the run has to create one that both sides then share; with
    // one already there the code block has to adopt it.
    for (bool scriptHadOne : {false, true}) {
        SCOPED_TRACE(scriptHadOne);
        Asm a;
        a.PushNumberVar(12);
        PopVar(a, -16, kVar);
        a.Word(0xFF0FFFF9u);  // the statics are initialised
        a.Exit();
        // A plain pointer, because the script table owns the block from the next line on and frees
        // it with the scripts.
        CCode* code = MakeCode(a);
        TestScripts scripts({code});
        CScript* script = Script_Data(0);
        ASSERT_NE(script, nullptr);
        ZVObjectBase* before = scriptHadOne ? (script->m_pStatic = Code_CreateStatic()) : nullptr;
        RunCode(code);
        ASSERT_NE(code->m_pStatic, nullptr);
        EXPECT_EQ(script->m_pStatic, code->m_pStatic);
        if (scriptHadOne) {
            EXPECT_EQ(code->m_pStatic, before) << "the script's static is lent, not replaced";
        }
        // The expectations above do not stop the test, so the script's static may still be null
        // here.
        const RValue* stored = script->m_pStatic ? script->m_pStatic->InternalReadZVVar(kVar) : nullptr;
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->val, 12.0);
        // The marker word leaves its trace in this slot, so finding it here shows that the marker
        // reached the script's struct and not a second one.
        EXPECT_NE(script->m_pStatic->InternalReadZVVar(g_staticSlotIndex), nullptr);
    }
}

TEST(VMVariables, OverwritingAnArgumentReleasesOnlyWhatTheFrameOwns) {
    FakeInstance self(100001);
    struct Case {
        const char* what;
        int scope;
        int id;
        bool called;  // in a script the bytecode calls, over a pushed copy
    };
    // The argument area of an execution's first frame is a bitwise copy of
    // the caller's values: a store into it must not release what the caller
    // holds. A called script's arguments are its own copies: a store
    // releases the one it replaces.
    const Case cases[] = {
        {"argument scope", -13, 0, false},
        {"argument built-in", -15, g_nStartGlobalVariables + 2, false},
        {"argument scope in a called script", -13, 0, true},
        {"argument built-in in a called script", -15, g_nStartGlobalVariables + 2, true},
    };
    for (const Case& c : cases) {
        Asm store;
        store.PushNumberVar(12);
        PopVar(store, c.scope, c.id);
        PushVar(store, c.scope, c.id);
        store.Ret();
        CCode* storing = MakeCode(store, 0, 1);
        std::unique_ptr<TestScripts> scripts;
        std::unique_ptr<CCode> code;
        if (c.called) {
            scripts = std::make_unique<TestScripts>(std::vector<CCode*>{storing});
            Asm caller;
            // The push gives the called script its own copy of the string, with its own reference
            // for the store to release.
            caller.PushArgument(0);
            // Script ids start at 100000, so this calls entry 0 of the table, the storing block.
            caller.Call(100000, 1);
            caller.Ret();
            code.reset(MakeCode(caller, 0, 1));
        } else {
            // Here the storing block is itself the first frame and has no script table to own it.
            code.reset(storing);
        }
        RValue passed[1];
        SET_UNDEFINED(&passed[0]);
        // A counted string is needed here: with a plain number a wrong release would go unnoticed.
        ZVCreateString(&passed[0], "kept by the caller");
        Argument = passed;
        g_ArgumentCount = 1;
        EXPECT_EQ(RunCode(code.get(), &self, &self).val, 12.0) << c.what;
        Argument = nullptr;
        g_ArgumentCount = 0;
        ASSERT_EQ(KIND_OF(&passed[0]), KIND_STRING) << c.what;
        // ZVCreateString starts the count at 1. A store that released the caller's value would
        // lower it, and a called frame that failed to release its replaced copy would leave it at
        // 2.
        EXPECT_EQ(passed[0].pRefString->m_refCount, 1) << c.what;
        EXPECT_STREQ(RValueStringText(&passed[0]), "kept by the caller") << c.what;
        FREE_RValue(&passed[0]);
    }
}

TEST(VMVariables, KeyedAccessToStructsAndArrays) {
    FakeInstance self(100001);
    ZVObjectBase* record = JS_NewStandardObject();
    RValue arrayValue;
    SET_UNDEFINED(&arrayValue);
    arrayValue.kind = KIND_ARRAY;
    arrayValue.pRefArray = ARRAY_RefAlloc();
    struct Case {
        const char* what;
        RValue container;
    };
    RValue structValue;
    SET_UNDEFINED(&structValue);
    structValue.kind = KIND_STRUCT;
    structValue.pObj = record;
    for (const Case& c : {Case{"struct", structValue}, Case{"array", arrayValue}}) {
        // The container waits in local 2; the key is the number 3.
        auto prepare = [](Asm& a) {
            // Scope -10 expects the container on top of the stack and the key below it; for a
            // store, the value 12 lies under both. Pushing them in another order would make the
            // pop take the wrong value for the key.
            a.PushNumberVar(3);
            a.Word(W(VMO_PUSH, VMT_VARIABLE, 0, -7, true));
            a.Word(Ref(2));
        };
        Asm a;
        a.PushNumberVar(12);
        prepare(a);
        // The key on the stack picks the element, not kVar: the checks after the loop find the
        // value under 3.
        PopVar(a, -10, kVar);
        prepare(a);
        PushVar(a, -10, kVar);
        a.Ret();
        std::unique_ptr<CCode> code(MakeCode(a));
        // Local 2 must be filled before the block starts, which RunCode has no way to do, so the
        // test supplies the local stack itself.
        ZVObjectBase* locals = ZVAllocLocalStackNew(4);
        COPY_RValue(locals->InternalGetZVVar(2), &c.container);
        RValue result;
        SET_UNDEFINED(&result);
        VM::Exec(code.get(), &self, &self, &result, locals, 0, nullptr, 0, nullptr);
        EXPECT_EQ(KIND_OF(&result), KIND_NUMBER) << c.what;
        EXPECT_EQ(result.val, 12.0) << c.what;
        // Undoes the COPY_RValue into local 2 while the local stack still exists; the test's own
        // reference is released at the end.
        FREE_RValue(locals->InternalGetZVVar(2));
        ZVObjectBase::Free(locals, false);
    }
    EXPECT_EQ(arrayValue.pRefArray->m_length, 4) << "element 3 was written";
    // On a struct the number 3 becomes the member name "3"; on an array it is an index, and the
    // length grows to 3 + 1 = 4.
    const RValue* member = record->FindValue("3");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->val, 12.0);
    FREE_RValue(&arrayValue);
}

TEST(VMVariables, ErrorsOfReadsAndStores) {
    FakeInstance self(100001);
    struct Case {
        const char* what;
        // Writes only the instructions under test; the loop below appends the Ret.
        std::function<void(Asm&)> emit;
        // Matched as a part of the message, so text around it does not matter.
        std::string error;
    };
    const Case cases[] = {
        {"nothing to read", [](Asm& a) { PushVar(a, -14, kVar); }, "not set before reading it."},
        {"no instance", [](Asm& a) { PushVar(a, -4, kVar); }, "not set before reading it."},
        {"a malformed store",
         [](Asm& a) {
             a.PushNumberVar(1);
             a.Word(W(VMO_POP, VMT_DOUBLE, VMT_VARIABLE, -1, true));
             a.Word(Ref(kVar));
         },
         "Pop :: Execution Error - Instruction malformed"},
        {"a float value",
         [](Asm& a) {
             // The store is well formed in its target; it is the float as value type that pop does
             // not accept.
             a.PushFloat(1);
             PopVar(a, -1, kVar, VMT_FLOAT);
         },
         "Pop :: Execution Engine"},
        {"an invalid scope",
         [](Asm& a) {
             a.PushNumberVar(1);
             PopVar(a, -12, kVar);
         },
         "Pop :: Execution Error - Variable references invalid object (-12)."},
        {"dropping an unset value",
         [](Asm& a) {
             a.Word(W(VMO_PUSH, VMT_VARIABLE, 0, -14, true));  // reads "not set" without a check
             a.Word(Ref(kVar));
         },
         "not set before reading it."},
        {"an argument out of range",
         [](Asm& a) {
             // The block is made with no arguments, so index 5 lies past the end.
             a.PushNumberVar(1);
             PopVar(a, -13, 5);
         },
         "Pop :: Execution Error - Variable set failed"},
        {"a built-in index out of range",
         [](Asm& a) {
             a.Word(W(VMO_PUSHBUILTIN, 0, 0, 0, true));
             a.Word(499);
         },
         "DoPushBuiltin :: variable index is out of range 499"},
        {"array index below zero",
         [](Asm& a) {
             // The word after the push checks the integer on top as an array index; -1 fails the
             // lower bound.
             a.PushImmediate(-1);
             a.Word(0xFF0FFFFFu);
         },
         "Array index must be positive"},
        {"array index too large",
         [](Asm& a) {
             // The limit itself is refused, so 31999 is the largest index that passes.
             a.PushInt(32000);
             a.Word(0xFF0FFFFFu);
         },
         "Array index must be < 32000"},
        {"a swap of doubles",
         [](Asm& a) {
             a.PushDouble(1);
             // Bit 0x8000 of the immediate selects swap mode, which has no handling for doubles.
             a.Op(VMO_DUP, VMT_DOUBLE, 0, 0x8001);
         },
         "Argument type 0 currently unhandled by DoDup swap mode"},
        {"a call of a type without calls", [](Asm& a) { a.Op(VMO_CALL, VMT_DOUBLE); },
         "DoCall :: Execution Engine type error"},
        {"a missing script", [](Asm& a) { a.Call(100077, 0); }, "call to non-existent script\n"},
    };
    for (const Case& c : cases) {
        Asm a;
        c.emit(a);
        a.Ret();
        std::unique_ptr<CCode> code(MakeCode(a));
        const std::string error = ErrorOf([&] { RunCode(code.get(), &self, &self); });
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        // An error leaves the block without reaching its Ret. The current execution must be reset
        // all the same, or it would still name a run that has ended.
        EXPECT_EQ(g_pCurrentExec, nullptr) << c.what;
    }
}

TEST(VMVariables, ShufflesAndDuplicates) {
    // Room enough that no instruction grows this stack.
    static uint8_t stack[4096] = {};
    VMExec e{};
    e.pStack = stack;
    e.stackSize = sizeof stack;
    // Reads upwards from sp, so the first entry is the top of the stack.
    auto ints = [&](uint8_t* sp, int n) {
        std::vector<int32_t> v;
        for (int i = 0; i < n; ++i) v.push_back(VMLoad<int32_t>(sp + 4 * i));
        return v;
    };
    // The stack grows downwards, so three words start 12 bytes below its end.
    uint8_t* sp = stack + sizeof stack - 12;
    // The value 3 goes to sp, 2 to sp + 4 and 1 to sp + 8.
    for (int32_t i : {3, 2, 1}) VMStore<int32_t>(sp + 4 * (3 - i), i);  // top first: 3, 2, 1
    // Swap mode: the top word goes below the next two.
    EXPECT_EQ(DoDup(W(VMO_DUP, VMT_INT, 0, 0x8000 | (2 << 11) | 1), sp, nullptr, &e), sp);
    EXPECT_EQ(ints(sp, 3), (std::vector<int32_t>{2, 1, 3}));
    // Copy mode: the top two words again above them.
    uint8_t* copied = DoDup(W(VMO_DUP, VMT_INT, 0, 1), sp, nullptr, &e);
    // The immediate is one less than the number of words: 1 copies two words, and the pointer
    // drops by 8 bytes.
    EXPECT_EQ(copied, sp - 8);
    EXPECT_EQ(ints(copied, 5), (std::vector<int32_t>{2, 1, 2, 1, 3}));
    // The shuffle: the top int moves below the two words under it, then the
    // stack pointer rises by one word.
    uint8_t* shuffled = DoPop(W(VMO_POP, VMT_SHORT, VMT_INT, (1 << 8) | 2), copied, nullptr, &e);
    EXPECT_EQ(shuffled, copied + 4);
    // Before the shuffle these words read 2, 1, 2, 1, 3; moving the first 2 below the next two
    // gives 1, 2, 2, 1, 3. They are read from `copied`, so the leading 1 is the word that the
    // raised pointer has already passed.
    EXPECT_EQ(ints(copied, 5), (std::vector<int32_t>{1, 2, 2, 1, 3}));
}

TEST(VMVariables, DuplicatedStringsAndVariablesOwnTheirCopies) {
    Asm a;
    a.PushNumberVar(1);
    a.Op(VMO_CONV, VMT_VARIABLE, VMT_STRING);  // the text "1"
    // The duplicate needs a reference of its own, because the addition releases both operands;
    // with one shared reference the text would be released twice.
    a.Op(VMO_DUP, VMT_STRING, 0, 0);
    a.Op(VMO_ADD, VMT_STRING, VMT_STRING);  // "11", both copies released
    a.Op(VMO_CONV, VMT_STRING, VMT_VARIABLE);
    a.Op(VMO_DUP, VMT_VARIABLE, 0, 0);
    a.Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE);  // "1111"
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    RValue r = RunCode(code.get());
    ASSERT_EQ(KIND_OF(&r), KIND_STRING);
    EXPECT_STREQ(RValueStringText(&r), "1111");
    // A count of 1 means that only r holds the text and no reference was left behind on the
    // interpreter's stack.
    EXPECT_EQ(r.pRefString->m_refCount, 1);
    FREE_RValue(&r);
}

TEST(VMVariables, InWallpaperModeAStalePointerStandsForTheGlobalObject) {
    FakeInstance self(100001);
    ZVObjectBase global(4, KIND_UNSET);
    ZVObjectBase pointed(4, KIND_UNSET);
    g_pGlobal = &global;
    // The global object holds 77 and the pointed one 5, so the result tells which of the two was
    // read.
    RValue v = Number(77);
    COPY_RValue(global.InternalGetZVVar(kVar), &v);
    v = Number(5);
    COPY_RValue(pointed.InternalGetZVVar(kVar), &v);
    // read (local 1).kVar, the local holding a pointer value
    Asm a;
    // The first push puts the pointer on the stack; scope -9 then takes the object to read from
    // there.
    PushVar(a, -7, 1);
    PushVar(a, -9, kVar);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    // Static, so that the lambda below can read it without a capture.
    static bool wallpaper = false;
    VMWorldAccess access;
    access.wallpaper = [] { return wallpaper; };
    VM_SetWorldAccess(access);
    struct Case {
        bool wallpaper;
        uint32_t flagsOffset;  // from the current marker
        double expected;
    };
    // Only the last row is stale: wallpaper mode is on and the flags differ from the marker. The
    // other two follow the pointer and read 5.
    for (const Case& c : {Case{false, 1, 5}, Case{true, 0, 5}, Case{true, 1, 77}}) {
        wallpaper = c.wallpaper;
        ZVObjectBase* locals = ZVAllocLocalStackNew(4);
        RValue pointer = Kind(KIND_PTR);
        pointer.pObj = &pointed;
        // Computed afresh for each row, since a row with wallpaper mode on moves the marker by 16.
        pointer.flags = g_flagBitPattern + c.flagsOffset;
        *locals->InternalGetZVVar(1) = pointer;
        const uint32_t marker = g_flagBitPattern;
        RValue result;
        SET_UNDEFINED(&result);
        VM::Exec(code.get(), &self, &self, &result, locals, 0, nullptr, 0, nullptr);
        EXPECT_EQ(result.val, c.expected) << c.wallpaper << " " << c.flagsOffset;
        EXPECT_EQ(g_flagBitPattern, marker + (c.wallpaper ? 16u : 0u)) << "the marker moves on at each check";
        ZVObjectBase::Free(locals, false);
    }
    // Left in place, the lambda would answer true to later tests, the value of the last row.
    VM_SetWorldAccess(VMWorldAccess{});
    g_pGlobal = nullptr;
}
