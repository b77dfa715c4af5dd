// The read-only built-in variables of the platform and wallpaper modules,
// registered with the other global rows at start-up.
#pragma once

void InitZuvoBuiltInVariables();

namespace Wallpaper {
void InitWallpaperVariables();
}  // namespace Wallpaper
