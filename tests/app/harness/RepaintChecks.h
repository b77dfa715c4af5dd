// Checks for a picture kept from frame to frame: every change of what it is
// drawn from shows in the next frames, and those frames are the ones a
// picture painted from scratch gives. Header-only, beside HarnessFrame.h.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/harness/Harness.h"
#include "tests/app/harness/HarnessFrame.h"

namespace apptest {

struct FrameChange {
    const char* what;
    std::function<void()> make;  // makes the change and runs the frames it needs
};

// For each change in turn: the frame after it differs from the frame
// before, and equals the frame `fresh` gives (which drops what is kept and
// draws again). Each fresh frame is saved as "<tag><index>" to look at.
inline void ExpectEachChangePaintedAgain(const std::vector<FrameChange>& changes,
                                         const std::function<HarnessFrame()>& fresh, const std::string& tag,
                                         const char* stale) {
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(changes[i].what);
        const HarnessFrame before = Harness_Frame();
        changes[i].make();
        const HarnessFrame after = Harness_Frame();
        EXPECT_FALSE(after.SamePixels(before)) << "the change shows";
        const HarnessFrame painted = fresh();
        painted.SavePNG(tag + std::to_string(i));
        EXPECT_TRUE(after.SamePixels(painted)) << stale;
    }
}

}  // namespace apptest
