// Hostile clients against the real server: slow and idle connections,
// stalled bodies, oversized heads and bodies, bodies of countless fields,
// connection caps and password guessing. Each limit must be answered with a
// status and a short text while everyone else is still served.
#include "tests/server/RawClient.h"
#include "tests/server/ServerProcess.h"

#include "server/Protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using tovarin::testing::accessKey;
using tovarin::testing::bodyOf;
using tovarin::testing::ownResidentKiB;
using tovarin::testing::peakResidentKiB;
using tovarin::testing::RawConnection;
using tovarin::testing::rawPost;
using tovarin::testing::ServerProcess;
using tovarin::testing::statusOf;
using tovarin::testing::waitUntil;

namespace {

std::string form(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) body += name + "=" + value + "&";
  return body + "key=" + accessKey();
}

void createAnn(ServerProcess& s) {
  ASSERT_EQ(s.postFields(kLogin,
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
}

// A raw sign-in request and a raw sync download with this "name(password)".
std::string signInRequest(const std::string& url) {
  return rawPost(kLogin, form({{"action", "login"}, {"url", url}}));
}
std::string downloadRequest(const std::string& url) {
  return rawPost(kSync, form({{"action", "download"}, {"url", url}}));
}

// `count` wrong passwords for ann, one after another on one connection, each refused.
void guessAnn(RawConnection& c, int count) {
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(c.send(signInRequest("ann@x.com(guess" + std::to_string(i) + ")")));
    ASSERT_EQ(bodyOf(c.readReply()), "NO LOGIN") << i;
  }
}

template <typename F>
std::chrono::milliseconds timed(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

}  // namespace

// Idle and slow connections hold no thread: a normal client is served
// beside them while every one of them is still held, unanswered. (A server
// that gave each connection a thread would serve it only once they let go,
// at their deadlines, minutes later.)
TEST(Limits, IdleAndSlowConnectionsDoNotHoldUpOthers) {
  ASSERT_GE(tovarin::testing::raiseOpenFileLimit(), 1400) << "too few file descriptors";
  ServerProcess s({{"max_connections_per_address", "2000"},
                   {"max_connections", "3000"},
                   {"keep_alive_seconds", "240"},
                   {"head_timeout_seconds", "300"}});
  createAnn(s);
  std::vector<RawConnection> idle;
  for (int i = 0; i < 1000; ++i) {
    idle.emplace_back(s.port());
    ASSERT_TRUE(idle.back().connected()) << i;
  }
  std::vector<RawConnection> slow;
  for (int i = 0; i < 200; ++i) {
    slow.emplace_back(s.port());
    ASSERT_TRUE(slow.back().connected()) << i;
    ASSERT_TRUE(slow.back().send("POST /php/login.php? HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  }
  // The slow ones each send a header line every 200 ms while the normal client works.
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    for (int round = 0; !done; ++round) {
      for (auto& c : slow) c.send("X-Slow-" + std::to_string(round % 50) + ": 1\r\n");
      std::this_thread::sleep_for(200ms);
    }
  });
  std::this_thread::sleep_for(300ms);
  const std::string signIn =
      s.postFields(kLogin, {{"action", "login"}, {"url", "ann@x.com(secret1)"}});
  const std::string upload = s.postFields(
      kSync, {{"action", "upload"}, {"url", "ann@x.com(secret1)/a.course"}, {"text", "hello"}});
  auto r = s.get("/php/hidden/accounts/ann@x.com(secret1)/a.course");
  const std::string got = r ? r->body : "<no reply>";
  done = true;
  trickle.join();
  EXPECT_EQ(signIn, "LOGIN");
  EXPECT_EQ(upload, "UPLOADED:a.course");
  EXPECT_EQ(got, "hello");
  // Served while all the others were still held: none was answered or let go.
  int answered = 0;
  for (auto& c : idle) answered += c.readable(0ms) ? 1 : 0;
  for (auto& c : slow) answered += c.readable(0ms) ? 1 : 0;
  EXPECT_EQ(answered, 0);
  // The idle connections were held, not dropped: one of them is served now.
  ASSERT_TRUE(idle[500].send(signInRequest("ann@x.com(secret1)")));
  EXPECT_EQ(bodyOf(idle[500].readReply()), "LOGIN");
}

// A head or body that stops arriving is answered with 408 at its deadline,
// whatever size it announced.
TEST(Limits, StalledHeadsAndBodiesTimeOut) {
  ServerProcess s({{"head_timeout_seconds", "2"},
                   {"keep_alive_seconds", "1"},
                   {"body_timeout_seconds", "1"},
                   {"body_min_rate", "1024"}});
  const std::string partialHead = "POST /php/login.php? HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: 1\r\n";
  const std::string stalledBody =
      "POST /php/sync.php? HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Length: 100000\r\n\r\naction=upl";
  for (const std::string& request : {partialHead, stalledBody}) {
    RawConnection c(s.port());
    ASSERT_TRUE(c.send(request));
    std::string reply;
    const auto took = timed([&] { reply = c.readReply(120s); });
    EXPECT_EQ(statusOf(reply), 408) << request << "\n" << reply;
    EXPECT_EQ(bodyOf(reply), "ERROR:TIMEOUT");
    EXPECT_GE(took, 900ms) << "answered before its deadline";
  }
  // A connection that never sends a byte is closed without an answer.
  RawConnection quiet(s.port());
  EXPECT_EQ(quiet.readReply(120s), "");
  EXPECT_TRUE(quiet.ended());
}

// Deadlines move later at every step of a request and then earlier again
// for the idle wait: a connection kept alive after a request whose own
// deadlines were long is still closed when its short idle time is up.
TEST(Limits, IdleAfterARequestClosesOnItsOwnDeadline) {
  ServerProcess s({{"head_timeout_seconds", "600"},
                   {"keep_alive_seconds", "1"},
                   {"body_timeout_seconds", "20"}});
  RawConnection c(s.port());
  // The head comes slowly (inside its own long deadline), so the wait for
  // it outlasts the first idle deadline.
  const std::string request = rawPost(kLogin, form({{"action", "nothing"}}));
  ASSERT_TRUE(c.send(request.substr(0, 10)));
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(c.send(request.substr(10)));
  EXPECT_EQ(bodyOf(c.readReply()), "ERROR:ACTION");
  std::string rest;
  const auto took = timed([&] { rest = c.readReply(120s); });
  EXPECT_EQ(rest, "");
  EXPECT_GE(took, 800ms);
  // Closed by the server long before the head's deadline could have done it.
  EXPECT_TRUE(c.ended()) << "the idle connection was held past its keep-alive time";
}

// Heads past their limits and bodies announced past theirs are refused
// before any body is read: the body is never sent here, and the answer
// still comes.
TEST(Limits, OversizedRequestsAreRefusedBeforeTheBody) {
  ServerProcess s(std::map<std::string, std::string>{{"max_file_bytes", "4096"}});
  const std::string start = "POST /php/sync.php? HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  auto lines = [](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "X-Line-" + std::to_string(i) + ": 1\r\n";
    return out;
  };
  // Host and Content-Length count as lines too.
  const std::string overSizeLimit =
      "Content-Length: " + std::to_string(4096 * 4 + (1 << 20) + 1) + "\r\n\r\n";
  struct Case {
    std::string name;
    std::string head;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"101 header lines", start + lines(99) + "Content-Length: 5\r\n\r\n", 431,
       "ERROR:TOO MANY HEADER LINES"},
      {"17 KiB head",
       start + "X-Big: " + std::string(17 * 1024, 'a') + "\r\nContent-Length: 5\r\n\r\n", 431,
       "ERROR:HEAD TOO LARGE"},
      {"Content-Length over the limit", start + overSizeLimit, 413, "ERROR:TOO LARGE"},
      {"over the limit, asking to continue", start + "Expect: 100-continue\r\n" + overSizeLimit,
       413, "ERROR:TOO LARGE"},
      {"login body past its small limit",
       "POST /php/login.php? HTTP/1.1\r\nHost: x\r\n"
       "Content-Length: 70000\r\n\r\n",
       413, "ERROR:TOO LARGE"},
  };
  for (const auto& c : cases) {
    RawConnection raw(s.port());
    ASSERT_TRUE(raw.send(c.head)) << c.name;
    const std::string reply = raw.readReply(10s);
    EXPECT_EQ(statusOf(reply), c.status) << c.name << ": " << reply;
    EXPECT_EQ(bodyOf(reply), c.body) << c.name;
  }
  // At the limits the request goes through: 100 lines, and a body that asks first.
  RawConnection raw(s.port());
  ASSERT_TRUE(raw.send(start + lines(98) + "Content-Length: 3\r\n\r\nx=1"));
  EXPECT_EQ(bodyOf(raw.readReply()), "ERROR:KEY");
  const std::string body = form({{"action", "download"}, {"url", "ann@x.com(secret1)"}});
  ASSERT_TRUE(raw.send(start + "Expect: 100-continue\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n"));
  EXPECT_EQ(statusOf(raw.readReply()), 100);
  ASSERT_TRUE(raw.send(body));
  EXPECT_EQ(bodyOf(raw.readReply()), "SYNC:NO ACCOUNT");
}

// "a&a&a&..." is never split before the key is checked, nor past 64 fields:
// four such bodies at once leave the server's memory peak where the bodies
// alone put it.
TEST(Limits, BodiesOfCountlessFieldsDoNotGrowMemory) {
  ServerProcess s(std::map<std::string, std::string>{
      {"max_file_bytes", "262144"}});  // bodies of sync.php up to 2 MiB
  createAnn(s);
  ASSERT_EQ(s.postFields(kSync, {{"action", "upload"},
                                 {"url", "ann@x.com(secret1)/a.course"},
                                 {"text", std::string(200000, 'w')}}),
            "UPLOADED:a.course");
  std::string fields;
  while (fields.size() < (2u << 20) - 200) fields += "a&";
  const std::string withKey = fields + "key=" + accessKey();
  const std::string withoutKey = fields + "a";
  const long before = peakResidentKiB(s.pid());
  ASSERT_GT(before, 0);
  std::vector<std::string> replies(4);
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i) {
    senders.emplace_back([&, i] {
      RawConnection c(s.port());
      c.send(rawPost(kSync, i % 2 ? withoutKey : withKey));
      replies[static_cast<std::size_t>(i)] = c.readReply(30s);
    });
  }
  for (auto& t : senders) t.join();
  for (int i = 0; i < 4; ++i) {
    const std::string& reply = replies[static_cast<std::size_t>(i)];
    EXPECT_EQ(bodyOf(reply), i % 2 ? "ERROR:KEY" : "ERROR:FIELDS") << reply.substr(0, 200);
  }
  const long grown = peakResidentKiB(s.pid()) - before;
  // The four bodies are 8 MiB; splitting any one of them into fields took 32 MiB more.
  EXPECT_LT(grown, 16 * 1024) << "peak resident memory grew by " << grown << " KiB";
  EXPECT_EQ(s.postFields(kSync, {{"action", "download"}, {"url", "ann@x.com(secret1)"}}),
            "DOWNLOAD:a.course,");
}

// The field cap does not count the "&" of the one text sent unescaped.
TEST(Limits, FieldCapLeavesTheGeneratorWhole) {
  ServerProcess s;
  std::string generator;
  for (int i = 0; i < 300; ++i) generator += "x" + std::to_string(i) + "=1&";
  const std::string body =
      "action=upload_course_files&course_id=1.5.course&ag_id=1.5.ag"
      "&course_name=N&course_description=D&account=ann@x.com"
      "&course_content=C&ag_content=" +
      generator + "&key=" + accessKey();
  EXPECT_EQ(s.post("/php/library.php?", body), "LIBRARY:ADDED_TO");
  EXPECT_EQ(s.postFields("/php/library.php?", {{"action", "download_course_files_content"},
                                               {"course_id", "1.5.course"},
                                               {"generate_id", "1.5.ag"}}),
            "LIBRARY:DOWNLOAD:CKfAwJf[ZGGC_QNFR]" + generator);
  std::string many = "action=get_library";
  for (int i = 0; i < 64; ++i) many += "&f" + std::to_string(i) + "=1";
  EXPECT_EQ(s.post("/php/library.php?", many + "&key=" + accessKey()), "<status 400>");
  std::string enough = "action=get_library";
  for (int i = 0; i < 62; ++i) enough += "&f" + std::to_string(i) + "=1";
  EXPECT_EQ(s.post("/php/library.php?", enough + "&key=" + accessKey()).rfind("LIBRARY:", 0), 0u);
}

// Slow bodies that declare the largest sizes hold only what they have sent:
// eight of them from one address, declaring 1 GiB between them, leave every
// other client's sign-in and upload served.
TEST(Limits, SlowLargeBodiesDoNotStarveOthers) {
  ServerProcess s;
  createAnn(s);
  const std::size_t declared = std::size_t(128) << 20;  // under the path's limit; 8 make 1 GiB
  std::vector<RawConnection> slow;
  for (int i = 0; i < 8; ++i) {
    slow.emplace_back(s.port(), "127.0.0.2");
    ASSERT_TRUE(slow.back().connected());
    ASSERT_TRUE(
        slow.back().send("POST /php/sync.php? HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                         "Content-Length: " +
                         std::to_string(declared) + "\r\n\r\naction=upload&text="));
  }
  // A few more bytes each, as a slow sender would, then the others' requests.
  std::this_thread::sleep_for(300ms);
  for (auto& c : slow) ASSERT_TRUE(c.send(std::string(4096, 'x')));
  std::this_thread::sleep_for(300ms);
  RawConnection other(s.port(), "127.0.0.3");
  ASSERT_TRUE(other.send(signInRequest("ann@x.com(secret1)")));
  const std::string signIn = other.readReply();
  EXPECT_EQ(statusOf(signIn), 200) << signIn;
  EXPECT_EQ(bodyOf(signIn), "LOGIN");
  const std::string file(1 << 20, 'f');
  ASSERT_TRUE(other.send(rawPost(
      kSync,
      form({{"action", "upload"}, {"url", "ann@x.com(secret1)/big.course"}, {"text", file}}))));
  const std::string upload = other.readReply(30s);
  EXPECT_EQ(bodyOf(upload), "UPLOADED:big.course") << upload.substr(0, 200);
  // The slow senders are still being read, not refused.
  for (auto& c : slow) EXPECT_TRUE(c.send("y"));
}

// Bodies that go silent after sending much are dropped one interval after
// their last progress, however much they sent, and their share of the
// budget returns: while they hold their addresses' shares an upload from
// those addresses is refused, and once they are dropped it is served.
// (Before, a body's deadline grew with what it had sent: these would have
// been held for hours.) Each step waits for the state it checks: the bodies
// keep a trickle going from their first byte (so none is dropped early,
// however slowly the server takes them in) until they are meant to fall
// silent, and the server has taken in what they sent before the refusals
// are asked for.
TEST(Limits, SilentBodiesAreDroppedAndTheirBudgetReturns) {
  ServerProcess s({{"body_timeout_seconds", "5"}, {"body_min_rate", "64"}});
  createAnn(s);
  // One address's share is the largest body, 4 x 32 MiB + 1 MiB: four bodies
  // fill it but for 2 MiB, too little for the upload below, enough for the
  // trickle's bytes.
  const std::size_t share = (std::size_t(129) << 20);
  const std::size_t sent = (share - (std::size_t(2) << 20)) / 4;
  const std::string head = "POST /php/sync.php? HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                           std::to_string(sent * 2) + "\r\n\r\n";
  const std::vector<std::string> silentFrom = {"127.0.0.31", "127.0.0.32"};
  std::vector<RawConnection> silent;
  for (const auto& from : silentFrom) {
    for (int i = 0; i < 4; ++i) {
      silent.emplace_back(s.port(), from);
      ASSERT_TRUE(silent.back().connected());
      ASSERT_TRUE(silent.back().send(head + "action=upload&text="));
    }
  }
  // Eight times the body's pace (320 bytes in every 5 s): 256 bytes every
  // half second, all of them "x" as the rest of each text.
  std::atomic<bool> quiet{false};
  std::thread trickle([&] {
    while (!quiet) {
      for (auto& connection : silent) connection.send(std::string(256, 'x'));
      std::this_thread::sleep_for(500ms);
    }
  });
  // The texts go in by turns, a slice each.
  const std::string text(sent - 19, 'x');
  const std::size_t slice = std::size_t(1) << 20;
  for (std::size_t at = 0; at < text.size(); at += slice) {
    for (auto& connection : silent) {
      ASSERT_TRUE(connection.send(std::string_view(text).substr(at, slice)));
    }
  }
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& connection : silent) {
      if (connection.unread() > 64 * 1024) return false;
    }
    return true;
  })) << "the server did not read the bodies";
  const std::string upload = rawPost(kSync, form({{"action", "upload"},
                                                  {"url", "ann@x.com(secret1)/big.course"},
                                                  {"text", std::string(4 << 20, 'f')}}));
  auto uploadFrom = [&](const std::string& from) {
    RawConnection c(s.port(), from);
    c.send(upload);
    return c.readReply();
  };
  // Their addresses have no room left; another has.
  for (const auto& from : silentFrom) {
    const std::string refused = uploadFrom(from);
    EXPECT_EQ(statusOf(refused), 503) << from << ": " << refused.substr(0, 200);
  }
  EXPECT_EQ(bodyOf(uploadFrom("127.0.0.33")), "UPLOADED:big.course");
  for (auto& c : silent) EXPECT_FALSE(c.readable(0ms)) << "a moving body was answered";
  // Now silent, each is answered 408 once an interval passes without progress.
  quiet = true;
  trickle.join();
  for (auto& c : silent) {
    const std::string reply = c.readReply(120s);
    EXPECT_EQ(statusOf(reply), 408) << reply.substr(0, 200);
  }
  for (const auto& from : silentFrom) {
    EXPECT_EQ(bodyOf(uploadFrom(from)), "UPLOADED:big.course") << from;
  }
}

// Readers of a large public calendar that read nothing, 60 of them from 12
// addresses: the replies share one copy of the calendar, so the server's
// memory peak grows by a small multiple of one copy (60 copies before), an
// honest client is served meanwhile, and each stalled reply is dropped once
// it has made no progress for an interval (the reader then finds its reply
// cut short and the connection closed).
TEST(Limits, UnreadPublicCalendarsShareOneCopyAndAreDropped) {
  const std::size_t size = 8u << 20;
  ServerProcess s(
      {{"max_file_bytes", std::to_string(size)}, {"threads", "2"}, {"body_timeout_seconds", "3"}});
  createAnn(s);
  ASSERT_EQ(
      s.postFields(
          kSync, {{"action", "upload"}, {"url", "ann@x.com(secret1)/a.course"}, {"text", "hello"}}),
      "UPLOADED:a.course");
  const std::string ical = "BEGIN:VCALENDAR\n" + std::string(size - 32, 'c') + "\nEND:VCALENDAR";
  ASSERT_EQ(s.postFields("/public_calendars.php?",
                         {{"action", "upload_calendar"},
                          {"user_id", "big"},
                          {"calendar_content", tovarin::server::escapeText(ical)}}),
            "PUBLIC_CALENDAR:STORED");
  const long before = peakResidentKiB(s.pid());
  ASSERT_GT(before, 0);
  std::vector<RawConnection> readers;
  for (int i = 0; i < 60; ++i) {
    readers.emplace_back(s.port(), "127.0.0." + std::to_string(40 + i % 12));
    ASSERT_TRUE(readers.back().connected());
    ASSERT_TRUE(
        readers.back().send("GET /public_calendars/big.ics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  }
  // Every reply has begun (its copy is held) before the peak is read.
  for (auto& reader : readers) ASSERT_TRUE(reader.readable(120s));
  [[maybe_unused]] const long grown = peakResidentKiB(s.pid()) - before;
#ifndef __SANITIZE_ADDRESS__
  // The copy replies share, and the reads of the two store threads in flight.
  EXPECT_LT(grown, static_cast<long>(8 * size / 1024))
      << "peak resident memory grew by " << grown << " KiB for a " << size / 1024
      << " KiB calendar";
#endif
  RawConnection honest(s.port(), "127.0.0.60");
  ASSERT_TRUE(honest.send(signInRequest("ann@x.com(secret1)")));
  EXPECT_EQ(bodyOf(honest.readReply()), "LOGIN");
  ASSERT_TRUE(honest.send(
      "GET /php/hidden/accounts/ann@x.com(secret1)/a.course HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(bodyOf(honest.readReply()), "hello");
  // Past the interval with no progress every reply is dropped: the server
  // closes its end, and what its buffers held is all the reader gets.
  for (auto& reader : readers) {
    ASSERT_TRUE(waitUntil([&] { return reader.closedByServer(); })) << "a stalled reply was held";
  }
  for (auto& reader : readers) {
    const std::string reply = reader.readReply();
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_LT(bodyOf(reply).size(), ical.size()) << "a stalled reply was sent whole";
  }
}

// Readers of a large account file that read nothing, ten from each of four
// addresses. Each address's replies may hold up to its share of the
// replies' budget (an eighth of 1 GiB: four of these 30 MB replies), the
// rest are refused at once, and the replies share one copy of the file, so
// the server's memory peak grows by a few copies, not by forty (each reply
// held its own before). Meanwhile an honest client signs in and reads its
// files, the large one whole; and once the readers are gone the server's
// memory goes back down.
TEST(Limits, UnreadAccountFilesShareOneCopyWithinTheBudget) {
  const std::size_t size = 30u << 20;
  // Replies are held, however slowly they move, until the readers go.
  ServerProcess s({{"io_threads", "2"}, {"threads", "2"}, {"body_timeout_seconds", "3600"}});
  createAnn(s);
  const std::string big(size, 'b');
  ASSERT_EQ(
      s.postFields(kSync,
                   {{"action", "upload"}, {"url", "ann@x.com(secret1)/big.course"}, {"text", big}}),
      "UPLOADED:big.course");
  ASSERT_EQ(
      s.postFields(
          kSync, {{"action", "upload"}, {"url", "ann@x.com(secret1)/a.course"}, {"text", "hello"}}),
      "UPLOADED:a.course");
  const std::string get =
      "GET /php/hidden/accounts/ann@x.com(secret1)/big.course HTTP/1.1\r\nHost: x\r\n\r\n";
  const long resident = ownResidentKiB(s.pid());
  const long peak = peakResidentKiB(s.pid());
  ASSERT_GT(resident, 0);
  constexpr int kAddresses = 4;
  constexpr int kReadersEach = 10;
  constexpr int kHeldEach = 4;  // 4 x 30 MB of the address's 128 MiB
  std::vector<RawConnection> readers;
  for (int i = 0; i < kAddresses * kReadersEach; ++i) {
    readers.emplace_back(s.port(), "127.0.0." + std::to_string(70 + i % kAddresses));
    ASSERT_TRUE(readers.back().connected());
    ASSERT_TRUE(readers.back().send(get));
  }
  std::vector<int> served(kAddresses), refused(kAddresses);
  for (int i = 0; i < kAddresses * kReadersEach; ++i) {
    const int status = readers[static_cast<std::size_t>(i)].peekStatus();
    if (status == 200) ++served[static_cast<std::size_t>(i % kAddresses)];
    if (status == 503) ++refused[static_cast<std::size_t>(i % kAddresses)];
  }
  for (int a = 0; a < kAddresses; ++a) {
    EXPECT_EQ(served[static_cast<std::size_t>(a)], kHeldEach) << "address " << a;
    EXPECT_EQ(refused[static_cast<std::size_t>(a)], kReadersEach - kHeldEach) << "address " << a;
  }
  [[maybe_unused]] const long grown = peakResidentKiB(s.pid()) - peak;
#ifndef __SANITIZE_ADDRESS__
  // The copy the replies share, and the reads of the two threads in flight.
  EXPECT_LT(grown, static_cast<long>(8 * size / 1024))
      << "peak resident memory grew by " << grown << " KiB for a " << size / 1024 << " KiB file";
#endif
  RawConnection honest(s.port(), "127.0.0.80");
  ASSERT_TRUE(honest.send(signInRequest("ann@x.com(secret1)")));
  EXPECT_EQ(bodyOf(honest.readReply()), "LOGIN");
  ASSERT_TRUE(honest.send(
      "GET /php/hidden/accounts/ann@x.com(secret1)/a.course HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(bodyOf(honest.readReply()), "hello");
  ASSERT_TRUE(honest.send(get));
  const std::string whole = honest.readReply();
  EXPECT_EQ(statusOf(whole), 200);
  EXPECT_TRUE(bodyOf(whole) == big) << "the large file came " << bodyOf(whole).size() << " bytes";
  readers.clear();
#ifndef __SANITIZE_ADDRESS__
  // Their replies go as the server finds them gone, and the memory with them
  // once the service gives back what it freed: all but what the allocator's
  // per-thread heaps keep at their top for the next large block (up to two
  // such blocks each, which no trim gives back), within the bound the peak
  // was held to (the forty copies of before stayed, 0.9 GB).
  EXPECT_TRUE(waitUntil([&] { return ownResidentKiB(s.pid()) < resident + long(8 * size / 1024); }))
      << "resident memory stayed at " << ownResidentKiB(s.pid()) << " KiB, " << resident
      << " KiB before the readers";
#endif
}

// Large account files are read, and rewritten for the teacher flag, off the
// threads that read requests: 40 GETs of a 4 MB account.info from four
// addresses, whose copies each take a rewrite, all asked for at once on a
// service with one I/O thread, then a sign-in from a fifth address. The
// sign-in is answered while most of the GETs have had no byte yet (read on
// the I/O thread, the GETs came first and the sign-in after all of them).
TEST(Limits, ASignInIsAnsweredWhileLargeFilesAreRead) {
  ServerProcess s({{"io_threads", "1"}, {"threads", "2"}, {"body_timeout_seconds", "3600"}});
  createAnn(s);
  // Many small values, so that reading and writing the document costs.
  std::string pad;
  for (int i = 0; pad.size() < (4u << 20); ++i) pad += std::to_string(i) + ",";
  pad.pop_back();
  // A proof that is not the student's: every copy handed out is rewritten.
  const std::string file = R"({"main":[1,"Ann","x","ann@x.com","y","1"],"pad":[)" + pad + "]}";
  ASSERT_EQ(s.postFields(kSync, {{"action", "upload"},
                                 {"url", "ann@x.com(secret1)/account.info"},
                                 {"text", tovarin::server::escapeText(file)}}),
            "UPLOADED:account.info");
  const std::string get =
      "GET /php/hidden/accounts/ann@x.com(secret1)/account.info HTTP/1.1\r\nHost: x\r\n\r\n";
  constexpr int kReaders = 40, kAddresses = 4;
  std::vector<RawConnection> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.emplace_back(s.port(), "127.0.0." + std::to_string(70 + i % kAddresses));
    ASSERT_TRUE(readers.back().connected());
  }
  RawConnection honest(s.port(), "127.0.0.80");
  ASSERT_TRUE(honest.connected());
  for (auto& reader : readers) ASSERT_TRUE(reader.send(get));
  ASSERT_TRUE(honest.send(signInRequest("ann@x.com(secret1)")));
  EXPECT_EQ(bodyOf(honest.readReply()), "LOGIN");
  int begun = 0;
  for (auto& reader : readers) begun += reader.readable(0ms) ? 1 : 0;
  EXPECT_LE(begun, kReaders / 2) << "the sign-in waited for the large files' reads";
  // Every GET is still served, with the copy rewritten for the flag.
  const std::string reply = readers.front().readReply();
  EXPECT_EQ(statusOf(reply), 200);
  EXPECT_NE(bodyOf(reply).find(R"("main":[1,"Ann","","ann@x.com","y","1"])"), std::string::npos);
  s.kill();  // the other readers' copies are not worth waiting for
}

// Eight maximum public calendars at once, each from its own address: the
// server's memory peak grows by less than twice the bodies' own size (each
// body is sized before it is decoded, and decoded once into one buffer).
TEST(Limits, ConcurrentMaximumCalendarsStayWithinTwiceTheirSize) {
  const std::size_t maxFile = 4u << 20;
  ServerProcess s({{"max_file_bytes", std::to_string(maxFile)}, {"threads", "8"}});
  // The largest calendar the limits let through: maxFile bytes decoded, with
  // enough escaped "%" that the body reaches the path's limit.
  const std::size_t bodyLimit = maxFile * 4 + (1u << 20);
  const std::string token = tovarin::server::escapeText("%");
  const std::string head = "BEGIN:VCALENDAR\n";
  const std::size_t overhead = 200;
  const std::size_t escapes = (bodyLimit - overhead - maxFile) / (token.size() - 1);
  std::string escaped = head;
  for (std::size_t i = 0; i < escapes; ++i) escaped += token;
  escaped.append(maxFile - head.size() - escapes, 'c');
  ASSERT_EQ(tovarin::server::unescapedSize(escaped), maxFile);
  std::vector<std::string> requests;
  for (int i = 0; i < 8; ++i) {
    requests.push_back(
        rawPost("/public_calendars.php", form({{"action", "upload_calendar"},
                                               {"user_id", "cal" + std::to_string(i)},
                                               {"calendar_content", escaped}})));
  }
  [[maybe_unused]] const std::size_t bodyBytes = requests[0].size() * requests.size();
  ASSERT_LE(requests[0].size(), bodyLimit + 200);
  const long before = peakResidentKiB(s.pid());
  ASSERT_GT(before, 0);
  std::vector<std::string> replies(requests.size());
  std::vector<std::thread> senders;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    senders.emplace_back([&, i] {
      RawConnection c(s.port(), "127.0.0." + std::to_string(10 + i));
      c.send(requests[i]);
      replies[i] = c.readReply(60s);
    });
  }
  for (auto& t : senders) t.join();
  for (const auto& reply : replies) EXPECT_EQ(bodyOf(reply), "PUBLIC_CALENDAR:STORED") << reply;
  [[maybe_unused]] const long grown = peakResidentKiB(s.pid()) - before;
  // Under AddressSanitizer freed memory is held in quarantine and every block
  // has guard zones: the peak then says nothing about the server's own use.
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(grown, static_cast<long>(2 * bodyBytes / 1024))
      << "peak resident memory grew by " << grown << " KiB for " << bodyBytes / 1024
      << " KiB of bodies";
#endif
  const auto stored = s.get("/public_calendars/cal3.ics");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->body, tovarin::server::unescapeText(escaped));
}

// Past a cap a new connection is answered 503 at once and closed, never
// queued (the connections that fill the cap stay open meanwhile, so a queued
// one would never be answered); other addresses keep their share until the
// total is reached.
TEST(Limits, ConnectionCapsRefuseAtOnce) {
  ServerProcess s({{"max_connections_per_address", "2"}, {"max_connections", "4"}});
  std::vector<RawConnection> held;
  auto admitted = [&](const std::string& from) {
    held.emplace_back(s.port(), from);
    // A served request shows the server took the connection in.
    held.back().send(rawPost(kLogin, form({{"action", "nothing"}})));
    return bodyOf(held.back().readReply()) == "ERROR:ACTION";
  };
  auto refused = [&](const std::string& from) {
    RawConnection c(s.port(), from);
    const std::string reply = c.readReply();
    return statusOf(reply) == 503 && bodyOf(reply) == "ERROR:BUSY" && c.readReply() == "" &&
           c.ended();
  };
  EXPECT_TRUE(admitted("127.0.0.1"));
  EXPECT_TRUE(admitted("127.0.0.1"));
  EXPECT_TRUE(refused("127.0.0.1"));  // its address is at its cap
  EXPECT_TRUE(admitted("127.0.0.2"));
  EXPECT_TRUE(admitted("127.0.0.2"));
  EXPECT_TRUE(refused("127.0.0.3"));  // the total is reached
  held.pop_back();                    // one closes: room again once the server saw it go
  EXPECT_TRUE(waitUntil([&] {
    if (admitted("127.0.0.3")) return true;
    held.pop_back();
    return false;
  }));
  EXPECT_EQ(held.size(), 4u);
}

// Guessing a name's password from one address locks that address out, and
// only slows the name down for everyone else: its owner, from an address
// that has not failed, gets in at the first try after the capped delay.
// (Uncapped, ten failures would make that delay 400 ms x 2^9, minutes.)
TEST(SignInLimits, GuessesFromOneAddressNeverLockTheOwnerOut) {
  ServerProcess s({{"fail_delay_ms", "400"}, {"fail_delay_max_ms", "400"}});
  createAnn(s);
  RawConnection guesser(s.port(), "127.0.0.2");
  ASSERT_TRUE(guesser.connected());
  ASSERT_NO_FATAL_FAILURE(guessAnn(guesser, 50));
  // The guessing address is refused even the right password.
  ASSERT_TRUE(guesser.send(signInRequest("ann@x.com(secret1)")));
  EXPECT_EQ(bodyOf(guesser.readReply()), "NO LOGIN");
  RawConnection owner(s.port(), "127.0.0.3");
  ASSERT_TRUE(owner.connected());
  std::string reply;
  const auto took = timed([&] {
    owner.send(signInRequest("ANN@x.com(secret1)"));
    reply = owner.readReply();
  });
  EXPECT_EQ(bodyOf(reply), "LOGIN");
  EXPECT_GE(took, 400ms) << "the name's failures did not slow its check";
}

// An address past its limit gets nothing checked, not even a credential the
// owner has just had verified from elsewhere (with which every guess was
// compared, for free, and the right password passed): guesses one after
// another on one connection, then the right password through each way a
// credential comes (sign-in, sync, GET). The owner's own address is let in
// throughout. Seen in the log: a line for each check that failed, and one
// for each refusal.
TEST(SignInLimits, ALockedAddressGetsNothingChecked) {
  constexpr int kLimit = 3, kMoreGuesses = 20;
  ServerProcess s({{"fail_limit_per_address", std::to_string(kLimit)},
                   {"fail_limit_per_name_and_address", std::to_string(kLimit)},
                   {"fail_delay_ms", "0"}});
  createAnn(s);
  RawConnection owner(s.port(), "127.0.0.3");
  ASSERT_TRUE(owner.send(signInRequest("ann@x.com(secret1)")));
  ASSERT_EQ(bodyOf(owner.readReply()), "LOGIN");
  RawConnection guesser(s.port(), "127.0.0.2");
  ASSERT_NO_FATAL_FAILURE(guessAnn(guesser, kLimit + kMoreGuesses));
  ASSERT_TRUE(guesser.send(signInRequest("ann@x.com(secret1)")));
  EXPECT_EQ(bodyOf(guesser.readReply()), "NO LOGIN");
  ASSERT_TRUE(guesser.send(downloadRequest("ann@x.com(secret1)")));
  EXPECT_EQ(bodyOf(guesser.readReply()), "SYNC:NO ACCOUNT");
  ASSERT_TRUE(
      guesser.send("GET /php/hidden/accounts/ann@x.com(secret1)/account.info HTTP/1.1\r\n"
                   "Host: x\r\n\r\n"));
  EXPECT_EQ(statusOf(guesser.readReply()), 403);
  ASSERT_TRUE(owner.send(downloadRequest("ann@x.com(secret1)")));
  EXPECT_EQ(bodyOf(owner.readReply()), "DOWNLOAD:");
  s.stop();  // the log is whole once the server has stopped
  const std::string log = tovarin::testing::readFile(s.logPath());
  auto lines = [&](const std::string& text) {
    int count = 0;
    for (std::size_t at = 0; (at = log.find(text, at)) != std::string::npos; ++at) ++count;
    return count;
  };
  EXPECT_EQ(lines("a credential check failed"), kLimit);
  EXPECT_EQ(lines("refused a credential check from a failing address"), kMoreGuesses + 3);
}

// Hashing takes turns between addresses: the owner, from an address that
// never failed, is checked before the guesses that 10, then 50, addresses
// have queued, so the owner waits for at most the hash already running, not
// for theirs. Seen in states: when the owner's answer arrives, most of the
// queued guesses are still unanswered (taken in arrival order, the owner's
// check ran last of all). Each address sends as many guesses as its limit
// lets be hashed: one more would wait for the verdicts of those in flight
// and be answered, refused, the moment its address is locked, which says
// nothing of the order the hashes are taken in.
TEST(SignInLimits, TheOwnersCheckGoesBeforeTheGuessesQueued) {
  ASSERT_GE(tovarin::testing::raiseOpenFileLimit(), 1400) << "too few file descriptors";
  constexpr int kHashedEach = 10;  // fail_limit_per_name_and_address's default
  struct Case {
    int addresses;
    int guessesEach;
  };
  const Case cases[] = {{10, kHashedEach}, {50, kHashedEach}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.addresses) + " addresses");
    // Hashes slow enough to queue, two at a time.
    ServerProcess s({{"fail_delay_ms", "0"},
                     {"hash_parallel", "2"},
                     {"hash_ops", "3"},
                     {"hash_memory_kib", "32768"}});
    createAnn(s);
    std::vector<RawConnection> guesses;
    for (int a = 0; a < c.addresses; ++a) {
      for (int g = 0; g < c.guessesEach; ++g) {
        guesses.emplace_back(s.port(), "127.0.1." + std::to_string(a + 1));
        ASSERT_TRUE(guesses.back().connected());
      }
    }
    for (std::size_t i = 0; i < guesses.size(); ++i) {
      ASSERT_TRUE(guesses[i].send(signInRequest("ann@x.com(guess" + std::to_string(i) + ")")));
    }
    auto unanswered = [&] {
      int n = 0;
      for (auto& guess : guesses) n += guess.readable(0ms) ? 0 : 1;
      return n;
    };
    const int hashed = c.addresses * kHashedEach;
    ASSERT_TRUE(waitUntil([&] { return unanswered() <= hashed; }));
    const int queued = unanswered();
    ASSERT_GT(queued, hashed / 2) << "the hashes did not queue";
    RawConnection owner(s.port(), "127.0.0.99");
    ASSERT_TRUE(owner.send(signInRequest("ann@x.com(secret1)")));
    EXPECT_EQ(bodyOf(owner.readReply()), "LOGIN");
    EXPECT_GE(unanswered(), queued / 2) << "the owner waited for the guesses queued before";
    s.kill();  // the guesses still queued are not worth waiting for
  }
}

// A credential verified before the guessing began passes without the
// name's delay: the owner is answered while a check of the name started
// before (and delayed for a minute) still waits.
TEST(SignInLimits, AVerifiedCredentialIsNeverDelayed) {
  ServerProcess s({{"fail_delay_ms", "60000"}, {"fail_delay_max_ms", "60000"}});
  createAnn(s);
  RawConnection owner(s.port(), "127.0.0.3");
  ASSERT_TRUE(owner.send(signInRequest("ann@x.com(secret1)")));
  ASSERT_EQ(bodyOf(owner.readReply()), "LOGIN");
  RawConnection guesser(s.port(), "127.0.0.2");
  ASSERT_TRUE(guesser.send(signInRequest("ann@x.com(guess)")));
  ASSERT_EQ(bodyOf(guesser.readReply()), "NO LOGIN");  // the first failure: not delayed
  RawConnection delayed(s.port(), "127.0.0.4");
  ASSERT_TRUE(delayed.send(signInRequest("ann@x.com(other)")));
  ASSERT_TRUE(owner.send(downloadRequest("ann@x.com(secret1)")));
  EXPECT_EQ(bodyOf(owner.readReply()), "DOWNLOAD:");
  EXPECT_FALSE(delayed.readable(0ms)) << "the unverified check was not delayed";
}

// Guesses sent at once are held to the limits as guesses sent one after
// another: each is counted as it starts, so no more than the limit are
// checked from an address and the rest are refused unchecked, and the
// address is then refused even the right password. Per name and address,
// per address over many names, and from several addresses at once (each held
// to its own limit). Checks are seen in the log (a line for each that failed
// and for each refusal) and in the memory of the hashes: each holds 8 MiB
// while it runs, and as many may run at once as there are guesses.
TEST(SignInLimits, GuessesSentAtOnceStopAtTheLimit) {
  struct Case {
    const char* name;
    const char* setting;
    bool oneName;   // all guesses for ann, or each for a name of its own
    int addresses;  // guessing addresses, 127.0.0.5 and on, taking turns
  };
  const Case cases[] = {{"one name", "fail_limit_per_name_and_address", true, 1},
                        {"many names", "fail_limit_per_address", false, 1},
                        {"one name, three addresses", "fail_limit_per_name_and_address", true, 3},
                        {"many names, three addresses", "fail_limit_per_address", false, 3}};
  constexpr int kLimit = 5;
  constexpr int kGuesses = 60;
  constexpr long kHashKiB = 8192;
  for (const Case& c : cases) {
    ServerProcess s({{c.setting, std::to_string(kLimit)},
                     {"fail_delay_ms", "0"},
                     {"hash_memory_kib", std::to_string(kHashKiB)},
                     {"hash_parallel", std::to_string(kGuesses)}});
    createAnn(s);
    const long peak = peakResidentKiB(s.pid());
    std::vector<RawConnection> guesses;
    for (int i = 0; i < kGuesses; ++i) {
      guesses.emplace_back(s.port(), "127.0.0." + std::to_string(5 + i % c.addresses));
      ASSERT_TRUE(guesses.back().connected()) << c.name;
    }
    // Every guess is sent before any answer is read.
    for (int i = 0; i < kGuesses; ++i) {
      const std::string name = c.oneName ? "ann@x.com" : "n" + std::to_string(i) + "@x.com";
      ASSERT_TRUE(guesses[static_cast<std::size_t>(i)].send(
          signInRequest(name + "(guess" + std::to_string(i) + ")")));
    }
    for (auto& guess : guesses) EXPECT_EQ(bodyOf(guess.readReply()), "NO LOGIN") << c.name;
    [[maybe_unused]] const long grown = peakResidentKiB(s.pid()) - peak;
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(grown, (c.addresses * kLimit + 2) * kHashKiB)
        << c.name << ": hashes at once held " << grown << " KiB";
#endif
    RawConnection again(s.port(), "127.0.0.5");
    ASSERT_TRUE(again.send(signInRequest("ann@x.com(secret1)")));
    EXPECT_EQ(bodyOf(again.readReply()), "NO LOGIN") << c.name;
    RawConnection owner(s.port(), "127.0.0.9");
    ASSERT_TRUE(owner.send(signInRequest("ann@x.com(secret1)")));
    EXPECT_EQ(bodyOf(owner.readReply()), "LOGIN") << c.name;
    s.stop();  // the log is whole once the server has stopped
    const std::string log = tovarin::testing::readFile(s.logPath());
    auto lines = [&](const std::string& text) {
      int count = 0;
      for (std::size_t at = 0; (at = log.find(text, at)) != std::string::npos; ++at) ++count;
      return count;
    };
    EXPECT_EQ(lines("a credential check failed"), c.addresses * kLimit) << c.name;
    // All but each address's limit of guesses, and the right password after them.
    EXPECT_EQ(lines("refused a credential check from a failing address"),
              kGuesses - c.addresses * kLimit + 1)
        << c.name;
  }
}

// A class behind one address (a school's NAT) signing in at once: a check
// in flight is no failure, so none of theirs is refused for the checks of
// the others; a typo-prone name among them still stops at its own limit,
// and the address never reaches its own. (Checks in flight used to hold
// places that refused the 51st check at once: 60 accounts signing in
// together had 10 told "NO LOGIN", one account's 30 files at once had 19
// uploads refused.) Default limits; hashes that take a while, two at once,
// so that the checks are in flight together.
TEST(SignInLimits, AClassBehindOneAddressIsNeverRefused) {
  struct Case {
    const char* name;
    int accounts;  // each sends its right password once
    int files;     // one account's uploads at once, right password
    int wrong;     // wrong passwords for one more name among them
  };
  const Case cases[] = {{"sixty accounts at once", 60, 0, 0},
                        {"one account's thirty files at once", 0, 30, 0},
                        {"sixty accounts and thirty guesses of one name", 60, 0, 30}};
  constexpr int kPairLimit = 10;  // the default fail_limit_per_name_and_address
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerProcess s({{"account_actions_per_address", "1000"},
                     {"hash_memory_kib", "8192"},
                     {"hash_parallel", "2"}});
    const int accounts = std::max(c.accounts, 1);
    for (int i = 0; i < accounts; ++i) {
      const std::string n = std::to_string(i);
      ASSERT_EQ(s.postFields(kLogin, {{"action", "new"},
                                      {"argument0", "u" + n + "@x.com"},
                                      {"argument1", "secret" + n}}),
                "USER CREATED");
    }
    struct Sent {
      RawConnection connection;
      std::string expected;
    };
    std::vector<Sent> sent;
    auto send = [&](const std::string& path, const std::string& body, const std::string& answer) {
      sent.push_back({RawConnection(s.port(), "127.0.0.40"), answer});
      ASSERT_TRUE(sent.back().connection.connected());
      ASSERT_TRUE(sent.back().connection.send(rawPost(path, body)));
    };
    // Every request is sent before any answer is read; the guesses go
    // between the right ones.
    for (int i = 0; i < std::max({c.accounts, c.files, c.wrong}); ++i) {
      const std::string n = std::to_string(i);
      if (i < c.accounts) {
        send(kLogin, form({{"action", "login"}, {"url", "u" + n + "@x.com(secret" + n + ")"}}),
             "LOGIN");
      }
      if (i < c.files) {
        send(kSync,
             form({{"action", "upload"},
                   {"url", "u0@x.com(secret0)/f" + n + ".info"},
                   {"text", tovarin::server::escapeText(R"({"sync_time":[202600000001]})")}}),
             "UPLOADED:f" + n + ".info");
      }
      if (i < c.wrong) {
        send(kLogin, form({{"action", "login"}, {"url", "typo@x.com(guess" + n + ")"}}),
             "NO LOGIN");
      }
    }
    for (Sent& one : sent) EXPECT_EQ(bodyOf(one.connection.readReply()), one.expected);
    s.stop();  // the log is whole once the server has stopped
    const std::string log = tovarin::testing::readFile(s.logPath());
    auto lines = [&](const std::string& text) {
      int count = 0;
      for (std::size_t at = 0; (at = log.find(text, at)) != std::string::npos; ++at) ++count;
      return count;
    };
    // The guesses stop at their name's limit; no right one is refused.
    EXPECT_EQ(lines("a credential check failed"), std::min(c.wrong, kPairLimit));
    EXPECT_EQ(lines("refused a credential check"), c.wrong - std::min(c.wrong, kPairLimit));
  }
}

// A sign-in that passes gives back the count its check took: sign-ins with
// the right passwords, more of them than an address may fail, all pass
// from each of two addresses, and such an address may then still fail as
// often as before (the count was never given back once the password's hash
// had ended, so the 51st good sign-in from one address was refused).
TEST(SignInLimits, SignInsThatPassGiveTheirCountsBack) {
  constexpr int kLimit = 3;
  constexpr int kAccounts = 2 * (kLimit + 1);
  ServerProcess s({{"fail_limit_per_address", std::to_string(kLimit)},
                   {"fail_limit_per_name_and_address", std::to_string(kLimit)},
                   {"fail_delay_ms", "0"}});
  for (int i = 0; i < kAccounts; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(s.postFields(kLogin, {{"action", "new"},
                                    {"argument0", "u" + n + "@x.com"},
                                    {"argument1", "secret" + n}}),
              "USER CREATED");
  }
  for (const std::string from : {"127.0.0.7", "127.0.0.8"}) {
    RawConnection c(s.port(), from);
    // Each account's first sign-in from here is checked (a second one
    // would pass on the credential just verified).
    for (int i = from == "127.0.0.7" ? 0 : 1; i < kAccounts; i += 2) {
      const std::string n = std::to_string(i);
      ASSERT_TRUE(c.send(signInRequest("u" + n + "@x.com(secret" + n + ")")));
      EXPECT_EQ(bodyOf(c.readReply()), "LOGIN") << from << " u" << n;
    }
  }
  for (int i = 0; i < kLimit; ++i) {
    RawConnection c(s.port(), "127.0.0.7");
    ASSERT_TRUE(c.send(signInRequest("n" + std::to_string(i) + "@x.com(guess)")));
    EXPECT_EQ(bodyOf(c.readReply()), "NO LOGIN");
  }
  s.stop();  // the log is whole once the server has stopped
  const std::string log = tovarin::testing::readFile(s.logPath());
  auto lines = [&](const std::string& text) {
    int count = 0;
    for (std::size_t at = 0; (at = log.find(text, at)) != std::string::npos; ++at) ++count;
    return count;
  };
  EXPECT_EQ(lines("a credential check failed"), kLimit);
  EXPECT_EQ(lines("refused a credential check"), 0);
}
