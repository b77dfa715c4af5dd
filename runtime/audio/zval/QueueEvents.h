// The play queues' pending events: one record per queued buffer a queue has
// finished with (or handed back when it was freed), kept in order until the
// runtime collects them. Main thread only.
#pragma once

#include <cstdint>
#include <deque>

struct ZVAL_QueueEventData {
    int32_t queueId;
    int32_t bufferId;  // the runtime's buffer, or -1 when the core buffer belonged to none
    bool stopped;      // the queue was being freed
};

extern std::deque<ZVAL_QueueEventData> g_QueueEvents;
