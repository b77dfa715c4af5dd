// Asynchronous event delivery: once a frame, finished request records become
// Other events 60-80 with their ds_map in async_load, and receiving ones progress events.
#pragma once

#include "runtime/core/values/RValue.h"

struct HTTP_REQ_CONTEXT;

// The ds_map index of the event being delivered, -1 outside delivery.
extern int g_HTTP_AsyncLoad;

void HandleAsyncEvents();
// Records one walk may deliver beyond those listed when it starts.
constexpr int kAsyncWalkAllowance = 1024;
// Queues a callable to run at the next delivery with one argument: the value
// the text holds as JSON, read through the installed reader (the text itself
// as a string when no reader is installed or it is not JSON; the number 0
// without a text). The text is the caller's and is copied.
void AddAsyncMethod(const RValue* callable, const char* text);
// The JSON reader AddAsyncMethod parses its texts with (the JSON built-ins
// install theirs): true with the value in *result, false when not JSON.
using AsyncJsonReader = bool (*)(RValue* result, const char* text);
void AsyncEvents_SetJsonReader(AsyncJsonReader reader);
// The progress map of a receiving record ("id", "status", "url",
// "contentLength", "sizeDownloaded") into *mapIndex; returns 62.
int HttpCreateUpdateMap(HTTP_REQ_CONTEXT* record, void* userData, int* mapIndex);
// Drops the queued callables (game end and tests).
void AsyncMethods_Clear();
