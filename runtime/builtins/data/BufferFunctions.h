// The byte buffer family of built-ins: buffers by handle, their reads and
// writes, files, Base64, digests, surfaces, compression, asynchronous saves
// and loads, and copies out of vertex buffers.
#pragma once

#include <cstdint>

#include "runtime/core/code/FunctionTable.h"

// Creates the buffer locks and registers the family's 45 built-ins.
void InitBufferFunctions();
// Compiled code's direct write: Write's code, or -1 after "Illegal Buffer Index %d".
int ZVKTL_BUFFER_Write(int slot, int type, RValue* value);

void F_BUFFER_Create(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Delete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Write(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Read(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Poke(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Peek(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Seek(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Save(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Save_Ext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Load(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Load_Ext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Load_Partial(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Save_Async(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Load_Async(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Async_Group_Begin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Async_Group_End(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Async_Group_Option(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Copy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Copy_Stride(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Exists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Get_Type(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Get_Alignment(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Fill(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Get_Size(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Tell(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Resize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_MD5(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_SHA1(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_CRC32(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Base64_Encode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Base64_Decode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Base64_Decode_Ext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_SizeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_GetAddress(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_GetSurface(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_GetSurfaceDepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_SetSurface(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_SetSurfaceDepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_GetUsedSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_SetUsedSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Create_From_Vertex_Buffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Create_From_Vertex_Buffer_Ext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Copy_From_Vertex_Buffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Compress(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BUFFER_Decompress(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
