// Reading the state a held frame leaves: two frames leave the same state
// only when every piece the later one sets, the earlier one left with the
// same value; a binding, program or unit a piece belongs to is told apart,
// and any command not followed exactly gives "no".
#include "runtime/graphics/opengl/GLFrameState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <initializer_list>
#include <vector>

namespace {

using GLFrameState::HeldCommand;

// Frames written as their held commands, with the argument bytes laid out
// as the log lays them out.
class Frames {
public:
    // F picks the Replay function, which is what identifies the command. Arguments are packed in
    // order without padding, and their C++ types decide the sizes, so callers cast to the exact
    // OpenGL type: glDepthMask takes one byte, glBlendFunc eight.
    template <auto F, typename... A>
    Frames& Call(A... args) {
        std::vector<uint8_t>& bytes = m_bytes.emplace_back();
        (Put(bytes, args), ...);
        // The argument pointer stays null here and is filled in by Commands().
        m_commands.push_back({&GLLoggedCall<F>::Replay, nullptr, static_cast<uint32_t>(bytes.size())});
        m_args.push_back(m_bytes.size() - 1);
        return *this;
    }
    // glUniform4fv / glUniformMatrix4fv style: location, count, then values.
    Frames& Vector(GLint location, GLsizei count) {
        // A count of 1 makes 4 + 4 + 16 = 24 bytes, a count of 4 makes 72. All values are 1.0, so
        // two such calls differ in location and count alone.
        std::vector<uint8_t>& bytes = m_bytes.emplace_back();
        Put(bytes, location);
        Put(bytes, count);
        for (GLsizei i = 0; i < count * 4; ++i) Put(bytes, 1.0f);
        m_commands.push_back({&GLLoggedCall<&::glUniform4fv>::Replay, nullptr, static_cast<uint32_t>(bytes.size())});
        m_args.push_back(m_bytes.size() - 1);
        return *this;
    }
    // Pointers are set afresh on each call because a copied Frames has its own byte buffers. The
    // list points into this object, which must outlive it and stay unchanged while it is used.
    std::vector<HeldCommand> Commands() const {
        std::vector<HeldCommand> list = m_commands;
        for (size_t i = 0; i < list.size(); ++i) list[i].args = m_bytes[m_args[i]].data();
        return list;
    }

private:
    template <typename T>
    static void Put(std::vector<uint8_t>& bytes, T value) {
        // Growing the buffer and copying with memcpy lets a value start at any offset, aligned or
        // not.
        const size_t at = bytes.size();
        bytes.resize(at + sizeof value);
        std::memcpy(bytes.data() + at, &value, sizeof value);
    }
    // One buffer per command; a deque keeps references to its elements valid when more are
    // appended.
    std::deque<std::vector<uint8_t>> m_bytes;
    // For each command the index of its buffer; unlike a pointer, an index stays right when the
    // object is copied.
    std::vector<size_t> m_args;
    std::vector<HeldCommand> m_commands;
};

// Both frames start from the same bindings, so a different answer can come from their commands
// alone.
bool Leaves(const Frames& later, const Frames& earlier) {
    const GLFrameState::StartBindings start;  // unit 0, program 0, the window bound
    return GLFrameState::LeavesStateOf(later.Commands(), start, earlier.Commands(), start, 0);
}

TEST(GLFrameState, TheLaterFrameMustLeaveEveryPieceItSetsAsTheEarlierOneLeftIt) {
    struct Case {
        const char* what;
        Frames later;
        Frames earlier;
        bool same;
    };
    std::vector<Case> cases;
    // The builders fill two empty frames, the later one first; note that the expected answer comes
    // before them in the argument list.
    auto add = [&cases](const char* what, bool same, auto buildLater, auto buildEarlier) {
        Case c{what, {}, {}, same};
        buildLater(c.later);
        buildEarlier(c.earlier);
        cases.push_back(std::move(c));
    };
    // The order of unrelated pieces does not matter, and the earlier frame's first blend function
    // is overwritten before its end.
    add(
        "the same pieces, the same last values", true,
        [](Frames& f) { f.Call<&::glBlendFunc>(GLenum(GL_ONE), GLenum(GL_ZERO)).Call<&::glEnable>(GLenum(GL_BLEND)); },
        [](Frames& f) {
            f.Call<&::glEnable>(GLenum(GL_BLEND))
                .Call<&::glBlendFunc>(GLenum(GL_SRC_ALPHA), GLenum(GL_ONE))
                .Call<&::glBlendFunc>(GLenum(GL_ONE), GLenum(GL_ZERO));
        });
    // The question runs one way: the clear colour is not touched by the later frame, so it keeps
    // what the earlier one left.
    add(
        "the earlier frame set more", true, [](Frames& f) { f.Call<&::glDepthMask>(GLboolean(GL_TRUE)); },
        [](Frames& f) { f.Call<&::glDepthMask>(GLboolean(GL_TRUE)).Call<&::glClearColor>(0.5f, 0.5f, 0.5f, 1.0f); });
    add(
        "a different last value", false, [](Frames& f) { f.Call<&::glDisable>(GLenum(GL_BLEND)); },
        [](Frames& f) { f.Call<&::glDisable>(GLenum(GL_BLEND)).Call<&::glEnable>(GLenum(GL_BLEND)); });
    // What the scissor was after the earlier frame is unknown here, so the answer has to be "no".
    add(
        "a piece the earlier frame did not set", false,
        [](Frames& f) { f.Call<&::glScissor>(GLint(0), GLint(0), GLsizei(8), GLsizei(8)); },
        [](Frames& f) { f.Call<&::glViewport>(GLint(0), GLint(0), GLsizei(8), GLsizei(8)); });
    // OpenGL would end in the same blend state, yet the expected answer is "no": the two commands
    // are not matched with each other.
    add(
        "the same piece set in another form", false,
        [](Frames& f) { f.Call<&::glBlendFunc>(GLenum(GL_ONE), GLenum(GL_ZERO)); },
        [](Frames& f) {
            f.Call<&::glBlendFuncSeparate>(GLenum(GL_ONE), GLenum(GL_ZERO), GLenum(GL_ONE), GLenum(GL_ZERO));
        });
    // GL_FRAMEBUFFER sets the draw and read bindings together; the earlier frame then moves the
    // draw half to 5, so its first command no longer describes what it left.
    add(
        "binding both framebuffers against binding only the draw one last", false,
        [](Frames& f) { f.Call<&::glBindFramebuffer>(GLenum(GL_FRAMEBUFFER), GLuint(0)); },
        [](Frames& f) {
            f.Call<&::glBindFramebuffer>(GLenum(GL_FRAMEBUFFER), GLuint(0))
                .Call<&::glBindFramebuffer>(GLenum(GL_DRAW_FRAMEBUFFER), GLuint(5));
        });
    // Both frames end with program 3 in use, so the only difference is whose location 1 was
    // written: program 4's or program 3's.
    add(
        "a uniform of the same location in another program", false,
        [](Frames& f) {
            f.Call<&::glUseProgram>(GLuint(4))
                .Call<&::glUniform1i>(GLint(1), GLint(0))
                .Call<&::glUseProgram>(GLuint(3));
        },
        [](Frames& f) { f.Call<&::glUseProgram>(GLuint(3)).Call<&::glUniform1i>(GLint(1), GLint(0)); });
    add(
        "a uniform set again in the program it belongs to", true,
        [](Frames& f) { f.Call<&::glUseProgram>(GLuint(3)).Call<&::glUniform1i>(GLint(1), GLint(2)); },
        [](Frames& f) {
            f.Call<&::glUseProgram>(GLuint(3))
                .Call<&::glUniform1i>(GLint(1), GLint(2))
                .Call<&::glUseProgram>(GLuint(4));
            // This write goes to program 4, so location 1 of program 3 still holds 2 when the
            // frame ends.
            f.Call<&::glUniform1i>(GLint(1), GLint(7)).Call<&::glUseProgram>(GLuint(3));
        });
    // Four vectors from location 0 cover locations 0 to 3 and so write over location 2. The answer
    // is "no" even though the values happen to be equal.
    add(
        "uniform arrays that may overlap", false, [](Frames& f) { f.Call<&::glUseProgram>(GLuint(3)).Vector(2, 1); },
        [](Frames& f) { f.Call<&::glUseProgram>(GLuint(3)).Vector(2, 1).Vector(0, 4); });
    // The array at location 0 reached location 2 in its first write. The shorter write after it
    // must not make that reach forgotten, although location 2 is written again at the end.
    add(
        "a uniform array that once reached the next location, though its last write did not", false,
        [](Frames& f) { f.Call<&::glUseProgram>(GLuint(3)).Vector(2, 1); },
        [](Frames& f) { f.Call<&::glUseProgram>(GLuint(3)).Vector(0, 4).Vector(0, 1).Vector(2, 1); });
    // Many pieces, each written several times over, interleaved: only the
    // last value of each counts, and no two pieces are taken for one.
    const auto manyPieces = [](Frames& f, GLint changedLast) {
        f.Call<&::glUseProgram>(GLuint(3));
        for (GLint round = 0; round < 3; ++round)
            for (GLint location = 0; location < 300; ++location) {
                // In the last round location 173 gets 2 * 1000 + 173 = 2173, or -1 when it is the
                // one to change. A changedLast of -1 matches no location and leaves the values
                // alone.
                const GLint value = round == 2 && location == changedLast ? -1 : round * 1000 + location;
                f.Call<&::glUniform1i>(location, value);
                // These six binds per round all hit one piece, the 2D texture of unit 0, which
                // ends as 250 + 2 = 252.
                if (location % 50 == 0) f.Call<&::glBindTexture>(GLenum(GL_TEXTURE_2D), GLuint(location + round));
            }
    };
    add(
        "many pieces written over and over, the same last values", true, [&](Frames& f) { manyPieces(f, -1); },
        [&](Frames& f) { manyPieces(f, -1); });
    add(
        "many pieces written over and over, one last value differs", false, [&](Frames& f) { manyPieces(f, -1); },
        [&](Frames& f) { manyPieces(f, 173); });
    // The later frame repeats the final 2173, and the earlier one's 5 is overwritten by the rounds
    // that follow, so both end alike.
    add(
        "many pieces, an earlier value of one differs", true,
        [&](Frames& f) {
            manyPieces(f, -1);
            f.Call<&::glUniform1i>(GLint(173), GLint(2173));
        },
        [&](Frames& f) {
            f.Call<&::glUseProgram>(GLuint(3)).Call<&::glUniform1i>(GLint(173), GLint(5));
            manyPieces(f, -1);
        });
    // Both frames finish with unit 0 active, so texture 7 can be placed only by following which
    // unit was active when it was bound.
    add(
        "a texture bound on another unit", false,
        [](Frames& f) {
            f.Call<&::glActiveTexture>(GLenum(GL_TEXTURE1))
                .Call<&::glBindTexture>(GLenum(GL_TEXTURE_2D), GLuint(7))
                .Call<&::glActiveTexture>(GLenum(GL_TEXTURE0));
        },
        [](Frames& f) {
            f.Call<&::glActiveTexture>(GLenum(GL_TEXTURE1))
                .Call<&::glActiveTexture>(GLenum(GL_TEXTURE0))
                .Call<&::glBindTexture>(GLenum(GL_TEXTURE_2D), GLuint(7));
        });
    // Texture 8 is bound at the end of both, but the filter went to texture 7 in one and to
    // texture 8 in the other.
    add(
        "a texture's filter, told by the texture bound", false,
        [](Frames& f) {
            f.Call<&::glBindTexture>(GLenum(GL_TEXTURE_2D), GLuint(7))
                .Call<&::glTexParameteri>(GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_MIN_FILTER), GLint(GL_LINEAR))
                .Call<&::glBindTexture>(GLenum(GL_TEXTURE_2D), GLuint(8));
        },
        [](Frames& f) {
            f.Call<&::glBindTexture>(GLenum(GL_TEXTURE_2D), GLuint(8))
                .Call<&::glTexParameteri>(GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_MIN_FILTER), GLint(GL_LINEAR));
        });
    // Even two identical frames give "no" once they hold a command like this, since nothing is
    // known about the state it leaves.
    add(
        "a command whose effect is not followed", false, [](Frames& f) { f.Call<&::glLoadIdentity>(); },
        [](Frames& f) { f.Call<&::glLoadIdentity>(); });
    for (const Case& c : cases) EXPECT_EQ(Leaves(c.later, c.earlier), c.same) << c.what;
}

}  // namespace
