// Fault injection: a server killed with SIGKILL in the middle of a run of
// uploads leaves every file at one whole version, never torn.
#include "tests/server/ServerProcess.h"

#include "server/Protocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using tovarin::testing::accessKey;
using tovarin::testing::ServerProcess;

namespace {

constexpr int kFiles = 8;
constexpr std::size_t kSize = 96 * 1024;

// Version v of file f: a header naming both, then filler that also depends on both.
std::string version(int f, int v) {
  std::string text = "file " + std::to_string(f) + " version " + std::to_string(v) + "\n";
  while (text.size() < kSize) text += "f" + std::to_string(f) + "v" + std::to_string(v) + "&+%=;";
  text.resize(kSize);
  return text;
}

}  // namespace

TEST(Faults, SigkillDuringUploadsLeavesWholeFiles) {
  ServerProcess s;
  ASSERT_EQ(s.postFields("/php/login.php?",
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
  for (int f = 0; f < kFiles; ++f) {
    ASSERT_EQ(s.postFields("/php/sync.php?",
                           {{"action", "upload"},
                            {"url", "ann@x.com(secret1)/f" + std::to_string(f) + ".ics"},
                            {"text", tovarin::server::escapeText(version(f, 0))}}),
              "UPLOADED:f" + std::to_string(f) + ".ics");
  }

  std::atomic<bool> stop{false};
  std::atomic<int> accepted{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      httplib::Client c("127.0.0.1", s.port());
      // Bounds only a server that never answers reaches: the kill ends them.
      c.set_connection_timeout(60, 0);
      c.set_read_timeout(60, 0);
      c.set_tcp_nodelay(true);
      for (int v = 1; v < 400 && !stop; ++v) {
        for (int f = w; f < kFiles && !stop; f += 4) {
          const std::string body = "action=upload&url=ann@x.com(secret1)/f" + std::to_string(f) +
                                   ".ics&text=" + tovarin::server::escapeText(version(f, v)) +
                                   "&key=" + accessKey();
          auto r = c.Post("/php/sync.php?", body, "application/x-www-form-urlencoded");
          if (!r) return;  // the server is gone
          if (r->body.rfind("UPLOADED:f", 0) == 0) ++accepted;
        }
      }
    });
  }
  // Let a good number of uploads land, then kill mid-run (a bound only a
  // server that accepts nothing reaches).
  for (int i = 0; i < 12000 && accepted < 40; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  s.kill();
  stop = true;
  for (auto& t : writers) t.join();
  ASSERT_GT(accepted.load(), 0);

  s.start();
  int advanced = 0;
  for (int f = 0; f < kFiles; ++f) {
    auto r = s.get("/php/hidden/accounts/ann@x.com(secret1)/f" + std::to_string(f) + ".ics");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const std::string& body = r->body;
    const std::string prefix = "file " + std::to_string(f) + " version ";
    ASSERT_EQ(body.rfind(prefix, 0), 0u) << "file " << f << " lost its header";
    const int v = std::stoi(body.substr(prefix.size()));
    EXPECT_EQ(body, version(f, v)) << "file " << f << " is torn at version " << v;
    if (v > 0) ++advanced;
  }
  EXPECT_GT(advanced, 0);
}
