// Holds a window frame's OpenGL commands back and drops a frame that would
// draw the picture already shown.
#include "runtime/graphics/opengl/GLCommandLog.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/graphics/opengl/GLFrameState.h"
#include "runtime/graphics/opengl/GLHeldFrame.h"

namespace GLCommandLog {

bool g_Recording = false;

namespace {

constexpr size_t kVertexAlignment = 16;
constexpr size_t kFirstReserve = 256 * 1024;
constexpr uint8_t kColourCleared = 1;
constexpr uint8_t kDepthCleared = 2;
constexpr uint8_t kStencilCleared = 4;
constexpr GLuint kFullStencilMask = 0xFF;

struct TrackedState {
    bool scissorTest = false;
    bool depthTest = false;
    bool stencilTest = false;
    bool colourMask[4] = {true, true, true, true};
    bool depthMask = true;
    GLuint stencilMask = ~0u;
    GLenum depthFunc = GL_LESS;
    GLfloat clearColour[4] = {0, 0, 0, 0};
    GLdouble clearDepth = 1.0;
    GLint clearStencil = 0;
    GLuint framebuffer = 0;
    GLuint arrayBuffer = 0;
    bool blend = false;
    GLenum blendSrc[2] = {GL_ONE, GL_ONE};  // colour, alpha
    GLenum blendDst[2] = {GL_ZERO, GL_ZERO};
    GLenum blendEquation[2] = {GL_FUNC_ADD, GL_FUNC_ADD};
    GLint scissor[4] = {0, 0, 0, 0};
    GLint viewport[4] = {0, 0, 0, 0};
    GLenum activeTexture = GL_TEXTURE0;
    GLuint program = 0;
    GLuint readFramebuffer = 0;

    bool operator==(const TrackedState&) const = default;
};

struct Size {
    GLsizei width;
    GLsizei height;
    bool eightBit;  // 8-bit normalised channels
};

// Draws whose blending only ever moves a channel one way as the value it
// blends over grows (the factors do not read the target, and the equation
// does not subtract the target): repeated, such a draw's 8-bit result
// settles within this many frames.
constexpr unsigned kFramesToConverge = 256;

struct TargetClears {
    GLuint framebuffer;
    uint8_t cleared;
};

bool g_enabled = false;
Frame g_frame;  // the frame being held
Frame g_shown;  // the commands of the last frame drawn
bool g_haveShown = false;
// The frame drawn before the shown one, when the shown one followed it with
// nothing reaching OpenGL between them: if the shown frame leaves OpenGL's
// state as that one did, its first repeat starts where it started.
Frame g_before;
bool g_beforeFollows = false;
// Whether the shown frame was found to leave the state g_before left (asked
// once, at its first repeat).
enum class StateCheck : uint8_t { NotAsked, Same, Differs };
StateCheck g_shownLeavesSame = StateCheck::NotAsked;
// Vertex attribute arrays that may be enabled: every index ever enabled.
uint64_t g_attribsEverEnabled = 0;
// Frames drawn in a row, and shown, with the same commands and nothing
// reaching OpenGL outside the log between them.
unsigned g_settled = 0;
bool g_outside = true;  // OpenGL was used outside the log since the last frame drawn
// The next draw covers the whole target: 0 no, 1 in an opaque colour, 2 in any.
int g_wholeDraw = 0;
constexpr int kOpaqueDraw = 1;
// The targets the frame draws over (8-bit, with blending that settles): the
// frame is drawn until their contents must have settled, or have been seen
// to stop changing.
std::vector<GLuint> g_converging;
// What a run of identical frames left in the targets it draws over, read
// back after the last of them was drawn (empty when no such run is on).
struct TargetContents {
    GLuint framebuffer;
    std::vector<uint8_t> pixels;
};
std::vector<TargetContents> g_lastContents;
// The last frame drawn left every target it draws over as the identical
// frame before it had left it: the repeats have reached their fixed point.
bool g_fixedPoint = false;
bool g_reusable = true;  // this frame's result cannot depend on what its targets held
// The targets this frame writes (framebuffers drawn into or cleared, and
// textures newly attached): a bound on how many frames a target's contents
// can take to pass through the others and settle.
unsigned g_targets = 0;
std::vector<GLuint> g_framebuffersWritten;
// Framebuffers other than the window's that the frame cleared whole before
// its first draw: no draw of the frame can read what they held before it.
std::vector<GLuint> g_clearedBeforeDrawing;
bool g_drewYet = false;
std::vector<TargetClears> g_clears;
// Kept across frames: each texture's size, and the size of each framebuffer's
// colour texture, so that a scissored clear covering it counts as whole.
std::unordered_map<GLuint, Size> g_textureSizes;
std::unordered_map<GLuint, Size> g_framebufferSizes;
TrackedState g_state;
// g_state is OpenGL's: read at a frame's start, then followed through every
// call that sets it. Nothing else changes it in the window's context but
// work outside the log (which notes itself) and calls the log cannot follow.
bool g_stateKnown = false;
uint64_t g_reused = 0;
uint64_t g_drawn = 0;
uint64_t g_drawnInABox = 0;
uint64_t g_drawsLeftOut = 0;  // of frames drawn in a box: draws wholly outside it
Box g_lastBox;
// The window's box that the frame last drawn changed (known only when it was
// drawn in a box of its surface and its window writes were clears and
// one-to-one copies of that surface), and whether the window's back buffer
// still holds the frame last drawn and shown (it was shown by a copy of a box,
// which leaves the back buffer as it was; a swap leaves it unknown).
Box g_windowBox;
bool g_windowHoldsShown = false;
uint64_t g_windowDrawnInABox = 0;
// The vertex attribute arrays enabled now, of the followed ones (kept with
// g_state).
uint32_t g_attribsOn = 0;

// Counts the runs of held commands (HeldRun).
uint64_t g_heldRun = 0;

// The positions noted for the next vertex-array draw.
struct NotedPositions {
    float matrix[16];
    size_t offset;
    uint32_t stride;
    bool known = false;
};
NotedPositions g_nextPositions;
// While recording: the one surface the frame writes (0: none yet), and
// whether its writes allow the frame to be drawn in a box there: every draw
// into it reads nothing it held before the frame (its colour was cleared
// whole first), tests no depth or stencil and samples none of its texture;
// nothing is blitted into it; and nothing is drawn on the window before the
// surface's last write, so that everything reading the surface reads it
// finished.
GLuint g_surface = 0;
bool g_surfaceFits = true;
bool g_windowDrawn = false;

// The frame's last colour clear of the window, while nothing has yet drawn
// there or could have read the window's colour: if the frame's next draw on
// the window replaces every pixel, what the clear wrote is never seen, and
// its colour part is taken out of its held record (depth and stencil stay).
// The window's buffers are its own and no draw can sample them.
//
// A surface's colour texture can be sampled, copied and handed on, so its
// pending clear ends at the first draw anywhere (which could sample the
// texture), at any attachment change or buffer choice, and at anything that
// goes straight to OpenGL. It is left out only when that first draw is on the
// surface, replaces every pixel of its whole texture (the viewport and the
// scissor box hold all of it, not just the part the surface shows) and
// samples none of its own texture.
struct PendingColourClear {
    bool pending = false;
    GLuint framebuffer = 0;
    size_t maskAt = 0;  // where the held glClear's mask lies in the frame's commands
    GLbitfield mask = 0;
};
PendingColourClear g_windowClear;
PendingColourClear g_surfaceClear;
uint64_t g_surfaceClearsLeftOut = 0;
uint64_t g_windowClearsLeftOut = 0;

// A depth or stencil clear as it was made: what it clears, where, and with
// what. Its bytes go whole into a held record when it is run late.
struct HeldClear {
    GLuint framebuffer;
    GLbitfield mask;  // its depth and stencil bits
    GLdouble depth;
    GLint stencil;
    GLuint stencilMask;
    GLint scissor[4];
    uint8_t depthMask;
    uint8_t scissorTest;
    uint8_t pad[6];
};
static_assert(std::is_trivially_copyable_v<HeldClear>);

// Clearing depth or stencil costs a software driver a pass over every pixel,
// and a resting screen clears them each frame without ever testing them. A
// drawn frame's depth and stencil clears that nothing after them in the frame
// could see are left out of it and owed: each runs, as it was made, just
// before the first later command that may test, write or read what it
// cleared, in this frame or a later one, or before any call the log does not
// hold. Until then no command could tell it had not run.
//
// The window's buffers are its own. Surfaces may share depth and stencil
// buffers, so a use of any surface's runs every surface's owed clear, in the
// order they were made. A depth or stencil texture may also be sampled: a
// draw anywhere while one is bound on any unit runs them too.
std::vector<HeldClear> g_owed;     // owed by what OpenGL has run
std::vector<HeldClear> g_owedNow;  // while recording: owed as of the commands held so far
// The frame's depth and stencil clears: kept in place, owed once the frame is
// drawn, or dropped (a later clear of the frame covers all they cleared).
enum class ClearFate : uint8_t { Kept, Owed, Dropped };
struct FrameClear {
    HeldClear clear;
    size_t maskAt;  // where the held glClear's mask lies in the frame's commands
    ClearFate fate;
};
std::vector<FrameClear> g_frameClears;
uint64_t g_clearsOwed = 0;
// What each framebuffer given an attachment since the program started has
// attached: its first colour texture, whether it draws into more colour
// buffers, and its depth and stencil buffers or textures.
struct Attachments {
    GLuint colourTexture = 0;  // 0: none, or not a texture
    bool extraColour = false;
    GLuint depth = 0;
    GLuint stencil = 0;
    bool depthTexture = false;
    bool stencilTexture = false;
};
std::unordered_map<GLuint, Attachments> g_attachments;
// What a draw or a clear asks of its framebuffer: its first colour texture
// (0: none, or not a texture), and that texture's size when it is the only
// colour buffer drawn into and its size is known. Looked up for the last
// framebuffer asked about and kept until an attachment or a texture's size
// changes (each forgets it): a frame asks it of the same target at every
// draw there.
struct TargetFacts {
    GLuint framebuffer = 0;
    GLuint colourTexture = 0;
    const Size* colourSize = nullptr;  // into g_textureSizes, whose entries stay put until erased
    bool known = false;
};
TargetFacts g_targetFacts;

void ForgetTargetFacts() { g_targetFacts.known = false; }

const TargetFacts& FactsOf(GLuint framebuffer) {
    TargetFacts& f = g_targetFacts;
    if (f.known && f.framebuffer == framebuffer) return f;
    f = TargetFacts{framebuffer, 0, nullptr, true};
    const auto a = g_attachments.find(framebuffer);
    if (a == g_attachments.end()) return f;
    f.colourTexture = a->second.colourTexture;
    if (f.colourTexture == 0 || a->second.extraColour) return f;
    const auto size = g_textureSizes.find(f.colourTexture);
    if (size != g_textureSizes.end()) f.colourSize = &size->second;
    return f;
}
// The framebuffer each texture is the first colour attachment of (a texture
// attached to a second one is no longer taken as the first's), and how many
// framebuffers have each texture as their depth or stencil: asked at each
// deletion and binding, so kept apart from the framebuffers' records. The
// driver names textures from 1 up: the counts of the first names are a
// table, any others a map.
std::unordered_map<GLuint, GLuint> g_colourTextureOwner;
constexpr GLuint kTabledNames = 1u << 16;
std::vector<uint32_t> g_depthStencilUses;
std::unordered_map<GLuint, uint32_t> g_depthStencilUsesPastTable;

void CountDepthStencilUse(GLuint texture, bool added) {
    if (texture == 0) return;
    uint32_t* uses = nullptr;
    if (texture < kTabledNames) {
        if (g_depthStencilUses.size() <= texture) g_depthStencilUses.resize(size_t(texture) + 1, 0);
        uses = &g_depthStencilUses[texture];
    } else {
        uses = &g_depthStencilUsesPastTable[texture];
    }
    if (added)
        ++*uses;
    else if (*uses > 0)
        --*uses;
}

// The 2D texture bound on each of the first texture units, followed call by
// call while the active unit is known (read anew with the rest of the state
// when it is not). A depth or stencil texture can only be sampled while
// bound, so a draw while none is bound on any unit cannot read an owed clear.
constexpr unsigned kTrackedUnits = 16;
GLuint g_bound2D[kTrackedUnits] = {};
bool g_bindingsKnown = false;
// A texture was bound on a unit past the tracked ones: from then on any
// draw may sample anything.
bool g_untrackedUnitUsed = false;
// The tracked units holding some framebuffer's depth or stencil texture,
// one bit each, kept with every binding (a draw asks it).
uint32_t g_unitsHoldingDepthStencil = 0;
// The tracked units holding any texture, one bit each, kept with every
// binding: a draw into a surface asks whether the surface's texture is bound
// anywhere, and most units hold nothing.
uint32_t g_unitsBound = 0;
static_assert(kTrackedUnits <= 32);
constexpr uint32_t kEveryTrackedUnit = kTrackedUnits == 32 ? ~0u : (uint32_t(1) << kTrackedUnits) - 1;

// How many tracked units hold each texture of the first names (a draw into a
// surface asks it of the surface's texture); the others are looked for unit
// by unit.
constexpr GLuint kCountedNames = 4096;
uint8_t g_unitsHoldingTexture[kCountedNames] = {};

void CountUnitHolding(GLuint texture, int change) {
    if (texture != 0 && texture < kCountedNames)
        g_unitsHoldingTexture[texture] = uint8_t(g_unitsHoldingTexture[texture] + change);
}

bool AnyBound(GLuint texture) {
    if (!g_bindingsKnown || g_untrackedUnitUsed) return true;
    if (texture == 0) return g_unitsBound != kEveryTrackedUnit;
    if (texture < kCountedNames) return g_unitsHoldingTexture[texture] != 0;
    for (uint32_t units = g_unitsBound; units != 0; units &= units - 1)
        if (g_bound2D[std::countr_zero(units)] == texture) return true;
    return false;
}

bool IsDepthStencilTexture(GLuint texture) {
    if (texture < kTabledNames) return texture < g_depthStencilUses.size() && g_depthStencilUses[texture] != 0;
    const auto found = g_depthStencilUsesPastTable.find(texture);
    return found != g_depthStencilUsesPastTable.end() && found->second != 0;
}

void NoteUnitBinding(unsigned unit, GLuint texture) {
    CountUnitHolding(g_bound2D[unit], -1);
    CountUnitHolding(texture, 1);
    g_bound2D[unit] = texture;
    const uint32_t bit = uint32_t(1) << unit;
    if (texture != 0)
        g_unitsBound |= bit;
    else
        g_unitsBound &= ~bit;
    if (IsDepthStencilTexture(texture))
        g_unitsHoldingDepthStencil |= bit;
    else
        g_unitsHoldingDepthStencil &= ~bit;
}

// After the depth or stencil textures attached anywhere changed.
void RecountDepthStencilBindings() {
    for (unsigned unit = 0; unit < kTrackedUnits; ++unit) NoteUnitBinding(unit, g_bound2D[unit]);
}

// A draw now may sample a texture that is some framebuffer's depth or stencil.
bool MaySampleDepthStencil() { return !g_bindingsKnown || g_untrackedUnitUsed || g_unitsHoldingDepthStencil != 0; }

bool SameBuffers(GLuint a, GLuint b) { return (a == 0) == (b == 0); }
// Stands for every surface where SameBuffers is asked.
constexpr GLuint kAnySurface = 1;

bool MayOwe(GLuint framebuffer) { return framebuffer == 0 || g_attachments.count(framebuffer) != 0; }

// The later clear covers all the earlier one of the same target cleared:
// every buffer it cleared, in a box holding the earlier one's.
bool Covers(const HeldClear& later, const HeldClear& earlier) {
    if ((earlier.mask & ~later.mask) != 0) return false;
    if (later.scissorTest) {
        if (!earlier.scissorTest) return false;
        const GLint* a = later.scissor;
        const GLint* b = earlier.scissor;
        if (a[0] > b[0] || a[1] > b[1] || a[0] + a[2] < b[0] + b[2] || a[1] + a[3] < b[1] + b[3]) return false;
    }
    if ((later.mask & GL_DEPTH_BUFFER_BIT) && !later.depthMask) return false;
    return !(later.mask & GL_STENCIL_BUFFER_BIT) || (later.stencilMask & kFullStencilMask) == kFullStencilMask;
}

// Runs a clear now, as it was made, and puts back the state it changed.
void RunClear(const HeldClear& c) {
    GLint framebuffer = 0, scissor[4] = {0, 0, 0, 0}, stencilFront = 0, stencilBack = 0, clearStencil = 0;
    GLdouble clearDepth = 1.0;
    GLboolean depthMask = GL_TRUE;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    const bool scissorTest = glIsEnabled(GL_SCISSOR_TEST) != 0;
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilFront);
    glGetIntegerv(GL_STENCIL_BACK_WRITEMASK, &stencilBack);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearStencil);
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    if (static_cast<GLuint>(framebuffer) != c.framebuffer) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.framebuffer);
    if (c.scissorTest)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    glScissor(c.scissor[0], c.scissor[1], c.scissor[2], c.scissor[3]);
    glStencilMask(c.stencilMask);
    glDepthMask(c.depthMask ? GL_TRUE : GL_FALSE);
    glClearDepth(c.depth);
    glClearStencil(c.stencil);
    glClear(c.mask);
    glClearStencil(clearStencil);
    glClearDepth(clearDepth);
    glDepthMask(depthMask);
    glStencilMaskSeparate(GL_FRONT, static_cast<GLuint>(stencilFront));
    glStencilMaskSeparate(GL_BACK, static_cast<GLuint>(stencilBack));
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (scissorTest)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    if (static_cast<GLuint>(framebuffer) != c.framebuffer)
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
}

// Runs every owed clear before a call the log does not hold.
void RunOwedClears() {
    for (const HeldClear& c : g_owed) RunClear(c);
    g_owed.clear();
}

// While recording: holds, at this point of the frame, the owed clears of
// every target sharing buffers with `framebuffer` (of every target when
// `everyTarget`), and keeps the frame's own clears of them in place.
void HoldOwedClears(GLuint framebuffer, bool everyTarget = false) {
    for (FrameClear& f : g_frameClears)
        if (f.fate == ClearFate::Owed && (everyTarget || SameBuffers(f.clear.framebuffer, framebuffer)))
            f.fate = ClearFate::Kept;
    size_t kept = 0;
    for (const HeldClear& c : g_owedNow) {
        if (!everyTarget && !SameBuffers(c.framebuffer, framebuffer)) {
            g_owedNow[kept++] = c;
            continue;
        }
        uint8_t* at = Append(&ReplayOwedClear, sizeof c);
        std::memcpy(at, &c, sizeof c);
    }
    g_owedNow.resize(kept);
}

// While recording: a surface's depth or stencil clear is owed at this point.
bool OwesSurfaceClears() {
    for (const HeldClear& c : g_owedNow)
        if (c.framebuffer != 0) return true;
    for (const FrameClear& f : g_frameClears)
        if (f.fate == ClearFate::Owed && f.clear.framebuffer != 0) return true;
    return false;
}

// While recording, a clear of depth or stencil (bits `mask`) of the current
// target, made just before its record is appended.
void NoteDepthStencilClear(GLbitfield mask) {
    HeldClear c{};
    c.framebuffer = g_state.framebuffer;
    c.mask = mask;
    c.depth = g_state.clearDepth;
    c.stencil = g_state.clearStencil;
    c.stencilMask = g_state.stencilMask;
    std::copy(g_state.scissor, g_state.scissor + 4, c.scissor);
    c.depthMask = g_state.depthMask ? 1 : 0;
    c.scissorTest = g_state.scissorTest ? 1 : 0;
    // Earlier clears of the same buffers stay before this one: those of this
    // target that it covers are not needed at all.
    for (FrameClear& f : g_frameClears) {
        if (f.fate != ClearFate::Owed || !SameBuffers(f.clear.framebuffer, c.framebuffer)) continue;
        f.fate = f.clear.framebuffer == c.framebuffer && Covers(c, f.clear) ? ClearFate::Dropped : ClearFate::Kept;
    }
    size_t kept = 0;
    for (const HeldClear& o : g_owedNow) {
        if (!SameBuffers(o.framebuffer, c.framebuffer)) {
            g_owedNow[kept++] = o;
        } else if (o.framebuffer != c.framebuffer || !Covers(c, o)) {
            uint8_t* at = Append(&ReplayOwedClear, sizeof o);
            std::memcpy(at, &o, sizeof o);
        }
    }
    g_owedNow.resize(kept);
    if (MayOwe(c.framebuffer)) g_frameClears.push_back({c, g_frame.commands.size() + kRecordHeader, ClearFate::Owed});
}

void Replay(const Frame& frame);

// Replays a drawn frame with its owed and dropped clears' depth and stencil
// parts left out (the records keep their bytes, so the frame still compares
// equal to its repeats), and takes on what it owes.
void ReplayOwing(Frame& frame, const Box* clip = nullptr, const Box& window = Box()) {
    std::vector<std::pair<size_t, GLbitfield>> masks;
    for (const FrameClear& f : g_frameClears) {
        if (f.fate == ClearFate::Kept) continue;
        GLbitfield mask;
        std::memcpy(&mask, frame.commands.data() + f.maskAt, sizeof mask);
        masks.emplace_back(f.maskAt, mask);
        const GLbitfield rest = mask & ~f.clear.mask;
        std::memcpy(frame.commands.data() + f.maskAt, &rest, sizeof rest);
    }
    if (clip)
        g_drawsLeftOut += ReplayInBox(frame, g_surface, *clip, window);
    else
        Replay(frame);
    for (const auto& [at, mask] : masks) std::memcpy(frame.commands.data() + at, &mask, sizeof mask);
    g_owed.swap(g_owedNow);
    for (const FrameClear& f : g_frameClears) {
        if (f.fate != ClearFate::Owed) continue;
        g_owed.push_back(f.clear);
        ++g_clearsOwed;
    }
    g_owedNow.clear();
    g_frameClears.clear();
}

size_t Padded(size_t n, size_t to) { return (n + to - 1) / to * to; }

// Reads the 2D texture bound on each tracked unit, leaving `active` active.
void ReadTextureBindings(GLenum active) {
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    const unsigned read = std::min(kTrackedUnits, static_cast<unsigned>(std::max(units, 0)));
    for (unsigned unit = 0; unit < kTrackedUnits; ++unit) {
        GLint bound = 0;
        if (unit < read) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        }
        NoteUnitBinding(unit, static_cast<GLuint>(bound));
    }
    glActiveTexture(active);
    g_bindingsKnown = true;
}

void ReadTrackedState() {
    GLboolean b[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    g_state.scissorTest = glIsEnabled(GL_SCISSOR_TEST) != 0;
    g_state.depthTest = glIsEnabled(GL_DEPTH_TEST) != 0;
    g_state.stencilTest = glIsEnabled(GL_STENCIL_TEST) != 0;
    glGetBooleanv(GL_COLOR_WRITEMASK, b);
    for (int i = 0; i < 4; ++i) g_state.colourMask[i] = b[i] != 0;
    glGetBooleanv(GL_DEPTH_WRITEMASK, b);
    g_state.depthMask = b[0] != 0;
    GLint v = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &v);
    g_state.stencilMask = static_cast<GLuint>(v);
    glGetIntegerv(GL_DEPTH_FUNC, &v);
    g_state.depthFunc = static_cast<GLenum>(v);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, g_state.clearColour);
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &g_state.clearDepth);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &g_state.clearStencil);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &v);
    g_state.framebuffer = static_cast<GLuint>(v);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &v);
    g_state.arrayBuffer = static_cast<GLuint>(v);
    glGetIntegerv(GL_SCISSOR_BOX, g_state.scissor);
    glGetIntegerv(GL_VIEWPORT, g_state.viewport);
    g_state.blend = glIsEnabled(GL_BLEND) != 0;
    const GLenum names[6] = {GL_BLEND_SRC_RGB,   GL_BLEND_SRC_ALPHA,    GL_BLEND_DST_RGB,
                             GL_BLEND_DST_ALPHA, GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA};
    GLenum* into[6] = {&g_state.blendSrc[0], &g_state.blendSrc[1],      &g_state.blendDst[0],
                       &g_state.blendDst[1], &g_state.blendEquation[0], &g_state.blendEquation[1]};
    for (int i = 0; i < 6; ++i) {
        glGetIntegerv(names[i], &v);
        *into[i] = static_cast<GLenum>(v);
    }
    g_attribsOn = 0;
    GLint attribs = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribs);
    for (GLint i = 0; i < std::min(attribs, GLint(kAttribsFollowed)); ++i) {
        GLint on = 0;
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        if (on != 0) g_attribsOn |= uint32_t(1) << i;
    }
    const GLFrameState::StartBindings bindings = GLFrameState::ReadStartBindings();
    ReadTextureBindings(bindings.activeTexture);
    g_state.activeTexture = bindings.activeTexture;
    g_state.program = bindings.program;
    g_state.readFramebuffer = bindings.readFramebuffer;
}

// The bindings a frame starts with, as the log keeps them.
GLFrameState::StartBindings KeptBindings() {
    GLFrameState::StartBindings b;
    b.activeTexture = g_state.activeTexture;
    b.program = g_state.program;
    b.drawFramebuffer = g_state.framebuffer;
    b.readFramebuffer = g_state.readFramebuffer;
    return b;
}

// A fragment (of alpha 1 when opaque) replaces what the target held, whatever
// that was.
bool Replaces(bool opaque) {
    const bool allColour =
        g_state.colourMask[0] && g_state.colourMask[1] && g_state.colourMask[2] && g_state.colourMask[3];
    if (!allColour || g_state.stencilTest) return false;
    if (g_state.depthTest && g_state.depthFunc != GL_ALWAYS) return false;
    if (!g_state.blend) return true;
    if (!opaque) return false;
    for (int i = 0; i < 2; ++i) {
        const GLenum src = g_state.blendSrc[i], dst = g_state.blendDst[i];
        if (g_state.blendEquation[i] != GL_FUNC_ADD) return false;
        if (src != GL_ONE && src != GL_SRC_ALPHA) return false;
        if (dst != GL_ZERO && dst != GL_ONE_MINUS_SRC_ALPHA) return false;
    }
    return true;
}

void Replay(const Frame& frame) {
    const uint8_t* at = frame.commands.data();
    const uint8_t* end = at + frame.commands.size();
    while (at < end) {
        Replayer replay;
        uint32_t size;
        std::memcpy(&replay, at, sizeof replay);
        std::memcpy(&size, at + sizeof replay, sizeof size);
        replay(at + kRecordHeader);
        at += kRecordHeader + Padded(size, kAlignment);
    }
}

}  // namespace

const std::vector<GLFrameState::HeldCommand>& Commands(const Frame& frame) {
    std::vector<GLFrameState::HeldCommand>& list = frame.records;
    const uint8_t* at = frame.commands.data();
    // Records are only ever added at the end or all cleared (Frame::Clear):
    // the same bytes at the same place are the same records.
    if (frame.recordsOf == at && frame.recordsSize == frame.commands.size() && at != nullptr) return list;
    list.clear();
    const uint8_t* end = at + frame.commands.size();
    while (at < end) {
        GLFrameState::HeldCommand c;
        std::memcpy(&c.replay, at, sizeof c.replay);
        std::memcpy(&c.size, at + sizeof c.replay, sizeof c.size);
        c.args = at + kRecordHeader;
        list.push_back(c);
        at += kRecordHeader + Padded(c.size, kAlignment);
    }
    frame.recordsOf = frame.commands.data();
    frame.recordsSize = frame.commands.size();
    return list;
}

namespace {

// No target of the frame can hand a draw of it what the target held
// before the frame: the window (never read, and cleared whole, or the frame
// would blend over it) and other framebuffers cleared whole before the first
// draw; no texture newly attached.
bool OnlyFreshTargets() {
    if (g_targets != 0 || !g_converging.empty()) return false;
    for (GLuint f : g_framebuffersWritten)
        if (f != 0 &&
            std::find(g_clearedBeforeDrawing.begin(), g_clearedBeforeDrawing.end(), f) == g_clearedBeforeDrawing.end())
            return false;
    return true;
}

// The shown frame, repeated now, starts from the state its own drawing
// started from: it followed g_before directly and leaves OpenGL's state as
// g_before left it.
bool ShownStartsAsItDid() {
    if (!g_beforeFollows) return false;
    if (g_shownLeavesSame == StateCheck::NotAsked)
        g_shownLeavesSame = GLFrameState::LeavesStateOf(Commands(g_shown), g_shown.start, Commands(g_before),
                                                        g_before.start, g_attribsEverEnabled)
                                ? StateCheck::Same
                                : StateCheck::Differs;
    return g_shownLeavesSame == StateCheck::Same;
}

void NoteWritten() {
    const GLuint name = g_state.framebuffer;
    // Most writes go to the target the last one went to.
    if (!g_framebuffersWritten.empty() && g_framebuffersWritten.back() == name) return;
    if (std::find(g_framebuffersWritten.begin(), g_framebuffersWritten.end(), name) == g_framebuffersWritten.end())
        g_framebuffersWritten.push_back(name);
}

const Size* ColourTextureSize(GLuint framebuffer);

// A write into the current target: a draw (clean when it reads nothing the
// surface held before the frame, tests no depth or stencil and samples none
// of the surface's texture) or a clear.
void NoteTargetWrite(bool draw, bool clean) {
    const GLuint framebuffer = g_state.framebuffer;
    if (framebuffer == 0) {
        if (draw) g_windowDrawn = true;
        return;
    }
    if (g_windowDrawn || (g_surface != 0 && g_surface != framebuffer) || !ColourTextureSize(framebuffer) ||
        (draw && !clean))
        g_surfaceFits = false;
    g_surface = framebuffer;
}

TargetClears& ClearsOf(GLuint framebuffer) {
    for (TargetClears& t : g_clears)
        if (t.framebuffer == framebuffer) return t;
    g_clears.push_back({framebuffer, 0});
    return g_clears.back();
}

// Reads the colour of a framebuffer of known size into `pixels`; false when
// its size is not known (or it is the window's, whose back buffer need not
// keep its contents once shown).
bool ReadTarget(GLuint framebuffer, std::vector<uint8_t>* pixels) {
    const auto size = g_framebufferSizes.find(framebuffer);
    if (framebuffer == 0 || size == g_framebufferSizes.end() || !size->second.eightBit) return false;
    GLint bound = 0, alignment = 4, rowLength = 0, skipPixels = 0, skipRows = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // The frame's drawing is finished first: a software driver's reading back
    // has been seen to return a target's pixels while its threads were still
    // writing them, and a read half old would be taken for a fixed point.
    glFinish();
    pixels->resize(static_cast<size_t>(size->second.width) * static_cast<size_t>(size->second.height) * 4);
    glReadPixels(0, 0, size->second.width, size->second.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
    return true;
}

// After a frame identical to the one drawn before it: reads back the
// targets it draws over and tells whether it left each exactly as the
// frame before had (the contents read then are replaced by these). A
// frame's result depends only on its commands and on what those targets
// held, so a repeat that changes none of them changes nothing ever after.
bool ReachedFixedPoint() {
    bool unchanged = g_lastContents.size() == g_converging.size();
    std::vector<TargetContents> now(g_converging.size());
    for (size_t i = 0; i < g_converging.size(); ++i) {
        now[i].framebuffer = g_converging[i];
        if (i < g_lastContents.size()) now[i].pixels.swap(g_lastContents[i].pixels);
        std::vector<uint8_t> before;
        before.swap(now[i].pixels);
        if (!ReadTarget(g_converging[i], &now[i].pixels)) {
            g_lastContents.clear();
            return false;
        }
        unchanged = unchanged && g_lastContents[i].framebuffer == g_converging[i] && before == now[i].pixels;
    }
    g_lastContents.swap(now);
    return unchanged;
}

// Whether the frame held now may be drawn with its surface's writes cut to
// a box, and the box: it differs from the shown frame only in vertex-array
// draws into the surface, each of known bounds then and now, and where the
// two frames' records part ways they leave the state alike. Both frames
// start from the same state, and nothing but this frame's writes has
// touched the surface since the shown frame left it.
bool FitsInABox(Box* clip) {
    if (!g_haveShown || g_outside || !g_reusable || !g_shown.mayReuse || !g_surfaceFits || g_surface == 0 ||
        g_targets != 0 || (g_attribsEverEnabled >> kAttribsFollowed) != 0)
        return false;
    // The shown frame's last drawing started from the state this frame
    // starts from: it left the state the frame before it had left, or it
    // repeated its own drawing just before, so that its every command set
    // what it had set already (which holds when each only sets state).
    const bool repeated =
        g_settled >= 2 && GLFrameState::LeavesStateOf(Commands(g_shown), g_shown.start, Commands(g_shown),
                                                      g_shown.start, g_attribsEverEnabled);
    if (!repeated && !ShownStartsAsItDid()) return false;
    return ChangedDrawsBox(g_shown, g_frame, g_surface, g_attribsEverEnabled, clip);
}

}  // namespace

Bytes* const g_heldCommands = &g_frame.commands;

void SetEnabled(bool on) {
    if (!on && !g_Recording) RunOwedClears();
    g_enabled = on;
    g_outside = true;
    g_stateKnown = false;
}

bool Enabled() { return g_enabled; }

void BeginFrame() {
    if (!g_enabled || g_Recording) return;
    // Asking OpenGL is the dearest part of a frame's start for a software
    // driver; once read, the state is followed call by call.
    if (!g_stateKnown) {
        ReadTrackedState();
        g_stateKnown = true;
    }
    g_frame.Clear();
    g_frame.start = KeptBindings();
    g_frame.startScissorTest = g_state.scissorTest;
    std::copy(g_state.scissor, g_state.scissor + 4, g_frame.startScissor);
    g_frame.startAttribs = g_attribsOn;
    g_nextPositions.known = false;
    g_surface = 0;
    g_surfaceFits = true;
    g_windowDrawn = false;
    if (g_frame.commands.capacity() < kFirstReserve) g_frame.commands.reserve(kFirstReserve);
    if (g_frame.vertices.capacity() < kFirstReserve) g_frame.vertices.reserve(kFirstReserve);
    g_reusable = true;
    g_converging.clear();
    g_wholeDraw = 0;
    g_targets = 0;
    g_clears.clear();
    g_framebuffersWritten.clear();
    g_clearedBeforeDrawing.clear();
    g_drewYet = false;
    g_windowClear = PendingColourClear();
    g_surfaceClear = PendingColourClear();
    g_owedNow = g_owed;
    g_frameClears.clear();
    ++g_heldRun;
    g_Recording = true;
}

bool EndFrame(bool mayReuse) {
    if (!g_Recording) {
        // Off, or the frame went straight to OpenGL part way.
        g_windowBox = Box();
        g_windowHoldsShown = false;
        if (g_enabled) {
            g_haveShown = false;
            g_beforeFollows = false;
            g_settled = 0;
            g_fixedPoint = false;
            g_lastContents.clear();
            ++g_drawn;
        }
        return true;
    }
    g_Recording = false;
    const bool same = g_haveShown && !g_outside && g_reusable && g_frame == g_shown;
    // Along any chain of targets feeding one another, a cleared one settles a
    // frame after its sources, one drawn over within kFramesToConverge.
    const unsigned slow = static_cast<unsigned>(g_converging.size());
    constexpr unsigned kFramesForState = 2;  // the state a frame leaves is the state it starts from
    const unsigned written = static_cast<unsigned>(g_framebuffersWritten.size()) + g_targets;
    const unsigned needed = std::max(kFramesForState, written + slow * (kFramesToConverge - 1));
    // Seen to have stopped changing, the targets drawn over count as cleared ones.
    const unsigned neededAtFixedPoint = std::max(kFramesForState, written);
    // A frame that reads nothing its targets held before it draws from its
    // commands and the state it starts from alone: when its first drawing
    // started from the state it now starts from, that drawing is its result.
    const bool startsAsBefore = same && mayReuse && g_settled == 1 && OnlyFreshTargets() && ShownStartsAsItDid();
    if (same && mayReuse &&
        (g_settled >= needed || (g_fixedPoint && g_settled >= neededAtFixedPoint) || startsAsBefore)) {
        // Nothing of it runs: what was owed before it still is.
        g_owedNow.clear();
        g_frameClears.clear();
        ++g_reused;
        return false;
    }
    Box clip;
    const bool inABox = !same && mayReuse && FitsInABox(&clip);
    g_windowBox = Box();
    if (inABox && !WindowBoxOf(g_frame, g_surface, clip, &g_windowBox)) g_windowBox = Box();
    // The window's writes are cut too only when its back buffer holds the
    // frame shown, which is what this frame draws outside the box.
    const Box windowCut = g_windowHoldsShown ? g_windowBox : Box();
    ReplayOwing(g_frame, inABox ? &clip : nullptr, windowCut);
    g_windowHoldsShown = false;
    ++g_drawn;
    if (inABox) {
        ++g_drawnInABox;
        g_lastBox = clip;
    }
    if (windowCut.known) ++g_windowDrawnInABox;
    g_frame.mayReuse = mayReuse;
    const bool follows = g_haveShown && !g_outside && !same;
    if (!mayReuse)
        g_settled = 0;
    else if (same)
        ++g_settled;
    else
        g_settled = g_reusable ? 1 : 0;
    // Only runs of identical frames that blend over their targets are read
    // back, so a picture that changes from frame to frame costs nothing more.
    if (same && mayReuse && slow > 0) {
        if (ReachedFixedPoint()) g_fixedPoint = true;
    } else {
        g_fixedPoint = false;
        g_lastContents.clear();
    }
    if (follows) {
        // The frame shown until now becomes the one before; the oldest's
        // memory is the next frame's.
        std::swap(g_before, g_shown);
        std::swap(g_frame, g_shown);
        g_shownLeavesSame = StateCheck::NotAsked;
    } else if (!same) {
        std::swap(g_frame, g_shown);
        g_shownLeavesSame = StateCheck::NotAsked;
    } else {
        std::swap(g_frame, g_shown);
    }
    g_beforeFollows = follows || (same && g_beforeFollows);
    g_haveShown = true;
    g_outside = false;
    return true;
}

void NoteOutsideWork() {
    g_outside = true;
    g_stateKnown = false;
    g_windowBox = Box();
    g_windowHoldsShown = false;
}

bool WindowBox(int box[4]) {
    if (!g_windowBox.known) return false;
    Corner(g_windowBox, box);
    return true;
}

void NoteWindowKept(bool kept) {
    g_windowHoldsShown = kept && g_windowBox.known;
    g_windowBox = Box();
}

uint64_t FramesDrawnInAWindowBox() { return g_windowDrawnInABox; }

void NoteWholeTargetDraw(bool opaque) {
    if (g_Recording) g_wholeDraw = opaque ? kOpaqueDraw : kOpaqueDraw + 1;
}

bool KeptStateIsOpenGLs() {
    if (!g_stateKnown) return true;
    const TrackedState kept = g_state;
    const uint32_t keptAttribs = g_attribsOn;
    ReadTrackedState();
    const bool sameAttribs = keptAttribs == g_attribsOn;
    g_attribsOn = keptAttribs;
    // OpenGL gives a mask above the largest int as that int; only the
    // stencil buffer's bits count.
    TrackedState a = kept, b = g_state;
    a.stencilMask &= kFullStencilMask;
    b.stencilMask &= kFullStencilMask;
    const bool same = a == b && sameAttribs;
    g_state = kept;
    return same;
}

uint64_t FramesReused() { return g_reused; }
uint64_t FramesDrawn() { return g_drawn; }
uint64_t FramesDrawnInABox() { return g_drawnInABox; }
uint64_t DrawsLeftOutOfBoxes() { return g_drawsLeftOut; }
void LastBox(int box[4]) { Corner(g_lastBox, box); }
uint64_t WindowColourClearsLeftOut() { return g_windowClearsLeftOut; }
uint64_t SurfaceColourClearsLeftOut() { return g_surfaceClearsLeftOut; }
uint64_t DepthStencilClearsOwed() { return g_clearsOwed; }

void ResetForTest() {
    g_Recording = false;
    g_enabled = false;
    g_frame.Clear();
    g_shown.Clear();
    g_before.Clear();
    g_beforeFollows = false;
    g_shownLeavesSame = StateCheck::NotAsked;
    g_attribsEverEnabled = 0;
    g_haveShown = false;
    g_settled = 0;
    g_outside = true;
    g_reusable = true;
    g_converging.clear();
    g_lastContents.clear();
    g_fixedPoint = false;
    g_wholeDraw = 0;
    g_targets = 0;
    g_clears.clear();
    g_framebuffersWritten.clear();
    g_clearedBeforeDrawing.clear();
    g_drewYet = false;
    g_state = TrackedState();
    g_stateKnown = false;
    g_textureSizes.clear();
    g_framebufferSizes.clear();
    g_reused = g_drawn = g_drawnInABox = g_windowDrawnInABox = g_drawsLeftOut = 0;
    g_lastBox = Box();
    g_windowBox = Box();
    g_windowHoldsShown = false;
    g_attribsOn = 0;
    g_nextPositions.known = false;
    g_surface = 0;
    g_surfaceFits = true;
    g_windowDrawn = false;
    g_windowClear = PendingColourClear();
    g_windowClearsLeftOut = 0;
    g_surfaceClear = PendingColourClear();
    g_surfaceClearsLeftOut = 0;
    g_attachments.clear();
    g_colourTextureOwner.clear();
    g_depthStencilUses.clear();
    g_depthStencilUsesPastTable.clear();
    std::fill(std::begin(g_bound2D), std::end(g_bound2D), 0u);
    std::fill(std::begin(g_unitsHoldingTexture), std::end(g_unitsHoldingTexture), uint8_t(0));
    g_bindingsKnown = false;
    g_untrackedUnitUsed = false;
    g_unitsHoldingDepthStencil = 0;
    g_unitsBound = 0;
    ForgetTargetFacts();
    g_owed.clear();
    g_owedNow.clear();
    g_frameClears.clear();
    g_clearsOwed = 0;
}

uint8_t* Append(Replayer replay, size_t size) { return StartRecord(replay, size, Padded(size, kAlignment)); }

void Bytes::Reallocate(size_t n) {
    auto fresh = std::make_unique_for_overwrite<uint8_t[]>(n);
    if (m_size != 0) std::memcpy(fresh.get(), m_data.get(), m_size);
    m_data = std::move(fresh);
    m_capacity = n;
}

void Sync() {
    if (!g_Recording) {
        RunOwedClears();
        g_outside = true;
        return;
    }
    g_Recording = false;
    g_windowClear.pending = false;
    g_surfaceClear.pending = false;
    // The rest of the frame goes straight to OpenGL, where the log cannot
    // tell what reads depth or stencil: what is owed runs after what is held.
    Replay(g_frame);
    g_owed.swap(g_owedNow);
    g_owedNow.clear();
    g_frameClears.clear();
    RunOwedClears();
    g_frame.Clear();
    g_outside = true;
}

void Outside() {
    RunOwedClears();
    g_outside = true;
}

const void* KeepClientArray(const void* data, size_t bytes) {
    if (!g_Recording || !data || g_state.arrayBuffer != 0) return data;
    Bytes& v = g_frame.vertices;
    const size_t gap = Padded(v.size(), kVertexAlignment) - v.size();
    uint8_t* at = v.Grow(gap + bytes);
    // A batch's vertices mostly fill whole alignment steps: no gap to zero.
    if (gap != 0) std::memset(at, 0, gap);
    std::memcpy(at + gap, data, bytes);
    return at + gap;
}

uint64_t HeldRun() { return g_Recording ? g_heldRun : 0; }

const void* KeepClientArrayPast(const void* data, size_t bytes, size_t from, size_t stride, size_t* strides) {
    Bytes& v = g_frame.vertices;
    if (!g_Recording || !data || g_state.arrayBuffer != 0 || stride == 0 || from > v.size()) return nullptr;
    const size_t gap = (stride - (v.size() - from) % stride) % stride;
    const size_t start = v.size() + gap;
    uint8_t* at = v.Grow(gap + bytes);
    if (gap != 0) std::memset(at, 0, gap);
    std::memcpy(at + gap, data, bytes);
    *strides = (start - from) / stride;
    return at + gap;
}

bool ArenaOffset(const void* pointer, size_t* offset) {
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    const Bytes& v = g_frame.vertices;
    if (v.empty() || p < v.data() || p >= v.data() + v.size()) return false;
    *offset = static_cast<size_t>(p - v.data());
    return true;
}

const void* ArenaPointer(size_t offset) { return g_frame.vertices.data() + offset; }

void ReplayOwedClear(const uint8_t* args) {
    HeldClear c;
    std::memcpy(&c, args, sizeof c);
    RunClear(c);
}

void ReplayFramebufferCheck(const uint8_t* args) {
    GLenum target;
    std::memcpy(&target, args, sizeof target);
    const GLenum status = glCheckFramebufferStatus(target);
    if (status != GL_FRAMEBUFFER_COMPLETE) dbg_csol.Output("Framebuffer error: 0x%x\n", status);
}

void TrackCapability(GLenum cap, bool on) {
    if (cap == GL_SCISSOR_TEST)
        g_state.scissorTest = on;
    else if (cap == GL_DEPTH_TEST)
        g_state.depthTest = on;
    else if (cap == GL_STENCIL_TEST)
        g_state.stencilTest = on;
    else if (cap == GL_BLEND)
        g_state.blend = on;
}

void TrackColourMask(bool r, bool g, bool b, bool a) {
    g_state.colourMask[0] = r;
    g_state.colourMask[1] = g;
    g_state.colourMask[2] = b;
    g_state.colourMask[3] = a;
}

void TrackDepthMask(bool on) { g_state.depthMask = on; }

void TrackAttribArrayEnabled(GLuint index) {
    g_attribsEverEnabled |= index < 64 ? uint64_t(1) << index : ~uint64_t(0);
    if (index < kAttribsFollowed) g_attribsOn |= uint32_t(1) << index;
}

void TrackAttribArrayDisabled(GLuint index) {
    if (index < kAttribsFollowed) g_attribsOn &= ~(uint32_t(1) << index);
}
void TrackStencilMask(GLuint mask) { g_state.stencilMask = mask; }
void TrackDepthFunc(GLenum func) { g_state.depthFunc = func; }

void TrackClearColour(float r, float g, float b, float a) {
    g_state.clearColour[0] = r;
    g_state.clearColour[1] = g;
    g_state.clearColour[2] = b;
    g_state.clearColour[3] = a;
}

void TrackClearDepth(double depth) { g_state.clearDepth = std::clamp(depth, 0.0, 1.0); }
void TrackClearStencil(GLint stencil) { g_state.clearStencil = stencil; }

void TrackDepthStencilStorage() {
    // The storage may be any surface's depth or stencil buffer.
    if (g_Recording) HoldOwedClears(kAnySurface);
}

void TrackViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    g_state.viewport[0] = x;
    g_state.viewport[1] = y;
    g_state.viewport[2] = w;
    g_state.viewport[3] = h;
}

void TrackFramebuffer(GLenum target, GLuint name) {
    if (target == GL_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER) g_state.readFramebuffer = name;
    if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) g_state.framebuffer = name;
}

void TrackFramebuffersDeleted(GLsizei n, const GLuint* names) {
    ForgetTargetFacts();
    for (GLsizei i = 0; names && i < n; ++i) {
        if (names[i] == 0) continue;
        const auto found = g_attachments.find(names[i]);
        if (found != g_attachments.end()) {
            if (found->second.depthTexture) CountDepthStencilUse(found->second.depth, false);
            if (found->second.stencilTexture) CountDepthStencilUse(found->second.stencil, false);
            g_attachments.erase(found);
            RecountDepthStencilBindings();
        }
        if (names[i] == g_state.framebuffer) g_state.framebuffer = 0;
        if (names[i] == g_state.readFramebuffer) g_state.readFramebuffer = 0;
    }
}

void TrackBuffersDeleted(GLsizei n, const GLuint* names) {
    for (GLsizei i = 0; names && i < n; ++i)
        if (names[i] != 0 && names[i] == g_state.arrayBuffer) g_state.arrayBuffer = 0;
}

void TrackActiveTexture(GLenum unit) { g_state.activeTexture = unit; }
void TrackProgram(GLuint program) { g_state.program = program; }

void TrackAttachment(GLenum target, GLenum attachment, GLuint name, bool texture) {
    const bool draw = target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER;
    const GLuint framebuffer = draw ? g_state.framebuffer : g_state.readFramebuffer;
    Attachments& a = g_attachments[framebuffer];
    ForgetTargetFacts();
    const bool isTexture = texture && name != 0;
    const bool depthPoint = attachment == GL_DEPTH_ATTACHMENT || attachment == GL_DEPTH_STENCIL_ATTACHMENT;
    const bool stencilPoint = attachment == GL_STENCIL_ATTACHMENT || attachment == GL_DEPTH_STENCIL_ATTACHMENT;
    // Setting a target attaches its depth again each time: the same buffer
    // or texture at the same point is no change.
    bool depthStencilChanged = false;
    if (depthPoint && (a.depth != name || a.depthTexture != isTexture)) {
        depthStencilChanged = true;
        if (a.depthTexture) CountDepthStencilUse(a.depth, false);
        if (isTexture) CountDepthStencilUse(name, true);
        a.depth = name;
        a.depthTexture = isTexture;
    }
    if (stencilPoint && (a.stencil != name || a.stencilTexture != isTexture)) {
        depthStencilChanged = true;
        if (a.stencilTexture) CountDepthStencilUse(a.stencil, false);
        if (isTexture) CountDepthStencilUse(name, true);
        a.stencil = name;
        a.stencilTexture = isTexture;
    }
    if (attachment == GL_COLOR_ATTACHMENT0) {
        a.colourTexture = isTexture ? name : 0;
        if (isTexture) {
            GLuint& owner = g_colourTextureOwner[name];
            if (owner != framebuffer) {
                const auto earlier = g_attachments.find(owner);
                if (owner != 0 && earlier != g_attachments.end() && earlier->second.colourTexture == name)
                    earlier->second.colourTexture = 0;
                owner = framebuffer;
            }
        }
    } else if (!depthPoint && !stencilPoint)
        a.extraColour = name != 0;
    // A colour attachment, or any of another framebuffer's, may hand a
    // surface's colour texture on.
    if (!draw || (!depthPoint && !stencilPoint)) g_surfaceClear.pending = false;
    // What was owed was owed to the buffers attached until now.
    if (depthStencilChanged) RecountDepthStencilBindings();
    if (g_Recording && (depthStencilChanged || !draw)) HoldOwedClears(framebuffer);
    if (!draw) {
        // Another framebuffer's attachments: nothing counts as cleared.
        g_framebufferSizes.clear();
        if (!g_Recording) return;
        g_clears.clear();
        ++g_targets;
        return;
    }
    if (attachment == GL_COLOR_ATTACHMENT0) {
        const auto size = g_textureSizes.find(name);
        if (texture && name != 0 && size != g_textureSizes.end())
            g_framebufferSizes[g_state.framebuffer] = size->second;
        else
            g_framebufferSizes.erase(g_state.framebuffer);
    }
    if (!g_Recording) return;
    TargetClears& t = ClearsOf(g_state.framebuffer);
    if (attachment == GL_COLOR_ATTACHMENT0) {
        t.cleared &= static_cast<uint8_t>(~kColourCleared);
        if (name != 0) ++g_targets;
    } else if (attachment == GL_DEPTH_ATTACHMENT) {
        t.cleared &= static_cast<uint8_t>(~kDepthCleared);
    } else if (attachment == GL_STENCIL_ATTACHMENT) {
        t.cleared &= static_cast<uint8_t>(~kStencilCleared);
    } else if (attachment == GL_DEPTH_STENCIL_ATTACHMENT) {
        t.cleared &= static_cast<uint8_t>(~(kDepthCleared | kStencilCleared));
    } else if (name != 0) {
        // Drawing into more than one colour target at once is not followed.
        g_reusable = false;
    }
}

void TrackArrayBuffer(GLenum target, GLuint name) {
    if (target == GL_ARRAY_BUFFER) g_state.arrayBuffer = name;
}

void TrackBlendFunc(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha) {
    g_state.blendSrc[0] = srcRGB;
    g_state.blendDst[0] = dstRGB;
    g_state.blendSrc[1] = srcAlpha;
    g_state.blendDst[1] = dstAlpha;
}

void TrackBlendEquation(GLenum rgb, GLenum alpha) {
    g_state.blendEquation[0] = rgb;
    g_state.blendEquation[1] = alpha;
}

void TrackScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    g_state.scissor[0] = x;
    g_state.scissor[1] = y;
    g_state.scissor[2] = width;
    g_state.scissor[3] = height;
}

namespace {

bool EightBitFormat(GLint format) {
    switch (format) {
        case GL_RGBA:
        case GL_RGBA8:
        case GL_RGB:
        case GL_RGB8:
            return true;
        default:
            return false;
    }
}

}  // namespace

void TrackTextureImage(GLenum target, GLint level, GLint format, GLsizei width, GLsizei height) {
    if (target != GL_TEXTURE_2D || level != 0) return;
    // A call that went straight to OpenGL: the binding is read, not followed.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    g_textureSizes[static_cast<GLuint>(bound)] = {width, height, EightBitFormat(format)};
    ForgetTargetFacts();
}

namespace {

// The size of a framebuffer's colour texture, when it has one of known size
// and draws into no other colour buffer.
const Size* ColourTextureSize(GLuint framebuffer) { return FactsOf(framebuffer).colourSize; }

// The current scissor box holds the whole of a surface's texture, or is off.
bool ScissorHoldsWhole(const Size& size) {
    const GLint* box = g_state.scissor;
    return !g_state.scissorTest ||
           (box[0] <= 0 && box[1] <= 0 && box[0] + box[2] >= size.width && box[1] + box[3] >= size.height);
}

// Takes the colour part out of a pending clear's held record.
void LeaveOutColour(const PendingColourClear& c) {
    const GLbitfield rest = c.mask & ~GLbitfield(GL_COLOR_BUFFER_BIT);
    std::memcpy(g_frame.commands.data() + c.maskAt, &rest, sizeof rest);
}

// A colour clear of the current target, made just before its record is appended.
void NoteColourClear(GLbitfield mask) {
    const PendingColourClear c{true, g_state.framebuffer, g_frame.commands.size() + kRecordHeader, mask};
    if (c.framebuffer == 0) {
        g_windowClear = c;
        return;
    }
    // A whole clear of every channel of the surface a clear is still pending
    // on writes every pixel that one wrote, before anything could read them.
    const Size* size = ColourTextureSize(c.framebuffer);
    const bool allColour =
        g_state.colourMask[0] && g_state.colourMask[1] && g_state.colourMask[2] && g_state.colourMask[3];
    if (g_surfaceClear.pending && g_surfaceClear.framebuffer == c.framebuffer && size && allColour &&
        ScissorHoldsWhole(*size)) {
        LeaveOutColour(g_surfaceClear);
        ++g_surfaceClearsLeftOut;
    }
    g_surfaceClear = size ? c : PendingColourClear();
}

// The draw about to be made onto the surface a colour clear is pending on
// replaces every pixel of its texture and reads none of it.
bool DrawReplacesSurface(int whole) {
    const Size* size = ColourTextureSize(g_surfaceClear.framebuffer);
    const GLint* v = g_state.viewport;
    return whole != 0 && size && v[0] == 0 && v[1] == 0 && v[2] == size->width && v[3] == size->height &&
           ScissorHoldsWhole(*size) && Replaces(whole == kOpaqueDraw) &&
           !AnyBound(FactsOf(g_surfaceClear.framebuffer).colourTexture);
}

}  // namespace

void TrackClear(GLbitfield mask) {
    if (!g_Recording) return;
    NoteTargetWrite(false, true);
    const GLbitfield depthStencil = mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (depthStencil != 0) NoteDepthStencilClear(depthStencil);
    // Called just before the clear's record is appended: its mask is the
    // record's first argument.
    if (mask & GL_COLOR_BUFFER_BIT) NoteColourClear(mask);
    NoteWritten();
    if (g_state.scissorTest) {
        // A scissored clear is whole when its box covers the framebuffer's texture.
        const auto size = g_framebufferSizes.find(g_state.framebuffer);
        if (g_state.framebuffer == 0 || size == g_framebufferSizes.end()) return;
        const GLint* box = g_state.scissor;
        if (box[0] > 0 || box[1] > 0 || box[0] + box[2] < size->second.width || box[1] + box[3] < size->second.height)
            return;
    }
    TargetClears& t = ClearsOf(g_state.framebuffer);
    const bool allColour =
        g_state.colourMask[0] && g_state.colourMask[1] && g_state.colourMask[2] && g_state.colourMask[3];
    if ((mask & GL_COLOR_BUFFER_BIT) && allColour) {
        t.cleared |= kColourCleared;
        if (!g_drewYet) g_clearedBeforeDrawing.push_back(g_state.framebuffer);
    }
    if ((mask & GL_DEPTH_BUFFER_BIT) && g_state.depthMask) t.cleared |= kDepthCleared;
    if ((mask & GL_STENCIL_BUFFER_BIT) && (g_state.stencilMask & kFullStencilMask) == kFullStencilMask)
        t.cleared |= kStencilCleared;
}

namespace {

// A factor that does not read the target.
bool SourceFactor(GLenum f) {
    switch (f) {
        case GL_DST_COLOR:
        case GL_ONE_MINUS_DST_COLOR:
        case GL_DST_ALPHA:
        case GL_ONE_MINUS_DST_ALPHA:
        case GL_SRC_ALPHA_SATURATE:
            return false;
        default:
            return true;
    }
}

// Drawing over the current target's contents settles when repeated: an 8-bit
// target, and blending that is monotonic in what it blends over.
bool Settles() {
    bool eightBit = g_state.framebuffer == 0;
    const auto info = g_framebufferSizes.find(g_state.framebuffer);
    if (info != g_framebufferSizes.end()) eightBit = info->second.eightBit;
    if (!eightBit) return false;
    if (!g_state.blend) return true;
    for (int i = 0; i < 2; ++i) {
        if (g_state.blendEquation[i] == GL_FUNC_SUBTRACT) return false;
        if (!SourceFactor(g_state.blendSrc[i]) || !SourceFactor(g_state.blendDst[i])) return false;
    }
    return true;
}

// The pending clear of the window keeps its depth and stencil parts only.
void LeaveOutWindowColourClear() {
    LeaveOutColour(g_windowClear);
    ++g_windowClearsLeftOut;
}

}  // namespace

void TrackArrayDraw(GLint first, GLsizei count) {
    if (g_Recording) {
        DrawPlace& p = g_frame.places.emplace_back();
        const NotedPositions& n = g_nextPositions;
        if (n.known && first >= 0 && count > 0) {
            std::copy(n.matrix, n.matrix + 16, p.matrix);
            std::copy(g_state.viewport, g_state.viewport + 4, p.viewport);
            p.offset = n.offset + size_t(first) * n.stride;
            p.stride = n.stride;
            p.count = count;
            p.known = p.offset + size_t(count - 1) * n.stride + kPositionBytes <= g_frame.vertices.size();
        }
        g_nextPositions.known = false;
    }
    TrackDraw();
}

void NoteDrawPositions(const void* vertices, int stride, const float* matrix) {
    if (!g_Recording) return;
    NotedPositions& n = g_nextPositions;
    n.known = stride >= int(kPositionBytes) && matrix && ArenaOffset(vertices, &n.offset);
    if (!n.known) return;
    n.stride = uint32_t(stride);
    std::copy(matrix, matrix + 16, n.matrix);
}

void TrackDraw() {
    if (!g_Recording) return;
    g_drewYet = true;
    NoteWritten();
    const int whole = g_wholeDraw;
    g_wholeDraw = 0;
    if (g_state.framebuffer == 0 && g_windowClear.pending) {
        if (whole != 0 && Replaces(whole == kOpaqueDraw)) LeaveOutWindowColourClear();
        g_windowClear.pending = false;
    }
    // Any draw could sample the surface's colour texture: only the first,
    // on the surface, can take the clear's place.
    if (g_surfaceClear.pending) {
        if (g_state.framebuffer == g_surfaceClear.framebuffer && DrawReplacesSurface(whole)) {
            LeaveOutColour(g_surfaceClear);
            ++g_surfaceClearsLeftOut;
        }
        g_surfaceClear.pending = false;
    }
    const bool testsDepth = g_state.depthTest && !(g_state.depthFunc == GL_ALWAYS && !g_state.depthMask);
    if (testsDepth || g_state.stencilTest)
        HoldOwedClears(g_state.framebuffer);
    else if (MaySampleDepthStencil() && OwesSurfaceClears())
        HoldOwedClears(kAnySurface);
    if (!g_reusable) return;
    TargetClears& t = ClearsOf(g_state.framebuffer);
    if (whole != 0 && Replaces(whole == kOpaqueDraw)) t.cleared |= kColourCleared;
    if (g_state.framebuffer != 0) {
        const GLuint texture = FactsOf(g_state.framebuffer).colourTexture;
        const bool depthMatters = g_state.depthTest && !(g_state.depthFunc == GL_ALWAYS && !g_state.depthMask);
        NoteTargetWrite(true, (t.cleared & kColourCleared) && !depthMatters && !g_state.stencilTest && texture != 0 &&
                                  !AnyBound(texture));
    } else {
        NoteTargetWrite(true, true);
    }
    const bool writesColour =
        g_state.colourMask[0] || g_state.colourMask[1] || g_state.colourMask[2] || g_state.colourMask[3];
    if (writesColour && !(t.cleared & kColourCleared)) {
        if (Settles()) {
            if (std::find(g_converging.begin(), g_converging.end(), g_state.framebuffer) == g_converging.end())
                g_converging.push_back(g_state.framebuffer);
        } else
            g_reusable = false;
    }
    const bool depthMatters = g_state.depthTest && !(g_state.depthFunc == GL_ALWAYS && !g_state.depthMask);
    if (depthMatters && !(t.cleared & kDepthCleared)) g_reusable = false;
    if (g_state.stencilTest && !(t.cleared & kStencilCleared)) g_reusable = false;
}

void TrackTextureBinding(GLenum target, GLuint name) {
    if (target != GL_TEXTURE_2D) return;
    const unsigned unit = static_cast<unsigned>(g_state.activeTexture - GL_TEXTURE0);
    if (unit >= kTrackedUnits) {
        if (name != 0) g_untrackedUnitUsed = true;
        return;
    }
    NoteUnitBinding(unit, name);
    // Without the state known the active unit may not be the one followed.
    if (!g_stateKnown) g_bindingsKnown = false;
}

void TrackTexturesDeleted(GLsizei n, const GLuint* names) {
    ForgetTargetFacts();
    for (GLsizei i = 0; names && i < n; ++i) {
        if (names[i] == 0) continue;
        g_textureSizes.erase(names[i]);
        for (unsigned unit = 0; unit < kTrackedUnits; ++unit)
            if (g_bound2D[unit] == names[i]) NoteUnitBinding(unit, 0);
        // A framebuffer keeps a deleted texture attached: its name, made
        // anew, is another texture.
        const auto owner = g_colourTextureOwner.find(names[i]);
        if (owner == g_colourTextureOwner.end()) continue;
        const auto a = g_attachments.find(owner->second);
        if (a != g_attachments.end() && a->second.colourTexture == names[i]) a->second.colourTexture = 0;
        g_colourTextureOwner.erase(owner);
    }
}

void TrackBlit(GLbitfield mask) {
    TrackDraw();
    if (g_Recording && g_state.framebuffer != 0) g_surfaceFits = false;
    // A blit of depth or stencil reads one framebuffer's and writes another's.
    if (g_Recording && (mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT))) HoldOwedClears(0, true);
}

void TrackUnsettling() {
    // These calls may also change state the log follows.
    g_stateKnown = false;
    g_windowClear.pending = false;
    g_surfaceClear.pending = false;
    if (!g_Recording) return;
    g_reusable = false;
    HoldOwedClears(0, true);
}

void TrackBufferChoice(bool draw) {
    // Each framebuffer keeps its own choice: only the window's matters here.
    if ((draw ? g_state.framebuffer : g_state.readFramebuffer) == 0) g_windowClear.pending = false;
    if (draw && g_state.framebuffer == g_surfaceClear.framebuffer) g_surfaceClear.pending = false;
}

bool AnswerBoolean(GLenum name, GLboolean* out) {
    if (name == GL_COLOR_WRITEMASK) {
        for (int i = 0; i < 4; ++i) out[i] = g_state.colourMask[i] ? GL_TRUE : GL_FALSE;
        return true;
    }
    if (name == GL_DEPTH_WRITEMASK) {
        out[0] = g_state.depthMask ? GL_TRUE : GL_FALSE;
        return true;
    }
    return false;
}

bool AnswerFloat(GLenum name, GLfloat* out) {
    if (name != GL_COLOR_CLEAR_VALUE) return false;
    std::copy(g_state.clearColour, g_state.clearColour + 4, out);
    return true;
}

bool AnswerInteger(GLenum name, GLint* out) {
    if (name == GL_FRAMEBUFFER_BINDING) {
        *out = static_cast<GLint>(g_state.framebuffer);
        return true;
    }
    if (name == GL_ARRAY_BUFFER_BINDING) {
        *out = static_cast<GLint>(g_state.arrayBuffer);
        return true;
    }
    if (name == GL_VIEWPORT) {
        for (int i = 0; i < 4; ++i) out[i] = g_state.viewport[i];
        return true;
    }
    return false;
}

}  // namespace GLCommandLog

void GLLoggedCall<&::glVertexAttribPointer>::Call(GLuint index, GLint size, GLenum type, GLboolean normalised,
                                                  GLsizei stride, const void* pointer) {
    if (GLCommandLog::g_Recording) {
        Held h{};
        h.index = index;
        h.size = size;
        h.type = type;
        h.stride = stride;
        h.normalised = normalised;
        size_t offset = 0;
        bool held = true;
        if (GLCommandLog::g_state.arrayBuffer != 0) {
            h.where = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
        } else if (GLCommandLog::ArenaOffset(pointer, &offset)) {
            h.where = offset;
            h.inFrame = 1;
        } else {
            held = false;
        }
        if (held) {
            uint8_t* at = GLCommandLog::AppendFixed<sizeof h>(&Replay);
            std::memcpy(at, &h, sizeof h);
            return;
        }
        GLCommandLog::Sync();
    }
    GLCommandLog::Outside();
    glVertexAttribPointer(index, size, type, normalised, stride, pointer);
}
