// Copies remembered by their store stamp: found under the stamp they were
// read with, one per key and stamp, replaced when the stamp changes, and
// kept only up to their bound (beyond it, only while a reply holds them).
#include "server/StampedCopies.h"

#include <gtest/gtest.h>

using tovarin::server::StampedCopies;

TEST(StampedCopies, ACopyIsFoundWithTheStampItWasReadUnder) {
  StampedCopies copies;
  EXPECT_FALSE(copies.find("a"));
  const auto first = copies.keep("a", 7, "version 1");
  const auto found = copies.find("a");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->stamp, 7);
  EXPECT_EQ(found->text.get(), first.get());
  // Read again under the same stamp (two requests at once): one copy.
  EXPECT_EQ(copies.keep("a", 7, "version 1").get(), first.get());
  // A new stamp replaces it; a reply still sending the old text keeps it.
  const auto second = copies.keep("a", 8, "version 2");
  EXPECT_EQ(*copies.find("a")->text, "version 2");
  EXPECT_EQ(copies.find("a")->stamp, 8);
  EXPECT_EQ(*first, "version 1");
  EXPECT_EQ(copies.keptBytes(), second->size());
  copies.forget("a");
  EXPECT_FALSE(copies.find("a"));
  EXPECT_EQ(copies.keptBytes(), 0u);
}

TEST(StampedCopies, TheLeastRecentlyUsedGoPastTheBoundUnlessHeld) {
  StampedCopies copies;
  const std::size_t quarter = StampedCopies::kBytes / 4;
  auto held = copies.keep("held", 1, std::string(quarter, 'h'));
  copies.keep("a", 1, std::string(quarter, 'a'));
  copies.keep("b", 1, std::string(quarter, 'b'));
  copies.keep("c", 1, std::string(quarter, 'c'));
  ASSERT_TRUE(copies.find("held"));  // now the most recently used but for none
  copies.find("a");
  copies.keep("d", 1, std::string(quarter, 'd'));  // pushes out "b"
  EXPECT_LE(copies.keptBytes(), StampedCopies::kBytes);
  EXPECT_FALSE(copies.find("b"));
  EXPECT_TRUE(copies.find("a"));
  EXPECT_TRUE(copies.find("c"));
  // Pushed out while a reply holds it, a copy is still found until let go.
  copies.keep("e", 1, std::string(quarter, 'e'));
  copies.keep("f", 1, std::string(quarter, 'f'));
  copies.keep("g", 1, std::string(quarter, 'g'));
  ASSERT_TRUE(copies.find("held"));
  EXPECT_EQ(copies.find("held")->text.get(), held.get());
  held.reset();
  // A text larger than the bound is never kept, only found while held.
  auto huge = copies.keep("huge", 1, std::string(StampedCopies::kBytes + 1, 'x'));
  EXPECT_LE(copies.keptBytes(), StampedCopies::kBytes);
  EXPECT_TRUE(copies.find("huge"));
  huge.reset();
  EXPECT_FALSE(copies.find("huge"));
}
