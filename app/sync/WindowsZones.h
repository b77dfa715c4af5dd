// Windows time-zone names ("Eastern Standard Time", "W. Europe Standard
// Time"), as calendars exported by Windows programs name their zones, to the
// zone database's name of the same zone, by the standard mapping of the
// Unicode locale data that the ICU library keeps (its zone for the world,
// "001"). Only the mapping is taken from there: the zone's rules come from
// the system's zone database, which is updated more often than ICU's copy.
// Invariant: any text that is no Windows zone name, non-ASCII text included,
// gives "".
#pragma once

#include <string>

namespace tovarin::sync {

std::string ZoneOfWindowsName(const std::string& name);

}  // namespace tovarin::sync
