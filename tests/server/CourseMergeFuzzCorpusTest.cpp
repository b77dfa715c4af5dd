// The course-merge fuzz target's seed corpus runs as an ordinary test: every
// seed passes the merge's checks (a broken rule traps), and every seed but
// those named "not_..." holds three course documents and is merged.
#include "tools/fuzz/course_merge/FuzzCourseMerge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

TEST(CourseMergeFuzzCorpus, EverySeedPassesTheMergesChecks) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TOVARIN_COURSE_MERGE_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++seeds;
    const int merged =
        FuzzCourseMergeOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(merged, name.rfind("not_", 0) == 0 ? 0 : 1);
  }
  EXPECT_GE(seeds, 10);
}
