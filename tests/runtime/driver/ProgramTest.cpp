// The `kestova` program as a user meets it: arguments as the shell hands them
// over (paths with spaces, quotes and accented letters), refused command
// lines and data files with their messages and exit codes, and SIGINT and
// SIGTERM ending a headless run that has no frame limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/Sample.h"
#include "tools/gamedata/SpriteChunk.h"
#include "tools/gamedata/StartupChunks.h"

namespace fs = std::filesystem;

namespace {

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests run in the build folder, where the program is.
        m_program = (fs::current_path() / "kestova").string();
        ASSERT_TRUE(fs::exists(m_program)) << m_program;
        m_dir = fs::temp_directory_path() / ("kestova-program-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_env = {"XDG_DATA_HOME=" + (m_dir / "data").string(), "SDL_VIDEODRIVER=dummy"};
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Game(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::string error;
        EXPECT_TRUE(gamedata::WriteFile(path.string(), gamedata::BuildSampleFile(), &error)) << error;
        return path.string();
    }
    std::string Bytes(const std::string& name, const std::string& bytes) {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    int Run(const std::vector<std::string>& args, std::string* output) {
        return RunProgram(m_program, args, output, 120, m_env);
    }

    std::string m_program;
    fs::path m_dir;
    std::vector<std::string> m_env;
};

TEST_F(Program, PathsWithSpacesQuotesAndAccentedLettersRunAsGiven) {
    for (const char* folder : {"with space", "caf\xC3\xA9 \"quoted\" dir", "tab\there"}) {
        const std::string game = Game(m_dir / folder / "game.ios");
        std::string output;
        EXPECT_EQ(Run({"-headless", "-noaudio", "-game", game, "-frames", "3"}, &output), 0) << folder << "\n"
                                                                                             << output;
        // The start-up log names the command line once, and an optional
        // library that is not installed is a note, not an error.
        const size_t line = output.find("Command Line = ");
        EXPECT_NE(line, std::string::npos) << output;
        EXPECT_EQ(output.find("Command Line = ", line + 1), std::string::npos) << output;
        EXPECT_EQ(output.find("Processing command line"), std::string::npos) << output;
        EXPECT_EQ(output.find("Unable to find libZuvoGamepad"), std::string::npos) << output;
    }
}

TEST_F(Program, AHeadlessRunHasFreedWhatTheGameHeldWhenItExits) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the leak check at exit is the sanitizer build's";
#else
    // Instances, cameras, the global object and its prototypes: the game's
    // end frees them, so the check at exit (after the program's globals are
    // gone) finds nothing, also in a headless run.
    const std::string game = Game(m_dir / "game.ios");
    std::vector<std::string> environment = m_env;
    environment.push_back("ASAN_OPTIONS=detect_leaks=1");
    std::string output;
    EXPECT_EQ(
        RunProgram(m_program, {"-headless", "-noaudio", "-game", game, "-frames", "5"}, &output, 300, environment), 0)
        << output;
    EXPECT_EQ(output.find("LeakSanitizer"), std::string::npos) << output;
#endif
}

TEST_F(Program, BadCommandLinesAndDataFilesAreRefusedWithAReason) {
    const std::string good = Game(m_dir / "good.ios");
    std::string sample;
    {
        std::ifstream in(good, std::ios::binary);
        sample.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(sample.size(), 16u);
    std::string tooLarge = sample;
    const uint32_t declared = uint32_t(sample.size());  // 8 more than the chunks hold
    std::memcpy(tooLarge.data() + 4, &declared, 4);
    const std::string headerless("FORM\x08\x00\x00\x00STRG\x00\x00\x00\x00", 16);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"-game", good, "-frames", "abc"}, 2, "kestova: -frames needs a whole number of at least 1, not \"abc\""},
        {{"-game", good, "-frames", "-5"}, 2, "kestova: -frames needs a whole number of at least 1, not \"-5\""},
        {{"-game", good, "-frames"}, 2, "kestova: -frames needs a number of frames"},
        {{"-game", (m_dir / "absent.ios").string()},
         1,
         "Kestova: Unable to find game!!: " + (m_dir / "absent.ios").string() + " (looked for " +
             (m_dir / "absent.ios").string() + ")"},
        {{"-game", Bytes("empty.ios", "")}, 1, "cannot be run: the file is empty"},
        {{"-game", Bytes("four.ios", "FORM")}, 1, "cannot be run: it is not a game data file"},
        {{"-game", Bytes("large.ios", tooLarge)},
         1,
         "cannot be run: its FORM header gives " + std::to_string(declared) + " bytes of chunks but the file holds " +
             std::to_string(sample.size() - 8)},
        {{"-game", Bytes("headerless.ios", headerless)}, 1, "cannot be run: it has no GEN8 chunk"},
        // A package that will not unpack ended nowhere: the download was tried again and again.
        {{"-game", Bytes("x.zip", "not a zip")},
         1,
         "The game package " + (m_dir / "x.zip").string() + " cannot be run: it will not unpack as a zip archive"},
        // An unknown option is named once and the run goes on.
        {{"-game", good, "-frames", "2", "-fast", "-fast"},
         0,
         "Unknown option -fast: ignored (scripts still read it with parameter_string)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"-headless", "-noaudio"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string output;
        EXPECT_EQ(Run(args, &output), c.status) << c.message << "\n" << output;
        const size_t at = output.find(c.message);
        EXPECT_NE(at, std::string::npos) << output;
        if (at != std::string::npos) {
            EXPECT_EQ(output.find(c.message, at + 1), std::string::npos) << "said twice: " << c.message;
        }
    }
}

// A game whose skeletal sprite yields no skeleton still starts: the sprite
// loader reports it with its name as it reads the file, and once the game is
// loaded the start raises one error with the count and the last report.
TEST_F(Program, SkeletonErrorsAreRaisedOnceTheGameIsLoaded) {
    gamedata::GameDataWriter w;
    gamedata::Gen8Header h;
    h.gameName = "Skeletons";
    h.roomOrder = {0};
    h.gameSpeed = 60.0f;
    gamedata::WriteGen8(w, h);
    std::vector<gamedata::Label> entries;
    gamedata::WriteTpag(w, {{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0}}, &entries);
    std::vector<gamedata::SpriteRecord> sprites(2);
    for (int i = 0; i < 2; ++i) {
        sprites[size_t(i)].name = i == 0 ? "spr_first" : "spr_second";
        sprites[size_t(i)].kind = 2;
        sprites[size_t(i)].frames = {0};
        sprites[size_t(i)].payload =
            gamedata::SkeletonPayload(2, "{\"bones\": [", "page p.png\nsize 32 32\n", {{32, 32, 0}});
    }
    gamedata::WriteSprt(w, sprites, entries);
    gamedata::WriteCode(w, {});
    gamedata::WriteVari(w, 0, 0, 0, {});
    gamedata::WriteFunc(w, {});
    w.stringChunk();
    const fs::path path = m_dir / "skeletons.ios";
    std::string error;
    ASSERT_TRUE(gamedata::WriteFile(path.string(), w.finish(), &error)) << error;
    std::string output;
    EXPECT_EQ(Run({"-headless", "-noaudio", "-game", path.string(), "-frames", "2"}, &output), 0) << output;
    EXPECT_NE(output.find("Spine Error:Spine Error Detected: spr_first - "), std::string::npos) << output;
    const size_t raised = output.find(
        "Spine Errors Detected: 2 errors found - last error:\nSpine Error Detected: "
        "spr_second - ");
    ASSERT_NE(raised, std::string::npos) << output;
    EXPECT_NE(output.find("see console output for further errors", raised), std::string::npos) << output;
}

TEST_F(Program, SigtermAndSigintEndAHeadlessRunWithoutAFrameLimit) {
    const std::string game = Game(m_dir / "game.ios");
    for (int signal : {SIGTERM, SIGINT}) {
        ChildProcess child(m_program, {"-headless", "-noaudio", "-game", game}, (m_dir / "log.txt").string(), m_env);
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(child.WaitForOutput("Entering main loop.", 60)) << child.Output();
        child.Signal(signal);
        // A generous guard, not a timing claim: the run ends at its next tick.
        EXPECT_EQ(child.Wait(30), 0) << child.Output();
        EXPECT_NE(child.Output().find("Signal " + std::to_string(signal) + ": ending the game"), std::string::npos)
            << child.Output();
    }
}

// A start asked for its stamps writes every phase it passed, in order, once
// the first frame is drawn; without the variable nothing is written.
TEST_F(Program, AStartWritesItsPhaseStampsInOrderWhenAsked) {
    const std::string game = Game(m_dir / "game.ios");
    const fs::path stamps = m_dir / "stamps";
    std::string output;
    ASSERT_EQ(Run({"-headless", "-noaudio", "-game", game, "-frames", "2"}, &output), 0) << output;
    EXPECT_FALSE(fs::exists(stamps));
    m_env.push_back("KESTOVA_STARTUP_STAMPS=" + stamps.string());
    ASSERT_EQ(Run({"-headless", "-noaudio", "-game", game, "-frames", "2"}, &output), 0) << output;
    std::ifstream in(stamps);
    std::vector<std::string> names;
    std::vector<long long> times;
    std::string name;
    long long at = 0;
    while (in >> name >> at) {
        names.push_back(name);
        times.push_back(at);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"static_init", "main", "command_line", "data_file", "window",
                                               "gl_context", "shaders", "preparation", "first_frame"}));
    for (size_t i = 1; i < times.size(); ++i) EXPECT_LE(times[i - 1], times[i]) << names[i];
}

// A windowed run on a display that nobody serves must not go on with SDL's
// offscreen stand-in (a program running where no one can see it): it ends
// with 1 and names the display. The X server's socket folder has no entry for
// the display chosen, so nothing can answer on it.
TEST_F(Program, AWindowedRunOnADisplayThatCannotBeOpenedEndsAndSaysWhich) {
    const std::string game = Game(m_dir / "game.ios");
    int number = 4000 + ::getpid() % 1000;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    const std::string display = ":" + std::to_string(number);
    // The user has chosen no video driver and names no other display.
    struct Saved {
        std::string name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value != nullptr, value ? value : ""});
        ::unsetenv(name);
    }
    std::string output;
    const int status = RunProgram(m_program, {"-noaudio", "-game", game, "-frames", "2"}, &output, 120,
                                  {"XDG_DATA_HOME=" + (m_dir / "data").string(), "DISPLAY=" + display});
    for (const Saved& s : saved) {
        if (s.set) ::setenv(s.name.c_str(), s.value.c_str(), 1);
    }
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("No window: the display \"" + display + "\" could not be opened"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("Entering main loop."), std::string::npos) << output;
}

}  // namespace
