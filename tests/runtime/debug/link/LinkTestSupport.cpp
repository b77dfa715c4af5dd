#include "tests/runtime/debug/link/LinkTestSupport.h"

#include <algorithm>

#include <gtest/gtest.h>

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
