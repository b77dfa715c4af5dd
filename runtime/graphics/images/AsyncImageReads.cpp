// The asynchronous readers queue one job each; the worker decodes with the
// synchronous reader and hands the result to the callback.
#include "runtime/graphics/images/AsyncImageReads.h"

#include "runtime/core/memory/JobManager.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/graphics/images/GifReader.h"
#include "runtime/graphics/images/ImageLimits.h"
#include "runtime/graphics/images/JpegReader.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/images/QoifReader.h"

namespace {

// A false return means the callback will never run for this request. After a true return the job
// belongs to the worker, which deletes it once the callback has returned.
bool Queue(JobFunction work, const void* data, int length, ImageDecodeCallback callback, int64_t user, int32_t token,
           bool scaleAllowed) {
    if (!callback || length <= 0 || !data || !g_pJobMan) return false;
    auto* job = new ImageDecodeJob{data, length, scaleAllowed, callback, user};
    // The job's address travels as the integer argument that JobOf turns back into a pointer, so
    // the job has to live on the heap and outlast this call.
    const int64_t id = g_pJobMan->AddNewJob(work, nullptr, reinterpret_cast<int64_t>(job), token, nullptr, 0, false);
    // An id of -1 means no worker will ever see the job, so it is deleted here.
    if (id == -1) {
        delete job;
        return false;
    }
    return true;
}

ImageDecodeJob* JobOf(int64_t argument) { return reinterpret_cast<ImageDecodeJob*>(argument); }

// The shared body of the JPEG, GIF and QOIF workers. It never looks at scaleAllowed, so for those
// formats the flag is carried in the job without effect.
template <typename Reader>
void RunSimple(int64_t argument, Reader read) {
    ImageDecodeJob* job = JobOf(argument);
    int width = -1, height = -1;
    uint8_t* pixels = read(job, &width, &height);
    // A reader may have filled in the sizes before it failed; resetting them keeps the rule that
    // null pixels come with -1 sizes.
    if (!pixels) width = height = -1;
    // The job is still needed for its user value here, so it is deleted only afterwards.
    job->callback(pixels, width, height, job->user);
    delete job;
}

}  // namespace

// Unlike the readers behind RunSimple, ReadPNG decodes into a block given to it, so the header is
// read first to learn how much to allocate.
void ReadPNGFileAsyncThreadFunc(int64_t argument) {
    ImageDecodeJob* job = JobOf(argument);
    int width = -1, height = -1;
    uint8_t* block = nullptr;
    // The size is checked before it is used for an allocation; a bad header, a refused size and a
    // failed allocation all leave block null.
    if (ReadPNGFileHeader(job->data, job->length, &width, &height, false) && ImageSizeAcceptable(width, height))
        block = static_cast<uint8_t*>(MemoryManager::_Alloc(ImageBytes(width, height), __FILE__, __LINE__, true));
    if (block) {
        zvPNGFile file;
        file.data = static_cast<const uint8_t*>(job->data);
        file.length = job->length;
        file.pixels = block;
        if (ReadPNG(&file)) {
            width = file.width;
            height = file.height;
            // Scaling works within the same block and updates only the sizes, so the callback gets
            // the scaled width and height with the original pointer.
            if (job->scaleAllowed) ApplyTextureScale(block, &width, &height);
        } else {
            MemoryManager::Free(block);
            block = nullptr;
        }
        // The pixels must survive this call, because block is handed to the callback below.
        FreePNG(&file, false);
    }
    if (!block) width = height = -1;
    job->callback(block, width, height, job->user);
    delete job;
}

void ReadJPEGFileAsyncThreadFunc(int64_t argument) {
    RunSimple(argument,
              [](ImageDecodeJob* job, int* w, int* h) { return ReadJPEGFile(job->data, job->length, w, h, false); });
}

void ReadGIFFileAsyncThreadFunc(int64_t argument) {
    RunSimple(argument, [](ImageDecodeJob* job, int* w, int* h) {
        return ReadGIFFile(job->data, job->length, w, h, false, true);
    });
}

void ReadQOIFileAsyncThreadFunc(int64_t argument) {
    RunSimple(argument,
              [](ImageDecodeJob* job, int* w, int* h) { return ReadQOIFFile(job->data, job->length, w, h, false); });
}

bool ReadPNGFileAsync(const void* data, int length, ImageDecodeCallback callback, int64_t user, int32_t token,
                      bool scaleAllowed) {
    return Queue(ReadPNGFileAsyncThreadFunc, data, length, callback, user, token, scaleAllowed);
}

bool ReadJPEGFileAsync(const void* data, int length, ImageDecodeCallback callback, int64_t user, int32_t token,
                       bool scaleAllowed) {
    return Queue(ReadJPEGFileAsyncThreadFunc, data, length, callback, user, token, scaleAllowed);
}

bool ReadGIFFileAsync(const void* data, int length, ImageDecodeCallback callback, int64_t user, int32_t token,
                      bool scaleAllowed) {
    return Queue(ReadGIFFileAsyncThreadFunc, data, length, callback, user, token, scaleAllowed);
}

bool ReadQOIFFileAsync(const void* data, int length, ImageDecodeCallback callback, int64_t user, int32_t token,
                       bool scaleAllowed) {
    return Queue(ReadQOIFileAsyncThreadFunc, data, length, callback, user, token, scaleAllowed);
}
