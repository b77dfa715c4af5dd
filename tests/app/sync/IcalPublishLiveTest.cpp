// The shared calendar published to the real web service: what the service
// serves back under the account's id is the text the application built,
// byte for byte, and its reply changes nothing in the application.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/sync/PublishedCalendar.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/pickers/LiveService.h"
#include "tests/app/storage/AccountFixture.h"
#include "tests/server/ServerProcess.h"

namespace {
namespace IcalPublishLiveTestLocal {

using namespace accountfixture;
using tovarin::rt::Array;
using tovarin::testing::ServerProcess;

constexpr int kHolder = 53, kCalendar = 8, kStatement = 73;

TEST(IcalPublishLive, TheServiceServesThePublishedTextByteForByte) {
    ServerProcess server;
    pickertest::LiveArea area(server);
    std::string built, reply;
    // The starting values can satisfy none of the checks below: -1 and -2 differ as rooms, and -1
    // is not the expected 0 statements. If the run stops before the readings are taken, the test
    // fails rather than passing on untouched variables.
    double roomBefore = -1, roomAfter = -2, statements = -1;
    json accountsBefore, accountsAfter;
    Harness_Run(R"({"http": "live", "tz": "CET-1"})", [&](const HarnessFrames& frames) {
        pickertest::ReplyRecorder recorder;
        tovarin::rt::SetGlobal("accounts",
                               Array({Array({B(false), Text("Zoe"), B(true), Text("zoe@q.io"), Text("pw"), B(true)})}));
        const ZVRValue calendar = Create(kCalendar);
        // The name and the title below carry "&", "=", "%" and "+", which have a meaning of their
        // own in a form-encoded body. A slip in encoding or decoding them would change the served
        // text.
        Set(calendar, "name", Text("Fees & dues = 100% + tax"));
        Set(calendar, "share", B(true));
        const double day = tovarin::core::LocalDayNumber({2024, 1, 15});
        Set(Create(kHolder, "la_9"), "calendar_event",
            Array({Array({N(day), N(day), N(570), N(630), Text("A&B=C+D 50%"), Text("line one\nline two; x, y\\z"),
                          calendar, B(false), B(true)})}));
        // The holder's account load enters the view it keeps; then the scene stands.
        frames(3);
        // Built before the script runs and from the same scene, this text is the reference for the
        // served body. A failed ASSERT leaves only the lambda, so the expectations after the run
        // are still evaluated.
        ASSERT_TRUE(tovarin::sync::BuildPublishedCalendar(&built));
        accountsBefore = ToJson(tovarin::rt::Global("accounts"));
        roomBefore = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room"));
        apptest::Script(ktl_Script_sc_ical_save_to_cloud);
        reply = recorder.WaitFor(frames, "PUBLIC_CALENDAR:");
        // Two more frames after the reply give a late effect, such as a room change or a new
        // instance, time to show before the state is read.
        frames(2);
        roomAfter = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room"));
        statements = tovarin::rt::Number(apptest::Builtin("instance_number", {N(kStatement)}));
        accountsAfter = ToJson(tovarin::rt::Global("accounts"));
    });
    EXPECT_EQ(reply, "PUBLIC_CALENDAR:STORED");
    EXPECT_EQ(roomAfter, roomBefore);
    EXPECT_EQ(statements, 0);
    EXPECT_EQ(accountsAfter, accountsBefore);
    const auto served = server.get("/public_calendars/em9lQHEuaW8.ics");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->body, built);
    EXPECT_NE(built.find("SUMMARY:A&B=C+D 50%\n"), std::string::npos);
    EXPECT_NE(built.find("CATEGORIES:Fees & dues = 100% + tax\n"), std::string::npos);
}

}  // namespace IcalPublishLiveTestLocal
}  // namespace
