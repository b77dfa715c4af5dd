// The netplay library stands alone: nothing in its folder includes any part of
// the runtime outside it, so it can be read, tested and reused without the
// engine (the engine's side of rollback calls it, never the reverse).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kOwnPrefix = "runtime/rollback/netplay/";

// The file an include line names ("" for any other line): `#`, optional
// blanks, `include`, blanks, then the name in quotes or angle brackets.
std::string IncludeTarget(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return "";
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return "";
    const size_t end = line.find(line[at] == '"' ? '"' : '>', at + 1);
    return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

// "FILE:LINE: INCLUDE" for every include of the runtime outside the folder.
std::vector<std::string> ForeignIncludes(const std::filesystem::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c")) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); number++) {
            const std::string target = IncludeTarget(line);
            if (target.empty()) continue;
            if (target.rfind("runtime/", 0) == 0 && target.rfind(kOwnPrefix, 0) != 0)
                found.push_back(entry.path().string() + ":" + std::to_string(number) + ": " + target);
            if (target.rfind("tests/", 0) == 0 || target.rfind("app/", 0) == 0)
                found.push_back(entry.path().string() + ":" + std::to_string(number) + ": " + target);
        }
    }
    return found;
}

TEST(NetplayIncludes, NothingOfTheRuntimeOutsideTheLibrary) {
    const std::filesystem::path root(KESTOVA_NETPLAY_SOURCES);
    ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
    const std::vector<std::string> foreign = ForeignIncludes(root);
    std::string report;
    for (const std::string& line : foreign) report += line + "\n";
    EXPECT_TRUE(foreign.empty()) << report;
}

// The check itself sees a planted include of the engine, and accepts the
// library's own includes and the standard headers.
TEST(NetplayIncludes, TheCheckCatchesAPlantedInclude) {
    const std::filesystem::path tree = std::filesystem::temp_directory_path() / "netplay-includes-test";
    std::filesystem::remove_all(tree);
    std::filesystem::create_directories(tree / "network");
    std::ofstream(tree / "Fine.cpp") << "#include <vector>\n#include \"runtime/rollback/netplay/Log.h\"\n";
    EXPECT_TRUE(ForeignIncludes(tree).empty());
    std::ofstream(tree / "network" / "Bad.h") << "#pragma once\n  #  include \"runtime/core/support/Error.h\"\n";
    const std::vector<std::string> foreign = ForeignIncludes(tree);
    ASSERT_EQ(foreign.size(), 1u);
    EXPECT_NE(foreign[0].find("Bad.h:2: runtime/core/support/Error.h"), std::string::npos) << foreign[0];
    std::filesystem::remove_all(tree);
}

}  // namespace
