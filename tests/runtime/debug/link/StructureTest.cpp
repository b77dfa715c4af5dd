// The game structure the debugger asks for: objects with their events and
// scripts with their code addresses, with the run layer's host installed.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/code/VMBuffer.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/debug/link/DbgLinkHost.h"
#include "runtime/debug/link/DbgPackets.h"
#include "runtime/debug/link/DbgServer.h"
#include "runtime/run/startup/DebuggerLinkHost.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "tests/runtime/debug/link/LinkTestSupport.h"

namespace {
namespace StructureTestLocal {

constexpr uint32_t kObjects = 0x4F424A5F;
constexpr uint32_t kScripts = 0x53435254;
constexpr uint32_t kTimelines = 0x544D4C4E;

CCode* Block(int index, const char* name, int entry = 0) {
    auto* block = new CCode(0x7FFFFFFF, false);
    block->m_index = index;
    // The buffer owns its bytes and gives them back to the memory manager.
    auto* memory = static_cast<uint8_t*>(MemoryManager::Alloc(16, __FILE__, __LINE__, true));
    block->m_pVM = new VMBuffer(16, memory, true);
    block->m_pName = name;
    block->m_compiledScript = entry;
    return block;
}

class GameStructure : public testing::Test {
protected:
    void SetUp() override {
        DbgLink_Reset();
        DebuggerLink_Link();
        Object_Init();
        Script_Free();
        Script_Init();
    }
    void TearDown() override {
        Object_Init();
        Script_Free();
        for (CCode* c : m_blocks) delete c;
        DbgLink_Reset();
        DebuggerLink_Link();
    }
    // The structure reply positioned just behind the section's tag.
    ReplyReader Section(uint32_t tag) {
        RecordingSocket socket;
        const Bytes request = Request(2).Done();
        ProcessDebugPacket(&socket, request.data(), int(request.size()));
        EXPECT_EQ(socket.replies.size(), 1u);
        const Bytes& reply = socket.replies.at(0);
        for (size_t at = 24; at + 4 <= reply.size(); ++at) {
            uint32_t word;
            std::memcpy(&word, reply.data() + at, 4);
            if (word == tag) {
                ReplyReader r(reply);
                r.Skip(at + 4);
                return r;
            }
        }
        ADD_FAILURE() << "no section " << std::hex << tag;
        return ReplyReader(Bytes{});
    }
    std::vector<CCode*> m_blocks;
};

TEST_F(GameStructure, AnObjectListsOnlyEventsWithCodeByType) {
    auto* quiet = new CObjectKT(5, "obj_quiet");
    Object_Add(quiet);
    ReplyReader r = Section(kObjects);
    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 5u);
    r.Skip(4);               // flags
    EXPECT_EQ(r.S32(), -1);  // sprite
    EXPECT_EQ(r.S32(), -1);  // mask
    EXPECT_EQ(r.S32(), 0);   // depth
    EXPECT_EQ(r.S32(), -1);  // parent
    EXPECT_EQ(r.Str(), "obj_quiet");
    for (int type = 0; type < 15; ++type) EXPECT_EQ(r.U32(), 0u) << type;
    EXPECT_EQ(r.U32(), 0x53435254u);  // the scripts follow

    CCode* step = m_blocks.emplace_back(Block(42, "ktl_Object_obj_quiet_Step_0"));
    auto* withCode = new CEvent(5);
    withCode->m_pCode = step;
    quiet->AddEvent(3, 0, withCode);
    quiet->AddEvent(3, 1, new CEvent(5));  // no code: not listed
    ReplyReader again = Section(kObjects);
    again.Skip(4 + 24);
    again.Str();
    for (int type = 0; type < 3; ++type) EXPECT_EQ(again.U32(), 0u);
    ASSERT_EQ(again.U32(), 1u);
    EXPECT_EQ(again.U32(), 0u);   // event number
    EXPECT_EQ(again.U32(), 42u);  // code index
    EXPECT_EQ(again.U64(), reinterpret_cast<uintptr_t>(step->m_pVM->m_pBuffer));
    EXPECT_EQ(again.Str(), "ktl_Object_obj_quiet_Step_0");
}

TEST_F(GameStructure, ScriptsSendTheirCodeAndEntryAddresses) {
    Script_Table_Reset(3);
    auto* noCode = new CScript;
    noCode->m_pName = "scr_nocode";
    noCode->m_codeIndex = -1;
    Script_Table_Set(1, noCode);
    auto* real = new CScript;
    real->m_pName = "scr_real";
    real->m_pCode = Block(7, "ktl_Script_scr_real", 8);  // the script owns it
    real->m_codeIndex = 7;
    Script_Table_Set(2, real);
    ReplyReader r = Section(kScripts);
    ASSERT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.Str(), "<unused>");
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.Str(), "scr_nocode");
    EXPECT_EQ(r.U32(), 7u);
    const uint64_t address = reinterpret_cast<uintptr_t>(real->m_pCode->m_pVM->m_pBuffer);
    EXPECT_EQ(r.U64(), address);
    EXPECT_EQ(r.U64(), address + 8);
    EXPECT_EQ(r.Str(), "scr_real");
}

TEST_F(GameStructure, TimeLinesSendTheirMomentsAndEmptySlotsAsUnused) {
    TimeLine_Init();
    const int gone = TimeLine_Add();
    const int kept = TimeLine_Add();
    TimeLine_Data(kept)->AddMoment(4);
    TimeLine_Delete(gone);
    ReplyReader r = Section(kTimelines);
    ASSERT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.Str(), "Unused");
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.Str(), TimeLine_Name(kept));
    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 4u);           // step
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // a moment without code
    EXPECT_EQ(r.U64(), 0u);
    EXPECT_EQ(r.Left(), 0u);
    TimeLine_Init();
}

TEST_F(GameStructure, AnInstanceRecordHoldsItsBuiltInsInOrder) {
    auto* inst = new CInstance(100001, -1);
    inst->i_x = 3;
    inst->i_y = 4;
    inst->i_timer[11] = 7;
    inst->i_depth = -20;
    inst->m_InstFlags |= INSTANCE_VISIBLE;
    RecordingSocket socket;
    const Bytes request = Request(7).U32(3).U32(100001).U32(999999).S32(-1).Done();
    ProcessDebugPacket(&socket, request.data(), int(request.size()));
    ASSERT_EQ(socket.replies.size(), 1u);
    ReplyReader r(socket.replies[0]);
    r.Skip(12);
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U32(), 100001u);
    ASSERT_EQ(r.U32(), 1u);
    const size_t start = r.Pos();
    EXPECT_EQ(r.U32(), 100001u);
    r.Skip(4);  // object index
    EXPECT_EQ(r.F32(), 3.0f);
    EXPECT_EQ(r.F32(), 4.0f);
    r.Skip(4 * 9 + 4 + 8 + 4 + 4 + 4 + 12 + 4 * 11);
    EXPECT_EQ(r.U32(), 7u);           // alarm 11
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // no path
    r.Skip(8 + 4);
    EXPECT_EQ(r.F32(), 1.0f);  // path scale without a path
    r.Skip(8 + 8 + 4);
    EXPECT_EQ(r.F32(), -20.0f);  // depth
    EXPECT_EQ(r.U32(), 1u);      // visible
    r.Skip(4 + 4 + 16 + 16);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(r.U32(), 0u) << "physics word " << i;
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // no time line
    r.Skip(4 + 8 + 4);
    EXPECT_EQ(r.U32(), uint32_t(KIND_REF));  // layer
    r.Skip(8);
    EXPECT_EQ(r.U32(), uint32_t(KIND_UNDEFINED));  // no sequence
    r.Skip(8);
    EXPECT_EQ(r.Pos() - start, 340u);
    const uint32_t variables = r.U32();
    for (uint32_t i = 0; i < variables; ++i) {
        if (r.S32() == -1) r.Str();
        const uint32_t kind = r.U32();
        r.Skip(kind == KIND_NUMBER ? 8 : 0);
    }
    // The unknown id and the negative one are absent.
    EXPECT_EQ(r.U32(), 999999u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.Left(), 0u);
    delete inst;
}

}  // namespace StructureTestLocal
}  // namespace
