// The harness: fixtures set globals, run frames and dump what they name; the
// same fixture under the same clock and zone dumps the same bytes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/app/harness/Harness.h"

namespace {

constexpr const char* kFixture = R"({"tz": "EST5", "clock": 1700000000000000, "steps": 3,
    "globals": {"font_size": 12, "user_name": "Ana", "dark_mode": true},
    "dump": {"globals": ["font_size", "user_name", "dark_mode", "never_set"],
             "instances": ["ob_persistent", "ob_globals", "ob_login"]}})";

TEST(Harness, SetGlobalsComeBackInTheDump) {
    const auto dump = nlohmann::json::parse(Harness_Run(kFixture));
    EXPECT_EQ(dump["globals"]["font_size"], 12.0);
    EXPECT_EQ(dump["globals"]["user_name"], "Ana");
    EXPECT_EQ(dump["globals"]["dark_mode"], 1.0);
    EXPECT_TRUE(dump["globals"]["never_set"].is_null());
    // The start room handed over to the login room with its controller.
    EXPECT_EQ(dump["instances"]["ob_persistent"], 1.0);
    EXPECT_EQ(dump["instances"]["ob_globals"], 0.0);
    EXPECT_EQ(dump["instances"]["ob_login"], 1.0);
}

TEST(Harness, AFixtureRunTwiceDumpsTheSameBytes) { EXPECT_EQ(Harness_Run(kFixture), Harness_Run(kFixture)); }

TEST(Harness, BadFixturesAreRefusedWithAMessage) {
    struct Case {
        const char* fixture;
        const char* message;
    } const cases[] = {
        {"[1]", "the fixture must be a JSON object"},
        {R"({"steps": -1})", "\"steps\" must be 0 to 100000"},
        {R"({"globals": {"a": [1]}})", "global a: only numbers, booleans and strings can be set"},
        {R"({"globals": 3})", "\"globals\" must be an object"},
        {R"({"dump": {"instances": ["ob_nothing"]}})", "dumped instances name objects: \"ob_nothing\""},
    };
    for (const Case& c : cases) {
        try {
            Harness_Run(c.fixture);
            ADD_FAILURE() << c.fixture;
        } catch (const HarnessError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
