// The body budget's bounds: in all, per client address, and the reserve that
// uploads leave to small requests; and that every hold is given back.
#include "server/BodyBudget.h"

#include <gtest/gtest.h>

#include <optional>

using tovarin::server::BodyBudget;

namespace {

// Total 100, 40 per address, 20 kept for bodies limited to 10 or less.
BodyBudget::Limits limits() {
  BodyBudget::Limits l;
  l.total = 100;
  l.perAddress = 40;
  l.smallReserve = 20;
  l.smallBody = 10;
  return l;
}

}  // namespace

TEST(BodyBudget, BoundsInAllPerAddressAndTheSmallReserve) {
  struct Take {
    const char* address;
    std::size_t bodyLimit;
    std::size_t bytes;
    bool taken;
  };
  struct Case {
    const char* name;
    std::vector<Take> takes;
  };
  const Case cases[] = {
      {"one address stops at its share",
       {{"a", 1000, 40, true}, {"a", 1000, 1, false}, {"a", 10, 1, false}, {"b", 1000, 40, true}}},
      {"uploads leave the reserve free",
       {{"a", 1000, 40, true}, {"b", 1000, 40, true}, {"c", 1000, 1, false}, {"c", 10, 10, true}}},
      {"small bodies may use the reserve, then the total stops them",
       {{"a", 1000, 40, true},
        {"b", 1000, 40, true},
        {"c", 10, 10, true},
        {"d", 10, 10, true},
        {"e", 10, 1, false}}},
      {"a request past every bound takes nothing", {{"a", 1000, 41, false}, {"a", 1000, 40, true}}},
  };
  for (const auto& c : cases) {
    BodyBudget budget(limits());
    std::size_t expected = 0;
    for (const auto& t : c.takes) {
      EXPECT_EQ(budget.take(t.address, t.bodyLimit, t.bytes), t.taken)
          << c.name << ": " << t.address << " " << t.bytes;
      if (t.taken) expected += t.bytes;
    }
    EXPECT_EQ(budget.inFlight(), expected) << c.name;
  }
}

TEST(BodyBudget, HoldsGrowInStepsAndAreGivenBackWhole) {
  BodyBudget budget(limits());
  {
    BodyBudget::Hold hold(budget, "a", 1000);
    EXPECT_TRUE(hold.cover(3, 8));
    EXPECT_EQ(hold.held(), 8u);
    EXPECT_TRUE(hold.cover(8, 8));  // covered already: nothing more taken
    EXPECT_EQ(budget.inFlightFrom("a"), 8u);
    EXPECT_TRUE(hold.cover(17, 8));
    EXPECT_EQ(hold.held(), 24u);
    EXPECT_FALSE(hold.cover(41, 8));  // past the address's share
    EXPECT_EQ(hold.held(), 24u);
    std::optional<BodyBudget::Hold> other;
    other.emplace(budget, "b", 1000);
    EXPECT_TRUE(other->cover(30, 1));
    EXPECT_EQ(budget.inFlight(), 54u);
  }
  EXPECT_EQ(budget.inFlight(), 0u);
  EXPECT_EQ(budget.inFlightFrom("a"), 0u);
  // A step never takes past what the body may reach.
  BodyBudget::Hold small(budget, "c", 10);
  EXPECT_TRUE(small.cover(9, 64));
  EXPECT_EQ(small.held(), 10u);
}
