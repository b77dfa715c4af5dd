// The struct form of flex panels: one script struct per node, holding its
// style under CSS-like keys, its name, data, children ("nodes") and, for a
// panel that shows UI-layer content, its element list. A struct (or the same
// form as JSON text) is applied to a node, and a node is described as a struct.
//
// Applying never stops at an unknown key: every other member is applied, the
// text of the failure is kept in g_FLEXPANEL_InitError and the answer is
// false. A wrong kind of "data", "layerElements" or "nodes" raises at once.
#pragma once

#include "runtime/core/values/RValue.h"
#include "runtime/flex/KTYoga.h"

// Applies a struct to the node (anything else changes nothing); false when an
// unknown key was met anywhere in the tree.
bool FLEXPANEL_Init_From_Struct(YGNode* node, RValue* value);
// Applies a struct or JSON text, raising the stored message on failure.
void FLEXPANEL_Handle_Struct(YGNode* node, RValue* value);
// result (released first) becomes a new struct describing the node and its subtree.
void FLEXPANEL_GetStruct(YGNode* node, RValue* result);
// The same for a node index; an index of no live node leaves the result unset.
void FLEXPANEL_GetStructForNodeId(int32_t index, RValue* result);

// A length value as the struct form gives it to the engine's setters (the
// auto setter may be null: then "auto" is text like any other).
using FlexPointSetter = void (*)(YGNode* node, float value);
using FlexAutoSetter = void (*)(YGNode* node);
using FlexEdgeSetter = void (*)(YGNode* node, YGEdge edge, float value);
void SetCSSValue(YGNode* node, RValue* value, FlexPointSetter points, FlexPointSetter percent,
                 FlexAutoSetter automatic);
void SetCSSValueEdge(YGNode* node, RValue* value, YGEdge edge, FlexEdgeSetter points, FlexEdgeSetter percent);

// The JSON reader the struct form parses text with: true with the value, or
// false with the reason in *error. The built-ins' JSON family hands it over.
using FlexJsonReader = bool (*)(RValue* result, const char* text);
void FLEXPANEL_SetJsonReader(FlexJsonReader reader, const char* const* error);
