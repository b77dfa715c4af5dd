// Decoding on job-manager workers: the pixels (a memory-manager block the
// callback owns) or null with -1 sizes reach the callback on the worker thread.
#pragma once

#include <cstdint>

using ImageDecodeCallback = void (*)(void* pixels, int width, int height, int64_t user);

// What a worker is handed; the encoded bytes must stay valid until the callback has run.
struct ImageDecodeJob {
    const void* data = nullptr;
    int32_t length = 0;
    bool scaleAllowed = false;  // the PNG worker halves by the texture scale
    ImageDecodeCallback callback = nullptr;
    int64_t user = 0;
};

// True when the job was queued (false without data, length or callback, or
// when the job manager gave no job).
bool ReadPNGFileAsync(const void* data, int length, ImageDecodeCallback callback, int64_t user, int32_t token,
                      bool scaleAllowed);
bool ReadJPEGFileAsync(const void* data, int length, ImageDecodeCallback callback, int64_t user, int32_t token,
                       bool scaleAllowed);
bool ReadGIFFileAsync(const void* data, int length, ImageDecodeCallback callback, int64_t user, int32_t token,
                      bool scaleAllowed);
bool ReadQOIFFileAsync(const void* data, int length, ImageDecodeCallback callback, int64_t user, int32_t token,
                       bool scaleAllowed);

// The workers, each given the job's address.
void ReadPNGFileAsyncThreadFunc(int64_t job);
void ReadJPEGFileAsyncThreadFunc(int64_t job);
void ReadGIFFileAsyncThreadFunc(int64_t job);
void ReadQOIFileAsyncThreadFunc(int64_t job);
