// Unit tests of the wire rules: raw body parsing, escaping tokens, addresses,
// name and file-name rules, log masking, stamps and settings precedence.
#include "server/Config.h"
#include "server/Protocol.h"
#include "server/SyncStamp.h"
#include "tests/support/core/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

using namespace tovarin::server;

// Values reach the caller as sent: "+" does not become a space and "%20" stays three characters. A
// name with no "=" counts as present with an empty value, which is not the same as a name that was
// never sent, for which get() gives no value.
TEST(FormBody, SplitsRawWithoutAnyDecoding) {
  const FormBody body("action=upload&url=a@b.c(p/w)/x.info&text=1+1%20=2&empty=&bare&key=K");
  EXPECT_EQ(body.get("action").value(), "upload");
  EXPECT_EQ(body.get("url").value(), "a@b.c(p/w)/x.info");
  EXPECT_EQ(body.get("text").value(), "1+1%20=2");  // split on the first "=" only
  EXPECT_EQ(body.get("empty").value(), "");
  EXPECT_EQ(body.get("bare").value(), "");
  EXPECT_FALSE(body.get("missing").has_value());
  ASSERT_FALSE(body.fields().empty());
  // The fields keep the order of the body. The check of the access key relies on this, since it
  // looks at the last field only.
  EXPECT_EQ(body.fields().back().first, "key");
}

TEST(FormBody, SurvivesDegenerateBodies) {
  // Separators with nothing between them, a lone "=" and a lone name all have to be taken without
  // failing, and none of them may yield a field named "action".
  for (const char* raw : {"", "&", "&&&", "=", "==&=", "key"}) {
    const FormBody body(raw);
    EXPECT_FALSE(body.get("action").has_value()) << raw;
  }
}

TEST(FormBody, StopsAtTheFieldCapAndKeepsTheTailFieldWhole) {
  // Four fields against a cap of three: the whole body is given up and the list is left empty, so
  // a caller never works on the first three as if they were all.
  const FormBody capped("a=1&b=2&c=3&key=K", 3, {});
  EXPECT_TRUE(capped.tooManyFields());
  EXPECT_TRUE(capped.fields().empty());
  // Empty pieces do not use up the cap. Between "&&" and after the last "&" nothing is counted, so
  // this body has a, b and key, exactly three.
  const FormBody atCap("a=1&b=2&&key=K&", 3, {});
  EXPECT_FALSE(atCap.tooManyFields());
  EXPECT_EQ(atCap.fields().size(), 3u);
  // The tail field runs to the last "&key=", "&" and "=" and all.
  const FormBody tail("x=1&ag_content=p&q=r&key=&s&key=K", 3, "ag_content");
  // Cut at every "&", this body would be six pieces and go over the cap of three. With the tail
  // field kept whole it is x, ag_content and key, and the "q=r" inside the text never turns into a
  // field of its own.
  EXPECT_FALSE(tail.tooManyFields());
  EXPECT_EQ(tail.get("ag_content").value(), "p&q=r&key=&s");
  EXPECT_EQ(tail.get("q"), std::nullopt);
  EXPECT_EQ(tail.fields().back().second, "K");
}

TEST(FormBody, KeyIsFoundAtTheEndWithoutSplitting) {
  // Each body is paired with whether its last field is "key" with the value K1. Trailing "&" are
  // passed over, but the value must match whole (K1x fails), the name must start the body or
  // follow an "&" (xkey fails), and a field after the key spoils it.
  const std::pair<const char*, bool> cases[] = {
      {"action=x&key=K1", true},
      {"key=K1", true},
      {"action=x&key=K1&&", true},
      {"action=x&key=K2", false},
      {"action=x&key=K1x", false},
      {"action=x&key=", false},
      {"key=K1&action=x", false},
      {"action=x&key", false},
      {"", false},
      {"&&&", false},
      {"action=x&xkey=K1", false},
      {"action=x&key=K1&tail=1", false},
  };
  for (const auto& [body, expected] : cases) {
    EXPECT_EQ(endsWithKey(body, "K1"), expected) << body;
    // The same answer the whole split gives.
    const FormBody split(body);
    // The test for an empty list must come first: "" and "&&&" leave no fields, and back() on an
    // empty vector is undefined.
    const bool splitSays = !split.fields().empty() && split.fields().back().first == "key" &&
                           split.fields().back().second == "K1";
    EXPECT_EQ(splitSays, expected) << body;
  }
}

TEST(Escaping, TokensBothWaysInOrder) {
  EXPECT_EQ(escapeText("a&b=c+d%e"), "aQwErTy[AND]bQwErTy[EQUALS]cQwErTy[PLUS]dQwErTy[PERCENT]e");
  EXPECT_EQ(unescapeText("aQwErTy[AND]bQwErTy[EQUALS]cQwErTy[PLUS]dQwErTy[PERCENT]e"), "a&b=c+d%e");
  // The tokens hold none of the four characters they stand for, so text that is already escaped
  // passes through a second time unchanged.
  EXPECT_EQ(escapeText(escapeText("x&y")), escapeText("x&y"));
  // Tokens match by exact case and by known name only. Anything else in the same bracketed shape
  // is ordinary text and stays.
  EXPECT_EQ(unescapeText("qwerty[and] KfAwJf[ZGGC_QNFR] QwErTy[GAP]"),
            "qwerty[and] KfAwJf[ZGGC_QNFR] QwErTy[GAP]");
  EXPECT_EQ(unescapeText(""), "");
}

// Decoding in one pass gives what replacing each token in turn gives, on
// texts where tokens are cut, nested or run together, and its size is known
// before any copy is made.
TEST(Escaping, OnePassDecodeMatchesReplacingEachTokenInTurn) {
  // The slow reference decoder makes one full pass per token, so a later pass sees what earlier
  // ones wrote. "QwErTy[QwErTy[AND]EQUALS]" becomes "QwErTy[&EQUALS]", which holds no further
  // token. One pass can match this because no token contains "&", "=", "+" or "%", so a
  // replacement never completes another token.
  auto inTurn = [](std::string text) {
    const std::pair<std::string, std::string> tokens[] = {{"QwErTy[AND]", "&"},
                                                          {"QwErTy[EQUALS]", "="},
                                                          {"QwErTy[PLUS]", "+"},
                                                          {"QwErTy[PERCENT]", "%"}};
    for (const auto& [token, ch] : tokens) {
      std::string out;
      std::size_t at = 0;
      for (std::size_t hit; (hit = text.find(token, at)) != std::string::npos;
           at = hit + token.size())
        out += text.substr(at, hit - at) + ch;
      // When the text ends with a token, at equals its size. substr allows that and gives an empty
      // rest.
      text = out + text.substr(at);
    }
    return text;
  };
  // Besides whole tokens there are halves that form one when they meet, as "QwErTy[" followed by
  // "AND]" does, and stray starts such as "Q" just before a real token, where a matcher that skips
  // too far would miss it.
  const std::string pieces[] = {"QwErTy[AND]",
                                "QwErTy[EQUALS]",
                                "QwErTy[PLUS]",
                                "QwErTy[PERCENT]",
                                "QwErTy[",
                                "Q",
                                "]",
                                "QwErTy[PERC",
                                "AND]",
                                "x",
                                "QQwErTy[AND]",
                                "&"};
  std::vector<std::string> texts = {"QwErTy[QwErTy[AND]EQUALS]", "QwErTy[PLUSQwErTy[PLUS]]",
                                    "QQQQwErTy[PERCENT]QQ", "QwErTy[AND"};
  // The fixed seed gives the same 500 texts on every run, so a failure can be repeated. Overflow
  // in the unsigned arithmetic below wraps by definition.
  unsigned seed = 7;
  for (int i = 0; i < 500; ++i) {
    std::string text;
    for (int n = 0; n < 8; ++n) {
      seed = seed * 1103515245u + 12345u;
      // The index comes from the upper bits because the low bits of this kind of generator repeat
      // in very short cycles.
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    texts.push_back(text);
  }
  for (const auto& text : texts) {
    const std::string expected = inTurn(text);
    EXPECT_EQ(unescapeText(text), expected) << text;
    EXPECT_EQ(unescapedSize(text), expected.size()) << text;
  }
}

TEST(Addresses, NameBeforeFirstParenPasswordToLastParen) {
  // The name is lowercased and the password is not. Since the password runs to the last ")", it
  // may hold one itself: "(pa)ss)" gives "pa)ss".
  const auto a = parseAccountAddress("Ann@X.com(pa)ss)");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "ann@x.com");
  EXPECT_EQ(a->password, "pa)ss");
  const auto f = parseFileAddress("ann@x.com(pw)/a.info");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->account.name, "ann@x.com");
  EXPECT_EQ(f->file, "a.info");
  // Split on the last "/", or when what stands before it is no account
  // address, on the last ")/": the name keeps its "/" (and is refused for it).
  for (const char* name : {"sub/a.info", "../a.info", "a/b/c.info"}) {
    const auto g = parseFileAddress(std::string("ann@x.com(pw)/") + name);
    ASSERT_TRUE(g) << name;
    EXPECT_EQ(g->account.password, "pw") << name;
    EXPECT_EQ(g->file, name);
  }
  EXPECT_FALSE(parseFileAddress("ann@x.com/sub/a.info"));
  // Refused in turn: nothing at all, no parentheses, no closing one, an empty name, the two in the
  // wrong order, and text after the closing one.
  for (const char* bad : {"", "ann@x.com", "ann@x.com(pw", "(pw)", "ann@x.com)(", "ann(x)y"}) {
    EXPECT_FALSE(parseAccountAddress(bad)) << bad;
  }
  EXPECT_FALSE(parseFileAddress("ann@x.com(pw)a.info"));
}

TEST(Names, EmailAndUsernameRules) {
  struct Case {
    const char* text;
    bool plain;
    bool withHash;
  };
  const Case cases[] = {
      {"a@b.c", true, true},
      {"A_b-1@x.y.z", true, true},
      {"@.", true, true},
      {"a.b@c", false, false},
      {"a@b.", true, true},
      {"a@b@c.d", true, true},
      {"a b@c.d", false, false},
      {"a+b@c.d", false, false},
      {"a%b@c.d", false, false},
      {"t@x.com#kid1", false, true},
      {"a#b#c@d.e", false, false},
      {"", false, false},
      {"\xC3\xA9@x.com", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isValidEmail(c.text, false), c.plain) << c.text;
    EXPECT_EQ(isValidEmail(c.text, true), c.withHash) << c.text;
  }
  EXPECT_TRUE(isStudentUsername("t@x.com#kid1"));
  // The part after "#" is stricter than the address before it, where "_" is allowed.
  EXPECT_FALSE(isStudentUsername("t@x.com#kid_1"));
  EXPECT_FALSE(isStudentUsername("tx.com#kid"));
}

TEST(Names, PasswordRules) {
  EXPECT_EQ(passwordProblem("abc123"), "");
  EXPECT_EQ(passwordProblem("A!b$c*d~"), "");
  // "abc12" is one character short, as "abc123" passes. Among the others are "&", "=", "+" and
  // "%", which have escape tokens, and the parentheses and "/" that delimit an address. The last
  // literal is in two pieces because a hex escape would otherwise take in the digits after it.
  for (const char* bad :
       {"", "abc12", "abc 123", "abc&123", "abc=123", "abc+123", "abc%123", "abc(123", "abc)123",
        "abc/123", "abc,123", "abc:123", "abc#123", "abc?123", "abc\t123",
        "abc\xC3\xA9"
        "123"}) {
    EXPECT_NE(passwordProblem(bad), "") << bad;
  }
  EXPECT_NE(passwordProblem(std::string(129, 'a')), "");
}

TEST(Names, FileNameRule) {
  for (const char* good :
       {"a.course", "account.info", "x_1-2.ag", "g_abc@group.calendar.google.com.ics",
        "g_id#holiday@x.ics", "profile.img", "calendar.events"}) {
    EXPECT_EQ(fileNameProblem(good), "") << good;
  }
  // "delete.info" is well formed but refused as a name. The extension is compared by case, so
  // "a.INFO" fails, and ".." is refused even in the middle of a name.
  for (const char* bad :
       {"", "../x.info", "a/b.info", "a\\b.info", ".hidden", ".info", "delete.info", "a\x01.info",
        "a..b.info", "x.exe", "noext", "a b.info", "a.info/", "a.INFO", "\xC3\xA9.info"}) {
    EXPECT_NE(fileNameProblem(bad), "") << bad;
  }
  EXPECT_NE(fileNameProblem(std::string(200, 'a') + ".ics"), "");
  // A name holding "/" is named, when it is made of file names' characters.
  EXPECT_EQ(fileNameProblem("sub/a.info"), "the file name \"sub/a.info\" holds \"/\"");
  // The space is not a file name character, so this message leaves the name out instead of echoing
  // it.
  EXPECT_EQ(fileNameProblem("a b/c.info"), "file name holds \"/\"");
}

TEST(Logging, CredentialsAreMasked) {
  EXPECT_EQ(maskCredentials("/php/hidden/accounts/ann@x.com(s3cret)/a.info"),
            "/php/hidden/accounts/ann@x.com(***)/a.info");
  // Masking runs to the last ")", as the address parser does. Stopping at the first would leave
  // "q)" of the password in the log.
  EXPECT_EQ(maskCredentials("/php/hidden/accounts/a(p)q)/a.info"),
            "/php/hidden/accounts/a(***)/a.info");
  // With no closing parenthesis, everything after "(" is masked to the end of the text.
  EXPECT_EQ(maskCredentials("/x/a(unterminated"), "/x/a(***");
  EXPECT_EQ(maskCredentials("/php/sync.php"), "/php/sync.php");
}

TEST(Stamps, ReadsElementZeroOfSyncTime) {
  EXPECT_EQ(readSyncStamp(R"({"sync_time":[20265140800],"main":[1]})").value(), 20265140800.0);
  // The "sync_time" inside "a" is passed over although it comes first: only the one at the top
  // level counts, and of its elements only the first.
  EXPECT_EQ(readSyncStamp(R"(  {"a":{"sync_time":[1]},"sync_time":[202610.0, 5]})").value(),
            202610.0);
  for (const char* none : {"", "[1]", "{\"sync_time\":[]}", "{\"sync_time\":[\"1\"]}",
                           "{\"sync_time\":5}", "{\"x\":1}", "{broken", "BEGIN:VCALENDAR"}) {
    EXPECT_FALSE(readSyncStamp(none).has_value()) << none;
  }
}

TEST(Stamps, PaddedFormGrowsAcrossTheYearEnd) {
  // 1 March 2026, 12:00:00 UTC is second 5,140,800 of the year.
  EXPECT_EQ(syncStampAt(1772366400), 2026LL * 100000000 + 5140800);
  const std::time_t lastOf2025 = 1767225599;  // 31 Dec 2025 23:59:59
  // A stamp is the year times 100,000,000 plus the seconds since the year began, here 365 * 86,400
  // - 1 = 31,535,999. A year's seconds fit in eight digits, so they never run into the year. One
  // second later the stamp is 202600000000; without the padding it would be 20260 and sort as
  // older.
  EXPECT_EQ(syncStampAt(lastOf2025), 202531535999LL);
  EXPECT_GT(syncStampAt(lastOf2025 + 1), syncStampAt(lastOf2025));
}

TEST(Settings, FlagsOverFileOverEnvironment) {
  const std::string file = ::testing::TempDir() + "/tovarin-settings-test.conf";
  {
    // The block closes the stream, so the whole file is on disk before parseCommandLine reads it.
    std::ofstream out(file);
    out << "# comment\ndata = /from/file\nlisten = 127.0.0.1:9000   # trailing "
           "comment\nfail_limit_per_name = 4\n";
  }
  test_env::Set("TOVARIN_SERVER_DATA", "/from/env");
  test_env::Set("TOVARIN_SERVER_FAIL_LIMIT_PER_ADDRESS", "7");
  test_env::Set("TOVARIN_SERVER_FAIL_LIMIT_PER_NAME", "9");
  test_env::Set("TOVARIN_SERVER_ADDRESS", "127.0.0.2");
  // parseCommandLine takes pointers to writable characters, so the arguments live in named strings
  // that outlast the call.
  std::string a0 = "tovarin-server", a1 = "--config", a2 = file, a3 = "--data", a4 = "/from/flag";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data()};
  const CommandLine cmd = parseCommandLine(5, argv);
  EXPECT_EQ(cmd.config.dataDir, "/from/flag");
  EXPECT_EQ(cmd.config.port, 9000);
  EXPECT_EQ(cmd.config.host, "127.0.0.1");  // the file's listen over the environment's address
  EXPECT_EQ(cmd.config.failLimitPerNameAndAddress, 4);  // file over environment
  EXPECT_EQ(cmd.config.failLimitPerAddress, 7);         // environment over default
  EXPECT_EQ(cmd.config.accessKey.size(), 54u);          // default: the client's key
  // The environment belongs to the whole process: left set, these values would reach later tests
  // and the two parses below.
  test_env::Unset("TOVARIN_SERVER_DATA");
  test_env::Unset("TOVARIN_SERVER_FAIL_LIMIT_PER_ADDRESS");
  test_env::Unset("TOVARIN_SERVER_FAIL_LIMIT_PER_NAME");
  test_env::Unset("TOVARIN_SERVER_ADDRESS");

  std::string b1 = "--listen", b2 = "nonsense";
  char* bad[] = {a0.data(), b1.data(), b2.data()};
  EXPECT_THROW(parseCommandLine(3, bad), ConfigError);
  std::string c1 = "--bogus";
  char* unknown[] = {a0.data(), c1.data()};
  EXPECT_THROW(parseCommandLine(2, unknown), ConfigError);
}

TEST(Settings, ContradictoryLimitsAreRefused) {
  // Each entry is one set of settings that only clash when taken together. Equal values are
  // already too much for keep-alive against the head deadline (10 and 10), while the other two go
  // over their bound, as 101 connections per address do with 100 in total.
  const std::vector<std::pair<std::string, std::string>> refused[] = {
      {{"keep_alive_seconds", "10"}, {"head_timeout_seconds", "10"}},
      {{"keep_alive_seconds", "30"}},  // over the default head deadline
      {{"fail_delay_ms", "5000"}, {"fail_delay_max_ms", "1000"}},
      {{"max_connections", "100"}, {"max_connections_per_address", "101"}},
  };
  for (const auto& settings : refused) {
    // A fresh configuration for each case keeps the defaults for what the case does not name,
    // which the second case depends on.
    ServerConfig config;
    for (const auto& [name, value] : settings) applySetting(config, name, value);
    EXPECT_THROW(checkConfig(config), ConfigError) << settings.front().first;
  }
  ServerConfig defaults;
  EXPECT_NO_THROW(checkConfig(defaults));
  EXPECT_LT(defaults.keepAliveSeconds, defaults.headTimeoutSeconds);
}

// Thread counts follow the cores the process may run on (its affinity, as
// taskset or a container's CPU set gives it), not every core of the machine.
TEST(Settings, ThreadCountsFollowTheUsableCores) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  // CPU 0 may be outside the allowed set when the test itself runs under taskset or in a
  // container, so the first allowed one is looked up.
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  ServerConfig sqlite;
  sqlite.store = "sqlite";
  ServerConfig postgres;
  postgres.store = "postgresql";
  // All counts are taken while only one core is allowed and compared after the mask is restored,
  // so a failed comparison cannot leave later tests pinned.
  const int cores = usableCores();
  const int io = ioThreads(sqlite);
  const int store = storeThreads(sqlite);
  const int postgresIo = ioThreads(postgres);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(cores, 1);
  EXPECT_EQ(io, 1);
  EXPECT_EQ(store, 2);  // never fewer than two, so one slow write cannot stall the rest
  EXPECT_EQ(postgresIo, 1);

  EXPECT_EQ(usableCores(), CPU_COUNT(&all));
  // With SQLite the I/O threads answer GETs themselves: one per usable core.
  EXPECT_EQ(ioThreads(sqlite), CPU_COUNT(&all));
  // With PostgreSQL it is half the usable cores but at least one: 8 cores give 4, and a single
  // core gives max(1, 0) = 1.
  EXPECT_EQ(ioThreads(postgres), std::max(1, CPU_COUNT(&all) / 2));
}
