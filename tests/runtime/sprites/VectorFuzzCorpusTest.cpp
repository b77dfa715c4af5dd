// The vector payload fuzz target's seed corpus, run as an ordinary test: every
// seed builds or is refused cleanly, the well-formed ones build and the
// damaged ones (bounds no game holds, a fill cut short) are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tools/fuzz/vector/FuzzVector.h"

namespace {

TEST(VectorFuzzCorpus, EverySeedBuildsOrIsRefused) {
    namespace fs = std::filesystem;
    std::map<std::string, int> accepted;
    for (const auto& entry : fs::directory_iterator(KESTOVA_VECTOR_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        accepted[entry.path().filename().string()] =
            FuzzVectorOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    ASSERT_GE(accepted.size(), 10u);
    for (const char* good : {"swf_v8_square", "swf_v6_square", "swf_v4_square", "vector_v3_square"})
        EXPECT_GT(accepted.at(good), 0) << good;
    for (const char* bad :
         {"swf_shape_bound_nan", "swf_shape_bound_infinite", "swf_timeline_bound_1e30", "swf_frame_bound_minus_1e12",
          "swf_object_bound_nan", "swf_solid_fill_cut_short", "swf_solid_fill_without_colour", "swf_mask_short"})
        EXPECT_EQ(accepted.at(bad), 0) << bad;
}

}  // namespace
