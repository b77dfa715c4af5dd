// The controller's daily check reads the wall clock through this seam, so
// that a run can be moved past midnight.
#pragma once

#include <ctime>

namespace tovarin::core {

using WallClock = std::time_t (*)();
// The clock the day check reads; null restores the runtime's wall clock.
void SetDayCheckClock(WallClock clock);

}  // namespace tovarin::core
