// The light built-ins: the stored form of each light, reading it back, and
// the index checks.
#include <string>
#include <vector>

#include "runtime/builtins/drawing/LightFunctions.h"
#include "runtime/graphics/Lights.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/builtins/BuiltinCall.h"

using namespace assetcall;

namespace {

// Calls the light built-ins by script name and compares what draw_light_get returns with the raw
// g_Light_Direction and g_Light_Type tables. Those tables are global, so the fixture resets the
// lights before and after each test, and a test can take a slot it has not defined to be zero. Get
// copies a returned array into plain doubles before freeing it, and gives an empty vector for a
// result of another kind.
class LightBuiltins : public builtincall::WithFamilies<AssetTest, InitLightFunctions> {
protected:
    void SetUp() override {
        WithFamilies::SetUp();
        Lights_Reset();
    }
    void TearDown() override {
        Lights_Reset();
        WithFamilies::TearDown();
    }
    static std::vector<double> Get(int index) {
        RValue r = Call("draw_light_get", {Num(index)});
        std::vector<double> values;
        if (KIND_OF(&r) == KIND_ARRAY)
            for (int i = 0; i < r.pRefArray->m_length; ++i) values.push_back(r.pRefArray->m_items[i].val);
        FREE_RValue(&r);
        return values;
    }
};

constexpr double kColour = 0x3080F0;

}  // namespace

TEST_F(LightBuiltins, ADirectionalLightIsStoredNegatedAndReadBackAsDefined) {
    // 4278190080 is 0xFF000000, so the ambient colour after a reset is opaque black.
    EXPECT_EQ(Number("draw_light_get_ambient", {}), 4278190080.0);
    EXPECT_EQ(ErrorOf("draw_light_define_direction", {Num(0), Num(0), Num(0), Num(2), Num(kColour)}), "");
    // The direction (0, 0, 2) is scaled to length one and then negated, giving z = -1.
    EXPECT_EQ(std::vector<float>(g_Light_Direction[0], g_Light_Direction[0] + 4), (std::vector<float>{0, 0, -1, 1}));
    // The first value is the enabled flag and the second the type, 0 for a directional light. The
    // colour went in as 0x3080F0 and comes back with its alpha filled to 0xFF.
    EXPECT_EQ(Get(0), (std::vector<double>{0, 0, 0, 0, 1, 1, double(0xFF3080F0u)})) << "defined, not switched on";
    EXPECT_EQ(ErrorOf("draw_light_enable", {Num(0), Num(1)}), "");
    EXPECT_EQ(Get(0)[0], 1);
}

TEST_F(LightBuiltins, APointLightKeepsItsPositionAndRange) {
    EXPECT_EQ(ErrorOf("draw_light_define_point", {Num(7), Num(10), Num(20), Num(30), Num(100), Num(kColour)}), "");
    // Type 1 marks a point light, and the sixth value is its range, where a directional light
    // reads back 1.
    EXPECT_EQ(Get(7), (std::vector<double>{0, 1, 10, 20, 30, 100, double(0xFF3080F0u)}));
    EXPECT_EQ(std::vector<float>(g_Light_Direction[7], g_Light_Direction[7] + 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Get(3), (std::vector<double>{0, 0, 0, 0, 0, 0, 0})) << "an undefined slot";
}

TEST_F(LightBuiltins, IndicesOutsideTheEightSlotsChangeNothing) {
    const std::string range = "Light index out of range - must be between 0 and 7 (inclusive)";
    // 8 is the first index past the last slot and -1 the first one below slot 0, so both ends of
    // the range are tried.
    EXPECT_NE(ErrorOf("draw_light_define_point", {Num(8), Num(1), Num(2), Num(3), Num(4), Num(5)}).find(range),
              std::string::npos);
    EXPECT_NE(ErrorOf("draw_light_define_direction", {Num(-1), Num(1), Num(0), Num(0), Num(5)}).find(range),
              std::string::npos);
    EXPECT_NE(ErrorOf("draw_light_enable", {Num(8), Num(1)}).find(range), std::string::npos);
    EXPECT_NE(ErrorOf("draw_light_get", {Num(8)}).find("draw_light_get() - light index out of range"),
              std::string::npos);
    EXPECT_NE(ErrorOf("draw_light_get", {}).find("draw_light_get() - wrong number of arguments"), std::string::npos);
    for (int i = 0; i < kLightCount; ++i) EXPECT_EQ(g_Light_Type[i], 0);
}

TEST_F(LightBuiltins, TheAmbientColourAndLightingSwitchReadBack) {
    EXPECT_EQ(ErrorOf("draw_light_define_ambient", {Num(double(0x80102030u))}), "");
    // The ambient colour keeps the alpha it was given, 0x80 here.
    EXPECT_EQ(Number("draw_light_get_ambient", {}), double(0x80102030u));
    EXPECT_EQ(Number("draw_get_lighting", {}), 0);
    EXPECT_EQ(ErrorOf("draw_set_lighting", {Num(1)}), "");
    EXPECT_EQ(Number("draw_get_lighting", {}), 1);
}
