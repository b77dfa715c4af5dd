// The interaction built-ins: message boxes, questions and prompts (their
// asynchronous forms on this platform), file-name panels, the high-score
// table, and the keyboard and mouse state of the step.
#pragma once

class CInstance;

// Set once the high-score table was loaded (or cleared) by a built-in.
extern bool g_HighScoreSystemInitialised;

// Sets the dialog caption from the game's display name and registers the family.
void InitInteractionFunctions();

// The typed forms compiled code calls directly.
bool ZVKTL_keyboard_check(int key);
bool ZVKTL_keyboard_check_direct(int key);
