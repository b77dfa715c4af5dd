// Holds a window frame's OpenGL commands back until the frame ends, so that a
// frame that would draw exactly what is already on screen is not drawn again.
//
// Invariants:
// - Commands reach OpenGL in the order they were issued: at the frame's end,
//   or at the first call that needs an answer from OpenGL (from then on the
//   frame's calls go straight through and the frame is drawn).
// - A frame is dropped only when its commands (with every value and vertex
//   they read) are byte for byte those of the frames last drawn and shown,
//   enough of those frames were drawn in a row for every target they write to
//   hold its settled contents, every target is cleared whole before it is
//   drawn into (or, drawn over with blending that settles, was read back
//   unchanged by the last of those frames), and nothing reached OpenGL
//   outside the log since. Its result is then provably the picture on screen.
// - One drawing suffices for a frame that reads nothing its targets held
//   before it (every target but the window cleared whole before its first
//   draw) when it followed the frame drawn before it directly and leaves
//   OpenGL's state as that frame did (GLFrameState.h): its repeat starts
//   from the state its drawing started from.
// - A frame that differs from the one drawn before it only in draws into one
//   surface (whose texture keeps its pixels), each of known bounds, with the
//   state around those draws left alike, is drawn with that surface's writes
//   cut to the union of the changed draws' old and new bounds: outside it the
//   surface already holds what the frame would draw, inside it the frame is
//   drawn whole (a draw there of known bounds wholly outside the box, which
//   would write nothing under the scissor, is left out; every other command
//   runs). When the frame's only writes on the window are clears and
//   one-to-one copies of that surface, the window's box those copies change
//   is known (WindowBox), so the frame may be shown by copying that box; and
//   while the window's back buffer holds the frame shown (it was shown so,
//   NoteWindowKept), the window's writes are cut to that box too. Every other
//   target is drawn whole.
// - Off (the default, and headless), every call goes straight to OpenGL.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace GLCommandLog {

// Replays one held command from its argument bytes.
using Replayer = void (*)(const uint8_t* args);

// True between BeginFrame and EndFrame while the frame's calls are held.
extern bool g_Recording;

// The window's context turns the log on; off, BeginFrame holds nothing.
void SetEnabled(bool on);
bool Enabled();
// Starts holding the frame's commands.
void BeginFrame();
// Ends the frame. Returns true when its commands were run (the frame is to
// be finished and shown as before), false when they were dropped because
// they would draw the picture already shown. mayReuse is false for a frame
// that will not be shown or that something else draws over.
bool EndFrame(bool mayReuse);
// Something changed OpenGL's state or the window's contents outside the log
// (another drawer, an exposed window): the next frame is drawn.
void NoteOutsideWork();
// The next draw covers the whole current target (the caller has checked the
// geometry, the viewport, the scissor box and the shader): with an opaque
// colour, or with any colour when blending is off. When blending and the
// tests cannot make its result depend on what the target held, the log
// counts that draw as the target's colour clear.
void NoteWholeTargetDraw(bool opaque);

// The next draw's positions are the first three floats of each of its
// vertices, `stride` bytes apart from `vertices` on (memory KeepClientArray
// returned), and its shader takes them to clip space by `matrix` (16 floats,
// column by column) and nothing else. Should the draw change from one frame
// to the next, the log works out from them the box of pixels it can touch,
// and only that box is drawn again.
void NoteDrawPositions(const void* vertices, int stride, const float* matrix);

// After EndFrame drew a frame: whether everything it changed on the window
// lies in the box x, y (bottom left), w x h of the window's pixels, the rest
// being what the frame shown before it drew there.
bool WindowBox(int box[4]);
// How the frame just drawn was shown: true when by a copy of its WindowBox
// to the front, which leaves the back buffer holding the whole frame; false
// when by a swap (or not at all), after which the back buffer is unknown.
void NoteWindowKept(bool kept);

// Frames dropped and frames drawn while the log was on (for benches and tests).
uint64_t FramesReused();
uint64_t FramesDrawn();
// Of the frames drawn, those drawn with one surface's writes cut to the box
// its changed draws cover, and that box's last size (tests).
uint64_t FramesDrawnInABox();
// Of those, the frames whose window writes were cut to their window box too.
uint64_t FramesDrawnInAWindowBox();
// Draws of those frames left out because they fell wholly outside the box
// (tests).
uint64_t DrawsLeftOutOfBoxes();
void LastBox(int box[4]);
// Colour clears of the window left out of held frames because the frame's
// next draw there, before anything could read them, replaced every pixel
// (the clear's depth and stencil parts still run), for tests.
uint64_t WindowColourClearsLeftOut();
// The same for surfaces: colour clears left out because the next draw there,
// or a later whole clear, replaced every pixel of the surface's texture
// before anything could read it (for tests).
uint64_t SurfaceColourClearsLeftOut();
// Depth and stencil clears held back because nothing had yet tested or
// written what they cleared (run before the first command that may), for tests.
uint64_t DepthStencilClearsOwed();
// Whether the state the log keeps (the bindings, tests, masks, blending,
// scissor box and viewport a frame starts from) is what OpenGL holds, asked
// of OpenGL (tests); true when the log keeps none.
bool KeptStateIsOpenGLs();
// Clears everything held and every count (tests).
void ResetForTest();

// --- used by the held calls ---------------------------------------------------

// A run of bytes that grows at its end without first filling what it adds:
// each record, and each kept vertex array, writes every byte it takes (its
// padding zeroed, so that equal frames compare equal), and the memory is
// kept from one frame to the next.
class Bytes {
public:
    Bytes() = default;
    Bytes(Bytes&& other) noexcept
        : m_data(std::move(other.m_data)),
          m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0)) {}
    Bytes& operator=(Bytes&& other) noexcept {
        m_data = std::move(other.m_data);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        return *this;
    }

    uint8_t* data() { return m_data.get(); }
    const uint8_t* data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity; }
    void clear() { m_size = 0; }
    void reserve(size_t n) {
        if (n > m_capacity) Reallocate(n);
    }
    // Takes n more bytes at the end, to be written by the caller.
    uint8_t* Grow(size_t n) {
        if (n > m_capacity - m_size) [[unlikely]]
            Reallocate(std::max(m_size + n, m_capacity * 2));
        uint8_t* at = m_data.get() + m_size;
        m_size += n;
        return at;
    }
    bool operator==(const Bytes& other) const {
        return m_size == other.m_size && (m_size == 0 || std::memcmp(m_data.get(), other.m_data.get(), m_size) == 0);
    }

private:
    void Reallocate(size_t n);

    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// The held frame's commands: one record a call, the replayer, the argument
// size (four bytes, then four zero), then the arguments, padded with zeros to
// kAlignment.
extern Bytes* const g_heldCommands;
constexpr size_t kRecordHeader = 16;
constexpr size_t kAlignment = 8;

// Starts a record of size bytes of arguments taking padded (size rounded up
// to kAlignment) after its header; returns where the arguments go.
inline uint8_t* StartRecord(Replayer replay, size_t size, size_t padded) {
    uint8_t* record = g_heldCommands->Grow(kRecordHeader + padded);
    const uint32_t header[2] = {static_cast<uint32_t>(size), 0};
    std::memcpy(record, &replay, sizeof replay);
    std::memcpy(record + sizeof replay, header, sizeof header);
    // The padding lies in the last word: zeroed before the arguments are
    // written over the rest of it.
    if (padded != size) {
        const uint64_t zero = 0;
        std::memcpy(record + kRecordHeader + padded - sizeof zero, &zero, sizeof zero);
    }
    return record + kRecordHeader;
}
static_assert(kAlignment == sizeof(uint64_t));

// Appends a command; returns where its size bytes of arguments go.
uint8_t* Append(Replayer replay, size_t size);
// The same for arguments of a size known where the call is made.
template <size_t Size>
inline uint8_t* AppendFixed(Replayer replay) {
    return StartRecord(replay, Size, (Size + kAlignment - 1) / kAlignment * kAlignment);
}
// A call that needs OpenGL now: runs what is held; the frame goes straight through.
void Sync();
// A held kind of call made while nothing is held.
void Outside();
// Client vertex memory a draw reads: copied into the frame's own memory while
// recording (its bytes become part of the frame), else returned as it is.
const void* KeepClientArray(const void* data, size_t bytes);
// While recording, the run of held commands now recorded (a new one at each
// frame's start: an offset into one run's copied vertices means nothing in
// another); 0 while nothing is held.
uint64_t HeldRun();
// KeepClientArray placing the copy a whole number of `stride` bytes past
// the byte `from` of the run's copied vertices (the gap zeroed), that number
// in *strides: a draw whose attribute arrays point at `from` reads it as
// vertices from *strides on. Null, with nothing kept, while not recording,
// with a buffer object bound, or for a `from` past the run's vertices.
const void* KeepClientArrayPast(const void* data, size_t bytes, size_t from, size_t stride, size_t* strides);
// A pointer the held vertex-attribute call may keep: true with its offset in
// the frame's copied vertex memory.
bool ArenaOffset(const void* pointer, size_t* offset);
const void* ArenaPointer(size_t offset);
// Runs a held framebuffer completeness check, reporting an incomplete one.
void ReplayFramebufferCheck(const uint8_t* args);
// Runs a depth or stencil clear held back from an earlier point, as it was
// made there (its target, values, masks and scissor box), leaving the state.
void ReplayOwedClear(const uint8_t* args);

// What the log tracks to tell whether a frame's result depends on what its
// targets held before, and to answer the few state queries made in a frame.
void TrackCapability(GLenum cap, bool on);
void TrackColourMask(bool r, bool g, bool b, bool a);
void TrackDepthMask(bool on);
void TrackAttribArrayEnabled(GLuint index);
void TrackAttribArrayDisabled(GLuint index);
void TrackStencilMask(GLuint mask);
void TrackDepthFunc(GLenum func);
void TrackClearColour(float r, float g, float b, float a);
void TrackClearDepth(double depth);
void TrackClearStencil(GLint stencil);
// A depth or stencil buffer's storage is made anew.
void TrackDepthStencilStorage();
void TrackFramebuffer(GLenum target, GLuint name);
void TrackViewport(GLint x, GLint y, GLsizei w, GLsizei h);
void TrackAttachment(GLenum target, GLenum attachment, GLuint name, bool texture);
void TrackArrayBuffer(GLenum target, GLuint name);
void TrackActiveTexture(GLenum unit);
void TrackProgram(GLuint program);
// Deleting a bound framebuffer or buffer binds 0 in its place.
void TrackFramebuffersDeleted(GLsizei n, const GLuint* names);
void TrackBuffersDeleted(GLsizei n, const GLuint* names);
void TrackBlendFunc(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha);
void TrackBlendEquation(GLenum rgb, GLenum alpha);
void TrackClear(GLbitfield mask);
void TrackScissor(GLint x, GLint y, GLsizei width, GLsizei height);
void TrackTextureImage(GLenum target, GLint level, GLint format, GLsizei width, GLsizei height);
void TrackDraw();
// A draw of vertex arrays (whose positions may have been noted).
void TrackArrayDraw(GLint first, GLsizei count);
// A blit of the buffers in `mask` from the read framebuffer to the draw one.
void TrackBlit(GLbitfield mask);
// A texture bound on the active unit, and textures deleted.
void TrackTextureBinding(GLenum target, GLuint name);
void TrackTexturesDeleted(GLsizei n, const GLuint* names);
void TrackUnsettling();
// The colour buffer drawn into (draw) or read from is chosen anew for the
// bound framebuffer.
void TrackBufferChoice(bool draw);
// Answers a state query from what is tracked while recording; false when the
// query is not one of them.
bool AnswerBoolean(GLenum name, GLboolean* out);
bool AnswerFloat(GLenum name, GLfloat* out);
bool AnswerInteger(GLenum name, GLint* out);

}  // namespace GLCommandLog

namespace GLCommandLogDetail {

template <typename T>
inline T Read(const uint8_t*& at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

template <typename T>
inline void Write(uint8_t*& at, T value) {
    std::memcpy(at, &value, sizeof value);
    at += sizeof value;
}

// Per-call tracking, run whether the call is held or not.
template <auto F>
struct Track {
    template <typename... A>
    static void On(A...) {}
};

}  // namespace GLCommandLogDetail

// One OpenGL entry point as the back end calls it (the redirects in
// GLHeaders.h route every call through here). Calls that return nothing and
// take only values are held while recording; any other is a sync point.
template <auto F>
struct GLLoggedCall;

template <typename R, typename... P, R (*F)(P...)>
struct GLLoggedCall<F> {
    static constexpr bool kHeld = std::is_void_v<R> && (std::is_arithmetic_v<P> && ...);

    static void Replay(const uint8_t* args) {
        if constexpr (sizeof...(P) == 0) {
            F();
        } else {
            const uint8_t* at = args;
            // A braced list reads the arguments in order.
            const std::tuple<P...> values{GLCommandLogDetail::Read<P>(at)...};
            std::apply(F, values);
        }
    }

    static R Call(P... p) {
        if constexpr (kHeld) {
            GLCommandLogDetail::Track<F>::On(p...);
            if (GLCommandLog::g_Recording) {
                uint8_t* at = GLCommandLog::AppendFixed<(sizeof(P) + ... + 0)>(&Replay);
                (GLCommandLogDetail::Write(at, p), ...);
                return;
            }
            GLCommandLog::Outside();
            F(p...);
        } else {
            GLCommandLog::Sync();
            GLCommandLogDetail::Track<F>::On(p...);
            return F(p...);
        }
    }
};

// --- calls with more than values, and the tracked ones -------------------------

// glUniform*v: count vectors of N values.
template <auto F, int N>
struct GLLoggedVector;

template <typename T, void (*F)(GLint, GLsizei, const T*), int N>
struct GLLoggedVector<F, N> {
    static void Replay(const uint8_t* args) {
        const uint8_t* at = args;
        const GLint location = GLCommandLogDetail::Read<GLint>(at);
        const GLsizei count = GLCommandLogDetail::Read<GLsizei>(at);
        F(location, count, reinterpret_cast<const T*>(at));
    }
    static void Call(GLint location, GLsizei count, const T* values) {
        if (GLCommandLog::g_Recording && count >= 0 && values) {
            const size_t bytes = size_t(count) * N * sizeof(T);
            uint8_t* at = GLCommandLog::Append(&Replay, sizeof(GLint) + sizeof(GLsizei) + bytes);
            GLCommandLogDetail::Write(at, location);
            GLCommandLogDetail::Write(at, count);
            std::memcpy(at, values, bytes);
            return;
        }
        if (GLCommandLog::g_Recording) GLCommandLog::Sync();
        GLCommandLog::Outside();
        F(location, count, values);
    }
};

// glUniformMatrix*fv: count matrices of N values.
template <auto F, int N>
struct GLLoggedMatrix;

template <void (*F)(GLint, GLsizei, GLboolean, const GLfloat*), int N>
struct GLLoggedMatrix<F, N> {
    static void Replay(const uint8_t* args) {
        const uint8_t* at = args;
        const GLint location = GLCommandLogDetail::Read<GLint>(at);
        const GLsizei count = GLCommandLogDetail::Read<GLsizei>(at);
        const GLboolean transpose = GLCommandLogDetail::Read<GLboolean>(at);
        at += 7;  // the values stay 8-byte aligned
        F(location, count, transpose, reinterpret_cast<const GLfloat*>(at));
    }
    static void Call(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values) {
        if (GLCommandLog::g_Recording && count >= 0 && values) {
            const size_t bytes = size_t(count) * N * sizeof(GLfloat);
            uint8_t* at = GLCommandLog::Append(&Replay, 16 + bytes);
            GLCommandLogDetail::Write(at, location);
            GLCommandLogDetail::Write(at, count);
            GLCommandLogDetail::Write(at, transpose);
            std::memset(at, 0, 7);
            at += 7;
            std::memcpy(at, values, bytes);
            return;
        }
        if (GLCommandLog::g_Recording) GLCommandLog::Sync();
        GLCommandLog::Outside();
        F(location, count, transpose, values);
    }
};

template <>
struct GLLoggedCall<&::glUniform1fv> : GLLoggedVector<&::glUniform1fv, 1> {};
template <>
struct GLLoggedCall<&::glUniform2fv> : GLLoggedVector<&::glUniform2fv, 2> {};
template <>
struct GLLoggedCall<&::glUniform3fv> : GLLoggedVector<&::glUniform3fv, 3> {};
template <>
struct GLLoggedCall<&::glUniform4fv> : GLLoggedVector<&::glUniform4fv, 4> {};
template <>
struct GLLoggedCall<&::glUniform1iv> : GLLoggedVector<&::glUniform1iv, 1> {};
template <>
struct GLLoggedCall<&::glUniform2iv> : GLLoggedVector<&::glUniform2iv, 2> {};
template <>
struct GLLoggedCall<&::glUniform3iv> : GLLoggedVector<&::glUniform3iv, 3> {};
template <>
struct GLLoggedCall<&::glUniform4iv> : GLLoggedVector<&::glUniform4iv, 4> {};
template <>
struct GLLoggedCall<&::glUniformMatrix2fv> : GLLoggedMatrix<&::glUniformMatrix2fv, 4> {};
template <>
struct GLLoggedCall<&::glUniformMatrix3fv> : GLLoggedMatrix<&::glUniformMatrix3fv, 9> {};
template <>
struct GLLoggedCall<&::glUniformMatrix4fv> : GLLoggedMatrix<&::glUniformMatrix4fv, 16> {};

template <>
struct GLLoggedCall<&::glDrawBuffers> {
    static void Replay(const uint8_t* args) {
        const uint8_t* at = args;
        const GLsizei count = GLCommandLogDetail::Read<GLsizei>(at);
        at += 4;
        glDrawBuffers(count, reinterpret_cast<const GLenum*>(at));
    }
    static void Call(GLsizei count, const GLenum* buffers) {
        GLCommandLog::TrackBufferChoice(true);
        if (GLCommandLog::g_Recording && count >= 0 && buffers) {
            const size_t bytes = size_t(count) * sizeof(GLenum);
            uint8_t* at = GLCommandLog::Append(&Replay, 8 + bytes);
            GLCommandLogDetail::Write(at, count);
            std::memset(at, 0, 4);
            std::memcpy(at + 4, buffers, bytes);
            return;
        }
        if (GLCommandLog::g_Recording) GLCommandLog::Sync();
        GLCommandLog::Outside();
        glDrawBuffers(count, buffers);
    }
};

// The attribute pointer is held when it is an offset into a bound buffer or
// points into the frame's copied vertices (kept as an offset there).
template <>
struct GLLoggedCall<&::glVertexAttribPointer> {
    struct Held {
        GLuint index;
        GLint size;
        GLenum type;
        GLsizei stride;
        uint64_t where;  // buffer offset, or offset into the frame's vertices
        uint8_t normalised;
        uint8_t inFrame;
        uint8_t pad[6];
    };
    static void Replay(const uint8_t* args) {
        Held h;
        std::memcpy(&h, args, sizeof h);
        const void* pointer = h.inFrame ? GLCommandLog::ArenaPointer(size_t(h.where))
                                        : reinterpret_cast<const void*>(static_cast<uintptr_t>(h.where));
        glVertexAttribPointer(h.index, h.size, h.type, h.normalised, h.stride, pointer);
    }
    static void Call(GLuint index, GLint size, GLenum type, GLboolean normalised, GLsizei stride, const void* pointer);
};

template <>
struct GLLoggedCall<&::glGetError> {
    // A frame being held has reached OpenGL with nothing yet: an error of its
    // commands is reported by the next check after they run.
    static GLenum Call() {
        if (GLCommandLog::g_Recording) return GL_NO_ERROR;
        return glGetError();
    }
};

template <>
struct GLLoggedCall<&::glGetBooleanv> {
    static void Call(GLenum name, GLboolean* out) {
        if (GLCommandLog::g_Recording && GLCommandLog::AnswerBoolean(name, out)) return;
        GLCommandLog::Sync();
        glGetBooleanv(name, out);
    }
};

template <>
struct GLLoggedCall<&::glGetFloatv> {
    static void Call(GLenum name, GLfloat* out) {
        if (GLCommandLog::g_Recording && GLCommandLog::AnswerFloat(name, out)) return;
        GLCommandLog::Sync();
        glGetFloatv(name, out);
    }
};

template <>
struct GLLoggedCall<&::glGetIntegerv> {
    static void Call(GLenum name, GLint* out) {
        if (GLCommandLog::g_Recording && GLCommandLog::AnswerInteger(name, out)) return;
        GLCommandLog::Sync();
        glGetIntegerv(name, out);
    }
};

namespace GLCommandLogDetail {

template <>
struct Track<&::glEnable> {
    static void On(GLenum cap) { GLCommandLog::TrackCapability(cap, true); }
};
template <>
struct Track<&::glDisable> {
    static void On(GLenum cap) { GLCommandLog::TrackCapability(cap, false); }
};
template <>
struct Track<&::glColorMask> {
    static void On(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
        GLCommandLog::TrackColourMask(r != 0, g != 0, b != 0, a != 0);
    }
};
template <>
struct Track<&::glEnableVertexAttribArray> {
    static void On(GLuint index) { GLCommandLog::TrackAttribArrayEnabled(index); }
};
template <>
struct Track<&::glDisableVertexAttribArray> {
    static void On(GLuint index) { GLCommandLog::TrackAttribArrayDisabled(index); }
};
template <>
struct Track<&::glDepthMask> {
    static void On(GLboolean on) { GLCommandLog::TrackDepthMask(on != 0); }
};
template <>
struct Track<&::glStencilMask> {
    static void On(GLuint mask) { GLCommandLog::TrackStencilMask(mask); }
};
template <>
struct Track<&::glDepthFunc> {
    static void On(GLenum func) { GLCommandLog::TrackDepthFunc(func); }
};
template <>
struct Track<&::glClearColor> {
    static void On(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { GLCommandLog::TrackClearColour(r, g, b, a); }
};
template <>
struct Track<&::glClearDepth> {
    static void On(GLclampd depth) { GLCommandLog::TrackClearDepth(depth); }
};
template <>
struct Track<&::glClearStencil> {
    static void On(GLint stencil) { GLCommandLog::TrackClearStencil(stencil); }
};
template <>
struct Track<&::glRenderbufferStorage> {
    static void On(GLenum, GLenum, GLsizei, GLsizei) { GLCommandLog::TrackDepthStencilStorage(); }
};
template <>
struct Track<&::glViewport> {
    static void On(GLint x, GLint y, GLsizei w, GLsizei h) { GLCommandLog::TrackViewport(x, y, w, h); }
};
template <>
struct Track<&::glBindFramebuffer> {
    static void On(GLenum target, GLuint name) { GLCommandLog::TrackFramebuffer(target, name); }
};
template <>
struct Track<&::glFramebufferTexture2D> {
    static void On(GLenum target, GLenum attachment, GLenum, GLuint name, GLint) {
        GLCommandLog::TrackAttachment(target, attachment, name, true);
    }
};
template <>
struct Track<&::glFramebufferRenderbuffer> {
    static void On(GLenum target, GLenum attachment, GLenum, GLuint name) {
        GLCommandLog::TrackAttachment(target, attachment, name, false);
    }
};
template <>
struct Track<&::glActiveTexture> {
    static void On(GLenum unit) { GLCommandLog::TrackActiveTexture(unit); }
};
template <>
struct Track<&::glUseProgram> {
    static void On(GLuint program) { GLCommandLog::TrackProgram(program); }
};
template <>
struct Track<&::glDeleteFramebuffers> {
    static void On(GLsizei n, const GLuint* names) { GLCommandLog::TrackFramebuffersDeleted(n, names); }
};
template <>
struct Track<&::glDeleteBuffers> {
    static void On(GLsizei n, const GLuint* names) { GLCommandLog::TrackBuffersDeleted(n, names); }
};
template <>
struct Track<&::glBindBuffer> {
    static void On(GLenum target, GLuint name) { GLCommandLog::TrackArrayBuffer(target, name); }
};
template <>
struct Track<&::glBlendFunc> {
    static void On(GLenum src, GLenum dst) { GLCommandLog::TrackBlendFunc(src, dst, src, dst); }
};
template <>
struct Track<&::glBlendFuncSeparate> {
    static void On(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha) {
        GLCommandLog::TrackBlendFunc(srcRGB, dstRGB, srcAlpha, dstAlpha);
    }
};
template <>
struct Track<&::glBlendEquation> {
    static void On(GLenum mode) { GLCommandLog::TrackBlendEquation(mode, mode); }
};
template <>
struct Track<&::glBlendEquationSeparate> {
    static void On(GLenum rgb, GLenum alpha) { GLCommandLog::TrackBlendEquation(rgb, alpha); }
};
template <>
struct Track<&::glScissor> {
    static void On(GLint x, GLint y, GLsizei width, GLsizei height) { GLCommandLog::TrackScissor(x, y, width, height); }
};
template <>
struct Track<&::glTexImage2D> {
    static void On(GLenum target, GLint level, GLint format, GLsizei width, GLsizei height, GLint, GLenum, GLenum,
                   const void*) {
        GLCommandLog::TrackTextureImage(target, level, format, width, height);
    }
};
template <>
struct Track<&::glCompressedTexImage2D> {
    static void On(GLenum target, GLint level, GLenum, GLsizei width, GLsizei height, GLint, GLsizei, const void*) {
        // Compressed textures are never drawn into.
        GLCommandLog::TrackTextureImage(target, level, 0, width, height);
    }
};
template <>
struct Track<&::glClear> {
    static void On(GLbitfield mask) { GLCommandLog::TrackClear(mask); }
};
template <>
struct Track<&::glDrawArrays> {
    static void On(GLenum, GLint first, GLsizei count) { GLCommandLog::TrackArrayDraw(first, count); }
};
template <>
struct Track<&::glBegin> {
    static void On(GLenum) { GLCommandLog::TrackDraw(); }
};
// A blit writes its draw framebuffer as a draw does (the caller blits colour
// only, with the tests and blending that could keep a pixel off).
template <>
struct Track<&::glBlitFramebuffer> {
    static void On(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield mask, GLenum) {
        GLCommandLog::TrackBlit(mask);
    }
};
template <>
struct Track<&::glBindTexture> {
    static void On(GLenum target, GLuint name) { GLCommandLog::TrackTextureBinding(target, name); }
};
template <>
struct Track<&::glDeleteTextures> {
    static void On(GLsizei n, const GLuint* names) { GLCommandLog::TrackTexturesDeleted(n, names); }
};
template <>
struct Track<&::glDrawBuffer> {
    static void On(GLenum) { GLCommandLog::TrackBufferChoice(true); }
};
template <>
struct Track<&::glReadBuffer> {
    static void On(GLenum) { GLCommandLog::TrackBufferChoice(false); }
};
// Calls whose effect the log cannot follow: a frame using them is always drawn.
template <>
struct Track<&::glCopyTexSubImage2D> {
    static void On(GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei) { GLCommandLog::TrackUnsettling(); }
};
template <>
struct Track<&::glPushAttrib> {
    static void On(GLbitfield) { GLCommandLog::TrackUnsettling(); }
};
template <>
struct Track<&::glPopAttrib> {
    static void On() { GLCommandLog::TrackUnsettling(); }
};

}  // namespace GLCommandLogDetail

// A completeness check in a held frame is made when the frame's commands run
// (and reported there); the caller, which only reports it, goes on.
template <>
struct GLLoggedCall<&::glCheckFramebufferStatus> {
    static GLenum Call(GLenum target) {
        if (!GLCommandLog::g_Recording) return glCheckFramebufferStatus(target);
        uint8_t* at = GLCommandLog::AppendFixed<sizeof target>(&GLCommandLog::ReplayFramebufferCheck);
        GLCommandLogDetail::Write(at, target);
        return GL_FRAMEBUFFER_COMPLETE;
    }
};

// Waiting for OpenGL to finish changes no state: outside a held frame it is
// no work the next frame must see.
template <auto F>
struct GLLoggedWait {
    static void Replay(const uint8_t*) { F(); }
    static void Call() {
        if (GLCommandLog::g_Recording) {
            GLCommandLog::AppendFixed<0>(&Replay);
            return;
        }
        F();
    }
};
template <>
struct GLLoggedCall<&::glFinish> : GLLoggedWait<&::glFinish> {};
template <>
struct GLLoggedCall<&::glFlush> : GLLoggedWait<&::glFlush> {};
