// The vertex buffer family of built-ins: create, build with the typed
// writers (checked debug forms and unchecked release forms), freeze, submit,
// and copies from byte buffers and between vertex buffers.
#pragma once

#include "runtime/core/code/FunctionTable.h"

// Registers the family's 27 built-ins with their debug handlers.
void InitBufferVertexFunctions();
// Installs the debug (true) or release (false) handlers of the writers,
// submit and freeze.
void Setup_VertexBufferFunctions(bool debug);

void F_Vertex_Create_Buffer_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Create_Buffer_Ext_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Delete_Buffer_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Begin_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_End_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Position_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Position_3d_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Colour_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_ARGB_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_TexCoord_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Normal_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Float1_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Float2_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Float3_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Float4_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_ubyte4_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Position_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Position_3d_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Colour_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_ARGB_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_TexCoord_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Normal_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Float1_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Float2_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Float3_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Float4_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_ubyte4_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Submit_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Submit_Ext_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Freeze_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Submit_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Submit_Ext_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Freeze_release(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Get_Number_debug(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Get_Buffer_Size(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Create_Buffer_From_Buffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Create_Buffer_From_Buffer_Ext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Update_Buffer_From_Buffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Update_Buffer_From_Vertex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Vertex_Buffer_Exists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
