// The overlay and the debugger's tags as the layers below the debug module reach them.
#include "runtime/debug/DebugLinks.h"

#include "runtime/audio/AudioInterface.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/graphics/FrameTiming.h"
#include "runtime/platform/Platform.h"

namespace {

// Only the audio window's bit goes when it is switched off: the other
// overlay windows stay as they are.
void ShowAudioWindow(bool shown) {
    if (shown)
        GraphicsPerf::ms_DisplayFlags |= kPerfOverlayShown | kPerfAudioWindow;
    else
        GraphicsPerf::ms_DisplayFlags &= ~kPerfAudioWindow;
}

}  // namespace

void Debug_Link() {
    FrameTimingHooks timing;
    timing.frameBegun = GraphicsPerf::FrameBegun;
    timing.push = GraphicsPerf::Push;
    timing.pop = GraphicsPerf::Pop;
    Graphics_SetFrameTimingHooks(timing);
    Audio_SetDebugWindowHook(ShowAudioWindow);
    Platform_SetModalMessageTagger([] { Debug_AddTag(eTagMessages, "Show modal dialog"); });
}
