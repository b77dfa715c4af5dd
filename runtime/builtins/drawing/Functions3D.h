// The 3D family's registration: its built-ins in their family order.
#pragma once

void Init3DFunctions();
