// The instances a count by object sees in the activation list: the members
// of g_InstanceActivateDeactive being woken this step (still in the room's
// deactivated list) and in none of the skipped states. Usually a handful,
// where the list itself may hold thousands of instances woken only to be
// destroyed in the same step, so a count walks these alone.
#pragma once

#include <unordered_set>

class CInstance;

// Kept up to date as the flags and the activation list change, like the
// list's tally; a count set directly is noticed and the set taken afresh.
// Its order is no order of the room's: use it only where order does not
// matter.
const std::unordered_set<CInstance*>& InstanceList_WakingPresent();
