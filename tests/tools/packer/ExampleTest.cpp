// The packer's example description in the README packs with the packer
// command and runs headless in `kestova`, as the README shows.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

// What the command writes on both outputs; its exit status in `status`.
std::string Output(const std::string& command, int* status) {
    std::string text;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return text;
}

// The example packed into a file of its own, removed afterwards.
class PackedExample {
public:
    PackedExample()
        : m_path((std::filesystem::temp_directory_path() / ("kestova-hello-" + std::to_string(::getpid()) + ".ios"))
                     .string()) {}
    ~PackedExample() { std::filesystem::remove(m_path); }
    PackedExample(const PackedExample&) = delete;
    PackedExample& operator=(const PackedExample&) = delete;
    // The tests run in the build folder, where both programs are.
    bool Pack() const {
        const std::string example = SourceRoot() + "/tools/packer/examples/hello.json";
        return std::filesystem::exists(example) && Shell("tools/packer '" + example + "' '" + m_path + "'") == 0;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

TEST(PackerExample, TheReadmeExamplePacksAndRuns) {
    PackedExample packed;
    ASSERT_TRUE(packed.Pack());
    EXPECT_EQ(Shell("./kestova -headless -game '" + packed.Path() + "' -frames 3 > /dev/null 2>&1"), 0);
}

// Its room has a colour background, drawn into the application surface that
// the frame before drew to the window: no frame logs a texture it cannot
// bind because that texture is the target.
TEST(PackerExample, ThirtyFramesLogNoTextureBoundAsTheTarget) {
    PackedExample packed;
    ASSERT_TRUE(packed.Pack());
    int status = -1;
    const std::string log = Output("./kestova -headless -game '" + packed.Path() + "' -frames 30", &status);
    EXPECT_EQ(status, 0) << log;
    ASSERT_NE(log.find("Entering main loop."), std::string::npos) << log;
    EXPECT_EQ(log.find("also bound as surface"), std::string::npos) << log;
}

}  // namespace
