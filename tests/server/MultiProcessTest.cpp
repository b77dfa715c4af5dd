// Several tovarin-server processes on one store (one PostgreSQL database, or
// one SQLite data directory): concurrent uploads of the same files keep the
// newest stamp, and rate limits count across processes on PostgreSQL.
#include "tests/server/RawClient.h"
#include "tests/server/ServerProcess.h"

#include "server/PgStore.h"
#include "server/Protocol.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using tovarin::testing::accessKey;
using tovarin::testing::bodyOf;
using tovarin::testing::RawConnection;
using tovarin::testing::rawPost;
using tovarin::testing::ServerProcess;
using tovarin::testing::testingPostgres;
using tovarin::testing::waitUntil;

using namespace std::chrono_literals;

namespace {

std::string fileText(long long stamp) {
  return "{\"sync_time\":[" + std::to_string(stamp) + "],\"body\":\"copy " + std::to_string(stamp) +
         "\"}";
}

TEST(MultiProcess, InterleavedUploadsFromTwoServersKeepTheNewestStamp) {
  ServerProcess a;
  ServerProcess b(a, {});
  ASSERT_EQ(a.postFields(kLogin,
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");

  // 1,000 uploads over 10 files; every upload has its own stamp, and they are
  // sent in shuffled order, so older copies often arrive after newer ones.
  constexpr int kUploads = 1000;
  constexpr int kFiles = 10;
  struct Upload {
    std::string file;
    long long stamp;
  };
  std::vector<Upload> uploads;
  std::mt19937 random(20261213);
  std::vector<long long> stamps(kUploads);
  for (int i = 0; i < kUploads; ++i) stamps[static_cast<std::size_t>(i)] = 20265140800LL + i * 7;
  std::shuffle(stamps.begin(), stamps.end(), random);
  std::map<std::string, long long> newest;
  for (int i = 0; i < kUploads; ++i) {
    const std::string file = "f" + std::to_string(i % kFiles) + ".events";
    const long long stamp = stamps[static_cast<std::size_t>(i)];
    uploads.push_back({file, stamp});
    newest[file] = std::max(newest[file], stamp);
  }

  // Eight senders, each alternating between the two processes.
  constexpr int kSenders = 8;
  std::atomic<int> next{0};
  std::mutex failuresMutex;
  std::vector<std::string> failures;
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&, t] {
      httplib::Client clients[2] = {httplib::Client("127.0.0.1", a.port()),
                                    httplib::Client("127.0.0.1", b.port())};
      for (auto& client : clients) {
        client.set_read_timeout(60, 0);  // a bound only a server that never answers reaches
        client.set_keep_alive(true);
      }
      for (int i = next++; i < kUploads; i = next++) {
        const Upload& u = uploads[static_cast<std::size_t>(i)];
        const std::string body = "action=upload&url=ann@x.com(secret1)/" + u.file +
                                 "&text=" + tovarin::server::escapeText(fileText(u.stamp)) +
                                 "&sync_id=" + std::to_string(t) +
                                 "&override=true&key=" + accessKey();
        auto r = clients[(i + t) % 2].Post(kSync, body, "application/x-www-form-urlencoded");
        // An older copy arriving after a newer one is refused with its own reply;
        // the newest copy of each file must always be stored.
        const bool stored = r && r->status == 200 && r->body == "UPLOADED:" + u.file;
        const bool kept = r && r->status == 200 &&
                          r->body == "UPLOADED:ERROR a newer copy of " + u.file + " is stored";
        if (!(stored || (kept && u.stamp != newest.at(u.file)))) {
          std::lock_guard lock(failuresMutex);
          failures.push_back(u.file + " " + std::to_string(u.stamp) + ": " +
                             (r ? r->body : std::string("no reply")));
        }
      }
    });
  }
  for (auto& sender : senders) sender.join();
  EXPECT_TRUE(failures.empty()) << failures.size()
                                << " failed uploads, first: " << failures.front();

  for (ServerProcess* s : {&a, &b}) {
    for (const auto& [file, stamp] : newest) {
      auto r = s->get("/php/hidden/accounts/ann@x.com(secret1)/" + file);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->body, fileText(stamp)) << file << " on port " << s->port();
    }
  }
}

TEST(MultiProcess, BothProcessesServeWhatEitherStored) {
  ServerProcess a;
  ServerProcess b(a, {});
  ASSERT_EQ(a.postFields(kLogin,
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
  // The other process knows the account at once, and a name taken on one is taken on both.
  EXPECT_EQ(b.postFields(kLogin, {{"action", "login"}, {"url", "ann@x.com(secret1)"}}), "LOGIN");
  EXPECT_EQ(b.postFields(kLogin,
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "other12"}})
                .rfind("USER_NEW:", 0),
            0u);
  ASSERT_EQ(b.postFields(
                kSync,
                {{"action", "upload"}, {"url", "ann@x.com(secret1)/a.course"}, {"text", "from b"}}),
            "UPLOADED:a.course");
  EXPECT_EQ(a.postFields(kSync, {{"action", "download"}, {"url", "ann@x.com(secret1)"}}),
            "DOWNLOAD:a.course,");
  ASSERT_EQ(a.postFields(kSync, {{"action", "remove"}, {"url", "ann@x.com(secret1)/a.course"}}),
            "REMOVED:a.course");
  EXPECT_EQ(b.postFields(kSync, {{"action", "download"}, {"url", "ann@x.com(secret1)"}}),
            "DOWNLOAD:");
}

TEST(MultiProcess, FailedSignInsCountAcrossProcesses) {
  if (!testingPostgres())
    GTEST_SKIP() << "with SQLite, one process serves a store and counts in memory";
  ServerProcess a({{"fail_limit_per_name", "3"}, {"fail_limit_per_address", "1000"}});
  ServerProcess b(a, {});
  ASSERT_EQ(a.postFields(kLogin,
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
  // Three failures spread over both processes use up the name's allowance on both.
  EXPECT_EQ(a.postFields(kLogin, {{"action", "login"}, {"url", "ann@x.com(guess1)"}}), "NO LOGIN");
  EXPECT_EQ(b.postFields(kLogin, {{"action", "login"}, {"url", "ann@x.com(guess2)"}}), "NO LOGIN");
  EXPECT_EQ(a.postFields(kLogin, {{"action", "login"}, {"url", "ann@x.com(guess3)"}}), "NO LOGIN");
  EXPECT_EQ(b.postFields(kLogin, {{"action", "login"}, {"url", "ann@x.com(secret1)"}}), "NO LOGIN");
  EXPECT_EQ(a.postFields(kLogin, {{"action", "login"}, {"url", "ann@x.com(secret1)"}}), "NO LOGIN");
}

// What a check in flight reserved dies with the process that reserved it:
// right sign-ins held in flight from one address (each waits out its name's
// delay after it has reserved), the process killed with SIGKILL, and the
// address then has its whole allowance on the other process. (Counted at
// its start and given back when it passed, each check stayed a failure in
// the shared table: three such crashes refused every right sign-in of a
// school behind one address for the window.)
TEST(MultiProcess, ChecksInFlightWhenAProcessIsKilledCountNothing) {
  if (!testingPostgres())
    GTEST_SKIP() << "with SQLite, one process serves a store and counts in memory";
  constexpr int kLimit = 3;
  ServerProcess a({{"fail_limit_per_address", std::to_string(kLimit)},
                   {"fail_limit_per_name_and_address", std::to_string(kLimit)},
                   {"fail_delay_ms", "60000"},
                   {"fail_delay_max_ms", "60000"}});
  ServerProcess b(a, {{"fail_delay_ms", "0"}});
  ASSERT_EQ(a.postFields(kLogin,
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
  ASSERT_EQ(a.postFields(kLogin,
                         {{"action", "new"}, {"argument0", "bob@x.com"}, {"argument1", "secret2"}}),
            "USER CREATED");
  // One failure of the name from elsewhere: every later check of it on
  // process a waits a minute, after it has made its reservations.
  RawConnection elsewhere(a.port(), "127.0.0.6");
  ASSERT_TRUE(
      elsewhere.send(rawPost(kLogin, "action=login&url=ann@x.com(guess)&key=" + accessKey())));
  ASSERT_EQ(bodyOf(elsewhere.readReply()), "NO LOGIN");
  std::vector<RawConnection> inFlight;
  for (int i = 0; i < kLimit; ++i) {
    inFlight.emplace_back(a.port(), "127.0.0.5");
    ASSERT_TRUE(inFlight.back().send(
        rawPost(kLogin, "action=login&url=ann@x.com(secret1)&key=" + accessKey())));
  }
  // The reservations that count: those of a process whose lock stands (a
  // look into the store, the one place the state shows).
  tovarin::server::PgConnection db(a.settings().at("database"), "");
  auto reserved = [&] {
    return db
        .run(
            "SELECT coalesce(sum(r.count), 0)::bigint FROM rate_reservations r WHERE r.key = "
            "'fail-addr/addr:127.0.0.5'::bytea AND r.owner IN (SELECT (l.classid::bigint << 31) "
            "| l.objid::bigint FROM pg_locks l WHERE l.locktype = 'advisory' AND l.objsubid = 2 "
            "AND l.granted AND l.database = (SELECT oid FROM pg_database WHERE datname = "
            "current_database()))")
        .int64(0, 0);
  };
  ASSERT_TRUE(waitUntil([&] { return reserved() == kLimit; })) << reserved();
  // Held for every process: on the other, a check from the address waits
  // for room (checks in flight are no failures, so it is not refused)...
  RawConnection probe(b.port(), "127.0.0.5");
  ASSERT_TRUE(
      probe.send(rawPost(kLogin, "action=login&url=bob@x.com(secret2)&key=" + accessKey())));
  EXPECT_FALSE(probe.readable(0ms)) << "a check started beside the places held";
  a.kill();
  ASSERT_TRUE(waitUntil([&] { return reserved() == 0; })) << reserved();
  // ... and is checked afresh once they are gone with their process.
  EXPECT_EQ(bodyOf(probe.readReply()), "LOGIN");
  const auto counted = db.run(
      "SELECT count FROM rate_limits WHERE key = 'fail-addr/addr:127.0.0.5'::bytea AND count > 0");
  EXPECT_EQ(counted.rows(), 0) << "a check in flight was counted as a failure";
  // The address has its whole allowance (no credential verified before on
  // that process for this name).
  RawConnection after(b.port(), "127.0.0.5");
  ASSERT_TRUE(
      after.send(rawPost(kLogin, "action=login&url=ann@x.com(secret1)&key=" + accessKey())));
  EXPECT_EQ(bodyOf(after.readReply()), "LOGIN");
}

TEST(MultiProcess, OpenActionAllowanceIsSharedAcrossProcesses) {
  if (!testingPostgres())
    GTEST_SKIP() << "with SQLite, one process serves a store and counts in memory";
  ServerProcess a(std::map<std::string, std::string>{{"open_actions_per_address", "4"}});
  ServerProcess b(a, {});
  std::vector<std::string> replies;
  for (int i = 0; i < 6; ++i) {
    ServerProcess& s = i % 2 ? b : a;
    replies.push_back(s.postFields("/php/error.php?",
                                   {{"action", "error"}, {"text", "crash " + std::to_string(i)}}));
  }
  const std::vector<std::string> expected = {"REPORT:STORED", "REPORT:STORED", "REPORT:STORED",
                                             "REPORT:STORED", "REPORT:DENIED", "REPORT:DENIED"};
  EXPECT_EQ(replies, expected);
}

}  // namespace

// A GET repeated on one process is answered from memory there: a change made
// through the other process must still be what the next GET returns.
TEST(MultiProcess, RepeatedGetsSeeWhatTheOtherProcessChanged) {
  ServerProcess a;
  ServerProcess b(a, {});
  ASSERT_EQ(a.postFields(kLogin,
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
  const std::string file = "/php/hidden/accounts/ann@x.com(secret1)/a.course";
  auto upload = [&](ServerProcess& s, const std::string& text) {
    ASSERT_EQ(
        s.postFields(
            kSync, {{"action", "upload"}, {"url", "ann@x.com(secret1)/a.course"}, {"text", text}}),
        "UPLOADED:a.course");
  };
  auto getTwice = [&](ServerProcess& s) {
    s.get(file);
    return s.get(file);
  };

  upload(a, "first");
  auto r = getTwice(a);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "first");
  upload(b, "second");
  r = getTwice(a);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "second");
  ASSERT_EQ(b.postFields(kSync, {{"action", "remove"}, {"url", "ann@x.com(secret1)/a.course"}}),
            "REMOVED:a.course");
  r = a.get(file);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  // A wrong password is refused however the file was last answered.
  upload(b, "third");
  ASSERT_EQ(getTwice(a)->body, "third");
  r = a.get("/php/hidden/accounts/ann@x.com(wrong12)/a.course");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
}
