// Shared set-up of the saved-game tests: a packed two-room game started
// headless, a private save area, and the debug console captured.
#pragma once

#include <string>

#include "tests/runtime/run/events/EventsFixture.h"

class SaveGameTest : public EventsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the two-room game: room 0 holds two instances of ob_a, room 1 one.
    void StartTwoRooms();
    const std::string& Output() const;
    void ClearOutput();
    // The save area of this test (ends with '/').
    std::string m_saveDir;
};
