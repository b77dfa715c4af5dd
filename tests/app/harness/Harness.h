// The application test harness: starts `tovarin` headless in this process on
// the packed bundle file (or a variant of it), applies a JSON fixture and
// returns the dump it asks for as JSON text. tests/app/harness/README.md
// describes the fixture with an example.
//
// A fixture: {"tz": "UTC0", "clock": microseconds, "debug": false,
//             "m_height": n or [n per font], "recorder": false,
//             "http": "recorded" or "live",
//             "save_area": {path: text}, "clipboard": text, "replies": [reply],
//             "globals": {name: value}, "actions": [action], "steps": n,
//             "during_frames": n (the most `during` may run, 1000),
//             "dump": {"globals": [names], "instances": [object names],
//                      "fields": {object: [names]}, "ds_lists": [global names],
//                      "ds_maps": [global names], "files": true or [paths],
//                      "frame": {"name", "points", "boxes"}}}
// "debug": true runs a data file packed with `debug_mode` true; "m_height"
// one whose fonts measure string_height("M") at the chosen height (a list:
// by font index); "recorder" one with the test-only recording object
// `ob_harness_recorder`. "save_area" files are placed before the start, and
// "clipboard" is what the clipboard holds then. Globals are set after the
// first frames (the start room has run), then the actions run in order, then
// the steps. The clock (microseconds since 1970) is what get_timer, the date
// built-ins, `today` and the sync stamps read; it moves as frames sleep and
// as "clock" actions set it. Input actions change what the platform reports
// and reach the runtime's own mouse and key events in the next frame.
//
// Unless "http" is "live", no request leaves the process: every request is
// recorded, and a reply (from "replies", the first unused one whose "url" is
// part of the request's, or from a "reply" action, or Harness_Answer) comes
// back as an asynchronous HTTP event of the next frame, through the
// runtime's own queue. url_open*, show_message (which returns at once) and
// the clipboard are recorded too. The dump always holds "requests",
// "links", "messages" and "clipboard"; "results" holds the calls' results,
// "recorded" the recording object's list, "frame" the frame's file and reads.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/harness/HarnessFrame.h"

class HarnessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `during`, when given, runs in the running program after the steps and
// before the dump (scripts called there see the room and globals as they
// are); it may run more frames through the function it is handed.
using HarnessFrames = std::function<void(int64_t frames)>;
using HarnessDuring = std::function<void(const HarnessFrames& frames)>;
std::string Harness_Run(const std::string& fixtureJson, const HarnessDuring& during = {});

// The data file tools/packer (of the working folder, the build's) makes of
// `descriptionJson` and the `assets` folder, kept in `folder` and packed
// again only when something the packer reads changed (the description, the
// packer, a file of `assets`, a font face the description names). Returns
// the file's path; throws HarnessError when packing fails.
std::string Harness_PackedVariant(const std::string& descriptionJson, const std::string& assets,
                                  const std::string& folder);

// Runs `hook` in every start from now on, right after the program's own
// Tovarin_InitLLVM has installed the screens' routines and before any event
// runs: a test puts its stand-ins for those routines in place there. An
// empty hook clears it. HarnessStartHook holds one for a scope.
void Harness_SetStartHook(std::function<void()> hook);
class HarnessStartHook {
public:
    explicit HarnessStartHook(std::function<void()> hook) { Harness_SetStartHook(std::move(hook)); }
    ~HarnessStartHook() { Harness_SetStartHook({}); }
    HarnessStartHook(const HarnessStartHook&) = delete;
    HarnessStartHook& operator=(const HarnessStartHook&) = delete;
};

// In runs with "recorder": true, the Draw event of every
// `ob_harness_recorder` runs `draw` with that instance as self, from now on
// (an empty one draws nothing): a test draws as a widget draws, in the
// frame's drawing and with the frame's input. HarnessRecorderDraw holds one
// for a scope.
class CInstance;
void Harness_SetRecorderDraw(std::function<void(CInstance* self)> draw);
class HarnessRecorderDraw {
public:
    explicit HarnessRecorderDraw(std::function<void(CInstance* self)> draw) {
        Harness_SetRecorderDraw(std::move(draw));
    }
    ~HarnessRecorderDraw() { Harness_SetRecorderDraw({}); }
    HarnessRecorderDraw(const HarnessRecorderDraw&) = delete;
    HarnessRecorderDraw& operator=(const HarnessRecorderDraw&) = delete;
};

// A request the running program made (recorded mode).
struct HarnessRequest {
    int32_t id = -1;   // the request's id, async_load[? "id"] of its reply
    std::string kind;  // "post" (http_post_string), "get_file", "get", or the method in lower case
    std::string url;
    std::string body;    // what a post or request sent
    std::string target;  // get_file: the file, relative to the save area
    bool answered = false;
};

// A reply to a recorded request: the async_load map's "http_status" and
// "status" (0 done, -1 failed) and the body ("result"; for get_file the
// bytes written to the target).
struct HarnessReply {
    int32_t httpStatus = 200;
    int32_t status = 0;
    std::string body;
};

// While a run is on: what was recorded so far.
const std::vector<HarnessRequest>& Harness_Requests();
const std::vector<std::string>& Harness_Links();
const std::vector<std::string>& Harness_Messages();
// Answers recorded request `id`: the reply is delivered before the next frame.
void Harness_Answer(int32_t id, const HarnessReply& reply);

// While a run is on (in `during`): the room as the last frame drew it.
HarnessFrame Harness_Frame();

// While a run is on (in `during`): runs a JSON list of actions as the
// fixture's are run (checked first, the input state carrying on from the
// fixture's), so that a test can act on instances it made from C++. Returns
// the results of its calls as a JSON list.
std::string Harness_Act(const std::string& actionsJson);
