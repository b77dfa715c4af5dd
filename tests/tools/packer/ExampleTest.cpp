// The packer's example description in the README packs with the packer
// command and runs headless in `kestova`, as the README shows.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The repository's root, from this file's own path.
std::string SourceRoot() {
    std::filesystem::path p(__FILE__);
    return p.parent_path().parent_path().parent_path().parent_path().string();
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PackerExample, TheReadmeExamplePacksAndRuns) {
    const std::string example = SourceRoot() + "/tools/packer/examples/hello.json";
    ASSERT_TRUE(std::filesystem::exists(example)) << example;
    const std::string out =
        (std::filesystem::temp_directory_path() / ("kestova-hello-" + std::to_string(::getpid()) + ".ios")).string();
    // The tests run in the build folder, where both programs are.
    ASSERT_EQ(Shell("tools/packer '" + example + "' '" + out + "'"), 0);
    EXPECT_EQ(Shell("./kestova -headless -game '" + out + "' -frames 3 > /dev/null 2>&1"), 0);
    std::filesystem::remove(out);
}

}  // namespace
