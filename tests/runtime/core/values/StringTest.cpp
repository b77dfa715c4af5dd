// String records, string values, concatenation, repetition and the
// per-frame string arena.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/StringNursery.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/memory/RefusedGrowth.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/core/ErrorOf.h"

namespace {

std::string Repeat(RValue n, const char* text) {
    RValue s = text ? Str(text) : Num(5);
    ZVDuplicateMultiply(&n, &s);
    std::string out = RValueStringText(&n);
    EXPECT_EQ(n.kind, KIND_STRING);
    FREE_RValue(&n);
    FREE_RValue(&s);
    return out;
}

TEST(String, Repetition) {
    EXPECT_EQ(Repeat(Num(3), "ab"), "ababab");
    EXPECT_EQ(Repeat(Num(0), "ab"), "");
    EXPECT_EQ(Repeat(Num(-2), "ab"), "");
    EXPECT_EQ(Repeat(Num(4), nullptr), "");
    EXPECT_EQ(Repeat(Num(2.9), "xyz"), "xyzxyz");
    std::string many = Repeat(Num(1000), "ab");
    EXPECT_EQ(many.size(), 2000u);
    EXPECT_EQ(many.substr(1996), "abab");
}

// A count no memory could serve is refused before anything is built, and an
// empty text is empty at once however large the count.
TEST(String, RepetitionOfHugeCounts) {
    EXPECT_EQ(Repeat(Num(2147483647), ""), "");
    EXPECT_EQ(Repeat(Num(2147483647), nullptr), "");
    // Values that free themselves as the raised error unwinds.
    ZVRValue text;
    ZVCreateString(&text, "ab");
    ZVRValue count;
    count = Num(2147483647);
    const std::string raised = ErrorOf([&] { ZVDuplicateMultiply(&count, &text); });
    EXPECT_EQ(raised.rfind("String repetition: 2147483647 repeats of 2 bytes are longer than a string can hold", 0), 0u)
        << raised;
}

TEST(String, AddToItselfDoublesTheText) {
    ZVRValue a;
    ZVCreateString(&a, "abc");
    RefString* old = a.pRefString;
    ZVKTL_AddString(a, a);
    EXPECT_STREQ(RValueStringText(&a), "abcabc");
    EXPECT_NE(a.pRefString, old);
    EXPECT_EQ(a.pRefString->m_refCount, 1);
    EXPECT_EQ(a.pRefString->size(), 6u);
}

TEST(String, AddKeepsOtherHoldersOfTheOldText) {
    ZVRValue a, keep, b;
    ZVCreateString(&a, "left");
    keep = a;
    ZVCreateString(&b, "right");
    ZVKTL_AddString(a, b);
    EXPECT_STREQ(RValueStringText(&a), "leftright");
    EXPECT_STREQ(RValueStringText(&keep), "left");
    EXPECT_EQ(keep.pRefString->m_refCount, 1);
}

TEST(String, AppendingToAStringHeldOnceGrowsItsOwnRecord) {
    ZVRValue s, part;
    ZVCreateString(&s, "");
    std::string expected;
    RefString* record = s.pRefString;
    for (int i = 0; i < 5000; ++i) {
        const std::string text = std::to_string(i) + ",";
        ZVCreateString(&part, text.c_str());
        s += part;
        expected += text;
    }
    // One record all along, holding exactly the text built.
    EXPECT_EQ(s.pRefString, record);
    EXPECT_EQ(s.kind, KIND_STRING);
    EXPECT_EQ(s.pRefString->m_refCount, 1);
    EXPECT_EQ(s.pRefString->size(), expected.size());
    EXPECT_EQ(std::string(RValueStringText(&s)), expected);
}

TEST(String, AStringSharedByTwoValuesIsNeverChangedInPlace) {
    ZVRValue a, b, tail;
    ZVCreateString(&a, "shared");
    ZVCreateString(&tail, "+more");
    // Held twice: the append makes a new record and leaves the other holder's text.
    b = a;
    a += tail;
    EXPECT_NE(a.pRefString, b.pRefString);
    EXPECT_STREQ(RValueStringText(&a), "shared+more");
    EXPECT_STREQ(RValueStringText(&b), "shared");
    EXPECT_EQ(b.pRefString->size(), 6u);
    // The two-operand form copies its left operand, which stays as it was.
    ZVRValue sum = b + tail;
    EXPECT_STREQ(RValueStringText(&sum), "shared+more");
    EXPECT_STREQ(RValueStringText(&b), "shared");
    // A constant record never owns its text and is never written.
    ZVRValue literal;
    static const char kLiteral[] = "lit";
    ZVConstString(&literal, kLiteral);
    literal += tail;
    EXPECT_STREQ(kLiteral, "lit");
    EXPECT_STREQ(RValueStringText(&literal), "lit+more");
}

// Assigning a temporary string hands its record over; every destination ends
// as a copy would leave it, and every record keeps the count of its holders.
TEST(String, AStringTemporaryMovesIntoItsDestination) {
    ZVRValue left, right, other;
    ZVCreateString(&left, "left");
    ZVCreateString(&right, "+right");
    ZVCreateString(&other, "other");
    struct Case {
        const char* name;
        ZVRValue destination;
    };
    Case cases[5];
    cases[0].name = "undefined";
    cases[1].name = "number";
    cases[1].destination = ZVRValue(3.5);
    cases[2].name = "another string";
    cases[2].destination = other;
    cases[3].name = "the left operand's string";
    cases[3].destination = left;
    cases[4].name = "int32";
    cases[4].destination = ZVRValue::Int32(7);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.destination.flags = 9;
        c.destination = left + right;
        ASSERT_EQ(c.destination.kind, uint32_t{KIND_STRING});
        EXPECT_STREQ(RValueStringText(&c.destination), "left+right");
        EXPECT_EQ(c.destination.pRefString->m_refCount, 1);
        EXPECT_EQ(c.destination.flags, 0u) << "the flags come with the value";
        EXPECT_NE(c.destination.pRefString, left.pRefString);
    }
    // The operands and the other string were shared once each by the cases
    // that held them, and released again by the assignment.
    EXPECT_EQ(left.pRefString->m_refCount, 1);
    EXPECT_EQ(right.pRefString->m_refCount, 1);
    EXPECT_EQ(other.pRefString->m_refCount, 1);
    EXPECT_STREQ(RValueStringText(&left), "left");
    EXPECT_STREQ(RValueStringText(&other), "other");

    // A temporary copy of the destination itself: the record survives.
    ZVRValue self;
    ZVCreateString(&self, "self");
    RefString* record = self.pRefString;
    self = ZVRValue(self);
    EXPECT_EQ(self.pRefString, record);
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_STREQ(RValueStringText(&self), "self");
    // Moving a value onto itself keeps it.
    ZVRValue& alias = self;
    self = static_cast<ZVRValue&&>(alias);
    EXPECT_EQ(self.pRefString, record);
    EXPECT_EQ(record->m_refCount, 1);
    // A temporary number over a string releases the string.
    ZVRValue keep = self;
    self = ZVRValue(2.0);
    EXPECT_EQ(self.kind, uint32_t{KIND_NUMBER});
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_STREQ(RValueStringText(&keep), "self");
}

TEST(String, AddToANullRecord) {
    ZVRValue a, b;
    a.kind = KIND_STRING;
    a.pRefString = nullptr;
    ZVCreateString(&b, "ab");
    ZVKTL_AddString(a, b);
    EXPECT_STREQ(RValueStringText(&a), "ab");
}

TEST(String, PlainTextConcatenation) {
    char* both = ZVKTL_AddString("ab", "cd");
    EXPECT_STREQ(both, "abcd");
    ZVFree(both);
    char* one = ZVKTL_AddString(nullptr, "cd");
    EXPECT_STREQ(one, "cd");
    ZVFree(one);
    EXPECT_EQ(ZVKTL_AddString(nullptr, nullptr), nullptr);
}

TEST(String, ConstantRecordFreesItselfButNotTheLiteral) {
    static const char literal[] = "literal text";
    ZVRValue v;
    ZVConstString(&v, literal);
    EXPECT_EQ(v.pRefString->m_thing, literal);
    EXPECT_TRUE(v.pRefString->isConstant());
    EXPECT_EQ(v.pRefString->size(), std::strlen(literal));
    ZVRValue copy = v;
    EXPECT_EQ(copy.pRefString->m_refCount, 2);
    FREE_RValue(&v);
    FREE_RValue(&copy);
    // The literal is still there; freeing it would have been caught by the sanitizer.
    EXPECT_STREQ(literal, "literal text");
}

TEST(String, CreateReleasesOldValueSetDoesNot) {
    RValue v = Str("first");
    v.flags = 7;
    RValue keep = Undef();
    COPY_RValue(&keep, &v);
    ZVCreateString(&v, "second");
    EXPECT_EQ(v.flags, 0u);
    EXPECT_EQ(keep.pRefString->m_refCount, 1);
    RValue fresh = Kind(KIND_NUMBER);
    fresh.flags = 5;
    ZVSetString(&fresh, "x");
    EXPECT_EQ(fresh.flags, 5u);
    // Record-taking forms share the record.
    RValue shared = Undef();
    ZVCreateString(&shared, keep.pRefString);
    EXPECT_EQ(shared.pRefString, keep.pRefString);
    EXPECT_EQ(keep.pRefString->m_refCount, 2);
    for (RValue* p : {&v, &keep, &fresh, &shared}) FREE_RValue(p);
}

TEST(String, CreateFromItsOwnText) {
    RValue v = Str("own text");
    ZVCreateString(&v, v.pRefString->m_thing);
    EXPECT_STREQ(RValueStringText(&v), "own text");
    FREE_RValue(&v);
}

TEST(String, NullTextRecords) {
    RValue v = Undef();
    ZVCreateString(&v, static_cast<const char*>(nullptr));
    EXPECT_EQ(v.pRefString->m_thing, nullptr);
    EXPECT_EQ(v.pRefString->size(), 0u);
    EXPECT_STREQ(RValueStringText(&v), "");
    FREE_RValue(&v);
}

TEST(String, ReferencesDroppedFromSeveralThreadsAreCountedExactly) {
    RValue v = Str("shared between threads");
    RefString* record = v.pRefString;
    constexpr int kPerThread = 20000;
    for (int i = 0; i < 2 * kPerThread; ++i) record->inc();
    auto drop = [record] {
        for (int i = 0; i < kPerThread; ++i) record->dec();
    };
    std::thread a(drop), b(drop);
    a.join();
    b.join();
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_STREQ(RValueStringText(&v), "shared between threads");
    FREE_RValue(&v);
}

TEST(String, TheValueLockIsHeldUntilItsLastUnlock) {
    RValue v = Str("dropped under a held lock");
    RefString* record = v.pRefString;
    record->inc();
    // An unlock while holding nothing changes nothing.
    UNLOCK_RVALUE_MUTEX();
    LOCK_RVALUE_MUTEX();
    LOCK_RVALUE_MUTEX();
    // A drop inside the holds re-enters the lock.
    record->dec();
    EXPECT_EQ(record->m_refCount, 1);
    UNLOCK_RVALUE_MUTEX();
    // One hold is left: another thread's lock waits for it, while its drop of
    // a string needs no lock and goes through.
    std::atomic<bool> dropped{false};
    std::atomic<bool> locked{false};
    record->inc();
    std::thread other([&] {
        record->dec();
        dropped = true;
        LOCK_RVALUE_MUTEX();
        locked = true;
        UNLOCK_RVALUE_MUTEX();
    });
    for (int i = 0; i < 5000 && !dropped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(dropped.load()) << "a drop waited for another thread's hold of the lock";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(locked.load());
    UNLOCK_RVALUE_MUTEX();
    other.join();
    EXPECT_TRUE(locked.load());
    EXPECT_EQ(record->m_refCount, 1);
    FREE_RValue(&v);
}

// Two threads copy the same string value and let their copies go, over and
// over (what a value shared by the main thread and the collector's teardown
// sees): every reference taken and dropped is counted, whichever thread
// makes it. An increment that is not one atomic step loses some of them.
TEST(String, ReferencesTakenAndDroppedOnTwoThreadsAtOnceAreCountedExactly) {
    RValue v = Str("copied on two threads");
    RefString* record = v.pRefString;
    constexpr int kRounds = 200000;
    std::atomic<int> ready{0};
    auto copyAndDrop = [&] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (int i = 0; i < kRounds; ++i) {
            RValue copy = Undef();
            COPY_RValue(&copy, &v);
            FREE_RValue(&copy);
        }
    };
    // The other thread's copies stay held for a moment, so that the count
    // passes through values above 1 and the drops do not free.
    std::vector<RValue> held(64, Undef());
    for (RValue& h : held) COPY_RValue(&h, &v);
    std::thread a(copyAndDrop), b(copyAndDrop);
    a.join();
    b.join();
    EXPECT_EQ(record->m_refCount, 1 + static_cast<int32_t>(held.size()));
    for (RValue& h : held) FREE_RValue(&h);
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_STREQ(RValueStringText(&v), "copied on two threads");
    FREE_RValue(&v);
}

int64_t MemoryInUse() {
    int64_t used = -1;
    MemoryManager::DumpMemory(
        [](void* user, const char* name, int64_t value) {
            if (std::strcmp(name, "totalUsed") == 0) *static_cast<int64_t*>(user) = value;
        },
        &used, true);
    return used;
}

// Many records, each held once by each of two threads that let them all go
// at the same moment: exactly one of the two drops of a record frees its
// text and the record. A drop that tests the count apart from the decrement
// lets both (or neither) free: the memory in use then falls by twice (or
// none) of what the records took, or the sanitized build reports the double
// free or the leak.
TEST(String, TheLastOfTwoDropsAtOnceFreesTheRecordExactlyOnce) {
    constexpr int kRecords = 20000;
    std::vector<RValue> first(kRecords, Undef());
    std::vector<RValue> second(kRecords, Undef());
    const int64_t before = MemoryInUse();
    for (int i = 0; i < kRecords; ++i) {
        ZVCreateString(&first[i], "a text of its own, long enough for a block of its own");
        COPY_RValue(&second[i], &first[i]);
    }
    const int64_t taken = MemoryInUse() - before;
    ASSERT_GT(taken, int64_t{kRecords} * int64_t{sizeof(RefString)});
    ASSERT_EQ(first[0].pRefString->m_refCount, 2);
    std::atomic<int> ready{0};
    auto dropAll = [&ready](std::vector<RValue>* values) {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (RValue& value : *values) FREE_RValue(&value);
    };
    std::thread a(dropAll, &first), b(dropAll, &second);
    a.join();
    b.join();
    // A record freed twice or never moves the figure by some 80 bytes; the
    // threads' own bookkeeping (their first blocks) by a few kilobytes.
    constexpr double kThreadsOwn = 64 * 1024;
    EXPECT_NEAR(static_cast<double>(MemoryInUse() - before), 0.0, kThreadsOwn);
}

TEST(String, Helpers) {
    EXPECT_EQ(ZVstrnlen("abc", 10), 3u);
    EXPECT_EQ(ZVstrnlen("abcdef", 4), 4u);
    char* d = ZVStrDup("dup");
    EXPECT_STREQ(d, "dup");
    ZVStrFree(d);
    EXPECT_EQ(ZVStrDup(nullptr), nullptr);
}

TEST(Nursery, GrowsByHalfAndSettlesAfterReset) {
    NurseryReset();
    const size_t target = g_nStringNurseryTargetSize;
    const size_t request = g_nStringNurseryFree + 10;
    char* p = static_cast<char*>(NurseryAlloc(request));
    size_t expected = target * 3 / 2;
    if (expected < request) expected = request * 3 / 2;
    EXPECT_EQ(g_nStringNurseryTargetSize, expected);
    EXPECT_NE(g_pStringNurseryTemp, nullptr);
    EXPECT_EQ(p, g_pStringNurseryTemp + 8);
    std::memset(p, 'x', request);
    NurseryReset();
    EXPECT_EQ(g_pStringNurseryTemp, nullptr);
    EXPECT_EQ(g_nStringNurserySize, expected);
    EXPECT_EQ(g_nStringNurseryFree, expected);
    // After the reset the arena is reused from the start of the main block.
    char* q = static_cast<char*>(NurseryAlloc(request));
    EXPECT_EQ(q, g_pStringNursery);
    char* r = static_cast<char*>(NurseryAlloc(1));
    EXPECT_EQ(r, q + request);
    NurseryReset();
}

TEST(Nursery, FreeTakesBackOnlyTheLastAllocation) {
    NurseryReset();
    char* a = static_cast<char*>(NurseryAlloc(4));
    char* b = static_cast<char*>(NurseryAlloc(4));
    const size_t freeBefore = g_nStringNurseryFree;
    NurseryFree(a);
    EXPECT_EQ(g_nStringNurseryFree, freeBefore);
    NurseryFree(b);
    EXPECT_EQ(g_nStringNurseryFree, freeBefore + 4);
    NurseryFree(b);
    EXPECT_EQ(g_nStringNurseryFree, freeBefore + 4);
    EXPECT_EQ(static_cast<char*>(NurseryAlloc(4)), b);
    NurseryCheck();
    NurseryReset();
}

// Texts of half a megabyte: two of them, or a repetition of one, need more
// than the megabyte the tests' allocator gives.
constexpr size_t kHalfMegabyte = kOneMegabyte / 2;

// Without memory a repetition is empty and leaves no block behind, whether
// the failure is only noted or raised; a concatenation keeps its first text,
// and the text-returning forms give null. (They used to write through the
// null block.)
TEST(String, WithoutMemoryTextOperationsFailCleanly) {
    const std::string half(kHalfMegabyte, 'w');
    ZVRValue text;
    ZVCreateString(&text, half.c_str());
    const auto repeatFour = [&] {
        ZVRValue n;
        n = Num(4);
        ZVDuplicateMultiply(&n, &text);
        return std::string(RValueStringText(&n));
    };
    const auto raiseFour = [&] {
        const RefusedAbove<kOneMegabyte> refused;
        return ErrorOf(repeatFour);
    };
    WhileRefusedAbove<kOneMegabyte>(repeatFour);  // pool pages the failure path takes, taken once
    const uint64_t before = MemoryManager::m_Total;
    EXPECT_EQ(WhileRefusedAbove<kOneMegabyte>(repeatFour), "");
    EXPECT_EQ(MemoryManager::m_Total, before);
    const std::string raised = raiseFour();
    EXPECT_EQ(raised.rfind("Memory allocation failed", 0), 0u) << raised;
    // A raised failure's report adds to the log, but far less than the
    // repetition's block, which is three quarters of a megabyte by then.
    EXPECT_LT(MemoryManager::m_Total, before + kHalfMegabyte);

    ZVRValue a;
    ZVCreateString(&a, half.c_str());
    ZVRValue b;
    ZVCreateString(&b, half.c_str());
    WhileRefusedAbove<kOneMegabyte>([&] { ZVKTL_AddString(a, b); });
    EXPECT_EQ(KIND_OF(&a), uint32_t(KIND_STRING));
    EXPECT_EQ(std::string(RValueStringText(&a)), half);

    EXPECT_EQ(WhileRefusedAbove<kOneMegabyte>([&] { return ZVKTL_AddString(half.c_str(), half.c_str()); }), nullptr);
    const std::string whole(kOneMegabyte + 1, 'w');
    EXPECT_EQ(WhileRefusedAbove<kOneMegabyte>([&] { return ZVStrDup(whole.c_str()); }), nullptr);
}

// An arena that cannot get a spill block gives null, and one that cannot be
// resized at a reset keeps its block and size, both usable as before. (The
// spill used to be written through a null block, and the reset to drop the
// arena while keeping the new size.)
TEST(Nursery, WithoutMemoryTheArenaStaysAsItWas) {
    NurseryReset();
    char* const arena = g_pStringNursery;
    const size_t size = g_nStringNurserySize;
    const size_t target = g_nStringNurseryTargetSize;
    g_pOutputFunc = [](const char*) {};
    g_fInhibitDefaultOutput = true;
    g_fSuppressErrors = 1;  // the failure is reported, not raised
    MemoryManager::SetSystemAllocator(&AllocatorUpTo<kOneMegabyte>::kAllocator);
    void* spilled = NurseryAlloc(size_t(2) << 20);
    const size_t targetAfterSpill = g_nStringNurseryTargetSize;
    g_nStringNurseryTargetSize = size_t(2) << 20;  // as a spill in an earlier frame would have asked
    NurseryReset();
    MemoryManager::SetSystemAllocator(nullptr);
    g_fSuppressErrors = 0;
    Code_Error_Occured = 0;
    g_pOutputFunc = nullptr;
    g_fInhibitDefaultOutput = false;
    EXPECT_EQ(spilled, nullptr);
    EXPECT_EQ(targetAfterSpill, target);
    EXPECT_EQ(g_pStringNursery, arena);
    EXPECT_EQ(g_nStringNurserySize, size);
    EXPECT_EQ(g_pCurrStringNursery, arena);
    EXPECT_EQ(g_nStringNurseryFree, size);
    g_nStringNurseryTargetSize = target;
    NurseryReset();
}

}  // namespace
