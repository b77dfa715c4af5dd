// The HTTP built-ins: requests started by scripts, their connect time-out, and
// the callbacks that turn a finished request into the HTTP event's map.
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/code/FunctionTable.h"

struct HTTP_REQ_CONTEXT;

// Milliseconds, read when each request starts (default 60000).
extern int32_t g_httpConnectTimeout;

BuiltinFunction F_HttpGet;
BuiltinFunction F_HttpPostString;
BuiltinFunction F_HttpGetFile;
BuiltinFunction F_HttpRequest;
BuiltinFunction F_HttpGetRequestCrossOrigin;
BuiltinFunction F_HttpSetRequestCrossOrigin;
BuiltinFunction F_HttpGetConnectTimeout;
BuiltinFunction F_HttpSetConnectTimeout;

int HttpRequestCallback(HTTP_REQ_CONTEXT* record, void* userData, int* mapIndex);
int HttpGetFileCallback(HTTP_REQ_CONTEXT* record, void* path, int* mapIndex);
int HttpBufferRequestCallback(HTTP_REQ_CONTEXT* record, void* buffer, int* mapIndex);

// Registers the eight HTTP built-ins, in their order within the file family.
void InitHttpFunctions();
