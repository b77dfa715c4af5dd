// kestova: runs a game data file with the empty compiled application.
// Options of the runner are those of its command line; "-frames N" stops the
// game after N frames, for scripted and headless runs.
#include "runtime/driver/RunnerMain.h"
#include "tools/emptyapp/EmptyApp.h"

int main(int argc, char** argv) { return Runner_Main(argc, argv, InitLLVM); }
