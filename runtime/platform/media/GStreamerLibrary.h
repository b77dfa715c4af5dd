// GStreamer's entry points, loaded when the first video opens rather than
// with the program: GStreamer, GLib and the libraries under them (a dozen
// shared objects with their relocations and constructors) would otherwise be
// bound at every start, though most runs play no video.
//
// Invariants: GStreamer_Library() loads once per process and keeps the
// libraries loaded; every entry of a table it returns is set (a library or an
// entry point that cannot be found makes it return null, with the reason).
// The decoder calls GStreamer and GLib only through this table.
#pragma once

#include <string>

// The cast macros stay plain casts: a checked cast would call GObject's type
// system directly, outside the table.
#ifndef G_DISABLE_CAST_CHECKS
#define G_DISABLE_CAST_CHECKS
#endif
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

// Each entry has the type of the function it stands for (taking the type
// does not bind the symbol).
struct GStreamerLibrary {
    // GLib and GObject.
    decltype(&g_free) free;
    decltype(&g_clear_error) clearError;
    decltype(&g_object_set) objectSet;
    decltype(&g_object_get) objectGet;
    // GStreamer's core.
    decltype(&gst_init_check) initCheck;
    decltype(&gst_uri_is_valid) uriIsValid;
    decltype(&gst_uri_get_protocol) uriGetProtocol;
    decltype(&gst_filename_to_uri) filenameToUri;
    decltype(&gst_element_factory_make) elementFactoryMake;
    decltype(&gst_element_factory_find) elementFactoryFind;
    decltype(&gst_element_set_state) elementSetState;
    decltype(&gst_element_get_bus) elementGetBus;
    decltype(&gst_element_get_static_pad) elementGetStaticPad;
    decltype(&gst_element_seek_simple) elementSeekSimple;
    decltype(&gst_element_query_duration) elementQueryDuration;
    decltype(&gst_element_query_position) elementQueryPosition;
    decltype(&gst_object_ref_sink) objectRefSink;
    decltype(&gst_object_unref) objectUnref;
    decltype(&gst_mini_object_unref) miniObjectUnref;  // caps, samples and messages
    decltype(&gst_caps_new_simple) capsNewSimple;
    decltype(&gst_pad_get_current_caps) padGetCurrentCaps;
    decltype(&gst_bus_pop) busPop;
    decltype(&gst_message_parse_error) messageParseError;
    decltype(&gst_sample_get_caps) sampleGetCaps;
    decltype(&gst_sample_get_buffer) sampleGetBuffer;
    // The app sink.
    decltype(&gst_app_sink_try_pull_sample) appSinkTryPullSample;
    decltype(&gst_app_sink_try_pull_preroll) appSinkTryPullPreroll;
    // The video library.
    decltype(&gst_video_info_from_caps) videoInfoFromCaps;
    decltype(&gst_video_frame_map) videoFrameMap;
    decltype(&gst_video_frame_unmap) videoFrameUnmap;
};

// The table, or null when GStreamer's libraries cannot be loaded (with the
// reason in *whyNot).
const GStreamerLibrary* GStreamer_Library(std::string* whyNot);
