// The order of password hashes between client addresses: with the one
// hashing thread held, jobs queue from several addresses, and once it is let
// go they run in the queue's order: the address of least load first (its
// requests waiting for a check, and its checks failed lately), addresses of
// equal load in the order their jobs came.
#include "server/HashQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

using tovarin::server::HashQueue;

namespace {

struct Step {
  std::string address;
  int requests;  // requests of the address tracked as waiting (a sign-in delay)
  bool fails;    // the job is a check that fails
};

// Runs `before` (jobs that end, so that their failures count), then holds
// the thread and queues `queued`; the order in which the queued jobs ran.
std::vector<std::string> orderOf(const std::vector<Step>& before, const std::vector<Step>& queued) {
  HashQueue queue(1, std::chrono::seconds(60));
  std::mutex mutex;
  std::vector<std::string> ran;
  for (const Step& step : before) {
    std::promise<void> done;
    queue.submit(step.address, [&, step] {
      done.set_value();
      return step.fails;
    });
    done.get_future().wait();
  }
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::promise<void> holding;
  queue.submit("holder", [&] {
    holding.set_value();
    open.wait();
    return false;
  });
  holding.get_future().wait();
  std::vector<HashQueue::Ticket> tickets;
  for (const Step& step : queued) {
    for (int i = 0; i < step.requests; ++i) tickets.push_back(queue.track(step.address));
    queue.submit(step.address, [&, step] {
      std::lock_guard lock(mutex);
      ran.push_back(step.address);
      return step.fails;
    });
  }
  gate.set_value();
  queue.join();
  return ran;
}

}  // namespace

TEST(HashQueue, TheAddressOfLeastLoadGoesFirst) {
  struct Case {
    const char* what;
    std::vector<Step> before, queued;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"three queued from one address, then one from another",
       {},
       {{"a", 0, true}, {"a", 0, true}, {"a", 0, true}, {"owner", 0, false}},
       {"owner", "a", "a", "a"}},
      {"one queued, more waiting out their delay",
       {},
       {{"a", 3, true}, {"owner", 1, false}},
       {"owner", "a"}},
      {"one queued after a failure",
       {{"a", 0, true}},
       {{"a", 0, true}, {"owner", 0, false}},
       {"owner", "a"}},
      {"equal loads in the order they came",
       {},
       {{"b", 0, true}, {"owner", 0, false}, {"c", 0, true}},
       {"b", "owner", "c"}},
      {"a check that passed weighs nothing",
       {{"owner", 0, false}},
       {{"b", 0, true}, {"owner", 0, false}},
       {"b", "owner"}},
  };
  for (const Case& c : cases) EXPECT_EQ(orderOf(c.before, c.queued), c.order) << c.what;
}
