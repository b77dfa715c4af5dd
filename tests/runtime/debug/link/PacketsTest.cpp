// The debugger's packets through the dispatcher, with a connection that
// records the replies: ping flags, batches, unknown commands, pause and
// update, buffer pages, textures, container pages, values, the call-stack
// built-in, and what a hostile debugger sends.
#include <gtest/gtest.h>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsPriority.h"
#include "runtime/data/containers/DsQueue.h"
#include "runtime/data/containers/DsStack.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/debug/Profiler.h"
#include "runtime/debug/link/DbgBreakpoints.h"
#include "runtime/debug/link/DbgLinkHost.h"
#include "runtime/debug/link/DbgPackets.h"
#include "runtime/debug/link/DbgQueries.h"
#include "runtime/debug/link/DbgServer.h"
#include "runtime/debug/link/DbgWire.h"
#include "tests/runtime/debug/link/LinkTestSupport.h"

namespace {

// The dispatcher works on state shared by the whole process, so the link and the breakpoints are
// reset on both sides of a test; otherwise a pause or a host set by one test could reach the next.
class DebuggerPackets : public testing::Test {
protected:
    void SetUp() override {
        DbgLink_Reset();
        DbgBreakpoints_Reset();
        DbgPackets_SetServices(DbgPacketServices{});
    }
    void TearDown() override {
        DbgLink_Reset();
        DbgBreakpoints_Reset();
        // A ping's flags can switch the profiler on, and that must not outlive the test.
        g_Profiler.Enable(false);
    }
    // The one reply of a packet (empty when none was sent).
    Bytes Answer(const Bytes& packet) {
        RecordingSocket socket;
        ProcessDebugPacket(&socket, packet.data(), int(packet.size()));
        // No reply is a valid outcome here, because the tests of dropped and unknown commands
        // expect an empty result.
        EXPECT_LE(socket.replies.size(), 1u);
        return socket.replies.empty() ? Bytes{} : socket.replies[0];
    }
    // The reply's data behind magic, size and command, checking those.
    Bytes Data(const Bytes& reply, uint32_t command) {
        EXPECT_GE(reply.size(), 12u);
        // EXPECT_GE records a failure but carries on, so this return keeps begin() + 12 from
        // passing the end of a short reply.
        if (reply.size() < 12) return {};
        ReplyReader r(reply);
        EXPECT_EQ(r.U32(), 0xBE11C0DEu);
        // The size word counts the whole reply, its 12-byte header included.
        EXPECT_EQ(r.U32(), reply.size());
        EXPECT_EQ(r.U32(), command);
        return Bytes(reply.begin() + 12, reply.end());
    }
};

TEST_F(DebuggerPackets, PingFlagsSwitchProfilingAndFreeRunningFrames) {
    // A ping carries a number to echo and then the flags. Flags 3 turn the profiler on and the
    // room speed sync off; the ping with flags 0 below undoes both, so each ping sets the full
    // state and leaves nothing over from the one before.
    Data(Answer(Request(1).U32(5).S32(3).Done()), 1);
    EXPECT_TRUE(g_Profiler.Enabled());
    EXPECT_FALSE(DbgLink_RoomSpeedSync());
    const Bytes data = Data(Answer(Request(1).U32(77).S32(0).Done()), 1);
    EXPECT_FALSE(g_Profiler.Enabled());
    EXPECT_TRUE(DbgLink_RoomSpeedSync());
    ReplyReader r(data);
    EXPECT_EQ(r.U32(), 0u);   // running
    EXPECT_EQ(r.U32(), 77u);  // the echo
}

TEST_F(DebuggerPackets, PingHandsOverAndEmptiesTheFrameHistory) {
    DbgLink_InstallServer(new StepServer(nullptr));
    // Each tick adds one entry to the frame history, which gives the count of 2 expected below.
    TickDebugger();
    TickDebugger();
    ReplyReader r(Data(Answer(Request(1).U32(0).S32(0).Done()), 1));
    // The running state and the echo come before the history count.
    r.Skip(8);
    EXPECT_EQ(r.U32(), 2u);
    int left = -1;
    // Asking again after the ping shows that the entries were handed over and not just copied.
    DbgLink_FrameHistory(&left);
    EXPECT_EQ(left, 0);
}

TEST_F(DebuggerPackets, ABatchAnswersEachCommandInOrder) {
    // Inside a batch a command is its number and its arguments, without a header of its own: after
    // the count of 2 comes command 1 with echo 9 and flags 0, then command 11 with flags 0.
    const Bytes batch = Data(Answer(Request(19).S32(2).S32(1).U32(9).S32(0).S32(11).S32(0).Done()), 19);
    // The same records one by one, in the same state (only heap figures may move).
    const Bytes ping = Data(Answer(Request(1).U32(9).S32(0).Done()), 1);
    const Bytes update = Data(Answer(Request(11).S32(0).Done()), 11);
    // The batch's data is its count, then for each record the command number and the same data
    // that the command sends when it stands alone.
    ASSERT_EQ(batch.size(), 4 + 4 + ping.size() + 4 + update.size());
    ReplyReader r(batch);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 0u);  // running
    EXPECT_EQ(r.U32(), 9u);  // the echo
    // Two words of the ping's data, 8 bytes, have been read already.
    r.Skip(ping.size() - 8);
    EXPECT_EQ(r.U32(), 11u);
    // The update is the last record, so it can be compared byte for byte from the end.
    EXPECT_EQ(Bytes(batch.end() - update.size(), batch.end()), update);
}

TEST_F(DebuggerPackets, CommandTwentyTwoIsAnsweredOnlyInsideABatch) {
    ConsoleCapture console;
    EXPECT_TRUE(Answer(Request(22).U32(0).Done()).empty());
    EXPECT_TRUE(console.Has("ProcessDebugPacket called with unknown command 22\n"));
    // The same command works as a batch record: its leading word and its 64-bit value come back
    // before the answer itself.
    ReplyReader r(Data(Answer(Request(19).S32(1).S32(22).U32(1).U64(0x1234).Done()), 19));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 22u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U64(), 0x1234u);
    EXPECT_EQ(r.U32(), 0u);  // no node
}

TEST_F(DebuggerPackets, UnknownCommandsAreLoggedAndUnanswered) {
    for (uint32_t command : {0u, 5u, 23u, 1000u}) {
        // A new capture for each command keeps a line logged for an earlier one from satisfying
        // the check.
        ConsoleCapture console;
        EXPECT_TRUE(Answer(Request(command).Done()).empty()) << command;
        EXPECT_TRUE(console.Has("ProcessDebugPacket called with unknown command " + std::to_string(command) + "\n"));
    }
}

TEST_F(DebuggerPackets, PauseThenUpdateSendsTheFullState) {
    // Pause and resume, commands 3 and 4, send no reply; their effect shows in the flag and in the
    // layout of the next update.
    EXPECT_TRUE(Answer(Request(3).Done()).empty());
    EXPECT_TRUE(DbgLink_Paused());
    // While paused, the heap figures and the position in code stand between the state word and the
    // rest. A running update leaves them out, so the reader must look at the first word before it
    // can place the others.
    ReplyReader paused(Data(Answer(Request(11).S32(0).Done()), 11));
    EXPECT_EQ(paused.U32(), 1u);
    paused.Skip(4 + 8);              // heap figures
    EXPECT_EQ(paused.U64(), ~0ull);  // not stopped in code
    EXPECT_TRUE(Answer(Request(4).Done()).empty());
    EXPECT_FALSE(DbgLink_Paused());
    ReplyReader running(Data(Answer(Request(11).S32(0).Done()), 11));
    EXPECT_EQ(running.U32(), 0u);
    EXPECT_EQ(running.U32(), 0u);               // no globals asked for: no heap, no frame before them
    for (int i = 0; i < 6; ++i) running.U32();  // container counts
    EXPECT_EQ(running.U32(), 0u);               // no instance ids asked for
    EXPECT_EQ(running.Left(), 0u);
}

TEST_F(DebuggerPackets, ABufferPageIsCutAtTheBuffersEnd) {
    const int index = CreateBuffer(3000, eBuffer_Format_Fixed, 1);
    ASSERT_GE(index, 0);
    // Each byte holds its own offset modulo 256, so a byte read back shows where it came from:
    // offset 2048 gives 0 and offset 2999 gives 183.
    for (int i = 0; i < 3000; ++i) GetIBuffer(index)->Data()[i] = uint8_t(i);
    ReplyReader r(Data(Answer(Request(16).S32(2).S32(index).U32(7).S32(9999).U32(0).Done()), 16));
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), uint32_t(index));
    EXPECT_EQ(r.U32(), 3000u);
    r.Skip(12);  // kind, alignment, position
    // The page's start and its length, 2048 + 952 = 3000, end exactly at the buffer's last byte.
    EXPECT_EQ(r.U32(), 2048u);
    EXPECT_EQ(r.U32(), 952u);
    EXPECT_EQ(r.U8(), uint8_t(2048));
    // One byte before and one byte after these 950 make up the 952 of the page.
    r.Skip(950);
    EXPECT_EQ(r.U8(), uint8_t(2999));
    // The second request names no buffer.
    EXPECT_EQ(r.U32(), 9999u);
    // A missing buffer is answered with the index asked for and one word of all ones, with no
    // kind, size or data behind it.
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.Left(), 0u);
    FreeIBuffer(index);
}

TEST_F(DebuggerPackets, AnImageThatCannotBeReadIsMinusOne) {
    ReplyReader r(Data(Answer(Request(18).S32(1).U32(12345).U32(0).Done()), 18));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.S32(), -1);
    EXPECT_EQ(r.Left(), 0u);
}

TEST_F(DebuggerPackets, TheSelectedInstanceIsNone) {
    const Bytes reply = Answer(Request(15).Done());
    // The 12-byte header and a single word.
    ASSERT_EQ(reply.size(), 16u);
    ReplyReader r(reply);
    r.Skip(4);
    EXPECT_EQ(r.U32(), 16u);
    EXPECT_EQ(r.U32(), 15u);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
}

TEST_F(DebuggerPackets, AnEmptyGameSendsEverySectionWithAZeroCount) {
    // Each section opens with a tag word of its own and the order is fixed. Walking the reply
    // field by field therefore also checks the lengths: a section read too short or too long makes
    // the next tag fail.
    ReplyReader r(Data(Answer(Request(2).Done()), 2));
    EXPECT_EQ(r.U32(), 0x5645525Fu);
    EXPECT_EQ(r.U32(), 22u);
    r.Skip(4);  // platform
    EXPECT_EQ(r.U32(), 0x434F4445u);
    // This count is not compared with a fixed number, and neither are those of the functions and
    // names below; their entries are walked just to reach the next tag.
    const uint32_t blocks = r.U32();
    for (uint32_t i = 0; i < blocks; ++i) {
        r.Skip(4);
        r.Str();
    }
    EXPECT_EQ(r.U32(), 0x4F424A5Fu);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0x53435254u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0x46554E43u);
    const uint32_t functions = r.U32();
    for (uint32_t i = 0; i < functions; ++i) r.Str();
    const uint32_t names = r.U32();
    for (uint32_t i = 0; i < names; ++i) {
        r.Skip(4);
        r.Str();
    }
    EXPECT_EQ(r.U32(), 0x43434F44u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0x55494343u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0x544D4C4Eu);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.Left(), 0u);
}

TEST_F(DebuggerPackets, TheUILayerSectionStartsAfterTheRoomsInstanceNames) {
    // A static variable lets the lambda below store into it without a capture.
    static int s_firstName = -1;
    DbgLinkHost host;
    host.writeCreationCode = [](DbgWriter& out) {
        out.U32(0);
        // The number returned here must arrive as `first` in the other hook, so that the UI
        // layer's numbering continues where the rooms' names stop.
        return 3;
    };
    host.writeUILayerCode = [](DbgWriter& out, int first) {
        s_firstName = first;
        out.U32(0);
    };
    DbgLink_SetHost(host);
    Answer(Request(2).Done());
    EXPECT_EQ(s_firstName, 3);
}

// ---- container pages and values --------------------------------------------------------------------

class ContainerPages : public DebuggerPackets {
protected:
    // The container tables outlive the test, so what it made is removed here. Where an object is
    // deleted directly, its slot is cleared right after, so the table never keeps a pointer to
    // freed memory.
    void TearDown() override {
        for (int i : m_lists) DestroyDsList(i);
        for (int i : m_grids) {
            delete thegrids.Get(i);
            thegrids.Set(i, nullptr);
        }
        for (int i : m_stacks) {
            delete thestacks.Get(i);
            thestacks.Set(i, nullptr);
        }
        for (int i : m_queues) {
            delete thequeues.Get(i);
            thequeues.Set(i, nullptr);
        }
        for (int i : m_prios) {
            delete theprio.Get(i);
            theprio.Set(i, nullptr);
        }
        for (int i : m_maps) {
            delete themaps.Get(i);
            themaps.Set(i, nullptr);
        }
        DebuggerPackets::TearDown();
    }
    int List(int items) {
        const int index = CreateDsList();
        for (int i = 0; i < items; ++i) {
            RValue v;
            // Item i has the value i, so a value read from a page also tells its position.
            v.val = i;
            v.flags = 0;
            v.kind = KIND_NUMBER;
            GetDsList(index)->Add(&v);
        }
        m_lists.push_back(index);
        return index;
    }
    int Grid(int w, int h) {
        const int index = thegrids.Allocate();
        // Allocate gives an index in the table; the grid itself has to be put there before the
        // index is of use to a request.
        thegrids.Set(index, new CDS_Grid(w, h));
        m_grids.push_back(index);
        return index;
    }
    // u32 size (or width, height) and count of a page.
    std::vector<uint32_t> Page(uint32_t kind, int index, int start, size_t words) {
        ReplyReader r(Data(Answer(Request(13).U32(1).U32(kind).S32(index).S32(start).Done()), 13));
        // These 16 bytes are the reply's item count and the 12 bytes that precede each item's
        // sizes. A caller asks for two words for a list, three for a grid, and one where the
        // container is missing.
        r.Skip(16);
        std::vector<uint32_t> out;
        for (size_t i = 0; i < words; ++i) out.push_back(r.U32());
        return out;
    }
    static RValue Num(double d) {
        RValue v{};
        v.val = d;
        v.kind = KIND_NUMBER;
        return v;
    }
    // Containers holding 0, 1, ... n-1 in the order they were added.
    int Stack(int n) {
        const int index = thestacks.Allocate();
        thestacks.Set(index, new CDS_Stack);
        for (int i = 0; i < n; ++i) {
            const RValue v = Num(i);
            thestacks.Get(index)->Push(&v);
        }
        m_stacks.push_back(index);
        return index;
    }
    int Queue(int n) {
        const int index = thequeues.Allocate();
        thequeues.Set(index, new CDS_Queue);
        for (int i = 0; i < n; ++i) {
            const RValue v = Num(i);
            thequeues.Get(index)->Enqueue(&v);
        }
        m_queues.push_back(index);
        return index;
    }
    int Priority(int n) {
        const int index = theprio.Allocate();
        theprio.Set(index, new CDS_Priority);
        for (int i = 0; i < n; ++i) {
            // Values and priorities grow together, the priority ten times the value, so the lowest
            // priority belongs to the item added first.
            const RValue v = Num(i), p = Num(i * 10);
            theprio.Get(index)->Add(&v, &p);
        }
        m_prios.push_back(index);
        return index;
    }
    int Map(int n) {
        const int index = themaps.Allocate();
        themaps.Set(index, new CDS_Map);
        for (int i = 0; i < n; ++i) {
            // Values start at 100, so a key cannot be mistaken for a value.
            const RValue k = Num(i), v = Num(i + 100);
            themaps.Get(index)->Add(&k, &v);
        }
        m_maps.push_back(index);
        return index;
    }
    std::vector<int> m_lists, m_grids, m_stacks, m_queues, m_prios, m_maps;
};

TEST_F(ContainerPages, ListsSendAtMostFiftyItems) {
    const int big = List(120);
    // A start of -1 asks for the whole list, which is sent when it has few enough items: 7 come
    // complete, while 120 give the size and a count of 0. With a start given, the count is what is
    // left, at most 50: from 100 it is 20, and from 10 it is 50 out of 110.
    EXPECT_EQ(Page(eDbgList, big, -1, 2), (std::vector<uint32_t>{120, 0}));
    EXPECT_EQ(Page(eDbgList, big, 100, 2), (std::vector<uint32_t>{120, 20}));
    EXPECT_EQ(Page(eDbgList, big, 10, 2), (std::vector<uint32_t>{120, 50}));
    EXPECT_EQ(Page(eDbgList, List(7), -1, 2), (std::vector<uint32_t>{7, 7}));
    // A list that does not exist has all ones for its size and no count after it.
    EXPECT_EQ(Page(eDbgList, 9999, 0, 1), (std::vector<uint32_t>{0xFFFFFFFFu}));
    // Items start at the page's start.
    ReplyReader r(Data(Answer(Request(13).U32(1).U32(eDbgList).S32(big).S32(100).Done()), 13));
    // The 16 bytes before the sizes, then the size and the count.
    r.Skip(16 + 8);
    EXPECT_EQ(r.U32(), uint32_t(KIND_NUMBER));
    EXPECT_EQ(r.F64(), 100.0);
}

TEST_F(ContainerPages, GridsSendWholeOnlyUpTo400Cells) {
    // 30 x 20 is 600 cells, over the limit, so nothing follows the sizes; 20 x 20 is exactly 400
    // and still goes whole. The third word counts lines and not cells: 20 for the whole grid, and
    // 1 when a start is given.
    EXPECT_EQ(Page(eDbgGrid, Grid(30, 20), -1, 3), (std::vector<uint32_t>{30, 20, 0}));
    EXPECT_EQ(Page(eDbgGrid, Grid(20, 20), -1, 3), (std::vector<uint32_t>{20, 20, 20}));
    EXPECT_EQ(Page(eDbgGrid, Grid(30, 20), 4, 3), (std::vector<uint32_t>{30, 20, 1}));
}

TEST_F(ContainerPages, EachKindPagesFromItsOwnEnd) {
    // Stacks from the top, queues from the head; priority queues add the
    // priority, maps send key and value.
    ReplyReader r(Data(Answer(Request(13)
                                  .U32(4)
                                  .U32(eDbgStack)
                                  .S32(Stack(3))
                                  .S32(-1)
                                  .U32(eDbgQueue)
                                  .S32(Queue(3))
                                  .S32(1)
                                  .U32(eDbgPriority)
                                  .S32(Priority(1))
                                  .S32(-1)
                                  .U32(eDbgMap)
                                  .S32(Map(1))
                                  .S32(0)
                                  .Done()),
                       13));
    EXPECT_EQ(r.U32(), 4u);
    // Each of the four items is led by 12 bytes before its size and count.
    r.Skip(12);
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U32(), 3u);
    r.Skip(4);
    EXPECT_EQ(r.F64(), 2.0);  // the top
    // A number takes 12 bytes, its kind and a double, so this passes the stack's other two values;
    // the skip after it passes the lead of the queue's item.
    r.Skip(24);
    r.Skip(12);
    EXPECT_EQ(r.U32(), 3u);
    // Starting at 1 in a queue of three leaves two values.
    EXPECT_EQ(r.U32(), 2u);
    r.Skip(4);
    EXPECT_EQ(r.F64(), 1.0);  // head + 1
    r.Skip(12);
    r.Skip(12);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 1u);
    // This skips the value with its kind. The priority follows as a bare double without a kind
    // word, which is why it can be read straight away.
    r.Skip(12);
    EXPECT_EQ(r.F64(), 0.0);  // the priority
    r.Skip(12);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 1u);
    // Unlike a priority, both the key and the value of a map entry carry a kind word.
    r.Skip(4);
    EXPECT_EQ(r.F64(), 0.0);  // key
    r.Skip(4);
    EXPECT_EQ(r.F64(), 100.0);  // value
    EXPECT_EQ(r.Left(), 0u);
}

TEST_F(ContainerPages, PokesStoreInsideAndRefuseOutside) {
    const int list = List(3);
    auto poke = [&](uint32_t kind, int index, int pos, int row, double v) {
        // The word before the value tells its form: 0 is followed by a double, as here, and 1 by a
        // string with its length. Row matters to the grid cases below; the other kinds pass 0. The
        // reply is 1 when the value was stored and 0 when it was refused.
        ReplyReader r(Data(Answer(Request(17).U32(kind).S32(index).S32(pos).S32(row).U32(0).F64(v).Done()), 17));
        return r.U32();
    };
    EXPECT_EQ(poke(eDbgList, list, 2, 0, 9.5), 1u);
    EXPECT_EQ(GetDsList(list)->GetValue(2)->val, 9.5);
    // Three items have the positions 0 to 2, so the count itself is already outside.
    EXPECT_EQ(poke(eDbgList, list, 3, 0, 1), 0u);  // at the count
    EXPECT_EQ(poke(eDbgList, list, -1, 0, 1), 0u);
    const int grid = Grid(2, 2);
    EXPECT_EQ(poke(eDbgGrid, grid, 1, 1, 4), 1u);
    EXPECT_EQ(thegrids.Get(grid)->Get(1, 1)->val, 4.0);
    // Column 1 exists in a grid of 2 x 2 but row 2 does not; both coordinates are checked.
    EXPECT_EQ(poke(eDbgGrid, grid, 1, 2, 4), 0u);
    // The index names a live list, so the refusal comes from the unknown kind.
    EXPECT_EQ(poke(77, list, 0, 0, 1), 0u);
    const int stack = Stack(3);
    EXPECT_EQ(poke(eDbgStack, stack, 0, 0, 7), 1u);
    // Position 0 counts from the top, as in the pages, so the value lands in the last of the three
    // array slots.
    EXPECT_EQ(thestacks.Get(stack)->m_pItems[2].val, 7.0);  // the top
    const int queue = Queue(3);
    EXPECT_EQ(poke(eDbgQueue, queue, 3, 0, 7), 0u);  // at the count
    EXPECT_EQ(poke(eDbgQueue, queue, 0, 0, 7), 1u);
    const int map = Map(2);
    EXPECT_EQ(poke(eDbgMap, map, 1, 0, 5), 1u);
    EXPECT_EQ(themaps.Get(map)->ValueAt(1)->val, 5.0);
    EXPECT_EQ(poke(eDbgMap, map, 2, 0, 5), 0u);
}

TEST(DebuggerValues, EachKindWritesItsPayload) {
    struct Case {
        const char* what;
        RValue value;
        Bytes expected;
    };
    auto bytes = [](std::initializer_list<uint32_t> words) {
        Bytes b;
        // The words are copied as they lie in memory, so the expectation has the byte order of the
        // machine that runs the test.
        for (uint32_t w : words) b.insert(b.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 4);
        return b;
    };
    RValue text;
    SET_UNDEFINED(&text);
    ZVCreateString(&text, "hi");
    RValue undefined;
    SET_UNDEFINED(&undefined);
    RValue int32{};
    int32.v32 = -2;
    int32.kind = KIND_INT32;
    RValue number{};
    number.val = 1.5;
    number.kind = KIND_NUMBER;
    Bytes numberBytes = bytes({KIND_NUMBER});
    numberBytes.insert(numberBytes.end(), reinterpret_cast<uint8_t*>(&number.val),
                       reinterpret_cast<uint8_t*>(&number.val) + 8);
    // The length counts the closing zero: "hi" is sent as 3 and then three bytes.
    Bytes textBytes = bytes({KIND_STRING, 3});
    textBytes.insert(textBytes.end(), {'h', 'i', 0});
    const std::vector<Case> cases = {
        {"string", text, textBytes},
        {"undefined", undefined, bytes({KIND_UNDEFINED})},
        {"int32", int32, bytes({KIND_INT32, uint32_t(-2)})},
        {"number", number, numberBytes},
    };
    for (const Case& c : cases) {
        // A new buffer for each case starts the writer at 0, so its position afterwards is the
        // number of bytes written, and a missing or surplus byte fails the comparison.
        Buffer_Standard buffer(64, eBuffer_Format_Grow, 1);
        DbgWriter out(buffer);
        Debug_WriteValue(out, &c.value);
        EXPECT_EQ(Bytes(buffer.Data(), buffer.Data() + out.Position()), c.expected) << c.what;
    }
    FREE_RValue(&text);
}

TEST(DebuggerCallStack, KeepsTheInnermostEntriesAndEndsWithZero) {
    SZVStackTrace entries[5];
    const char* names[5] = {"a", "b", "c", "d", "e"};
    // The entries form a chain from the innermost, "a", outwards. Lines are stored from 0 and
    // shown from 1, so 20 becomes "c:21"; the -1 of "b" stands for no line, and its text is the
    // bare name.
    for (int i = 0; i < 5; ++i) entries[i] = {i < 4 ? &entries[i + 1] : nullptr, names[i], i == 1 ? -1 : i * 10};
    SZVStackTrace** savedWhere = g_ppZVStackTrace;
    SZVStackTrace* savedStart = SZVStackTrace::s_pStart;
    // Both pointers are global. They are replaced so that the built-in walks this chain, and
    // restored at the end because the entries live on this function's stack.
    g_ppZVStackTrace = nullptr;
    SZVStackTrace::s_pStart = &entries[0];
    struct Case {
        int depth;
        std::vector<std::string> texts;
    };
    // Depth 2 stops after "a" and "b", a negative depth gives no entries, and 9 is more than the
    // chain has, so all five come back.
    for (const Case& c : std::vector<Case>{{2, {"a:1", "b"}}, {-3, {}}, {9, {"a:1", "b", "c:21", "d:31", "e:41"}}}) {
        RValue result;
        SET_UNDEFINED(&result);
        RValue arg{};
        arg.val = c.depth;
        arg.kind = KIND_NUMBER;
        F_VMGetCallStack(result, nullptr, nullptr, 1, &arg);
        ASSERT_EQ(KIND_OF(&result), uint32_t(KIND_ARRAY));
        // The closing zero takes one more element, so even an empty result has length 1.
        ASSERT_EQ(result.pRefArray->m_length, int(c.texts.size()) + 1) << c.depth;
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_STREQ(RValueStringText(&result.pRefArray->m_items[i]), c.texts[i].c_str());
        const RValue& last = result.pRefArray->m_items[c.texts.size()];
        EXPECT_EQ(KIND_OF(&last), uint32_t(KIND_NUMBER));
        EXPECT_EQ(last.val, 0.0);
        FREE_RValue(&result);
    }
    g_ppZVStackTrace = savedWhere;
    SZVStackTrace::s_pStart = savedStart;
}

// ---- a hostile debugger ---------------------------------------------------------------------------

TEST_F(DebuggerPackets, HandlesOfNoLiveObjectAreAbsent) {
    ZVObjectBase* live = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    int local = 0;
    // Handles are object addresses sent as 64-bit numbers. These are an address that is readable
    // but holds no object, a made-up one, and null; all must be answered as absent.
    const uint64_t bogus[] = {reinterpret_cast<uintptr_t>(&local), 0xDEADBEEF0ull, 0};
    for (uint64_t handle : bogus) {
        ReplyReader s(Data(Answer(Request(8).U32(1).U64(handle).Done()), 8));
        // The reply's count and the echoed 64-bit handle.
        s.Skip(12);
        EXPECT_EQ(s.U32(), 0u) << std::hex << handle;
        ReplyReader a(Data(Answer(Request(12).U32(1).U64(handle).S32(0).Done()), 12));
        a.Skip(12);
        EXPECT_EQ(a.U32(), 0u) << std::hex << handle;
    }
    // A live struct without variables gives 1 and then 0, so the single 0 above means absent and
    // not empty.
    ReplyReader s(Data(Answer(Request(8).U32(1).U64(reinterpret_cast<uintptr_t>(live)).Done()), 8));
    s.Skip(12);
    EXPECT_EQ(s.U32(), 1u);
    EXPECT_EQ(s.U32(), 0u);  // no variables
}

TEST_F(DebuggerPackets, ARequestRunningPastItsPacketIsDropped) {
    struct Case {
        const char* what;
        Bytes packet;
    };
    // Done pads a packet to 44 bytes, which leaves 28 for arguments, so the counts have to exceed
    // the padding too. For the structs, 4 bytes of count leave room for three handles of 8 bytes,
    // and five are claimed. The ping uses the raw bytes instead, 16 of them, and so has no
    // arguments at all.
    const std::vector<Case> cases = {
        {"poke string longer than the packet",
         Request(17).U32(0).U32(0).U32(0).U32(0).U32(1).U32(1000).Put("ab", 2).Done()},
        {"instances count past the end", Request(7).U32(0x10000000).Done()},
        {"structs count past the end", Request(8).U32(5).U64(1).Done()},
        {"batch count past the end", Request(19).S32(100000).S32(1).Done()},
        {"negative batch count", Request(19).S32(-1).Done()},
        {"ping cut short", Request(1).bytes},
        {"buffers count past the end", Request(16).S32(5).S32(0).U32(0).Done()},
        {"watch count past the end", Request(10).U32(50).Done()},
    };
    for (const Case& c : cases) {
        Bytes packet = c.packet;
        // The ping's packet never went through Done and still has a size of 0. Writing the true
        // size everywhere leaves the arguments as the reason for the drop.
        const uint32_t size = uint32_t(packet.size());
        std::memcpy(packet.data() + 8, &size, 4);
        ConsoleCapture console;
        EXPECT_TRUE(Answer(packet).empty()) << c.what;
        uint32_t command = 0;
        // The command word lies at byte 12, behind magic, header length and size; the log line
        // must name it.
        std::memcpy(&command, packet.data() + 12, 4);
        EXPECT_TRUE(
            console.Has("ProcessDebugPacket: command " + std::to_string(command) + " runs past its packet; dropped\n"))
            << c.what;
    }
}

}  // namespace

// A built-in struct's property is listed with what its getter gives, not as
// the property object that holds the getter.
namespace {
ZVRValue& SevenGetter(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    result = ZVRValue(7.0);
    return result;
}
}  // namespace

TEST(DebuggerStructVariables, APropertyIsListedWithItsGettersValue) {
    ZVObjectBase* obj = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    // The slot is found by name, or made if the struct has none, and the property is then stored
    // there like a variable's value.
    const int slot = Code_Variable_FindAlloc_Slot_From_Name(obj, "ktl_debug_property");
    RValue_AssignProperty(obj->InternalGetZVVar(slot), obj, SevenGetter, nullptr);
    Buffer_Standard buffer(64, eBuffer_Format_Grow, 1);
    DbgWriter out(buffer);
    // The value comes from calling SevenGetter, so the entry is a plain number: kind and double,
    // with nothing behind them.
    Debug_WriteStructVariables(out, obj);
    ReplyReader r(Bytes(buffer.Data(), buffer.Data() + out.Position()));
    EXPECT_EQ(r.U32(), 1u);
    (void)r.Str();  // the member's name
    EXPECT_EQ(r.U32(), uint32_t(KIND_NUMBER));
    EXPECT_EQ(r.F64(), 7.0);
    EXPECT_EQ(r.Left(), 0u);
}
