// The number this platform reports to scripts and in its data (the value of
// os_type): controller mappings are made with it.
#pragma once

int Zuvo_GetPlatform_DoWork();
