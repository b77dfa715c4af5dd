// The light built-ins: up to eight directional or point lights, the ambient
// colour and the lighting switch.
#pragma once

void InitLightFunctions();
