// The application escapes a text for the cipher exactly as the shared
// escapes do: the service writes a teacher's proof with the shared ones and
// the application reads it back with its own.
#include <gtest/gtest.h>

#include <string>

#include "app/storage/AccountFileKit.h"
#include "shared/CipherEscapes.h"

namespace {

TEST(CipherEscapes, TheApplicationsAreTheShared) {
    const std::string texts[] = {
        "",
        "ann@x.com",
        "a\\b",
        "\\u0041 stays a text",
        "Zo\xc3\xab \xe2\x82\xac \xf0\x9f\x93\x9a",  // two, three and four bytes
        std::string("a\0b\x1f\x7f", 5),
        "\xff\xc3 \xe2\x82 \xf0\x9f\x93",          // bytes that start no whole character
        "\\ud83d\\udcda \\ud83d \\udcda \\u00e9",  // escapes as a reader finds them
        "\\\\u0041 \\uZZZZ \\u12",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tovarin::shared::escapeForCipher(text), tovarin::storage::EscapeForCipher(text));
        EXPECT_EQ(tovarin::shared::unescapeFromCipher(text), tovarin::storage::UnescapeFromCipher(text));
        const std::string escaped = tovarin::shared::escapeForCipher(text);
        EXPECT_EQ(tovarin::shared::unescapeFromCipher(escaped), tovarin::storage::UnescapeFromCipher(escaped));
    }
}

}  // namespace
