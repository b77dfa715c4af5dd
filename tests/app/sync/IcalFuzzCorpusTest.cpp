// The calendar reader's fuzz target: its seeds read to the events they hold,
// every event inside its day, and damaged values refused one event at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/fuzz/ical/FuzzIcal.h"

namespace {

TEST(IcalFuzzCorpus, SeedsReadToTheirEvents) {
    // One seed a line.
    // clang-format off
    const std::map<std::string, int> expected = {
        {"utc_event.ics", 1},
        {"zoned_and_all_day.ics", 2},
        {"bad_values.ics", 1},
        {"edges.ics", 1},
        {"exported_zones.ics", 3},
    };
    // clang-format on
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TOVARIN_ICAL_CORPUS)) {
        const std::string name = entry.path().filename().string();
        const auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << "a seed without an expectation: " << name;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(FuzzIcalOnce(bytes.data(), bytes.size()), it->second) << name;
        ++seen;
    }
    EXPECT_EQ(seen, expected.size());
}

}  // namespace
