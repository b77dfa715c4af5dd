// The debug-view built-ins: scripts build their own panels in the debug
// overlay (views, sections and controls bound to variables through debug
// references) and make those references with ref_create.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

#define KESTOVA_DEBUG_VIEW_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugRef);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugView);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugSection);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugSlider);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugDropDown);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugWatch);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugSameLine);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugAddButton);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugTextInput);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugCheckBox);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugColour);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugText);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugTextSeparator);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugSprite);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugViewDelete);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugViewExists);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugSectionDelete);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugSectionExists);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugSliderInt);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugAddFont);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugAddSpriteButton);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugSetView);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugSetSection);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugControlDelete);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugControlExists);
KESTOVA_DEBUG_VIEW_BUILTIN(F_DebugGetGamepadInput);
KESTOVA_DEBUG_VIEW_BUILTIN(F_IsMouseOverDebugOverlay);
KESTOVA_DEBUG_VIEW_BUILTIN(F_IsKeyboardUsedDebugOverlay);

#undef KESTOVA_DEBUG_VIEW_BUILTIN

// Hands the overlay what it needs of the layers above it: the constants, the
// objects, asynchronous dispatch and the JSON forms of values.
void DebugOverlay_Link();
