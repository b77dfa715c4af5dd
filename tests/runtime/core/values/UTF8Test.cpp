// UTF-8 helpers, including text that ends in the middle of a character.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "runtime/core/support/UTF8.h"

namespace {

// A character is counted at its first byte, so continuation bytes (0x80 to 0xBF) add nothing: the
// accented letter takes two bytes but counts once, which gives 2 with the a.
TEST(UTF8, LengthCountsLeadBytes) {
    EXPECT_EQ(utf8_strlen("\xC3\xA9"
                          "a"),
              2);
    // A lone continuation byte counts as no character, so a length of 0 does not prove that the
    // text is empty.
    EXPECT_EQ(utf8_strlen("\x80"), 0);
    EXPECT_EQ(utf8_strlen(""), 0);
    EXPECT_EQ(utf8_strlen("plain ascii text of more than eight bytes"), 41);
    // Fourteen bytes but five characters: three of three bytes, one of four and one of one.
    EXPECT_EQ(utf8_strlen("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xF0\x9F\x98\x80x"), 5);
}

TEST(UTF8, DecodeAndEncode) {
    const char* p = "\xE2\x82\xAC!";
    EXPECT_EQ(utf8_extract_char(&p), 0x20ACu);
    EXPECT_STREQ(p, "!");
    char out[8] = {};
    EXPECT_EQ(utf8_set_char(out, 0x1F600), 4);
    EXPECT_EQ(std::memcmp(out, "\xF0\x9F\x98\x80", 4), 0);
    EXPECT_EQ(utf8_char_size(0x7FFu), 2);
    EXPECT_EQ(utf8_char_size(0x800u), 3);
    EXPECT_EQ(utf8_char_size("\xF0\x9F\x98\x80"), 4);
    char* o = out;
    utf8_add_char(&o, 0xE9);
    EXPECT_EQ(o - out, 2);
    EXPECT_EQ(utf8_get_char(out), 0xE9u);
    const char* q = "\xC3\xA9z";
    EXPECT_STREQ(utf8_next_char(&q), "z");
}

TEST(UTF8, TruncatedSequenceAtTheEndOfAnAllocationStaysInside) {
    // The text ends (terminator included) exactly at the end of its block.
    char* text = static_cast<char*>(std::malloc(3));
    // Three bytes are copied: a, 0xF0 and the literal's terminator. 0xF0 announces a four-byte
    // character, so a reader that followed it blindly would run two bytes past the block.
    std::memcpy(text, "a\xF0", 3);
    EXPECT_EQ(utf8_strlen(text), 2);
    const char* p = text + 1;
    utf8_extract_char(&p);
    EXPECT_EQ(p, text + 2);
    utf8_extract_char(&p);
    // At the terminator the pointer stays put, so repeated extraction cannot walk out of the text.
    EXPECT_EQ(p, text + 2);
    EXPECT_EQ(utf8_strcmp(text, "a\xF0"), 0);
    EXPECT_EQ(utf8_strstr(text, "\xF0"), text + 1);
    EXPECT_EQ(utf8_strrchr(text, '/', '\\'), nullptr);
    EXPECT_FALSE(utf8_is_space(text + 1));
    std::free(text);
}

TEST(UTF8, Comparisons) {
    EXPECT_LT(utf8_strcmp("ab", "abc"), 0);
    // The shorter text's terminator is compared with the longer text's next character: 0 - 'c'.
    EXPECT_EQ(utf8_strcmp("ab", "abc"), -'c');
    EXPECT_EQ(utf8_strcmp("\xC3\xA9", "\xC3\xA9"), 0);
    EXPECT_EQ(utf8_stricmp("ABC", "abc"), 0);
    EXPECT_NE(utf8_stricmp("ABD", "abc"), 0);
    EXPECT_EQ(utf8_strncmp("abc", "abd", 2), 0);
    EXPECT_EQ(utf8_strncmp("abc", "abd", 0), 0);
    EXPECT_LT(utf8_strncmp("abc", "abd", 3), 0);
}

TEST(UTF8, Search) {
    // An empty needle is not found, unlike with strstr, which would return the haystack itself.
    EXPECT_EQ(utf8_strstr("abc", ""), nullptr);
    EXPECT_EQ(utf8_strstr("", "a"), nullptr);
    const char* h = "caf\xC3\xA9!";
    EXPECT_EQ(utf8_strstr(h, "\xC3\xA9"), h + 3);
    const char* path = "dir/sub\\file";
    EXPECT_EQ(utf8_strrchr(path, '/', '\\'), path + 7);
    const char* t = "a/b\xC3\xA9";
    EXPECT_EQ(utf8_strrchr(t, '/', '\\'), t + 1);
}

TEST(UTF8, WhiteSpace) {
    EXPECT_TRUE(utf8_is_space("\xC2\xA0"));
    EXPECT_TRUE(utf8_is_space("\xEF\xBB\xBF"));
    EXPECT_TRUE(utf8_is_space("\xE2\x80\x8B"));   // U+200B
    EXPECT_FALSE(utf8_is_space("\xE1\xA0\x8F"));  // U+180F
    EXPECT_TRUE(utf8_is_space("\t"));
    EXPECT_FALSE(utf8_is_space("x"));
}

}  // namespace
