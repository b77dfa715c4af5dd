// The game-state globals and their start-up values.
#include "runtime/run/loop/GameState.h"

#include "runtime/run/loop/MainLoop.h"

// Defines the game-state globals with their start-up values, sets them back at initialisation and
// a smaller group again before the first room, and swaps caption strings by reference count.
int32_t Transition_Kind = 0;
int32_t Score = 0;
bool Score_ShowCaption = true;
bool Score_ShowCaptionSet = false;
RefString* Score_Caption = nullptr;
int32_t Lives = -1;
bool Lives_ShowCaption = false;
RefString* Lives_Caption = nullptr;
double Health = 100;
bool Health_ShowCaption = false;
RefString* Health_Caption = nullptr;
int32_t Current_View = 0;
bool Secure_Mode = false;
bool Run_Exit = false;
int32_t Cursor_Sprite = -1;

void GameState_SetCaption(RefString*& slot, RefString* value) {
    // The new string gains its reference before the old one loses its own, so storing a caption
    // into the slot that already holds it cannot free it midway.
    if (value) value->inc();
    RefString* old = slot;
    slot = value;
    if (old) old->dec();
}

void GameState_Initialise() {
    Run_Exit = false;
    Transition_Kind = 0;
    Score = 0;
    Score_ShowCaption = true;
    Score_ShowCaptionSet = false;
    GameState_SetCaption(Score_Caption, nullptr);
    Lives = -1;
    Lives_ShowCaption = false;
    GameState_SetCaption(Lives_Caption, nullptr);
    Health = 100;
    Health_ShowCaption = false;
    RefString* health = new RefString("Health: ");
    GameState_SetCaption(Health_Caption, health);
    // The slot now holds its own reference, so the one from creation is given up.
    health->dec();
    Current_View = 0;
    Secure_Mode = false;
    Cursor_Sprite = -1;
}

void GameState_Prepare() {
    Transition_Kind = 0;
    Score = 0;
    Lives = -1;
    Cursor_Sprite = -1;
    Cursor_Subimage = 0;
}
