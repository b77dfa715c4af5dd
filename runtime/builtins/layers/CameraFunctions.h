// The camera built-ins (cameras named by their numeric id) and the view
// built-ins over the current room's eight views.
#pragma once

// Registers every camera and view built-in.
void InitCameraFunctions();
