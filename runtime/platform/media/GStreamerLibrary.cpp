/*
 * Binds GStreamer and GLib at run time: a loader opens the shared libraries in turn, then a table
 * of function pointers is filled from them symbol by symbol. One accessor runs this on its first
 * call and hands out the same result from then on. The first library or symbol that cannot be
 * found ends the attempt, and the reason is kept for later callers. A failure is as lasting as a
 * success, since nothing tries again.
 */
#include "runtime/platform/media/GStreamerLibrary.h"

#include <dlfcn.h>

namespace {

// The libraries, by their run-time names; the video and app-sink libraries
// bring GStreamer's core, GLib and GObject along.
constexpr const char* kLibraries[] = {"libglib-2.0.so.0", "libgobject-2.0.so.0", "libgstreamer-1.0.so.0",
                                      "libgstapp-1.0.so.0", "libgstvideo-1.0.so.0"};
// The order must match kLibraries: the values index both the names and the handles, and
// kLibraryCount bounds the loop.
enum Library { kGLib, kGObject, kCore, kApp, kVideo, kLibraryCount };

// Has no destructor that closes the handles, so the pointers found through it stay valid after the
// object is gone.
class Loader {
public:
    bool Open(std::string* whyNot) {
        for (int i = 0; i < kLibraryCount; ++i) {
            // Kept for the process: GStreamer's threads and plugins outlive any one video.
            m_handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
            if (!m_handles[i]) {
                // Read straight away, because a later dl call can replace the text; dlerror may
                // also return null, and the library's name then serves as the reason.
                const char* error = dlerror();
                *whyNot = error ? error : kLibraries[i];
                return false;
            }
        }
        return true;
    }

    // Sets `entry` to the symbol `name` of library `from`; false (with the
    // reason) when it is missing.
    template <typename Fn>
    bool Find(Library from, const char* name, Fn*& entry, std::string* whyNot) {
        dlerror();
        // Fn is deduced from the table's field, so the cast gives the entry its declared type.
        // Nothing compares that type with the library's function: the name and the field must be
        // paired correctly by the caller.
        entry = reinterpret_cast<Fn*>(dlsym(m_handles[from], name));
        if (entry) return true;
        *whyNot = std::string(kLibraries[from]) + " has no " + name;
        return false;
    }

private:
    void* m_handles[kLibraryCount] = {};
};

bool Load(GStreamerLibrary* t, std::string* whyNot) {
    Loader l;
    if (!l.Open(whyNot)) return false;
    // The chain stops at the first missing symbol, so whyNot names that one and the later entries
    // stay null. A field added to the table needs its own line here, or it stays null in a table
    // reported as complete.
    return l.Find(kGLib, "g_free", t->free, whyNot) && l.Find(kGLib, "g_clear_error", t->clearError, whyNot) &&
           l.Find(kGObject, "g_object_set", t->objectSet, whyNot) &&
           l.Find(kGObject, "g_object_get", t->objectGet, whyNot) &&
           l.Find(kCore, "gst_init_check", t->initCheck, whyNot) &&
           l.Find(kCore, "gst_uri_is_valid", t->uriIsValid, whyNot) &&
           l.Find(kCore, "gst_uri_get_protocol", t->uriGetProtocol, whyNot) &&
           l.Find(kCore, "gst_filename_to_uri", t->filenameToUri, whyNot) &&
           l.Find(kCore, "gst_element_factory_make", t->elementFactoryMake, whyNot) &&
           l.Find(kCore, "gst_element_factory_find", t->elementFactoryFind, whyNot) &&
           l.Find(kCore, "gst_element_set_state", t->elementSetState, whyNot) &&
           l.Find(kCore, "gst_element_get_bus", t->elementGetBus, whyNot) &&
           l.Find(kCore, "gst_element_get_static_pad", t->elementGetStaticPad, whyNot) &&
           l.Find(kCore, "gst_element_seek_simple", t->elementSeekSimple, whyNot) &&
           l.Find(kCore, "gst_element_query_duration", t->elementQueryDuration, whyNot) &&
           l.Find(kCore, "gst_element_query_position", t->elementQueryPosition, whyNot) &&
           l.Find(kCore, "gst_object_ref_sink", t->objectRefSink, whyNot) &&
           l.Find(kCore, "gst_object_unref", t->objectUnref, whyNot) &&
           l.Find(kCore, "gst_mini_object_unref", t->miniObjectUnref, whyNot) &&
           l.Find(kCore, "gst_caps_new_simple", t->capsNewSimple, whyNot) &&
           l.Find(kCore, "gst_pad_get_current_caps", t->padGetCurrentCaps, whyNot) &&
           l.Find(kCore, "gst_bus_pop", t->busPop, whyNot) &&
           l.Find(kCore, "gst_message_parse_error", t->messageParseError, whyNot) &&
           l.Find(kCore, "gst_sample_get_caps", t->sampleGetCaps, whyNot) &&
           l.Find(kCore, "gst_sample_get_buffer", t->sampleGetBuffer, whyNot) &&
           l.Find(kApp, "gst_app_sink_try_pull_sample", t->appSinkTryPullSample, whyNot) &&
           l.Find(kApp, "gst_app_sink_try_pull_preroll", t->appSinkTryPullPreroll, whyNot) &&
           l.Find(kVideo, "gst_video_info_from_caps", t->videoInfoFromCaps, whyNot) &&
           l.Find(kVideo, "gst_video_frame_map", t->videoFrameMap, whyNot) &&
           l.Find(kVideo, "gst_video_frame_unmap", t->videoFrameUnmap, whyNot);
}

}  // namespace

const GStreamerLibrary* GStreamer_Library(std::string* whyNot) {
    static std::string s_whyNot;
    // Initialising a local static runs once even when several threads arrive together; the lambda
    // writes s_whyNot, which is therefore declared first.
    static const GStreamerLibrary* const s_library = [] {
        static GStreamerLibrary table{};
        return Load(&table, &s_whyNot) ? &table : nullptr;
    }();
    // The stored reason is copied on every failing call, not just the first; whyNot may be null
    // and is left untouched on success.
    if (!s_library && whyNot) *whyNot = s_whyNot;
    return s_library;
}
