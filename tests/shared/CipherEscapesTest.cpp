// The escapes that carry a text through the cipher: printable ASCII out,
// the text back for any valid UTF-8, and the readings of escapes a reader
// finds in older or damaged texts.
#include "shared/CipherEscapes.h"

#include <gtest/gtest.h>

#include <string>

using tovarin::shared::escapeForCipher;
using tovarin::shared::unescapeFromCipher;

TEST(CipherEscapes, ValidTextComesBackThroughPrintableAscii) {
    const std::string texts[] = {"",
                                 "ann@x.com",
                                 "a\\b\\\\",
                                 "\\u0041",
                                 "Zo\xc3\xab \xe2\x82\xac \xf0\x9f\x93\x9a",
                                 std::string("\0\x01\x1f\x7f", 4)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string escaped = escapeForCipher(text);
        for (char c : escaped) {
            EXPECT_GE(c, 32);
            EXPECT_LE(c, 126);
        }
        EXPECT_EQ(unescapeFromCipher(escaped), text);
    }
    EXPECT_EQ(escapeForCipher("a\\\xc3\xab\xf0\x9f\x93\x9a"), "a\\\\\\u00eb\\ud83d\\udcda");
}

TEST(CipherEscapes, ReadsWhatItFinds) {
    struct Case {
        std::string text, read;
    };
    const Case cases[] = {
        {"\\u00E9", "\xc3\xa9"},      // upper-case hex too
        {"\\ud83d", "\xef\xbf\xbd"},  // a lone high surrogate
        {"\\udcda\\u0041",
         "\xef\xbf\xbd"
         "A"},                                       // a lone low one
        {"\\uZZZZ \\u12 \\x", "\\uZZZZ \\u12 \\x"},  // no escape: left as it is
        {"\\\\u0041", "\\u0041"},
    };
    for (const Case& c : cases) EXPECT_EQ(unescapeFromCipher(c.text), c.read) << c.text;
    // A byte that starts no whole character stands for U+FFFD.
    EXPECT_EQ(escapeForCipher("\xff"
                              "a"),
              "\\ufffda");
}
