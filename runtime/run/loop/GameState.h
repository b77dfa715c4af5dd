// The game-state globals (score, lives, health and their captions, cursor,
// transition) that scripts read through built-in variables and saves keep.
#pragma once

#include <cstdint>

#include "runtime/core/values/String.h"

extern int32_t Transition_Kind;
extern int32_t Score;
extern bool Score_ShowCaption;
extern bool Score_ShowCaptionSet;
extern RefString* Score_Caption;  // null: none
extern int32_t Lives;
extern bool Lives_ShowCaption;
extern RefString* Lives_Caption;  // null: none
extern double Health;
extern bool Health_ShowCaption;
extern RefString* Health_Caption;
extern int32_t Current_View;
extern bool Secure_Mode;
extern bool Run_Exit;
extern int32_t Cursor_Sprite;

// Start-up values of the globals above (captions: none, none, "Health: ").
void GameState_Initialise();
// The values set again before the first room: transition, score, lives and cursor.
void GameState_Prepare();
// Stores a counted caption: the new one gains a reference, the old one loses one.
void GameState_SetCaption(RefString*& slot, RefString* value);
