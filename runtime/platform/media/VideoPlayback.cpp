/*
 * Runs a single video player as a small state machine over file-level variables, with a
 * replaceable decoder underneath. Opening resolves the name and gives it to the decoder; a later
 * ready report records the size, starts playback and raises the start event. Closing, by a call or
 * at the end of an item that does not loop, releases the item and raises the end event. Drawing
 * pulls the decoder's current frame and reorders its bytes for the caller. No lock guards the
 * shared state, so the calls belong on one thread.
 */
#include "runtime/platform/media/VideoPlayback.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/media/GStreamerDecoder.h"

namespace {

constexpr int kSocialEvent = 70;
constexpr int32_t kSurfaceUnusable = -2;

enum VideoStatus : int32_t { kClosed = 0, kOpening = 1, kPlaying = 2, kPaused = 3 };

// No media library on this machine: the item is taken but never becomes
// ready, so no frame and no event follow.
class NoMediaDecoder : public VideoDecoder {
public:
    // Returning true marks the item as open, so the player goes through its normal open and close
    // paths.
    bool Open(const std::string&) override { return true; }
    void Close() override {}
    // The ready handler acts on kReadyToPlay alone, so this value keeps doneAdd false and drawing
    // returns 0.
    ItemStatus Status() const override { return kUnknown; }
    bool VideoTrackSize(double*, double*) const override { return false; }
    void Play() override {}
    void Pause() override {}
    void SeekTo(double) override {}
    void SetVolume(float) override {}
    double DurationSeconds() const override { return 0; }
    double CurrentSeconds() const override { return 0; }
    const uint8_t* FrameARGB(int*, int*, int*) override { return nullptr; }
};

// The decoder in use; null until the first need makes the platform's own.
std::unique_ptr<VideoDecoder> g_decoder;

// The fallback is stored too, so a failed creation is not repeated on each call; installing a null
// decoder makes the next call try again.
VideoDecoder& Decoder() {
    if (!g_decoder) {
        g_decoder = GStreamerDecoder_Create();
        if (!g_decoder) g_decoder = std::make_unique<NoMediaDecoder>();
    }
    return *g_decoder;
}

// The player's state, one player for the whole program.
bool mVideo = false;      // the player object exists
// While this is true g_decoder is not null, which is why code guarded by it uses g_decoder
// directly instead of Decoder().
bool g_itemOpen = false;  // a player with its item and asset
bool doneAdd = false;     // the item was found ready and the output step ran
bool looping = false;
int32_t video_status = kClosed;
int32_t VideoToSurfaceStatus = kSurfaceUnusable;
double volume = 1.0;
// Kept after a close; the size getters hide the old values by returning 0 until the next item is
// ready.
int32_t lastVideoW = -1;
int32_t lastVideoH = -1;

void RaiseSocialEvent(const char* type) {
    const DsMapInit entries[] = {{"type", type, 0}};
    int map = -1;
    {
        // Held just for building the map: the inner block releases it before the event is created.
        DS_AutoMutex lock;
        map = CreateDsMap(1, entries);
    }
    CreateAsynEventWithDSMap(map, kSocialEvent);
}

// Accepts regular files only, so a folder fails, and so does a URL that matches no file name.
bool Reachable(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first reachable place of the name: the bundle's resource, the bundle's
// "games/" resource, the working folder followed directly by the name, the
// name as given; the last when none is reachable.
std::string FindVideo(const std::string& name) {
    const std::string bundle = GetBundlePrePend() ? GetBundlePrePend() : "";
    char cwd[PATH_MAX] = "";
    // The buffer's contents are not defined after a failed getcwd, so it is emptied and that
    // candidate becomes the bare name.
    if (!::getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
    const std::string candidates[] = {bundle + name, bundle + "games/" + name, std::string(cwd) + name, name};
    for (const std::string& c : candidates)
        if (Reachable(c)) return c;
    // A URL normally gets here too and is returned unchanged, so this message does not mean that
    // the decoder will fail to open it.
    dbg_csol.Output("Error reaching video resource %s error:%s\n", name.c_str(), "not reachable");
    return name;
}

void PlayVideo(const std::string& path) {
    VideoToSurfaceStatus = kSurfaceUnusable;
    doneAdd = false;
    if (g_itemOpen) ZVVideoClose();
    mVideo = true;  // the close above releases the object; this open keeps one
    const std::string url = FindVideo(path);
    dbg_csol.Output("playing asset %s\n", url.c_str());
    // The flag is set after Open returns, so a status report made from inside Open is ignored. If
    // Open fails, the player still exists without an item, and it must be closed before another
    // open is accepted.
    g_itemOpen = Decoder().Open(url);
    VideoToSurfaceStatus = 0;
}

}  // namespace

void VideoPlayback_SetDecoder(std::unique_ptr<VideoDecoder> decoder) {
    // The old decoder has to drop its item before it is replaced. The player and its status
    // remain, so a script still has to close before opening again.
    if (g_itemOpen) g_decoder->Close();
    g_itemOpen = false;
    g_decoder = std::move(decoder);
}

std::unique_ptr<VideoDecoder> VideoPlayback_NoMediaDecoder() { return std::make_unique<NoMediaDecoder>(); }

void VideoPlayback_DispatchReports() {
    // An end report can lead to ZVVideoClose, so the decoder must cope with its own Close being
    // called while it is still in DispatchReports.
    if (g_itemOpen) g_decoder->DispatchReports();
}

void VideoPlayback_ItemStatusChanged() {
    if (!mVideo || !g_itemOpen) return;
    const VideoDecoder::ItemStatus status = g_decoder->Status();
    // Repeated ready reports stop here, which keeps the start event to one per video. A failed
    // item is just logged and its status stays at opening.
    if (doneAdd || status != VideoDecoder::kReadyToPlay) {
        dbg_csol.Output("Observer called with playeritem status %d\n", static_cast<int>(status));
        return;
    }
    // Set before the track check, so an item without a video track is examined once and raises no
    // start event.
    doneAdd = true;
    double w = 0, h = 0;
    if (!g_decoder->VideoTrackSize(&w, &h)) return;
    lastVideoW = static_cast<int32_t>(w);
    lastVideoH = static_cast<int32_t>(h);
    dbg_csol.Output("Ready to play, adding output to item\n");
    g_decoder->Play();
    VideoToSurfaceStatus = 0;
    // A volume chosen before the open exists only in the variable, so it is passed on here.
    g_decoder->SetVolume(static_cast<float>(volume));
    video_status = kPlaying;
    RaiseSocialEvent("video_start");
}

void VideoPlayback_ItemReachedEnd() {
    if (!mVideo || !g_itemOpen) return;
    if (looping) {
        // The item stays open and the status is unchanged, so a loop raises neither event.
        g_decoder->SeekTo(0);
        return;
    }
    VideoToSurfaceStatus = kSurfaceUnusable;
    ZVVideoClose();
}

void ZVVideoOpen(const char* path) {
    if (video_status != kClosed) {
        dbg_csol.Output("Please close video player before attempting to play a new one current status %d\n",
                        video_status);
        return;
    }
    PlayVideo(path ? path : "");
    // Set after PlayVideo, because a close inside it would put the status back to closed.
    video_status = kOpening;
}

void ZVVideoClose() {
    // Reset even when there is no player; that case raises no event.
    video_status = kClosed;
    if (!mVideo) {
        dbg_csol.Output("Video Close called without mVideo being defined, aborting\n");
        return;
    }
    if (g_itemOpen) g_decoder->Close();
    g_itemOpen = false;
    mVideo = false;
    doneAdd = false;
    // Raised last, once the state is already closed, and also for a video closed before it became
    // ready.
    RaiseSocialEvent("video_end");
}

void VideoPlayback_ARGBToRGBA(const uint8_t* source, int sourceStride, int width, int rows, uint8_t* destination) {
    for (int y = 0; y < rows; ++y) {
        // Widened before multiplying: row 40000 at a stride of 61440 starts at byte 2457600000,
        // beyond a 32-bit int.
        const uint8_t* s = source + size_t(y) * size_t(sourceStride);
        uint8_t* d = destination + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            // Moves alpha from first to last: bytes FF 10 20 30 become 10 20 30 FF.
            d[0] = s[1];
            d[1] = s[2];
            d[2] = s[3];
            d[3] = s[0];
        }
    }
}

int ZVVideoDraw(uint8_t* destination, int width, int height) {
    if (!mVideo || !destination) return 0;
    if (!doneAdd) {
        dbg_csol.Output("PlayerItem status %d not allowing us to render\n", static_cast<int>(Decoder().Status()));
        return 0;
    }
    int fw = 0, fh = 0, stride = 0;
    const uint8_t* frame = Decoder().FrameARGB(&fw, &fh, &stride);
    // A stride may include padding but must hold a full row: 640 pixels need at least 2560 bytes.
    if (!frame || fw <= 0 || fh <= 0 || stride < fw * 4) {
        dbg_csol.Output("Failed to retrieve pixelBuffer at time %f with status %d\n", Decoder().CurrentSeconds(),
                        static_cast<int>(Decoder().Status()));
        return 0;
    }
    // The destination was sized by the caller: a frame of another size is
    // clipped to it rather than written past its end.
    const int w = std::min(fw, width), rows = std::min(fh, height);
    if (w <= 0 || rows <= 0) return 0;
    if (w == width) {
        VideoPlayback_ARGBToRGBA(frame, stride, w, rows, destination);
    } else {
        // The converter packs its output by the width it is given, so a narrower frame goes row by
        // row. With a 320x240 frame and a 640x480 destination, row 1 starts at byte 2560, not
        // 1280; pixels outside the frame keep their old contents.
        for (int y = 0; y < rows; ++y)
            VideoPlayback_ARGBToRGBA(frame + size_t(y) * size_t(stride), stride, w, 1,
                                     destination + size_t(y) * size_t(width) * 4);
    }
    return 1;
}

double ZVVideoW() { return mVideo && doneAdd ? double(lastVideoW) : 0.0; }
double ZVVideoH() { return mVideo && doneAdd ? double(lastVideoH) : 0.0; }
double ZVVideoReady() { return mVideo ? double(VideoToSurfaceStatus) : double(kSurfaceUnusable); }

void ZVVideoPause() {
    if (!mVideo || video_status == kPaused) return;
    video_status = kPaused;
    if (g_itemOpen) g_decoder->Pause();
}

void ZVVideoResume() {
    if (!mVideo) return;
    video_status = kPlaying;
    if (g_itemOpen) g_decoder->Play();
}

// 1 turns looping on and 0.4 turns it off. The setting outlasts a close and applies to the next
// video.
void ZVVideoEnableLoop(double enable) { looping = enable >= 0.5; }
bool ZVVideoIsLooping() { return looping; }

void ZVVideoSeekTo(double milliseconds) {
    if (mVideo && g_itemOpen) g_decoder->SeekTo(milliseconds / 1000.0);
}

double ZVVideoGetDuration() {
    if (!mVideo || !g_itemOpen) return 0;
    // Computed in float, so 12.5 seconds gives 12500, but above 16777216 ms (about 4.66 hours) not
    // every whole millisecond can be represented.
    return double(static_cast<float>(g_decoder->DurationSeconds()) * 1000.0f);
}

double ZVVideoGetPosition() {
    if (!mVideo || !g_itemOpen) return 0;
    return double(static_cast<float>(g_decoder->CurrentSeconds()) * 1000.0f);
}

double ZVVideoGetStatus() { return double(video_status); }
double ZVVideoGetFormat() { return 0; }

void ZVVideoSetVolume(double v) {
    // Stored without clamping and kept across videos; the getter returns this double, while the
    // decoder receives a float.
    volume = v;
    if (mVideo && g_itemOpen) g_decoder->SetVolume(static_cast<float>(volume));
}

double ZVVideoGetVolume() { return volume; }

void VideoPlayback_Reset() {
    // Closes the item directly rather than through ZVVideoClose, so no end event is raised; the
    // installed decoder is kept.
    if (g_itemOpen) g_decoder->Close();
    mVideo = g_itemOpen = doneAdd = looping = false;
    video_status = kClosed;
    VideoToSurfaceStatus = kSurfaceUnusable;
    volume = 1.0;
    lastVideoW = lastVideoH = -1;
}
