// Stored files are JSON objects: a text that is not one is told apart from
// a file that lacks its members, although the decoder never fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/storage/AccountFileKit.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::storage;

struct DecodeCase {
    const char* text;
    bool object;
};

TEST(DecodeJsonObject, OnlyATextWhoseTopLevelIsAnObjectGivesAMap) {
    const std::vector<DecodeCase> cases = {
        {R"({"settings": {"main": ["Math"]}})", true},
        {R"({"default": 3})", true},
        {R"(  {"default": "x"})", true},
        {"{}", true},
        {"not json at all", false},
        {R"({"settings": )", false},
        {"[1, 2]", false},
        {"5", false},
        {"", false},
    };
    std::vector<bool> got;
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const DecodeCase& c : cases) {
            const ZVRValue map = DecodeJsonObject(c.text);
            got.push_back(tovarin::rt::Number(map, -1) >= 0);
            DestroyMap(map);
        }
    });
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].object) << cases[i].text;
}

}  // namespace
