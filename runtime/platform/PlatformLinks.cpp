// The platform's paths as the files below it ask for them.
#include "runtime/platform/PlatformLinks.h"

#include "runtime/data/LoadSave.h"
#include "runtime/platform/Platform.h"

void Platform_Link() {
    LoadSavePaths paths;
    paths.savePrePend = GetSavePrePend;
    paths.filePrePend = GetFilePrePend;
    paths.cacheDir = GetCacheDir;
    paths.exeName = GetExeName;
    LoadSave_SetPaths(paths);
}
