// The console lines written while one is alive (the runtime's consoles all
// pass through the output function it puts in place), for tests that read
// what a run logged.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/support/Console.h"

class ConsoleLines {
public:
    ConsoleLines() : m_before(g_pOutputFunc) {
        Lines().clear();
        g_pOutputFunc = [](const char* text) { Lines().push_back(text); };
    }
    ~ConsoleLines() { g_pOutputFunc = m_before; }
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    // The lines that mention the text.
    std::vector<std::string> With(const std::string& text) const {
        std::vector<std::string> found;
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }

private:
    ConsoleOutputFunc m_before;
};
