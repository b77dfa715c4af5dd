// The poll loop of a session: every network object registers as a sink and
// is run once per pump, in registration order. Sinks are not owned and are
// never removed.
#pragma once

#include <cstddef>
#include <vector>

namespace Rollback {

class IPollSink {
public:
    virtual ~IPollSink() = default;
    // One pass of work; false means finished.
    virtual bool OnLoopPoll() = 0;
};

class Poll {
public:
    void RegisterLoop(IPollSink* sink) { _sinks.push_back(sink); }
    // Runs every sink once (null entries skipped), even after one returned
    // false; true when any returned false.
    bool Pump();

private:
    std::vector<IPollSink*> _sinks;
};

}  // namespace Rollback
