// Helpers of the debugger link's tests: a request builder, a reply reader,
// a connection that records what is written, a stand-in server whose
// Process runs a test's step, and the console lines captured.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/debug/link/DbgServer.h"

using Bytes = std::vector<uint8_t>;

// A request: header (magic, 44, size, command, then zero up to byte 44 when
// `padHeader`), then the arguments appended.
class Request {
public:
    explicit Request(uint32_t command) {
        U32(0xBE11C0DE);
        U32(44);
        U32(0);
        U32(command);
    }
    Request& U32(uint32_t v) { return Put(&v, 4); }
    Request& S32(int32_t v) { return Put(&v, 4); }
    Request& U64(uint64_t v) { return Put(&v, 8); }
    Request& F64(double v) { return Put(&v, 8); }
    Request& Str(const std::string& s) {
        U32(uint32_t(s.size() + 1));
        Put(s.c_str(), int(s.size() + 1));
        return *this;
    }
    Request& Put(const void* p, int n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    // The packet with its size word set (at least the 44-byte header).
    Bytes Done() {
        Bytes out = bytes;
        if (out.size() < 44) out.resize(44, 0);
        const uint32_t size = uint32_t(out.size());
        std::memcpy(out.data() + 8, &size, 4);
        return out;
    }
    Bytes bytes;
};

// Reads a reply field by field.
class ReplyReader {
public:
    explicit ReplyReader(Bytes b) : m_b(std::move(b)) {}
    uint32_t U32() { return Get<uint32_t>(); }
    int32_t S32() { return Get<int32_t>(); }
    uint64_t U64() { return Get<uint64_t>(); }
    uint16_t U16() { return Get<uint16_t>(); }
    uint8_t U8() { return Get<uint8_t>(); }
    float F32() { return Get<float>(); }
    double F64() { return Get<double>(); }
    // A text that claims more bytes than are left reads as empty, with
    // nothing left after it.
    std::string Str() {
        const uint32_t n = U32();
        if (m_pos + n > m_b.size()) {
            m_pos = m_b.size();
            return {};
        }
        std::string s(reinterpret_cast<const char*>(m_b.data() + m_pos), n ? n - 1 : 0);
        m_pos += n;
        return s;
    }
    void Skip(size_t n) { m_pos += n; }
    size_t Left() const { return m_b.size() - m_pos; }
    size_t Pos() const { return m_pos; }
    // False once a number was read past the end.
    bool Ok() const { return m_pos <= m_b.size(); }

private:
    template <typename T>
    T Get() {
        T v{};
        if (m_pos + sizeof(T) <= m_b.size()) std::memcpy(&v, m_b.data() + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return v;
    }
    Bytes m_b;
    size_t m_pos = 0;
};

// A connection that keeps every reply written to it.
class RecordingSocket : public DbgSocket {
public:
    int Write(const void* data, unsigned length) override {
        const auto* b = static_cast<const uint8_t*>(data);
        replies.emplace_back(b, b + length);
        return int(length);
    }
    std::vector<Bytes> replies;
};

// A server whose Process runs the test's step.
class StepServer : public DbgServer {
public:
    explicit StepServer(std::function<void()> step) : m_step(std::move(step)) {}
    void Process() override {
        ++turns;
        if (m_step) m_step();
    }
    int turns = 0;

private:
    std::function<void()> m_step;
};

// Console lines written while it lives.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    bool Has(const std::string& line) const;
    std::string All() const;
    static std::vector<std::string>* s_lines;

private:
    std::vector<std::string> m_lines;
    void (*m_previous)(const char*);
};

// An instruction word: opcode, the two type nibbles, the 16-bit immediate
// and the flag of an operand that follows the word.
constexpr uint32_t VMWord(int op, int t1 = 0, int t2 = 0, int imm = 0, bool operand = false) {
    return (uint32_t(op & 31) << 24) | (operand ? 0x40000000u : 0u) | (uint32_t(t2 & 15) << 20) |
           (uint32_t(t1 & 15) << 16) | (uint32_t(imm) & 0xFFFFu);
}

// Bytecode as words, for watches and conditions.
struct WatchCode {
    std::vector<uint32_t> words;
    WatchCode& Word(uint32_t w) {
        words.push_back(w);
        return *this;
    }
    // Pushes a raw double, long or short.
    WatchCode& Double(double d);
    WatchCode& Long(uint64_t v);
    WatchCode& Short(int v);
    // Pushes a number as a whole value.
    WatchCode& Number(double d);
    WatchCode& Return();
    // An error: reads a variable of self where there is no self.
    WatchCode& Raise();
    Bytes AsBytes() const;
};

// The compiled form of a watch or condition as the link reads it: the
// source text (conditions), the code, the variables it names, no
// functions, the string constants and their references.
Bytes CompiledWatch(const WatchCode& code, bool withSource = false,
                    const std::vector<std::pair<std::string, uint32_t>>& vars = {},
                    const std::vector<std::string>& strings = {}, const std::vector<uint32_t>& stringRefs = {});
