/*
 * Holds the single queue of pending events shared by its users.
 */
#include "runtime/audio/zval/QueueEvents.h"

std::deque<ZVAL_QueueEventData> g_QueueEvents;
