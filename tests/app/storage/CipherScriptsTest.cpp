// The cipher scripts are the shared cipher, called with the runtime's texts.
#include <gtest/gtest.h>

#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "shared/TextCipher.h"

namespace {

using tovarin::rt::Text;
using tovarin::rt::TextOf;

// Scripts take self, other, a result to fill, an argument count and an array of pointers to the
// arguments. The pointed-to value is a local that outlives the call.
std::string Call(tovarin::rt::ScriptFn script, const std::string& text) {
    ZVRValue argument = Text(text);
    ZVRValue* args[] = {&argument};
    ZVRValue result;
    script(nullptr, nullptr, result, 1, args);
    return TextOf(result);
}

TEST(CipherScripts, EmptyTextBothWays) {
    EXPECT_EQ(Call(ktl_Script_sc_encipher, ""), "");
    EXPECT_EQ(Call(ktl_Script_sc_decipher, ""), "");
}

TEST(CipherScripts, ALongPrintableTextRoundTripsAsTheSharedCipherWritesIt) {
    // 2,000 characters: past the key's repeat after 991.
    std::string text;
    // 7 and 95 share no factor, so each run of 95 characters holds every printable one from 32 to
    // 126 once. For i = 14, 98 % 95 = 3 gives character 35.
    for (int i = 0; i < 2000; ++i) text += char(32 + (i * 7) % 95);
    const std::string enciphered = Call(ktl_Script_sc_encipher, text);
    EXPECT_EQ(enciphered, tovarin::shared::encipher(text));
    // Without this check, a cipher that returns its input would pass the round trip.
    EXPECT_NE(enciphered, text);
    EXPECT_EQ(Call(ktl_Script_sc_decipher, enciphered), text);
    EXPECT_EQ(Call(ktl_Script_sc_decipher, enciphered), tovarin::shared::decipher(enciphered));
}

TEST(CipherScripts, ANonTextEnciphersAsTheEmptyText) {
    ZVRValue number{12.0};
    ZVRValue* args[] = {&number};
    ZVRValue result;
    ktl_Script_sc_encipher(nullptr, nullptr, result, 1, args);
    EXPECT_EQ(TextOf(result), "");
    // With a count of 0 the argument array is null, so the script must not look at it.
    ktl_Script_sc_decipher(nullptr, nullptr, result, 0, nullptr);
    EXPECT_EQ(TextOf(result), "");
}

}  // namespace
