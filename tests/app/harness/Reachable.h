// Whether the machine counts as on the network, as the application's
// reachability check answers it, held for a scope and put back after.
#pragma once

#include "runtime/platform/services/ZuvoFunctions.h"

namespace apptest {

class Reachable {
public:
    explicit Reachable(bool reachable = true) {
        Zuvo_SetNetworkReachable(reachable ? +[] { return true; } : +[] { return false; });
    }
    ~Reachable() { Zuvo_SetNetworkReachable(nullptr); }
    Reachable(const Reachable&) = delete;
    Reachable& operator=(const Reachable&) = delete;
};

}  // namespace apptest
