// tovarin: the study planner, the runtime with the application's compiled
// tables. "-frames N" stops after N frames, for scripted and headless runs.
#include "app/core/TovarinApp.h"
#include "runtime/driver/RunnerMain.h"

int main(int argc, char** argv) { return Runner_Main(argc, argv, Tovarin_InitLLVM); }
