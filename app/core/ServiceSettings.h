// Where the application's requests go: the web service's address and the
// access key that ends every request body. Both are user settings
// ("service_address", "service_access_key" in the save area's key file)
// whose defaults are the ones shared with the web service.
#pragma once

#include <string>

namespace tovarin::core {

std::string ServiceAddress();
std::string ServiceAccessKey();
// Where public calendar feeds are fetched from ("calendar_feed_address",
// scheme and host, https:// or a loopback http://).
std::string CalendarFeedAddress();
// Where the shared calendar is published ("public_calendar_address", the
// same rules as the service's address, whose value is its default).
std::string PublicCalendarAddress();

}  // namespace tovarin::core
