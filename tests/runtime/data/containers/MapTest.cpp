// The map container: CRC-32 buckets and their iteration order, key matching
// through the value comparison, the entry operations, copies and reading.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/support/Checksum.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "tests/runtime/data/containers/ContainerTestSupport.h"

using namespace containers_test;

namespace {

// Walks the map by position from 0 to Size() - 1, so the result shows the iteration order. The
// mask strips container marks before the kind is tested. Keys that are not strings are cut to an
// int, so the number 1 and the text "1" would both read "1".
std::vector<std::string> Keys(CDS_Map& map) {
    std::vector<std::string> keys;
    for (int i = 0; i < map.Size(); ++i) {
        const RValue* k = map.KeyAt(i);
        keys.push_back((k->kind & KIND_MASK) == KIND_STRING ? Text(k) : std::to_string(int(REAL_RValue(k))));
    }
    return keys;
}

TEST(Map, KeyHashesAreCrc32OfTheirBytes) {
    Value a = Str("a"), b = Str("b"), c = Str("c"), one = Num(1), two = Num(2);
    // The low byte is the bucket in a map of 256. 188 is 0xBC, the complement of the 0x43 that
    // ends the standard CRC-32 of "a", so the hash leaves out the usual final inversion.
    EXPECT_EQ(DsMapKeyHash(&a) & 255, 188u);
    EXPECT_EQ(DsMapKeyHash(&b) & 255, 6u);
    EXPECT_EQ(DsMapKeyHash(&c) & 255, 144u);
    EXPECT_EQ(DsMapKeyHash(&one) & 255, 22u);
    EXPECT_EQ(DsMapKeyHash(&two) & 255, 6u);
    // Integers, booleans and references hash as the double they convert to.
    Value i = I32(1), yes = Bool(true), big = I64(1);
    // Equal hashes across number kinds are what lets a look-up with an int32, int64 or boolean
    // reach an entry stored under a double.
    EXPECT_EQ(DsMapKeyHash(&i), DsMapKeyHash(&one));
    EXPECT_EQ(DsMapKeyHash(&yes), DsMapKeyHash(&one));
    EXPECT_EQ(DsMapKeyHash(&big), DsMapKeyHash(&one));
    Value undefined, empty = Str("");
    EXPECT_EQ(DsMapKeyHash(&undefined), 0u);
    EXPECT_EQ(DsMapKeyHash(&empty), 0xFFFFFFFFu);
}

TEST(Map, IteratesByBucketThenInsertion) {
    for (const std::vector<const char*>& order :
         {std::vector<const char*>{"a", "b", "c"}, std::vector<const char*>{"c", "a", "b"}}) {
        CDS_Map map;
        Value v = Num(0);
        for (const char* k : order) {
            Value key = Str(k);
            map.Add(&key, &v);
        }
        // Both insertion orders give the same sequence, since the buckets decide it: "b" is in 6,
        // "c" in 144 and "a" in 188.
        EXPECT_EQ(Keys(map), (std::vector<std::string>{"b", "c", "a"}));
    }
    // "b" and 2 share bucket 6 and keep their insertion order.
    CDS_Map shared;
    Value v = Num(0), one = Num(1), two = Num(2), b = Str("b");
    // 1 goes in first but comes out last, because its bucket 22 lies above the bucket 6 of the two
    // later keys.
    shared.Add(&one, &v);
    shared.Add(&two, &v);
    shared.Add(&b, &v);
    EXPECT_EQ(Keys(shared), (std::vector<std::string>{"2", "b", "1"}));
    // The neighbour calls take a key, not an entry. The step from 2 to "b" stays inside bucket 6,
    // the one from "b" to 1 skips the empty buckets up to 22.
    EXPECT_EQ(Text(&shared.FindNext(&two)->m_key), "b");
    EXPECT_EQ(shared.FindNext(&b)->m_key.val, 1);
    EXPECT_EQ(shared.FindNext(&one), nullptr);
    Value absent = Str("zz");
    // An absent key gives null just as the last key does, so a caller cannot tell the end of the
    // map from a key that was never there.
    EXPECT_EQ(shared.FindNext(&absent), nullptr);
    EXPECT_EQ(shared.FindPrevious(&two), nullptr);
    EXPECT_EQ(shared.FindPrevious(&one)->m_key.kind, KIND_STRING);
    EXPECT_EQ(shared.FindFirst()->m_key.val, 2);
    EXPECT_EQ(shared.FindLast()->m_key.val, 1);

    // Sixteen buckets: hash AND 15.
    CDS_Map small(16);
    EXPECT_EQ(small.m_pTable->Buckets(), 16);
    // With the mask 15 these two now share a bucket: 22 AND 15 is 6 for the number 1, and "b"
    // stays at 6.
    small.Add(&one, &v);
    small.Add(&b, &v);
    EXPECT_EQ(small.m_pTable->BucketOf(DsMapKeyHash(&one)), int(DsMapKeyHash(&one) & 15));
}

TEST(Map, KeysMatchThroughTheComparison) {
    CDS_Map map;
    Value one = Num(1), value = Str("v");
    map.Add(&one, &value);
    Value i = I32(1), yes = Bool(true), text = Str("1");
    EXPECT_NE(map.Find(&i), nullptr);
    EXPECT_NE(map.Find(&yes), nullptr);
    // The value comparison would call the text "1" and the number 1 equal, as it does with "10"
    // and 10. The bytes of the text hash differently from those of the double, so the look-up
    // still misses.
    EXPECT_EQ(map.Find(&text), nullptr);

    // 0 and -0 differ in their bytes, so in their buckets.
    Value zero = Num(0.0), negative = Num(-0.0);
    EXPECT_TRUE(map.Add(&zero, &value));
    EXPECT_TRUE(map.Add(&negative, &value));
    EXPECT_EQ(map.Size(), 3);

    // NaN never equals itself: every add appends and nothing finds it.
    Value nan = Num(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(map.Add(&nan, &value));
    EXPECT_TRUE(map.Add(&nan, &value));
    EXPECT_FALSE(map.Exists(&nan));
    EXPECT_EQ(map.Size(), 5);
}

TEST(Map, AddReplaceSetAndDelete) {
    CDS_Map map;
    Value a = Str("a"), b = Str("b"), one = Num(1), two = Num(2);
    EXPECT_TRUE(map.Add(&a, &one));
    // Add never overwrites: for a key already present it returns false and leaves the stored
    // value, here 1, alone.
    EXPECT_FALSE(map.Add(&a, &two));
    EXPECT_EQ(map.Find("a")->val, 1);

    // Replace stores the value either way. Its result only tells whether the key was there before,
    // so false here still means that "b" now holds 2.
    EXPECT_FALSE(map.Replace(&b, &two));
    EXPECT_EQ(map.Find("b")->val, 2);
    EXPECT_TRUE(map.Replace(&b, &one));
    EXPECT_EQ(map.Find("b")->val, 1);

    // Set over a stored 32-bit key 1 keeps the entry in place with the new key.
    CDS_Map keys;
    Value i = I32(1), c = Str("c"), slot;
    keys.Add(&i, &a);
    keys.Add(&c, &a);
    const std::vector<std::string> before = Keys(keys);
    // The number 1 hashes and compares like the stored int32 1, so Set finds that entry. The slot
    // receives the value being pushed out, "a", not the new one.
    keys.Set(&one, &b, &slot);
    EXPECT_EQ(Text(&slot), "a");
    EXPECT_EQ(Keys(keys), before);
    // Keys() prints both kinds of 1 alike, so only the kind of the stored key shows that Set
    // replaced the key along with the value.
    EXPECT_EQ(keys.Find(&one)->m_key.kind, KIND_NUMBER);
    // A new key: the slot receives the new value.
    keys.Set(&two, &c, &slot);
    EXPECT_EQ(Text(&slot), "c");
    EXPECT_EQ(keys.Size(), 3);

    // A plain RValue will do, as a null key holds nothing that needs releasing.
    RValue null{};
    null.kind = KIND_NULL;
    EXPECT_EQ(ErrorOf([&] { keys.Set(&null, &one); }), "Illegal key type for ds_map");

    EXPECT_TRUE(map.Delete(&a));
    EXPECT_FALSE(map.Delete(&a));
    EXPECT_EQ(map.Size(), 1);
    map.Clear();
    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.FindFirst(), nullptr);
}

TEST(Map, AddFromTextTriples) {
    CDS_Map map;
    // The third argument decides what is stored: a null text means the number is the value, any
    // other text wins over the number, as "done" does over 0.
    EXPECT_TRUE(map.Add("id", 5, nullptr));
    EXPECT_TRUE(map.Add("status", 0, "done"));
    EXPECT_FALSE(map.Add("id", 6, nullptr));
    EXPECT_EQ(map.Find("id")->val, 5);
    EXPECT_EQ(Text(map.Find("status")), "done");
}

TEST(Map, FewerThanOneBucketGivesTheDefault) {
    for (int n : {0, -1, -100}) {
        CDS_Map map(n);
        EXPECT_EQ(map.m_pTable->Buckets(), 256);
        Value k = Str("key"), v = Num(1);
        EXPECT_TRUE(map.Add(&k, &v));
        EXPECT_NE(map.Find(&k), nullptr);
    }
    // A count that is no power of two still keeps every key inside.
    CDS_Map odd(10);
    // Each key is stored with itself as value, so a look-up that landed on another entry would
    // show up as a wrong number.
    for (int i = 0; i < 100; ++i) {
        Value k = Num(i), v = Num(i);
        odd.Add(&k, &v);
    }
    EXPECT_EQ(odd.Size(), 100);
    Value k = Num(57);
    EXPECT_EQ(odd.Find(&k)->m_value.val, 57);
}

TEST(Map, AssignCopiesInIterationOrder) {
    CDS_Map source(16), copy;
    Value v = Num(1);
    for (const char* k : {"x", "y", "z", "w"}) {
        Value key = Str(k);
        source.Add(&key, &v);
    }
    Value array = Arr({1});
    Value key = Str("arr");
    source.Add(&key, &array);
    EXPECT_NE(source.m_pProxy, nullptr);
    Value old = Str("old");
    copy.Add(&old, &v);
    // Assign drops what the target held, so "old" is gone and only the four letters and "arr"
    // remain. The target keeps its own bucket count instead of taking over the 16 of the source.
    copy.Assign(&source);
    EXPECT_EQ(copy.Size(), 5);
    EXPECT_EQ(copy.Find(&old), nullptr);
    EXPECT_NE(copy.m_pProxy, nullptr);
    // Rehashed with this map's 256 buckets.
    EXPECT_EQ(copy.m_pTable->Buckets(), 256);
    EXPECT_NE(copy.Find("z"), nullptr);
    // The array is shared, not cloned: both maps point to the same record.
    EXPECT_EQ(copy.Find("arr")->pRefArray, array.pRefArray);
}

TEST(Map, ReadingEmptiesTheMapFirst) {
    CDS_Map map;
    Value a = Str("a"), v = Num(1);
    map.Add(&a, &v);
    // The old content is lost even when the text is refused, so a caller cannot fall back on it
    // after a false result.
    EXPECT_FALSE(map.ReadFromString("XYZ"));
    EXPECT_TRUE(map.Empty());
    map.Add(&a, &v);
    EXPECT_FALSE(map.ReadFromString("A"));
    EXPECT_FALSE(map.ReadFromString(nullptr));
    EXPECT_TRUE(map.Empty());
    // A count that the bytes cannot hold.
    EXPECT_FALSE(map.ReadFromString("93010000FFFFFF7F"));
    // A repeated key keeps its first value.
    CDS_Map twice;
    // 403, 2 entries: "a" -> 1, "a" -> 2
    ASSERT_TRUE(twice.ReadFromString(
        "930100000200000001000000010000006100000000000000000000F03F01000000010000006100000000000000000000"
        "0040"));
    // The text announces two entries but the map ends up with one, so the size after reading can
    // be below the stored count.
    EXPECT_EQ(twice.Size(), 1);
    EXPECT_EQ(twice.Find("a")->val, 1);
}

TEST(Map, CollectorProxyComesWithCollectableValues) {
    CDS_Map map;
    Value k = Str("k"), n = Num(1), array = Arr({2});
    // A number needs no collector proxy, so the pointer stays null until the array arrives through
    // Set. Clear takes the proxy away again, so code must test the pointer before using it.
    map.Add(&k, &n);
    EXPECT_EQ(map.m_pProxy, nullptr);
    Value k2 = Str("k2");
    map.Set(&k2, &array);
    ASSERT_NE(map.m_pProxy, nullptr);
    EXPECT_EQ(map.m_pProxy->m_dsKind, 1);
    map.Clear();
    EXPECT_EQ(map.m_pProxy, nullptr);
}

TEST(Map, EventMapsInTheTable) {
    // Each entry is a name, an optional text and a number. The second "id" with 7 is dropped under
    // the first-wins rule of Add, which leaves two entries and the value 5.
    const DsMapInit entries[] = {{"id", nullptr, 5}, {"status", "done", 0}, {"id", nullptr, 7}};
    const int index = CreateDsMap(3, entries);
    CDS_Map* map = GetDsMap(index);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 2);
    EXPECT_EQ(map->Find("id")->val, 5);
    const int empty = CreateDsMap(0, nullptr);
    EXPECT_EQ(GetDsMap(empty)->Size(), 0);
    EXPECT_TRUE(DestroyDsMap(index, false));
    EXPECT_EQ(GetDsMap(index), nullptr);
    EXPECT_FALSE(DestroyDsMap(index, false));
    // The freed slot is the next one handed out.
    EXPECT_EQ(CreateDsMap(), index);
    // The table of maps is global, so the empty map and the one in the reused slot must go before
    // the next test counts maps.
    DsMap_FreeAll();
    EXPECT_EQ(DsMap_Count(), 0);
}

// Every operation against a model of the order: buckets upwards, each in
// insertion order. Maps grow through a few members (kept in one block) into
// the hashed table and are emptied back, with keys that share buckets, and
// the answers must be those of the model at every step; a copy takes the
// model's entries in that order into its own buckets.
TEST(Map, EveryOperationKeepsTheBucketOrderThroughAnySize) {
    struct Entry {
        std::string key;  // "#n" for the number n
        // The bucket is kept with the entry so that place() can order entries without hashing
        // their keys again.
        int bucket;
        double value;
    };
    // The "#" prefix keeps number and text keys apart in the model, and nameOf is the exact
    // inverse. This holds because no text key in the pool starts with "#".
    auto keyOf = [](const std::string& name) {
        return name[0] == '#' ? Num(std::stod(name.substr(1))) : Str(name.c_str());
    };
    auto nameOf = [](const RValue* k) {
        return (k->kind & KIND_MASK) == KIND_STRING ? Text(k) : "#" + std::to_string(int(REAL_RValue(k)));
    };
    // Twenty keys are more than 4 or 16 buckets can hold one by one, so in those maps some keys
    // must share a bucket once all are present.
    std::vector<std::string> pool;
    for (int i = 0; i < 14; ++i) pool.push_back("k" + std::to_string(i));
    for (int i = 0; i < 6; ++i) pool.push_back("#" + std::to_string(i));
    for (const int buckets : {4, 16, 256, 1024}) {
        CDS_Map map(buckets);
        std::vector<Entry> model;
        auto bucketOf = [&](const std::string& name, int of) {
            Value k = keyOf(name);
            // ANDing with the count less one gives the bucket only for powers of two, so the
            // counts in the loop above must stay such.
            return int(DsMapKeyHash(&k) & uint32_t(of - 1));
        };
        auto place = [&](std::vector<Entry>& into, Entry e) {
            // Searches back from the end past higher buckets and stops at an equal one, so a
            // newcomer follows its bucket mates. A new 6 put into 6, 6, 22 lands at index 2.
            size_t at = into.size();
            while (at > 0 && into[at - 1].bucket > e.bucket) --at;
            into.insert(into.begin() + long(at), e);
        };
        auto found = [&](const std::string& name) {
            for (size_t i = 0; i < model.size(); ++i)
                if (model[i].key == name) return int(i);
            return -1;
        };
        // The fixed seed makes each run repeat the same steps, so a failing step number can be
        // reached again. The shift drops the low bits, which repeat after short periods in such a
        // generator.
        uint32_t seed = 249u + uint32_t(buckets);
        auto next = [&seed](uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        };
        for (int step = 0; step < 3000; ++step) {
            const std::string name = pool[next(uint32_t(pool.size()))];
            Value key = keyOf(name), value = Num(step);
            const int at = found(name);
            // Out of 100 draws 45 add, 15 set, 8 replace, 30 delete and 2 clear. Growth outweighs
            // deletion, and the rare clear sends the map back through the small sizes.
            const uint32_t op = next(100);
            const std::string what = std::to_string(buckets) + " buckets, step " + std::to_string(step);
            if (op < 45) {
                EXPECT_EQ(map.Add(&key, &value), at < 0) << what;
                if (at < 0) place(model, {name, bucketOf(name, buckets), double(step)});
            } else if (op < 60) {
                map.Set(&key, &value);
                if (at < 0)
                    place(model, {name, bucketOf(name, buckets), double(step)});
                else
                    model[size_t(at)].value = step;
            } else if (op < 68) {
                EXPECT_EQ(map.Replace(&key, &value), at >= 0) << what;
                if (at < 0)
                    place(model, {name, bucketOf(name, buckets), double(step)});
                else
                    model[size_t(at)].value = step;
            } else if (op < 98) {
                EXPECT_EQ(map.Delete(&key), at >= 0) << what;
                if (at >= 0) model.erase(model.begin() + at);
            } else {
                map.Clear();
                model.clear();
            }
            // The sizes must agree before the loops below, which use model positions as map
            // positions.
            ASSERT_EQ(map.Size(), int(model.size())) << what;
            for (size_t i = 0; i < model.size(); ++i) {
                ASSERT_EQ(nameOf(map.KeyAt(int(i))), model[i].key) << what;
                EXPECT_EQ(map.ValueAt(int(i))->val, model[i].value) << what;
            }
            MapStore* e = map.FindFirst();
            // The walk steps by key. The assertion inside ends the test on a null entry before the
            // loop header could follow it, and after the last entry the walk must have come to
            // null.
            for (size_t i = 0; i < model.size(); ++i, e = map.FindNext(&e->m_key)) {
                ASSERT_NE(e, nullptr) << what;
                EXPECT_EQ(nameOf(&e->m_key), model[i].key) << what;
                MapStore* before = map.FindPrevious(&e->m_key);
                EXPECT_EQ(before ? nameOf(&before->m_key) : "", i > 0 ? model[i - 1].key : "") << what;
            }
            EXPECT_EQ(e, nullptr) << what;
            if (!model.empty()) {
                EXPECT_EQ(nameOf(&map.FindLast()->m_key), model.back().key) << what;
            }
            // The whole pool is looked up, not just the stored keys, so an entry that outlives its
            // deletion is noticed too.
            for (const std::string& other : pool) {
                Value k = keyOf(other);
                const int i = found(other);
                MapStore* hit = map.Find(&k);
                ASSERT_EQ(hit != nullptr, i >= 0) << what << " " << other;
                if (hit) {
                    EXPECT_EQ(hit->m_value.val, model[size_t(i)].value) << what;
                }
            }
        }
        // A copy into 16 buckets: the source's order, placed in its own buckets.
        CDS_Map copy(16);
        copy.Assign(&map);
        std::vector<Entry> copied;
        // Placing the entries in model order keeps bucket mates as the source had them. In 256
        // buckets 2 (bucket 6) precedes 1 (bucket 22); in 16 both fall into 6 and 2 stays first.
        for (const Entry& e : model) place(copied, {e.key, bucketOf(e.key, 16), e.value});
        ASSERT_EQ(copy.Size(), int(copied.size()));
        for (size_t i = 0; i < copied.size(); ++i) EXPECT_EQ(nameOf(copy.KeyAt(int(i))), copied[i].key);
    }
}

// Keys appended without a look-up (the legacy text form) stay in order, and
// a look-up finds the first of equal keys.
TEST(Map, AppendedEqualKeysKeepTheirOrder) {
    for (const int buckets : {256, 1024}) {
        CDS_Map map(buckets);
        for (int i = 0; i < 12; ++i) {
            Value k = Str(i % 2 ? "odd" : "even"), v = Num(i);
            // AddAppend does not check for an equal key, so six entries named "even" with values
            // 0, 2, 4 and so on pile up beside six named "odd".
            map.AddAppend(&k, &v);
        }
        ASSERT_EQ(map.Size(), 12);
        Value even = Str("even");
        EXPECT_EQ(map.Find(&even)->m_value.val, 0);
        // Delete removes only the first match. The entry with 0 goes, the next look-up gives 2,
        // and 11 of the 12 entries remain.
        EXPECT_TRUE(map.Delete(&even));
        EXPECT_EQ(map.Find(&even)->m_value.val, 2);
        EXPECT_EQ(map.Size(), 11);
    }
}

}  // namespace
