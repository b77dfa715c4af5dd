// What a harness run against a real service needs: the network reported
// reachable for as long as an object lives, and a wait that runs frames until
// a condition holds (live replies arrive on the service's own time).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "tests/app/harness/Harness.h"
#include "tests/app/harness/Reachable.h"

namespace livetest {

using apptest::Reachable;

// Runs up to `frameCount` frames, 10 ms apart, until `done` holds; its last answer.
inline bool WaitUntil(const HarnessFrames& frames, const std::function<bool()>& done, int frameCount = 600) {
    for (int i = 0; i < frameCount; ++i) {
        if (done()) return true;
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

}  // namespace livetest
