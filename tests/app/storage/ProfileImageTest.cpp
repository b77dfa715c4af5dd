// profile.img: the account's picture as escaped base64 text, and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/storage/StoredFiles.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFilesSupport.h"

namespace {

using namespace accountfiles;
using apptest::Script;

// Runs the scripts that turn an account's profile.png into base64 text in profile.img and back,
// and compares the bytes, the stored text and the upload queue. EveryByte supplies a picture with
// all byte values, while other tests use pictures of two or three bytes whose base64 text is known
// in advance. The stored file is a JSON object with the text in "main", but a load also takes the
// bare escaped text. Some tests delete the picture before loading, so that a restored one must
// come from profile.img.
std::string EveryByte() {
    std::string bytes;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int i = 0; i < 256; ++i) bytes += char(i);
    // The total is 256 + 6 = 262 bytes, one more than a multiple of three, so the base64 text ends
    // in two padding signs that must survive the escaping.
    return bytes + std::string("\x89PNG\r\n", 6);
}

TEST(ProfileImage, APictureSavedAndRestoredIsTheSameByteForByte) {
    SaveArea area;
    area.Write("ann@x.org/profile.png", EveryByte());
    std::vector<std::string> queued, index;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        ClearQueue();
        Script(ktl_Script_sc_save_image);
        queued = Queue();
        std::filesystem::remove(area.Path("ann@x.org/profile.png"));
        Script(ktl_Script_sc_load_image);
        index = tovarin::storage::IndexEntries();
    });
    EXPECT_EQ(area.Read("ann@x.org/profile.png"), EveryByte());
    EXPECT_EQ(queued, std::vector<std::string>{"ann@x.org(pw)/profile.img"});
    const json stored = json::parse(area.Read("ann@x.org/profile.img"));
    EXPECT_EQ(stored["main"].size(), 1u);
    EXPECT_EQ(stored["sync_time"].size(), 1u);
    EXPECT_NE(std::find(index.begin(), index.end(), "ann@x.org/profile.png"), index.end());
}

TEST(ProfileImage, PlusAndEqualsAreStoredEscapedAndTheEarlierLayoutRestoresTheSame) {
    SaveArea area;
    // Two bytes whose base64 text is "++8=".
    const std::string bytes("\xfb\xef", 2);
    // The bits of FB EF split into 62, 62 and 60, which base64 writes as +, + and 8, followed by
    // one padding sign.
    area.Write("ann@x.org/profile.png", bytes);
    std::string current, earlier;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        Script(ktl_Script_sc_save_image);
        Script(ktl_Script_sc_load_image);
        current = area.Read("ann@x.org/profile.png");
        // Replaces the JSON file by the bare escaped text; current was read before this, so the
        // two results stay separate.
        area.Write("ann@x.org/profile.img", "QwErTy[PLUS]QwErTy[PLUS]8QwErTy[EQUALS]");
        std::filesystem::remove(area.Path("ann@x.org/profile.png"));
        Script(ktl_Script_sc_load_image);
        earlier = area.Read("ann@x.org/profile.png");
    });
    EXPECT_EQ(current, bytes);
    EXPECT_EQ(earlier, bytes);
}

TEST(ProfileImage, TheStoredTextEscapesPlusAndEqualsButNotSlash) {
    SaveArea area;
    area.Write("ann@x.org/profile.png", std::string("\xfb\xef\xff", 3));  // "++//"
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        Script(ktl_Script_sc_save_image);
    });
    EXPECT_EQ(json::parse(area.Read("ann@x.org/profile.img"))["main"][0], "QwErTy[PLUS]QwErTy[PLUS]//");
    // The three bytes before needed no padding; two bytes do, which brings in the escape for the
    // equals sign.
    area.Write("ann@x.org/profile.png", std::string("\xfb\xef", 2));
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        Script(ktl_Script_sc_save_image);
    });
    EXPECT_EQ(json::parse(area.Read("ann@x.org/profile.img"))["main"][0], "QwErTy[PLUS]QwErTy[PLUS]8QwErTy[EQUALS]");
}

TEST(ProfileImage, OneArgumentNamesTheRowAnyOtherCountMeansRowZero) {
    SaveArea area;
    area.Write("a@x.org/profile.img", R"({"main":["YQ=="]})");  // "a"
    area.Write("b@x.org/profile.img", R"({"main":["Yg=="]})");  // "b"
    Harness_Run("{}", [&](const HarnessFrames&) {
        SetGlobal("accounts", json::parse(R"([[1,"A",true,"a@x.org","p",1],[1,"B",true,"b@x.org","p",1]])"));
        // Two arguments fall back to row 0 although both say 1, so a's picture appears and b's
        // must still be missing.
        Script(ktl_Script_sc_load_image, {N(1), N(1)});
        EXPECT_EQ(area.Read("a@x.org/profile.png"), "a");
        EXPECT_FALSE(area.Has("b@x.org/profile.png"));
        Script(ktl_Script_sc_load_image, {N(1)});
        EXPECT_EQ(area.Read("b@x.org/profile.png"), "b");
        // A row the table does not have restores nothing.
        Script(ktl_Script_sc_load_image, {N(5)});
    });
}

TEST(ProfileImage, NothingToSaveWritesAndQueuesNothing) {
    SaveArea area;
    std::vector<std::string> queued;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn("ann@x.org", "pw");
        ClearQueue();
        Script(ktl_Script_sc_save_image);
        // The first save had an account but no picture; this one has no account row at all.
        SetGlobal("accounts", json::array());
        Script(ktl_Script_sc_save_image);
        queued = Queue();
    });
    EXPECT_TRUE(queued.empty());
    EXPECT_FALSE(area.Has("ann@x.org/profile.img"));
}

}  // namespace
