// Records kept per instance: each live instance keeps its own whatever its
// address and id, an instance made where a destroyed one was (its memory or
// its id) starts afresh, and a stream of instances made and destroyed keeps
// the table small.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "app/core/InstanceRecords.h"
#include "runtime/world/Instance.h"
#include "tests/app/harness/Harness.h"

namespace {

using tovarin::rt::InstanceRecords;

struct Note {
    int value = 0;
};

// Memory to make instances at chosen places: two places this far apart
// fell on one entry of a table indexed by address.
constexpr size_t kApart = size_t{1} << 17;

struct Arena {
    static constexpr size_t kPlaces = 2;
    Arena() : bytes(new std::byte[kApart * kPlaces + alignof(std::max_align_t)]) {}
    void* At(size_t place) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(bytes.get()) + alignof(std::max_align_t) - 1;
        return reinterpret_cast<void*>((base & ~uintptr_t{alignof(std::max_align_t) - 1}) + place * kApart);
    }
    CInstance* Make(size_t place, int id) { return ::new (At(place)) CInstance(id, -1); }
    static void Destroy(CInstance* instance) { instance->~CInstance(); }
    std::unique_ptr<std::byte[]> bytes;
};

constexpr int kFirstId = 300001;
// Far enough for any table of this test to take both ids to one home.
constexpr int kSameHome = 1 << 20;

TEST(InstanceRecords, InstancesSharingAnAddressSlotOrIdHomeEachKeepTheirRecord) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        Arena arena;
        CInstance* a = arena.Make(0, kFirstId);
        CInstance* b = arena.Make(1, kFirstId + kSameHome);
        InstanceRecords<Note> records;
        records.Of(a).value = 1;
        records.Of(b).value = 2;
        Note* kept = &records.Of(a);
        // Many more instances make the table grow; a's record stays put.
        std::vector<CInstance*> others;
        for (int n = 1; n <= 1000; ++n) {
            others.push_back(new CInstance(kFirstId + n, -1));
            records.Of(others.back()).value = 10 + n;
        }
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(records.Of(a).value, 1);
            EXPECT_EQ(records.Of(b).value, 2);
        }
        EXPECT_EQ(&records.Of(a), kept);
        for (size_t n = 0; n < others.size(); ++n) EXPECT_EQ(records.Of(others[n]).value, 11 + int(n));
        for (CInstance* other : others) delete other;
        Arena::Destroy(a);
        Arena::Destroy(b);
    });
}

TEST(InstanceRecords, AnInstanceWhereADestroyedOneWasStartsAfresh) {
    struct Case {
        const char* what;
        size_t place;
        int id;
    };
    const Case cases[] = {
        {"its memory, another id", 0, kFirstId + 7},
        {"its id, other memory", 1, kFirstId},
    };
    for (const Case& c : cases) {
        Harness_Run("{}", [&](const HarnessFrames&) {
            Arena arena;
            InstanceRecords<Note> records;
            CInstance* gone = arena.Make(0, kFirstId);
            records.Of(gone).value = 5;
            Arena::Destroy(gone);
            CInstance* made = arena.Make(c.place, c.id);
            EXPECT_EQ(records.Of(made).value, 0) << c.what;
            records.Of(made).value = 6;
            EXPECT_EQ(records.Of(made).value, 6) << c.what;
            Arena::Destroy(made);
        });
    }
}

// A dead instance's record, handed out again after the table drops it,
// comes as new: nothing of the dead one's reaches the next.
TEST(InstanceRecords, ManyMadeAndDestroyedKeepTheTableBounded) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        InstanceRecords<Note> records;
        constexpr int kAlive = 40;
        std::vector<CInstance*> alive;
        size_t mostSlots = 0, mostRecords = 0;
        for (int n = 0; n < 50000; ++n) {
            if (alive.size() == kAlive) {
                delete alive.front();
                alive.erase(alive.begin());
            }
            alive.push_back(new CInstance(kFirstId + n, -1));
            Note& note = records.Of(alive.back());
            EXPECT_EQ(note.value, 0) << "instance " << n;
            note.value = n + 1;
            if (n == 1000) mostSlots = records.Slots(), mostRecords = records.RecordsMade();
        }
        EXPECT_LE(records.Slots(), mostSlots);
        EXPECT_LE(records.RecordsMade(), mostRecords);
        EXPECT_LE(records.Held(), records.Slots() / 2);
        for (size_t i = 0; i < alive.size(); ++i) EXPECT_EQ(records.Of(alive[i]).value, 50000 - kAlive + int(i) + 1);
        for (CInstance* instance : alive) delete instance;
    });
}

}  // namespace
