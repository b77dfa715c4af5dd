// A machine's capture devices as the tests choose them: the names SDL would
// list, the rate and channels a device opens with, and which devices are
// open and running. Feed pushes samples through a device's input callback,
// as SDL's capture thread would.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

struct ALCdevice_struct;

namespace audiotest {

struct FakeCapture {
    // Installs the fake with the listed names (a negative count when `noList`).
    static void Install(std::vector<std::string> names, bool noList = false);
    static void Uninstall();

    static std::vector<std::string> s_names;
    static bool s_noList;
    static int s_rate;  // what a device opens with
    static int s_channels;
    static int s_opened;   // devices opened so far
    static int s_running;  // devices unpaused now
    static bool s_failOpen;
    static std::vector<std::string> s_openedNames;
};

// Pushes interleaved 16-bit frames through the capture device's callback.
void Feed(ALCdevice_struct* device, const std::vector<int16_t>& interleaved);

}  // namespace audiotest
