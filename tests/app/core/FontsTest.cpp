// Tovarin's fonts as the layout reads them: every size derives from the main
// font's "M", so the pairs must grow, and user text beyond ASCII must measure.
#include "runtime/core/values/String.h"
#include "tests/app/harness/AppFixture.h"

namespace {

using Fonts = AppTest;

ZVRValue Text(const char* s) {
    ZVRValue v;
    ZVCreateString(&v, s);
    return v;
}

TEST_F(Fonts, TheHeightOfMRisesOverThePairsAndLatinOneMeasures) {
    ASSERT_TRUE(LoadTovarin());
    double previous = 0;
    for (int pair = 0; pair < 9; ++pair) {
        for (int bold = 0; bold < 2; ++bold) {
            CallBuiltin("draw_set_font", {ZVRValue{double(2 * pair + bold)}});
            const double height = CallBuiltin("string_height", {Text("M")}).val;
            if (bold == 0) {
                EXPECT_GT(height, previous) << "pair " << pair;
                previous = height;
            }
            EXPECT_GT(CallBuiltin("string_width", {Text("\xC3\xA9")}).val, 0.0) << "font " << 2 * pair + bold;
        }
    }
    for (double font : {18.0, 19.0}) {
        CallBuiltin("draw_set_font", {ZVRValue{font}});
        EXPECT_GT(CallBuiltin("string_height", {Text("M")}).val, 0.0) << font;
    }
}

}  // namespace
