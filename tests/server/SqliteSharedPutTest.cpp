// A shared file's upload decided outside the SQLite store's write lock: a
// write to the file or to its remembered copies between the read and the
// store makes it decide again from what is there now, so nothing written
// meanwhile is lost; a file that keeps changing is decided under the lock.
// Two stores on one file stand for the service and another writer.
#include "server/SqliteStore.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using tovarin::server::FileCopy;
using tovarin::server::NewAccount;
using tovarin::server::PutResult;
using tovarin::server::SharedPut;
using tovarin::server::SqliteStore;
using tovarin::server::StoredFile;
using tovarin::server::CopySides::kStudent;

namespace {

class SqliteSharedPut : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tovarin-shared-put-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    store_ = std::make_unique<SqliteStore>(dir_ + "/tovarin.sqlite", 2);
    other_ = std::make_unique<SqliteStore>(dir_ + "/tovarin.sqlite", 2);
    NewAccount account;
    account.name = "kid@x.com";
    account.verifier = "v";
    ASSERT_TRUE(store_->createAccount(account, 1));
    id_ = store_->findAccount("kid@x.com")->id;
    ASSERT_EQ(store_->putFile(id_, kFile, "v0", 1.0, "", 1), PutResult::Stored);
  }
  void TearDown() override {
    store_.reset();
    other_.reset();
    std::filesystem::remove_all(dir_);
  }

  static constexpr const char* kFile = "c.course";
  std::string dir_;
  std::unique_ptr<SqliteStore> store_, other_;
  std::int64_t id_ = 0;
};

}  // namespace

TEST_F(SqliteSharedPut, AWriteWhileDecidingIsDecidedAgainNeverLost) {
  using Write = std::function<void(SqliteStore&, std::int64_t, int)>;
  const Write file = [](SqliteStore& s, std::int64_t id, int n) {
    s.putFile(id, kFile, "meanwhile " + std::to_string(n), 1.0 + n, "", 1);
  };
  const Write copy = [](SqliteStore& s, std::int64_t id, int n) {
    s.noteCopyHad(id, kFile, kStudent, "copy " + std::to_string(n), std::nullopt);
  };
  struct Case {
    const char* name;
    int writes;  // decisions during which the other writer writes
    Write write;
    int decisions;
    std::string lastSaw;  // the file the last decision was made from
    std::size_t copiesSaw;
  };
  const int k = SqliteStore::kDecisionsOutsideTheLock;
  const Case cases[] = {
      {"nothing meanwhile", 0, file, 1, "v0", 0},
      {"the file once", 1, file, 2, "meanwhile 1", 0},
      {"a remembered copy once", 1, copy, 2, "v0", 1},
      // Changed during every decision outside the lock: the last is made under it.
      {"the file every time", k, file, k + 1, "meanwhile " + std::to_string(k), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_->removeFile(id_, kFile);
    ASSERT_EQ(store_->putFile(id_, kFile, "v0", 1.0, "", 1), PutResult::Stored);
    int decisions = 0;
    std::string saw;
    std::size_t copiesSaw = 0;
    const PutResult result = store_->putSharedFile(
        id_, kFile, "", 2,
        [&](const std::optional<StoredFile>& current, const std::vector<FileCopy>& copies) {
          ++decisions;
          saw = current ? current->content : "none";
          copiesSaw = copies.size();
          if (decisions <= c.writes) c.write(*other_, id_, decisions);
          SharedPut put;
          put.result = PutResult::Stored;
          put.content = "decided from " + saw;
          put.stamp = 99;
          FileCopy merged;
          merged.content = *put.content;
          put.remember.push_back(merged);
          return put;
        });
    EXPECT_EQ(result, PutResult::Stored);
    EXPECT_EQ(decisions, c.decisions);
    EXPECT_EQ(saw, c.lastSaw);
    EXPECT_EQ(copiesSaw, c.copiesSaw);
    const auto stored = other_->getFile(id_, kFile);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->content, "decided from " + c.lastSaw);
    EXPECT_EQ(stored->stamp, 99);
    // The copies remembered meanwhile are kept beside the decision's own.
    const auto copies = other_->fileCopies(id_, kFile);
    ASSERT_EQ(copies.size(), c.copiesSaw + 1);
    EXPECT_EQ(copies.back().content, stored->content);
  }
}
