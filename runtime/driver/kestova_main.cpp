// kestova: runs a game data file with the empty compiled application.
// Options of the runner are those of its command line; "-frames N" (read here)
// stops the game after N frames, for scripted and headless runs.
#include <cstdlib>
#include <cstring>

#include "runtime/driver/Runner.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpClient.h"
#include "tools/emptyapp/EmptyApp.h"

int main(int argc, char** argv) {
    Platform_StoreArguments(argc, argv);
    long frames = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-frames") == 0) frames = std::strtol(argv[i + 1], nullptr, 10);
    int status = 0;
    {
        RunnerDriver driver(InitLLVM, frames > 0 ? frames : 0);
        status = driver.Run();
    }
    // Requests still on their way end with the program.
    HttpClient_Shutdown();
    return status;
}
