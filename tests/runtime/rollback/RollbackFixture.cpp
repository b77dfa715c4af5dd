// Shared set-up of the rollback engine tests.
#include "tests/runtime/rollback/RollbackFixture.h"

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/core/values/Array.h"
#include "runtime/data/Buffer.h"
#include "runtime/rollback/InputDefinition.h"
#include "runtime/rollback/ManagedInstances.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/support/core/MadeValues.h"

namespace rollback_test {

// Builds the small world the rollback tests run in and makes the values and state blocks they pass
// around. SetUp loads the objects, puts a bare room in place and diverts console output to
// Capture, which appends each text to this list; TearDown puts the saved output function back. The
// list is static because Capture is a plain function with no test object to reach. SaveBlock and
// LoadBlock are a pair: the bytes and ids from one go into the other.
std::vector<std::string> RollbackTest::s_console;

namespace {

ConsoleOutputFunc g_savedOutput = nullptr;

void Capture(const char* text) { RollbackTest::s_console.emplace_back(text ? text : ""); }

}  // namespace

// All texts, the program name first, are in place before a pointer is taken: m_argv points into
// the strings, and a later insert could move them and leave it dangling. One parameter gives an
// argument count of 2.
LaunchParameters::LaunchParameters(std::vector<std::string> parameters) : m_texts(std::move(parameters)) {
    m_texts.insert(m_texts.begin(), "kestova");
    for (std::string& t : m_texts) m_argv.push_back(t.data());
    m_savedArgc = g_nArgC;
    m_savedArgv = g_pArgV;
    g_nArgC = int(m_argv.size());
    g_pArgV = m_argv.data();
}

LaunchParameters::~LaunchParameters() {
    g_nArgC = m_savedArgc;
    g_pArgV = m_savedArgv;
}

RValue Number(double v) { return madevalues::Number(v); }

RValue StructValue(ZVObjectBase* obj) { return madevalues::StructOf(obj); }

RValue ArrayOf(const std::vector<double>& values) {
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    // ARRAY_Grow is given the last index, not the length: three values pass 2, and an empty list
    // skips the call, which would otherwise get -1.
    if (!values.empty()) ARRAY_Grow(a, int32_t(values.size()) - 1);
    for (size_t i = 0; i < values.size(); ++i) a->m_items[i] = Number(values[i]);
    RValue r{};
    r.pRefArray = a;
    r.kind = KIND_ARRAY;
    return r;
}

RValue InstanceRef(int id) { return TypedRef(0x04000001ull, id); }

RValue TypedRef(uint64_t tag, int id) {
    RValue r{};
    // The tag fills the upper 32 bits and the id the lower: tag 0x04000001 with id 5 gives
    // 0x0400000100000005. The cast to uint32_t keeps a negative id from sign-extending over the
    // tag.
    r.v64 = int64_t((tag << 32) | uint32_t(id));
    r.kind = KIND_REF;
    return r;
}

void SetVar(ZVObjectBase* obj, const char* name, RValue v) {
    const bool extensible = obj->IsExtensible();
    // Opened for this one Add so that a non-extensible object can be given a variable too; the
    // flag is cleared again only if it was clear before.
    obj->m_flags |= ZVOBJ_EXTENSIBLE;
    obj->Add(name, v, 0);
    if (!extensible) obj->m_flags &= ~uint32_t(ZVOBJ_EXTENSIBLE);
    FREE_RValue(&v);
}

const RValue* Var(ZVObjectBase* obj, const char* name) { return obj ? obj->FindValue(name) : nullptr; }

void RollbackTest::SetUp() {
    WorldTest::SetUp();
    const std::vector<gamedata::ObjectEvent> events = {{EVENT_DESTROY, 0, kCodeRecord},
                                                       {EVENT_CLEANUP, 0, kCodeRecord}};
    gamedata::ObjectRecord managed = Obj("Managed", -1, events);
    managed.managed = true;
    // The second managed object also records its Create, for player objects.
    std::vector<gamedata::ObjectEvent> otherEvents = events;
    otherEvents.push_back({EVENT_CREATE, 0, kCodeRecord});
    gamedata::ObjectRecord other = Obj("ManagedOther", -1, otherEvents);
    other.managed = true;
    Load({managed, Obj("Plain", -1, events), other}, Rooms());
    Run_Room = new CRoom();
    // Member names are looked up by slot, as in a game with sub-functions.
    g_subFunctionsOption = true;
    Rollback::ResetInputDefinitions();
    SetCurrentRollbackFrame(0);
    s_console.clear();
    g_savedOutput = g_pOutputFunc;
    g_pOutputFunc = Capture;
}

void RollbackTest::TearDown() {
    g_pOutputFunc = g_savedOutput;
    g_subFunctionsOption = false;
    Rollback::ResetInputDefinitions();
    SetCurrentRollbackFrame(0);
    CInstance::ResetCounts();
    g_AnimCurveManager.Clean();  // curves written and read back
    WorldTest::TearDown();
}

CInstance* RollbackTest::Make(int object, float x, float y) {
    CInstance* inst = Run_Room->AddInstance(x, y, object);
    inst->m_InstFlags |= INSTANCE_CREATED;  // as after its Create event
    return inst;
}

Saved RollbackTest::SaveBlock() {
    IBuffer buffer(256, 1, 1);
    uint8_t* ids = nullptr;
    int idsSize = 0, count = 0;
    EXPECT_TRUE(Rollback::SaveManagedInstances(&buffer, &ids, &idsSize, &count));
    Saved s;
    s.bytes.assign(buffer.Data(), buffer.Data() + buffer.Position());
    s.ids.assign(ids, ids + idsSize);
    // The id list comes back as a new[] array that is the caller's to free, so it is copied into
    // the result first.
    delete[] ids;
    return s;
}

bool RollbackTest::LoadBlock(const Saved& saved, bool withIds) {
    IBuffer view(saved.bytes.data(), int(saved.bytes.size()));
    return Rollback::LoadManagedInstances(&view, withIds ? saved.ids.data() : nullptr, int(saved.ids.size()));
}

}  // namespace rollback_test
