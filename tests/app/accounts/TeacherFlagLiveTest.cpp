// The teacher flag at sign-in, against the real web service: the account
// file kept on this computer is stamped later than the service's (it was
// saved after the operator's change), yet the service's flag is the one the
// signed-in account gets, with the screens that follow from it; the rest of
// the local file (its display name, its stamp) stays. A promotion, then a
// demotion, each reach the account at its next sign-in.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/core/AppIndices.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "server/Protocol.h"
#include "shared/TextCipher.h"
#include "tests/app/accounts/LoginTestSupport.h"
#include "tests/app/harness/LiveRun.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/server/ServerProcess.h"

namespace {
namespace TeacherFlagLiveTestLocal {

using namespace logintest;
using tovarin::testing::ServerProcess;

constexpr const char* kLiveRun = R"({"login": true, "http": "live", "m_height": 16})";
constexpr double kLoginRoom = 11;
const std::string kName = "tess@q.org", kPassword = "teach-42";
// Later than any stamp the service gives today.
constexpr double kLocalStamp = 209900000000;

using livetest::Reachable;
using livetest::WaitUntil;

double Room() { return tovarin::rt::Number(tovarin::rt::BuiltinVariable("room"), -1); }

// account.info as the application writes it, for a student or a teacher.
std::string AccountFile(bool teacher, double stamp, const std::string& display) {
    using tovarin::server::escapeText;
    using tovarin::shared::encipher;
    nlohmann::ordered_json file;
    file["sync_time"] = {stamp};
    file["main"] = {false, display, teacher ? escapeText(encipher(kName)) : "", kName, escapeText(encipher(kPassword)),
                    true};
    return file.dump();
}

// What a signed-in account is shown, as the screens decide it.
struct Screens {
    bool signedIn = false;
    bool studentRow = true;  // field 2 of row 0
    std::string display;     // field 1 of row 0
    bool studentsTab = false;
    bool addTemplate = false;  // "Add Course Template"
};

// Signs in by typing the account into the login screen, as a user does.
Screens SignIn() {
    Screens seen;
    Harness_Run(kLiveRun, [&](const HarnessFrames& frames) {
        Type("username_id", kName);
        Type("password_id", kPassword);
        Press("login_id");
        seen.signedIn = WaitUntil(frames, [] { return Room() != kLoginRoom && Room() >= 0; });
        frames(3);
        const ZVRValue row = tovarin::rt::Element(tovarin::rt::Global("accounts"), 0);
        seen.studentRow = tovarin::rt::Truthy(tovarin::rt::Element(row, 2));
        seen.display = TextOf(tovarin::rt::Element(row, 1));
        tovarin::rt::ForEachInstance(kObjectViewPicker, [&](const ZVRValue& picker) {
            const ZVRValue menu = tovarin::rt::InstanceVariable(picker, "menu");
            for (int i = 0; i < tovarin::rt::Length(menu); ++i)
                seen.studentsTab |= TextOf(tovarin::rt::Element(menu, i)) == "Students";
        });
        // A teacher's add button, whole or shortened for a narrow sidebar
        // (a student's reads "Add Course").
        tovarin::rt::ForEachInstance(kObjectButton, [&](const ZVRValue& button) {
            const std::string text = TextOf(tovarin::rt::InstanceVariable(button, "text"));
            seen.addTemplate |= text == "Add Course Template" || text == "Add Course...";
        });
    });
    return seen;
}

TEST(TeacherFlagLive, TheServicesFlagWinsOverANewerLocalAccountFileAtEverySignIn) {
    ServerProcess server;
    Reachable online;
    ASSERT_EQ(server.postFields("/php/login.php?", {{"action", "new"}, {"argument0", kName}, {"argument1", kPassword}}),
              "USER CREATED");
    ASSERT_EQ(server.postFields("/php/sync.php?",
                                {{"action", "upload"},
                                 {"url", kName + "(" + kPassword + ")/account.info"},
                                 {"text", tovarin::server::escapeText(AccountFile(false, 20265140800, "Tess"))}}),
              "UPLOADED:account.info");
    std::string output;
    ASSERT_EQ(server.runCommand({"admin", "make-teacher", kName}, &output), 0) << output;

    pickertest::LiveArea area(server);
    // Saved on this computer after the promotion, still as a student's.
    area.Write(kName + "/account.info", AccountFile(false, kLocalStamp, "Tess Local"));
    const Screens promoted = SignIn();
    ASSERT_TRUE(promoted.signedIn);
    EXPECT_FALSE(promoted.studentRow);
    EXPECT_TRUE(promoted.studentsTab);
    EXPECT_TRUE(promoted.addTemplate);
    // Everything else of the newer local copy stays.
    EXPECT_EQ(promoted.display, "Tess Local");
    const auto kept = nlohmann::json::parse(area.Read(kName + "/account.info"), nullptr, false);
    EXPECT_EQ(kept["sync_time"][0], kLocalStamp) << kept;

    // Demoted on the service; the local copy (a teacher's, newer) loses its flag.
    ASSERT_EQ(server.runCommand({"admin", "make-student", kName}, &output), 0) << output;
    area.Write(kName + "/account.info", AccountFile(true, kLocalStamp, "Tess Local"));
    const Screens demoted = SignIn();
    ASSERT_TRUE(demoted.signedIn);
    EXPECT_TRUE(demoted.studentRow);
    EXPECT_FALSE(demoted.studentsTab);
    EXPECT_FALSE(demoted.addTemplate);
    EXPECT_EQ(demoted.display, "Tess Local");
}

}  // namespace TeacherFlagLiveTestLocal
}  // namespace
