// Reads, from a held frame's commands, the OpenGL state the frame leaves
// behind, to tell when two different frames drawn one after the other leave
// OpenGL in the same state. A frame repeated right after such a pair then
// starts from the state its first drawing started from, so it draws the
// same picture, and it need not be drawn a second time to be sure of it.
//
// Invariants:
// - Conservative: any command whose effect on the state is not followed
//   exactly (or depends on state the frame did not set itself) makes the
//   answer false.
// - The bindings a frame starts with are read as they were when it was
//   drawn. For the later frame that holds for its repeat too: every binding
//   it changes it leaves as the earlier frame did, i.e. as it found it.
// - Vertex-attribute pointers are not compared: a frame qualifies only when
//   every enabled attribute array a draw's program reads was pointed by the
//   frame itself before that draw.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/graphics/opengl/GLCommandLog.h"

namespace GLFrameState {

// One held command: its replayer and its argument bytes.
struct HeldCommand {
    GLCommandLog::Replayer replay;
    const uint8_t* args;
    uint32_t size;
};

// The bindings a frame starts with, which its commands build on.
struct StartBindings {
    GLenum activeTexture = GL_TEXTURE0;
    GLuint program = 0;
    GLuint drawFramebuffer = 0;
    GLuint readFramebuffer = 0;
};

// Reads them from OpenGL (nothing held).
StartBindings ReadStartBindings();

// True when replaying `later` right after `earlier`, with nothing reaching
// OpenGL between them, leaves every piece of state `later` sets as `earlier`
// had left it, and every draw of `later` reads only attribute arrays it
// pointed itself (the programs' attributes are asked of OpenGL, so a
// context must be current). possiblyEnabledAttribs has a bit for every vertex
// attribute array that may be enabled when a frame starts (any index above
// 63 makes it all ones).
// Each frame's commands are read from the bindings it started with.
bool LeavesStateOf(std::span<const HeldCommand> later, const StartBindings& laterStart,
                   std::span<const HeldCommand> earlier, const StartBindings& earlierStart,
                   uint64_t possiblyEnabledAttribs);

}  // namespace GLFrameState
