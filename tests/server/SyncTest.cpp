// File sync against the real server: upload, download list, GET, removal,
// keep-the-newer, refused names, folder scope and secrets kept out of logs.
#include "tests/server/RawClient.h"
#include "tests/server/ServerProcess.h"

#include "server/Protocol.h"
#include "shared/ContentDigest.h"

#include <gtest/gtest.h>

#include <signal.h>

using tovarin::server::escapeText;
using tovarin::testing::filesBelow;
using tovarin::testing::readFile;
using tovarin::testing::ServerProcess;

namespace {

class Sync : public ::testing::Test {
 protected:
  void SetUp() override {
    // settings() is virtual, so the server is started here and not in a constructor, where a
    // subclass's override would not be reached yet.
    s_ = std::make_unique<ServerProcess>(settings());
    ASSERT_EQ(
        server().postFields(
            kLogin, {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
        "USER CREATED");
  }
  virtual std::map<std::string, std::string> settings() { return {}; }
  ServerProcess& server() { return *s_; }

  // Sends the content through escapeText and returns the reply. The "override" field does not push
  // an older copy in: KeepsTheNewerCopy sends it too and expects the refusal.
  std::string upload(const std::string& fileAddress, const std::string& content) {
    return server().postFields(kSync, {{"action", "upload"},
                                       {"url", fileAddress},
                                       {"text", escapeText(content)},
                                       {"sync_id", "run42"},
                                       {"override", "true"}});
  }
  // Sends no "base", so the reply names the folder's files, each followed by a comma; "DOWNLOAD:"
  // alone means there are none.
  std::string list(const std::string& address) {
    return server().postFields(kSync, {{"action", "download"}, {"url", address}});
  }
  std::string remove(const std::string& fileAddress) {
    return server().postFields(kSync, {{"action", "remove"}, {"url", fileAddress}});
  }
  // Body of a GET, or "<status N>".
  std::string fetch(const std::string& path) {
    auto r = server().get("/php/hidden/accounts/" + path);
    if (!r) return "<no reply>";
    if (r->status != 200) return "<status " + std::to_string(r->status) + ">";
    return r->body;
  }

  std::unique_ptr<ServerProcess> s_;
};

// Joins the JSON by hand without escaping, so a payload must hold no quote or backslash.
// stamped(20265140800, "march") gives {"sync_time":[20265140800],"v":"march"}.
std::string stamped(long long stamp, const std::string& payload) {
  return R"({"sync_time":[)" + std::to_string(stamp) + R"(],"v":")" + payload + R"("})";
}

}  // namespace

TEST_F(Sync, NewLoginUploadDownloadGetRoundTrip) {
  EXPECT_EQ(server().postFields(kLogin, {{"action", "login"}, {"url", "ann@x.com(secret1)"}}),
            "LOGIN");
  // Every byte the escaping has to carry, plus line ends, a NUL-free binary tail and UTF-8.
  const std::string content =
      "{\"sync_time\":[20265140800],\"t\":\"a&b=c+d%e QwErTy[GAP] "
      "\xC3\xA9\xE2\x82\xAC\"}\r\nx\n\x01\xFF";
  EXPECT_EQ(upload("ann@x.com(secret1)/a.course", content), "UPLOADED:a.course");
  EXPECT_EQ(list("ann@x.com(secret1)"), "DOWNLOAD:a.course,");
  auto r = server().get("/php/hidden/accounts/ann@x.com(secret1)/a.course");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, content);
}

// A program asks, on its steady beat, whether a file changed since the copy
// it holds (its digest as "base"): the file is named only when the stored
// copy is another, and the answer never carries the file.
TEST_F(Sync, AFileAskedForWithItsBaseIsNamedOnlyWhenItChanged) {
  // The stamps matter: 202600000100 lies between the older copy's 202600000050 and the later
  // upload's 202600000200, so the keep-the-newer rule lets that upload through.
  const std::string held = stamped(202600000100, "held");
  ASSERT_EQ(upload("ann@x.com(secret1)/c1.course", held), "UPLOADED:c1.course");
  struct Asked {
    const char* name;
    std::string url, base, reply;
  };
  // Of the rows on the stored file, only the equal digest gets the empty answer; a text that is no
  // digest counts as another copy. The password is checked even when the digest matches, and ".."
  // is answered like a missing account.
  const Asked asked[] = {
      {"the copy held", "ann@x.com(secret1)/c1.course", tovarin::shared::contentDigest(held),
       "DOWNLOAD:"},
      {"an older copy", "ann@x.com(secret1)/c1.course",
       tovarin::shared::contentDigest(stamped(202600000050, "older")), "DOWNLOAD:c1.course,"},
      {"no digest at all", "ann@x.com(secret1)/c1.course", "not a digest", "DOWNLOAD:c1.course,"},
      {"a file the service does not hold", "ann@x.com(secret1)/c2.course",
       tovarin::shared::contentDigest(held), "DOWNLOAD:"},
      {"a wrong password", "ann@x.com(wrong1)/c1.course", tovarin::shared::contentDigest(held),
       "SYNC:NO ACCOUNT"},
      {"a refused file name", "ann@x.com(secret1)/..", tovarin::shared::contentDigest(held),
       "SYNC:NO ACCOUNT"},
  };
  for (const Asked& a : asked) {
    SCOPED_TRACE(a.name);
    EXPECT_EQ(
        server().postFields(kSync, {{"action", "download"}, {"url", a.url}, {"base", a.base}}),
        a.reply);
  }
  // The stored copy changes: the same question now names the file.
  ASSERT_EQ(upload("ann@x.com(secret1)/c1.course", stamped(202600000200, "newer")),
            "UPLOADED:c1.course");
  EXPECT_EQ(server().postFields(kSync, {{"action", "download"},
                                        {"url", "ann@x.com(secret1)/c1.course"},
                                        {"base", tovarin::shared::contentDigest(held)}}),
            "DOWNLOAD:c1.course,");
}

TEST_F(Sync, RepliesAreBareTextWithStatus200) {
  auto r = server().get("/php/hidden/accounts/ann@x.com(secret1)/none.info");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  httplib::Client c("127.0.0.1", server().port());
  auto p = c.Post("/php/sync.php?",
                  "action=download&url=ann@x.com(secret1)&key=" + tovarin::testing::accessKey(),
                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->status, 200);
  EXPECT_EQ(p->body, "DOWNLOAD:");
  EXPECT_EQ(p->get_header_value("Content-Type"), "text/plain; charset=utf-8");
}

// A wrong password, an unknown name and an address without a password get the same reply. The last
// list, made with the right password, shows that none of the uploads left a file.
TEST_F(Sync, WrongPasswordGetsNoAccountAndWritesNothing) {
  EXPECT_EQ(upload("ann@x.com(wrong1)/a.course", "x"), "SYNC:NO ACCOUNT");
  EXPECT_EQ(upload("nobody@x.com(secret1)/a.course", "x"), "SYNC:NO ACCOUNT");
  EXPECT_EQ(upload("ann@x.com/a.course", "x"), "SYNC:NO ACCOUNT");
  EXPECT_EQ(list("ann@x.com(wrong1)"), "SYNC:NO ACCOUNT");
  EXPECT_EQ(remove("ann@x.com(wrong1)/a.course"), "SYNC:NO ACCOUNT");
  EXPECT_EQ(list("ann@x.com(secret1)"), "DOWNLOAD:");
}

TEST_F(Sync, NameCaseDoesNotSplitTheAccount) {
  EXPECT_EQ(upload("ANN@X.com(secret1)/view.info", "{}"), "UPLOADED:view.info");
  EXPECT_EQ(list("ann@x.com(secret1)"), "DOWNLOAD:view.info,");
  EXPECT_EQ(fetch("Ann@x.COM(secret1)/view.info"), "{}");
}

TEST_F(Sync, RefusedFileNamesWriteNothing) {
  // The last entry is the empty name, an address that ends in "/". In "a\x01.info" the hex escape
  // stops at the dot, so the name holds one control character.
  const std::string refused[] = {".hidden", "delete.info", "a\x01.info", "x.exe", "..info", ""};
  for (const auto& name : refused) {
    const std::string reply = upload("ann@x.com(secret1)/" + name, "data");
    // rfind with position 0 tests for a prefix: it gives 0 on a match and npos otherwise. The
    // wording after the prefix is left open.
    EXPECT_EQ(reply.rfind("UPLOADED:ERROR ", 0), 0u) << name << " -> " << reply;
  }
  // A name holding "/" is refused by name (the application names a refused
  // file by what follows its last "/"), never taken for a wrong password;
  // with a wrong one it is, as any upload is.
  EXPECT_EQ(upload("ann@x.com(secret1)/a/b.info", "data"),
            "UPLOADED:ERROR the file name \"a/b.info\" holds \"/\"");
  EXPECT_EQ(upload("ann@x.com(secret1)/../x.info", "data"),
            "UPLOADED:ERROR the file name \"../x.info\" holds \"/\"");
  EXPECT_EQ(upload("ann@x.com(wrong1)/a/b.info", "data"), "SYNC:NO ACCOUNT");
  EXPECT_EQ(remove("ann@x.com(secret1)/a/b.info"),
            "REMOVED:ERROR the file name \"a/b.info\" holds \"/\"");
  EXPECT_EQ(list("ann@x.com(secret1)"), "DOWNLOAD:");
  // With the slash percent-encoded the name decodes to ../x.info; the GET must answer as for a
  // file that is not there.
  EXPECT_EQ(fetch("ann@x.com(secret1)/..%2Fx.info"), "<status 404>");
  EXPECT_EQ(fetch("ann@x.com(secret1)/delete.info"), "<status 404>");
  EXPECT_EQ(remove("ann@x.com(secret1)/.hidden").rfind("REMOVED:ERROR ", 0), 0u);
}

TEST_F(Sync, NoAccountReadsAnothersFiles) {
  ASSERT_EQ(server().postFields(
                kLogin, {{"action", "new"}, {"argument0", "bob@x.com"}, {"argument1", "secret2"}}),
            "USER CREATED");
  ASSERT_EQ(upload("bob@x.com(secret2)/b.course", "bob's"), "UPLOADED:b.course");
  // 403 means the password does not fit the folder's account, 404 that it fits but the file is
  // missing.
  EXPECT_EQ(fetch("bob@x.com(secret1)/b.course"),
            "<status 403>");  // Ann's password on Bob's folder
  EXPECT_EQ(fetch("ann@x.com(secret1)/b.course"), "<status 404>");  // Ann's folder has no such file
  EXPECT_EQ(fetch("bob@x.com(secret2)/b.course"), "bob's");
  // Removing a file the account does not have still answers with its name, so this reply proves
  // nothing about Bob's copy; the fetch after it does.
  EXPECT_EQ(remove("ann@x.com(secret1)/b.course"), "REMOVED:b.course");
  EXPECT_EQ(fetch("bob@x.com(secret2)/b.course"), "bob's");
}

TEST_F(Sync, HashInFileNamesArrivesEncoded) {
  ASSERT_EQ(
      upload("ann@x.com(secret1)/g_abc#holiday@group.v.calendar.google.com.ics", "BEGIN:VCALENDAR"),
      "UPLOADED:g_abc#holiday@group.v.calendar.google.com.ics");
  // A bare "#" would begin the URL's fragment and cut the name short, so the GET needs "%23". The
  // upload carries the name in a form field and can be given it as it is.
  EXPECT_EQ(fetch("ann@x.com(secret1)/g_abc%23holiday@group.v.calendar.google.com.ics"),
            "BEGIN:VCALENDAR");
}

TEST_F(Sync, KeepsTheNewerCopy) {
  const std::string address = "ann@x.com(secret1)/calendar.events";
  ASSERT_EQ(upload(address, stamped(20265140800, "march")), "UPLOADED:calendar.events");
  // Older stamp: refused, stored copy unchanged.
  EXPECT_EQ(upload(address, stamped(20265140000, "older")).rfind("UPLOADED:ERROR ", 0), 0u);
  EXPECT_EQ(fetch("ann@x.com(secret1)/calendar.events"), stamped(20265140800, "march"));
  // Equal or newer stamps replace it.
  EXPECT_EQ(upload(address, stamped(20265140800, "same")), "UPLOADED:calendar.events");
  EXPECT_EQ(fetch("ann@x.com(secret1)/calendar.events"), stamped(20265140800, "same"));
  // Stamps must be compared as numbers. 202631535999 has twelve digits and 20265140800 eleven, so
  // it is the greater; compared as text it would be the smaller, since "20263" sorts before
  // "20265".
  EXPECT_EQ(upload(address, stamped(202631535999, "december")), "UPLOADED:calendar.events");
  EXPECT_EQ(fetch("ann@x.com(secret1)/calendar.events"), stamped(202631535999, "december"));
  // A copy without a stamp cannot be compared, so it is taken.
  EXPECT_EQ(upload(address, "not json"), "UPLOADED:calendar.events");
  EXPECT_EQ(fetch("ann@x.com(secret1)/calendar.events"), "not json");
}

TEST_F(Sync, EmptyTextIsAFileAndRemovalIsIdempotent) {
  EXPECT_EQ(upload("ann@x.com(secret1)/empty.info", ""), "UPLOADED:empty.info");
  EXPECT_EQ(fetch("ann@x.com(secret1)/empty.info"), "");
  // Posted directly because upload always sends a "text" field: an empty text makes an empty file,
  // an absent one is an error.
  EXPECT_EQ(
      server().postFields(kSync, {{"action", "upload"}, {"url", "ann@x.com(secret1)/x.info"}}),
      "UPLOADED:ERROR no text");
  EXPECT_EQ(remove("ann@x.com(secret1)/empty.info"), "REMOVED:empty.info");
  EXPECT_EQ(remove("ann@x.com(secret1)/empty.info"), "REMOVED:empty.info");
  EXPECT_EQ(list("ann@x.com(secret1)"), "DOWNLOAD:");
  EXPECT_EQ(fetch("ann@x.com(secret1)/empty.info"), "<status 404>");
}

// The names go in unsorted and a.course goes in twice; the reply must be sorted, hold it once and
// end with a comma after the last name.
TEST_F(Sync, ListsEveryFileOnce) {
  for (const char* name :
       {"b.ag", "a.course", "account.info", "profile.img", "x.ics", "calendar.events"}) {
    ASSERT_EQ(upload(std::string("ann@x.com(secret1)/") + name, name),
              std::string("UPLOADED:") + name);
  }
  ASSERT_EQ(upload("ann@x.com(secret1)/a.course", "again"), "UPLOADED:a.course");
  EXPECT_EQ(list("ann@x.com(secret1)"),
            "DOWNLOAD:a.course,account.info,b.ag,calendar.events,profile.img,x.ics,");
}

namespace {
class SmallFiles : public Sync {
 protected:
  std::map<std::string, std::string> settings() override { return {{"max_file_bytes", "2048"}}; }
};
}  // namespace

TEST_F(SmallFiles, OversizedFilesAreRefused) {
  // The limit is inclusive: 2049 bytes are refused and 2048 are stored. This refusal is a text
  // reply, unlike the 413 further down.
  EXPECT_EQ(upload("ann@x.com(secret1)/big.ics", std::string(2049, 'x')),
            "UPLOADED:ERROR file too large");
  EXPECT_EQ(upload("ann@x.com(secret1)/fits.ics", std::string(2048, 'x')), "UPLOADED:fits.ics");
  EXPECT_EQ(list("ann@x.com(secret1)"), "DOWNLOAD:fits.ics,");
  // A body far beyond any file is cut off while it is read, and the server goes on.
  const std::string huge =
      "action=upload&url=ann@x.com(secret1)/huge.ics&text=" + std::string(2u << 20, 'x');
  // 2u << 20 is 2,097,152 characters, 1024 times the limit. The refusal is an HTTP status here,
  // and the list that follows must still be answered, without huge.ics.
  EXPECT_EQ(server().post(kSync, huge + "&key=" + tovarin::testing::accessKey()), "<status 413>");
  EXPECT_EQ(list("ann@x.com(secret1)"), "DOWNLOAD:fits.ics,");
}

TEST(SyncSecrets, PasswordsStayOutOfTheLogAndTheStore) {
  ServerProcess s;
  // Long mixed strings, so that a hit in the log or the store means a leak and not a chance match.
  const std::string password = "Zq7pW9xKv2mT";
  const std::string wrong = "Hn4rLx8QbY3d";
  ASSERT_EQ(s.postFields(kLogin,
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", password}}),
            "USER CREATED");
  const std::string address = "ann@x.com(" + password + ")";
  EXPECT_EQ(s.postFields(kLogin, {{"action", "login"}, {"url", address}}), "LOGIN");
  EXPECT_EQ(s.postFields(kLogin, {{"action", "login"}, {"url", "ann@x.com(" + wrong + ")"}}),
            "NO LOGIN");
  EXPECT_EQ(s.postFields(kSync,
                         {{"action", "upload"}, {"url", address + "/a.course"}, {"text", "hello"}}),
            "UPLOADED:a.course");
  EXPECT_EQ(s.postFields(kSync, {{"action", "download"}, {"url", address}}), "DOWNLOAD:a.course,");
  auto r = s.get("/php/hidden/accounts/" + address + "/a.course");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "hello");
  auto w = s.get("/php/hidden/accounts/ann@x.com(" + wrong + ")/a.course");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->status, 403);
  EXPECT_EQ(s.postFields(kLogin, {{"action", "forgot_password"}, {"email", "ann@x.com"}}),
            "FORGOT:OK");
  // Stopped first, so that neither the log nor the store changes while it is searched.
  s.stop();

  const std::string log = readFile(s.logPath());
  // Proves that the GET was logged, with its password masked. Without this an empty log would pass
  // the searches below; the check that files exist does the same for the store.
  EXPECT_NE(log.find("/php/hidden/accounts/ann@x.com(***)/a.course"), std::string::npos) << log;
  const auto files = filesBelow(s.dataDir());
  ASSERT_FALSE(files.empty());
  for (const std::string& secret : {password, wrong}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << "log holds " << secret;
    for (const auto& file : files) {
      EXPECT_EQ(readFile(file).find(secret), std::string::npos) << file << " holds " << secret;
    }
  }
}

// The access log is written as requests are answered, not when the service
// stops: with standard error a file (as the harness and scripts/run have
// it), each request's line is in the file while the service still runs,
// also a line that comes when the log has been quiet for a while (each
// request is made once the line before it is written). Masked, from several
// addresses.
TEST(SyncSecrets, AccessLogLinesAreInTheFileWhileTheServiceRuns) {
  ServerProcess s;
  ASSERT_EQ(s.postFields(kLogin,
                         {{"action", "new"}, {"argument0", "ann@x.com"}, {"argument1", "secret1"}}),
            "USER CREATED");
  for (int i = 0; i < 3; ++i) {
    const std::string from = "127.0.0." + std::to_string(90 + i);
    tovarin::testing::RawConnection c(s.port(), from);
    ASSERT_TRUE(c.send("GET /php/hidden/accounts/ann@x.com(secret1)/f" + std::to_string(i) +
                       ".course HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_EQ(tovarin::testing::statusOf(c.readReply()), 404);
    // Ending the search text with the line break means that only a wholly written line counts.
    const std::string line =
        from + " GET /php/hidden/accounts/ann@x.com(***)/f" + std::to_string(i) + ".course 404 9\n";
    // The reply can arrive before its log line is written, so the file is read again until the
    // line shows or the wait gives up.
    EXPECT_TRUE(tovarin::testing::waitUntil([&] {
      return readFile(s.logPath()).find(line) != std::string::npos;
    })) << "no line \""
        << line << "\" in\n"
        << readFile(s.logPath());
  }
  // Signal 0 is not delivered; kill only checks that the process exists.
  EXPECT_EQ(::kill(s.pid(), 0), 0) << "the service is no longer running";
}
