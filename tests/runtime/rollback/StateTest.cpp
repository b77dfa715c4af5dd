// The saved game state: its size, values that come back as they were
// (shared, cyclic, instance references, methods, curves), the reader's
// errors and damaged states.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/rollback/GameState.h"
#include "runtime/rollback/InputDefinition.h"
#include "runtime/rollback/InstanceDeserializing.h"
#include "runtime/rollback/InstanceSerializing.h"
#include "runtime/rollback/ManagedInstances.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/rollback/RollbackFixture.h"
#include "tools/fuzz/rollback_state/FuzzRollbackState.h"

using namespace rollback_test;

namespace {

// Little-endian bytes of fields, for finding a written pattern.
struct Bytes {
    std::vector<uint8_t> b;
    // Returns the object itself so that fields chain in the order they are written:
    // Bytes().S32(1).U8(0) gives 01 00 00 00 00.
    Bytes& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Appends the four bytes as they lie in memory, so the pattern has the writer's order on a
    // little-endian host: S32(3) gives 03 00 00 00.
    Bytes& S32(int32_t v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + 4);
        return *this;
    }
    // The + 1 takes the terminating zero along, because names are stored with it: "x" becomes 78
    // 00, and "list" takes five bytes.
    Bytes& Text(const char* t) {
        b.insert(b.end(), t, t + std::strlen(t) + 1);
        return *this;
    }
};

// Counts the places where the needle starts. The search resumes one byte after the last match, so
// overlapping matches count too. The tests use it to show that an object was written in full just
// once.
int Occurrences(const std::vector<uint8_t>& hay, const Bytes& needle) {
    int n = 0;
    for (auto it = hay.begin();; ++it) {
        it = std::search(it, hay.end(), needle.b.begin(), needle.b.end());
        if (it == hay.end()) return n;
        ++n;
    }
}

// Overwrites every variable of the instance, so that a load must bring them back.
void Clobber(CInstance* inst, std::initializer_list<const char*> names) {
    for (const char* n : names) SetVar(inst, n, Number(-1));
}

// Gives the function table entry below a routine to point at; the tests compare its index and do
// not call it.
void BuiltinNothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Looks the name up before adding it, because the function table outlives a single test and a
// second call must not register the name twice. After adding, a second lookup fetches the index.
int TestFunctionIndex() {
    int id = -1;
    if (!Code_Function_Find("rollback_state_test_fn", &id)) {
        Function_Add("rollback_state_test_fn", BuiltinNothing, 0, true);
        Code_Function_Find("rollback_state_test_fn", &id);
    }
    return id;
}

class State : public RollbackTest {
protected:
    // Saves the room's block, then loads it back over the same instances.
    Saved RoundTrip(CInstance* inst, std::initializer_list<const char*> clobber) {
        // The order matters: the block is taken first, then the variables are overwritten, so a
        // right value after the load can have come only from the block. A failed load is reported
        // but does not stop the helper, so the seed is kept either way.
        Saved saved = SaveBlock();
        Clobber(inst, clobber);
        EXPECT_TRUE(LoadBlock(saved));
        m_seeds.push_back(saved.bytes);
        return saved;
    }
    void TearDown() override {
        // KESTOVA_WRITE_ROLLBACK_CORPUS=dir keeps the blocks written here as
        // seeds of the reader's fuzzer (reader byte 0: a peer's state).
        if (const char* dir = std::getenv("KESTOVA_WRITE_ROLLBACK_CORPUS")) {
            int n = 0;
            for (const auto& seed : m_seeds) {
                const std::string name = std::string(dir) + "/" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                                         std::to_string(n++);
                std::ofstream out(name, std::ios::binary);
                out.put(0);
                out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
            }
        }
        RollbackTest::TearDown();
    }
    // Blocks saved by the running test. TearDown writes them out as name_0, name_1 and so on when
    // the corpus variable is set; otherwise they are dropped with the fixture.
    std::vector<std::vector<uint8_t>> m_seeds;
};

TEST_F(State, EmptyStateIsHeaderCountInputAndRandom) {
    Make(kPlain);  // not managed: not saved
    Rollback::MakeDefaultInputDefinition();
    Rollback::InitInputBuffers(1);
    Rollback::GetInputState()->GetBuffer()[0] = 0x5A;
    IBuffer buffer(16, 1, 1);
    RndState random{};
    random.seed = 77;
    uint8_t* ids = nullptr;
    int idsSize = 0, count = -1;
    ASSERT_TRUE(Rollback::SaveGameState(&buffer, {42, 3}, random, &ids, &idsSize, &count));
    // 90 bytes in all: 12 of header, 4 of instance count, 2 of input and 72 of random state.
    EXPECT_EQ(buffer.Position(), 12 + 4 + 2 + 72);
    EXPECT_EQ(count, 0);
    // The id list starts with its own count, so a state without instances still has four bytes of
    // it, holding 0.
    ASSERT_EQ(idsSize, 4);
    int32_t listed = -1;
    std::memcpy(&listed, ids, 4);
    EXPECT_EQ(listed, 0);

    Rollback::GameStateHeader header;
    ASSERT_TRUE(Rollback::ReadGameStateHeader(buffer.Data(), buffer.Position(), &header));
    EXPECT_EQ(header.frame, 42);
    EXPECT_EQ(header.room, 3);
    // Wiped so that the 0x5A checked below must come from the saved bytes and not from the value
    // set at the start.
    Rollback::GetInputState()->GetBuffer()[0] = 0;
    RndState back{};
    ASSERT_TRUE(Rollback::LoadGameState(buffer.Data(), buffer.Position(), ids, idsSize, &back));
    EXPECT_EQ(Rollback::GetInputState()->GetBuffer()[0], 0x5A);
    EXPECT_EQ(back.seed, 77u);
    // A tail that is not exactly the input state and the random state is refused.
    EXPECT_FALSE(Rollback::LoadGameState(buffer.Data(), buffer.Position() - 1, ids, idsSize, &back));
    // SaveGameState hands the id list over to the caller, who frees it as an array.
    delete[] ids;
}

TEST_F(State, SharedArrayIsWrittenOnceAndStaysShared) {
    CInstance* a = Make(kManaged);
    RValue arr = ArrayOf({1, 2, 3});
    SetVar(a, "first", arr);  // SetVar releases its copy; the instance keeps the array
    // Passes the value the instance holds, not arr, whose reference the first call has already
    // released. Both variables now point to one array.
    SetVar(a, "second", *Var(a, "first"));
    const Saved saved = RoundTrip(a, {"first", "second"});
    // An array's first appearance is its kind, tag 0, an id and its length, here id 0 and length
    // 3. A later appearance is the kind, tag 1 and that id, with no length or items. One match of
    // each pattern shows that the second variable was written as a back reference.
    EXPECT_EQ(Occurrences(saved.bytes, Bytes().S32(KIND_ARRAY).U8(0).S32(0).S32(3)), 1);
    EXPECT_EQ(Occurrences(saved.bytes, Bytes().S32(KIND_ARRAY).U8(1).S32(0)), 1);
    const RValue* first = Var(a, "first");
    const RValue* second = Var(a, "second");
    ASSERT_EQ(KIND_OF(first), KIND_ARRAY);
    ASSERT_EQ(KIND_OF(second), KIND_ARRAY);
    // Comparing pointers is the point here: two separate arrays with equal items would pass a
    // comparison by contents, but a change through one variable would no longer show in the other.
    EXPECT_EQ(first->pRefArray, second->pRefArray);
    ASSERT_EQ(first->pRefArray->m_length, 3);
    EXPECT_DOUBLE_EQ(first->pRefArray->m_items[2].val, 3.0);
}

TEST_F(State, CyclicStructIsWrittenOnceAndHoldsItselfAgain) {
    CInstance* a = Make(kManaged);
    ZVObjectBase* s = JS_NewStandardObject();
    SetVar(s, "hp", Number(9));
    // The struct now refers to itself, so a writer that followed references without remembering
    // ids would not come to an end.
    SetVar(s, "self", StructValue(s));
    SetVar(a, "data", StructValue(s));
    const Saved saved = RoundTrip(a, {"data"});
    // Tag 1 with id 0 is the back reference that "self" leaves: it names the struct being written,
    // which took id 0 when "data" was reached.
    EXPECT_EQ(Occurrences(saved.bytes, Bytes().S32(KIND_STRUCT).S32(0).S32(OBJECT_KIND_STRUCT).U8(1).S32(0)), 1);
    const RValue* data = Var(a, "data");
    ASSERT_EQ(KIND_OF(data), KIND_STRUCT);
    ASSERT_NE(data->pObj, s);  // a new struct ...
    const RValue* self = Var(data->pObj, "self");
    // Checked before the pointer is used, because a load that lost the member would otherwise
    // crash the test instead of failing it.
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->pObj, data->pObj);  // ... that holds itself
    EXPECT_DOUBLE_EQ(REAL_RValue(Var(data->pObj, "hp")), 9.0);
}

TEST_F(State, OwnInstanceThroughAStructIsTheOwner) {
    CInstance* a = Make(kManaged);
    ZVObjectBase* s = JS_NewStandardObject();
    SetVar(s, "me", StructValue(a));
    SetVar(a, "box", StructValue(s));
    Saved saved = SaveBlock();
    m_seeds.push_back(saved.bytes);
    // The owner inside the struct is written as these five words, with no tag and no variable
    // list, so its record is not nested in itself.
    EXPECT_EQ(Occurrences(saved.bytes, Bytes().S32(KIND_STRUCT).S32(0).S32(OBJECT_KIND_INSTANCE).S32(-1).S32(kManaged)),
              1);
    // Read by another player: the struct's instance is the new instance.
    ASSERT_TRUE(LoadBlock(saved, false));
    CInstance* copy = nullptr;
    // The new instance is found by elimination: the only other live one in the active list is the
    // original, which is skipped.
    for (CInstance* i = Run_Room->m_pFirstActive; i; i = i->m_pNextActive)
        if (i != a && i->IsLive()) copy = i;
    ASSERT_NE(copy, nullptr);
    const RValue* box = Var(copy, "box");
    ASSERT_NE(box, nullptr);
    // Must be the copy and not the original. A reference left on the original would let one
    // player's restored struct change the wrong instance.
    EXPECT_EQ(Var(box->pObj, "me")->pObj, copy);
}

TEST_F(State, ReferencesOnlySurviveToSavedInstances) {
    CInstance* a = Make(kManaged);
    CInstance* b = Make(kManaged);
    CInstance* plain = Make(kPlain);
    // Of the four references, this is the one whose target is saved: the next target is not
    // managed, 123456 is the id of no instance made here, and the sprite merely shares the number
    // of b.
    SetVar(a, "friend", InstanceRef(b->i_id));
    SetVar(a, "unmanaged", InstanceRef(plain->i_id));
    SetVar(a, "gone", InstanceRef(123456));
    SetVar(a, "sprite", TypedRef(0x01000001ull, b->i_id));  // same number, not an instance
    SetVar(a, "handle", Number(4));
    RoundTrip(a, {"friend", "unmanaged", "gone", "sprite", "handle"});
    const RValue* fr = Var(a, "friend");
    ASSERT_EQ(KIND_OF(fr), KIND_REF);
    // A reference packs two halves into 64 bits: the id in the low 32 and the type tag in the high
    // 32, where 0x04000001 marks an instance.
    EXPECT_EQ(uint32_t(fr->v64), uint32_t(b->i_id));
    EXPECT_EQ(uint64_t(fr->v64) >> 32, 0x04000001ull);
    // Clobber left -1 in these variables, so finding them undefined shows that the load wrote
    // them, and did not merely skip references it could not map.
    for (const char* name : {"unmanaged", "gone", "sprite"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(KIND_OF(Var(a, name)), KIND_UNDEFINED);
    }
    // A plain number passes through unchanged, even a small one that could be mistaken for an id.
    EXPECT_DOUBLE_EQ(REAL_RValue(Var(a, "handle")), 4.0);
}

TEST_F(State, MethodBoundToAStructComesBackBoundToAnEqualStruct) {
    CInstance* a = Make(kManaged);
    ZVObjectBase* target = JS_NewStandardObject();
    SetVar(target, "power", Number(12));
    RValue index = Number(TestFunctionIndex());
    RValue method{};
    method.kind = KIND_UNDEFINED;
    // Binds the function to the target struct, so the saved value has two parts to bring back: the
    // function index and the struct it runs on.
    Method_Make(method, target, &index);
    ASSERT_EQ(KIND_OF(&method), KIND_STRUCT);
    SetVar(a, "attack", method);
    RoundTrip(a, {"attack"});
    const RValue* back = Var(a, "attack");
    ASSERT_EQ(KIND_OF(back), KIND_STRUCT);
    // A method is a struct value whose object has its own kind. This must hold before the cast to
    // CScriptRef further down, which does not check by itself.
    ASSERT_EQ(back->pObj->m_kind, OBJECT_KIND_SCRIPTREF);
    EXPECT_EQ(MethodGetIndex(back), TestFunctionIndex());
    const RValue& bound = static_cast<CScriptRef*>(back->pObj)->m_boundSelf;
    ASSERT_EQ(KIND_OF(&bound), KIND_STRUCT);
    // The bound struct is compared by what it holds, since loading builds a new one and does not
    // look for the old target.
    EXPECT_DOUBLE_EQ(REAL_RValue(Var(bound.pObj, "power")), 12.0);
}

TEST_F(State, CurveComesBackWithItsChannelsAndPoints) {
    CInstance* a = Make(kManaged);
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    curve->SetName("bounce");
    auto* channel = new CAnimCurveChannel();
    channel->SetName("y");
    channel->type = ANIMCURVE_BEZIER;
    channel->iterations = 8;
    // Two points, (0, 0) and (1, 10). Their values differ, so a swapped or repeated point would
    // show, and outHandleY is set to tell whether the Bezier handles are saved too.
    for (int i = 0; i < 2; ++i) {
        auto* p = new CCurvePoint();
        p->posx = float(i);
        p->value = 10.0f * float(i);
        p->outHandleY = 0.25f;
        channel->SetPoint(i, p);
    }
    curve->SetChannel(0, channel);
    SetVar(a, "curve", StructValue(curve));
    RoundTrip(a, {"curve"});
    const RValue* v = Var(a, "curve");
    ASSERT_EQ(KIND_OF(v), KIND_STRUCT);
    ASSERT_EQ(v->pObj->m_kind, OBJECT_KIND_ANIMCURVE);
    auto* back = static_cast<CAnimCurve*>(v->pObj);
    // A different object proves that the curve was rebuilt from the block; the checks that follow
    // would pass trivially on the original.
    EXPECT_NE(back, curve);
    EXPECT_STREQ(back->name, "bounce");
    // Stops the test here if the count is wrong, because the next line indexes the list without a
    // check.
    ASSERT_EQ(back->channels.size(), 1u);
    const CAnimCurveChannel* c = back->channels[0];
    EXPECT_STREQ(c->name, "y");
    EXPECT_EQ(c->type, ANIMCURVE_BEZIER);
    EXPECT_EQ(c->iterations, 8);
    ASSERT_EQ(c->points.size(), 2u);
    EXPECT_FLOAT_EQ(c->points[1]->value, 10.0f);
    EXPECT_FLOAT_EQ(c->points[1]->outHandleY, 0.25f);
    // Channels and points are the collector's, which these tests do not run.
    for (CCurvePoint* p : channel->points) delete p;
    // The lists are emptied once their points are deleted, and before the channel goes, so that
    // neither the channel nor the curve still refers to freed memory.
    channel->points.clear();
    curve->channels.clear();
    delete channel;
}

TEST_F(State, BuiltInFieldsPathAndStringsComeBack) {
    CInstance* a = Make(kManaged, 10, 20);
    a->GetPathData()->path_position = 1.5f;  // only the record can hold it
    a->GetPathData()->path_index = 3;
    a->i_timer[11] = 40;
    a->i_imagealpha = 0.5f;
    RValue text{};
    text.kind = KIND_UNDEFINED;
    ZVCreateString(&text, "hello");
    SetVar(a, "greeting", text);
    // Saves and loads by hand where other tests use RoundTrip: the built-in fields must be changed
    // between the two steps, and Clobber reaches only named variables.
    Saved saved = SaveBlock();
    m_seeds.push_back(saved.bytes);
    // Each field gets a value unlike the saved one, so that a field the loader forgot would fail
    // its check below.
    a->i_x = a->i_y = 0;
    a->i_timer[11] = -1;
    a->i_imagealpha = 1;
    a->GetPathData()->path_index = -1;
    Clobber(a, {"greeting"});
    ASSERT_TRUE(LoadBlock(saved));
    EXPECT_FLOAT_EQ(a->i_x, 10);
    EXPECT_FLOAT_EQ(a->i_y, 20);
    EXPECT_EQ(a->i_timer[11], 40);
    EXPECT_FLOAT_EQ(a->i_imagealpha, 0.5f);
    EXPECT_EQ(a->i_pathdata->path_index, 3);
    // The position was not overwritten after the save, so it still stood at 1.5 just before the
    // load. Coming back as 1.0 shows that the load itself brings it down.
    EXPECT_FLOAT_EQ(a->i_pathdata->path_position, 1.0f);
    EXPECT_STREQ(Var(a, "greeting")->pRefString->get(), "hello");
}

TEST_F(State, UnsetVariablesTakeNoBytes) {
    CInstance* a = Make(kManaged);
    // Measured before the variable exists, as the size to which the block must return.
    const size_t bare = SaveBlock().bytes.size();
    SetVar(a, "later", Number(1));
    const int id = Code_Variable_Find("later");
    RValue* cell = a->InternalReadZVVar(id);
    ASSERT_NE(cell, nullptr);
    // Marks the slot unset in place. The instance still has the slot, but the equal size below
    // shows that neither its name nor its value was written.
    cell->kind = KIND_UNSET;
    EXPECT_EQ(SaveBlock().bytes.size(), bare);
}

TEST_F(State, PreferenceValueKeepsIdsWithoutMapping) {
    // Without an instance list a reference keeps its id, whatever its tag,
    // and reads back as an instance reference.
    IBuffer buffer(16, 1, 1);
    // An empty list turns the mapping off. With a list, as in the test of references above, a
    // reference whose target is not saved comes back undefined.
    Rollback::InstanceSerializingContext writer({});
    RValue ref = TypedRef(0x02000002ull, 7);
    ASSERT_TRUE(writer.SerializeRValue(&buffer, nullptr, &ref));
    // The view ends at the write position, so the reader sees just the bytes that were written and
    // not the rest of the buffer.
    IBuffer view(buffer.Data(), buffer.Position());
    Rollback::InstanceDeserializingContext reader({});
    RValue back{};
    back.kind = KIND_UNDEFINED;
    ASSERT_TRUE(reader.DeserializeRValue(&view, nullptr, nullptr, &back));
    EXPECT_EQ(KIND_OF(&back), KIND_REF);
    // The tag 0x02000002 went in and 0x04000001 comes out with the same id: the full value is
    // 0x0400000100000007.
    EXPECT_EQ(uint64_t(back.v64), (0x04000001ull << 32) | 7u);
}

TEST_F(State, AStringWithoutTextComesBackAsCodeFour) {
    IBuffer buffer(16, 1, 1);
    Rollback::InstanceSerializingContext writer({});
    RValue none{};
    // A string value with a null text pointer, which the writer has to handle without following
    // it.
    none.pRefString = nullptr;
    none.flags = 0;
    none.kind = KIND_STRING;
    ASSERT_TRUE(writer.SerializeRValue(&buffer, nullptr, &none));
    // The kind as a four-byte word, then a text of one character with code 4 and its terminating
    // zero. The reader cannot tell this from a real text, so the value comes back as a
    // one-character string and not as null.
    const std::vector<uint8_t> expected = {KIND_STRING, 0, 0, 0, 0x04, 0};
    EXPECT_EQ(std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Position()), expected);
    IBuffer view(buffer.Data(), buffer.Position());
    Rollback::InstanceDeserializingContext reader({});
    RValue back{};
    back.kind = KIND_UNDEFINED;
    ASSERT_TRUE(reader.DeserializeRValue(&view, nullptr, nullptr, &back));
    ASSERT_EQ(KIND_OF(&back), KIND_STRING);
    EXPECT_STREQ(back.pRefString->get(), "\x04");
    // Releases the string the reader made for this value.
    FREE_RValue(&back);
}

// ---- errors -------------------------------------------------------------------------

std::string ReadValueError(const Bytes& bytes) {
    IBuffer view(bytes.b.data(), int(bytes.b.size()));
    Rollback::InstanceDeserializingContext reader({});
    RValue v{};
    // Set before reading, so that the release below finds a valid kind even when the reader raises
    // before it has stored anything.
    v.kind = KIND_UNDEFINED;
    const std::string error = ErrorOf([&] { reader.DeserializeRValue(&view, nullptr, nullptr, &v); });
    FREE_RValue(&v);
    return error;
}

TEST_F(State, ReaderAndWriterRaiseTheirErrors) {
    // Three ways to be malformed: a tag with no meaning, a back reference to an id that nothing
    // before it has defined, and a kind that the reader does not take.
    EXPECT_EQ(ReadValueError(Bytes().S32(KIND_ARRAY).U8(4)), "Invalid ReferenceKind 4 (malformed input?).");
    EXPECT_EQ(ReadValueError(Bytes().S32(KIND_ARRAY).U8(1).S32(7)), "RefID 7 has no object (malformed input?).");
    EXPECT_EQ(ReadValueError(Bytes().S32(KIND_VEC3)), "Invalid RValue in deserialisation.");
    IBuffer buffer(16, 1, 1);
    Rollback::InstanceSerializingContext writer({});
    RValue vec{};
    vec.kind = KIND_VEC3;
    // The writer refuses the same kind, but its message names the kind by number and by name, to
    // help find the variable at fault.
    EXPECT_EQ(ErrorOf([&] { writer.SerializeRValue(&buffer, nullptr, &vec); }),
              std::string("Can't serialize RValue with kind=4 (") + KindName(uint32_t(KIND_VEC3)) + ").");
    EXPECT_EQ(buffer.Position(), 4);  // the kind word alone
}

TEST_F(State, AnErrorInsideAnArrayLeavesTheContextStackAsItWas) {
    // The array is the context while its elements are read; an element that
    // raises must not leave it there, or a later store would name the array
    // after the collector has freed it.
    const bool collecting = g_fGarbageCollection;
    // The flag is global, so the old value is kept above and put back at the end; later tests
    // would otherwise run with collecting switched on.
    g_fGarbageCollection = true;
    const int32_t top = g_ContextStackTop;
    // An outer array (tag 0, id 1, length 1) whose single element is an array with the invalid tag
    // 4. The error is therefore raised while the outer array is still being read.
    const Bytes bytes = Bytes().S32(KIND_ARRAY).U8(0).S32(1).S32(1).S32(KIND_ARRAY).U8(4);
    EXPECT_EQ(ReadValueError(bytes), "Invalid ReferenceKind 4 (malformed input?).");
    EXPECT_EQ(g_ContextStackTop, top);
    g_fGarbageCollection = collecting;
}

// ---- damaged states ---------------------------------------------------------------

TEST_F(State, DamagedStatesFailCleanly) {
    CInstance* a = Make(kManaged);
    SetVar(a, "list", ArrayOf({1, 2}));
    const Saved good = SaveBlock();
    // The record's variable list starts after the count, the fixed fields,
    // the path flag, mouse-over and the last image number.
    const size_t vars = 4 + 46 * 4 + 2 + 4;
    // Returns a copy of the good block with four bytes replaced, so that the cases do not affect
    // one another.
    auto patched = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = good.bytes;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // The array's length sits after the count, the name "list", its kind word and tag and id.
    const size_t length = vars + 4 + 5 + 4 + 1 + 4;
    std::vector<uint8_t> withObject = good.bytes;
    // Keeps the record up to its variable count; a hand-made variable list takes the place of the
    // real one.
    withObject.resize(vars);
    {
        Bytes rest;
        // one variable holding an object of a kind that cannot be made, with variables
        rest.S32(1)
            .Text("box")
            .S32(KIND_STRUCT)
            .S32(0)
            .S32(OBJECT_KIND_CONTAINER)
            .U8(0)
            .S32(0)
            .S32(1)
            .Text("x")
            .S32(KIND_NUMBER);
        // Eight zero bytes are the value of "x", which completes the number. The block is thus
        // well formed, and the kind of the object is what must be refused.
        rest.b.resize(rest.b.size() + 8, 0);
        withObject.insert(withObject.end(), rest.b.begin(), rest.b.end());
    }
    std::vector<uint8_t> deep = Bytes().S32(1).b;
    deep.insert(deep.end(), good.bytes.begin() + 4, good.bytes.begin() + long(vars));
    {
        Bytes nest;
        nest.S32(1).Text("deep");
        // Each level is an array of length 1 whose only element is the next level, 13 bytes
        // apiece. The ids differ, so no level is a back reference. Reading recurses with the data,
        // so the depth has to be limited before the stack runs out.
        for (int i = 0; i < 5000; ++i) nest.S32(KIND_ARRAY).U8(0).S32(i).S32(1);
        deep.insert(deep.end(), nest.b.begin(), nest.b.end());
    }
    // The two cut blocks end in different places: dropping three bytes cuts the last value, while
    // 40 bytes end within the fixed fields, which run up to offset 188.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"negative count", patched(0, -1)},
        {"count past the end", patched(0, 1000)},
        {"array length past the end", patched(length, 1 << 28)},
        {"negative array length", patched(length, -5)},
        {"variable count past the end", patched(vars, 1 << 20)},
        {"truncated record", std::vector<uint8_t>(good.bytes.begin(), good.bytes.end() - 3)},
        {"record cut in its fixed fields", std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + 40)},
        {"unknown object kind with variables", withObject},
        {"nesting without end", deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ways of loading must refuse the block: as new instances, and matched to existing
        // ones by the good id list.
        for (bool withIds : {false, true}) {
            // Stays false when the load raises an error before it can return, so a raised error
            // and a returned false both count as a refusal.
            bool ok = false;
            ErrorOf([&] {
                Saved s{c.bytes, good.ids};
                ok = LoadBlock(s, withIds);
            });
            EXPECT_FALSE(ok);
        }
        std::vector<CInstance*> copies;
        IBuffer view(c.bytes.data(), int(c.bytes.size()));
        bool ok = false;
        ErrorOf([&] { ok = Rollback::DeserializeInstances(&view, copies); });
        EXPECT_FALSE(ok);
        // Instances read before the damage was met are left in the list, and belong to the caller
        // even though the call failed.
        for (CInstance* copy : copies) delete copy;
    }
    // The good block still loads.
    EXPECT_TRUE(LoadBlock(good));
}

TEST_F(State, FuzzSeedCorpusRuns) {
    int seeds = 0, accepted = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KESTOVA_ROLLBACK_STATE_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Adds 1 for an input that the reader accepted, so the sum tells how many seeds got
        // through.
        accepted += FuzzRollbackStateOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++seeds;
    }
    EXPECT_GE(seeds, 8);
    // At least one seed must be accepted. A corpus that is refused throughout would exercise
    // little beyond the first checks, and could go stale unnoticed when the format changes.
    EXPECT_GT(accepted, 0);
}

}  // namespace
