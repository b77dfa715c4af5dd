// Drawing a frame that changed from the one shown only in some draws into
// one surface in a box of that surface: the walk of both frames' records,
// their match record by record, the bounds of the changed draws, the box of
// the window that copies of the surface change, and the replay with the
// surface's (and the window's) writes cut to those boxes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "runtime/graphics/opengl/GLCommandLog.h"
#include "runtime/graphics/opengl/GLFrameState.h"
#include "runtime/graphics/opengl/GLHeldFrame.h"

namespace GLCommandLog {

namespace {

// Slack around a draw's box for how rasterisation rounds: a pixel whose
// centre is within a pixel of the vertices' box may be touched by a line
// or point, and the line bias moves vertices by a fraction of one.
constexpr GLint kBoxSlack = 2;
constexpr double kFarthest = double(1 << 30);

using HeldPointer = GLLoggedCall<&::glVertexAttribPointer>::Held;

// The vertex memory one draw reads through one attribute array.
struct AttribRead {
    HeldPointer pointer{};
    size_t from = 0, to = 0;  // within the frame's vertices, when pointer.inFrame
};

// What a frame's walk knows at each of its records: the framebuffer drawn
// into, and for each vertex-array draw what it reads.
struct DrawRead {
    uint32_t enabled = 0;
    AttribRead reads[kAttribsFollowed];
};
struct Walked {
    std::span<const GLFrameState::HeldCommand> records;
    std::vector<GLuint> framebuffer;  // drawn into at each record
    std::vector<int32_t> draw;        // the record's vertex-array draw, or -1
    std::vector<DrawRead> draws;
};

template <typename T>
T ArgAt(const GLFrameState::HeldCommand& c, size_t offset) {
    T value{};
    if (offset + sizeof value <= c.size) std::memcpy(&value, c.args + offset, sizeof value);
    return value;
}

size_t TypeBytes(GLenum type) {
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE:
            return 1;
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
            return 2;
        case GL_INT:
        case GL_UNSIGNED_INT:
        case GL_FLOAT:
            return 4;
        default:
            return 0;
    }
}

// Follows the bound framebuffer and the attribute arrays through a frame;
// false when a draw may read an array the frame did not point itself.
bool WalkFrame(const Frame& frame, Walked* w) {
    w->records = Commands(frame);
    w->framebuffer.reserve(w->records.size());
    w->draw.reserve(w->records.size());
    w->draws.reserve(frame.places.size());
    GLuint framebuffer = frame.start.drawFramebuffer;
    uint32_t enabled = frame.startAttribs;
    uint32_t pointed = 0;
    HeldPointer pointers[kAttribsFollowed] = {};
    for (const GLFrameState::HeldCommand& c : w->records) {
        w->framebuffer.push_back(framebuffer);
        w->draw.push_back(-1);
        if (c.replay == &GLLoggedCall<&::glBindFramebuffer>::Replay) {
            const GLenum target = ArgAt<GLenum>(c, 0);
            if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) framebuffer = ArgAt<GLuint>(c, 4);
        } else if (c.replay == &GLLoggedCall<&::glEnableVertexAttribArray>::Replay ||
                   c.replay == &GLLoggedCall<&::glDisableVertexAttribArray>::Replay) {
            const GLuint index = ArgAt<GLuint>(c, 0);
            if (index >= kAttribsFollowed) return false;
            const uint32_t bit = uint32_t(1) << index;
            enabled = c.replay == &GLLoggedCall<&::glEnableVertexAttribArray>::Replay ? enabled | bit : enabled & ~bit;
        } else if (c.replay == &GLLoggedCall<&::glVertexAttribPointer>::Replay) {
            HeldPointer h;
            std::memcpy(&h, c.args, sizeof h);
            if (h.index >= kAttribsFollowed) return false;
            pointers[h.index] = h;
            pointed |= uint32_t(1) << h.index;
        } else if (c.replay == &GLLoggedCall<&::glDrawArrays>::Replay) {
            if ((enabled & ~pointed) != 0) return false;
            const GLint first = ArgAt<GLint>(c, 4);
            const GLsizei count = ArgAt<GLsizei>(c, 8);
            DrawRead d;
            d.enabled = enabled;
            for (unsigned i = 0; i < kAttribsFollowed; ++i) {
                if ((enabled & (uint32_t(1) << i)) == 0) continue;
                AttribRead& r = d.reads[i];
                r.pointer = pointers[i];
                if (!r.pointer.inFrame || count <= 0) continue;
                const size_t element = TypeBytes(r.pointer.type) * size_t(std::max(r.pointer.size, 0));
                const size_t stride = r.pointer.stride != 0 ? size_t(r.pointer.stride) : element;
                if (element == 0 || first < 0) return false;
                r.from = size_t(r.pointer.where) + size_t(first) * stride;
                r.to = r.from + size_t(count - 1) * stride + element;
                if (r.to > frame.vertices.size()) return false;
            }
            w->draw.back() = static_cast<int32_t>(w->draws.size());
            w->draws.push_back(d);
        }
    }
    return true;
}

// Two held vertex pointers point alike: the same array, layout and buffer,
// a pointer into each frame's own vertices counting as the same wherever
// in them it points (what it reads there is compared apart).
bool SamePointer(HeldPointer x, HeldPointer y) {
    if (x.inFrame && y.inFrame) x.where = y.where = 0;
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// Two vertex-array draws, each as its frame's walk saw it, read the same
// vertices through the same arrays.
bool SameDraw(const Frame& a, const DrawRead& x, const Frame& b, const DrawRead& y) {
    if (x.enabled != y.enabled) return false;
    for (unsigned i = 0; i < kAttribsFollowed; ++i) {
        if ((x.enabled & (uint32_t(1) << i)) == 0) continue;
        const AttribRead& p = x.reads[i];
        const AttribRead& q = y.reads[i];
        if (!SamePointer(p.pointer, q.pointer)) return false;
        if (!p.pointer.inFrame) continue;
        if (p.to - p.from != q.to - q.from ||
            std::memcmp(a.vertices.data() + p.from, b.vertices.data() + q.from, p.to - p.from) != 0)
            return false;
    }
    return true;
}

// Every array the draw reads points into its frame's copied vertices.
bool ReadsOnlyCopies(const DrawRead& d) {
    if (d.enabled == 0) return false;
    for (unsigned i = 0; i < kAttribsFollowed; ++i)
        if ((d.enabled & (uint32_t(1) << i)) != 0 && !d.reads[i].pointer.inFrame) return false;
    return true;
}

enum class Match : uint8_t { Equal, DrawChanged, Differs };

// Record i of the shown frame against record j of this one: equal in all
// they do (a vertex pointer may point elsewhere into its frame's vertices),
// a vertex-array draw of other vertices, or different.
Match CompareRecords(const Frame& fo, const Walked& o, size_t i, const Frame& fn, const Walked& n, size_t j) {
    const GLFrameState::HeldCommand& a = o.records[i];
    const GLFrameState::HeldCommand& b = n.records[j];
    if (a.replay != b.replay || a.size != b.size) return Match::Differs;
    if (a.replay == &GLLoggedCall<&::glVertexAttribPointer>::Replay) {
        HeldPointer x, y;
        std::memcpy(&x, a.args, sizeof x);
        std::memcpy(&y, b.args, sizeof y);
        return SamePointer(x, y) ? Match::Equal : Match::Differs;
    }
    const bool sameArgs = std::memcmp(a.args, b.args, a.size) == 0;
    if (a.replay == &GLLoggedCall<&::glDrawArrays>::Replay) {
        const DrawRead& x = o.draws[size_t(o.draw[i])];
        const DrawRead& y = n.draws[size_t(n.draw[j])];
        // The first vertex counts only through what it reads: a draw that
        // reads the same copied vertices from further into its frame's
        // vertices draws the same.
        const bool sameCall =
            sameArgs || (ArgAt<GLenum>(a, 0) == ArgAt<GLenum>(b, 0) && ArgAt<GLsizei>(a, 8) == ArgAt<GLsizei>(b, 8) &&
                         ReadsOnlyCopies(x) && ReadsOnlyCopies(y));
        return sameCall && SameDraw(fo, x, fn, y) ? Match::Equal : Match::DrawChanged;
    }
    return sameArgs ? Match::Equal : Match::Differs;
}

// Commands that may stand in the part where two frames' records part ways:
// draws of vertex arrays, and state whose value at the part's end is
// compared.
bool MayDiffer(GLCommandLog::Replayer r) {
    static const GLCommandLog::Replayer kinds[] = {
        &GLLoggedCall<&::glDrawArrays>::Replay,
        &GLLoggedCall<&::glVertexAttribPointer>::Replay,
        &GLLoggedCall<&::glEnableVertexAttribArray>::Replay,
        &GLLoggedCall<&::glDisableVertexAttribArray>::Replay,
        &GLLoggedCall<&::glUseProgram>::Replay,
        &GLLoggedCall<&::glBindTexture>::Replay,
        &GLLoggedCall<&::glActiveTexture>::Replay,
        &GLLoggedCall<&::glEnable>::Replay,
        &GLLoggedCall<&::glDisable>::Replay,
        &GLLoggedCall<&::glBlendFunc>::Replay,
        &GLLoggedCall<&::glBlendFuncSeparate>::Replay,
        &GLLoggedCall<&::glBlendEquationSeparate>::Replay,
        &GLLoggedCall<&::glColorMask>::Replay,
        &GLLoggedCall<&::glUniform1f>::Replay,
        &GLLoggedCall<&::glUniform1i>::Replay,
        &GLLoggedCall<&::glUniform1fv>::Replay,
        &GLLoggedCall<&::glUniform2fv>::Replay,
        &GLLoggedCall<&::glUniform3fv>::Replay,
        &GLLoggedCall<&::glUniform4fv>::Replay,
        &GLLoggedCall<&::glUniform1iv>::Replay,
        &GLLoggedCall<&::glUniform2iv>::Replay,
        &GLLoggedCall<&::glUniform3iv>::Replay,
        &GLLoggedCall<&::glUniform4iv>::Replay,
        &GLLoggedCall<&::glUniformMatrix2fv>::Replay,
        &GLLoggedCall<&::glUniformMatrix3fv>::Replay,
        &GLLoggedCall<&::glUniformMatrix4fv>::Replay,
    };
    return std::find(std::begin(kinds), std::end(kinds), r) != std::end(kinds);
}

// The pixels a draw can touch: its vertices' box in clip space over w,
// through the viewport, widened by the slack. Unknown when a vertex has w at
// or below zero, where the vertices' box is not the box of what is drawn.
Box BoxOf(const Frame& f, const DrawPlace& p) {
    constexpr float kLeastW = 1e-6f;
    if (!p.known) return {};
    const float* m = p.matrix;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (GLsizei i = 0; i < p.count; ++i) {
        float v[3];
        std::memcpy(v, f.vertices.data() + p.offset + size_t(i) * p.stride, sizeof v);
        const float w = m[3] * v[0] + m[7] * v[1] + m[11] * v[2] + m[15];
        if (!(w > kLeastW)) return {};
        const float x = (m[0] * v[0] + m[4] * v[1] + m[8] * v[2] + m[12]) / w;
        const float y = (m[1] * v[0] + m[5] * v[1] + m[9] * v[2] + m[13]) / w;
        if (!std::isfinite(x) || !std::isfinite(y)) return {};
        if (i == 0) x0 = x1 = x, y0 = y1 = y;
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    const GLint* v = p.viewport;
    const auto pixel = [](double at) { return GLint(std::clamp(at, -kFarthest, kFarthest)); };
    const double px0 = v[0] + (double(x0) + 1) * 0.5 * v[2], px1 = v[0] + (double(x1) + 1) * 0.5 * v[2];
    const double py0 = v[1] + (double(y0) + 1) * 0.5 * v[3], py1 = v[1] + (double(y1) + 1) * 0.5 * v[3];
    return {pixel(std::floor(px0)) - kBoxSlack, pixel(std::floor(py0)) - kBoxSlack, pixel(std::ceil(px1)) + kBoxSlack,
            pixel(std::ceil(py1)) + kBoxSlack, true};
}

}  // namespace

// A box as x, y, width and height.
void Corner(const Box& b, int out[4]) {
    out[0] = b.x0;
    out[1] = b.y0;
    out[2] = b.x1 - b.x0;
    out[3] = b.y1 - b.y0;
}

namespace {

void Unite(Box* into, const Box& b) {
    if (into->x0 >= into->x1 || into->y0 >= into->y1) {
        *into = b;
    } else if (b.x0 < b.x1 && b.y0 < b.y1) {
        into->x0 = std::min(into->x0, b.x0);
        into->y0 = std::min(into->y0, b.y0);
        into->x1 = std::max(into->x1, b.x1);
        into->y1 = std::max(into->y1, b.y1);
    }
    into->known = true;
}

}  // namespace

bool ChangedDrawsBox(const Frame& shown, const Frame& now, GLuint surface, uint64_t attribsEverEnabled, Box* clip) {
    Walked o, n;
    if (!WalkFrame(shown, &o) || !WalkFrame(now, &n)) return false;
    Box box;
    box.known = true;
    // A changed draw of either frame: into the surface, of known bounds.
    auto take = [&box, surface](const Frame& f, const Walked& w, size_t at) {
        const int32_t draw = w.draw[at];
        if (draw < 0 || w.framebuffer[at] != surface || size_t(draw) >= f.places.size()) return false;
        const Box b = BoxOf(f, f.places[size_t(draw)]);
        if (!b.known) return false;
        Unite(&box, b);
        return true;
    };
    const size_t no = o.records.size(), nn = n.records.size();
    size_t prefix = 0;
    for (; prefix < no && prefix < nn; ++prefix) {
        const Match m = CompareRecords(shown, o, prefix, now, n, prefix);
        if (m == Match::Differs) break;
        if (m == Match::DrawChanged && (!take(shown, o, prefix) || !take(now, n, prefix))) return false;
    }
    size_t suffix = 0;
    for (; prefix + suffix < no && prefix + suffix < nn; ++suffix) {
        const size_t i = no - 1 - suffix, j = nn - 1 - suffix;
        const Match m = CompareRecords(shown, o, i, now, n, j);
        if (m == Match::Differs) break;
        if (m == Match::DrawChanged && (!take(shown, o, i) || !take(now, n, j))) return false;
    }
    const size_t oEnd = no - suffix, nEnd = nn - suffix;
    if (oEnd > prefix || nEnd > prefix) {
        for (size_t i = prefix; i < oEnd; ++i)
            if (!MayDiffer(o.records[i].replay) || (o.draw[i] >= 0 && !take(shown, o, i))) return false;
        for (size_t j = prefix; j < nEnd; ++j)
            if (!MayDiffer(n.records[j].replay) || (n.draw[j] >= 0 && !take(now, n, j))) return false;
        // What follows the parted records starts from the same state in both.
        const auto later = n.records.first(nEnd), earlier = o.records.first(oEnd);
        if (!GLFrameState::LeavesStateOf(later, now.start, earlier, shown.start, attribsEverEnabled) ||
            !GLFrameState::LeavesStateOf(earlier, shown.start, later, now.start, attribsEverEnabled))
            return false;
    }
    *clip = box;
    return true;
}

namespace {

// Where a one-to-one copy of a box of its source lands: the copy's source
// rectangle is s0..s1 (s0 < s1) and its destination d0..d1, of the same size,
// in either direction.
bool CopiedSpan(GLint s0, GLint s1, GLint d0, GLint d1, GLint b0, GLint b1, GLint* out0, GLint* out1) {
    if (s1 <= s0) return false;
    b0 = std::max(b0, s0);
    b1 = std::min(b1, s1);
    if (d1 - d0 == s1 - s0) {
        *out0 = d0 + (b0 - s0);
        *out1 = d0 + (b1 - s0);
    } else if (d0 - d1 == s1 - s0) {
        *out0 = d0 - (b1 - s0);
        *out1 = d0 - (b0 - s0);
    } else {
        return false;
    }
    return true;
}

// Whether a record, made while the window is bound, draws there other than
// by a clear or a copy, or sends the window's drawing to another buffer.
bool WritesWindow(const GLFrameState::HeldCommand& c) {
    if (c.replay == &GLLoggedCall<&::glDrawBuffer>::Replay) return ArgAt<GLenum>(c, 0) != GL_BACK;
    static const GLCommandLog::Replayer kDraws[] = {
        &GLLoggedCall<&::glDrawArrays>::Replay,  &GLLoggedCall<&::glBegin>::Replay,
        &GLLoggedCall<&::glEnd>::Replay,         &GLLoggedCall<&::glVertex2d>::Replay,
        &GLLoggedCall<&::glDrawBuffers>::Replay,
    };
    return std::find(std::begin(kDraws), std::end(kDraws), c.replay) != std::end(kDraws);
}

}  // namespace

// The window's box the frame held now changes, its surface changed only in
// `clip`: known when the frame's only writes on the window are clears (the
// same in both frames, so outside the box they wrote what is there already)
// and one-to-one colour copies of the surface, whose changed pixels land in
// the box; any draw on the window could sample the surface anywhere.
bool WindowBoxOf(const Frame& frame, GLuint surface, const Box& clip, Box* out) {
    if (!clip.known) return false;
    GLuint draw = frame.start.drawFramebuffer, read = frame.start.readFramebuffer;
    Box box;
    box.known = true;
    bool any = false;
    for (const GLFrameState::HeldCommand& c : Commands(frame)) {
        if (c.replay == &GLLoggedCall<&::glBindFramebuffer>::Replay) {
            const GLenum target = ArgAt<GLenum>(c, 0);
            const GLuint name = ArgAt<GLuint>(c, 4);
            if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) draw = name;
            if (target == GL_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER) read = name;
            continue;
        }
        if (draw != 0 || c.replay == &GLLoggedCall<&::glClear>::Replay) continue;
        if (c.replay == &GLLoggedCall<&::glBlitFramebuffer>::Replay) {
            GLint r[8];
            for (int i = 0; i < 8; ++i) r[i] = ArgAt<GLint>(c, size_t(i) * 4);
            if (read != surface || ArgAt<GLbitfield>(c, 32) != GL_COLOR_BUFFER_BIT) return false;
            Box b;
            if (!CopiedSpan(r[0], r[2], r[4], r[6], clip.x0, clip.x1, &b.x0, &b.x1) ||
                !CopiedSpan(r[1], r[3], r[5], r[7], clip.y0, clip.y1, &b.y0, &b.y1))
                return false;
            b.known = true;
            if (b.x1 > b.x0 && b.y1 > b.y0) {
                Unite(&box, b);
                any = true;
            }
            continue;
        }
        if (WritesWindow(c)) return false;
    }
    if (!any) return false;
    *out = box;
    return true;
}

namespace {

// The scissor box a frame's commands set, and the framebuffer they draw
// into, followed while it is replayed into a box.
struct Scissoring {
    GLuint surface;
    Box clip;
    GLuint framebuffer;
    bool test;
    GLint box[4];
    // The window's writes are cut to this box too (not known: drawn whole).
    Box window;
    bool uncut = false;  // the scissor as the commands set it, wherever they draw

    // Whether the surface's writes are cut to the box now (the window's are
    // cut by clears and copies alone, never by a draw there).
    bool CutsSurface() const { return !uncut && framebuffer == surface; }

    // A draw into the surface whose pixels all lie in `b` changes none under
    // the scissor now: the box cut to the scissor box the commands set, when
    // their test is on. Its absence from the replay changes no pixel, no
    // depth or stencil value and no state.
    bool Misses(const Box& b) const {
        if (!b.known) return false;
        const Box c = WithinScissor(clip);
        return b.x1 <= c.x0 || c.x1 <= b.x0 || b.y1 <= c.y0 || c.y1 <= b.y0 || c.x1 <= c.x0 || c.y1 <= c.y0;
    }

    // `cut` narrowed to the scissor box the commands set, when their test is on.
    Box WithinScissor(const Box& cut) const {
        Box c = cut;
        if (test) {
            c.x0 = std::max(c.x0, box[0]);
            c.y0 = std::max(c.y0, box[1]);
            c.x1 = std::min(c.x1, box[0] + box[2]);
            c.y1 = std::min(c.y1, box[1] + box[3]);
        }
        return c;
    }

    // OpenGL's scissor as the commands set it, cut to the box on the surface
    // (and on the window, when it holds the frame shown).
    void Apply() const {
        if (uncut || (framebuffer != surface && (framebuffer != 0 || !window.known))) {
            if (test)
                glEnable(GL_SCISSOR_TEST);
            else
                glDisable(GL_SCISSOR_TEST);
            glScissor(box[0], box[1], box[2], box[3]);
            return;
        }
        const Box c = WithinScissor(framebuffer == surface ? clip : window);
        glEnable(GL_SCISSOR_TEST);
        glScissor(c.x0, c.y0, std::max(c.x1 - c.x0, 0), std::max(c.y1 - c.y0, 0));
    }
};

}  // namespace

// Replays a frame with every write into `surface` cut to `clip` (a depth or
// stencil clear there is made whole), leaving the scissor as the frame does.
// A vertex-array draw into the surface of known bounds that the cut box
// misses is left out: under the scissor it would write nothing, and a draw
// sets no state, so every command around it runs as before. Returns how many
// draws were left out.
size_t ReplayInBox(const Frame& frame, GLuint surface, const Box& clip, const Box& window) {
    Scissoring s{surface, clip, frame.start.drawFramebuffer, frame.startScissorTest, {}, window};
    std::copy(frame.startScissor, frame.startScissor + 4, s.box);
    s.Apply();
    size_t draws = 0;  // the frame's vertex-array draws so far: the next one's place
    size_t leftOut = 0;
    for (const GLFrameState::HeldCommand& c : Commands(frame)) {
        if (c.replay == &GLLoggedCall<&::glDrawArrays>::Replay) {
            const size_t at = draws++;
            if (s.CutsSurface() && at < frame.places.size() && s.Misses(BoxOf(frame, frame.places[at]))) {
                ++leftOut;
                continue;
            }
            c.replay(c.args);
            continue;
        }
        const bool cut = s.framebuffer == surface || (s.framebuffer == 0 && window.known);
        if (c.replay == &GLLoggedCall<&::glClear>::Replay && cut) {
            const GLbitfield mask = ArgAt<GLbitfield>(c, 0);
            const GLbitfield colour = mask & GL_COLOR_BUFFER_BIT;
            if (colour != 0) glClear(colour);
            if (mask != colour) {
                s.uncut = true;
                s.Apply();
                glClear(mask & ~colour);
                s.uncut = false;
                s.Apply();
            }
            continue;
        }
        c.replay(c.args);
        if (c.replay == &GLLoggedCall<&::glEnable>::Replay || c.replay == &GLLoggedCall<&::glDisable>::Replay) {
            if (ArgAt<GLenum>(c, 0) != GL_SCISSOR_TEST) continue;
            s.test = c.replay == &GLLoggedCall<&::glEnable>::Replay;
        } else if (c.replay == &GLLoggedCall<&::glScissor>::Replay) {
            for (int i = 0; i < 4; ++i) s.box[i] = ArgAt<GLint>(c, size_t(i) * 4);
        } else if (c.replay == &GLLoggedCall<&::glBindFramebuffer>::Replay) {
            const GLenum target = ArgAt<GLenum>(c, 0);
            if (target != GL_FRAMEBUFFER && target != GL_DRAW_FRAMEBUFFER) continue;
            s.framebuffer = ArgAt<GLuint>(c, 4);
        } else {
            continue;
        }
        s.Apply();
    }
    s.uncut = true;
    s.Apply();
    return leftOut;
}

}  // namespace GLCommandLog
