// The runtime's sound interface: the only way the runtime reaches the audio
// engine. Every Audio_ operation guards the engine (silent defaults while
// audio is switched off; a warning naming the operation before start-up or
// after shut-down), calls the engine's flat interface, passes its result
// code through CheckZVAL and answers the engine's value or its default. This
// unit holds the interface's state, the result-code policy, start-up with
// the runtime's host functions, the per-frame tick that turns engine events
// into asynchronous events, suspension, shut-down and the debug support.
//
// Invariants: the state only moves 0 -> 1 (a successful start) -> 2 (quit);
// the engine is called only in state 1; an engine text is never used as a
// format. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/audio/zval/api/ZVAL.h"

// Set by the command-line option "-noaudio": every operation answers its
// default at once and says nothing.
extern bool g_fNoAudio;
// Engine errors of the raising kind are raised as script errors while set,
// printed as warnings otherwise. Starts true; the game's options set it
// when the data file is read, audio_throw_on_error at any time.
extern bool g_AudioThrowOnError;

enum AudioInterfaceState : int32_t { kAudioNotStarted = 0, kAudioRunning = 1, kAudioQuit = 2 };

// The asynchronous events sound posts.
constexpr int kAsyncSaveLoad = 72;
constexpr int kAsyncAudioRecording = 73;
constexpr int kAsyncAudioPlayback = 74;
constexpr int kAsyncSystemEvent = 75;
constexpr int kAsyncAudioPlaybackEnded = 80;

AudioInterfaceState Audio_GetState();
// The common guard: false (say nothing) with -noaudio; false after the
// uninitialised warning naming `operation` unless the state is running.
bool Audio_CanCall(const char* operation);

// The result-code policy: 0 and 8 pass silently; 1, 2, 3 and 6 print
// "Error: <engine text>"; 4, 5 and 7 go to Audio_ReportError with the
// engine's text; anything else reports the unknown-error line. Returns the code.
zval_result_t CheckZVAL(zval_result_t code);
// One engine call on behalf of `operation`, guarded and checked as above:
// nothing happens when the guard refuses.
template <class... Params, class... Args>
void Audio_Call(const char* operation, zval_result_t (*call)(Params...), Args... args) {
    if (Audio_CanCall(operation)) CheckZVAL(call(args...));
}
// One value the engine writes through its last parameter: `value` as given
// (the default) when the guard refuses or the engine leaves it.
template <class T, class... Params, class... Args>
T Audio_Ask(const char* operation, T value, zval_result_t (*ask)(Params...), Args... args) {
    if (Audio_CanCall(operation)) CheckZVAL(ask(args..., &value));
    return value;
}
// Formats (at most 1023 characters) and raises the text as a script error
// while throw-on-error is set, else prints it as "Error: <text>".
void Audio_ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Audio_ThrowOnError(bool on);

// Hands the engine the runtime's memory, files, console, locks and threads,
// then starts it; the state becomes running only when the start succeeded.
void Audio_Init();
// Starts the output's back end (SDL's audio subsystem, which looks for the
// sound server and the devices) ahead of Audio_Init, which then finds it up;
// nothing with -noaudio.
void Audio_StartOutputEarly();
// The frame's audio work: the engine's tick, then ended voices (event 80),
// play-queue buffers (74), audio groups (72) and recordings (73).
void Audio_Tick();
void Audio_SubTick();
void Audio_GenerateEndOfPlaybackEvents();
void Audio_GenerateQueueEvents();
void Audio_TickGroups();
void Audio_TickInputs();
void Audio_Suspend();
void Audio_Unsuspend();
void Audio_DevicePause();
void Audio_DeviceResume();
// Stops the engine once; silent when audio is off or already quit. A child
// forked from the program only marks audio as stopped.
void Audio_Quit();
// The program's end: a running sound system quits (Audio_Quit); one that
// never started only lets go of the assets and groups the data file's
// chunks gave the engine, without a warning.
void Audio_Shutdown();
// Posts event 75 {"event_type": "audio_system_status", "status": "available" or "unavailable"}.
void Audio_EngineReportStatus();
// How many status events were posted since the last Audio_Init (start-up posts one).
int32_t Audio_StatusEventsPosted();

int32_t Audio_EngineGetVersion();
bool Audio_EngineIsAvailable();
void Audio_EngineInvokeCallback(void* callback);
// The number of active emitters (0 by default), with the highest index
// holding one and the table's size.
int32_t Audio_EngineGetNumEmitters(int32_t* highestIndex, int32_t* allocated);
// Shows (on) or hides the debug overlay's audio window, through what the
// debug module above the audio hands in at start, and switches the engine's
// debug mode.
void Audio_EngineSetDebugMode(bool on);
void Audio_SetDebugWindowHook(void (*show)(bool shown));
ZVAL_DebugSignal Audio_EngineAcquireDebugSignal();
void Audio_EngineReleaseDebugSignal();
// One record per core source, from new[] (the caller deletes it with
// delete[]); null when there are none or the engine fails.
ZVAL_SourceDebugInfo* Audio_EngineGetDebugInfo(int32_t* count);

// Tests: the engine's start function (ZVAL_Init unless replaced; null
// restores it), and the interface back to state 0 with nothing pending.
void Audio_SetEngineStart(zval_result_t (*start)());
void Audio_ResetInterface();
