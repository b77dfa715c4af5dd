/*
 * Reads sound, group and audio data records by their offsets and passes them to the ZVAL engine.
 * The chunk loaders put a bounded view over the file and check a whole list before the first
 * engine call, so a damaged list leaves nothing half registered. A group file takes a longer path:
 * Audio_GroupLoad reads it into a request on g_requests, and Audio_ProcessGroupRequests takes the
 * request off the list, parses the image and passes it to the engine. The list has no lock. The
 * remaining functions are thin queries and commands on the engine's ids.
 */
#include "runtime/audio/AudioAssets.h"

#include <cstring>
#include <memory>
#include <string>

#include "runtime/audio/AudioInterface.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/DataFileView.h"
#include "runtime/data/LoadSave.h"

namespace {

// The name queries answer with this instead of null, so their callers can print the result
// directly.
constexpr const char* kUndefinedName = "<undefined>";
constexpr int kPathSize = 1024;

// Sound record layout.
constexpr uint32_t kSoundRecordBytes = 40;
// Byte offsets from the start of the record. The words at 8, 16 and 24 are not read here; the last
// field ends at 36 + 4 = 40, the record's size.
constexpr uint32_t kSoundName = 0;
constexpr uint32_t kSoundKind = 4;
constexpr uint32_t kSoundFile = 12;
constexpr uint32_t kSoundGain = 20;
constexpr uint32_t kSoundGroup = 28;
constexpr uint32_t kSoundDataIndex = 32;
constexpr uint32_t kSoundDuration = 36;
// Group record layout: the name's offset, then the file name's.
constexpr uint32_t kGroupRecordBytes = 8;
// Group file layout.
constexpr uint32_t kGroupFileTag = 8;
// A zero here makes the file be refused, though the value is not compared with the real length.
constexpr uint32_t kGroupFileSize = 12;
constexpr uint32_t kGroupFileList = 16;
constexpr uint32_t kAudoTag = 0x4F445541;  // "AUDO" read as a little-endian word

// Stand in for list slots whose record offset is 0.
constexpr const char* kUnusedName = "unused";
constexpr const char* kUnusedGroupFile = "unused.dat";

// Only requests in the read state are processed, and Audio_GroupLoad links a request into the list
// only once it has that state.
enum RequestState : int32_t { kRequestCreated = 0, kRequestFileRead = 2 };

// One group being loaded: its file image waits here until it is handed on.
struct GroupRequest {
    GroupRequest* next = nullptr;
    std::string fileName;
    RequestState state = kRequestCreated;
    // Owned by hand: the struct has no destructor, so deleting a request leaves the image
    // allocated. Whoever drops the request must free the image or pass it to the engine first.
    uint8_t* image = nullptr;
    uint32_t size = 0;
    int32_t group = -1;
};

GroupRequest* g_requests = nullptr;  // newest first

// The view of the whole file a chunk lies in: the loaded data file when the
// chunk is inside it, else nothing beyond the chunk's end.
DataFileView FileOf(uint8_t* data, uint32_t length, uint8_t* base) {
    // The records point at names and data outside their own chunk, so the view has to span the
    // whole file where that is known. Otherwise a chunk of 50 bytes at base + 100 gives a view of
    // 150 bytes.
    const bool inFile =
        base == g_pWADBaseAddress && g_pWADEndAddress != nullptr && data >= base && data + length <= g_pWADEndAddress;
    const size_t size = inFile ? size_t(g_pWADEndAddress - base) : size_t(data + length - base);
    return DataFileView(base, size);
}

float F32(const DataFileView& f, uint64_t offset, const char* what) {
    const uint32_t bits = f.U32(offset, what);
    float value;
    // Copies the bits instead of casting the pointer, which the aliasing rules forbid.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An audio data entry: its u32 length and that many bytes inside the file.
const uint8_t* Entry(const DataFileView& f, uint32_t offset) {
    // Offset 0 means that the slot has no audio data; the null goes on to the engine as it is.
    if (offset == 0) return nullptr;
    const uint32_t length = f.U32(offset, "audio data length");
    // Added in 64 bits: an offset of 0xFFFFFFFE plus 4 would wrap to 2 in 32 bits and pass the
    // check.
    f.Require(uint64_t(offset) + 4, length, "audio data");
    // Points at the length word, not at the first byte of audio behind it.
    return f.base() + offset;
}

// The entries of a list (a count and offsets): all checked before any is handed on.
void LoadEntries(const DataFileView& f, const ChunkView& list, int32_t group) {
    // Word 0 of the list is the count, so the offset of entry i is word 1 + i.
    const uint32_t count = list.Count(0, "audio data list");
    std::vector<const uint8_t*> entries(count);
    for (uint32_t i = 0; i < count; ++i) entries[i] = Entry(f, list.Word(1 + i, "audio data offset"));
    // Empty slots are passed on too, with their own index, so an entry's index is always its place
    // in the list.
    for (uint32_t i = 0; i < count; ++i) CheckZVAL(ZVAL_WADLoadAssetAudioData(group, int32_t(i), entries[i]));
}

void Unlink(GroupRequest* request) {
    // Walks the links rather than the nodes, so the head needs no case of its own. A request that
    // is not in the list changes nothing, and the removed one keeps its own `next`.
    for (GroupRequest** link = &g_requests; *link != nullptr; link = &(*link)->next) {
        if (*link == request) {
            *link = request->next;
            return;
        }
    }
}

// Hands a read group file to the engine, or refuses it; the request is done either way.
void ProcessRequest(GroupRequest* request) {
    const DataFileView f(request->image, request->size);
    // The size test comes first: it guarantees 16 bytes, which cover the reads at 8 and 12.
    const bool tagged =
        request->size >= kGroupFileList && f.U32(kGroupFileTag) == kAudoTag && f.U32(kGroupFileSize) != 0;
    if (tagged) {
        try {
            const ChunkView list(f, kGroupFileList, uint32_t(request->size - kGroupFileList));
            // The entries go to the engine before the group itself. They point into the image,
            // which is why the image is kept on success.
            LoadEntries(f, list, request->group);
        } catch (const DataFileError& error) {
            dbg_csol.Output("Format error loading %s: %s\n", request->fileName.c_str(), error.what());
            // A damaged file ends here with a message and no exception, so the requests after it
            // are still processed.
            MemoryManager::Free(request->image);
            return;
        } catch (...) {
            // An engine error raised as a script error: the group stays unloaded.
            MemoryManager::Free(request->image);
            throw;
        }
        // The image belongs to the engine from here; it comes back through the unload queue.
        const zval_result_t code = ZVAL_GroupLoad(request->group, reinterpret_cast<char*>(request->image));
        // Freed before CheckZVAL, which can raise the error as an exception and would then skip
        // the free.
        if (code != ZVAL_RESULT_OK) MemoryManager::Free(request->image);
        CheckZVAL(code);
        return;
    }
    // Each word is read only if the file reaches that far; otherwise 0 is printed. A file of 14
    // bytes shows its id but size 0.
    const uint32_t id = request->size >= kGroupFileTag + 4 ? f.U32(kGroupFileTag) : 0;
    const uint32_t size = request->size >= kGroupFileSize + 4 ? f.U32(kGroupFileSize) : 0;
    dbg_csol.Output("Format error loading %s, id=%08x, size=%08x\n", request->fileName.c_str(), id, size);
    MemoryManager::Free(request->image);
}

// Completes the sentence "Group '...' is ...". The unloaded state has no text because the caller
// asks only about the other states.
const char* StateName(zval_agrp_state_t state) {
    switch (state) {
        case ZVAL_AGRP_LOADING:
            return "currently loading";
        case ZVAL_AGRP_LOADED:
            return "already loaded";
        case ZVAL_AGRP_UNLOADING:
            return "currently unloading";
        default:
            return "in an unknown state";
    }
}

}  // namespace

bool Audio_WADLoadAssets(uint8_t* data, uint32_t length, uint8_t* base) {
    if (g_fNoAudio) return false;
    const DataFileView f = FileOf(data, length, base);
    // The view works with offsets from the start of the file, so the chunk's pointer is turned
    // into one.
    const ChunkView chunk(f, uint32_t(data - base), length);
    const uint32_t count = chunk.Count(0, "sound list");
    // Every record is read and checked before the engine gets the first one.
    struct Described {
        ZVAL_Asset asset;
        // Holds the characters that asset.path points at for a streamed sound.
        std::string path;
    };
    std::vector<Described> assets(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = chunk.Word(1 + i, "sound offset");
        Described& d = assets[i];
        // An empty slot still becomes an asset, so the sounds after it keep their place: three
        // slots with the middle one empty make three ZVAL_AudioCreate calls.
        if (record == 0) {
            d.asset = {kUnusedName, nullptr, kAssetKindPlaceholder, 1.0f, -1, -1, -1.0f};
            continue;
        }
        f.Require(record, kSoundRecordBytes, "sound record");
        d.asset.name = f.Text(f.U32(record + kSoundName), "sound name");
        d.asset.kind = f.I32(record + kSoundKind);
        d.asset.gain = F32(f, record + kSoundGain, "sound gain");
        d.asset.groupId = f.I32(record + kSoundGroup);
        d.asset.dataIndex = f.I32(record + kSoundDataIndex);
        d.asset.duration = F32(f, record + kSoundDuration, "sound duration");
        d.asset.path = nullptr;
        // Only streamed sounds get a path. One without a file name gets an empty path, not null,
        // because the array starts zeroed.
        if (d.asset.kind == kAssetKindStreamed) {
            const char* file = f.Text(f.U32(record + kSoundFile), "sound file name");
            char path[kPathSize] = {};
            if (file != nullptr) LoadSave::_GetBundleFileName(path, kPathSize, file);
            d.path = path;
        }
    }
    for (Described& d : assets) {
        // Set only now, when all paths are complete. The pointer is valid until `assets` goes away
        // at the end of this function.
        if (d.asset.kind == kAssetKindStreamed) d.asset.path = d.path.c_str();
        uint32_t id = uint32_t(-1);
        CheckZVAL(ZVAL_AudioCreate(&d.asset, &id));
    }
    return true;
}

bool Audio_WADLoadGroups(uint8_t* data, uint32_t length, uint8_t* base) {
    if (g_fNoAudio) return false;
    const DataFileView f = FileOf(data, length, base);
    const ChunkView chunk(f, uint32_t(data - base), length);
    const uint32_t count = chunk.Count(0, "audio group list");
    // Each slot starts as an unused group, so a record offset of 0 can simply be skipped below and
    // the group's place is kept.
    std::vector<std::pair<const char*, const char*>> groups(count, {kUnusedName, kUnusedGroupFile});
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = chunk.Word(1 + i, "audio group offset");
        if (record == 0) continue;
        f.Require(record, kGroupRecordBytes, "audio group record");
        groups[i] = {f.Text(f.U32(record), "audio group name"), f.Text(f.U32(record + 4), "audio group file name")};
    }
    for (const auto& [name, file] : groups) {
        int32_t id = -1;
        // Created in list order, empty slots included.
        CheckZVAL(ZVAL_GroupCreate(name, file, &id));
    }
    return true;
}

bool Audio_WADLoadAudioData(uint8_t* data, uint32_t length, uint8_t* base) {
    if (g_fNoAudio) return false;
    const DataFileView f = FileOf(data, length, base);
    // Passes the size of the whole view, not the chunk's length, because the entry offsets count
    // from the start of the file.
    return Audio_WADLoadAudioDataForGroup(data, length, base, f.size(), 0);
}

bool Audio_WADLoadAudioDataForGroup(const uint8_t* list, uint32_t listLength, const uint8_t* base, uint64_t size,
                                    int32_t group) {
    if (g_fNoAudio) return false;
    // The view takes a pointer to writable bytes; nothing here writes through it.
    uint8_t* start = const_cast<uint8_t*>(base);
    const DataFileView f(start, size_t(size));
    // `list` must lie at or after `base` and within 4 GB of it, as the distance is cut to 32 bits.
    const ChunkView chunk(f, uint32_t(list - base), listLength);
    LoadEntries(f, chunk, group);
    return true;
}

bool Audio_SoundExists(int32_t id) { return Audio_Ask<bool>("Audio_SoundExists", false, ZVAL_AudioExists, id); }

int32_t Audio_Find(const char* name) {
    uint32_t id = uint32_t(-1);
    // The result code is dropped on purpose for a quiet lookup: the id stays -1 unless the engine
    // fills it in.
    if (Audio_CanCall("Audio_Find")) ZVAL_AudioGetIdFromName(name, &id);
    return int32_t(id);
}

int32_t Audio_SoundGetIdFromName(const char* name) {
    return int32_t(Audio_Ask<uint32_t>("Audio_SoundGetIdFromName", uint32_t(-1), ZVAL_AudioGetIdFromName, name));
}

void Audio_SoundList(std::vector<int32_t>& ids) {
    if (!Audio_CanCall("Audio_SoundList")) return;
    int32_t count = 0;
    if (CheckZVAL(ZVAL_AudioGetCount(&count)) != ZVAL_RESULT_OK || count <= 0) return;
    // The vector grows but never shrinks. With 10 elements and 3 sounds it keeps 10, and the
    // elements past the third are not sounds of this answer.
    if (ids.size() < size_t(count)) ids.resize(size_t(count), 0);
    CheckZVAL(ZVAL_AudioGetIds(ids.data()));
}

const char* Audio_SoundGetName(int32_t id) {
    const char* name = nullptr;
    if (Audio_CanCall("Audio_SoundGetName")) CheckZVAL(ZVAL_AudioGetName(id, &name));
    // Covers both a call that was not allowed and an engine that left the name null.
    return name != nullptr ? name : kUndefinedName;
}

int32_t Audio_SoundGetType(int32_t id) {
    return int32_t(Audio_Ask<uint32_t>("Audio_SoundGetType", uint32_t(-1), ZVAL_AudioGetType, id));
}

float Audio_SoundGetDuration(int32_t id) {
    return Audio_Ask<float>("Audio_SoundGetDuration", -1.0f, ZVAL_AudioGetDuration, id);
}

int32_t Audio_SoundGetGroupId(int32_t id) {
    return int32_t(Audio_Ask<uint32_t>("Audio_SoundGetGroupId", uint32_t(-1), ZVAL_AudioGetGroupId, id));
}

bool Audio_GroupLoad(int32_t group) {
    if (!Audio_CanCall("Audio_GroupLoad")) return false;
    int32_t count = 0;
    CheckZVAL(ZVAL_GroupGetCount(&count));
    // Group 0 is loaded with the data file; an id past the last group is
    // refused quietly, a negative one by the engine (which reports it).
    if (group == 0 || group >= count) return false;
    zval_agrp_state_t state = ZVAL_AGRP_UNLOADED;
    if (CheckZVAL(ZVAL_GroupGetLoadState(group, &state)) != ZVAL_RESULT_OK) return false;
    // Stops a second load of a group that is already loading, loaded or on its way out.
    if (state != ZVAL_AGRP_UNLOADED) {
        const char* name = nullptr;
        if (CheckZVAL(ZVAL_GroupGetName(group, &name)) != ZVAL_RESULT_OK || name == nullptr) name = "";
        dbg_csol.Output("audio_group_load() -> Group '%s' is %s\n", name, StateName(state));
        return false;
    }
    auto* request = new GroupRequest;
    request->group = group;
    const char* file = nullptr;
    CheckZVAL(ZVAL_GroupGetPath(group, &file));
    // A std::string must not be built from a null pointer, so a missing path becomes an empty
    // name.
    request->fileName = file != nullptr ? file : "";
    request->image = LoadSave::ReadBundleFile(request->fileName, &request->size);
    if (request->image == nullptr) {
        dbg_csol.Output("Failed to load %s\n", request->fileName.c_str());
        // The request is not in the list yet and has no image, so deleting it is all the cleaning
        // up there is.
        delete request;
        return false;
    }
    request->state = kRequestFileRead;
    request->next = g_requests;
    g_requests = request;
    Audio_ProcessGroupRequests();
    // True says that the file was read and passed on, not that the group is loaded, nor that the
    // file was accepted. Audio_GroupIsLoaded tells that later.
    return true;
}

void Audio_ProcessGroupRequests() {
    GroupRequest* request = g_requests;
    while (request != nullptr) {
        // Read first, because the request is deleted at the end of this round.
        GroupRequest* next = request->next;
        if (request->state == kRequestFileRead) {
            Unlink(request);
            // Taken out first: a raised engine error must not leave it to be handed on twice.
            std::unique_ptr<GroupRequest> done(request);
            // If this throws, `done` still deletes the request, and the requests not reached yet
            // stay in the list for the next call.
            ProcessRequest(request);
        }
        request = next;
    }
}

// Must match the allocator of the image, which ProcessRequest also frees through MemoryManager.
void Audio_FreeGroupImage(void* image) { MemoryManager::Free(image); }

void Audio_ForgetGroupRequests() {
    while (g_requests != nullptr) {
        GroupRequest* request = g_requests;
        g_requests = request->next;
        // Freed separately, since deleting the request does not do it.
        MemoryManager::Free(request->image);
        delete request;
    }
}

bool Audio_GroupUnload(int32_t group) {
    if (!Audio_CanCall("Audio_GroupUnload")) return false;
    return CheckZVAL(ZVAL_GroupUnload(group)) == ZVAL_RESULT_OK;
}

bool Audio_GroupIsLoaded(int32_t group) {
    zval_agrp_state_t state = ZVAL_AGRP_UNLOADED;
    if (Audio_CanCall("Audio_GroupIsLoaded")) CheckZVAL(ZVAL_GroupGetLoadState(group, &state));
    // A group still loading counts as not loaded, and so does a failed query, which leaves the
    // state at its starting value.
    return state == ZVAL_AGRP_LOADED;
}

double Audio_GroupGetLoadProgress(int32_t group) {
    return Audio_Ask<double>("Audio_GroupGetLoadProgress", 0.0, ZVAL_GroupGetLoadProgress, group);
}

const char* Audio_GroupGetName(int32_t group) {
    const char* name = nullptr;
    if (Audio_CanCall("Audio_GroupGetName")) CheckZVAL(ZVAL_GroupGetName(group, &name));
    return name != nullptr ? name : kUndefinedName;
}

void Audio_GroupStopAll(int32_t group) { Audio_Call("Audio_GroupStopAll", ZVAL_GroupStopAll, group); }

float Audio_GroupGetGain(int32_t group) {
    return Audio_Ask<float>("Audio_GroupGetGain", 0.0f, ZVAL_GroupGetGain, group);
}

void Audio_GroupSetGain(int32_t group, float gain, int32_t milliseconds) {
    // The engine takes the time before the gain, the reverse of this function's own order.
    Audio_Call("Audio_GroupSetGain", ZVAL_GroupSetGain, group, milliseconds, gain);
}

std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group) {
    std::vector<int32_t> ids;
    if (!Audio_CanCall("Audio_GroupGetAssetIds")) return ids;
    int32_t count = 0;
    // The count sizes the vector before the ids are written into it. No sound, an error and an
    // empty group all give an empty vector.
    if (CheckZVAL(ZVAL_GroupGetNumAssets(group, &count)) != ZVAL_RESULT_OK || count <= 0) return ids;
    ids.resize(size_t(count));
    CheckZVAL(ZVAL_GroupGetAssetIds(group, ids.data()));
    return ids;
}
