/*
 * Gives the link tests a registered main thread, console output kept in a list, and watch bytecode
 * built word by word. The console hook is a plain function without state, so it finds its list
 * through one static pointer; captures must not overlap, because the end of one clears that
 * pointer. The bytecode builders return the object itself so that calls chain, and CompiledWatch
 * puts the finished words into the layout that a request carries.
 */
#include "tests/runtime/debug/link/LinkTestSupport.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "runtime/core/interpreter/VM.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/MainThread.h"

namespace {

// The link runs on the main thread; the tests are that thread.
class MainThreadEnvironment : public testing::Environment {
public:
    void SetUp() override { SetMainThread(); }
};
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new MainThreadEnvironment);

}  // namespace

std::vector<std::string>* ConsoleCapture::s_lines = nullptr;

ConsoleCapture::ConsoleCapture() : m_previous(g_pOutputFunc) {
    s_lines = &m_lines;
    g_pOutputFunc = [](const char* text) {
        if (s_lines) s_lines->emplace_back(text);
    };
}

ConsoleCapture::~ConsoleCapture() {
    g_pOutputFunc = m_previous;
    s_lines = nullptr;
}

bool ConsoleCapture::Has(const std::string& line) const {
    return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
}

std::string ConsoleCapture::All() const {
    std::string all;
    for (const std::string& l : m_lines) all += l;
    return all;
}

WatchCode& WatchCode::Double(double d) {
    uint32_t halves[2];
    std::memcpy(halves, &d, 8);
    // On a little-endian machine 1.0 becomes the words 0 and 0x3FF00000, low half first, the same
    // order in which Long writes its halves.
    return Word(VMWord(VMO_PUSH, VMT_DOUBLE, 0, 0, true)).Word(halves[0]).Word(halves[1]);
}

WatchCode& WatchCode::Long(uint64_t v) {
    return Word(VMWord(VMO_PUSH, VMT_LONG, 0, 0, true)).Word(uint32_t(v)).Word(uint32_t(v >> 32));
}

WatchCode& WatchCode::Short(int v) { return Word(VMWord(VMO_PUSH, VMT_SHORT, 0, v)); }

WatchCode& WatchCode::Number(double d) { return Double(d).Word(VMWord(VMO_CONV, VMT_DOUBLE, VMT_VARIABLE)); }

WatchCode& WatchCode::Return() { return Word(VMWord(VMO_RET, VMT_VARIABLE)); }

WatchCode& WatchCode::Raise() { return Word(VMWord(VMO_PUSH, VMT_VARIABLE, 0, -1, true)).Word(0xA0000000u | 12345); }

Bytes WatchCode::AsBytes() const {
    Bytes b(words.size() * 4);
    std::memcpy(b.data(), words.data(), b.size());
    return b;
}

Bytes CompiledWatch(const WatchCode& code, bool withSource, const std::vector<std::pair<std::string, uint32_t>>& vars,
                    const std::vector<std::string>& strings, const std::vector<uint32_t>& stringRefs) {
    Request r(0);
    // The constructor has already written a packet header; this data goes inside another packet,
    // so it must start empty.
    r.bytes.clear();
    if (withSource) r.Str("source");
    const Bytes b = code.AsBytes();
    // The size is in bytes, four for each word of code.
    r.U32(uint32_t(b.size())).Put(b.data(), int(b.size()));
    r.U32(uint32_t(vars.size()));
    for (const auto& [name, offset] : vars) r.Str(name).U32(1).U32(0).U32(offset);
    r.U32(0);  // functions
    r.U32(uint32_t(strings.size()));
    for (const std::string& s : strings) r.Str(s);
    r.U32(uint32_t(stringRefs.size()));
    for (uint32_t o : stringRefs) r.U32(o);
    return r.bytes;
}
