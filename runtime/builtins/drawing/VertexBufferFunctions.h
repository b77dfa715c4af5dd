// The vertex buffer family of built-ins: create, build with the typed
// writers (checked debug forms and unchecked release forms), freeze, submit,
// and copies from byte buffers and between vertex buffers.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/code/FunctionTable.h"

// Registers the family's 27 built-ins with their debug handlers.
void InitBufferVertexFunctions();
// Installs the debug (true) or release (false) handlers of the writers,
// submit and freeze.
void Setup_VertexBufferFunctions(bool debug);

BuiltinFunction F_Vertex_Create_Buffer_debug;
BuiltinFunction F_Vertex_Create_Buffer_Ext_debug;
BuiltinFunction F_Vertex_Delete_Buffer_debug;
BuiltinFunction F_Vertex_Begin_debug;
BuiltinFunction F_Vertex_End_debug;
BuiltinFunction F_Vertex_Position_debug;
BuiltinFunction F_Vertex_Position_3d_debug;
BuiltinFunction F_Vertex_Colour_debug;
BuiltinFunction F_Vertex_ARGB_debug;
BuiltinFunction F_Vertex_TexCoord_debug;
BuiltinFunction F_Vertex_Normal_debug;
BuiltinFunction F_Vertex_Float1_debug;
BuiltinFunction F_Vertex_Float2_debug;
BuiltinFunction F_Vertex_Float3_debug;
BuiltinFunction F_Vertex_Float4_debug;
BuiltinFunction F_Vertex_ubyte4_debug;
BuiltinFunction F_Vertex_Position_release;
BuiltinFunction F_Vertex_Position_3d_release;
BuiltinFunction F_Vertex_Colour_release;
BuiltinFunction F_Vertex_ARGB_release;
BuiltinFunction F_Vertex_TexCoord_release;
BuiltinFunction F_Vertex_Normal_release;
BuiltinFunction F_Vertex_Float1_release;
BuiltinFunction F_Vertex_Float2_release;
BuiltinFunction F_Vertex_Float3_release;
BuiltinFunction F_Vertex_Float4_release;
BuiltinFunction F_Vertex_ubyte4_release;
BuiltinFunction F_Vertex_Submit_debug;
BuiltinFunction F_Vertex_Submit_Ext_debug;
BuiltinFunction F_Vertex_Freeze_debug;
BuiltinFunction F_Vertex_Submit_release;
BuiltinFunction F_Vertex_Submit_Ext_release;
BuiltinFunction F_Vertex_Freeze_release;
BuiltinFunction F_Vertex_Get_Number_debug;
BuiltinFunction F_Vertex_Get_Buffer_Size;
BuiltinFunction F_Vertex_Create_Buffer_From_Buffer;
BuiltinFunction F_Vertex_Create_Buffer_From_Buffer_Ext;
BuiltinFunction F_Vertex_Update_Buffer_From_Buffer;
BuiltinFunction F_Vertex_Update_Buffer_From_Vertex;
BuiltinFunction F_Vertex_Buffer_Exists;
