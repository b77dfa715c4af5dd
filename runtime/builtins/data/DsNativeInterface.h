// Plain functions through which native code (extension libraries, the
// runtime's own event code) makes and fills maps and lists and reaches
// buffers. Handles are plain slot numbers; each call goes through the
// matching built-in, so handle tests, marks and locking are the built-ins'.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

int dsMapCreate();
void dsMapClear(int map);
void dsMapAddInt(int map, const char* key, int value);
void dsMapAddDouble(int map, const char* key, double value);
void dsMapAddInt64(int map, const char* key, int64_t value);
void dsMapAddString(int map, const char* key, const char* value);
void dsMapAddPtr(int map, const char* key, void* value);
void dsMapAddList(int map, const char* key, int list);
void dsMapAddRValue(int map, const char* key, RValue* value);

int dsListCreate();
void dsListClear(int list);
void dsListAddInt(int list, int value);
void dsListAddInt64(int list, int64_t value);
void dsListAddDouble(int list, double value);
void dsListAddString(int list, const char* text);
// Appends the map's slot and marks that element as a map, under one lock.
void dsListAddMap(int list, int map);
// The element's text (valid until the element changes or the list goes), or
// null when it is not a string.
const char* dsListGetValueString(int list, int position);
// The element's number; 0 when the position holds no element or no number.
double dsListGetValueDouble(int list, int position);
// The number of elements; a slot that holds no list raises and gives 0.
int dsListGetSize(int list);

// True with the buffer's size in *size when the buffer exists.
bool bufferGetContents(int buffer, void* unused, int* size);
// Resizes a grow buffer: true when its size is now `size`; false for a missing
// buffer or another kind.
bool bufferResize(int buffer, int size);

// Hands the container and buffer functions to native extensions: slots 47-50,
// 53, 56-60 and 66 of the runner interface table.
void DsNativeInterface_Link();
