// GETs of account files are answered from memory while nothing changed: two
// stores on one SQLite file stand for two processes (each has its own
// mapping of the change counters and its own remembered reads), so a write
// through either must be seen by the next read through the other.
#include "server/SqliteStore.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

using tovarin::server::NewAccount;
using tovarin::server::SqliteStore;
using tovarin::server::Store;

namespace {

class AccountFileCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tovarin-cache-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    reader_ = std::make_unique<SqliteStore>(dir_ + "/tovarin.sqlite", 2);
    writer_ = std::make_unique<SqliteStore>(dir_ + "/tovarin.sqlite", 2);
    ASSERT_TRUE(writer_->createAccount(account("ann@x.com", "v1"), 1));
    annId_ = writer_->findAccount("ann@x.com")->id;
    writer_->putFile(annId_, "a.course", "first", 1.0, "", 1);
  }
  void TearDown() override {
    reader_.reset();
    writer_.reset();
    std::filesystem::remove_all(dir_);
  }

  static NewAccount account(const std::string& name, const std::string& verifier) {
    NewAccount a;
    a.name = name;
    a.verifier = verifier;
    return a;
  }

  // Reads twice, so that the second read is one the reader may remember.
  std::shared_ptr<const Store::AccountAndFile> readTwice(const std::string& name,
                                                         const std::string& file) {
    reader_->findAccountAndFile(name, file);
    return reader_->findAccountAndFile(name, file);
  }

  std::string dir_;
  std::unique_ptr<SqliteStore> reader_;
  std::unique_ptr<SqliteStore> writer_;
  std::int64_t annId_ = 0;
};

TEST_F(AccountFileCacheTest, EveryWriteToTheAccountIsSeenByTheOtherStore) {
  struct Case {
    const char* write;
    std::function<void(SqliteStore&, std::int64_t)> apply;
    std::function<void(const std::shared_ptr<const Store::AccountAndFile>&)> check;
  };
  const Case cases[] = {
      {"a newer copy of the file",
       [](SqliteStore& s, std::int64_t id) { s.putFile(id, "a.course", "second", 2.0, "", 2); },
       [](const auto& found) {
         ASSERT_TRUE(found && found->file);
         EXPECT_EQ(found->file->content, "second");
         EXPECT_EQ(found->file->stamp, 2.0);
       }},
      {"the file removed", [](SqliteStore& s, std::int64_t id) { s.removeFile(id, "a.course"); },
       [](const auto& found) {
         ASSERT_TRUE(found);
         EXPECT_FALSE(found->file);
       }},
      {"a new password", [](SqliteStore& s, std::int64_t id) { s.setVerifier(id, "v2"); },
       [](const auto& found) {
         ASSERT_TRUE(found);
         EXPECT_EQ(found->account.verifier, "v2");
       }},
      {"made a teacher", [](SqliteStore& s, std::int64_t id) { s.setTeacher(id, true); },
       [](const auto& found) {
         ASSERT_TRUE(found);
         EXPECT_TRUE(found->account.teacher);
       }},
      {"a sign-in recorded", [](SqliteStore& s, std::int64_t id) { s.recordLogin(id, 100000); },
       [](const auto& found) {
         ASSERT_TRUE(found);
         EXPECT_EQ(found->account.lastLogin, 100000);
       }},
      {"the account deleted", [](SqliteStore& s, std::int64_t id) { s.deleteAccount(id); },
       [](const auto& found) { EXPECT_FALSE(found); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    TearDown();
    SetUp();
    const auto before = readTwice("ann@x.com", "a.course");
    ASSERT_TRUE(before && before->file);
    ASSERT_EQ(before->file->content, "first");
    c.apply(*writer_, annId_);
    c.check(reader_->findAccountAndFile("ann@x.com", "a.course"));
  }
}

TEST_F(AccountFileCacheTest, AWriteThroughTheSameStoreIsSeenToo) {
  readTwice("ann@x.com", "a.course");
  reader_->putFile(annId_, "a.course", "mine", 3.0, "", 3);
  const auto found = reader_->findAccountAndFile("ann@x.com", "a.course");
  ASSERT_TRUE(found && found->file);
  EXPECT_EQ(found->file->content, "mine");
}

TEST_F(AccountFileCacheTest, ANameTakenAgainAnswersTheNewAccount) {
  readTwice("ann@x.com", "a.course");
  writer_->deleteAccount(annId_);
  ASSERT_TRUE(writer_->createAccount(account("ann@x.com", "new"), 5));
  const std::int64_t newId = writer_->findAccount("ann@x.com")->id;
  writer_->putFile(newId, "a.course", "new owner", 5.0, "", 5);

  for (int i = 0; i < 3; ++i) {
    const auto found = reader_->findAccountAndFile("ann@x.com", "a.course");
    ASSERT_TRUE(found && found->file);
    EXPECT_EQ(found->account.id, newId);
    EXPECT_EQ(found->account.verifier, "new");
    EXPECT_EQ(found->file->content, "new owner");
  }
}

TEST_F(AccountFileCacheTest, AFileStoredAfterAMissIsFound) {
  EXPECT_FALSE(readTwice("ann@x.com", "b.course")->file);
  EXPECT_FALSE(readTwice("bob@x.com", "a.course"));
  writer_->putFile(annId_, "b.course", "later", 1.0, "", 1);
  ASSERT_TRUE(writer_->createAccount(account("bob@x.com", "v"), 1));
  writer_->putFile(writer_->findAccount("bob@x.com")->id, "a.course", "bob's", 1.0, "", 1);

  const auto ann = reader_->findAccountAndFile("ann@x.com", "b.course");
  ASSERT_TRUE(ann && ann->file);
  EXPECT_EQ(ann->file->content, "later");
  const auto bob = reader_->findAccountAndFile("bob@x.com", "a.course");
  ASSERT_TRUE(bob && bob->file);
  EXPECT_EQ(bob->file->content, "bob's");
}

// A large file is not kept, only found again while a reply holds it: the
// replies of one large file share one read, a write is seen at once as for
// small files, and once no reply holds the file nothing of it is kept.
TEST_F(AccountFileCacheTest, ALargeFileIsSharedOnlyWhileHeld) {
  const std::string large(200 * 1024, 'x');
  writer_->putFile(annId_, "big.course", large, 1.0, "", 1);
  auto held = readTwice("ann@x.com", "big.course");
  ASSERT_EQ(held->file->content, large);
  EXPECT_EQ(reader_->findAccountAndFile("ann@x.com", "big.course").get(), held.get());
  writer_->putFile(annId_, "big.course", large + "y", 2.0, "", 2);
  auto changed = reader_->findAccountAndFile("ann@x.com", "big.course");
  EXPECT_EQ(changed->file->content, large + "y");
  EXPECT_EQ(held->file->content, large);  // a reply still sending the old copy keeps it
  const std::weak_ptr<const Store::AccountAndFile> gone = changed;
  held.reset();
  changed.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(reader_->findAccountAndFile("ann@x.com", "big.course")->file->content, large + "y");
}

}  // namespace
