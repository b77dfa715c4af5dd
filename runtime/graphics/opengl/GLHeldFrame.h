// The frame the command log holds, as its record keeps it (its commands,
// the vertices they read, the state it starts from and where its draws
// land), and the drawing of a changed frame in a box of its surface
// (GLFrameBoxes.cpp). Internal to this folder: the log's own units share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/graphics/opengl/GLCommandLog.h"
#include "runtime/graphics/opengl/GLFrameState.h"

namespace GLCommandLog {

// A box of a target's pixels, x0..x1 by y0..y1 (ends excluded), in the
// window coordinates the scissor box takes.
struct Box {
    GLint x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool known = false;
};

// Where a vertex-array draw's positions lie in its frame's vertices, and
// what takes them to the target's pixels.
struct DrawPlace {
    float matrix[16];
    GLint viewport[4];
    size_t offset;  // of the draw's first vertex
    uint32_t stride;
    GLsizei count;
    bool known;
};

// A position: three floats.
constexpr size_t kPositionBytes = 3 * sizeof(float);

// Vertex attribute arrays whose enabled state is followed one by one.
constexpr unsigned kAttribsFollowed = 16;

struct Frame {
    Bytes commands;
    Bytes vertices;
    // Not part of what the frame draws: the bindings, scissor and attribute
    // arrays it starts with, where each of its vertex-array draws' positions
    // lie, and whether it was drawn to be shown and kept.
    GLFrameState::StartBindings start;
    bool startScissorTest = false;
    GLint startScissor[4] = {0, 0, 0, 0};
    uint32_t startAttribs = 0;
    std::vector<DrawPlace> places;
    bool mayReuse = false;
    // The records of `commands`, read by Commands once the frame is held
    // whole and kept with it (they point into its bytes, which move with the
    // frame): the frame's end asks for them several times, and their memory
    // serves the frames that reuse this one's.
    mutable std::vector<GLFrameState::HeldCommand> records;
    mutable const uint8_t* recordsOf = nullptr;  // the bytes they were read from
    mutable size_t recordsSize = 0;

    void Clear() {
        commands.clear();
        vertices.clear();
        places.clear();
        records.clear();
        recordsOf = nullptr;
    }
    bool operator==(const Frame& other) const { return commands == other.commands && vertices == other.vertices; }
};

// The frame's records, one by one (read once, until the frame changes).
const std::vector<GLFrameState::HeldCommand>& Commands(const Frame& frame);

// The box of `surface` holding every draw in which the frame held now (`now`)
// differs from the one shown (`shown`), when they differ only in vertex-array
// draws into that surface, each of known bounds then and now, and where the
// two frames' records part ways they leave the state alike. The caller has
// checked that both frames start from the same state and that nothing but
// this frame's writes has touched the surface since the shown frame left it.
bool ChangedDrawsBox(const Frame& shown, const Frame& now, GLuint surface, uint64_t attribsEverEnabled, Box* clip);
// The window's box a frame changes, its surface changed only in `clip`.
bool WindowBoxOf(const Frame& frame, GLuint surface, const Box& clip, Box* out);
// Replays a frame with every write into `surface` cut to `clip`, and the
// window's to `window` when that is known, leaving out the surface's draws
// of known bounds that fall wholly outside the cut; returns how many it left out.
size_t ReplayInBox(const Frame& frame, GLuint surface, const Box& clip, const Box& window);
// A box as x, y, width and height.
void Corner(const Box& b, int out[4]);

}  // namespace GLCommandLog
