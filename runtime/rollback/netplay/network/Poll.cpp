#include "runtime/rollback/netplay/network/Poll.h"

namespace Rollback {

bool Poll::Pump() {
    bool finished = false;
    // By index: a sink may register another while it runs.
    for (std::size_t i = 0; i < _sinks.size(); i++) {
        if (_sinks[i] && !_sinks[i]->OnLoopPoll()) finished = true;
    }
    return finished;
}

}  // namespace Rollback
