// The memory stream: byte layouts, growth, bounds of every read, sub-streams,
// compression, files and the hexadecimal text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/data/Stream.h"
#include "tests/runtime/data/containers/ContainerTestSupport.h"
#include "tests/runtime/data/files/FileArea.h"

using namespace containers_test;

namespace {

std::string Hex(const CStream& s) {
    const char* text = nullptr;
    s.ConvertToString(text);
    return Take(text);
}

// A stream holding exactly these bytes, position 0.
void Load(CStream& s, std::vector<uint8_t> bytes) {
    std::string hex;
    for (uint8_t b : bytes) {
        hex += IntToHex(b >> 4);
        hex += IntToHex(b);
    }
    s.ConvertFromString(hex.c_str());
}

TEST(Stream, TypedValuesAreLittleEndian) {
    CStream s(0);
    s.WriteInteger(-2);
    s.WriteInteger64(0x0102030405060708LL);
    s.WriteReal(1.0);
    s.WriteBoolean(true);
    s.WriteString("ab");
    s.WriteString(nullptr);
    EXPECT_EQ(Hex(s),
              "FEFFFFFF"
              "0807060504030201"
              "000000000000F03F"
              "01000000"
              "020000006162"
              "00000000");
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInteger(), -2);
    EXPECT_EQ(s.ReadInteger64(), 0x0102030405060708LL);
    EXPECT_EQ(s.ReadReal(), 1.0);
    EXPECT_TRUE(s.ReadBoolean());
    EXPECT_EQ(Take(s.ReadString()), "ab");
    EXPECT_EQ(s.ReadString(), nullptr);  // length 0
    EXPECT_EQ(s.GetPosition(), 34);
}

TEST(Stream, GrowsByDoubling) {
    CStream s(0);
    std::vector<int> sizes;
    for (int i = 0; i < 4; ++i) {
        s.WriteInteger(i);
        sizes.push_back(s.GetSize());
    }
    EXPECT_EQ(sizes, (std::vector<int>{4, 8, 16, 16}));
    EXPECT_EQ(s.GetPosition(), 16);
    EXPECT_EQ(Hex(s).size(), 32u);
}

TEST(Stream, HexTextBothWays) {
    CStream s(0);
    const uint8_t two[] = {0x00, 0xAB};
    s.Write(two, 2);
    EXPECT_EQ(Hex(s), "00AB");

    struct Case {
        const char* text;
        int taken;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"0aFf", 4, {0x0A, 0xFF}},
        {"12G4", 2, {0x12}},
        {"123", 2, {0x12}},
        {"XYZ", 0, {}},
    };
    for (const Case& c : cases) {
        CStream r(0);
        EXPECT_EQ(r.ConvertFromString(c.text), c.taken) << c.text;
        EXPECT_EQ(r.GetSize(), int(c.bytes.size())) << c.text;
        EXPECT_EQ(r.GetPosition(), 0);
        EXPECT_EQ(std::vector<uint8_t>(r.GetMemory(), r.GetMemory() + r.GetSize()), c.bytes) << c.text;
    }
    // An empty text leaves the stream as it was.
    CStream kept(0);
    kept.WriteInteger(7);
    EXPECT_EQ(kept.ConvertFromString(""), 0);
    EXPECT_EQ(kept.GetSize(), 4);
    // Nothing written, no text.
    const char* none = "x";
    CStream(0).ConvertToString(none);
    EXPECT_EQ(none, nullptr);
}

TEST(Stream, ReadsStayWithinTheData) {
    CStream s(0);
    Load(s, {0x05, 0x00, 0x00, 0x00, 'a', 'b'});
    // The length says 5, two bytes follow: the text ends early.
    EXPECT_EQ(Take(s.ReadString()), "ab");
    EXPECT_EQ(s.GetPosition(), 6);
    // At the end: zeros and an empty text, the position unchanged.
    EXPECT_EQ(s.ReadInteger(), 0);
    EXPECT_EQ(s.ReadReal(), 0.0);
    EXPECT_EQ(Take(s.ReadString()), "");
    EXPECT_EQ(s.GetPosition(), 6);

    // A value cut short reads its missing bytes as zero.
    Load(s, {0x34, 0x12});
    EXPECT_EQ(s.ReadInteger(), 0x1234);
    EXPECT_EQ(s.GetPosition(), 2);

    // A huge length allocates nothing beyond the bytes there.
    Load(s, {0xFF, 0xFF, 0xFF, 0x7F, 'z'});
    EXPECT_EQ(Take(s.ReadString()), "z");

    // Positions outside the data read nothing.
    Load(s, {1, 2, 3, 4});
    s.Seek(-8, 1);
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(s.Read(out, 4), 0);
    EXPECT_EQ(s.ReadInteger(), 0);
    s.Seek(100, 0);
    EXPECT_EQ(s.Read(out, 4), 0);
    EXPECT_EQ(out[0], 9);
}

TEST(Stream, NestedStreamsAndCopies) {
    CStream inner(0);
    inner.WriteInteger(11);
    inner.WriteInteger(22);
    CStream outer(0);
    outer.WriteInteger(8);
    inner.SetPosition(0);
    EXPECT_EQ(outer.CopyFrom(&inner, 8), 8);
    outer.WriteInteger(33);
    outer.SetPosition(0);
    CStream* nested = outer.ReadStream();
    EXPECT_EQ(nested->GetSize(), 8);
    EXPECT_EQ(nested->ReadInteger(), 11);
    EXPECT_EQ(nested->ReadInteger(), 22);
    nested->Free();
    EXPECT_EQ(outer.ReadInteger(), 33);

    // A count of 0 appends the whole source whatever its position.
    CStream whole(0);
    inner.SetPosition(4);
    EXPECT_EQ(whole.CopyFrom(&inner, 0), 8);
    EXPECT_EQ(inner.GetPosition(), 8);

    // A borrowed copy is a view of the source's bytes that stops at their
    // end; growing past it takes a copy instead of reallocating the source's block.
    inner.SetPosition(4);
    CStream view(0);
    EXPECT_EQ(view.CopyFrom(&inner, 100, true), 4);
    EXPECT_TRUE(view.IsBorrowed());
    EXPECT_EQ(view.GetSize(), 4);
    view.SetPosition(0);
    view.WriteInteger(99);  // within the view: the source's byte
    view.WriteInteger(98);  // beyond it: the view's own copy
    EXPECT_FALSE(view.IsBorrowed());
    EXPECT_EQ(inner.GetSize(), 8);
    inner.SetPosition(4);
    EXPECT_EQ(inner.ReadInteger(), 99);
    view.SetPosition(0);
    EXPECT_EQ(view.ReadInteger(), 99);
    EXPECT_EQ(view.ReadInteger(), 98);
}

TEST(Stream, CompressedStreamReadsBackWhole) {
    CStream source(0);
    for (int i = 0; i < 100 * 1024 / 4; ++i) source.WriteInteger(i % 977);
    CStream s(0);
    s.WriteInteger(1234);
    EXPECT_EQ(s.WriteCompressedStream(&source), 100 * 1024);
    EXPECT_EQ(source.GetPosition(), 100 * 1024);  // kept
    s.WriteInteger(5678);
    const int end = s.GetPosition();
    EXPECT_LT(end, 100 * 1024);

    s.SetPosition(4);
    CStream* back = s.ReadCompressedStream();
    ASSERT_NE(back, nullptr);
    EXPECT_GE(back->GetSize(), 100 * 1024);
    EXPECT_EQ(std::memcmp(back->GetMemory(), source.GetMemory(), 100 * 1024), 0);
    back->Free();
    EXPECT_EQ(s.ReadInteger(), 5678);

    s.SetPosition(4);
    EXPECT_EQ(s.SkipCompressedStream(), end - 4);
    EXPECT_EQ(s.ReadInteger(), 5678);
}

TEST(Stream, DamagedCompressedStreamsGiveNull) {
    CStream source(0);
    source.WriteString("some text to pack");
    CStream s(0);
    s.WriteCompressedStream(&source);
    const int length = s.GetPosition() - 4;

    // Cut short: the length claims more than is there.
    CStream cut(0);
    cut.Write(s.GetMemory(), length);  // the last 4 bytes are missing
    cut.SetPosition(0);
    EXPECT_EQ(cut.ReadCompressedStream(), nullptr);

    // Corrupted bytes.
    CStream bad(0);
    bad.Write(s.GetMemory(), s.GetPosition());
    bad.GetMemory()[6] ^= 0xFF;
    bad.SetPosition(0);
    EXPECT_EQ(bad.ReadCompressedStream(), nullptr);

    // A skip never leaves the data.
    cut.SetPosition(0);
    EXPECT_EQ(cut.SkipCompressedStream(), cut.GetSize());
}

TEST(Stream, EmptyInputCompressesToTheEmptyZlibStream) {
    CStream empty(0);
    CStream packed(0);
    EXPECT_EQ(ZCompressStream(&empty, &packed, -1), 0);
    EXPECT_GT(packed.GetPosition(), 0);
    packed.SetPosition(0);
    CStream out(0);
    EXPECT_EQ(ZDecompressStream(&packed, &out), 0);
    EXPECT_EQ(out.GetPosition(), 0);
}

class StreamFiles : public FileArea {};

TEST_F(StreamFiles, SaveGoesToTheSaveAreaAndLoadsBack) {
    CStream s(0);
    s.WriteString("hello");
    ASSERT_TRUE(s.SaveToFile("sub/stream.bin"));
    EXPECT_EQ(Get(Save() + "sub/stream.bin").size(), 9u);

    CStream back(0);
    back.LoadFromFile("sub/stream.bin", 4);
    EXPECT_EQ(back.GetSize(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.GetMemory()), 5), "hello");

    // A name that climbs out is refused and nothing is written.
    EXPECT_FALSE(s.SaveToFile("../../escaped.bin"));
    EXPECT_FALSE(std::filesystem::exists(m_root + "/escaped.bin"));

    // Missing files leave an empty stream; a skip beyond the file too.
    back.LoadFromFile("missing.bin");
    EXPECT_EQ(back.GetSize(), 0);
    back.LoadFromFile("sub/stream.bin", 100);
    EXPECT_EQ(back.GetSize(), 0);

    // The bundle when the save area has no such file.
    Put(Bundle() + "frombundle.bin", "xyz");
    back.LoadFromFile("frombundle.bin");
    EXPECT_EQ(back.GetSize(), 3);
}

}  // namespace
