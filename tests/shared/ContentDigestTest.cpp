// The digest that names a copy of a file: the standard's own vectors, and
// lengths on each side of a block's last room for the length field, where a
// padding fault shows.
#include "shared/ContentDigest.h"

#include <gtest/gtest.h>

#include <string>

using tovarin::shared::contentDigest;
using tovarin::shared::isContentDigest;

namespace {

TEST(ContentDigest, MatchesTheStandardsVectorsAndEveryPaddingBoundary) {
    struct Case {
        std::string bytes;
        const char* digest;
    };
    // Padding adds one byte and an eight-byte length to fill 64-byte blocks. 55 + 1 + 8 = 64 still
    // fits one block, while 56 needs a second; 119 and 120 are the same edge one block later, 63
    // and 64 the edge of the block itself. A million bytes fill exactly 15625 blocks, so the
    // padding gets a block of its own.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(63, 'x'), "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
        {std::string(119, 'x'), "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
        {std::string(120, 'x'), "13f05a0b594787f5ecd315edc96141bd3243203d1b7d4f0836f37308b276ba98"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(contentDigest(c.bytes), c.digest);
        // Ties the two functions together: what contentDigest writes, isContentDigest must accept.
        EXPECT_TRUE(isContentDigest(contentDigest(c.bytes)));
    }
}

TEST(ContentDigest, OnlyTheDigestsOwnFormIsOne) {
    const std::string good(64, 'a');
    EXPECT_TRUE(isContentDigest(good));
    EXPECT_FALSE(isContentDigest(good.substr(1)));
    EXPECT_FALSE(isContentDigest(good + "0"));
    // Here and in the next line the bad character stands last in a text of the right length, so a
    // check of the length alone would not pass.
    EXPECT_FALSE(isContentDigest(std::string(63, 'a') + "A"));
    EXPECT_FALSE(isContentDigest(std::string(63, 'a') + "g"));
    EXPECT_FALSE(isContentDigest(""));
}

}  // namespace
