// The platform-service family of built-ins: its registration entry, called
// by start-up in the family order.
#pragma once

// Registers the family's built-ins (the virtual keys first).
void InitZuvoFunctions();
