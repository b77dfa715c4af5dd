// Tests of the application's text cipher: round trips, clamping of characters
// outside the printable range, and the key's repeat after 991 positions.
#include "shared/TextCipher.h"

#include <gtest/gtest.h>

#include <string>

using tovarin::shared::cipherKey;
using tovarin::shared::decipher;
using tovarin::shared::encipher;

namespace {

std::string printableText(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(32 + (i * 7 + i / 3) % 95));
    return text;
}

}  // namespace

TEST(TextCipher, KeyHas991CharactersWithoutSpaces) {
    ASSERT_EQ(cipherKey().size(), 991u);
    for (char c : cipherKey()) {
        EXPECT_GE(static_cast<unsigned char>(c), 33);
        EXPECT_LE(static_cast<unsigned char>(c), 126);
    }
}

TEST(TextCipher, EmptyTextStaysEmpty) {
    EXPECT_EQ(encipher(""), "");
    EXPECT_EQ(decipher(""), "");
}

TEST(TextCipher, FirstCharactersFollowTheShiftRule) {
    // Position i shifts by key[i] - 32 within 95 codes.
    const std::string text = "ann@x.com";
    const std::string out = encipher(text);
    ASSERT_EQ(out.size(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int t = text[i] - 32;
        const int k = cipherKey()[i] - 32;
        EXPECT_EQ(out[i], static_cast<char>((t + k) % 95 + 32)) << "position " << i;
    }
    EXPECT_NE(out, text);
}

TEST(TextCipher, RoundTripAcrossTheKeyRepeat) {
    const std::string text = printableText(2000);
    const std::string out = encipher(text);
    ASSERT_EQ(out.size(), 2000u);
    for (char c : out) {
        EXPECT_GE(static_cast<unsigned char>(c), 32);
        EXPECT_LE(static_cast<unsigned char>(c), 126);
    }
    EXPECT_EQ(decipher(out), text);
    // The same character at positions i and i + 991 enciphers the same way.
    const std::string repeated(1000, 'q');
    const std::string rep = encipher(repeated);
    EXPECT_EQ(rep[3], rep[3 + 991]);
}

TEST(TextCipher, IsDeterministicAndMayProduceEscapableCharacters) {
    const std::string text = printableText(991);
    EXPECT_EQ(encipher(text), encipher(text));
    const std::string out = encipher(printableText(5000));
    EXPECT_NE(out.find_first_of("&=+%"), std::string::npos);
}

TEST(TextCipher, ControlAndNonAsciiCharactersAreClampedPerCodePoint) {
    // "a\nb" + e-acute (2 bytes) + an emoji (4 bytes): five code points.
    const std::string text = "a\nb\xC3\xA9\xF0\x9F\x98\x80";
    const std::string out = encipher(text);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(decipher(out), "a b~~");
}

TEST(TextCipher, MalformedUtf8CountsOneCharacterPerBadByte) {
    const std::string text =
        "x\xC3"
        "y\xFF";
    const std::string out = encipher(text);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(decipher(out), "x~y~");
}
