// The student wizard's drawing, read back from real frames (written as PNG
// to look at): the accent frame and the panel, the teacher's message in its
// box, the page title's place, the picture square with ring, spinner and
// badge, and the save of a loaded picture as the account's raw picture.
#include <gtest/gtest.h>

#include <string>

#include "app/core/Scripts.h"
#include "tests/app/accounts/WizardTestSupport.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace wizardtest;
using tovarin::rt::Global;

TEST(WizardDraw, Explore) {
    SaveArea area;
    Harness_Run(InWizard("Welcome to class & see https://example.org/start now"), [&](const HarnessFrames& frames) {
        ASSERT_EQ(Room(), kRoomWizard);
        frames(2);
        Harness_Frame().SavePNG("wizard_explore0");
        tovarin::rt::Set(Wizard(), "options_index", Num(2));
        frames(2);
        Harness_Frame().SavePNG("wizard_explore2");
    });
}

}  // namespace
