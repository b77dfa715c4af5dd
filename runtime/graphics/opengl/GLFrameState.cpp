// The OpenGL state a held frame leaves, read from its commands.
#include "runtime/graphics/opengl/GLFrameState.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace GLFrameState {

namespace {

// What a held command does to the state.
enum class Effect : uint8_t {
    None,           // draws, clears, waits and checks: no state of their own
    Draw,           // a draw that reads the attribute arrays
    Whole,          // the whole argument list is the value of one piece of state
    FirstKeyed,     // the first argument picks the piece of state, the rest is its value
    Capability,     // glEnable / glDisable
    AttribArray,    // glEnable/DisableVertexAttribArray
    AttribPointer,  // glVertexAttribPointer
    ActiveTexture,
    UseProgram,
    BindFramebuffer,
    BindTexture,
    TexParameter,
    Uniform,        // glUniform1f / 1i: location, value
    UniformVector,  // location, count, values
    Attachment,     // glFramebufferTexture2D / Renderbuffer
    DrawBuffer,     // state of the bound draw framebuffer
    ReadBuffer,     // state of the bound read framebuffer
};

struct Kind {
    Effect effect;
    uint32_t slot;  // the piece of state, for Whole and FirstKeyed
};

// The pieces of state (the key's first word).
enum Slot : uint32_t {
    kNoSlot,
    kBlendFunc,
    kBlendEquation,
    kClearColour,
    kClearDepth,
    kClearStencil,
    kColourMask,
    kDepthFunc,
    kDepthMask,
    kDepthRange,
    kCullFace,
    kFrontFace,
    kScissor,
    kViewport,
    kStencilFunc,
    kStencilMask,
    kStencilOp,
    kCurrentColour,
    kCurrentTexCoord,
    kMatrixMode,
    kBufferBinding,
    kRenderbufferBinding,
    kPixelStore,
    kCapability,
    kAttribArray,
    kActiveTexture,
    kProgram,
    kFramebufferBinding,
    kTextureBinding,
    kTexParameter,
    kUniform,
    kAttachment,
    kDrawBuffer,
    kReadBuffer,
};

const std::unordered_map<GLCommandLog::Replayer, Kind>& Kinds() {
    static const std::unordered_map<GLCommandLog::Replayer, Kind> kinds = {
        {&GLLoggedCall<&::glDrawArrays>::Replay, {Effect::Draw, kNoSlot}},
        {&GLLoggedCall<&::glClear>::Replay, {Effect::None, kNoSlot}},
        // Writes pixels, as a clear does, and sets no state.
        {&GLLoggedCall<&::glBlitFramebuffer>::Replay, {Effect::None, kNoSlot}},
        {&GLLoggedCall<&::glBegin>::Replay, {Effect::None, kNoSlot}},
        {&GLLoggedCall<&::glEnd>::Replay, {Effect::None, kNoSlot}},
        {&GLLoggedCall<&::glVertex2d>::Replay, {Effect::None, kNoSlot}},
        {&GLLoggedCall<&::glFinish>::Replay, {Effect::None, kNoSlot}},
        {&GLLoggedCall<&::glFlush>::Replay, {Effect::None, kNoSlot}},
        {&GLCommandLog::ReplayFramebufferCheck, {Effect::None, kNoSlot}},
        // Puts back all the state it sets.
        {&GLCommandLog::ReplayOwedClear, {Effect::None, kNoSlot}},
        {&GLLoggedCall<&::glBlendFunc>::Replay, {Effect::Whole, kBlendFunc}},
        // The same piece of state in another layout compares unequal: safe.
        {&GLLoggedCall<&::glBlendFuncSeparate>::Replay, {Effect::Whole, kBlendFunc}},
        {&GLLoggedCall<&::glBlendEquationSeparate>::Replay, {Effect::Whole, kBlendEquation}},
        {&GLLoggedCall<&::glClearColor>::Replay, {Effect::Whole, kClearColour}},
        {&GLLoggedCall<&::glClearDepth>::Replay, {Effect::Whole, kClearDepth}},
        {&GLLoggedCall<&::glClearStencil>::Replay, {Effect::Whole, kClearStencil}},
        {&GLLoggedCall<&::glColorMask>::Replay, {Effect::Whole, kColourMask}},
        {&GLLoggedCall<&::glDepthFunc>::Replay, {Effect::Whole, kDepthFunc}},
        {&GLLoggedCall<&::glDepthMask>::Replay, {Effect::Whole, kDepthMask}},
        {&GLLoggedCall<&::glDepthRange>::Replay, {Effect::Whole, kDepthRange}},
        {&GLLoggedCall<&::glCullFace>::Replay, {Effect::Whole, kCullFace}},
        {&GLLoggedCall<&::glFrontFace>::Replay, {Effect::Whole, kFrontFace}},
        {&GLLoggedCall<&::glScissor>::Replay, {Effect::Whole, kScissor}},
        {&GLLoggedCall<&::glViewport>::Replay, {Effect::Whole, kViewport}},
        {&GLLoggedCall<&::glStencilFunc>::Replay, {Effect::Whole, kStencilFunc}},
        {&GLLoggedCall<&::glStencilMask>::Replay, {Effect::Whole, kStencilMask}},
        {&GLLoggedCall<&::glStencilOp>::Replay, {Effect::Whole, kStencilOp}},
        {&GLLoggedCall<&::glColor4f>::Replay, {Effect::Whole, kCurrentColour}},
        {&GLLoggedCall<&::glTexCoord2f>::Replay, {Effect::Whole, kCurrentTexCoord}},
        {&GLLoggedCall<&::glMatrixMode>::Replay, {Effect::Whole, kMatrixMode}},
        {&GLLoggedCall<&::glBindBuffer>::Replay, {Effect::FirstKeyed, kBufferBinding}},
        {&GLLoggedCall<&::glBindRenderbuffer>::Replay, {Effect::FirstKeyed, kRenderbufferBinding}},
        {&GLLoggedCall<&::glPixelStorei>::Replay, {Effect::FirstKeyed, kPixelStore}},
        {&GLLoggedCall<&::glEnable>::Replay, {Effect::Capability, kCapability}},
        {&GLLoggedCall<&::glDisable>::Replay, {Effect::Capability, kCapability}},
        {&GLLoggedCall<&::glEnableVertexAttribArray>::Replay, {Effect::AttribArray, kAttribArray}},
        {&GLLoggedCall<&::glDisableVertexAttribArray>::Replay, {Effect::AttribArray, kAttribArray}},
        {&GLLoggedCall<&::glVertexAttribPointer>::Replay, {Effect::AttribPointer, kNoSlot}},
        {&GLLoggedCall<&::glActiveTexture>::Replay, {Effect::ActiveTexture, kActiveTexture}},
        {&GLLoggedCall<&::glUseProgram>::Replay, {Effect::UseProgram, kProgram}},
        {&GLLoggedCall<&::glBindFramebuffer>::Replay, {Effect::BindFramebuffer, kFramebufferBinding}},
        {&GLLoggedCall<&::glBindTexture>::Replay, {Effect::BindTexture, kTextureBinding}},
        {&GLLoggedCall<&::glTexParameteri>::Replay, {Effect::TexParameter, kTexParameter}},
        {&GLLoggedCall<&::glTexParameterf>::Replay, {Effect::TexParameter, kTexParameter}},
        {&GLLoggedCall<&::glUniform1f>::Replay, {Effect::Uniform, kUniform}},
        {&GLLoggedCall<&::glUniform1i>::Replay, {Effect::Uniform, kUniform}},
        {&GLLoggedCall<&::glUniform1fv>::Replay, {Effect::UniformVector, kUniform}},
        {&GLLoggedCall<&::glUniform2fv>::Replay, {Effect::UniformVector, kUniform}},
        {&GLLoggedCall<&::glUniform3fv>::Replay, {Effect::UniformVector, kUniform}},
        {&GLLoggedCall<&::glUniform4fv>::Replay, {Effect::UniformVector, kUniform}},
        {&GLLoggedCall<&::glUniform1iv>::Replay, {Effect::UniformVector, kUniform}},
        {&GLLoggedCall<&::glUniform2iv>::Replay, {Effect::UniformVector, kUniform}},
        {&GLLoggedCall<&::glUniform3iv>::Replay, {Effect::UniformVector, kUniform}},
        {&GLLoggedCall<&::glUniform4iv>::Replay, {Effect::UniformVector, kUniform}},
        {&GLLoggedCall<&::glUniformMatrix2fv>::Replay, {Effect::UniformVector, kUniform}},
        {&GLLoggedCall<&::glUniformMatrix3fv>::Replay, {Effect::UniformVector, kUniform}},
        {&GLLoggedCall<&::glUniformMatrix4fv>::Replay, {Effect::UniformVector, kUniform}},
        {&GLLoggedCall<&::glFramebufferTexture2D>::Replay, {Effect::Attachment, kAttachment}},
        {&GLLoggedCall<&::glFramebufferRenderbuffer>::Replay, {Effect::Attachment, kAttachment}},
        {&GLLoggedCall<&::glDrawBuffer>::Replay, {Effect::DrawBuffer, kDrawBuffer}},
        {&GLLoggedCall<&::glDrawBuffers>::Replay, {Effect::DrawBuffer, kDrawBuffer}},
        {&GLLoggedCall<&::glReadBuffer>::Replay, {Effect::ReadBuffer, kReadBuffer}},
    };
    return kinds;
}

constexpr int64_t kUnknown = -1;
constexpr uint32_t kEmptySlot = ~uint32_t(0);
constexpr size_t kMinTable = 64;
constexpr uint32_t kAttribBits = 64;
constexpr GLsizei kNameSize = 256;

// A matrix attribute takes a location per column.
int64_t LocationsPerElement(GLenum type) {
    switch (type) {
        case GL_FLOAT_MAT2:
        case GL_FLOAT_MAT2x3:
        case GL_FLOAT_MAT2x4:
            return 2;
        case GL_FLOAT_MAT3:
        case GL_FLOAT_MAT3x2:
        case GL_FLOAT_MAT3x4:
            return 3;
        case GL_FLOAT_MAT4:
        case GL_FLOAT_MAT4x2:
        case GL_FLOAT_MAT4x3:
            return 4;
        default:
            return 1;
    }
}

struct Key {
    uint32_t slot;
    uint32_t a;
    uint32_t b;
    bool operator<(const Key& o) const {
        if (slot != o.slot) return slot < o.slot;
        if (a != o.a) return a < o.a;
        return b < o.b;
    }
    bool operator==(const Key& o) const { return slot == o.slot && a == o.a && b == o.b; }
};

// One write of a piece of state; the last write of each key is its value.
struct Write {
    Key key;
    const uint8_t* value;
    uint32_t size;
    uint32_t count;  // uniform elements written from the location on
};

template <typename T>
T Arg(const HeldCommand& c, size_t offset) {
    T value{};
    if (offset + sizeof value <= c.size) std::memcpy(&value, c.args + offset, sizeof value);
    return value;
}

// Texture capabilities belong to the active texture unit.
bool PerUnitCapability(GLenum cap) {
    return cap == GL_TEXTURE_1D || cap == GL_TEXTURE_2D || cap == GL_TEXTURE_3D || cap == GL_TEXTURE_CUBE_MAP ||
           cap == GL_TEXTURE_GEN_S || cap == GL_TEXTURE_GEN_T || cap == GL_TEXTURE_GEN_R || cap == GL_TEXTURE_GEN_Q;
}

class Walk {
public:
    Walk(const StartBindings& start, uint64_t possiblyEnabled)
        : m_possiblyEnabled(possiblyEnabled),
          m_activeUnit(start.activeTexture),
          m_program(start.program),
          m_drawFramebuffer(start.drawFramebuffer),
          m_readFramebuffer(start.readFramebuffer) {}

    // Follows every command; false when one of them is not followed.
    bool Run(std::span<const HeldCommand> commands, bool checkDraws) {
        const auto& kinds = Kinds();
        // Sized by the pieces a frame writes, not by its commands: most of
        // them write the same few pieces again.
        m_table.assign(kMinTable, kEmptySlot);
        for (const HeldCommand& c : commands) {
            const auto found = kinds.find(c.replay);
            if (found == kinds.end() || !Follow(c, found->second, checkDraws)) return false;
        }
        return Settle();
    }

    // The last write of every key, sorted by key.
    const std::vector<Write>& Final() const { return m_final; }

private:
    // A frame writes the same few pieces of state over and over: each write
    // replaces the last one of its key at once, found through a table of the
    // keys, and only the pieces are sorted at the end, not every write.
    void Set(uint32_t slot, uint32_t a, uint32_t b, const uint8_t* value, size_t size, uint32_t count = 1) {
        const Key key{slot, a, b};
        const Write w{key, value, static_cast<uint32_t>(size), count};
        uint32_t& entry = Entry(key);
        if (entry == kEmptySlot) {
            entry = static_cast<uint32_t>(m_final.size());
            m_final.push_back(w);
            // Kept under half full, so that a search ends soon at an empty entry.
            if (2 * m_final.size() >= m_table.size()) Grow();
            return;
        }
        // The widest uniform array written at a location, for the overlap test.
        Write& last = m_final[entry];
        const uint32_t widest = std::max(last.count, count);
        last = w;
        last.count = widest;
    }

    // The table's entry for the key: its write's index, or empty where it goes.
    uint32_t& Entry(const Key& key) {
        const size_t mask = m_table.size() - 1;
        size_t at = Hash(key) & mask;
        while (m_table[at] != kEmptySlot && !(m_final[m_table[at]].key == key)) at = (at + 1) & mask;
        return m_table[at];
    }

    void Grow() {
        m_table.assign(2 * m_table.size(), kEmptySlot);
        for (size_t i = 0; i < m_final.size(); ++i) Entry(m_final[i].key) = static_cast<uint32_t>(i);
    }

    static size_t Hash(const Key& k) {
        uint64_t h = (uint64_t(k.slot) << 32 | k.a) * 0x9E3779B97F4A7C15ull ^ uint64_t(k.b) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<size_t>(h ^ (h >> 29));
    }

    static bool Known(int64_t v) { return v != kUnknown; }

    int64_t FramebufferOf(GLenum target) const {
        if (target == GL_READ_FRAMEBUFFER) return m_readFramebuffer;
        if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) return m_drawFramebuffer;
        return kUnknown;
    }

    bool Follow(const HeldCommand& c, const Kind& kind, bool checkDraws) {
        switch (kind.effect) {
            case Effect::None:
                return true;
            case Effect::Draw:
                return !checkDraws || DrawReadsOwnPointers();
            case Effect::Whole:
                Set(kind.slot, 0, 0, c.args, c.size);
                return true;
            case Effect::FirstKeyed:
                Set(kind.slot, Arg<GLenum>(c, 0), 0, c.args + 4, c.size - 4);
                return true;
            case Effect::Capability: {
                const GLenum cap = Arg<GLenum>(c, 0);
                const bool on = c.replay == &GLLoggedCall<&::glEnable>::Replay;
                uint32_t unit = 0;
                if (PerUnitCapability(cap)) {
                    if (!Known(m_activeUnit)) return false;
                    unit = static_cast<uint32_t>(m_activeUnit);
                }
                Set(kind.slot, cap, unit, on ? &kOn : &kOff, 1);
                return true;
            }
            case Effect::AttribArray: {
                const GLuint index = Arg<GLuint>(c, 0);
                if (index >= kAttribBits) return false;
                const bool on = c.replay == &GLLoggedCall<&::glEnableVertexAttribArray>::Replay;
                const uint64_t bit = uint64_t(1) << index;
                m_enabledKnown |= bit;
                m_enabledOn = on ? (m_enabledOn | bit) : (m_enabledOn & ~bit);
                Set(kind.slot, index, 0, on ? &kOn : &kOff, 1);
                return true;
            }
            case Effect::AttribPointer: {
                const GLuint index = Arg<GLuint>(c, 0);
                if (index >= kAttribBits) return false;
                m_pointerSet |= uint64_t(1) << index;
                return true;
            }
            case Effect::ActiveTexture:
                m_activeUnit = Arg<GLenum>(c, 0);
                Set(kind.slot, 0, 0, c.args, c.size);
                return true;
            case Effect::UseProgram:
                m_program = Arg<GLuint>(c, 0);
                Set(kind.slot, 0, 0, c.args, c.size);
                return true;
            case Effect::BindFramebuffer: {
                const GLenum target = Arg<GLenum>(c, 0);
                const GLuint name = Arg<GLuint>(c, 4);
                if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) {
                    m_drawFramebuffer = name;
                    Set(kind.slot, GL_DRAW_FRAMEBUFFER, 0, c.args + 4, 4);
                }
                if (target == GL_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER) {
                    m_readFramebuffer = name;
                    Set(kind.slot, GL_READ_FRAMEBUFFER, 0, c.args + 4, 4);
                }
                return target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER;
            }
            case Effect::BindTexture: {
                if (!Known(m_activeUnit)) return false;
                const GLenum target = Arg<GLenum>(c, 0);
                const uint32_t unit = static_cast<uint32_t>(m_activeUnit);
                m_boundTextures[(uint64_t(unit) << 32) | target] = Arg<GLuint>(c, 4);
                Set(kind.slot, unit, target, c.args + 4, 4);
                return true;
            }
            case Effect::TexParameter: {
                if (!Known(m_activeUnit)) return false;
                const GLenum target = Arg<GLenum>(c, 0);
                const auto bound = m_boundTextures.find((uint64_t(m_activeUnit) << 32) | target);
                if (bound == m_boundTextures.end()) return false;
                Set(kind.slot, bound->second, Arg<GLenum>(c, 4), c.args + 8, c.size - 8);
                return true;
            }
            case Effect::Uniform:
            case Effect::UniformVector: {
                if (!Known(m_program)) return false;
                const GLint location = Arg<GLint>(c, 0);
                if (location < 0) return true;  // ignored by OpenGL
                const GLsizei count = kind.effect == Effect::Uniform ? 1 : Arg<GLsizei>(c, 4);
                if (count < 1) return false;
                // The whole record is the value: another layout never compares equal.
                Set(kind.slot, static_cast<uint32_t>(m_program), static_cast<uint32_t>(location), c.args, c.size,
                    static_cast<uint32_t>(count));
                return true;
            }
            case Effect::Attachment: {
                const int64_t framebuffer = FramebufferOf(Arg<GLenum>(c, 0));
                if (!Known(framebuffer)) return false;
                Set(kind.slot, static_cast<uint32_t>(framebuffer), Arg<GLenum>(c, 4), c.args + 8, c.size - 8);
                return true;
            }
            case Effect::DrawBuffer:
                if (!Known(m_drawFramebuffer)) return false;
                Set(kind.slot, static_cast<uint32_t>(m_drawFramebuffer), 0, c.args, c.size);
                return true;
            case Effect::ReadBuffer:
                if (!Known(m_readFramebuffer)) return false;
                Set(kind.slot, static_cast<uint32_t>(m_readFramebuffer), 0, c.args, c.size);
                return true;
        }
        return false;
    }

    // Every attribute array the draw's program reads and that may be
    // enabled was pointed in this frame.
    bool DrawReadsOwnPointers() {
        if (!Known(m_program)) return false;
        const uint64_t enabled = (m_possiblyEnabled & ~m_enabledKnown) | (m_enabledKnown & m_enabledOn);
        return (enabled & AttributesRead(static_cast<GLuint>(m_program)) & ~m_pointerSet) == 0;
    }

    // The attribute locations a program reads (all of them when it reads
    // one without a location of its own, or is not a program).
    uint64_t AttributesRead(GLuint program) {
        const auto known = m_attributesRead.find(program);
        if (known != m_attributesRead.end()) return known->second;
        uint64_t read = 0;
        GLint count = 0;
        if (program == 0 || !glIsProgram(program)) {
            read = ~uint64_t(0);
        } else {
            glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
        }
        for (GLint i = 0; i < count && read != ~uint64_t(0); ++i) {
            char name[kNameSize] = {};
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(program, static_cast<GLuint>(i), kNameSize, &length, &size, &type, name);
            const GLint location = length < kNameSize - 1 ? glGetAttribLocation(program, name) : -1;
            const int64_t last = int64_t(location) + int64_t(size) * LocationsPerElement(type) - 1;
            if (location < 0 || size < 1 || last >= int64_t(kAttribBits)) {
                read = ~uint64_t(0);
                break;
            }
            for (int64_t l = location; l <= last; ++l) read |= uint64_t(1) << l;
        }
        m_attributesRead[program] = read;
        return read;
    }

    // Sorts the last writes by key; false when uniform arrays written from
    // different locations could overlap (their elements are then not told
    // apart).
    bool Settle() {
        std::sort(m_final.begin(), m_final.end(), [](const Write& x, const Write& y) { return x.key < y.key; });
        for (size_t i = 0; i + 1 < m_final.size(); ++i) {
            const Write& w = m_final[i];
            const Write& next = m_final[i + 1];
            if (w.key.slot == kUniform && next.key.slot == kUniform && next.key.a == w.key.a &&
                uint64_t(w.key.b) + w.count > next.key.b)
                return false;
        }
        return true;
    }

    static constexpr uint8_t kOn = 1;
    static constexpr uint8_t kOff = 0;

    uint64_t m_possiblyEnabled;
    uint64_t m_enabledKnown = 0;
    uint64_t m_enabledOn = 0;
    uint64_t m_pointerSet = 0;
    int64_t m_activeUnit;
    int64_t m_program;
    int64_t m_drawFramebuffer;
    int64_t m_readFramebuffer;
    std::unordered_map<uint64_t, GLuint> m_boundTextures;
    std::unordered_map<GLuint, uint64_t> m_attributesRead;
    // Index into m_final of each key's write, by the key's hash; open addressing.
    std::vector<uint32_t> m_table;
    // The last write of each key (its count the widest of them): in the order
    // the keys came, then sorted by key.
    std::vector<Write> m_final;
};

bool SameValue(const Write& x, const Write& y) {
    return x.size == y.size && std::memcmp(x.value, y.value, x.size) == 0;
}

}  // namespace

StartBindings ReadStartBindings() {
    StartBindings b;
    GLint v = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &v);
    b.activeTexture = static_cast<GLenum>(v);
    glGetIntegerv(GL_CURRENT_PROGRAM, &v);
    b.program = static_cast<GLuint>(v);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &v);
    b.drawFramebuffer = static_cast<GLuint>(v);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &v);
    b.readFramebuffer = static_cast<GLuint>(v);
    return b;
}

bool LeavesStateOf(std::span<const HeldCommand> later, const StartBindings& laterStart,
                   std::span<const HeldCommand> earlier, const StartBindings& earlierStart,
                   uint64_t possiblyEnabledAttribs) {
    Walk after(laterStart, possiblyEnabledAttribs), before(earlierStart, possiblyEnabledAttribs);
    if (!after.Run(later, true) || !before.Run(earlier, false)) return false;
    // Every piece of state the later frame sets, the earlier one left with the same value.
    const std::vector<Write>& mine = after.Final();
    const std::vector<Write>& theirs = before.Final();
    auto at = theirs.begin();
    for (const Write& w : mine) {
        at = std::lower_bound(at, theirs.end(), w.key, [](const Write& t, const Key& k) { return t.key < k; });
        if (at == theirs.end() || !(at->key == w.key) || !SameValue(*at, w)) return false;
    }
    return true;
}

}  // namespace GLFrameState
