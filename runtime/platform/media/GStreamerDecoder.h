// The platform's video decoder: GStreamer's playbin plays the item, its video
// converted to ARGB frames that an app sink hands to the main thread, its
// sound to the machine's audio output (or, with no device, to a sink that
// only keeps time). Which formats play is up to the plugins on the machine:
// the base plugins the project installs play Ogg (Theora, Vorbis, Opus);
// more plugins add formats without a rebuild.
//
// Invariants: every call, and every report to the player, happens on the
// calling (main) thread; GStreamer's streaming threads only fill the sink and
// post to the pipeline's bus, which `DispatchReports` empties. The item is
// ready once the pipeline has prerolled (its first frame is decoded).
#pragma once

#include <memory>

#include "runtime/platform/media/VideoPlayback.h"

// A GStreamer decoder, or null when GStreamer cannot start or lacks the
// elements a video needs (playbin, appsink, videoconvert); the reason is
// written to the debug console once.
std::unique_ptr<VideoDecoder> GStreamerDecoder_Create();
