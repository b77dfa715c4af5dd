// The play queues' events through the flat interface: the runtime asks how
// many wait, then takes them all, oldest first.
#include "runtime/audio/zval/QueueEvents.h"
#include "runtime/audio/zval/api/Errors.h"
#include "runtime/audio/zval/api/ZVAL.h"

zval_result_t ZVAL_QueueGetNumEvents(int32_t* count) {
    if (count == nullptr) return zval::fail::NullArgument();
    *count = int32_t(g_QueueEvents.size());
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_QueueGetEvents(ZVAL_QueueEventData* events) {
    if (events == nullptr) return zval::fail::NullArgument();
    for (const ZVAL_QueueEventData& event : g_QueueEvents) *events++ = event;
    g_QueueEvents.clear();
    return ZVAL_RESULT_OK;
}
