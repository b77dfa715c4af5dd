// The linked-program cache on the headless context: a program linked once is
// linked from its kept binary the next time, and a missing, damaged or
// foreign file only costs a compile: the program still links, draws the same
// pixels, and its file is written anew.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/graphics/opengl/ProgramCache.h"
#include "tests/runtime/graphics/opengl/ShaderTest.h"

namespace {

namespace fs = std::filesystem;

// Every test gets an empty cache folder and zeroed counts, so the stored, loaded and rejected
// numbers tell which path a Shader_Add call took: linked from the file, or compiled and written.
class ProgramCacheTest : public ShaderTest {
protected:
    void SetUp() override {
        ShaderTest::SetUp();
        // A skip in the base class only returns from the base SetUp, so it has to be checked again
        // before any OpenGL call is made here.
        if (IsSkipped()) return;
        GLint formats = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        if (formats == 0) GTEST_SKIP() << "the driver offers no program binary format";
        // The process id keeps test processes running at the same time out of each other's files.
        m_folder = fs::temp_directory_path() / ("kestova-program-cache-" + std::to_string(getpid()));
        // A folder left by an earlier process with the same id would serve old binaries and upset
        // the counts. It is not created again here; that is left to the cache.
        fs::remove_all(m_folder);
        ProgramCache_SetFolder(m_folder.string());
        ProgramCache_ResetCounts();
    }
    // This also runs after a skipped SetUp, when m_folder is still an empty path. The error_code
    // overload keeps a failed removal from throwing.
    void TearDown() override {
        ProgramCache_SetFolder("");
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        ShaderTest::TearDown();
    }

    // The user shader pair made unique to this test, so no other test's file serves it.
    std::string Vertex() const {
        // The test name goes in as a trailing GLSL comment, which changes the source text, and
        // with it the cache file, but not what the shader does.
        return std::string(kUserVertex) + "// " + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "\n";
    }

    // Draws a red quad with the program of `index`; the pixel it left.
    uint32_t DrawnBy(int index) {
        // The quad is red but the tests expect kBlue, so the colour proves that the program ran. A
        // pixel still black would mean that nothing was drawn.
        Graphics::Clear(kBlack, 1, 0, CLEAR_TARGET);
        Shader_SetM(index);
        Graphics::Flush();
        PixelMatrices();
        Quad16(100, 100, 200, 200, kRed);
        // The quad has to be flushed while the program is still set, or it would be drawn after
        // the switch to -1.
        Graphics::Flush();
        Shader_SetM(-1);
        Graphics::Flush();
        return PixelAt(Pixels(), 150, 150);
    }

    // A file that cannot be opened gives an empty vector, not an error, so callers check the size.
    std::vector<char> Bytes(const fs::path& file) const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Write(const fs::path& file, const std::vector<char>& bytes) const {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    fs::path m_folder;
};

}  // namespace

TEST_F(ProgramCacheTest, ASecondBuildLinksFromTheKeptBinaryAndDrawsTheSame) {
    const std::string vertex = Vertex();
    const int first = Shader_Add(vertex.c_str(), kUserFragment, nullptr, nullptr, 0, nullptr);
    ASSERT_GE(first, 0);
    EXPECT_EQ(ProgramCache_Counts().stored, 1);
    EXPECT_TRUE(fs::exists(ProgramCache_FileFor(vertex.c_str(), kUserFragment)));
    EXPECT_EQ(DrawnBy(first), kBlue);

    const int second = Shader_Add(vertex.c_str(), kUserFragment, nullptr, nullptr, 0, nullptr);
    ASSERT_GE(second, 0);
    // The counts are not reset between the two builds, so this one load can only come from the
    // second.
    EXPECT_EQ(ProgramCache_Counts().loaded, 1);
    const GLSLShader* cached = Shader_Get(second);
    EXPECT_NE(cached->m_MatricesLoc, -1) << "the tables are read from the loaded program";
    EXPECT_NE(cached->m_PositionLoc, -1);
    EXPECT_EQ(DrawnBy(second), kBlue);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ProgramCacheTest, ADamagedOrForeignFileIsCompiledAroundAndWrittenAnew) {
    const std::string vertex = Vertex();
    ASSERT_GE(Shader_Add(vertex.c_str(), kUserFragment, nullptr, nullptr, 0, nullptr), 0);
    const fs::path file = ProgramCache_FileFor(vertex.c_str(), kUserFragment);
    const std::vector<char> good = Bytes(file);
    // Also guards the offsets below: with more than 40 bytes there is a payload after the 36-byte
    // header, and every flipped position lies inside the file.
    ASSERT_GT(good.size(), 40u);
    // The magic takes bytes 0 to 3 and the key 4 to 23. Then come three fields of 4 bytes: the
    // format at 24, the length at 28 and the checksum at 32.
    const size_t header = 4 + 20 + 12;

    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"cut inside the header", {good.begin(), good.begin() + 10}});
    cases.push_back({"cut inside the payload", {good.begin(), good.end() - 7}});
    cases.push_back({"one byte longer", good});
    cases.back().bytes.push_back('x');
    // XOR with a nonzero value changes the byte whatever it held, so each copy differs from the
    // good file in exactly one place.
    auto flipped = [&](size_t at) {
        std::vector<char> b = good;
        b[at] = char(b[at] ^ 0x5A);
        return b;
    };
    cases.push_back({"another magic", flipped(0)});
    cases.push_back({"another key (driver or sources)", flipped(4 + 3)});
    cases.push_back({"another binary format", flipped(24)});
    // Byte 31 is the last of the length field, the highest one when the low byte is stored first,
    // so the flip changes the length by many millions.
    cases.push_back({"a length far too large", flipped(24 + 4 + 3)});
    cases.push_back({"a damaged checksum", flipped(24 + 8)});
    cases.push_back({"a damaged payload", flipped(header + (good.size() - header) / 2)});
    // As long as the good file, so its size alone cannot give it away.
    cases.push_back({"noise", std::vector<char>(good.size(), '\x7f')});
    // Larger than any file the cache writes: not read at all.
    cases.push_back({"far too long", good});
    // 16777216 + 36 + 1 = 16777253 bytes, one more than a header with a 16 MiB payload.
    cases.back().bytes.resize((size_t(16) << 20) + header + 1, 'x');

    for (const Case& c : cases) {
        // Replaces the good file that the previous round left behind, so every case starts from
        // its own damage.
        Write(file, c.bytes);
        ProgramCache_ResetCounts();
        Output().clear();
        const int index = Shader_Add(vertex.c_str(), kUserFragment, nullptr, nullptr, 0, nullptr);
        ASSERT_GE(index, 0) << c.what;
        EXPECT_EQ(ProgramCache_Counts().loaded, 0) << c.what;
        EXPECT_EQ(ProgramCache_Counts().rejected, 1) << c.what;
        EXPECT_EQ(ProgramCache_Counts().stored, 1) << c.what;
        EXPECT_EQ(Output().find("Error"), std::string::npos) << c.what << Output();
        EXPECT_EQ(DrawnBy(index), kBlue) << c.what;
        // The file written anew serves the next build.
        const int again = Shader_Add(vertex.c_str(), kUserFragment, nullptr, nullptr, 0, nullptr);
        ASSERT_GE(again, 0) << c.what;
        EXPECT_EQ(ProgramCache_Counts().loaded, 1) << c.what << ": the file is written anew";
        EXPECT_EQ(DrawnBy(again), kBlue) << c.what;
    }
}

TEST_F(ProgramCacheTest, AFailedBuildKeepsNoFileAndStillReportsItsError) {
    const std::string vertex = Vertex();
    const char* broken = "#version 120\nvoid main() { gl_FragColor = nothing; }\n";
    char* error = nullptr;
    bool fragmentFailed = false;
    // Only the fragment shader is broken, by an undeclared name, so the flag must point at that
    // stage.
    EXPECT_EQ(Shader_Add(vertex.c_str(), broken, &error, &fragmentFailed, 0, nullptr), -1);
    EXPECT_TRUE(fragmentFailed);
    ASSERT_NE(error, nullptr);
    // The message belongs to the caller and is released with free, not delete.
    std::free(error);
    EXPECT_FALSE(fs::exists(ProgramCache_FileFor(vertex.c_str(), broken)));
    EXPECT_EQ(ProgramCache_Counts().stored, 0);
}

TEST_F(ProgramCacheTest, AFolderThatCannotBeWrittenOnlyCostsTheCompile) {
    // A plain file where the folder should be.
    fs::create_directories(m_folder.parent_path());
    // This works only while no directory exists at that path, since a directory cannot be opened
    // for writing.
    Write(m_folder, {'x'});
    const std::string vertex = Vertex();
    const int index = Shader_Add(vertex.c_str(), kUserFragment, nullptr, nullptr, 0, nullptr);
    ASSERT_GE(index, 0);
    // A store that fails is not counted, and the program must still link and draw.
    EXPECT_EQ(ProgramCache_Counts().stored, 0);
    EXPECT_EQ(DrawnBy(index), kBlue);
    fs::remove(m_folder);
}
