// What the tests of the application's zip archives share: file panels that
// answer what the test chose, a scratch folder outside the save area for the
// files they name, and the entries of an archive as the outside zip reader
// lists them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/platform/dialogs/FileDialogs.h"

namespace apptest {

// What a shell command printed.
inline std::string ShellOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// An archive's entry names in the order they are stored, as the outside
// reader lists them; none for a file that is not an archive.
inline std::vector<std::string> ZipEntries(const std::filesystem::path& archive) {
    std::vector<std::string> names;
    std::istringstream lines(ShellOutput("unzip -Z1 '" + archive.string() + "' 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
}

// A scratch folder outside the save area, where the panels' files live;
// removed with what it holds at the end.
class ScratchFolder {
public:
    // `pattern` ends in XXXXXX, as mkdtemp wants.
    explicit ScratchFolder(std::string pattern) { m_path = mkdtemp(pattern.data()); }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// The panels: the save and the open panel record what they were offered
// (the filter, the separator the test names, the file name) and answer
// `g_choice` (cancelled when empty).
inline std::string g_choice;
inline std::vector<std::string> g_offered;
inline std::string g_offerSeparator = " ";

inline bool AnswerChoice(const char* filter, const char* fileName, const char*, const char*, std::string* chosen) {
    g_offered.push_back(std::string(filter) + g_offerSeparator + fileName);
    if (g_choice.empty()) return false;
    *chosen = g_choice;
    return true;
}

// A test with those panels in place, nothing offered or chosen yet.
class ArchivePanelsTest : public ::testing::Test {
protected:
    explicit ArchivePanelsTest(const char* offerSeparator) : m_separator(offerSeparator) {}
    void SetUp() override {
        static const FilePanels panels{AnswerChoice, AnswerChoice};
        FileDialogs_SetPanels(&panels);
        g_offerSeparator = m_separator;
        g_offered.clear();
        g_choice.clear();
    }
    void TearDown() override { FileDialogs_SetPanels(nullptr); }

private:
    const char* m_separator;
};

}  // namespace apptest
