// The clips the video tests play, made at test time with GStreamer: two
// seconds of SMPTE colour bars (Theora) with silent sound (Vorbis) in Ogg,
// and where in a frame each bar lies.
#pragma once

#include <cstdint>
#include <string>

namespace testclip {

constexpr int kWidth = 160, kHeight = 96;
constexpr int kFrames = 60, kFramesPerSecond = 30;
constexpr double kDurationMs = 1000.0 * kFrames / kFramesPerSecond;

// A point of the bars and its colour: the top two thirds hold seven bars
// (white, yellow, cyan, green, magenta, red, blue), the band below them the
// reversed bars with black between; a frame upside down or with its channels
// swapped fails some of them.
struct BarPoint {
    int x, y;
    uint8_t r, g, b;
};
constexpr BarPoint kBarPoints[] = {
    {11, 5, 255, 255, 255},    // white
    {34, 5, 255, 255, 0},      // yellow
    {57, 40, 0, 255, 255},     // cyan
    {125, 40, 255, 0, 0},      // red
    {148, 5, 0, 0, 255},       // blue
    {11, 68, 0, 0, 255},       // the band: blue under white
    {34, 68, 0, 0, 0},         //           black under yellow
    {148, 68, 255, 255, 255},  //           white under blue
};
// The encoder's loss: each channel is within this of the bars' value.
constexpr int kTolerance = 24;

// Writes the clip at `path`; "" when it was written, else why not.
std::string MakeBars(const std::string& path);

// A new empty folder in the temporary folder.
std::string MakeFolder();

}  // namespace testclip
