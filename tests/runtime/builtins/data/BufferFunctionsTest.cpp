// The buffer built-ins as scripts call them: the table and its handles,
// reads, copies, files, Base64, digests, surfaces, zlib streams and the
// asynchronous saves and loads delivered by the next event pass.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "runtime/builtins/data/BufferFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Checksum.h"
#include "runtime/core/support/Digest.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/BufferSurface.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/async/BufferAsync.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "tests/support/builtins/BuiltinFileArea.h"

namespace {

// Packs a buffer handle as scripts hold it: the buffer tag in the upper 32 bits and the slot in
// the lower 32. The slot is made unsigned first, because a negative one would otherwise spread its
// sign bits over the tag.
RValue B(int slot) {
    RValue v{};
    v.kind = KIND_REF;
    v.v64 = int64_t((uint64_t(REFTAG_BUFFER) << 32) | uint32_t(slot));
    return v;
}

// The Save-Load maps the pass delivered, as key -> number.
std::vector<std::map<std::string, double>> g_delivered;
// Stands in for the real map builder during a pass. It lets the real one run, then copies the
// numbers out while the map is certain to exist, and returns the same event number so that
// delivery goes on unchanged. A key missing from the map stays missing from the copy.
int RecordMap(HTTP_REQ_CONTEXT* r, void* data, int* mapIndex) {
    const int event = AsyncSaveLoadCreateUpdateMap(r, data, mapIndex);
    std::map<std::string, double> seen;
    CDS_Map* map = GetDsMap(*mapIndex);
    for (const char* key : {"id", "status", "error"})
        if (RValue* v = map->Find(key)) seen[key] = v->val;
    // This is the entry count of the delivered map, not of the copy, so it reveals keys beyond the
    // three that are copied.
    seen["size"] = map->Size();
    seen["event"] = event;
    g_delivered.push_back(seen);
    return event;
}

// Runs the built-ins against a bundle folder and a save folder of their own. The helpers turn
// results into plain C++ values and free them, so a test can state a call and its expected answer
// in one line.
class BufferBuiltins : public BuiltinFileArea {
protected:
    // The buffer locks are prepared before a test touches the table, and deliveries recorded by an
    // earlier test are dropped.
    void SetUp() override {
        BuiltinFileArea::SetUp();
        Buffer_InitMutexes();
        g_delivered.clear();
    }
    // Requests go before the buffers, because a pending load holds a reference to the buffer it
    // will fill. The hooks are then replaced by empty ones, so the fake surface does not reach
    // later tests.
    void TearDown() override {
        Buffer_AsyncReset();
        Http_FreeAll();
        FreeAllBuffers();
        Buffer_SetSurfaceHooks({});
        BuiltinFileArea::TearDown();
    }

    // Gives the text of the error the call raised, or an empty text if it raised none. Tests use
    // the empty text to assert that a call stays quiet.
    static std::string ErrorOf(BuiltinFn fn, std::vector<RValue> args) {
        std::string error;
        RValue r = Run(fn, std::move(args), &error);
        FREE_RValue(&r);
        return error;
    }
    // Reads the real number straight from the value without converting it, so it suits built-ins
    // that answer a number. References and texts go through Slot and Text.
    static double Number(BuiltinFn fn, std::vector<RValue> args) {
        RValue r = Run(fn, std::move(args));
        const double d = r.val;
        FREE_RValue(&r);
        return d;
    }
    // A result that is not a text is shown as its kind in angle brackets, so an undefined answer
    // reads as <undefined> and cannot be mistaken for a text.
    static std::string Text(BuiltinFn fn, std::vector<RValue> args) {
        RValue r = Run(fn, std::move(args));
        std::string t = KIND_OF(&r) == KIND_STRING ? RValueStringText(&r) : "<" + std::string(KindName(&r)) + ">";
        FREE_RValue(&r);
        return t;
    }
    // The slot of a returned buffer reference (-1 for the failed reference or a number).
    static int Slot(BuiltinFn fn, std::vector<RValue> args, std::string* error = nullptr) {
        RValue r = Run(fn, std::move(args), error);
        // A reference keeps its slot in the low 32 bits, below the tag; reading them as signed
        // gives -1 for the failed reference. Freeing the value afterwards leaves the buffer in the
        // table.
        const int slot = KIND_OF(&r) == KIND_REF ? int32_t(uint32_t(r.v64)) : int(r.val);
        FREE_RValue(&r);
        return slot;
    }
    // Creates through the built-in with alignment 1. Without bytes the buffer has its full size
    // but a used size of 0, a difference that the save, compress and digest tests depend on.
    static int Make(int size, int kind, const std::string& bytes = "") {
        const int slot = Slot(F_BUFFER_Create, {Num(size), Num(kind), Num(1)});
        if (!bytes.empty())
            GetIBuffer(slot)->WriteBytes(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
        return slot;
    }
    // Stops at the used size and keeps zero bytes. Tests that care about bytes beyond the used
    // size read the data pointer directly.
    static std::string Bytes(int slot) {
        IBuffer* b = GetIBuffer(slot);
        return std::string(reinterpret_cast<const char*>(b->m_pData), size_t(b->m_UsedSize));
    }
};

TEST_F(BufferBuiltins, CreateRefusesBadSizesAlignmentsAndKinds) {
    struct Case {
        int size, kind, alignment;
        const char* error;
    } cases[] = {
        {-1, eBuffer_Format_Grow, 1, "buffer_create: Illegal size -1"},
        {10, eBuffer_Format_Grow, 0, "buffer_create: Illegal alignment size 0"},
        {10, eBuffer_Format_Grow, 1025, "buffer_create: Illegal alignment size 1025"},
        {10, 9, 1,
         "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer"},
    };
    for (const Case& c : cases) {
        std::string error;
        // A refusal has two parts, the raised error and the answer -1, and both are checked for
        // each row.
        EXPECT_EQ(Slot(F_BUFFER_Create, {Num(c.size), Num(c.kind), Num(c.alignment)}, &error), -1) << c.error;
        EXPECT_EQ(error, c.error);
    }
    // The refused kind left no slot behind.
    EXPECT_EQ(Make(4, eBuffer_Format_Fixed), 0);
}

TEST_F(BufferBuiltins, TheTableDoublesAndReusesTheLowestFreedSlot) {
    // Slots are handed out in order from 0, so 33 buffers take slots 0 to 32.
    for (int i = 0; i < 33; ++i) EXPECT_EQ(Make(1, eBuffer_Format_Grow), i);
    // This counts the entries of the table, not the live buffers. The 33rd buffer no longer fits
    // into 32 entries, so the table has doubled to 64.
    EXPECT_EQ(BufferManager_GetBufferCount(), 64);
    Run(F_BUFFER_Delete, {B(5)});
    Run(F_BUFFER_Delete, {B(9)});
    // A stale handle names whatever takes its slot later; while empty it is illegal.
    EXPECT_EQ(ErrorOf(F_BUFFER_Get_Size, {B(5)}), "Illegal Buffer Index 5");
    EXPECT_EQ(Number(F_BUFFER_Exists, {B(5)}), 0);
    // Deleting an empty slot is quiet, whereas asking for its size raises an error.
    EXPECT_EQ(ErrorOf(F_BUFFER_Delete, {B(5)}), "");
    // Slots 5 and 9 are both free, and the lower one is taken first.
    EXPECT_EQ(Make(1, eBuffer_Format_Grow), 5);
    // A plain number works as a handle too, and it now finds the new buffer in the reused slot.
    EXPECT_EQ(Number(F_BUFFER_Exists, {Num(5)}), 1);
    int highest = 0, slots = 0;
    // Of 33 buffers two were deleted and one was made again, which leaves 32. The highest slot in
    // use is also 32, since numbering starts at 0.
    EXPECT_EQ(CountBuffers(highest, slots), 32);
    EXPECT_EQ(highest, 32);
    // Quiet answers for kinds that are never looked up.
    RValue undefined{};
    undefined.kind = KIND_UNDEFINED;
    EXPECT_EQ(Number(F_BUFFER_Exists, {undefined}), 0);
    EXPECT_EQ(Number(F_BUFFER_Get_Type, {undefined}), -1);
}

TEST_F(BufferBuiltins, LookupsStayValidWhileAnotherThreadGrowsTheTable) {
    const int first = Make(8, eBuffer_Format_Fixed);
    // The pointer serves as the expected answer: growing the table must neither move the buffer
    // nor make a lookup miss it for a moment.
    IBuffer* b = GetIBuffer(first);
    // Makes buffers directly, without going through a script call, so the table doubles several
    // times while the main thread is reading it.
    std::thread maker([] {
        for (int i = 0; i < 3000; ++i) CreateBuffer(1, eBuffer_Format_Grow, 1);
    });
    // Mismatches are counted rather than checked one by one, which keeps the reading loop tight
    // and reports one result after the thread has ended.
    int misses = 0;
    for (int i = 0; i < 200000; ++i)
        if (GetIBuffer(first) != b) ++misses;
    maker.join();
    EXPECT_EQ(misses, 0);
    // There are 3001 buffers in the end, more than 2048, so doubling stops at 4096.
    EXPECT_EQ(BufferManager_GetBufferCount(), 4096);
}

TEST_F(BufferBuiltins, AJobHeldBufferOutlivesFreeingUntilReleased) {
    const int slot = Make(16, eBuffer_Format_Fixed, "abc");
    // The pointer is fetched before the buffer is freed, because the slot gives null from then on.
    IBuffer* b = GetIBuffer(slot);
    // The hold keeps the memory alive independently of the table. Freeing then empties the slot at
    // once but leaves the bytes to the job.
    Buffer_JobHold(b);
    FreeIBuffer(slot);
    EXPECT_EQ(GetIBuffer(slot), nullptr);
    // The job still reads its bytes; its release frees the buffer.
    EXPECT_EQ(std::memcmp(b->m_pData, "abc", 3), 0);
    // The release comes from another thread than the hold, as it does with a real job. The pointer
    // must not be used after this.
    std::thread job([b] { Buffer_JobRelease(b); });
    job.join();
    // Shut-down waits for holds: none is left, so it returns at once.
    FreeAllBuffers();
}

TEST_F(BufferBuiltins, WriteReadAndUsedSizeRules) {
    const int b = Make(4, eBuffer_Format_Fixed);
    RValue undefined{};
    undefined.kind = KIND_UNDEFINED;
    std::string error;
    RValue r = Run(F_BUFFER_Write, {B(b), Num(eBuffer_U8), undefined}, &error);
    EXPECT_EQ(error, "Unknown Function: argument 3 incorrect type (undefined) expecting a Number (ZVGR)");
    FREE_RValue(&r);
    // The refused write above did not move the position, so four bytes still fit into the 4-byte
    // buffer and the write answers 0.
    EXPECT_EQ(Number(F_BUFFER_Write, {B(b), Num(eBuffer_U32), Num(7)}), 0);
    // The position now stands at 4, the end of the buffer, so even a single byte lies outside.
    EXPECT_EQ(ErrorOf(F_BUFFER_Read, {B(b), Num(eBuffer_U8)}),
              "Attempting to read from outside the buffer, returning 0");
    // A fast buffer raises no error here: the first read takes its single byte, and the second
    // one, past the end, stays quiet.
    const int fast = Make(1, eBuffer_Format_Fast);
    Run(F_BUFFER_Read, {B(fast), Num(eBuffer_U8)});
    EXPECT_EQ(ErrorOf(F_BUFFER_Read, {B(fast), Num(eBuffer_U8)}), "");

    const int grow = Make(20, eBuffer_Format_Fixed, "0123456789");
    // The used size is kept within bounds without an error. A request for 2 becomes 10, the number
    // of bytes already written, and 50 becomes 20, the size of the buffer. A negative request does
    // raise one.
    Run(F_BUFFER_SetUsedSize, {B(grow), Num(2)});
    EXPECT_EQ(GetIBuffer(grow)->m_UsedSize, 10);
    Run(F_BUFFER_SetUsedSize, {B(grow), Num(50)});
    EXPECT_EQ(GetIBuffer(grow)->m_UsedSize, 20);
    EXPECT_EQ(ErrorOf(F_BUFFER_SetUsedSize, {B(grow), Num(-1)}), "Illegal size passed to buffer_set_used_size -1");
}

// A value is taken as its type's converter takes a script argument: a text
// of digits is its number, a word is an error rather than a stored 0.
TEST_F(BufferBuiltins, WrittenValuesGoThroughTheirTypesConverter) {
    const int b = Make(8, eBuffer_Format_Fixed);
    EXPECT_EQ(Number(F_BUFFER_Write, {B(b), Num(eBuffer_U8), Str("12")}), 0);
    // 0.7 counts as true and is stored as 1; cutting it to a whole number would have stored 0.
    EXPECT_EQ(Number(F_BUFFER_Write, {B(b), Num(eBuffer_Bool), Num(0.7)}), 0);
    EXPECT_EQ(GetIBuffer(b)->m_pData[0], 12);
    EXPECT_EQ(GetIBuffer(b)->m_pData[1], 1);
    // Each number type has to refuse the word in all three ways of storing a value. The poke aims
    // at byte 4 and the fill covers the buffer from 0, so a stray store would show in the checks
    // below.
    for (int type : {eBuffer_U8, eBuffer_U16, eBuffer_F32, eBuffer_F64, eBuffer_Bool}) {
        EXPECT_NE(ErrorOf(F_BUFFER_Write, {B(b), Num(type), Str("abc")}), "") << type;
        EXPECT_NE(ErrorOf(F_BUFFER_Poke, {B(b), Num(4), Num(type), Str("abc")}), "") << type;
        EXPECT_NE(ErrorOf(F_BUFFER_Fill, {B(b), Num(0), Num(type), Str("abc"), Num(8)}), "") << type;
    }
    // Two bytes were written before the loop, and the refused writes must not have moved the
    // position beyond them.
    EXPECT_EQ(GetIBuffer(b)->m_Position, 2);
    EXPECT_EQ(GetIBuffer(b)->m_pData[4], 0);
    // Texts are written as they are, numbers as their text.
    const int t = Make(8, eBuffer_Format_Grow);
    EXPECT_EQ(Number(F_BUFFER_Write, {B(t), Num(eBuffer_Text), Num(5)}), 0);
    EXPECT_EQ(GetIBuffer(t)->m_pData[0], '5');
}

TEST_F(BufferBuiltins, StridedCopiesStopAtAFixedEndAndWrapAWrapDestination) {
    const int src = Make(6, eBuffer_Format_Fixed, "ABCDEF");
    // Rows of 2 bytes every 3 source bytes, placed every 2 destination bytes.
    const int fixed = Make(3, eBuffer_Format_Fixed);
    // The rows are AB from offset 0 and DE from offset 3. AB lands at 0 and D at 2; E would land
    // at 3, outside the 3-byte buffer, and is dropped.
    Run(F_BUFFER_Copy_Stride, {Num(src), Num(0), Num(2), Num(3), Num(2), Num(fixed), Num(0), Num(2)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetIBuffer(fixed)->m_pData), 3), "ABD");
    const int wrap = Make(3, eBuffer_Format_Wrap);
    // The same rows in a wrap buffer: E is meant for offset 3, which wraps to 0 and overwrites A,
    // giving EBD.
    Run(F_BUFFER_Copy_Stride, {Num(src), Num(0), Num(2), Num(3), Num(2), Num(wrap), Num(0), Num(2)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetIBuffer(wrap)->m_pData), 3), "EBD");
    const int grow = Make(0, eBuffer_Format_Grow);
    // Starting at source offset 1 the rows are BC and EF. They go to destination offsets 1 and 5,
    // so the grow buffer has to reach 5 + 2 = 7 bytes, and the gap between the rows reads as
    // zeros.
    Run(F_BUFFER_Copy_Stride, {Num(src), Num(1), Num(2), Num(3), Num(2), Num(grow), Num(1), Num(4)});
    EXPECT_EQ(GetIBuffer(grow)->m_Size, 7u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetIBuffer(grow)->m_pData) + 1, 6), std::string("BC\0\0EF", 6));
    EXPECT_EQ(ErrorOf(F_BUFFER_Copy_Stride, {Num(src), Num(0), Num(-1), Num(1), Num(1), Num(grow), Num(0), Num(1)}),
              "Size cannot be a negative number");
    EXPECT_EQ(ErrorOf(F_BUFFER_Copy_Stride, {Num(src), Num(0), Num(1), Num(1), Num(1), Num(src), Num(0), Num(1)}),
              "Source and Destination buffers can't be the same");
    // Deleting the buffer leaves a handle to an empty slot, which shows that the error names the
    // destination. Slot 7 was never filled, and there the error names the source.
    const int gone = Make(1, eBuffer_Format_Grow);
    Run(F_BUFFER_Delete, {B(gone)});
    EXPECT_EQ(ErrorOf(F_BUFFER_Copy, {B(src), Num(0), Num(1), B(gone), Num(0)}),
              "Illegal Destination Buffer Index " + std::to_string(gone));
    EXPECT_EQ(ErrorOf(F_BUFFER_Copy, {Num(7), Num(0), Num(1), B(src), Num(0)}), "Illegal Source Buffer Index 7");
}

TEST_F(BufferBuiltins, DigestsAndBase64MatchTheCoreRoutines) {
    const int b = Make(3, eBuffer_Format_Fixed, "abc");
    // A size of -1 means everything from the offset to the end of the used bytes.
    EXPECT_EQ(Text(F_BUFFER_Base64_Encode, {B(b), Num(0), Num(-1)}), "YWJj");
    EXPECT_EQ(Text(F_BUFFER_MD5, {B(b), Num(0), Num(-1)}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Text(F_BUFFER_SHA1, {B(b), Num(0), Num(-1)}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Number(F_BUFFER_CRC32, {B(b), Num(0), Num(-1)}), double(CalcCRC(static_cast<const void*>("abc"), 3)));
    // The checksum leaves out the final inversion of the common CRC-32. That one gives 891568578
    // for these bytes, and 4294967295 - 891568578 = 3403398717. For the same reason a range of no
    // bytes gives 4294967295 rather than 0.
    EXPECT_EQ(Number(F_BUFFER_CRC32, {B(b), Num(0), Num(-1)}), 3403398717.0);
    EXPECT_EQ(Number(F_BUFFER_CRC32, {B(b), Num(0), Num(0)}), 4294967295.0);
    // Asking for 0 bytes of a filled buffer gives the digest of empty input, unlike the buffer
    // below that has no bytes to offer.
    EXPECT_EQ(Text(F_BUFFER_MD5, {B(b), Num(1), Num(0)}), "d41d8cd98f00b204e9800998ecf8427e");
    // No bytes at all: MD5 sets nothing.
    const int empty = Make(0, eBuffer_Format_Grow);
    EXPECT_EQ(Text(F_BUFFER_MD5, {B(empty), Num(0), Num(-1)}), "<undefined>");

    // A wrap buffer digests from the offset round its end.
    const int wrap = Make(4, eBuffer_Format_Wrap, std::string("\1\2\3\4", 4));
    // Holds the bytes in the order the wrapped reads must meet them: from offset 2 of 1 2 3 4 come
    // 3, 4, then 1, 2. Offset -2 counts back from the end of the 4 bytes and so starts at the same
    // place.
    const int plain = Make(4, eBuffer_Format_Fixed, std::string("\3\4\1\2", 4));
    EXPECT_EQ(Text(F_BUFFER_MD5, {B(wrap), Num(2), Num(4)}), Text(F_BUFFER_MD5, {B(plain), Num(0), Num(4)}));
    EXPECT_EQ(Text(F_BUFFER_SHA1, {B(wrap), Num(-2), Num(4)}), Text(F_BUFFER_SHA1, {B(plain), Num(0), Num(4)}));

    // Base64 covers the used size, not the size.
    const int roomy = Make(64, eBuffer_Format_Fixed, "abc");
    EXPECT_EQ(Text(F_BUFFER_Base64_Encode, {B(roomy), Num(0), Num(-1)}), "YWJj");
}

TEST_F(BufferBuiltins, Base64DecodeMakesAGrowBufferOrNothing) {
    const int b = Slot(F_BUFFER_Base64_Decode, {Str("AQID")});
    ASSERT_GE(b, 0);
    EXPECT_EQ(GetIBuffer(b)->m_Type, eBuffer_Format_Grow);
    // Four Base64 characters without padding decode to three bytes, and the new buffer is made
    // exactly that large.
    EXPECT_EQ(GetIBuffer(b)->m_Size, 3u);
    EXPECT_EQ(Bytes(b), std::string("\1\2\3", 3));
    EXPECT_EQ(Slot(F_BUFFER_Base64_Decode, {Str("")}), -1);
    EXPECT_EQ(Output(), "");
    // Into a fixed buffer at an offset: clipped to its size.
    const int fixed = Make(4, eBuffer_Format_Fixed);
    // Three bytes from offset 2 would need 5, but a fixed buffer does not grow: bytes 1 and 2 fill
    // the last two places and byte 3 is dropped.
    Run(F_BUFFER_Base64_Decode_Ext, {B(fixed), Str("AQID"), Num(2)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetIBuffer(fixed)->m_pData), 4), std::string("\0\0\1\2", 4));
}

TEST_F(BufferBuiltins, SavesTakeTheUsedRangeAndLoadsPlaceFiles) {
    const int b = Make(16, eBuffer_Format_Fixed, "0123456789");
    // Size -1 saves from offset 3 up to the used size of 10, so the file gets 7 bytes and none of
    // the 6 unused ones.
    Run(F_BUFFER_Save_Ext, {B(b), Str("part.bin"), Num(3), Num(-1)});
    EXPECT_EQ(Get(Save() + "part.bin"), "3456789");
    // Offset 20 lies beyond the 10 used bytes and is pulled back to the last of them, so the file
    // holds the single character 9.
    Run(F_BUFFER_Save_Ext, {B(b), Str("last.bin"), Num(20), Num(-1)});
    EXPECT_EQ(Get(Save() + "last.bin"), "9");
    const int empty = Make(8, eBuffer_Format_Fixed);
    // A buffer with nothing used still produces a file, of length zero, rather than no file.
    Run(F_BUFFER_Save, {B(empty), Str("empty.bin")});
    ASSERT_TRUE(std::filesystem::exists(Save() + "empty.bin"));
    EXPECT_EQ(Get(Save() + "empty.bin"), "");

    // buffer_load: a grow buffer of the whole file, or -1 with a console line.
    const int loaded = Slot(F_BUFFER_Load, {Str("part.bin")});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Bytes(loaded), "3456789");
    EXPECT_EQ(Slot(F_BUFFER_Load, {Str("missing.bin")}), -1);
    EXPECT_NE(Output().find("ERROR!!! :: Failed to open file: missing.bin for buffer_load()\n"), std::string::npos);
    // A file in the bundle only is read from there.
    Put(Bundle() + "ten.bin", "abcdefghij");
    const int fixed = Make(4, eBuffer_Format_Fixed);
    // The file has 10 bytes, but from offset 2 just two places are left in the fixed buffer, so it
    // is cut to ab.
    Run(F_BUFFER_Load_Ext, {B(fixed), Str("ten.bin"), Num(2)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetIBuffer(fixed)->m_pData), 4), std::string("\0\0ab", 4));
    // Takes 2 bytes from file offset 5, which are fg, and puts them at buffer offset 0. The ab
    // from the load before must stay as it is.
    Run(F_BUFFER_Load_Partial, {B(fixed), Str("ten.bin"), Num(5), Num(2), Num(0)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetIBuffer(fixed)->m_pData), 4), "fgab");
    // Web addresses are never loaded.
    EXPECT_FALSE(GetIBuffer(fixed)->Load("https://example.org/x", 0, -1, 0));
}

TEST_F(BufferBuiltins, BufferFileHeadersAreRecognised) {
    // The length is given because the literal contains zero bytes and would otherwise end after
    // the 1.
    std::string file("BUFF\1\0\0\0", 8);
    // Three little-endian words follow. The escapes are octal, so \10 is 8 and \11 is 9; the words
    // are 7, 8 and 9, and the last is the one checked.
    file += std::string("\7\0\0\0\10\0\0\0\11\0\0\0", 12);
    Put(Save() + "head.buf", file);
    IBuffer::BufferFileHeader header{};
    ASSERT_TRUE(IBuffer::GetBufferFileHeader("head.buf", &header));
    EXPECT_EQ(header.words[2], 9u);
    // This header has the full 20 bytes, so it is refused because of the 2 after the letters and
    // not because of its length. The next file has the right start but ends after 5 bytes.
    Put(Save() + "v2.buf", std::string("BUFF\2\0\0\0", 8) + std::string(12, '\0'));
    EXPECT_FALSE(IBuffer::GetBufferFileHeader("v2.buf", &header));
    Put(Save() + "short.buf", "BUFF\1");
    EXPECT_FALSE(IBuffer::GetBufferFileHeader("short.buf", &header));
}

TEST_F(BufferBuiltins, CompressWritesAPlainZlibStreamAndDecompressRestoresIt) {
    std::string text;
    while (text.size() < 4096) text += "The quick brown fox jumps over the lazy dog. ";
    text.resize(4096);
    const int b = Make(4096, eBuffer_Format_Fixed, text);
    const int packed = Slot(F_BUFFER_Compress, {B(b), Num(0), Num(-1)});
    ASSERT_GE(packed, 0);
    IBuffer* p = GetIBuffer(packed);
    EXPECT_LT(p->m_UsedSize, 4096);
    // The position is back at the start, so a script can read the packed bytes without seeking
    // first.
    EXPECT_EQ(p->m_Position, 0);
    // 0x78 is the usual first byte of a zlib stream: deflate with a 32 KiB window.
    EXPECT_EQ(p->m_pData[0], 0x78);
    // zlib itself reads it back.
    std::string plain(4096, '\0');
    // Goes in as the room available and comes back as the number of bytes written.
    uLongf length = plain.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &length, p->m_pData, uLong(p->m_UsedSize)), Z_OK);
    EXPECT_EQ(plain, text);
    const int back = Slot(F_BUFFER_Decompress, {B(packed)});
    ASSERT_GE(back, 0);
    EXPECT_EQ(GetIBuffer(back)->m_UsedSize, 4096);
    EXPECT_EQ(Bytes(back), text);

    const int junk = Make(16, eBuffer_Format_Fixed, "this is no zlib!");
    EXPECT_EQ(Slot(F_BUFFER_Decompress, {B(junk)}), -1);
    // -3 is zlib's data error: these bytes do not begin with a valid stream header.
    EXPECT_NE(Output().find("inflate failed with error:-3 "), std::string::npos);
    // The buffer has 8 bytes but none of them used, so there is nothing to compress and the answer
    // is -1.
    EXPECT_EQ(Slot(F_BUFFER_Compress, {B(Make(8, eBuffer_Format_Fixed)), Num(0), Num(-1)}), -1);
    const int gone = Make(1, eBuffer_Format_Grow);
    Run(F_BUFFER_Delete, {B(gone)});
    EXPECT_EQ(ErrorOf(F_BUFFER_Compress, {B(gone), Num(0), Num(-1)}),
              "Error in buffer_compress(): Illegal Buffer Index");
    EXPECT_EQ(ErrorOf(F_BUFFER_Decompress, {B(gone)}), "Error in buffer_decompress(): Illegal Buffer Index");
}

TEST_F(BufferBuiltins, DecompressRefusesCutStreamsAndOutputBeyondTheLimit) {
    // Zeros compress extremely well, so a small input stands against a large output.
    const int zeros = Make(1 << 20, eBuffer_Format_Fixed, std::string(1 << 20, '\0'));
    const int packed = Slot(F_BUFFER_Compress, {B(zeros), Num(0), Num(-1)});
    ASSERT_GE(packed, 0);
    // A few KiB that inflate to 1 MiB: refused under a lower limit.
    Buffer_SetDecompressLimit(256 * 1024);
    EXPECT_EQ(Slot(F_BUFFER_Decompress, {B(packed)}), -1);
    // The limit stays in force until it is set again. It is raised before the next part, where the
    // failure has to come from the cut stream and not from the limit.
    Buffer_SetDecompressLimit(int64_t(1) << 30);
    // Going over the limit is reported under zlib's code for running out of memory, -4.
    EXPECT_NE(Output().find("inflate failed with error:-4 "), std::string::npos);
    // A stream cut short is not a stream.
    GetIBuffer(packed)->m_UsedSize -= 6;
    EXPECT_EQ(Slot(F_BUFFER_Decompress, {B(packed)}), -1);
    // -5 is zlib's buffer error: the input ended before the stream did. The 6 bytes cut off
    // include the 4-byte checksum that closes a zlib stream.
    EXPECT_NE(Output().find("inflate failed with error:-5 "), std::string::npos);
}

TEST_F(BufferBuiltins, DecompressGivesOutputUpToTheLimitWhole) {
    // A stream that inflates a thousandfold grows its room many times over.
    constexpr int kSize = 3 << 20;
    std::string text(kSize, '\0');
    // One letter at the start of each 4096-byte block, running through the alphabet, so a block
    // lost or misplaced while the output grows would show. The zeros in between keep the stream
    // tiny.
    for (int i = 0; i < kSize; i += 4096) text[size_t(i)] = char('a' + i / 4096 % 26);
    const int plain = Make(kSize, eBuffer_Format_Fixed, text);
    const int packed = Slot(F_BUFFER_Compress, {B(plain), Num(0), Num(-1)});
    ASSERT_GE(packed, 0);
    // Confirms the ratio the test needs: 3 MiB must have shrunk to under a hundredth, about 31 KB.
    ASSERT_LT(GetIBuffer(packed)->m_UsedSize, kSize / 100);
    struct Case {
        int64_t limit;
        bool whole;
    };
    // The limit is inclusive. An output of exactly kSize bytes is given whole, one byte less of
    // allowance refuses it altogether, and no shortened result is handed out.
    for (const Case& c : {Case{kSize, true}, Case{kSize - 1, false}, Case{int64_t(1) << 30, true}}) {
        SCOPED_TRACE(c.limit);
        Buffer_SetDecompressLimit(c.limit);
        const int back = Slot(F_BUFFER_Decompress, {B(packed)});
        // Restored before the checks, because a failed ASSERT leaves the function and would carry
        // the small limit into later tests.
        Buffer_SetDecompressLimit(int64_t(1) << 30);
        if (!c.whole) {
            EXPECT_EQ(back, -1);
            continue;
        }
        ASSERT_GE(back, 0);
        EXPECT_EQ(GetIBuffer(back)->m_UsedSize, kSize);
        EXPECT_EQ(Bytes(back), text);
    }
}

// A 3 x 2 surface of rgba8 pixels numbered 0 to 23, and one without depth.
uint8_t g_pixels[24];
// Lets a test tell a refused write from one that happened to store the same pixels.
bool g_setCalled = false;
// Surface hooks backed by the pixel array, with 4 as the one surface that exists. Three pixels of
// 4 bytes make a row of 12 bytes, and two rows make the 24 bytes copied either way. The depth
// format of -1 stands for no depth.
BufferSurfaceHooks FakeSurface() {
    BufferSurfaceHooks h;
    h.exists = [](int s) { return s == 4; };
    h.width = [](int) { return 3; };
    h.height = [](int) { return 2; };
    h.colourFormat = [](int) { return 6; };
    h.depthFormat = [](int) { return -1; };
    h.grabRect = [](int) {
        // The pixels are handed out as a fresh malloc block that is not freed here; it passes to
        // whoever grabbed the surface.
        auto* p = static_cast<uint8_t*>(std::malloc(24));
        std::memcpy(p, g_pixels, 24);
        return p;
    };
    h.setRect = [](int, const uint8_t* data) {
        std::memcpy(g_pixels, data, 24);
        g_setCalled = true;
        return true;
    };
    return h;
}

TEST_F(BufferBuiltins, SurfacePixelsGoIntoBuffersRowByRowAndBack) {
    for (int i = 0; i < 24; ++i) g_pixels[i] = uint8_t(i);
    Buffer_SetSurfaceHooks(FakeSurface());
    const int grow = Make(0, eBuffer_Format_Grow);
    // The grow buffer starts with size 0 and has to become 24 bytes to take both rows.
    Run(F_BUFFER_GetSurface, {B(grow), Num(4), Num(0)});
    EXPECT_EQ(GetIBuffer(grow)->m_UsedSize, 24);
    EXPECT_EQ(std::memcmp(GetIBuffer(grow)->m_pData, g_pixels, 24), 0);
    // A fixed buffer takes the rows that fit.
    const int fixed = Make(20, eBuffer_Format_Fixed);
    Run(F_BUFFER_GetSurface, {B(fixed), Num(4), Num(0)});
    // One row of 12 bytes fits into 20 and a second would need 24. Rows are copied whole, so 8
    // bytes stay unused.
    EXPECT_EQ(GetIBuffer(fixed)->m_UsedSize, 12);
    // Too small for the surface: nothing is set.
    g_setCalled = false;
    // The way back needs all 24 bytes. With 20 the surface is left alone instead of being set in
    // part.
    Run(F_BUFFER_SetSurface, {B(fixed), Num(4), Num(0)});
    EXPECT_FALSE(g_setCalled);
    // Changes one pixel byte in the buffer, so the write back can be seen in the surface itself.
    GetIBuffer(grow)->m_pData[0] = 99;
    Run(F_BUFFER_SetSurface, {B(grow), Num(4), Num(0)});
    EXPECT_TRUE(g_setCalled);
    EXPECT_EQ(g_pixels[0], 99);
    EXPECT_EQ(Number(F_BUFFER_GetSurfaceDepth, {B(grow), Num(4), Num(0)}), 0);
    EXPECT_EQ(ErrorOf(F_BUFFER_GetSurface, {B(grow), Num(5), Num(0)}),
              "Unknown Function argument 2 invalid reference to (surface) - requested 5");
}

// One pass of the asynchronous event walk, recording the Save-Load maps.
void Pass() {
    for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext)
        if (r->m_pProcess == AsyncSaveLoadCreateUpdateMap) r->m_pProcess = RecordMap;
    HandleAsyncEvents();
}

TEST_F(BufferBuiltins, AnAsynchronousSaveWritesTheBytesAsTheyWereAtTheCall) {
    const int b = Make(16, eBuffer_Format_Fixed, "hello");
    const int id = int(Number(F_BUFFER_Save_Async, {B(b), Str("a.dat"), Num(0), Num(-1)}));
    EXPECT_GE(id, 0);
    // Changes the buffer after the call but before the pass. The file must still say hello, so the
    // save has to work on its own copy of the bytes.
    GetIBuffer(b)->m_pData[0] = 'j';
    // Nothing is on disk until the pass runs. The folder default is where files go when no group
    // is open.
    EXPECT_FALSE(std::filesystem::exists(Save() + "default/a.dat"));
    Pass();
    EXPECT_EQ(Get(Save() + "default/a.dat"), "hello");
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0]["id"], id);
    EXPECT_EQ(g_delivered[0]["status"], 1);
    EXPECT_EQ(g_delivered[0]["error"], 0);
    // The map holds exactly id, status and error; an additional key would raise this count.
    EXPECT_EQ(g_delivered[0]["size"], 3);
    EXPECT_EQ(g_delivered[0]["event"], 72);
    EXPECT_EQ(g_pHttpHead, nullptr);
}

TEST_F(BufferBuiltins, AGroupOfSavesLandsInItsFolderWithOneEvent) {
    const int a = Make(4, eBuffer_Format_Fixed, "AA");
    const int b = Make(4, eBuffer_Format_Fixed, "BBB");
    Run(F_BUFFER_Async_Group_Begin, {Str("slot1")});
    // The refused second group leaves the first one open: the saves below still land in slot1.
    EXPECT_EQ(ErrorOf(F_BUFFER_Async_Group_Begin, {Str("slot2")}), "only one buffer group at a time");
    // Inside a group a save answers -1, since it has no event of its own. The id to wait for comes
    // from ending the group.
    EXPECT_EQ(Number(F_BUFFER_Save_Async, {B(a), Str("one.dat"), Num(0), Num(-1)}), -1);
    EXPECT_EQ(Number(F_BUFFER_Save_Async, {B(b), Str("two.dat"), Num(0), Num(-1)}), -1);
    // The refused load is not added to the group, which goes on to write both of its files.
    EXPECT_EQ(ErrorOf(F_BUFFER_Load_Async, {B(a), Str("x.dat"), Num(0), Num(-1)}),
              "mixing async save and loads in the same group");
    const int id = int(Number(F_BUFFER_Async_Group_End, {}));
    EXPECT_GE(id, 0);
    EXPECT_FALSE(IsInBufferGroupOperation());
    Pass();
    EXPECT_EQ(Get(Save() + "slot1/one.dat"), "AA");
    EXPECT_EQ(Get(Save() + "slot1/two.dat"), "BBB");
    // Two files were written, but the group reports once, under the id that ending it returned.
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0]["id"], id);
    EXPECT_EQ(ErrorOf(F_BUFFER_Async_Group_End, {}), "no matching buffer_group_begin");
    EXPECT_EQ(ErrorOf(F_BUFFER_Async_Group_Begin, {Str("a/b")}),
              "Group name should not contain whitespace or slash characters.");
    Run(F_BUFFER_Async_Group_Begin, {Str("empty")});
    // A group without any saves or loads has nothing to wait for, so ending it is an error instead
    // of an id.
    EXPECT_EQ(ErrorOf(F_BUFFER_Async_Group_End, {}), "no content in group to save");
}

TEST_F(BufferBuiltins, APendingLoadKeepsItsBufferUntilTheEvent) {
    Put(Save() + "default/in.dat", "xyz");
    const int b = Make(0, eBuffer_Format_Grow);
    // The request counts one reference on the buffer, which is what keeps the script from deleting
    // it before the data has arrived.
    const int id = int(Number(F_BUFFER_Load_Async, {B(b), Str("in.dat"), Num(10), Num(-1)}));
    EXPECT_EQ(ErrorOf(F_BUFFER_Delete, {B(b)}), "Cannot delete buffer, it's in use by 1 others");
    EXPECT_NE(GetIBuffer(b), nullptr);
    // The table lock was released although the built-in raised.
    std::thread other([] { EXPECT_GE(AllocBuffer(), 0); });
    // If the failed delete had kept the lock, the other thread could not get its slot and this
    // join would never return.
    other.join();
    Pass();
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0]["id"], id);
    EXPECT_EQ(g_delivered[0]["status"], 1);
    // Placed at offset 10 of a grow buffer of size 0.
    EXPECT_EQ(GetIBuffer(b)->m_Size, 13u);
    // The first 10 bytes lie before the load offset, so they are skipped and the 3 loaded bytes
    // are compared.
    EXPECT_EQ(Bytes(b).substr(10), "xyz");
    EXPECT_EQ(ErrorOf(F_BUFFER_Delete, {B(b)}), "");
    EXPECT_EQ(GetIBuffer(b), nullptr);

    // A file that exists nowhere fails the request and leaves the buffer alone.
    const int c = Make(2, eBuffer_Format_Fixed, "ok");
    Run(F_BUFFER_Load_Async, {B(c), Str("nowhere.dat"), Num(0), Num(-1)});
    Pass();
    // The list still holds the first delivery, so the failed load is the second entry, at index 1.
    ASSERT_EQ(g_delivered.size(), 2u);
    EXPECT_EQ(g_delivered[1]["status"], 0);
    EXPECT_EQ(Bytes(c), "ok");
    // A failed load gives its reference back as well, otherwise the buffer could never be deleted.
    EXPECT_EQ(GetIBuffer(c)->m_RefCount, 0);
}

TEST_F(BufferBuiltins, AGroupLoadMixingBundleAndSaveAreaIsRefused) {
    Put(Bundle() + "b.dat", "bundle");
    Put(Save() + "g/s.dat", "saved");
    const int b = Make(0, eBuffer_Format_Grow);
    Run(F_BUFFER_Async_Group_Begin, {Str("g")});
    // The group name is the folder, so this is found as g/s.dat in the save area, while b.dat
    // exists in the bundle alone.
    Run(F_BUFFER_Load_Async, {B(b), Str("s.dat"), Num(0), Num(-1)});
    Run(F_BUFFER_Load_Async, {B(b), Str("b.dat"), Num(0), Num(-1)});
    std::string error;
    // Both loads were accepted when they were called. The mix is noticed when the group ends,
    // which raises the error and closes the group.
    RValue r = Run(F_BUFFER_Async_Group_End, {}, &error);
    FREE_RValue(&r);
    EXPECT_EQ(error, "Do not mix buffer loads from bundle and savedata in one group.");
    EXPECT_FALSE(IsInBufferGroupOperation());
    // The refused loads hold the buffer no longer.
    EXPECT_EQ(GetIBuffer(b)->m_RefCount, 0);
    // A single load from the bundle works.
    Run(F_BUFFER_Load_Async, {B(b), Str("b.dat"), Num(0), Num(-1)});
    Pass();
    EXPECT_EQ(Bytes(b), "bundle");
}

TEST_F(BufferBuiltins, GroupOptionsAnswerAsTheirTableSays) {
    // The answer is not a sign of success: subtitle gives 1, while accountindex gives 0 although
    // its value is stored. An unknown option gives 0 too and differs by its console line.
    EXPECT_EQ(Number(F_BUFFER_Async_Group_Option, {Str("subtitle"), Str("Backup")}), 1);
    EXPECT_STREQ(g_SaveSubTitle, "Backup");
    EXPECT_EQ(Number(F_BUFFER_Async_Group_Option, {Str("accountindex"), Num(3)}), 0);
    EXPECT_EQ(g_AccountId, 3);
    EXPECT_EQ(Number(F_BUFFER_Async_Group_Option, {Str("nonsense"), Num(3)}), 0);
    EXPECT_NE(Output().find("unknown option nonsense passed to F_BUFFER_Async_Group_Option\n"), std::string::npos);
}

}  // namespace
