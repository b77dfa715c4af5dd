// tovarin: the study planner, the runtime with the application's compiled
// tables. "-frames N" stops after N frames, for scripted and headless runs.
#include <cstdlib>
#include <cstring>

#include "app/core/TovarinApp.h"
#include "runtime/driver/Runner.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpClient.h"

int main(int argc, char** argv) {
    Platform_StoreArguments(argc, argv);
    long frames = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-frames") == 0) frames = std::strtol(argv[i + 1], nullptr, 10);
    int status = 0;
    {
        RunnerDriver driver(Tovarin_InitLLVM, frames > 0 ? frames : 0);
        status = driver.Run();
    }
    HttpClient_Shutdown();
    return status;
}
