// The entries of the native extension interface table that the built-in
// layer holds: the three HTTP requests, which start with the connect
// time-out scripts set, and the length of an array value.
#pragma once

#include <cstdint>

#include "runtime/platform/http/HttpRequest.h"

// Each returns the new request's id, or -1 (no request) without a URL or method.
// Slot 33: a GET request.
int32_t ExtHTTP_Get(const char* url, HttpProcessFn process, HttpCleanupFn cleanup, void* userData);
// Slot 34: a POST of the body as a form.
int32_t ExtHTTP_Post(const char* url, const char* body, HttpProcessFn process, HttpCleanupFn cleanup, void* userData);
// Slot 35: any method with a header block (or null) and bodyLength bytes of
// body (-1: the body is a text).
int32_t ExtHTTP_Request(const char* url, const char* method, const char* headers, const void* body,
                        HttpProcessFn process, HttpCleanupFn cleanup, void* userData, int bodyLength);

// Registers the entries with the extension packages.
void ExtensionEntries_Link();
