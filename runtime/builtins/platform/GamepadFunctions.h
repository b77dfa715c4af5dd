// The gamepad built-ins (gamepad_*): the slots and the controller mappings,
// and the start-up filling of the mapping database.
#pragma once

// Registers the 30 built-ins, then fills the mapping database.
void InitGamepadFunctions();
// Connects the gamepads to the step's input update, its shut-down and the
// game restart (the module table's link).
void Gamepad_Link();
// Starts the back end while the game is prepared; never stops the start.
bool Gamepad_Prepare();
