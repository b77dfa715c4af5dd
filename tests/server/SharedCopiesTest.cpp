// The copies replies share: one copy while the text stays the same, a new
// one as soon as it changes, and nothing kept once no reply holds it.
#include "server/SharedCopies.h"

#include <gtest/gtest.h>

using tovarin::server::SharedCopies;

TEST(SharedCopies, EqualTextsShareOneCopyWhileHeld) {
  SharedCopies copies;
  const auto first = copies.share("a", std::string(1000, 'x'));
  const auto second = copies.share("a", std::string(1000, 'x'));
  EXPECT_EQ(first.get(), second.get());
  // Another key with the same text is a copy of its own: keys never mix.
  const auto other = copies.share("b", std::string(1000, 'x'));
  EXPECT_NE(other.get(), first.get());
  EXPECT_EQ(copies.liveCount(), 2u);
}

TEST(SharedCopies, AChangedTextIsNeverAnsweredWithTheOldOne) {
  SharedCopies copies;
  const auto old = copies.share("a", "version 1");
  const auto fresh = copies.share("a", "version 2");
  EXPECT_EQ(*fresh, "version 2");
  EXPECT_EQ(*old, "version 1");  // a reply still sending the old text keeps it
  EXPECT_EQ(copies.share("a", "version 2").get(), fresh.get());
}

TEST(SharedCopies, NothingIsKeptOnceReleased) {
  SharedCopies copies;
  for (int i = 0; i < 5000; ++i) copies.share("key" + std::to_string(i), "text");
  EXPECT_EQ(copies.liveCount(), 0u);
  const auto held = copies.share("key1", "text");
  EXPECT_EQ(copies.liveCount(), 1u);
}
