// The one video player: a video opened from a file or URL, played, paused,
// looped and sought, its current frame copied on request into a caller's
// bytes as RGBA rows, and its start and end reported to scripts as Social
// events (Other event 70) with the map {"type": "video_start" / "video_end"}.
//
// The decoding sits behind `VideoDecoder`: GStreamer's on this platform
// (GStreamerDecoder.h), made on the first open. On a machine without it a
// video stays "opening" (status 1) and raises no event. A decoder reports
// back through `VideoPlayback_ItemStatusChanged` and
// `VideoPlayback_ItemReachedEnd`, always on the main thread: what its media
// layer noticed meanwhile waits for `VideoPlayback_DispatchReports`, which
// the frame runs before it delivers the asynchronous events.
//
// Invariants: at most one video is open; `video_status` is 0 closed,
// 1 opening, 2 playing, 3 paused; "video_start" is raised once per video, when
// its item first becomes ready with a video track.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The media layer the player drives (one item at a time).
class VideoDecoder {
public:
    enum ItemStatus { kUnknown = 0, kReadyToPlay = 1, kFailed = 2 };
    virtual ~VideoDecoder() = default;

    // Starts loading the item at `url` (a path or a URL); false when the
    // decoder cannot even begin (the player then never becomes ready).
    virtual bool Open(const std::string& url) = 0;
    // Drops the item and everything made for it.
    virtual void Close() = 0;
    virtual ItemStatus Status() const = 0;
    // The first video track's natural size; false without a video track.
    virtual bool VideoTrackSize(double* width, double* height) const = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void SeekTo(double seconds) = 0;
    virtual void SetVolume(float volume) = 0;
    virtual double DurationSeconds() const = 0;
    virtual double CurrentSeconds() const = 0;
    // The frame for the current time as ARGB pixels (4 bytes each, A first),
    // rows `bytesPerRow` apart; null when none is available now. The pointer
    // stays valid until the next call.
    virtual const uint8_t* FrameARGB(int* width, int* height, int* bytesPerRow) = 0;
    // Hands what the media layer noticed since the last call (ready, failed,
    // at the end) to the player, on the calling thread. A decoder that
    // reports as it goes needs none.
    virtual void DispatchReports() {}
};

// Installs the decoder later opens use (null: the platform's own again). The
// player keeps no item across a change.
void VideoPlayback_SetDecoder(std::unique_ptr<VideoDecoder> decoder);
// The decoder of a machine without a media library: it takes every item, and
// none ever becomes ready.
std::unique_ptr<VideoDecoder> VideoPlayback_NoMediaDecoder();

// Once per frame on the main thread: the open item's reports reach the player
// (and the events they raise join the frame's asynchronous events).
void VideoPlayback_DispatchReports();

// What the decoder reports: the item's status changed (ready or failed), and
// the item played to its end.
void VideoPlayback_ItemStatusChanged();
void VideoPlayback_ItemReachedEnd();

// The flat interface of the video built-ins.
void ZVVideoOpen(const char* path);
void ZVVideoClose();
// 1 when a frame was written into `destination` (width x height x 4 bytes of
// the current video size, RGBA, rows packed, top row first), else 0.
int ZVVideoDraw(uint8_t* destination, int width, int height);
double ZVVideoW();
double ZVVideoH();
double ZVVideoReady();
void ZVVideoPause();
void ZVVideoResume();
void ZVVideoEnableLoop(double enable);
bool ZVVideoIsLooping();
void ZVVideoSeekTo(double milliseconds);
double ZVVideoGetDuration();
double ZVVideoGetPosition();
double ZVVideoGetStatus();
double ZVVideoGetFormat();
void ZVVideoSetVolume(double volume);
double ZVVideoGetVolume();

// Converts `rows` rows of ARGB pixels (`sourceStride` bytes apart) into packed
// RGBA rows of `width` pixels.
void VideoPlayback_ARGBToRGBA(const uint8_t* source, int sourceStride, int width, int rows, uint8_t* destination);

// Back to the start-up state: no player, volume 1, looping off (tests).
void VideoPlayback_Reset();
