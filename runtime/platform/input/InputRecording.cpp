#include "runtime/platform/input/InputRecording.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Random.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/input/InputState.h"

namespace {

// ---- The command-line frame file.

std::string g_recordFileName;
bool g_wantRecord = false;
bool g_wantPlayback = false;
std::FILE* g_hIOFile = nullptr;
bool g_fileIsPlayback = false;

// The frame's fields in file order, each with its size in bytes.
struct FramePart {
    void* data;
    size_t size;
};

std::vector<FramePart> FrameParts() {
    return {
        {&_IO_LastChar, 4},
        {_IO_InputString, sizeof _IO_InputString},
        {&_IO_LastKey, 4},
        {&_IO_CurrentKey, 4},
        {_IO_KeyDown, sizeof _IO_KeyDown},
        {_IO_KeyReleased, sizeof _IO_KeyReleased},
        {_IO_KeyPressed, sizeof _IO_KeyPressed},
        {_IO_LastButton, sizeof _IO_LastButton},
        {_IO_CurrentButton, sizeof _IO_CurrentButton},
        {_IO_ButtonDown, sizeof _IO_ButtonDown},
        {_IO_ButtonReleased, sizeof _IO_ButtonReleased},
        {_IO_ButtonPressed, sizeof _IO_ButtonPressed},
        {_IO_WheelUp, sizeof _IO_WheelUp},
        {_IO_WheelDown, sizeof _IO_WheelDown},
        {&g_MouseX, 4},
        {&g_MouseY, 4},
    };
}

// ---- The input sink.

constexpr int kSystemEvent = 75;
constexpr int kRecordBufferSize = 1024;
constexpr int kEndMargin = 16;
constexpr int kStringCapacity = IO_STRING_SLOTS - 1;
// A decompressed playback larger than this is refused (the buffer sizes are int).
constexpr size_t kLargestPlayback = size_t(1) << 30;

IBuffer* Record(const cInputSink& sink) { return sink.m_recordBuffer >= 0 ? GetIBuffer(sink.m_recordBuffer) : nullptr; }

IBuffer* Playback(const cInputSink& sink) {
    return sink.m_playbackBuffer >= 0 ? GetIBuffer(sink.m_playbackBuffer) : nullptr;
}

void Put(IBuffer* b, int32_t v) { b->Write(&v, 4, 1); }
void PutU(IBuffer* b, uint32_t v) { b->Write(&v, 4, 1); }

int32_t Get(IBuffer* b) {
    int32_t v = 0;
    b->Read(&v, 4, 1);
    return v;
}

uint32_t GetU(IBuffer* b) {
    uint32_t v = 0;
    b->Read(&v, 4, 1);
    return v;
}

// Reused between frames: recording allocates nothing once warm.
std::vector<uint32_t>& FrameWords() {
    static std::vector<uint32_t> words;
    return words;
}

int Devices(int32_t flags) {
    if (flags & INPUT_SINK_ALL_MICE) return IO_DEVICE_COUNT;
    return (flags & INPUT_SINK_MOUSE) ? 1 : 0;
}

void PostPlaybackStopped() {
    const DsMapInit entries[] = {{"event_type", "debug_input_playback_stopped", 0}};
    int map = -1;
    {
        DS_AutoMutex lock;
        map = CreateDsMap(1, entries);
    }
    CreateAsynEventWithDSMap(map, kSystemEvent);
}

// The whole zlib stream inflated, or false when it is damaged or too large.
bool Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    out.clear();
    int status = Z_OK;
    while (status == Z_OK) {
        if (out.size() >= kLargestPlayback) break;
        const size_t at = out.size();
        out.resize(at + 65536);
        z.next_out = out.data() + at;
        z.avail_out = 65536;
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(at + (65536 - z.avail_out));
    }
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

}  // namespace

namespace {
cInputSink g_InputSink;
}  // namespace
cInputSink* g_pInputSink = &g_InputSink;

// ---- The command-line frame file.

void IO_SetRecordRequest(const char* fileName, bool record, bool playback) {
    g_recordFileName = fileName ? fileName : "";
    g_wantRecord = record;
    g_wantPlayback = playback;
}

void IO_OpenRecordFile() {
    IO_CloseRecordFile();
    if (g_recordFileName.empty() || (!g_wantRecord && !g_wantPlayback)) return;
    g_fileIsPlayback = g_wantPlayback;
    if (g_fileIsPlayback) g_wantRecord = false;
    g_hIOFile = std::fopen(g_recordFileName.c_str(), g_fileIsPlayback ? "rb" : "w+b");
    if (!g_hIOFile) {
        dbg_csol.Output("Unable to open input %s file %s\n", g_fileIsPlayback ? "playback" : "record",
                        g_recordFileName.c_str());
        return;
    }
    std::setvbuf(g_hIOFile, nullptr, _IONBF, 0);
}

void IO_CloseRecordFile() {
    if (g_hIOFile) std::fclose(g_hIOFile);
    g_hIOFile = nullptr;
}

bool IO_RecordFileIsPlayback() { return g_hIOFile && g_fileIsPlayback; }
bool IO_RecordFileIsRecording() { return g_hIOFile && !g_fileIsPlayback; }

void IO_Record() {
    if (!IO_RecordFileIsRecording()) return;
    for (const FramePart& p : FrameParts()) std::fwrite(p.data, 1, p.size, g_hIOFile);
    std::fflush(g_hIOFile);
}

void IO_Playback_Update() {
    if (!IO_RecordFileIsPlayback()) return;
    // A frame cut short by the end of the file is not applied in part.
    uint8_t frame[IO_RECORD_FRAME_BYTES];
    if (std::fread(frame, 1, sizeof frame, g_hIOFile) != sizeof frame) return;
    const uint8_t* at = frame;
    for (const FramePart& p : FrameParts()) {
        std::memcpy(p.data, at, p.size);
        at += p.size;
    }
    // The text read back is always terminated.
    _IO_InputString[IO_STRING_SLOTS - 1] = 0;
}

// ---- The input sink.

void cInputSink::StartRecording(int32_t flags) {
    if (m_playing) {
        dbg_csol.Output("Input already playing back, can't record\n");
        return;
    }
    if (m_recording) {
        dbg_csol.Output("Input already recording, can't record\n");
        return;
    }
    if (m_recordBuffer >= 0) {
        dbg_csol.Output("Record buffer already set, can't record\n");
        return;
    }
    m_recordBuffer = CreateBuffer(kRecordBufferSize, eBuffer_Format_Grow, 1);
    IBuffer* b = Record(*this);
    if (!b) {
        m_recordBuffer = -1;
        return;
    }
    m_recording = 1;
    m_flags = flags;
    m_frameCount = 0;
    m_frameCounter = 0;
    RndState rnd;
    GetRndState(&rnd);
    Put(b, INPUT_SINK_VERSION);
    PutU(b, rnd.seed);
    PutU(b, uint32_t(rnd.index));
    for (uint32_t word : rnd.state) PutU(b, word);
    Put(b, m_reserved);
    m_frameCountPosition = b->Position();
    Put(b, m_frameCount);
    Put(b, m_flags);
    b->Write(m_pName);
    m_textMark = g_IO_String_Curr;
}

void cInputSink::RecordFrame() {
    if (!m_recording) {
        dbg_csol.Output("Not recording, can't record frame\n");
        return;
    }
    IBuffer* b = Record(*this);
    if (!b) {
        dbg_csol.Output("Unable to find RecordBuffer, can't record frame\n");
        return;
    }
    ++m_frameCount;
    ++m_frameCounter;
    // The frame is gathered first and appended in one write.
    std::vector<uint32_t>& frame = FrameWords();
    frame.clear();
    for (int d = 0; d < Devices(m_flags); ++d) {
        frame.push_back(g_MousePosX[d]);
        frame.push_back(g_MousePosY[d]);
        frame.push_back(_IO_LastButton[d]);
        frame.push_back(_IO_CurrentButton[d]);
        for (int button = 0; button < IO_BUTTON_COUNT; ++button) {
            const int i = d * IO_BUTTON_COUNT + button;
            frame.push_back(_IO_ButtonDown[i]);
            frame.push_back(_IO_ButtonReleased[i]);
            frame.push_back(_IO_ButtonPressed[i]);
        }
        frame.push_back(_IO_WheelUp[d]);
        frame.push_back(_IO_WheelDown[d]);
    }
    if (m_flags & INPUT_SINK_KEYBOARD) {
        frame.push_back(_IO_LastKey);
        frame.push_back(_IO_CurrentKey);
        frame.push_back(_IO_LastChar);
        const int32_t length = std::clamp(g_IO_String_Curr, 0, kStringCapacity);
        const int32_t n = length - m_textMark;
        frame.push_back(n);
        for (int32_t i = length - std::max(n, 0); i < length; ++i) frame.push_back(_IO_InputString[i]);
        for (int key = 0; key < IO_KEY_COUNT; ++key) {
            frame.push_back(_IO_KeyDown[key]);
            frame.push_back(_IO_KeyReleased[key]);
            frame.push_back(_IO_KeyPressed[key]);
        }
        frame.push_back(g_IO_AnyKeyPressed ? 1 : 0);
        frame.push_back(g_IO_AnyKeyReleased ? 1 : 0);
        frame.push_back(g_IO_AnyKeyDown ? 1 : 0);
        m_textMark = length;
    }
    b->Write(frame.data(), 4, int(frame.size()));
}

void cInputSink::StopRecording() { m_recording = 0; }

void cInputSink::SaveRecording(const char* path) {
    m_recording = 0;
    IBuffer* b = Record(*this);
    if (!b) {
        dbg_csol.Output("Unable to find RecordBuffer, can't save recording\n");
        return;
    }
    const int end = b->UsedSize();
    b->Seek(m_frameCountPosition);
    Put(b, m_frameCount);
    b->Seek(end);
    uLongf packedSize = compressBound(uLong(end));
    std::vector<uint8_t> packed(packedSize);
    if (end <= 0 || compress(packed.data(), &packedSize, b->Data(), uLong(end)) != Z_OK || packedSize == 0) {
        dbg_csol.Output("Unable to Compress buffer\n");
        return;
    }
    if (!LoadSave::WriteFile(path ? path : "", packed.data(), packedSize))
        dbg_csol.Output("Unable to save input recording %s\n", path ? path : "");
    FreeIBuffer(m_recordBuffer);
    m_recordBuffer = -1;
}

void cInputSink::LoadPlaybackBuffer(const char* path) {
    const std::string name = path ? path : "";
    uint32_t size = 0;
    uint8_t* data = LoadSave::BundleFileExists(name) ? LoadSave::ReadBundleFile(name, &size) : nullptr;
    if (!data) data = LoadSave::ReadSaveFile(name, &size);
    if (!data) {
        dbg_csol.Output("Unable to load file unable to playback input %s\n", name.c_str());
        return;
    }
    std::vector<uint8_t> plain;
    const bool inflated = Inflate(data, size, plain);
    MemoryManager::Free(data);
    if (!inflated || plain.empty()) {
        dbg_csol.Output("Unable to decompress input playback %s\n", name.c_str());
        return;
    }
    if (m_playbackBuffer >= 0) FreeIBuffer(m_playbackBuffer);
    m_playbackBuffer = CreateBuffer(int(plain.size()), eBuffer_Format_Grow, 1);
    IBuffer* b = Playback(*this);
    if (!b) {
        m_playbackBuffer = -1;
        return;
    }
    b->WriteBytes(plain.data(), int(plain.size()));
    b->Seek(0);
    const int32_t version = Get(b);
    if (version != INPUT_SINK_VERSION) {
        dbg_csol.Output("Version mismatch in input playback %d to %d \n", version, INPUT_SINK_VERSION);
        // Bytes of another layout are not played as ours.
        FreeIBuffer(m_playbackBuffer);
        m_playbackBuffer = -1;
        return;
    }
    RndState rnd;
    rnd.seed = GetU(b);
    rnd.index = int32_t(GetU(b));
    for (uint32_t& word : rnd.state) word = GetU(b);
    SetRndState(&rnd);
    Get(b);  // reserved
    m_frameCount = Get(b);
    m_flags = Get(b);
    MemoryManager::Free(m_pName);
    m_pName = b->ReadString();
    m_playbackSize = int32_t(plain.size());
    m_frameCounter = 0;
    dbg_csol.Output("Found input playback of %d frames \n", m_frameCount);
}

void cInputSink::StartPlayback() {
    if (m_playing) {
        dbg_csol.Output("Input already playing back\n");
        return;
    }
    if (m_recording) {
        dbg_csol.Output("Input already recording, can't playback\n");
        return;
    }
    m_playing = 1;
}

void cInputSink::PlaybackFrame() {
    if (m_recording) {
        dbg_csol.Output("Recording, can't playback frame\n");
        return;
    }
    IBuffer* b = Playback(*this);
    if (!b) {
        dbg_csol.Output("Unable to find PlayBuffer, can't playback frame\n");
        return;
    }
    if (b->Position() >= m_playbackSize - kEndMargin) {
        dbg_csol.Output("Ending playback as we have reached the end of the buffer %d\n", m_playbackSize);
        m_playing = 0;
        PostPlaybackStopped();
        return;
    }
    ++m_frameCounter;
    for (int d = 0; d < Devices(m_flags); ++d) {
        g_MousePosX[d] = Get(b);
        g_MousePosY[d] = Get(b);
        _IO_LastButton[d] = Get(b);
        _IO_CurrentButton[d] = Get(b);
        for (int button = 0; button < IO_BUTTON_COUNT; ++button) {
            const int i = d * IO_BUTTON_COUNT + button;
            _IO_ButtonDown[i] = Get(b) != 0;
            _IO_ButtonReleased[i] = Get(b) != 0;
            _IO_ButtonPressed[i] = Get(b) != 0;
        }
        _IO_WheelUp[d] = Get(b) != 0;
        _IO_WheelDown[d] = Get(b) != 0;
    }
    if (m_flags & INPUT_SINK_KEYBOARD) {
        _IO_LastKey = Get(b);
        _IO_CurrentKey = Get(b);
        _IO_LastChar = GetU(b);
        const int32_t n = Get(b);
        // A count of more characters than the recording still holds is a
        // damaged frame (a large one would spin here for minutes): the
        // playback ends as at the end of its buffer.
        if (n > b->Remaining() / 4) {
            dbg_csol.Output("Ending playback as we have reached the end of the buffer %d\n", m_playbackSize);
            m_playing = 0;
            PostPlaybackStopped();
            return;
        }
        int32_t length = std::clamp(g_IO_String_Curr, 0, kStringCapacity);
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t c = GetU(b);
            // Text past the platform side's capacity is dropped.
            if (length < kStringCapacity) g_mac_IO_String[length++] = c;
        }
        if (n < 0) length = std::max(0, length + n);
        g_IO_String_Curr = length;
        g_mac_IO_String[length] = 0;
        for (int key = 0; key < IO_KEY_COUNT; ++key) {
            _IO_KeyDown[key] = Get(b) != 0;
            _IO_KeyReleased[key] = Get(b) != 0;
            _IO_KeyPressed[key] = Get(b) != 0;
        }
        g_IO_AnyKeyPressed = Get(b) != 0;
        g_IO_AnyKeyReleased = Get(b) != 0;
        g_IO_AnyKeyDown = Get(b) != 0;
    }
}

void cInputSink::StopPlayback() {
    m_playing = 0;
    PostPlaybackStopped();
}

void cInputSink::Reset() {
    if (m_recordBuffer >= 0) FreeIBuffer(m_recordBuffer);
    if (m_playbackBuffer >= 0) FreeIBuffer(m_playbackBuffer);
    MemoryManager::Free(m_pName);
    *this = cInputSink();
}

void InputSink_Step() {
    if (!g_pInputSink) return;
    if (g_pInputSink->m_recording) {
        g_pInputSink->RecordFrame();
    } else if (g_pInputSink->m_playing) {
        g_pInputSink->PlaybackFrame();
    }
}
