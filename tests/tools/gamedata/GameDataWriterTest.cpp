// The game data writer: container layout, alignment, offsets, strings and the header.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"

using namespace gamedata;

namespace {

// A record chunk with offsets to strings and to a place inside another chunk.
std::vector<uint8_t> WriteFixture(GameDataWriter& w) {
    // Fields not set here keep their defaults, and one of them brings the string "Default" into
    // the file.
    Gen8Header h;
    h.gameName = "Fixture";
    h.roomOrder = {2, 0, 1};
    WriteGen8(w, h);

    // The label is used in OBJT before its place in ROOM is known, so the writer has to fill in
    // that offset afterwards.
    Label later = w.newLabel();
    w.beginChunk("OBJT");
    w.u32(2);
    w.stringOffset("ob_login");
    w.offset(later);
    w.u8(7);  // leaves the chunk unaligned until the writer pads it
    w.endChunk();

    w.beginChunk("ROOM");
    w.place(later);
    w.u32(0xDEADBEEF);
    w.stringOffset("ob_login");  // shares the record written for the object
    w.stringOffset("rm_main");
    w.endChunk();
    // Comes after the chunks that use strings, because the writer takes no new text once the
    // string chunk is written.
    w.stringChunk();
    return w.finish();
}

}  // namespace

TEST(GameDataWriter, RoundTripEveryOffsetResolvesInsideTheFile) {
    GameDataWriter w;
    auto file = WriteFixture(w);

    // Guards the reads of the first eight bytes below.
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(0, std::memcmp(file.data(), "FORM", 4));
    // The container's length leaves out its own tag and length word, eight bytes together.
    EXPECT_EQ(ReadU32(&file[4]), file.size() - 8);

    auto list = WalkChunks(file);
    ASSERT_TRUE(list.error.empty()) << list.error;
    ASSERT_EQ(list.chunks.size(), 4u);
    EXPECT_EQ(list.chunks[0].tag, "GEN8");
    EXPECT_EQ(list.chunks[1].tag, "OBJT");
    EXPECT_EQ(list.chunks[2].tag, "ROOM");
    EXPECT_EQ(list.chunks[3].tag, "STRG");
    for (const auto& c : list.chunks) {
        EXPECT_EQ(c.offset % 4, 0u) << c.tag;
        // OBJT is the case that matters: three words and one byte make 13 bytes, which the writer
        // must pad to a multiple of 4.
        EXPECT_EQ(c.length % 4, 0u) << c.tag;
    }

    // The writer remembers where it wrote each offset. A zero there would be one that was never
    // filled in.
    for (uint32_t pos : w.offsetPositions()) {
        const uint32_t target = ReadU32(&file[pos]);
        EXPECT_NE(target, 0u) << "offset at " << pos;
        EXPECT_LT(target, file.size()) << "offset at " << pos;
    }

    // The object's second offset points at the first word of the room chunk.
    const auto& objt = list.chunks[1];
    const auto& room = list.chunks[2];
    // The object body holds the count at 0, the string offset at 4 and the label's offset at 8.
    // The label was placed before anything else in ROOM, so it equals the start of that body.
    EXPECT_EQ(ReadU32(&file[objt.offset + 8]), room.offset);
    EXPECT_EQ(ReadU32(&file[room.offset]), 0xDEADBEEFu);

    // String offsets in records point at the text; one text, one record.
    const uint32_t objName = ReadU32(&file[objt.offset + 4]);
    EXPECT_EQ(ReadCString(file.data(), file.size(), objName), "ob_login");
    // The second use of the same text gets the same offset, not a copy.
    EXPECT_EQ(ReadU32(&file[room.offset + 4]), objName);
    EXPECT_EQ(ReadU32(&file[objName - 4]), 8u);  // the length word before the text

    // The STRG list points at length words, and every string ends with a zero.
    const auto& strg = list.chunks[3];
    const uint32_t count = ReadU32(&file[strg.offset]);
    // Five string uses would be counted if "ob_login" were stored twice; shared, it counts once.
    ASSERT_EQ(count, 4u);  // "Default", "Fixture", "ob_login", "rm_main"
    for (uint32_t i = 0; i < count; ++i) {
        // The entries follow the count, at 4, 8 and so on. Each leads to a length word, four bytes
        // before the place that string offsets in records point at.
        const uint32_t rec = ReadU32(&file[strg.offset + 4 + 4 * i]);
        ASSERT_LT(rec + 4, file.size());
        const uint32_t len = ReadU32(&file[rec]);
        // Makes sure the terminating zero, at rec + 4 + len, is still inside the file before it is
        // read.
        ASSERT_LE(rec + 4 + len, file.size() - 1);
        EXPECT_EQ(file[rec + 4 + len], 0);
        // Reading up to the first zero must give the stored length, so no text holds a zero of its
        // own.
        EXPECT_EQ(ReadCString(file.data(), file.size(), rec + 4)->size(), len);
    }
}

TEST(GameDataWriter, ChunkOffABoundaryCannotBeWritten) {
    GameDataWriter w(GameDataWriter::Options{.padChunks = false});
    w.beginChunk("ABCD");
    w.u8(1);
    w.endChunk();
    // With padding off, the one-byte body ends at 17: eight bytes of container header, eight of
    // chunk header and one of data. Ending the chunk is accepted; starting the next one there is
    // not.
    EXPECT_THROW(w.beginChunk("EFGH"), WriteError);
}

TEST(GameDataWriter, MisuseIsRefused) {
    {
        GameDataWriter w;
        Label never = w.newLabel();
        w.beginChunk("ABCD");
        w.offset(never);
        w.endChunk();
        // The label was never placed, so its offset has no value to be filled with, and this shows
        // only at the end.
        EXPECT_THROW(w.finish(), WriteError);
    }
    {
        GameDataWriter w;
        // Tags are four characters. The refused call opens no chunk, so the next beginChunk works
        // on the same writer.
        EXPECT_THROW(w.beginChunk("TOOLONG"), WriteError);
        w.beginChunk("ABCD");
        // While a chunk is open, neither a second chunk nor the end of the file is accepted.
        EXPECT_THROW(w.beginChunk("EFGH"), WriteError);
        EXPECT_THROW(w.finish(), WriteError);
    }
    {
        GameDataWriter w;
        w.stringChunk();
        // The string list is already written and could not include this text.
        EXPECT_THROW(w.stringText("late"), WriteError);
    }
}

TEST(GameDataWriter, WalkReportsADamagedContainer) {
    GameDataWriter w;
    w.beginChunk("ABCD");
    w.u32(1);
    w.endChunk();
    auto file = w.finish();
    // Byte 12 is the low byte of the first chunk's length, after the container's eight bytes and
    // the four-byte tag. The body starts at 16 and would now end at 216.
    file[12] = 200;  // the chunk's length now runs past the end
    auto list = WalkChunks(file);
    // The damaged chunk is left out of the list as well as reported.
    EXPECT_TRUE(list.chunks.empty());
    EXPECT_NE(list.error.find("past the end"), std::string::npos);

    // A container of length zero is valid: it has no chunks and gives no error.
    std::vector<uint8_t> tiny = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    auto none = WalkChunks(tiny);
    EXPECT_TRUE(none.chunks.empty());
    EXPECT_TRUE(none.error.empty());
}

// Every format version lays out the header so that it reads back whole, with the
// room order at the word the loader expects.
TEST(Gen8, EveryVersionRoundTrips) {
    struct Case {
        uint8_t version;
        // The index, in 32-bit words from the start of the chunk body, of the room count; the room
        // numbers come after it. For version 6 that is word 11, byte 44.
        uint32_t roomWord;
    };
    const Case cases[] = {{6, 11},  {7, 11},  {8, 25},  {9, 25},  {10, 26}, {11, 28},
                          {12, 30}, {13, 31}, {14, 32}, {15, 32}, {17, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        GameDataWriter w;
        // The fields compared below hold different values, so one read from another's place would
        // not pass.
        Gen8Header h;
        h.version = c.version;
        h.gameName = "Game";
        h.displayName = "Shown";
        h.gameId = 42;
        h.windowWidth = 640;
        h.windowHeight = 480;
        h.flags = 0x401;
        h.crc = 0x12345678;
        h.md5[0] = 0xAB;
        h.buildTime = 1700000000;
        h.licensedTargets = 0x1122334455667788ull;
        h.functionClassifications = 0x0F;
        h.steamAppId = 9;
        h.debuggerPort = 7000;
        h.roomOrder = {3, 1};
        h.gameSpeed = 30.0f;
        WriteGen8(w, h);
        auto file = w.finish();
        auto list = WalkChunks(file);
        ASSERT_TRUE(list.error.empty());
        ASSERT_FALSE(list.chunks.empty());
        const auto& gen = list.chunks[0];
        EXPECT_EQ(Gen8RoomOrderWord(c.version), c.roomWord);
        // The count of the two rooms set above, read straight from the bytes, so a writer and
        // reader that share a wrong place cannot agree unnoticed.
        EXPECT_EQ(ReadU32(&file[gen.offset + 4 * c.roomWord]), 2u);

        std::string error;
        auto back = ReadGen8(file.data(), file.size(), gen.offset, gen.length, &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->version, c.version);
        EXPECT_EQ(back->gameName, "Game");
        EXPECT_EQ(back->gameId, 42u);
        EXPECT_EQ(back->crc, 0x12345678u);
        EXPECT_EQ(back->md5[0], 0xAB);
        EXPECT_EQ(back->buildTime, 1700000000);
        EXPECT_EQ(back->roomOrder, (std::vector<uint32_t>{3, 1}));
        // From here on fields are compared only from the version that carries them. The room word
        // moves along with them: the display name takes it from 25 to 26 at version 10, and the
        // 64-bit targets take it to 28 at version 11.
        if (c.version >= 8) {
            EXPECT_EQ(back->windowWidth, 640u);
            EXPECT_EQ(back->flags, 0x401u);
        }
        if (c.version >= 10) {
            EXPECT_EQ(back->displayName, "Shown");
        }
        if (c.version >= 11) {
            EXPECT_EQ(back->licensedTargets, 0x1122334455667788ull);
        }
        if (c.version >= 12) {
            EXPECT_EQ(back->functionClassifications, 0x0Fu);
        }
        if (c.version >= 13) {
            EXPECT_EQ(back->steamAppId, 9u);
        }
        if (c.version >= 14) {
            EXPECT_EQ(back->debuggerPort, 7000u);
            EXPECT_EQ(back->gameSpeed, 30.0f);
        }
    }
}

TEST(Gen8, VersionFiveOrBelowIsRefused) {
    GameDataWriter w;
    Gen8Header h;
    h.version = 5;
    // The version is refused as the header is written, before finish is called.
    EXPECT_THROW(WriteGen8(w, h), WriteError);
}

TEST(Gen8, ShortOrHostileHeaderIsReportedNotRead) {
    GameDataWriter w;
    Gen8Header h;
    h.roomOrder = {1};
    WriteGen8(w, h);
    auto file = w.finish();
    auto list = WalkChunks(file);
    const auto& gen = list.chunks[0];
    std::string error;
    // The file is whole, but the stated length of 20 bytes is too short for a header, and the
    // reader must go by that length.
    EXPECT_FALSE(ReadGen8(file.data(), file.size(), gen.offset, 20, &error));
    // A room count larger than the chunk.
    std::vector<uint8_t> bad = file;
    // Word 32 holds the room count in the default header. With its lowest and highest bytes
    // changed, the count goes from 1 to 0x7F0000FF, and four bytes for each room would no longer
    // fit in 32 bits.
    bad[gen.offset + 4 * 32] = 0xFF;
    bad[gen.offset + 4 * 32 + 3] = 0x7F;
    EXPECT_FALSE(ReadGen8(bad.data(), bad.size(), gen.offset, gen.length, &error));
    // A name offset past the end of the file.
    bad = file;
    // The name offset is at byte 40 of the body. Setting its highest byte puts it beyond
    // 2,000,000,000, far past the end.
    bad[gen.offset + 40 + 3] = 0x7F;
    EXPECT_FALSE(ReadGen8(bad.data(), bad.size(), gen.offset, gen.length, &error));
}
