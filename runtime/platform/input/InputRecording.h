// Input recording and playback, both on the step's input state:
// - the frame file named on the command line ("-record" / "-playback"): every
//   step's whole input state appended raw (5,138 bytes a step), or read back
//   in place of the live input;
// - the input sink `cInputSink` behind the debug_input_* built-ins: frames of
//   the chosen parts (mouse, all mice, keyboard and typed text) recorded into
//   a growable buffer behind a header that also holds the random generator's
//   state, saved as one zlib stream, and replayed over the live input.
//
// Invariants: the sink never records and plays at once; a played-back text
// never grows past the platform side's 1,024 code points; every refusal is a
// debug-console line that changes no state.
#pragma once

#include <cstdint>

// ---- The command-line frame file.
constexpr int IO_RECORD_FRAME_BYTES = 5138;
// What the command line asked; start-up hands it over before IO_Init.
void IO_SetRecordRequest(const char* fileName, bool record, bool playback);
// Opens the file (unbuffered) when a name was given and recording or playback
// is on; playback wins and switches recording off. Called by IO_Init.
void IO_OpenRecordFile();
// Closes it (IO_Quit).
void IO_CloseRecordFile();
bool IO_RecordFileIsPlayback();
bool IO_RecordFileIsRecording();
// Appends this step's state and flushes.
void IO_Record();
// Reads one step's state unless the file is at its end.
void IO_Playback_Update();

// ---- The input sink.
constexpr int32_t INPUT_SINK_VERSION = 20833;
enum InputSinkFlags : int32_t {
    INPUT_SINK_MOUSE = 1,     // mouse device 0
    INPUT_SINK_ALL_MICE = 2,  // all 10 devices (wins over bit 0)
    INPUT_SINK_KEYBOARD = 4,  // keys and typed text
};

class cInputSink {
public:
    char* m_pName = nullptr;
    int32_t m_reserved = 0;
    int32_t m_recordBuffer = -1;
    int32_t m_playbackBuffer = -1;
    int32_t m_frameCount = 0;
    int32_t m_frameCountPosition = 0;
    int32_t m_playbackSize = 0;
    int32_t m_flags = 0;
    int32_t m_frameCounter = 0;
    int32_t m_textMark = 0;
    uint8_t m_playing = 0;
    uint8_t m_recording = 0;

    void StartRecording(int32_t flags);
    void RecordFrame();
    void StopRecording();
    void SaveRecording(const char* path);
    void LoadPlaybackBuffer(const char* path);
    void StartPlayback();
    void PlaybackFrame();
    void StopPlayback();
    // Frees both buffers and the name, back to the start-up state.
    void Reset();
};

extern cInputSink* g_pInputSink;

// The sink's part of the live update: records this frame, or else applies
// the next played-back one.
void InputSink_Step();
