// The data-structure family: handle tables and their reuse, the handle
// messages, "ds_exists", the map built-ins, the event-map fills, the queue
// helpers and the teardown of every container.
#include <string>
#include <vector>

#include "runtime/builtins/data/DataStructureFunctions.h"
#include "runtime/core/values/ValueCompare.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsPriority.h"
#include "runtime/data/containers/DsQueue.h"
#include "runtime/data/containers/DsStack.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/run/loop/AsyncEvents.h"
#include "tests/runtime/builtins/data/DataStructureFixture.h"

namespace {

using namespace builtincall;

// The fixture empties the container tables before each test, so the tests below can expect literal
// slots: the first map is 0, the next 1. Slots are counted per kind, so a list and a map may both
// sit in slot 0 and differ just by the tag of the reference. The member Num reads a numeric result
// and hides the function of that name that makes a value, which is why number arguments are
// spelled ::Num in this class.
class DataStructures : public DataStructureTest {
protected:
    double Num(const char* name, std::vector<RValue> args) { return NumOf(name, std::move(args)); }
    // Gives the bare slot, the low 32 bits of the created reference; DsRef puts the tag back where
    // a test needs a reference.
    int32_t NewMap() { return NewSlot("ds_map_create", DS_TAG_MAP); }
};

// Ids follow the order of registration, so the test pins distances between named built-ins, not
// absolute ids. Adding, removing or moving an entry between the first and the last changes one of
// these numbers.
TEST_F(DataStructures, RegistrationKeepsTheFamilyOrderAndCounts) {
    int first = -1, map = -1, last = -1;
    ASSERT_TRUE(Code_Function_Find("ds_set_precision", &first));
    ASSERT_TRUE(Code_Function_Find("ds_map_create", &map));
    ASSERT_TRUE(Code_Function_Find("ds_grid_to_mp_grid", &last));
    // A distance of 136 means 137 ids, both ends included.
    EXPECT_EQ(last - first, 136);
    EXPECT_EQ(map - first, 48);
    // Looked up by position, not by name, so a swap inside the map block shows here even when the
    // total stays the same. The built-in is called further down with one argument and with two, so
    // no single count would fit it.
    EXPECT_EQ(the_functions[map + 17].f_argnumb, -1);  // ds_map_keys_to_array
    EXPECT_STREQ(the_functions[map + 17].f_name, "ds_map_keys_to_array");
    EXPECT_EQ(the_functions[map].f_routine, F_DsMapCreate);
}

// Covers lists for reuse and maps for growth; since the two tables number their slots apart, the
// maps start at 0 although three lists exist.
TEST_F(DataStructures, SlotsAreReusedLowestFirstAndStayValidAsTheTableGrows) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(CreateDsList(), i);
    DestroyDsList(1);
    // With slots 0 and 2 in use, the freed 1 is taken before the table is extended to 3.
    EXPECT_EQ(CreateDsList(), 1);

    std::vector<int32_t> maps;
    for (int i = 0; i < 16; ++i) maps.push_back(NewMap());
    // The raw pointer is used at once and not held. What must outlive the growth is the pairing of
    // slot 3 with its map, read back through a reference after 24 more maps have been made.
    GetDsMap(maps[3])->AddNumber("kept", 3);
    for (int i = 16; i < 40; ++i) EXPECT_EQ(NewMap(), i);  // past several growths
    EXPECT_EQ(Num("ds_map_find_value", {DsRef(DS_TAG_MAP, 3), Str("kept")}), 3);
}

// Whatever order slots are freed in, a new container takes the lowest free
// one; a slot asked for twice before it is filled comes back the same.
TEST_F(DataStructures, TheLowestFreeSlotIsTakenInAnyOrderOfFreeing) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(CreateDsList(), i);
    for (int slot : {7, 2, 9, 4}) DestroyDsList(slot);
    // The four freed slots come back sorted, 2, 4, 7, 9, whatever the order they were freed in;
    // with no gap left, the next two extend the table to 10 and 11.
    for (int expected : {2, 4, 7, 9, 10, 11}) EXPECT_EQ(CreateDsList(), expected);
    DestroyDsList(5);
    DestroyDsList(0);
    // Allocate names a free slot without occupying it: a slot counts as taken once a container is
    // set in it. Code that allocates twice before filling would therefore put both containers in
    // one slot.
    EXPECT_EQ(thelists.Allocate(), 0);
    EXPECT_EQ(thelists.Allocate(), 0);
    EXPECT_EQ(CreateDsList(), 0);
    EXPECT_EQ(CreateDsList(), 5);
    EXPECT_EQ(CreateDsList(), 12);
    // Slots 0 to 12 have been used. Freeing and refilling 5 and 0 added nothing to the length.
    EXPECT_EQ(thelists.Count(), 13);
}

// One list and two maps make the used length of the map table 2, the "max" in the messages. It is
// a length, so the highest slot that can be valid is 1.
TEST_F(DataStructures, HandleMessages) {
    CreateDsList();
    NewMap();
    NewMap();
    struct Case {
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {{DsRef(DS_TAG_LIST, 0)}, "ds_map_size argument 1 incorrect type (ds_list) expecting a ds_map"},
        {{Undef()}, "ds_map_size argument 1 incorrect type (undefined) expecting a ds_map"},
        {{builtincall::Int32(5)}, "ds_map_size argument 1 invalid reference to (ds_map) - requested 5 max is 2"},
        {{::Num(-1)}, "ds_map_size argument 1 invalid reference to (ds_map) - requested -1 max is 2"},
    };
    // The arguments are moved out of the case, so a case can run just once; the message is left
    // untouched by the move.
    for (Case& c : cases) EXPECT_EQ(Err("ds_map_size", std::move(c.args)), c.message);
    // A plain number is a handle; a freed one is refused.
    EXPECT_EQ(Num("ds_map_size", {::Num(1)}), 0);
    // Slot 1 is still below the length of 2, yet it is refused because it is empty; destroying the
    // last map does not lower the reported max.
    DestroyDsMap(1, false);
    EXPECT_EQ(Err("ds_map_size", {::Num(1)}),
              "ds_map_size argument 1 invalid reference to (ds_map) - requested 1 max is 2");
}

// The quiet reading of a handle takes only what the built-ins take without a
// word; everything else is -1, so the caller goes through the built-ins.
TEST(DsQuietSlot, TakesOnlyWhatTheBuiltInsTakeWithoutAWord) {
    // No container is created here: the function judges the value alone, so an accepted slot may
    // still be empty. A reference needs the list tag and a slot of at least 0. A number needs
    // plainNumbers, must be whole and must fit a slot: 4.5 has a fraction, and 3e9 is above
    // 2147483647, the largest int32_t.
    struct Case {
        RValue handle;
        bool plainNumbers;
        int slot;
    } cases[] = {
        {DsRef(DS_TAG_LIST, 3), false, 3},
        {DsRef(DS_TAG_LIST, 3), true, 3},
        {DsRef(DS_TAG_GRID, 0), false, -1},
        {DsRef(DS_TAG_LIST, -1), true, -1},
        {::Num(4), true, 4},
        {::Num(4), false, -1},
        {::Num(4.5), true, -1},
        {::Num(-1), true, -1},
        {::Num(3e9), true, -1},
        {Undef(), true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DsQuietSlot(c.handle, DS_TAG_LIST, c.plainNumbers), c.slot)
            << KIND_OF(&c.handle) << " " << c.handle.v64 << " " << c.plainNumbers;
}

// Type 1 asks for a map and 2 for a list; 7 matches no kind and gives false instead of an error.
// The map and the list are both in slot 0, so the map reference asked about as a list must fail on
// its tag, while the plain number 0 carries no tag and is found. The text "0" is accepted as the
// number 0.
TEST_F(DataStructures, ExistsNeverRaises) {
    const int32_t m = NewMap();
    CreateDsList();
    struct Case {
        RValue handle;
        double type;
        bool exists;
    } cases[] = {
        {Undef(), 1, false},
        {DsRef(DS_TAG_MAP, m), 2, false},
        {::Num(0), 7, false},
        {DsRef(DS_TAG_MAP, m), 1, true},
        {::Num(0), 2, true},
        {::Num(5), 1, false},
        {DsRef(DS_TAG_MAP, -1), 1, false},
        {Str("0"), 1, true},
    };
    for (Case& c : cases) {
        RValue r = Run("ds_exists", {c.handle, ::Num(c.type)});
        EXPECT_EQ(KIND_OF(&r), KIND_BOOL);
        EXPECT_EQ(r.val != 0, c.exists) << c.type;
    }
    // The precision is a global that outlives the fixture, so it is put back by hand. The checks
    // between do not stop the test on failure, so the restore still runs.
    const double saved = theprec;
    RValue r = Run("ds_set_precision", {::Num(-0.5)});
    EXPECT_EQ(KIND_OF(&r), KIND_UNDEFINED);
    // The sign is dropped: -0.5 is stored as 0.5.
    EXPECT_EQ(theprec, 0.5);
    DS_SetPrecision(saved);
}

TEST_F(DataStructures, AddReplaceFindAndNesting) {
    const int32_t m = NewMap();
    const int32_t c = NewMap();
    // Builds a new reference at every use, so no argument list shares a value with another.
    auto M = [&] { return DsRef(DS_TAG_MAP, m); };
    EXPECT_EQ(Num("ds_map_add", {M(), Str("a"), ::Num(1)}), 1);
    // Add refuses an existing key and leaves its value at 1; replace is the reverse and reports 0
    // for a key that is not there.
    EXPECT_EQ(Num("ds_map_add", {M(), Str("a"), ::Num(2)}), 0);
    EXPECT_EQ(Num("ds_map_find_value", {M(), Str("a")}), 1);
    EXPECT_EQ(Num("ds_map_replace", {M(), Str("a"), ::Num(3)}), 1);
    EXPECT_EQ(Num("ds_map_replace", {M(), Str("b"), ::Num(4)}), 0);
    EXPECT_EQ(Num("ds_map_find_value", {M(), Str("a")}), 3);

    // The two type questions answer undefined for a missing key, not false, so a caller can tell
    // "no such key" from "not a map".
    for (const char* name : {"ds_map_find_value", "ds_map_is_map", "ds_map_is_list"}) {
        RValue r = Run(name, {M(), Str("missing")});
        EXPECT_EQ(KIND_OF(&r), KIND_UNDEFINED) << name;
    }
    EXPECT_EQ(Num("ds_map_add_map", {M(), Str("child"), DsRef(DS_TAG_MAP, c)}), 1);
    RValue isMap = Run("ds_map_is_map", {M(), Str("child")});
    EXPECT_EQ(KIND_OF(&isMap), KIND_BOOL);
    EXPECT_EQ(isMap.val, 1);
    EXPECT_EQ(Num("ds_map_is_list", {M(), Str("child")}), 0);
    RValue child = Run("ds_map_find_value", {M(), Str("child")});
    // Compares the whole kind word, not KIND_OF, so a nesting mark left on the returned reference
    // would fail the test.
    EXPECT_EQ(child.kind, uint32_t(KIND_REF));
    EXPECT_EQ(child.v64, DsRef(DS_TAG_MAP, c).v64);

    // No map 9 and no list 0 exist, so both replace forms end in their own message, whereas
    // ds_map_add_list reports through the common handle message and names argument 3.
    EXPECT_EQ(Err("ds_map_replace_map", {M(), Str("self"), M()}), "Unable to use same map for replace");
    EXPECT_EQ(Err("ds_map_replace_map", {M(), Str("k"), ::Num(9)}), "Invalid map index for value");
    EXPECT_EQ(Err("ds_map_replace_list", {M(), Str("k"), ::Num(0)}), "Invalid list index for value");
    EXPECT_EQ(Err("ds_map_add_list", {M(), Str("k"), ::Num(0)}),
              "ds_map_add_list argument 3 invalid reference to (ds_list) - requested 0 max is 0");

    // Destroying the parent destroys the marked child.
    Run("ds_map_destroy", {M()});
    EXPECT_EQ(GetDsMap(c), nullptr);
}

TEST_F(DataStructures, SetForms) {
    const int32_t m = NewMap();
    auto M = [&] { return DsRef(DS_TAG_MAP, m); };
    // The pre form returns the value just stored, the post form the one it replaced: storing 8
    // over 7 returns 7, and the next read gives 8.
    EXPECT_EQ(Num("ds_map_set_pre", {M(), Str("k"), ::Num(7)}), 7);
    EXPECT_EQ(Num("ds_map_set_post", {M(), Str("k"), ::Num(8)}), 7);
    EXPECT_EQ(Num("ds_map_find_value", {M(), Str("k")}), 8);
    Run("ds_map_set", {M(), Str("k"), ::Num(9)});
    // Deleting a key that is absent passes without an error and leaves "k" in place.
    Run("ds_map_delete", {M(), Str("nope")});
    EXPECT_EQ(Num("ds_map_exists", {M(), Str("k")}), 1);
    Run("ds_map_delete", {M(), Str("k")});
    EXPECT_EQ(Num("ds_map_exists", {M(), Str("k")}), 0);
    EXPECT_EQ(Num("ds_map_empty", {M()}), 1);
}

// Values handed back to a script carry no nesting mark: put into a list, a
// marked value would make that list's clear destroy the nested container.
TEST_F(DataStructures, ValuesHandedBackCarryNoMark) {
    const int32_t m = NewMap();
    const int32_t child = NewMap();
    const int32_t l = CreateDsList();
    auto M = [&] { return DsRef(DS_TAG_MAP, m); };
    EXPECT_EQ(Num("ds_map_add_map", {M(), Str("child"), DsRef(DS_TAG_MAP, child)}), 1);
    EXPECT_EQ(Num("ds_map_add_list", {M(), Str("list"), DsRef(DS_TAG_LIST, l)}), 1);
    RValue values = Keep(Run("ds_map_values_to_array", {M()}));
    ASSERT_EQ(KIND_OF(&values), KIND_ARRAY);
    ASSERT_EQ(values.pRefArray->m_length, 2);
    // The marks are bits in the kind word beside the kind itself, so they are tested on the raw
    // field.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(values.pRefArray->m_items[i].kind & DS_MARKS, 0u) << i;
    // The old value was stored marked, and must come back as a bare reference to the same map.
    RValue previous = Run("ds_map_set_post", {M(), Str("child"), DsRef(DS_TAG_MAP, child)});
    EXPECT_EQ(previous.kind, uint32_t(KIND_REF));
    EXPECT_EQ(previous.v64, DsRef(DS_TAG_MAP, child).v64);
    // The set stored the plain reference over the marked one: destroying
    // the map now takes the list it still marks, not the child map.
    Run("ds_map_destroy", {M()});
    EXPECT_NE(GetDsMap(child), nullptr);
    EXPECT_EQ(GetDsList(l), nullptr);
}

// The marks form two cycles, m to itself and m to n and back, with list l hanging from n. Clearing
// m must destroy n and l but stop on meeting m again, since a clear keeps its own map.
TEST_F(DataStructures, SelfNestedMapsAndCyclesDestroyOnce) {
    const int32_t m = NewMap();
    const int32_t n = NewMap();
    const int32_t l = CreateDsList();
    EXPECT_EQ(Num("ds_map_add_map", {DsRef(DS_TAG_MAP, m), Str("k"), DsRef(DS_TAG_MAP, m)}), 1);
    EXPECT_EQ(Num("ds_map_add_map", {DsRef(DS_TAG_MAP, m), Str("n"), DsRef(DS_TAG_MAP, n)}), 1);
    EXPECT_EQ(Num("ds_map_add_map", {DsRef(DS_TAG_MAP, n), Str("back"), DsRef(DS_TAG_MAP, m)}), 1);
    EXPECT_EQ(Num("ds_map_add_list", {DsRef(DS_TAG_MAP, n), Str("l"), DsRef(DS_TAG_LIST, l)}), 1);
    Run("ds_map_clear", {DsRef(DS_TAG_MAP, m)});
    EXPECT_NE(GetDsMap(m), nullptr);
    EXPECT_EQ(GetDsMap(n), nullptr);
    EXPECT_EQ(GetDsList(l), nullptr);
    // Marks m inside itself once more, this time for destroy, where following the mark would free
    // the same map twice.
    EXPECT_EQ(Num("ds_map_add_map", {DsRef(DS_TAG_MAP, m), Str("k"), DsRef(DS_TAG_MAP, m)}), 1);
    Run("ds_map_destroy", {DsRef(DS_TAG_MAP, m)});
    EXPECT_EQ(GetDsMap(m), nullptr);
}

TEST_F(DataStructures, KeysAndValuesToArrays) {
    const int32_t m = NewMap();
    auto M = [&] { return DsRef(DS_TAG_MAP, m); };
    RValue empty = Keep(Run("ds_map_keys_to_array", {M()}));
    ASSERT_EQ(KIND_OF(&empty), KIND_ARRAY);
    EXPECT_EQ(empty.pRefArray->m_length, 0);
    RValue kept = Keep(Array({Str("p"), Str("q")}));
    // An array passed as second argument is extended, so an empty map returns it with its two
    // entries unchanged.
    RValue same = Keep(Run("ds_map_keys_to_array", {M(), kept}));
    EXPECT_EQ(Texts(same), (std::vector<std::string>{"p", "q"}));

    for (const char* k : {"x", "y", "z"}) Run("ds_map_add", {M(), Str(k), Str((std::string(k) + "!").c_str())});
    std::vector<std::string> order;
    // No key order is assumed. Walking with find_first and find_next until undefined records the
    // order the map really uses, and the arrays are held to that.
    for (RValue k = Run("ds_map_find_first", {M()}); KIND_OF(&k) != KIND_UNDEFINED;) {
        order.push_back(Text(k));
        RValue next = Run("ds_map_find_next", {M(), k});
        k = next;
    }
    ASSERT_EQ(order.size(), 3u);
    RValue keys = Keep(Run("ds_map_keys_to_array", {M()}));
    EXPECT_EQ(Texts(keys), order);
    RValue values = Keep(Run("ds_map_values_to_array", {M()}));
    // Each value is its key plus "!", so this proves that entry i of the values belongs to entry i
    // of the keys.
    EXPECT_EQ(Texts(values), (std::vector<std::string>{order[0] + "!", order[1] + "!", order[2] + "!"}));

    RValue two = Keep(Array({Str("p"), Str("q")}));
    // The given entries stay in front and the three keys follow them, making five.
    RValue five = Keep(Run("ds_map_keys_to_array", {M(), two}));
    std::vector<std::string> expect{"p", "q"};
    expect.insert(expect.end(), order.begin(), order.end());
    EXPECT_EQ(Texts(five), expect);

    EXPECT_EQ(Err("ds_map_keys_to_array", {M(), ::Num(5)}), "expected array got number\n");
}

TEST_F(DataStructures, DestroyTwiceWarnsAndTextRoundTrip) {
    const int32_t m = NewMap();
    Run("ds_map_add", {DsRef(DS_TAG_MAP, m), Str("a"), ::Num(1)});
    RValue text = Run("ds_map_write", {DsRef(DS_TAG_MAP, m)});
    const int32_t r = NewMap();
    Run("ds_map_read", {DsRef(DS_TAG_MAP, r), text});
    EXPECT_EQ(Num("ds_map_find_value", {DsRef(DS_TAG_MAP, r), Str("a")}), 1);

    Run("ds_map_destroy", {DsRef(DS_TAG_MAP, m)});
    // Drops earlier output, so the warning found next can come just from the second destroy.
    Console().clear();
    EXPECT_EQ(Err("ds_map_destroy", {DsRef(DS_TAG_MAP, m)}), "");
    EXPECT_NE(Console().find("ds_map_destroy::Attempting to destroy a dsmap that is already null at index 0"),
              std::string::npos)
        << Console();
    // Slot 0 was used and is now empty, which earns a warning; slot 7 lies past the two slots ever
    // used and raises an error.
    EXPECT_NE(Err("ds_map_destroy", {::Num(7)}).find("invalid reference"), std::string::npos);
}

TEST_F(DataStructures, DirectAndNativeAdds) {
    const int32_t m = NewMap();
    ZVRValue key, value;
    ZVCreateString(&key, "k");
    value.kind = KIND_NUMBER;
    value.val = 4;
    // These entries take a plain slot and no reference. The second add returns false for the
    // existing key, and a missing map throws.
    EXPECT_TRUE(ZVKTL_ds_map_add(m, key, value));
    EXPECT_FALSE(ZVKTL_ds_map_add(m, key, value));
    std::string error;
    try {
        ZVKTL_ds_map_add(9, key, value);
    } catch (const ZVKTLException& e) {
        error = e.message();
    }
    EXPECT_EQ(error, "Data structure with index 9, does not exist");
    FREE_RValue(&key);

    EXPECT_TRUE(F_DsMapAdd_Internal(m, "n", 1.5));
    // 1 << 40 does not fit 32 bits, and the check on "i" below makes sure it is stored as a 64-bit
    // integer, not as a number.
    EXPECT_TRUE(F_DsMapAdd_Internal(m, "i", 1LL << 40, false));
    EXPECT_TRUE(F_DsMapAdd_Internal(m, "s", "text"));
    EXPECT_TRUE(F_DsMapAdd_Internal(m, 2.0, 3.0));
    // A writable array, because a string literal does not convert to the plain char pointer this
    // overload is tried with.
    char t[] = "t";
    EXPECT_TRUE(F_DsMapAdd_Internal(m, 5.0, t));
    EXPECT_FALSE(F_DsMapAdd_Internal(m, "n", 9.0));
    CDS_Map* map = GetDsMap(m);
    EXPECT_EQ(map->Find("n")->val, 1.5);
    EXPECT_EQ(KIND_OF(map->Find("i")), KIND_INT64);
    EXPECT_EQ(Text(*map->Find("s")), "text");
}

// Other modules look lists up by plain slot; a slot without a list is an
// error naming it, not a null to crash on later.
TEST_F(DataStructures, PlainSlotListLookupsRefuseAMissingList) {
    const int l = CreateDsList();
    RValue one = ::Num(1);
    GetDsList(l)->Add(&one);
    EXPECT_EQ(F_DsListGetCDS(l), GetDsList(l));
    EXPECT_EQ(F_DsListSize_Internal(l), 1);
    const int gone = CreateDsList();
    DestroyDsList(gone);
    // Three ways for a slot to have no list: negative, freed, and beyond the table. Both lookups
    // must give the same message for all of them.
    for (int slot : {-1, gone, 40}) {
        for (int form = 0; form < 2; ++form) {
            std::string error;
            try {
                if (form == 0)
                    F_DsListGetCDS(slot);
                else
                    F_DsListSize_Internal(slot);
            } catch (const ZVKTLException& e) {
                error = e.message();
            }
            EXPECT_EQ(error, "Data structure with index does not exist.") << slot << " form " << form;
        }
    }
}

TEST_F(DataStructures, EventMapsAndTeardown) {
    // The count is followed by triples of key, number and text, where a non-null text wins over
    // the number. The third triple repeats "id", so two entries result and the first value, 5,
    // stays.
    const int index = CreateDsMap(3, "id", 5.0, nullptr, "status", 0.0, "done", "id", 9.0, nullptr);
    CDS_Map* map = GetDsMap(index);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 2);
    EXPECT_EQ(map->Find("id")->val, 5);
    EXPECT_EQ(Text(*map->Find("status")), "done");
    // True here does not mean stored: the key exists and keeps 5. False is returned for a null key
    // or a map that is gone.
    EXPECT_TRUE(AddToDsMap(index, "id", 7.0));
    EXPECT_EQ(map->Find("id")->val, 5);
    EXPECT_TRUE(AddBoolToDsMap(index, "ok", true));
    EXPECT_EQ(KIND_OF(map->Find("ok")), KIND_BOOL);
    EXPECT_FALSE(AddToDsMap(index, nullptr, 1.0));
    EXPECT_TRUE(DestroyDsMap(index, true));
    EXPECT_FALSE(AddToDsMap(index, "x", "y"));
    Console().clear();
    // The second argument decides whether destroying an empty slot is reported: false stays quiet,
    // true writes the warning.
    DestroyDsMap(index, false);
    EXPECT_EQ(Console(), "");
    DestroyDsMap(index, true);
    EXPECT_NE(Console().find("DestroyDsMap Attempting to destroy map that has already been destroyed 0"),
              std::string::npos);

    // One of every kind, then the teardown frees every slot.
    CreateDsMap(0);
    CreateDsList();
    // The table owns the container from Set on, and the teardown below frees it.
    thestacks.Set(thestacks.Allocate(), new CDS_Stack());
    theprio.Set(theprio.Allocate(), new CDS_Priority());
    ZVRValue grid;
    ZVKTL_ds_grid_create(grid, 2, 2);
    const int q = DsQueueCreate();
    // The count is followed by pairs of number and text, again with text winning, so 1 and then
    // "two" come out in that order.
    DsQueueEnqueue(q, 2, 1.0, nullptr, 0.0, "two");
    EXPECT_EQ(DsQueueSize(q), 2);
    RValue out = Undef();
    DsQueueDequeue(q, &out);
    EXPECT_EQ(out.val, 1);
    DsQueueDequeue(q, &out);
    EXPECT_EQ(Text(out), "two");
    FREE_RValue(&out);
    DsQueueEnqueuePtr(q, 1, 0.0, &grid);
    DsQueueClear(q);
    EXPECT_EQ(DsQueueSize(q), 0);
    EXPECT_EQ(DsQueueSize(-1), 0);
    // A slot without a queue is passed over like a negative one: runtime
    // code calls these, and no script error may unwind through it.
    RValue none = Undef();
    EXPECT_NO_THROW({
        DsQueueEnqueue(q + 5, 1, 1.0, static_cast<const char*>(nullptr));
        DsQueueClear(q + 5);
        DsQueueDequeue(q + 5, &none);
    });
    EXPECT_EQ(KIND_OF(&none), KIND_UNDEFINED);
    EXPECT_EQ(DsQueueSize(q + 5), 0);

    // Any value other than -1 will do, so that the reset by the teardown can be seen.
    g_HTTP_AsyncLoad = 3;
    FreeAllDataStructures();
    int highest = 0, length = 0;
    for (auto count : {CountDsMapEntries, CountDsListEntries, CountDsStackEntries, CountDsQueueEntries,
                       CountDsGridEntries, CountDsPrioEntries}) {
        // Both arguments are written by the call: a highest slot of -1 means that no slot is in
        // use.
        EXPECT_EQ(count(highest, length), 0);
        EXPECT_EQ(highest, -1);
    }
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
    EXPECT_EQ(NewMap(), 0);
}

}  // namespace
