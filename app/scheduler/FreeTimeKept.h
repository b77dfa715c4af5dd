// What the free-time pass keeps from one pass to the next that a caller may
// need it to forget: a pass after a forgetting makes everything anew, as a
// first pass would.
#pragma once

namespace tovarin::scheduler {

// Forgets the shared year and week weights kept, so the next pass asks the
// curves again.
void ForgetKeptScalings();

}  // namespace tovarin::scheduler
