// The HTTP built-ins: requests started by scripts, their connect time-out, and
// the callbacks that turn a finished request into the HTTP event's map.
#pragma once

#include <cstdint>

#include "runtime/core/code/FunctionTable.h"

struct HTTP_REQ_CONTEXT;

// Milliseconds, read when each request starts (default 60000).
extern int32_t g_httpConnectTimeout;

void F_HttpGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpPostString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpGetFile(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpRequest(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpGetRequestCrossOrigin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpSetRequestCrossOrigin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpGetConnectTimeout(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpSetConnectTimeout(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

int HttpRequestCallback(HTTP_REQ_CONTEXT* record, void* userData, int* mapIndex);
int HttpGetFileCallback(HTTP_REQ_CONTEXT* record, void* path, int* mapIndex);
int HttpBufferRequestCallback(HTTP_REQ_CONTEXT* record, void* buffer, int* mapIndex);

// Registers the eight HTTP built-ins, in their order within the file family.
void InitHttpFunctions();
