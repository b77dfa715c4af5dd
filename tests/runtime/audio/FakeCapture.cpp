/*
 * Replaces SDL's capture functions with a table of plain functions that read and write one
 * struct's static members. Install resets those members before handing the table over, so a test
 * changes the rate, channels or failure flag after Install, not before. Uninstall hands over null
 * instead.
 */
#include "tests/runtime/audio/FakeCapture.h"

#include "runtime/audio/core/devices/CaptureDevice.h"

namespace audiotest {

std::vector<std::string> FakeCapture::s_names;
bool FakeCapture::s_noList = false;
int FakeCapture::s_rate = 48000;
int FakeCapture::s_channels = 1;
int FakeCapture::s_opened = 0;
int FakeCapture::s_running = 0;
bool FakeCapture::s_failOpen = false;
std::vector<std::string> FakeCapture::s_openedNames;

namespace {

bool Up() { return true; }
int Count() { return FakeCapture::s_noList ? -1 : int(FakeCapture::s_names.size()); }
const char* Name(int index) {
    if (index < 0 || size_t(index) >= FakeCapture::s_names.size()) return nullptr;
    return FakeCapture::s_names[size_t(index)].c_str();
}
SDL_AudioDeviceID Open(const char* name, const SDL_AudioSpec* want, SDL_AudioSpec* have) {
    if (FakeCapture::s_failOpen) return 0;
    *have = *want;
    // Only the rate and channel count differ from the request; the sample format and the rest come
    // back as asked.
    have->freq = FakeCapture::s_rate;
    have->channels = Uint8(FakeCapture::s_channels);
    FakeCapture::s_openedNames.push_back(name);
    // Ids start at 1 after Install, because 0 is SDL's value for a failed open.
    return SDL_AudioDeviceID(++FakeCapture::s_opened);
}
void Pause(SDL_AudioDeviceID, int paused) { FakeCapture::s_running += paused != 0 ? -1 : 1; }
void Close(SDL_AudioDeviceID) {}

constexpr SdlCaptureFunctions kFake = {Up, Count, Name, Open, Pause, Close};

}  // namespace

void FakeCapture::Install(std::vector<std::string> names, bool noList) {
    s_names = std::move(names);
    s_noList = noList;
    s_rate = 48000;
    s_channels = 1;
    s_opened = 0;
    s_running = 0;
    s_failOpen = false;
    s_openedNames.clear();
    SetSdlCaptureFunctions(&kFake);
}

void FakeCapture::Uninstall() { SetSdlCaptureFunctions(nullptr); }

void Feed(ALCdevice_struct* device, const std::vector<int16_t>& interleaved) {
    // The callback takes a mutable byte pointer, so it gets a copy. Its length is in bytes: 480
    // samples give 960.
    std::vector<int16_t> copy = interleaved;
    ALCdevice_capture::InputCallback(device, reinterpret_cast<Uint8*>(copy.data()), int(copy.size() * sizeof(int16_t)));
}

}  // namespace audiotest
