// The stretches of a day that the strip hatches outside school hours.
#include <gtest/gtest.h>

#include <vector>

#include "app/daysview/Hatching.h"

namespace {

// Breaks and results are flat lists read in pairs, start then end, in minutes of a 1440-minute
// day. A break that crosses a school boundary joins the hatching there: with school from 540, a
// break from 450 to 585 gives one stretch from 0 to 585.
TEST(Hatching, TheStretchesOutsideSchoolFollowItsHoursAndBreaks) {
    struct Case {
        const char* name;
        double start, end;
        // Empty stretches stay in the result: school from 0 still yields the pair 0, 0.
        std::vector<double> breaks, stretches;
    } const cases[] = {
        {"no breaks", 540, 960, {}, {0, 540, 960, 1440}},
        {"a break inside", 540, 960, {600, 615}, {0, 540, 600, 615, 960, 1440}},
        {"two breaks inside, in order", 540, 960, {600, 615, 720, 750}, {0, 540, 600, 615, 720, 750, 960, 1440}},
        {"a break over the start", 540, 960, {450, 585}, {0, 585, 960, 1440}},
        {"a break over the end", 540, 960, {900, 1080}, {0, 540, 900, 1440}},
        {"a break ending before the start", 540, 960, {420, 480}, {0, 540, 960, 1440}},
        {"a break of no length", 540, 960, {600, 600}, {0, 540, 600, 600, 960, 1440}},
        {"school from midnight", 0, 960, {}, {0, 0, 960, 1440}},
        {"the whole day", 0, 1440, {}, {0, 0, 1440, 1440}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tovarin::daysview::OutsideSchool(c.start, c.end, c.breaks), c.stretches) << c.name;
}

}  // namespace
