// The replies' budget: a copy that replies share counts once in all but
// whole for each address that holds it, small replies are never counted nor
// refused, and every hold is given back.
#include "server/ReplyBudget.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using tovarin::server::ReplyBudget;

namespace {

// Total 100, 40 per address, replies of 5 bytes or less not counted.
ReplyBudget::Limits limits() {
  ReplyBudget::Limits l;
  l.total = 100;
  l.perAddress = 40;
  l.smallReply = 5;
  return l;
}

const char kCopyA = 'a';
const char kCopyB = 'b';

}  // namespace

TEST(ReplyBudget, SharedCopiesCountOnceInAllAndWholePerAddress) {
  struct Take {
    const char* address;
    const void* copy;  // null: a body of the reply's own
    std::size_t bytes;
    bool taken;
  };
  struct Case {
    const char* name;
    std::vector<Take> takes;
    std::size_t total;  // in flight in all afterwards
  };
  const Case cases[] = {
      {"one address stops at its share, shared or not",
       {{"a", &kCopyA, 30, true}, {"a", &kCopyA, 30, false}, {"a", nullptr, 10, true}},
       40},
      {"many addresses share one copy: counted once in all",
       {{"a", &kCopyA, 30, true},
        {"b", &kCopyA, 30, true},
        {"c", &kCopyA, 30, true},
        {"d", &kCopyA, 30, true}},
       30},
      {"distinct copies and own bodies fill the total",
       {{"a", &kCopyA, 40, true},
        {"b", &kCopyB, 40, true},
        {"c", nullptr, 30, false},
        {"c", &kCopyA, 40, true},
        {"c", nullptr, 20, false}},
       80},
      {"small replies pass whatever is held",
       {{"a", nullptr, 40, true}, {"a", nullptr, 5, true}, {"a", nullptr, 6, false}},
       40},
      {"a reply past every bound takes nothing", {{"a", nullptr, 41, false}}, 0},
  };
  for (const Case& c : cases) {
    ReplyBudget budget(limits());
    std::deque<ReplyBudget::Hold> holds;
    for (const Take& t : c.takes) {
      holds.emplace_back(budget);
      EXPECT_EQ(holds.back().take(t.address, t.copy, t.bytes), t.taken)
          << c.name << ": " << t.address << " " << t.bytes;
    }
    EXPECT_EQ(budget.inFlight(), c.total) << c.name;
    holds.clear();
    EXPECT_EQ(budget.inFlight(), 0u) << c.name;
    EXPECT_EQ(budget.inFlightFrom("a"), 0u) << c.name;
  }
}

TEST(ReplyBudget, ACopyCountsInAllUntilItsLastReplyGoes) {
  ReplyBudget budget(limits());
  std::deque<ReplyBudget::Hold> holds;
  for (const char* address : {"a", "b", "c"}) {
    holds.emplace_back(budget);
    ASSERT_TRUE(holds.back().take(address, &kCopyA, 30));
  }
  EXPECT_EQ(budget.inFlight(), 30u);
  holds.pop_front();
  holds.pop_front();
  EXPECT_EQ(budget.inFlight(), 30u);
  EXPECT_EQ(budget.inFlightFrom("a"), 0u);
  EXPECT_EQ(budget.inFlightFrom("c"), 30u);
  holds.pop_front();
  EXPECT_EQ(budget.inFlight(), 0u);
}

TEST(ReplyBudget, AFullAddressOrTotalHasNoRoomForAnotherReply) {
  ReplyBudget budget(limits());
  ReplyBudget::Hold first(budget), second(budget), third(budget);
  EXPECT_TRUE(budget.roomFor("a"));
  ASSERT_TRUE(first.take("a", nullptr, 40));
  EXPECT_FALSE(budget.roomFor("a"));
  EXPECT_TRUE(budget.roomFor("b"));
  ASSERT_TRUE(second.take("b", nullptr, 40));
  ASSERT_TRUE(third.take("c", nullptr, 20));
  EXPECT_FALSE(budget.roomFor("d"));  // the total is reached
  first.release();
  EXPECT_TRUE(budget.roomFor("a"));
  EXPECT_TRUE(budget.roomFor("d"));
}
