// A stored file's fresh stamp: element 0 of "sync_time" becomes the stamp of
// the harness's clock, every other member stays in its place, and a file
// that carries no such list (the enciphered preferences) is not touched.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <exception>
#include <string>
#include <vector>

#include "app/core/Scripts.h"
#include "app/storage/StoredFiles.h"
#include "app/sync/SyncBases.h"
#include "app/sync/SyncStamp.h"
#include "shared/TextCipher.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using apptest::Script;
using tovarin::rt::Text;

// 2026-01-02T10:00:00Z, second 122400 of 2026.
constexpr const char* kFixture = R"({"tz": "CET-1", "clock": 1767348000000000})";
constexpr double kStampThen = 202600122400;

bool Indexed(const std::string& path) {
    for (const std::string& entry : tovarin::storage::IndexEntries())
        if (entry == path) return true;
    return false;
}

TEST(UpdateSyncTime, OnlyTheStampChangesAndTheMembersKeepTheirOrder) {
    SaveArea area;
    const std::string path = "kim@school.org/math.course";
    // A nested "sync_time" and brackets inside a text are not the file's stamp.
    const std::string main = "[\"Ma]th \\\"q\\\"\",[2,3],{\"sync_time\":[9],\"a\":2}]";
    area.Write(path, "{\"main\":" + main + ",\"sync_time\":[1,\"keep\"],\"x\":2}");
    bool indexed = false;
    Harness_Run(kFixture, [&](const HarnessFrames&) {
        Script(ktl_Script_sc_update_sync_time, {Text(path)});
        indexed = Indexed(path);
    });
    const std::string text = area.Read(path);
    const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    ASSERT_TRUE(json.is_object()) << text;
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"main", "sync_time", "x"}));
    // The stamp of the clock; to within a second, as frames move the clock on.
    EXPECT_GE(json["sync_time"][0].get<double>(), kStampThen);
    EXPECT_LE(json["sync_time"][0].get<double>(), kStampThen + 1);
    EXPECT_EQ(json["sync_time"][1], "keep");
    EXPECT_EQ(text.substr(0, 8 + main.size()), "{\"main\":" + main) << text;
    EXPECT_EQ(json["x"], 2);
    EXPECT_TRUE(indexed);
}

TEST(UpdateSyncTime, FilesWithoutAStampListAreLeftByteForByte) {
    const std::string preferences =
        tovarin::sync::SafeForServer(tovarin::shared::encipher("{\"sync_time\":[1],\"theme\":[2]}")) + "\n";
    struct Case {
        const char* name;
        std::string text;
    } const cases[] = {
        {"enciphered preferences", preferences},
        {"no sync_time", "{\"main\":[1]}\n"},
        {"sync_time not a list", "{\"sync_time\":5,\"main\":[1]}"},
        {"a list, not an object", "[1,2,3]"},
        {"no JSON", "sync_time"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SaveArea area;
        const std::string path = "kim@school.org/preferences.info";
        area.Write(path, c.text);
        Harness_Run(kFixture, [&](const HarnessFrames&) { Script(ktl_Script_sc_update_sync_time, {Text(path)}); });
        EXPECT_EQ(area.Read(path), c.text) << c.name;
    }
}

TEST(UpdateSyncTime, AMissingFileIsNotCreated) {
    SaveArea area;
    bool indexed = true;
    Harness_Run(kFixture, [&](const HarnessFrames&) {
        Script(ktl_Script_sc_update_sync_time, {Text("kim@school.org/gone.course")});
        indexed = Indexed("kim@school.org/gone.course");
    });
    EXPECT_FALSE(area.Has("kim@school.org/gone.course"));
    EXPECT_FALSE(area.Has("kim@school.org"));
    EXPECT_FALSE(indexed);
}

// The stamp a downloaded or base text is judged by: a "sync_time" that is
// no list (a number there would name some live list) dates it as one
// without a stamp, as a missing one does.
TEST(StampOfText, ASyncTimeThatIsNoListReadsAsNoStamp) {
    std::vector<double> stamps;
    bool read = false;
    Harness_Run(kFixture, [&](const HarnessFrames&) {
        const ZVRValue unrelated = apptest::Builtin("ds_list_create", {});
        apptest::Builtin("ds_list_add", {unrelated, ZVRValue{999999999999.0}});
        const std::string live = std::to_string(int(tovarin::rt::Number(unrelated)));
        // Caught here only so that every case reports.
        try {
            for (const std::string& member :
                 {std::string("[5]"), std::string("\"5\""), live, std::string("{\"0\":5}"), std::string("[]")})
                stamps.push_back(tovarin::sync::StampOfText("{\"sync_time\":" + member + ",\"a\":1}"));
            read = true;
        } catch (const std::exception&) {
        }
    });
    EXPECT_TRUE(read);
    EXPECT_EQ(stamps, (std::vector<double>{5, 0, 0, 0, 0}));
}

}  // namespace
