// Base64 both ways, URL encoding, quote removal and the keyed decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/code/Exception.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/TextEncodings.h"

namespace {

// The buffer takes four characters for each started group of three bytes plus one for the closing
// zero: 4 bytes give 4 * ((4 + 2) / 3) + 1 = 9. The 0xEE fill makes the check of the last byte
// prove that the encoder wrote that zero itself.
std::string Encode(const std::string& in) {
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\xEE');
    EXPECT_TRUE(base64_encode(in.data(), int(in.size()), out.data(), int(out.size())));
    EXPECT_EQ(out.back(), '\0');
    return out.c_str();
}

// Here size is the room offered to the decoder, not the length of the text, and must not exceed
// the 64 bytes of the local array. The result is cut by the returned count, so it needs no closing
// zero.
std::string Decode(const char* text, int size = 64, bool terminate = false) {
    uint8_t out[64];
    std::memset(out, 0xEE, sizeof out);
    const int n = base64_decode(text, size, out, terminate);
    return std::string(reinterpret_cast<char*>(out), size_t(n));
}

TEST(Base64, RfcVectorsBothWays) {
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (auto [plain, coded] : vectors) {
        EXPECT_EQ(Encode(plain), coded) << plain;
        EXPECT_EQ(Decode(coded), plain) << coded;
        // Padding is taken off the length: "Zg==" counts as 1 byte, not 3.
        EXPECT_EQ(base64_decoded_length(coded), int(std::strlen(plain))) << coded;
    }
}

TEST(Base64, AllByteValuesRoundTrip) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(char(i));
    const std::string coded = Encode(bytes);
    // One byte more than the data, so the comparison below takes only the first 256.
    std::string back(bytes.size() + 1, '\0');
    EXPECT_EQ(base64_decode(coded.c_str(), int(back.size()), reinterpret_cast<uint8_t*>(back.data()), false), 256);
    EXPECT_EQ(back.substr(0, 256), bytes);
}

TEST(Base64, DecodingStopsAtPaddingOrInvalidCharacter) {
    EXPECT_EQ(Decode("Zm9v=Zm9v"), "foo");
    EXPECT_EQ(Decode("Zm9v!Zm9v"), "foo");
    EXPECT_EQ(Decode("Zm9vYm Fy"), "foob");  // "Ym" is a final group of two characters
    EXPECT_EQ(Decode("Zm9vY"), "foo");       // a single leftover character gives nothing
}

TEST(Base64, DecodingRespectsTheOutputSize) {
    // The second group holds "bar", but only its first byte still fits, so a group can be written
    // in part.
    EXPECT_EQ(Decode("Zm9vYmFy", 4), "foob");
    // Terminated: the last group's bytes only while one byte stays free for the zero.
    uint8_t out[4];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(base64_decode("Zm9vYg==", 4, out, true), 3);
    EXPECT_EQ(out[3], 0);
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(base64_decode("Zm9vYg==", 5 - 1, out, false), 4);
    EXPECT_EQ(out[3], 'b');
}

TEST(Base64, TooSmallBufferGetsNothingAndTheError) {
    char out[5];
    std::memset(out, 'x', sizeof out);
    try {
        // Eight characters would fit the stated size, but the closing zero needs a ninth. The
        // array really has 5 bytes, so the size must be refused before the first write.
        base64_encode("foob", 4, out, 8);
        FAIL() << "no error raised";
    } catch (const ZVKTLException& e) {
        EXPECT_NE(
            std::string(e.what()).find(
                "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 8, buffer size 8"),
            std::string::npos)
            << e.what();
    }
    EXPECT_EQ(std::string(out, 5), "xxxxx");
}

TEST(Base64, DecodedLengthOfEmptyTextIsZero) { EXPECT_EQ(base64_decoded_length(""), 0); }

TEST(UrlEncode, PercentEncodesEverythingButUnreserved) {
    // Encoding goes byte by byte: the euro sign becomes three escapes, and a lone 0xC3 is escaped
    // without a check for valid UTF-8.
    const std::pair<const char*, const char*> cases[] = {
        {"a b/€", "a%20b%2F%E2%82%AC"}, {"AZaz09-._~", "AZaz09-._~"}, {"\xC3", "%C3"}, {"", ""}, {"\n%", "%0A%25"}};
    for (auto [in, want] : cases) {
        char* out = urlEncode(in);
        EXPECT_STREQ(out, want);
        // The caller owns the result and returns it to MemoryManager, even for an empty text.
        MemoryManager::Free(out);
    }
}

TEST(RemoveQuotes, ReplacesQuotesBySpaces) {
    char text[] = "say \"hi\"";
    // The text is changed in place and keeps its length, so it must be a writable array.
    EXPECT_EQ(RemoveQuotes(text), text);
    EXPECT_STREQ(text, "say  hi ");
}

// XOR with the same key undoes itself, so this produces the input DecodeString expects. A
// character equal to the key would become zero and end the text early.
std::string Keyed(const std::string& plain) {
    std::string s = plain;
    for (char& c : s) c = char(c ^ kDecodeStringKey);
    return s;
}

TEST(DecodeString, ReversesTheKeyAndKeepsThreeEarlierResults) {
    const std::string a = Keyed("alpha"), b = Keyed("beta"), c = Keyed("gamma"), d = Keyed("delta");
    const char* ra = DecodeString(a.c_str());
    const char* rb = DecodeString(b.c_str());
    const char* rc = DecodeString(c.c_str());
    const char* rd = DecodeString(d.c_str());
    // Compared only after all four calls, so results sharing one buffer would show up here.
    EXPECT_STREQ(ra, "alpha");
    EXPECT_STREQ(rb, "beta");
    EXPECT_STREQ(rc, "gamma");
    EXPECT_STREQ(rd, "delta");
    // The fifth call reuses the first buffer.
    EXPECT_EQ(DecodeString(b.c_str()), ra);
}

TEST(DecodeString, CutsTextsAtTheBufferSize) {
    const std::string longText(10000, char('x' ^ kDecodeStringKey));
    const char* r = DecodeString(longText.c_str());
    // The limit counts characters without the closing zero.
    EXPECT_EQ(std::strlen(r), size_t(kDecodeStringMax));
    EXPECT_EQ(r[0], 'x');
}

}  // namespace
