// Against the real web service on a free local port: the update check of
// game start gets an answer, and the answer brings up the update question.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "runtime/platform/services/UserDefaults.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/LoopbackService.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using apptest::Builtin;
using tovarin::rt::Global;
using tovarin::rt::Number;
using tovarin::rt::TextOf;

TEST(Service, ANewerVersionOnTheServiceBringsUpTheUpdateQuestion) {
    // The path is relative, so the test has to run from the directory that holds server/.
    ASSERT_TRUE(std::filesystem::exists("server/tovarin-server"));
    apptest::LoopbackService service("update_version = 202700\nupdate_url = https://example.org/tovarin-new\n");
    ASSERT_FALSE(service.Address().empty());
    SaveArea area;
    // The service starts before this write, because its port is known only once it runs and the
    // file has to carry the address.
    area.Write("UserDefaults.ini", "service_address=" + service.Address() + "\n");
    UserDefaults_Reset();
    std::string update;
    double questions = -1;
    Harness_Run(R"({"http": "live"})", [&](const HarnessFrames& frames) {
        // The reply arrives as an asynchronous event of a later step.
        for (int i = 0; i < 400 && TextOf(Global("update_server_file")).empty(); ++i) {
            // A step takes almost no real time, so each is followed by a 10 ms sleep to let the
            // reply travel. The loop ends at the first non-empty answer and gives up after 400
            // rounds, at least 4 seconds.
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        update = TextOf(Global("update_server_file"));
        frames(3);
        questions = Number(Builtin("instance_number", {ZVRValue{72.0}}));
    });
    UserDefaults_Reset();
    EXPECT_EQ(update, "https://example.org/tovarin-new");
    EXPECT_EQ(questions, 1);
}

TEST(Service, TheCurrentVersionAsksNothing) {
    // The address to fetch from is still offered here; only the version differs from the test
    // above, so an empty global below comes from the version.
    apptest::LoopbackService service("update_version = 202641\nupdate_url = https://example.org/tovarin-new\n");
    ASSERT_FALSE(service.Address().empty());
    SaveArea area;
    area.Write("UserDefaults.ini", "service_address=" + service.Address() + "\n");
    UserDefaults_Reset();
    // Neither starting value is an expected one, so a run that never reached the reads fails both
    // checks.
    std::string update = "unset";
    double questions = -1;
    Harness_Run(R"({"http": "live"})", [&](const HarnessFrames& frames) {
        // Nothing signals that no question will come, so this waits a fixed 60 rounds, at least
        // 0.6 seconds.
        for (int i = 0; i < 60; ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        update = TextOf(Global("update_server_file"));
        questions = Number(Builtin("instance_number", {ZVRValue{72.0}}));
    });
    UserDefaults_Reset();
    EXPECT_EQ(update, "");
    EXPECT_EQ(questions, 0);
}

}  // namespace
