// The byte buffer family of built-ins: buffers by handle, their reads and
// writes, files, Base64, digests, surfaces, compression, asynchronous saves
// and loads, and copies out of vertex buffers.
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/code/FunctionTable.h"

// Creates the buffer locks and registers the family's 45 built-ins.
void InitBufferFunctions();
// Compiled code's direct write: Write's code, or -1 after "Illegal Buffer Index %d".
int ZVKTL_BUFFER_Write(int slot, int type, RValue* value);

BuiltinFunction F_BUFFER_Create;
BuiltinFunction F_BUFFER_Delete;
BuiltinFunction F_BUFFER_Write;
BuiltinFunction F_BUFFER_Read;
BuiltinFunction F_BUFFER_Poke;
BuiltinFunction F_BUFFER_Peek;
BuiltinFunction F_BUFFER_Seek;
BuiltinFunction F_BUFFER_Save;
BuiltinFunction F_BUFFER_Save_Ext;
BuiltinFunction F_BUFFER_Load;
BuiltinFunction F_BUFFER_Load_Ext;
BuiltinFunction F_BUFFER_Load_Partial;
BuiltinFunction F_BUFFER_Save_Async;
BuiltinFunction F_BUFFER_Load_Async;
BuiltinFunction F_BUFFER_Async_Group_Begin;
BuiltinFunction F_BUFFER_Async_Group_End;
BuiltinFunction F_BUFFER_Async_Group_Option;
BuiltinFunction F_BUFFER_Copy;
BuiltinFunction F_BUFFER_Copy_Stride;
BuiltinFunction F_BUFFER_Exists;
BuiltinFunction F_BUFFER_Get_Type;
BuiltinFunction F_BUFFER_Get_Alignment;
BuiltinFunction F_BUFFER_Fill;
BuiltinFunction F_BUFFER_Get_Size;
BuiltinFunction F_BUFFER_Tell;
BuiltinFunction F_BUFFER_Resize;
BuiltinFunction F_BUFFER_MD5;
BuiltinFunction F_BUFFER_SHA1;
BuiltinFunction F_BUFFER_CRC32;
BuiltinFunction F_BUFFER_Base64_Encode;
BuiltinFunction F_BUFFER_Base64_Decode;
BuiltinFunction F_BUFFER_Base64_Decode_Ext;
BuiltinFunction F_BUFFER_SizeOf;
BuiltinFunction F_BUFFER_GetAddress;
BuiltinFunction F_BUFFER_GetSurface;
BuiltinFunction F_BUFFER_GetSurfaceDepth;
BuiltinFunction F_BUFFER_SetSurface;
BuiltinFunction F_BUFFER_SetSurfaceDepth;
BuiltinFunction F_BUFFER_GetUsedSize;
BuiltinFunction F_BUFFER_SetUsedSize;
BuiltinFunction F_BUFFER_Create_From_Vertex_Buffer;
BuiltinFunction F_BUFFER_Create_From_Vertex_Buffer_Ext;
BuiltinFunction F_BUFFER_Copy_From_Vertex_Buffer;
BuiltinFunction F_BUFFER_Compress;
BuiltinFunction F_BUFFER_Decompress;
