// What the days view's benchmarks share: the running program's frames,
// handed over by the program's main once the days room is open.
#pragma once

#include "tests/app/harness/Harness.h"

const HarnessFrames* CourseBlockBenchFrames();
