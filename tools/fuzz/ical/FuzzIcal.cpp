// One run of the ".ics" reader over arbitrary text: every event it hands out
// has its times inside the day.
#include "tools/fuzz/ical/FuzzIcal.h"

#include <string_view>

#include "app/sync/IcalReader.h"

namespace {

constexpr int kMinutesPerDay = 1440;

bool InDay(int minute) { return minute >= 0 && minute < kMinutesPerDay; }

}  // namespace

int FuzzIcalOnce(const uint8_t* data, size_t size) {
    int events = 0;
    tovarin::sync::IcalVisitor visitor;
    visitor.calendarName = [](const std::string&) {};
    visitor.badValue = [](const std::string&, size_t) {};
    visitor.event = [&](const tovarin::sync::IcalEvent& e) {
        if (!InDay(e.startMinute) || !InDay(e.endMinute)) __builtin_trap();
        ++events;
    };
    tovarin::sync::ReadIcal(std::string_view(reinterpret_cast<const char*>(data), size), visitor);
    return events;
}
