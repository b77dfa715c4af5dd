// The machine's answers: identifier, version, language, filters, URL opening,
// the clipboard built-ins and the screen resolution.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/platform/services/PlatformServices.h"
#include "tests/support/core/MadeValues.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

// Feeds fixed inputs to the platform services and compares their answers with exact values.
// Interface lists, the URL launcher and the clipboard are swapped through setters that take
// function pointers or a table of them; the language comes from environment variables, and the
// clipboard built-ins run on SDL's dummy driver. These replacements are shared by the whole
// process, so a test that installs one passes nullptr before it ends, and the language is reset
// around its test because the answer is kept after the first read.
std::vector<NetInterface> FakeInterfaces() {
    std::vector<NetInterface> list(3);
    list[0].name = "lo";
    list[0].loopback = true;
    list[0].hasAddress = true;
    list[1].name = "tun0";  // no hardware address
    list[2].name = "enp3s0";
    list[2].hasAddress = true;
    const uint8_t mac[6] = {0x0a, 0x1b, 0x2c, 0xd3, 0xe4, 0xff};
    std::memcpy(list[2].address, mac, 6);
    return list;
}

std::vector<NetInterface> NoInterfaces() { return {}; }

TEST(PlatformServices, UdidIsTheDigestOfTheFirstHardwareAddress) {
    Platform_SetNetInterfaceSource(FakeInterfaces);
    // With no name given, the first interface that is not loopback and has an address wins: "lo"
    // is passed over as loopback, "tun0" for want of an address, and "enp3s0" answers. The bytes
    // become two upper-case digits each, so 0x0a gives "0A".
    EXPECT_EQ(UDID_MacAddressForInterface(nullptr), "0A:1B:2C:D3:E4:FF");
    // Asked for by name, even the loopback interface answers, here with address bytes nobody
    // filled in. An unknown name gives an empty text instead, which keeps the two cases apart.
    EXPECT_EQ(UDID_MacAddressForInterface("lo"), "00:00:00:00:00:00");
    EXPECT_EQ(UDID_MacAddressForInterface("eth9"), "");
    // The returned text is heap memory that the caller releases with free.
    char* udid = GetUDID();
    EXPECT_EQ(std::string(udid), UDID_Sha1("0A:1B:2C:D3:E4:FF"));
    std::free(udid);
    // Without any interface the identifier is still a digest.
    Platform_SetNetInterfaceSource(NoInterfaces);
    EXPECT_EQ(UDID_UDID(), UDID_Sha1("00:00:00:00:00:00"));
    Platform_SetNetInterfaceSource(nullptr);
}

TEST(PlatformServices, Sha1IsTheStandardDigestInLowerCase) {
    EXPECT_EQ(UDID_Sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(UDID_Sha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(PlatformServices, VersionFromKernelRelease) {
    // The major number sits from bit 24, the minor from bit 12 and the patch in the low 12 bits:
    // 6.1.0 is 6 * 16777216 + 1 * 4096 + 0 = 100667392.
    EXPECT_EQ(VersionFromRelease("6.1.0-18-amd64"), 100667392);
    EXPECT_EQ(VersionFromRelease("10.15.7"), (10 << 24) + (15 << 12) + 7);
    EXPECT_EQ(VersionFromRelease("5.4"), (5 << 24) + (4 << 12));
    // Minor and patch are cut to 12 bits so that neither spills into the field above: 5096 becomes
    // 1000 and 4097 becomes 1.
    EXPECT_EQ(VersionFromRelease("4.5096.4097"), (4 << 24) + ((5096 << 12) & 0xFFF000) + 1);
    EXPECT_EQ(VersionFromRelease("garbage"), 0);
    EXPECT_GT(GetVersionM(), 0);
}

TEST(PlatformServices, LanguageAndRegionAreReadOnce) {
    Platform_ResetLanguage();
    // Both variables take precedence over LANG, so they must be gone for LANG to decide the first
    // answer.
    test_env::Unset("LC_ALL");
    test_env::Unset("LC_MESSAGES");
    test_env::Set("LANG", "pt_BR.UTF-8");
    EXPECT_STREQ(GetLanguageString(), "pt");
    EXPECT_STREQ(GetRegionString(), "BR");
    test_env::Set("LANG", "de_DE.UTF-8");
    test_env::Set("LC_ALL", "fr_FR.UTF-8");
    // The environment now says French, yet the answer from the first read stays until
    // Platform_ResetLanguage.
    EXPECT_STREQ(GetLanguageString(), "pt");
    EXPECT_STREQ(GetRegionString(), "BR");
    Platform_ResetLanguage();
    // "C" names no language, so the answer is "en". LANG still says German here, which shows that
    // LC_ALL is looked at first.
    test_env::Set("LC_ALL", "C");
    EXPECT_STREQ(GetLanguageString(), "en");
    test_env::Unset("LC_ALL");
    Platform_ResetLanguage();
}

TEST(PlatformServices, FilterStrings) {
    g_fInhibitDefaultOutput = true;
    using List = std::vector<std::string>;
    // `restricts` tells whether parsing yields a list at all. Text with bars is read as
    // description and pattern in turn, so the lone "Odd" at the end adds nothing; text without a
    // bar is itself the pattern. A bare "*.*" yields no list, while "All|*.*" yields one holding
    // "*".
    struct Case {
        const char* filter;
        bool restricts;
        List list;
    } cases[] = {
        {"Images|*.png;*.jpg|Text|*.txt", true, {"png", "jpg", "txt"}},
        {"*.*", false, {}},
        {"*", false, {}},
        {".*", false, {}},
        {"*.", false, {}},
        {"All|*.*", true, {"*"}},
        {"*.sav", true, {"sav"}},
        {"Saves|*.sav|Odd", true, {"sav"}},
        {"", false, {}},
        {nullptr, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter ? c.filter : "(null)");
        auto result = parseFilterString(c.filter);
        ASSERT_EQ(result.has_value(), c.restricts);
        if (result) {
            EXPECT_EQ(*result, c.list);
        }
    }
    g_fInhibitDefaultOutput = false;
}

std::vector<std::vector<std::string>> g_launched;
// Stands in for starting a program: copies the arguments up to the closing null pointer and
// reports success, so nothing is really launched.
bool RecordLaunch(const char* const* argv) {
    std::vector<std::string> args;
    for (const char* const* a = argv; *a; ++a) args.emplace_back(*a);
    g_launched.push_back(args);
    return true;
}

TEST(PlatformServices, OpenUrlPassesOneArgumentAndRefusesOptionsAndControls) {
    g_fInhibitDefaultOutput = true;
    Platform_SetUrlLauncher(RecordLaunch);
    struct Case {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://x.org/?a=1&b=2", true},
        {"https://x.org/a b;$(rm -rf ~)", true},  // no shell sees it
        {"-x", false},
        {"--help", false},
        {"https://x.org/\nrm", false},
        {"https://x.org/\t", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url ? c.url : "(null)");
        // Emptied for each case, so the size checks below count this URL's launches alone.
        g_launched.clear();
        EXPECT_EQ(OpenURL(c.url), c.opened);
        if (c.opened) {
            ASSERT_EQ(g_launched.size(), 1u);
            // The whole URL is a single argument after the program's name, so spaces and "$(" in
            // it remain plain text.
            EXPECT_EQ(g_launched[0], (std::vector<std::string>{"xdg-open", c.url}));
        } else {
            EXPECT_TRUE(g_launched.empty());
        }
    }
    Platform_SetUrlLauncher(nullptr);
    g_fInhibitDefaultOutput = false;
}

// Starts SDL's video part without a real display. The driver variable has to be set before the
// start, because SDL chooses its driver then.
class SdlVideo : public ::testing::Test {
protected:
    void SetUp() override {
        test_env::Set("SDL_VIDEODRIVER", "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

using madevalues::Number;

TEST_F(SdlVideo, ClipboardBuiltIns) {
    RValue arg{};
    ZVCreateString(&arg, "hello clipboard");
    // A value the built-in would not produce, so the 0 expected below must have been written by
    // the call.
    RValue result = Number(7);
    F_ClipboardSetText(result, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(KIND_OF(&result), KIND_NUMBER);
    EXPECT_EQ(result.val, 0);
    F_ClipboardHasText(result, nullptr, nullptr, 0, nullptr);
    EXPECT_TRUE(result.val != 0);
    F_ClipboardGetText(result, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(KIND_OF(&result), KIND_STRING);
    EXPECT_STREQ(RValueStringText(&result), "hello clipboard");
    // A number puts nothing on the clipboard.
    RValue number = Number(42);
    F_ClipboardSetText(result, nullptr, nullptr, 1, &number);
    F_ClipboardGetText(result, nullptr, nullptr, 0, nullptr);
    EXPECT_STREQ(RValueStringText(&result), "hello clipboard");
    FREE_RValue(&result);
    FREE_RValue(&arg);
}

char* NoText() { return nullptr; }
bool NeverHas() { return false; }
bool Refuse(const char*) { return false; }

TEST(PlatformServices, EmptyClipboardLeavesTheResultAlone) {
    const ClipboardAccess empty = {NeverHas, NoText, Refuse};
    Platform_SetClipboard(&empty);
    // The 5 is a marker: reading from an empty clipboard must leave it in place, whereas the
    // question whether there is text overwrites it with 0.
    RValue result = Number(5);
    F_ClipboardGetText(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(KIND_OF(&result), KIND_NUMBER);
    EXPECT_EQ(result.val, 5);
    F_ClipboardHasText(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.val, 0);
    Platform_SetClipboard(nullptr);
}

TEST_F(SdlVideo, ResolutionIsPositiveOnAScreenThatReportsNone) {
    EXPECT_GT(GetDPIX(), 0.0f);
    EXPECT_GT(GetDPIY(), 0.0f);
    char* info = GetMonitorInfo();
    // The dummy device has one screen.
    EXPECT_EQ(std::string(info).rfind("1,(", 0), 0u) << info;
    std::free(info);
}

TEST(PlatformServices, ResolutionWithoutVideoIsTheDefault) {
    // A precondition: with video running, the resolution could come from a screen instead of the
    // default of 96.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(GetDPIX(), 96.0f);
    EXPECT_EQ(GetDPIY(), 96.0f);
}

// The graphics information map names the context's own texts, and gives
// empty texts rather than failing when no context is current.
TEST(PlatformServices, GraphicsInformationMapHoldsTheContextsTexts) {
    // The text is copied while the lock is held, so it outlives the map's entry. "(missing)" keeps
    // an absent key apart from an empty text.
    auto text = [](int map, const char* key) {
        DS_AutoMutex lock;
        const RValue* v = GetDsMap(map)->Find(key);
        return v && KIND_OF(v) == KIND_STRING ? std::string(RValueStringText(v)) : std::string("(missing)");
    };
    std::string whyNot;
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::Create(16, 16, &whyNot);
    if (!context || !context->MakeCurrent()) GTEST_SKIP() << "no headless OpenGL context: " << whyNot;
    const int map = Os_Get_Info();
    EXPECT_EQ(text(map, "gl_vendor_string"), reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    EXPECT_EQ(text(map, "gl_renderer_string"), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_EQ(text(map, "gl_version_string"), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    EXPECT_FALSE(text(map, "gl_version_string").empty());
    // Dropped before the second query, so that no context is current when the next map is filled.
    context.reset();
    const int none = Os_Get_Info();
    // Each query makes a map of its own, which is why both are destroyed below.
    EXPECT_NE(none, map);
    EXPECT_EQ(text(none, "gl_vendor_string"), "");
    DS_AutoMutex lock;
    DestroyDsMap(map, false);
    DestroyDsMap(none, false);
}

}  // namespace
