// The rooms as packed: every room's layers, and the first room, which alone
// places the persistent controller.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/data/GameHeader.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"
#include "tests/app/harness/AppFixture.h"
#include "tools/packer/Packer.h"

namespace {

// Offsets in the packed file need not be aligned for a direct uint32_t read, so the bytes are
// copied. The value comes out in the host's byte order, and the caller must keep at + 4 within the
// file.
uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
    uint32_t v;
    std::memcpy(&v, f.data() + at, 4);
    return v;
}

// The name is a copy, so a PackedLayer stays valid after the file's bytes are gone.
struct PackedLayer {
    std::string name;
    uint32_t type;  // 1 background, 2 instances
    int32_t depth;
};

// Each room's layers, read from the packed file's room records.
std::vector<std::vector<PackedLayer>> RoomLayers(const std::vector<uint8_t>& f) {
    std::vector<std::vector<PackedLayer>> rooms;
    // Chunks follow an 8-byte file header, each with a 4-byte tag, a 4-byte body length and the
    // body. A chunk at 8 with length 100 is followed by one at 8 + 8 + 100 = 116.
    for (size_t pos = 8; pos + 8 <= f.size(); pos += 8 + U32(f, pos + 4)) {
        if (std::memcmp(f.data() + pos, "ROOM", 4) != 0) continue;
        const uint32_t count = U32(f, pos + 8);
        for (uint32_t r = 0; r < count; ++r) {
            // The body of ROOM is a count and then one offset per room, counted from the start of
            // the file and not from the chunk. For r = 2 the offset is read at pos + 20.
            const uint32_t record = U32(f, pos + 12 + 4 * r);
            std::vector<PackedLayer> layers;
            // A room with a zero offset still gets an empty entry, so a position in the result
            // stays equal to the room index.
            if (record != 0) {
                const uint32_t list = U32(f, record + 92);
                for (uint32_t l = 0; l < U32(f, list); ++l) {
                    const uint32_t layer = U32(f, list + 4 + 4 * l);
                    // The name is itself behind an offset and is read up to its terminating zero.
                    // Depth is converted to signed because layers may lie below zero.
                    layers.push_back({reinterpret_cast<const char*>(f.data() + U32(f, layer)), U32(f, layer + 8),
                                      int32_t(U32(f, layer + 12))});
                }
            }
            rooms.push_back(layers);
        }
    }
    return rooms;
}

TEST(TovarinRooms, EveryRoomHasTheFourInstanceLayersAndABackgroundInOrder) {
    const auto file = packer::PackGameData(App_Description(), App_SourceRoot() + "/assets");
    const auto rooms = RoomLayers(file);
    ASSERT_EQ(rooms.size(), 15u);
    for (size_t r = 0; r < rooms.size(); ++r) {
        // Keying by name leaves the order of layers in the file out of the test; their order is
        // judged by depth alone.
        std::map<std::string, PackedLayer> byName;
        for (const PackedLayer& l : rooms[r]) byName[l.name] = l;
        for (const char* name : {"la_9", "la_10", "la_11", "la_12"}) {
            // This must come before byName[name], which would insert an empty layer for a missing
            // name and compare that.
            ASSERT_EQ(byName.count(name), 1u) << "room " << r << " " << name;
            EXPECT_EQ(byName[name].type, 2u) << "room " << r << " " << name;
        }
        ASSERT_EQ(byName.count("Background"), 1u) << "room " << r;
        EXPECT_EQ(byName["Background"].type, 1u);
        // Back to front (a greater depth is further back): Background, la_9, la_10, la_12, la_11.
        EXPECT_GT(byName["Background"].depth, byName["la_9"].depth) << r;
        // The comparisons are strict, so two layers at the same depth fail as well.
        EXPECT_GT(byName["la_9"].depth, byName["la_10"].depth) << r;
        EXPECT_GT(byName["la_10"].depth, byName["la_12"].depth) << r;
        EXPECT_GT(byName["la_12"].depth, byName["la_11"].depth) << r;
    }
}

using FirstRoom = AppTest;

TEST_F(FirstRoom, StartRoomIsFirstAndPlacesGlobalsBeforeTheController) {
    ASSERT_TRUE(LoadTovarin());
    ASSERT_GT(g_RoomOrderCount, 0u);
    // The order list holds room indices, so its first entry must be 1, rm_start.
    EXPECT_EQ(g_pRoomOrder[0], 1u);
    const CRoom* start = Room_Data(1);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(start->m_pStorage, nullptr);
    std::vector<int> objects;
    // The position of a record is what counts here: the globals object must come ahead of the
    // controller. Whatever follows the first two is left free.
    for (int64_t i = 0; i < start->m_pStorage->count; ++i)
        objects.push_back(start->m_pStorage->records[i]->objectIndex);
    ASSERT_GE(objects.size(), 2u);
    EXPECT_EQ(objects[0], 42);  // ob_globals
    EXPECT_EQ(objects[1], 54);  // ob_persistent
}

TEST_F(FirstRoom, NoOtherRoomPlacesThePersistentController) {
    // A second controller would run every timer twice; the start room is left
    // at once and never entered again.
    ASSERT_TRUE(LoadTovarin());
    for (int r = 0; r < 15; ++r) {
        if (r == 1) continue;
        const CRoom* room = Room_Data(r);
        ASSERT_NE(room, nullptr) << r;
        // A room without storage has no records to search and passes; in the start room the same
        // state is a failure.
        if (!room->m_pStorage) continue;
        for (int64_t i = 0; i < room->m_pStorage->count; ++i)
            EXPECT_NE(room->m_pStorage->records[i]->objectIndex, 54) << Room_Name(r);
    }
}

}  // namespace
