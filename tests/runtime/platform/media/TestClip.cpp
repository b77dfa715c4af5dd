/*
 * Encodes the test clip with a GStreamer pipeline written as text, and makes the folder it goes
 * into. MakeBars blocks until the pipeline reports its end or an error, and hands any failure back
 * as text instead of throwing. A caller makes the folder first and passes a path inside it.
 */
#include "tests/runtime/platform/media/TestClip.h"

#include <gst/gst.h>
#include <stdlib.h>

#include <cstdio>

namespace testclip {

std::string MakeBars(const std::string& path) {
    gst_init(nullptr, nullptr);
    char caps[128];
    std::snprintf(caps, sizeof caps, "video/x-raw,width=%d,height=%d,framerate=%d/1", kWidth, kHeight,
                  kFramesPerSecond);
    // The sound: as long as the picture, 10 buffers a second.
    const std::string description = "videotestsrc num-buffers=" + std::to_string(kFrames) + " pattern=smpte ! " + caps +
                                    " ! theoraenc ! oggmux name=mux ! filesink location=\"" + path +
                                    "\" audiotestsrc num-buffers=" + std::to_string(kFrames / kFramesPerSecond * 10) +
                                    " samplesperbuffer=4410 wave=silence ! audio/x-raw,rate=44100 ! audioconvert ! "
                                    "vorbisenc ! mux.";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    // The parser can return an error together with a partly built pipeline, so both are released
    // here.
    if (error || !pipeline) {
        const std::string why = error ? error->message : "no pipeline";
        g_clear_error(&error);
        if (pipeline) gst_object_unref(pipeline);
        return why;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end =
        gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const std::string why = !end                                         ? "timed out"
                            : GST_MESSAGE_TYPE(end) == GST_MESSAGE_ERROR ? "the encoding failed"
                                                                         : "";
    if (end) gst_message_unref(end);
    gst_object_unref(bus);
    // An element has to be back in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return why;
}

std::string MakeFolder() {
    // mkdtemp writes the final name into this array, so it can't be a string literal.
    char pattern[] = "/tmp/kestova-video-XXXXXX";
    return mkdtemp(pattern) ? pattern : "";
}

}  // namespace testclip
