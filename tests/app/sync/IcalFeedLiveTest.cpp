// A calendar feed served on loopback, typed into "Add Calendars": the
// download is fetched for real, replaces the calendar's file and is
// imported, and the feed's weekly lecture is in the event store at each of
// its weeks, ready for the week view.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/core/AppIndices.h"
#include "app/core/LocalDate.h"
#include "tests/app/dialog/DialogScene.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace {
namespace IcalFeedLiveTestLocal {

using namespace dialogtest;

constexpr int kHolder = 53;
constexpr int kWaitFrames = 600;

const char* kFeed =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Physics timetable\r\n"
    "BEGIN:VEVENT\r\nUID:physics@school.example\r\nSUMMARY:Physics lecture\r\n"
    "DTSTART;TZID=Europe/Berlin:20240304T090000\r\nDTEND;TZID=Europe/Berlin:20240304T103000\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=4\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// A loopback server of the one feed, on a port of its own.
class FeedServer {
public:
    FeedServer() {
        server_.Get("/timetable.ics", [](const httplib::Request&, httplib::Response& reply) {
            reply.set_content(kFeed, "text/calendar");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FeedServer() {
        server_.stop();
        thread_.join();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/timetable.ics"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST(IcalFeedLive, AFeedTypedIntoAddCalendarsAddsItsCalendarAndEveryLecture) {
    FeedServer server;
    SaveArea area;
    accountfixture::json rows = accountfixture::json::array();
    std::string name;
    double room = -1;
    // The clock on Monday 4 March 2024, 10:00 in Berlin: the days view shows
    // the first lecture's day; the frame it draws is written for a look.
    const std::string dump = Harness_Run(
        R"({"http": "live", "tz": "Europe/Berlin", "clock": 1709542800000000,
            "dump": {"frame": {"name": "ical_feed_week"}}})",
        [&](const HarnessFrames& frames) {
            SignedIn(false);
            Call(g_Func_directory_create, {Text("ann@example.org")});
            if (Count(kHolder) == 0) Make(kHolder);
            Put(Controller(), "view_room", Num(kRoomDays));
            Open(frames, kRoomAddCalendars);
            Put(Field(Window(), "google_ical_id"), "text_actual", Text(server.Address()));
            Put(Field(Window(), "button_0"), "pressed", ZVRValue::Bool(true));
            Harness_Act(R"([{"user_event": {"object": "ob_window", "event": 11, "mouse_x": 0, "mouse_y": 0}}])");
            for (int i = 0; i < kWaitFrames && Length(InstanceVariable(First(kHolder), "calendar_event")) < 4; ++i) {
                frames(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            rows = accountfixture::ToJson(InstanceVariable(First(kHolder), "calendar_event"));
            ForEachInstance(kCalendar, [&](const ZVRValue& c) {
                if (FieldFlag(c, "google")) name = FieldText(c, "name");
            });
            room = Room();
            frames(3);
        });
    std::printf("%s\n", accountfixture::json::parse(dump)["frame"]["png"].dump().c_str());
    ASSERT_EQ(rows.size(), 4u) << rows.dump();
    for (int week = 0; week < 4; ++week) {
        EXPECT_EQ(rows[week][0], tovarin::core::LocalDayNumber({2024, 3, 4 + 7 * week})) << week;
        EXPECT_EQ(rows[week][2], 540) << week;
        EXPECT_EQ(rows[week][3], 630) << week;
        EXPECT_EQ(rows[week][4], "Physics lecture") << week;
    }
    EXPECT_EQ(name, "Physics timetable");
    EXPECT_EQ(room, kRoomDays);
}

}  // namespace IcalFeedLiveTestLocal
}  // namespace
