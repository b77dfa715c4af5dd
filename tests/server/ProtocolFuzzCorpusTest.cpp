// The request-text fuzz target's seed corpus runs as an ordinary test: every
// seed passes the readers' checks (a broken rule traps), and the seeds that
// are bodies split into their fields.
#include "tools/fuzz/protocol/FuzzProtocol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

std::map<std::string, std::string> corpus() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(TOVARIN_PROTOCOL_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST(ProtocolFuzzCorpus, EverySeedPassesTheReadersChecks) {
  const auto files = corpus();
  ASSERT_GE(files.size(), 12u);
  const std::map<std::string, int> fields = {
      {"login", 3}, {"upload", 5}, {"publish", 7}, {"empty_fields", 3}, {"student", 1}};
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const int split =
        FuzzProtocolOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (const auto known = fields.find(name); known != fields.end()) {
      EXPECT_EQ(split, known->second);
    }
  }
}

}  // namespace
