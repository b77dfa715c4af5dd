#include "runtime/platform/media/GStreamerDecoder.h"

#include <cmath>
#include <cstring>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/platform/media/GStreamerLibrary.h"

namespace {

// Set once GStreamer has started; no decoder exists before.
const GStreamerLibrary* g_gst = nullptr;

const GStreamerLibrary& Gst() { return *g_gst; }

// playbin's "flags": the streams it plays (no subtitles, no visualisation),
// with the volume applied in software so that every audio sink honours it.
constexpr guint kPlayVideo = 1u << 0;
constexpr guint kPlayAudio = 1u << 1;
constexpr guint kPlaySoftVolume = 1u << 4;
// playbin's linear volume range; 1 is full volume.
constexpr double kMaxVolume = 10.0;
// Frames waiting in the sink: only the newest is kept, so a game that draws
// no frame never holds the stream up.
constexpr guint kQueuedFrames = 1;
// The furthest seek taken (seconds): keeps the nanosecond count in range.
constexpr double kMaxSeekSeconds = 1.0e9;

// The elements every video needs; without one no video can play.
constexpr const char* kNeededElements[] = {"playbin", "appsink", "videoconvert"};
// Audio outputs, best first; the last stand-in only keeps the sound's time.
constexpr const char* kAudioOutputs[] = {"autoaudiosink", "alsasink"};

// The schemes a text is handed on with as a URL; any other text is a file name.
bool IsPlayableUrl(const std::string& text) {
    if (!Gst().uriIsValid(text.c_str())) return false;
    gchar* scheme = Gst().uriGetProtocol(text.c_str());
    const bool playable =
        scheme && (!std::strcmp(scheme, "file") || !std::strcmp(scheme, "http") || !std::strcmp(scheme, "https"));
    Gst().free(scheme);
    return playable;
}

// The URI of a path or URL; empty when the text names nothing.
std::string ToUri(const std::string& text) {
    if (IsPlayableUrl(text)) return text;
    if (text.empty()) return {};
    GError* error = nullptr;
    gchar* uri = Gst().filenameToUri(text.c_str(), &error);
    std::string result = uri ? uri : "";
    Gst().free(uri);
    Gst().clearError(&error);
    return result;
}

// The first audio output that opens, else a silent sink that plays the sound
// in time (so a machine without a sound device still plays its videos).
GstElement* MakeAudioSink() {
    for (const char* name : kAudioOutputs) {
        GstElement* sink = Gst().elementFactoryMake(name, nullptr);
        if (!sink) continue;
        const bool opens = Gst().elementSetState(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
        Gst().elementSetState(sink, GST_STATE_NULL);
        if (opens) return sink;
        Gst().objectUnref(sink);
    }
    GstElement* silent = Gst().elementFactoryMake("fakesink", nullptr);
    if (silent) Gst().objectSet(silent, "sync", TRUE, nullptr);
    return silent;
}

class GStreamerDecoder : public VideoDecoder {
public:
    ~GStreamerDecoder() override { Close(); }

    bool Open(const std::string& url) override {
        Close();
        const std::string uri = ToUri(url);
        if (uri.empty()) return false;
        GstElement* pipeline = Gst().elementFactoryMake("playbin", nullptr);
        GstElement* sink = Gst().elementFactoryMake("appsink", nullptr);
        if (!pipeline || !sink) {
            if (pipeline) Gst().objectUnref(Gst().objectRefSink(pipeline));
            if (sink) Gst().objectUnref(Gst().objectRefSink(sink));
            return false;
        }
        m_pipeline = GST_ELEMENT(Gst().objectRefSink(pipeline));
        m_sink = GST_APP_SINK(Gst().objectRefSink(sink));
        GstCaps* argb = Gst().capsNewSimple("video/x-raw", "format", G_TYPE_STRING, "ARGB", nullptr);
        // The end is the end whether or not the last frame was drawn.
        Gst().objectSet(sink, "caps", argb, "max-buffers", kQueuedFrames, "drop", TRUE, "sync", TRUE, "wait-on-eos",
                        FALSE, "emit-signals", FALSE, nullptr);
        Gst().miniObjectUnref(GST_MINI_OBJECT_CAST(argb));
        Gst().objectSet(m_pipeline, "uri", uri.c_str(), "video-sink", sink, "flags",
                        kPlayVideo | kPlayAudio | kPlaySoftVolume, "volume", m_volume, nullptr);
        if (GstElement* audio = MakeAudioSink()) Gst().objectSet(m_pipeline, "audio-sink", audio, nullptr);
        m_bus = Gst().elementGetBus(m_pipeline);
        m_status = kUnknown;
        // Preroll: the item is ready once its first frame is decoded; a
        // failure reaches the bus as an error.
        if (Gst().elementSetState(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) m_openFailed = true;
        return true;
    }

    void Close() override {
        if (!m_pipeline) return;
        Gst().elementSetState(m_pipeline, GST_STATE_NULL);
        DropFrame();
        Gst().objectUnref(m_bus);
        Gst().objectUnref(m_sink);
        Gst().objectUnref(m_pipeline);
        m_bus = nullptr;
        m_sink = nullptr;
        m_pipeline = nullptr;
        m_status = kUnknown;
        m_pendingSeek = -1;
        m_seekTarget = -1;
        m_openFailed = false;
    }

    ItemStatus Status() const override { return m_status; }

    bool VideoTrackSize(double* width, double* height) const override {
        if (!m_pipeline || m_status != kReadyToPlay) return false;
        gint videos = 0;
        Gst().objectGet(m_pipeline, "n-video", &videos, nullptr);
        if (videos <= 0) return false;
        GstPad* pad = Gst().elementGetStaticPad(GST_ELEMENT(m_sink), "sink");
        GstCaps* caps = pad ? Gst().padGetCurrentCaps(pad) : nullptr;
        GstVideoInfo info;
        const bool known = caps && Gst().videoInfoFromCaps(&info, caps);
        if (caps) Gst().miniObjectUnref(GST_MINI_OBJECT_CAST(caps));
        if (pad) Gst().objectUnref(pad);
        if (!known) return false;
        *width = GST_VIDEO_INFO_WIDTH(&info);
        *height = GST_VIDEO_INFO_HEIGHT(&info);
        return true;
    }

    void Play() override {
        if (m_pipeline && m_status != kFailed) Gst().elementSetState(m_pipeline, GST_STATE_PLAYING);
    }

    void Pause() override {
        if (m_pipeline && m_status != kFailed) Gst().elementSetState(m_pipeline, GST_STATE_PAUSED);
    }

    void SeekTo(double seconds) override {
        if (!m_pipeline) return;
        seconds = seconds > 0 ? std::fmin(seconds, kMaxSeekSeconds) : 0;  // NaN and negatives: the start
        // Before the item is ready nothing can seek yet: the seek waits for it.
        if (m_status != kReadyToPlay) {
            m_pendingSeek = seconds;
            return;
        }
        if (Gst().elementSeekSimple(m_pipeline, GST_FORMAT_TIME,
                                    GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                    gint64(seconds * double(GST_SECOND))))
            m_seekTarget = seconds;
    }

    void SetVolume(float volume) override {
        m_volume = volume > 0 ? std::fmin(double(volume), kMaxVolume) : 0.0;
        if (m_pipeline) Gst().objectSet(m_pipeline, "volume", m_volume, nullptr);
    }

    double DurationSeconds() const override {
        gint64 nanoseconds = 0;
        if (!m_pipeline || !Gst().elementQueryDuration(m_pipeline, GST_FORMAT_TIME, &nanoseconds) || nanoseconds < 0)
            return 0;
        return double(nanoseconds) / double(GST_SECOND);
    }

    double CurrentSeconds() const override {
        // While a seek is on its way the item is where it was sent.
        if (m_pendingSeek >= 0) return m_pendingSeek;
        if (m_seekTarget >= 0) return m_seekTarget;
        gint64 nanoseconds = 0;
        if (!m_pipeline || !Gst().elementQueryPosition(m_pipeline, GST_FORMAT_TIME, &nanoseconds) || nanoseconds < 0)
            return 0;
        return double(nanoseconds) / double(GST_SECOND);
    }

    const uint8_t* FrameARGB(int* width, int* height, int* bytesPerRow) override {
        if (!m_sink) return nullptr;
        // The newest frame the sink holds replaces the one kept; with none
        // new, the kept frame is still the current one.
        while (GstSample* sample = Gst().appSinkTryPullSample(m_sink, 0)) Keep(sample);
        if (!m_mapped) return nullptr;
        *width = GST_VIDEO_FRAME_WIDTH(&m_frame);
        *height = GST_VIDEO_FRAME_HEIGHT(&m_frame);
        *bytesPerRow = GST_VIDEO_FRAME_PLANE_STRIDE(&m_frame, 0);
        return static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&m_frame, 0));
    }

    void DispatchReports() override {
        // A report may close the item (and its bus): the loop looks again each time.
        while (m_bus) {
            GstMessage* message = Gst().busPop(m_bus);
            if (!message) break;
            Handle(message);
            Gst().miniObjectUnref(GST_MINI_OBJECT_CAST(message));
        }
        if (m_openFailed && m_status == kUnknown) Fail("the item could not be opened");
    }

private:
    void Handle(GstMessage* message) {
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ASYNC_DONE:
                if (GST_MESSAGE_SRC(message) != GST_OBJECT(m_pipeline)) return;
                m_seekTarget = -1;
                // The pipeline prerolled: at the start, after a seek, or on
                // pausing. The frame it stopped at is the current one until
                // playback shows the next (a paused item shows no other).
                if (GstSample* sample = Gst().appSinkTryPullPreroll(m_sink, 0)) Keep(sample);
                // The first preroll makes the item ready.
                if (m_status != kUnknown) return;
                m_status = kReadyToPlay;
                if (m_pendingSeek >= 0) {
                    const double seconds = m_pendingSeek;
                    m_pendingSeek = -1;
                    SeekTo(seconds);
                }
                VideoPlayback_ItemStatusChanged();
                return;
            case GST_MESSAGE_ERROR: {
                GError* error = nullptr;
                Gst().messageParseError(message, &error, nullptr);
                const std::string why = error && error->message ? error->message : "unknown error";
                Gst().clearError(&error);
                Fail(why.c_str());
                return;
            }
            case GST_MESSAGE_EOS:
                VideoPlayback_ItemReachedEnd();
                return;
            default:
                return;
        }
    }

    // The item failed: its streams stop and the player hears of it once.
    void Fail(const char* why) {
        if (m_status == kFailed) return;
        dbg_csol.Output("Video item failed: %s\n", why);
        m_status = kFailed;
        Gst().elementSetState(m_pipeline, GST_STATE_NULL);
        VideoPlayback_ItemStatusChanged();
    }

    void Keep(GstSample* sample) {
        DropFrame();
        m_sample = sample;
        GstVideoInfo info;
        GstCaps* caps = Gst().sampleGetCaps(sample);
        GstBuffer* buffer = Gst().sampleGetBuffer(sample);
        m_mapped = caps && buffer && Gst().videoInfoFromCaps(&info, caps) &&
                   GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_ARGB &&
                   Gst().videoFrameMap(&m_frame, &info, buffer, GST_MAP_READ);
    }

    void DropFrame() {
        if (m_mapped) Gst().videoFrameUnmap(&m_frame);
        m_mapped = false;
        if (m_sample) Gst().miniObjectUnref(GST_MINI_OBJECT_CAST(m_sample));
        m_sample = nullptr;
    }

    GstElement* m_pipeline = nullptr;  // playbin, with the sink below as its video sink
    GstAppSink* m_sink = nullptr;
    GstBus* m_bus = nullptr;
    ItemStatus m_status = kUnknown;
    bool m_openFailed = false;  // the preroll was refused at once
    double m_pendingSeek = -1;  // seconds, when a seek waits for the item
    double m_seekTarget = -1;   // seconds, while a seek sent is not done
    double m_volume = 1.0;
    // The frame handed out last, mapped for reading while it is kept.
    GstSample* m_sample = nullptr;
    GstVideoFrame m_frame{};
    bool m_mapped = false;
};

bool StartGStreamer() {
    std::string whyNot;
    g_gst = GStreamer_Library(&whyNot);
    if (!g_gst) {
        dbg_csol.Output("Video: GStreamer could not be loaded (%s); videos will not play\n", whyNot.c_str());
        return false;
    }
    GError* error = nullptr;
    if (!Gst().initCheck(nullptr, nullptr, &error)) {
        dbg_csol.Output("Video: GStreamer did not start (%s); videos will not play\n",
                        error && error->message ? error->message : "unknown error");
        Gst().clearError(&error);
        return false;
    }
    for (const char* name : kNeededElements) {
        GstElementFactory* factory = Gst().elementFactoryFind(name);
        if (!factory) {
            dbg_csol.Output("Video: the GStreamer element \"%s\" is missing; videos will not play\n", name);
            return false;
        }
        Gst().objectUnref(factory);
    }
    return true;
}

}  // namespace

std::unique_ptr<VideoDecoder> GStreamerDecoder_Create() {
    static const bool s_started = StartGStreamer();
    if (!s_started) return nullptr;
    return std::make_unique<GStreamerDecoder>();
}
