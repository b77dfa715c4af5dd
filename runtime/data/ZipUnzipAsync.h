// Unzipping on jobs: the archive is read into a byte buffer by an
// asynchronous load, a worker job decompresses it into one buffer per entry,
// and the files are written by asynchronous saves on the main thread. No
// worker thread opens a file. The operation ends with exactly one Save-Load
// event ("id", "status" 0 or -1).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

// The Save-Load event of the zip operations: a map with exactly "id" and
// "status". Safe on any thread.
void ZipAsync_PostSaveLoad(int id, int status);

struct UnzipAsyncItem {
    std::string fullPath;
    int buffer = -1;  // -1 when no buffer could be made for it
    uint32_t externalAttributes = 0;
};

class UnzipAsyncPayload {
public:
    int id = -1;
    std::string archivePath;  // the name as given, read through the save area, else the bundle
    std::string shownPath;    // the resolved archive path, for messages
    std::string destination;  // resolved save-area folder
    int archiveBuffer = -1;
    IBuffer* heldArchive = nullptr;  // the worker's hold on the archive buffer
    std::atomic<int> pendingSaves{0};
    int itemCount = 0;
    int status = 0;
    void* group = nullptr;
    std::vector<UnzipAsyncItem> items;
    // Console lines of the worker, printed on the main thread.
    std::string workerLog;
};

// Starts the extraction of `archiveName` (read from the save area when it is
// there, else from the bundle) into the resolved save-area folder
// `destination`. The operation's id, or -1 (with the error raised inside a
// buffer group).
int Command_Unzip_Async(const char* archiveName, const char* destination);
