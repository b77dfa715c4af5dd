// What the platform hands the layers below it at start: where the files are
// (the save area, the bundle, the cache folder and the program). Installed
// once, by the platform's module row.
#pragma once

void Platform_Link();
