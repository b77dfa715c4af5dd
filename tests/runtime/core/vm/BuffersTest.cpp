// Code buffers: shared dispatch tables, the specialised handlers chosen at
// conversion, refusal of damaged code, and the write buffer.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/interpreter/VMInternal.h"
#include "tests/runtime/core/vm/VMTestSupport.h"

namespace {

std::vector<uint32_t> Words(std::initializer_list<uint32_t> words) { return std::vector<uint32_t>(words); }

// Takes the code by reference because the buffer is laid over its bytes. The returned handler is a
// plain function pointer and stays valid after the buffer is gone.
VMHandler FirstHandler(std::vector<uint32_t>& code) {
    VMBuffer b(int32_t(code.size() * 4), reinterpret_cast<uint8_t*>(code.data()));
    EXPECT_TRUE(b.convertBuffer());
    // Slot 0 belongs to the instruction at the start of the code, so a test puts the word it asks
    // about first.
    return reinterpret_cast<VMHandler>(b.m_pConvertedBuffer[0]);
}

}  // namespace

TEST(VMBuffers, BuffersOverOneAddressShareTablesAndOnlyTheFirstReleasesThem) {
    std::vector<uint32_t> code = Words({W(VMO_PUSHIMMEDIATE, 0, 0, 5), W(VMO_POPNULL, VMT_INT)});
    auto* bytes = reinterpret_cast<uint8_t*>(code.data());
    // The map is shared by the whole process, so counts are compared with this baseline and not
    // with zero.
    const int before = VMConversionMap_Count();
    auto* first = new VMBuffer(8, bytes);
    auto* second = new VMBuffer(8, bytes);
    // The order of conversion decides ownership: the buffer converted first is entered in the map
    // and owns the tables, and the second one borrows them.
    ASSERT_TRUE(first->convertBuffer());
    ASSERT_TRUE(second->convertBuffer());
    EXPECT_EQ(second->m_pConvertedBuffer, first->m_pConvertedBuffer);
    EXPECT_EQ(second->m_pJumpBuffer, first->m_pJumpBuffer);
    EXPECT_EQ(VMConversionMap_Find(bytes), first);
    // Two buffers over one address add a single entry.
    EXPECT_EQ(VMConversionMap_Count(), before + 1);

    void** tables = first->m_pConvertedBuffer;
    delete second;  // borrowed: releases nothing, the entry stays
    EXPECT_EQ(VMConversionMap_Find(bytes), first);
    EXPECT_EQ(first->m_pConvertedBuffer, tables);
    // Reads through the tables after the borrower is gone, which would fail if its destructor had
    // released them.
    EXPECT_EQ(reinterpret_cast<VMHandler>(first->m_pConvertedBuffer[0]), DoPushImmediate);

    // Deleted last on purpose: the borrower's pointers lead into tables that go away with this
    // buffer.
    delete first;
    EXPECT_EQ(VMConversionMap_Find(bytes), nullptr);
    EXPECT_EQ(VMConversionMap_Count(), before);
}

TEST(VMBuffers, TheMapKeepsEveryEntryThroughGrowthAndRemoval) {
    // Enough buffers to make the map grow several times, then removal of
    // every other one: the rest are still found.
    std::vector<std::vector<uint32_t>> codes(40, Words({W(VMO_EXIT)}));
    // Declared after the codes and so destroyed before them. The map's keys are addresses of those
    // words.
    std::vector<std::unique_ptr<VMBuffer>> buffers;
    for (auto& c : codes) {
        buffers.push_back(std::make_unique<VMBuffer>(4, reinterpret_cast<uint8_t*>(c.data())));
        ASSERT_TRUE(buffers.back()->convertBuffer());
    }
    // Removes the entries with even numbers. In a hash table a removal can cut the path to entries
    // that were stored past it, which the lookups below would notice.
    for (size_t i = 0; i < buffers.size(); i += 2) buffers[i].reset();
    for (size_t i = 0; i < buffers.size(); ++i) {
        const auto* key = reinterpret_cast<uint8_t*>(codes[i].data());
        // Index 0 must give null and index 1 its own buffer. Comparing the buffer, not just
        // testing for null, catches an entry filed under the wrong key.
        EXPECT_EQ(VMConversionMap_Find(key), i % 2 ? buffers[i].get() : nullptr) << i;
    }
}

TEST(VMBuffers, SpecialisedHandlersAreChosenExactlyWhenTheirPatternMatches) {
    struct Case {
        uint32_t word;
        uint32_t operand;
        VMHandler expected;
    };
    // In 0x4555FFF9 the top byte is opcode 5 plus the operand flag 0x40, 55 stands for two
    // variable types, and FFF9 is the scope -7. Each neighbour changes one of these and must fall
    // back to a general handler. For calls, ids 0 to 99999 are library functions and 100000 to
    // 499998 go to DoCallKTL; 499999 is left to the general handler, 500000 goes to DoCallKTL
    // again, and 500001 and -1 do not.
    const Case cases[] = {
        // A local pop: operand present, both types variable, scope -7.
        {0x4555FFF9u, LocalRef(1), DoPopLocalVariable},
        {0x4055FFF9u, LocalRef(1), DoPush},  // the pattern of another opcode
        {0x4555FFF8u, LocalRef(1), DoPop},   // scope -8
        {0x4552FFF9u, LocalRef(1), DoPop},   // an int value
        {0x0555FFF9u, 0, DoPop},             // no operand
        // int to variable, immediate bits 8-11 clear.
        {W(VMO_CONV, VMT_INT, VMT_VARIABLE), 0, DoConvIntToVariable},
        {W(VMO_CONV, VMT_INT, VMT_VARIABLE, 0x00FF), 0, DoConvIntToVariable},
        {W(VMO_CONV, VMT_INT, VMT_VARIABLE, 0x0100), 0, DoConv},
        {W(VMO_CONV, VMT_DOUBLE, VMT_VARIABLE), 0, DoConv},
        {W(VMO_CONV, VMT_INT, VMT_DOUBLE), 0, DoConv},
        // Calls by id at every range edge.
        {W(VMO_CALL, VMT_INT, 0, 0, true), 0, DoCallLibrary},
        {W(VMO_CALL, VMT_INT, 0, 0, true), 99999, DoCallLibrary},
        {W(VMO_CALL, VMT_INT, 0, 0, true), 100000, DoCallKTL},
        {W(VMO_CALL, VMT_INT, 0, 0, true), 499998, DoCallKTL},
        {W(VMO_CALL, VMT_INT, 0, 0, true), 499999, DoCall},
        {W(VMO_CALL, VMT_INT, 0, 0, true), 500000, DoCallKTL},
        {W(VMO_CALL, VMT_INT, 0, 0, true), 500001, DoCall},
        {W(VMO_CALL, VMT_INT, 0, 0, true), uint32_t(-1), DoCall},
        {W(VMO_CALL, VMT_VARIABLE, 0, 0), 0, DoCall},
        // Break words go through DoPopNull.
        {VM_BREAKPOINT_WORD, 0, DoPopNull},
        {W(VMO_BREAK, VMT_SHORT), 0, DoPopNull},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> code{c.word};
        // The operand word only where the instruction has one (a break word
        // carries the flag bit but no operand).
        if (VMInstructionLength(c.word) > 4) code.push_back(c.operand);
        // The operand is printed too, since the call rows differ in nothing else.
        EXPECT_EQ(FirstHandler(code), c.expected) << std::hex << c.word << " " << std::dec << c.operand;
    }
}

TEST(VMBuffers, DamagedCodeIsRefused) {
    struct Case {
        const char* what;
        std::vector<uint32_t> code;
        bool accepted;
    };
    // Jump distances count words from the jump itself, so a branch of 2 at word 0 lands on word 2.
    // The field is signed with 23 bits: 0x7FFFFF is -1 and 0x7FFFFE is -2. A target must be the
    // start of an instruction or exactly the end of the code; word 2 is refused when word 1 is a
    // push whose operand lies there, and word 3 is accepted.
    const Case cases[] = {
        {"an operand past the end", {W(VMO_PUSHIMMEDIATE), W(VMO_PUSH, VMT_DOUBLE, 0, 0, true), 0}, false},
        {"a whole operand", {W(VMO_PUSH, VMT_DOUBLE, 0, 0, true), 0, 0}, true},
        {"a jump into an operand", {W(VMO_BRANCH) | 2u, W(VMO_PUSH, VMT_INT, 0, 0, true), 7}, false},
        {"a jump past an operand", {W(VMO_BRANCH) | 3u, W(VMO_PUSH, VMT_INT, 0, 0, true), 7}, true},
        {"a jump to the end", {W(VMO_BRANCH) | 1u}, true},
        {"a jump past the end", {W(VMO_BRANCH) | 2u}, false},
        {"a jump before the start", {W(VMO_EXIT), W(VMO_BRANCHTRUE) | 0x7FFFFEu}, false},
        {"a jump one word back", {W(VMO_EXIT), W(VMO_BRANCHFALSE) | 0x7FFFFFu}, true},
        {"a with block ending outside", {W(VMO_PUSHENV) | 5u, W(VMO_POPENV) | 0x7FFFFFu}, false},
        {"a with block", {W(VMO_PUSHENV) | 1u, W(VMO_POPENV) | 0x7FFFFFu}, true},
        {"leaving a with block early jumps nowhere", {W(VMO_POPENV, 0, 15) | 0x700u}, true},
        // A push reads its value, and a variable push its slot, from the word
        // after it even when the word does not declare an operand.
        {"a double push that declares no operand at the end", {W(VMO_PUSHIMMEDIATE), W(VMO_PUSH, VMT_DOUBLE)}, false},
        {"an int push that declares no operand at the end", {W(VMO_PUSH, VMT_INT)}, false},
        {"a global push that declares no operand at the end", {W(VMO_PUSHGLOBAL, VMT_VARIABLE)}, false},
        {"a double push followed by the words it reads", {W(VMO_PUSH, VMT_DOUBLE), W(VMO_EXIT), W(VMO_EXIT)}, true},
        {"a short push reads nothing more", {W(VMO_PUSH, VMT_SHORT) | 5u}, true},
    };
    for (const Case& c : cases) {
        // A copy, because the table is const and the buffer takes a pointer to writable bytes.
        std::vector<uint32_t> code = c.code;
        VMBuffer b(int32_t(code.size() * 4), reinterpret_cast<uint8_t*>(code.data()));
        EXPECT_EQ(b.convertBuffer(), c.accepted) << c.what;
        // A refusal must leave no tables behind, not even for the instructions before the damaged
        // one.
        EXPECT_EQ(b.m_pConvertedBuffer != nullptr, c.accepted) << c.what;
    }
}

TEST(VMBuffers, ARefusedBlockReportsAndRunsNothing) {
    Asm a;
    a.PushImmediate(7);
    // The flag announces an operand, but the code ends with this word.
    a.Word(W(VMO_CALL, VMT_INT, 0, 1, true));  // its operand is missing
    std::unique_ptr<CCode> code(MakeCode(a));
    // Resets argc to -1, so the check below can tell that no built-in ran.
    g_lastBuiltinCall = BuiltinCall{};
    const std::string error = ErrorOf([&] { RunCode(code.get()); });
    EXPECT_EQ(error, "The bytecode of ktl_Script_test is damaged and does not run");
    EXPECT_EQ(g_lastBuiltinCall.argc, -1);
    // The refusal must not leave a frame registered as the running one.
    EXPECT_EQ(g_pCurrentExec, nullptr);
}

TEST(VMBuffers, AWriteBufferGrowsWithItsWordsIntact) {
    // Room for two words only, so the loop forces the buffer to grow while it already holds data.
    VMWriteBuffer b(8);
    for (int i = 0; i < 100; ++i) b.Add(1, i * 3);
    b.AddVal(2.5);
    b.AddVal(int64_t(-2));
    b.AddVal(1.5f);
    b.AddVal(true);
    // 100 words of 4 bytes, then a double and an int64 of 8 each and a float and a bool of 4 each:
    // 424. A bool takes a whole word.
    ASSERT_EQ(b.Written(), 100 * 4 + 8 + 8 + 4 + 4);
    EXPECT_GE(b.m_size, b.Written());
    const auto* w = reinterpret_cast<const uint32_t*>(b.m_pBuffer);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(w[i], uint32_t(i * 3)) << i;
    EXPECT_EQ(w[100], 0x00000000u);  // 2.5, low half first
    EXPECT_EQ(w[101], 0x40040000u);
    // The int64 -2 also goes low half first: 0xFFFFFFFE, then the sign-filled high half.
    EXPECT_EQ(w[102], 0xFFFFFFFEu);
    EXPECT_EQ(w[103], 0xFFFFFFFFu);
    EXPECT_EQ(w[104], 0x3FC00000u);
    EXPECT_EQ(w[105], 1u);
}

TEST(VMBuffers, StackSizesOfTheTypes) {
    // Indexed by the type number in the instruction word. Type 5, the variable, takes the 16 bytes
    // of a whole value; types from 7 up take nothing.
    const int expected[16] = {8, 4, 4, 8, 4, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int t = 0; t < 16; ++t) EXPECT_EQ(ParamSizeOnStack(t), expected[t]) << t;
    // A number below the range gives 0 and must not index the table.
    EXPECT_EQ(ParamSizeOnStack(-1), 0);
}

TEST(VMBuffers, CallingAScriptWithDamagedCodeReportsAndRunsNothing) {
    Asm damaged;
    damaged.Jump(VMO_BRANCH, 0);
    // The damage lies in the second word. The first one, a jump back to the start, would loop
    // forever if the block ran at all.
    damaged.Word(W(VMO_BRANCH) | 5u);  // far past the end
    TestScripts scripts({MakeCode(damaged, 0, 0, "ktl_Script_damaged")});
    Asm a;
    // 100000 is the id of the first script in the table, the damaged one.
    a.Call(100000, 0);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    // The text names the called script, not the caller, whose own code is sound.
    EXPECT_EQ(ErrorOf([&] { RunCode(code.get()); }), "The bytecode of ktl_Script_damaged is damaged and does not run");
    EXPECT_EQ(g_pCurrentExec, nullptr);
}
