// The platform-service family: opening URLs safely, digests and Base64 of
// texts, the pause event, the GUI size, the stubs of other platforms and the
// growing text builder.
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/builtins/platform/PlatformFunctions.h"
#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/support/Digest.h"
#include "runtime/data/GameHeader.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/world/RoomList.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;

std::vector<std::vector<std::string>>& Launched() {
    static std::vector<std::vector<std::string>> calls;
    return calls;
}

bool RecordLaunch(const char* const* argv) {
    std::vector<std::string> call;
    for (; *argv; ++argv) call.emplace_back(*argv);
    Launched().push_back(call);
    return true;
}

class PlatformService : public BuiltinCallTest {
protected:
    void SetUp() override {
        BuiltinCallTest::SetUp();
        Launched().clear();
        Platform_SetUrlLauncher(RecordLaunch);
    }
    void TearDown() override {
        Platform_SetUrlLauncher(nullptr);
        BuiltinCallTest::TearDown();
    }
};

std::string Md5Hex(const std::vector<unsigned char>& bytes) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, bytes.data(), unsigned(bytes.size()));
    MD5Final(&ctx);
    std::string out;
    char two[3];
    for (uint8_t b : ctx.digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

constexpr const char* kUnsupported = "Requested URI protocol is not supported.";
constexpr const char* kMissing =
    "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included file.";

TEST_F(PlatformService, RefusedUrlsRaiseTheirErrorsAndOpenNothing) {
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"JavaScript:x", kUnsupported},
        {"FILE:/etc/passwd", kUnsupported},
        {"file:etc/passwd", kUnsupported},        // no slash after the colon
        {"  javascript:alert(1)", kUnsupported},  // leading white space
        {"java\tscript:alert(1)", kUnsupported},  // a tab inside the scheme
        {"\x01"
         "file:///etc/passwd",
         kUnsupported},
        {"https://x.org/\nline", kUnsupported},  // a control character anywhere
        {"no_such_file_anywhere.txt", kMissing},
    };
    for (const auto& [url, message] : cases) {
        const std::string error = ErrorOf(F_Zuvo_OpenURL, {Str(url.c_str())});
        EXPECT_NE(error.find(message), std::string::npos) << url << " gave " << error;
    }
    EXPECT_NE(ErrorOf(F_Zuvo_OpenURL, {Num(1)}).find("Illegal argument type"), std::string::npos);
    EXPECT_NE(ErrorOf(F_Zuvo_OpenURL, {}).find("Illegal argument count"), std::string::npos);
    EXPECT_TRUE(Launched().empty());
}

TEST_F(PlatformService, TheOpenerGetsTheUrlAsOneArgument) {
    EXPECT_EQ(Number(F_Zuvo_OpenURL, {Str("https://x.org/?a=1&b=2")}), 0);
    // The extended forms open their first argument and ignore the rest.
    EXPECT_EQ(Number(F_Zuvo_OpenURL_ext, {Str("mailto:a@b.org"), Str("_blank")}), 0);
    EXPECT_EQ(Number(F_Zuvo_OpenURL_full, {Str("http://y.org/;ls"), Str("_blank"), Str("x")}), 0);
    const std::vector<std::vector<std::string>> expected = {
        {"xdg-open", "https://x.org/?a=1&b=2"},
        {"xdg-open", "mailto:a@b.org"},
        {"xdg-open", "http://y.org/;ls"},
    };
    EXPECT_EQ(Launched(), expected);
    EXPECT_NE(ErrorOf(F_Zuvo_OpenURL_ext, {Str("javascript:x"), Str("_blank")}).find(kUnsupported), std::string::npos);
}

TEST_F(PlatformService, DigestsAndBase64OfTexts) {
    EXPECT_EQ(TextOf(F_SHA1StringUTF8, {Str("abc")}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(TextOf(F_MD5StringUTF8, {Str("abc")}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(TextOf(F_Base64Encode, {Str("hello")}), "aGVsbG8=");
    EXPECT_EQ(TextOf(F_Base64Decode, {Str("aGVsbG8=")}), "hello");
    EXPECT_EQ(TextOf(F_Base64Encode, {Str("")}), "");
    // Unicode digests cover 16-bit little-endian units; a character above
    // U+FFFF is its low 16 bits then the bits above.
    EXPECT_EQ(TextOf(F_MD5StringUnicode, {Str("abc")}), Md5Hex({0x61, 0, 0x62, 0, 0x63, 0}));
    EXPECT_EQ(TextOf(F_MD5StringUnicode, {Str("a\xc3\xa9\xf0\x9f\x98\x80")}),
              Md5Hex({0x61, 0, 0xE9, 0, 0x00, 0xF6, 0x01, 0x00}));
    // The SHA-1 of the same units as its own check.
    EXPECT_NE(TextOf(F_SHA1StringUnicode, {Str("abc")}), TextOf(F_SHA1StringUTF8, {Str("abc")}));
    EXPECT_EQ(TextOf(F_MD5File, {Str("no_such_file_anywhere.bin")}), "");
    EXPECT_EQ(TextOf(F_SHA1File, {Str("no_such_file_anywhere.bin")}), "");
}

TEST_F(PlatformService, PauseEventLastsOneStep) {
    g_OSPauseEventRaised = true;
    UpdateZuvoFunctions();
    EXPECT_EQ(Number(F_Zuvo_IsPaused, {}), 1);
    EXPECT_NE(Console().find("Pause event has been registered for this frame\n"), std::string::npos);
    EXPECT_FALSE(g_OSPauseEventRaised);
    UpdateZuvoFunctions();
    EXPECT_EQ(Number(F_Zuvo_IsPaused, {}), 0);
    EXPECT_NE(Console().find("Pause event has been unregistered\n"), std::string::npos);
    Console().clear();
    UpdateZuvoFunctions();
    EXPECT_EQ(Console(), "");
}

TEST_F(PlatformService, GuiSizeAndMaximise) {
    const int savedSurface = g_ApplicationSurface, savedDevice = g_DeviceWidth;
    g_ApplicationSurface = int(0xFEEEDEAD);
    g_DeviceWidth = 1280;
    EXPECT_EQ(Number(F_Zuvo_SetGUISize, {Num(640), Num(360)}), 0);
    EXPECT_EQ(Number(F_Zuvo_GetGUIWidth, {}), 640);
    EXPECT_EQ(Number(F_Zuvo_GetGUIHeight, {}), 360);
    RValue r = Call(F_Zuvo_SetGUIMaximise, {Num(2), Num(1)});
    FREE_RValue(&r);
    EXPECT_EQ(Number(F_Zuvo_GetGUIWidth, {}), 640);
    r = Call(F_Zuvo_SetGUIMaximise, {Num(-1), Num(-1)});
    EXPECT_EQ(g_GUI_X_Scale, 1);
    EXPECT_EQ(g_GUI_Y_Scale, 1);
    r = Call(F_Zuvo_SetGUIMaximise, {Num(-1), Num(2)});
    EXPECT_EQ(g_GUI_X_Scale, -1);
    EXPECT_EQ(g_GUI_Y_Scale, 2);
    g_GUI_Width = g_GUI_Height = -1;
    g_GUI_Maximise = false;
    g_GUI_X_Scale = g_GUI_Y_Scale = 1;
    g_ApplicationSurface = savedSurface;
    g_DeviceWidth = savedDevice;
}

bool Reachable() { return true; }

TEST_F(PlatformService, NetworkQueryAcceptsOnlyItsFourAttemptModes) {
    Zuvo_SetNetworkReachable(Reachable);
    for (int attempt : {0, 1, 2, 3}) {
        RValue r = Call(F_Zuvo_IsNetworkConnected, {Num(attempt)});
        EXPECT_EQ(KIND_OF(&r), KIND_BOOL);
        EXPECT_EQ(r.val, 1) << attempt;
    }
    EXPECT_EQ(Number(F_Zuvo_IsNetworkConnected, {}), 1);
    for (int attempt : {4, -1}) {
        Console().clear();
        EXPECT_EQ(Number(F_Zuvo_IsNetworkConnected, {Num(attempt)}), 0);
        EXPECT_EQ(Console(), "os_is_network_connected called with unsupported attempt_connection parameter (" +
                                 std::to_string(attempt) + ")\n");
    }
    Zuvo_SetNetworkReachable(nullptr);
}

TEST_F(PlatformService, GuiMouseGoesThroughTheScreenToGuiTransform) {
    const zvMatrix saved = g_ScreenToGUITransform;
    zvMatrix m;
    m.m[0] = 0.5f;  // a 1280-wide window shown as a 640-wide GUI
    m.m[5] = 0.5f;
    m.m[12] = 3.0f;
    m.m[13] = -1.0f;
    g_ScreenToGUITransform = m;
    g_MousePosX[0] = 101;
    g_MousePosY[0] = 40;
    EXPECT_EQ(Number(F_Zuvo_MouseXToGUI, {Num(0)}), 53);  // floor(50.5 + 3)
    EXPECT_EQ(Number(F_Zuvo_MouseYToGUI, {Num(0)}), 19);
    EXPECT_EQ(Number(F_Zuvo_MouseRawX, {Num(0)}), 101);
    EXPECT_EQ(Number(F_Zuvo_MouseRawX, {Num(10)}), 0);
    RValue outside = Call(F_Zuvo_MouseXToGUI, {Num(10)});
    EXPECT_EQ(KIND_OF(&outside), KIND_UNDEFINED);
    g_MousePosX[0] = g_MousePosY[0] = 0;
    g_ScreenToGUITransform = saved;
}

TEST_F(PlatformService, VideoDrawWithNothingPlayingDropsTheFrameState) {
    RValue r = Keep(Call(F_Zuvo_VideoDraw, {}));
    ASSERT_EQ(KIND_OF(&r), KIND_ARRAY);
    ASSERT_EQ(r.pRefArray->m_length, 3);
    const RValue* items = r.pRefArray->m_items;
    EXPECT_EQ(KIND_OF(&items[0]), KIND_NUMBER);
    EXPECT_NE(items[0].val, 0);  // not ready
    for (int i : {1, 2}) {
        EXPECT_EQ(KIND_OF(&items[i]), KIND_REF);
        EXPECT_EQ(uint32_t(uint64_t(items[i].v64) >> 32), uint32_t(REFTAG_SURFACE));
        EXPECT_EQ(int32_t(uint32_t(items[i].v64)), -1);
    }
    EXPECT_EQ(VideoPlayer_surface, -1);
    EXPECT_EQ(VideoPlayer_buffer, -1);
    EXPECT_EQ(VideoPlayer_w, -1);
    EXPECT_EQ(VideoPlayer_h, -1);
}

TEST_F(PlatformService, SwitchesOfTheApplicationSurfaceAndDebugMode) {
    const uint8_t savedUsing = g_bUsingAppSurface;
    const int savedW = g_ApplicationWidth, savedH = g_ApplicationHeight;
    g_bUsingAppSurface = 1;
    g_ApplicationWidth = 800;
    g_ApplicationHeight = 450;
    g_OldApplicationWidth = g_OldApplicationHeight = 0;
    RValue r = Call(F_Zuvo_ApplicationSurfaceEnable, {Num(0.4)});
    EXPECT_EQ(Number(F_Zuvo_ApplicationSurfaceIsEnabled, {}), 0);
    EXPECT_EQ(g_OldApplicationWidth, 800);
    EXPECT_EQ(g_OldApplicationHeight, 450);
    // Disabled: enabling again leaves the remembered size alone.
    g_ApplicationWidth = 1;
    r = Call(F_Zuvo_ApplicationSurfaceEnable, {Num(0.6)});
    EXPECT_EQ(Number(F_Zuvo_ApplicationSurfaceIsEnabled, {}), 1);
    EXPECT_EQ(g_OldApplicationWidth, 800);

    const bool savedDebug = g_DebugMode;
    r = Call(F_Zuvo_ReleaseMode, {Num(1)});
    EXPECT_FALSE(g_DebugMode);
    r = Call(F_Zuvo_ReleaseMode, {Num(0.2)});
    EXPECT_TRUE(g_DebugMode);
    g_DebugMode = savedDebug;

    const char* savedConfig = g_pZuvoConfig;
    g_pZuvoConfig = nullptr;
    EXPECT_EQ(TextOf(F_Zuvo_GetConfig, {}), "Default");
    g_pZuvoConfig = "Exam";
    EXPECT_EQ(TextOf(F_Zuvo_GetConfig, {}), "Exam");
    g_pZuvoConfig = savedConfig;
    g_bUsingAppSurface = savedUsing;
    g_ApplicationWidth = savedW;
    g_ApplicationHeight = savedH;
}

class PlatformRegistration : public builtincall::WithFamilies<PlatformService, InitZuvoFunctions, InitMetroFunctions> {
protected:
    static BuiltinFn Find(const char* name) {
        int id = -1;
        if (!Code_Function_Find(name, &id) || id < 0 || id >= the_numb) return nullptr;
        return the_functions[id].f_routine;
    }
};

TEST_F(PlatformRegistration, StubsAnswerWithTheirValues) {
    for (int i = 0; i < the_numb; ++i)
        for (int j = i + 1; j < the_numb; ++j) ASSERT_STRNE(the_functions[i].f_name, the_functions[j].f_name);
    const std::vector<std::pair<const char*, double>> reals = {
        {"achievement_login", 0},
        {"achievement_login_status", 0},
        {"push_local_notification", 0},
        {"switch_get_operation_mode", -1},
        {"psn_tick", -1},
        {"xboxlive_get_user", -1},
        {"uwp_suspend", -1},
        {"ps5_get_game_presets", -1},
        {"win8_search_enable", 0},
        {"uwp_appbar_enable", 0},
        {"code_is_compiled", 1},
    };
    for (const auto& [name, value] : reals) {
        BuiltinFn f = Find(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(Number(f, {Num(1), Str("x"), Num(3)}), value) << name;
    }
    EXPECT_NE(Console().find("Windows8 functionality not supported\n"), std::string::npos);
    EXPECT_NE(Console().find("Windows UWP functionality not supported\n"), std::string::npos);
    ASSERT_NE(Find("extension_stubfunc_string"), nullptr);
    EXPECT_EQ(TextOf(Find("extension_stubfunc_string"), {}), "");
    EXPECT_EQ(Find("display_set_gui_maximise"), Find("display_set_gui_maximize"));
    EXPECT_NE(Find("virtual_key_add"), nullptr);
    for (const char* name : {"device_mouse_x", "device_mouse_y", "video_draw", "os_get_info", "debug_input_playback",
                             "application_get_position", "os_is_network_connected", "url_get_domain"})
        EXPECT_NE(Find(name), nullptr) << name;
    EXPECT_EQ(TextOf(Find("url_get_domain"), {Str("https://x.org")}), "localhost");
}

// The family's own built-ins keep the family's order among the stub groups.
TEST_F(PlatformRegistration, TheFamilysBuiltInsComeInTheirOrder) {
    const char* const order[] = {"virtual_key_add",
                                 "virtual_key_hide",
                                 "push_local_notification",
                                 "achievement_available",
                                 "cloud_file_save",
                                 "url_get_domain",
                                 "clickable_add",
                                 "shop_leave_rating",
                                 "get_timer",
                                 "os_get_config",
                                 "os_get_info",
                                 "os_get_language",
                                 "os_get_region",
                                 "os_request_permission",
                                 "os_check_permission",
                                 "code_is_compiled",
                                 "display_get_dpi_x",
                                 "display_set_gui_maximize",
                                 "achievement_login_status",
                                 "Zuvo_IsKeypadOpen",
                                 "device_is_keypad_open",
                                 "os_is_paused",
                                 "window_has_focus",
                                 "base64_encode",
                                 "os_is_network_connected",
                                 "os_set_orientation_lock",
                                 "analytics_event",
                                 "winphone_tile_title",
                                 "ktl_release_mode",
                                 "application_get_position",
                                 "extension_stubfunc_real",
                                 "extension_stubfunc_string",
                                 "psn_tick",
                                 "debug_input_record",
                                 "debug_input_playback",
                                 "ps5_get_game_presets",
                                 "video_open",
                                 "video_get_volume",
                                 "switch_get_operation_mode",
                                 "win8_livetile_tile_notification",
                                 "uwp_livetile_tile_clear"};
    int previous = -1;
    for (const char* name : order) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
        EXPECT_GT(id, previous) << name;
        previous = id;
    }
}

TEST(DeviceId, TheCopyIsTheCallersOwn) {
    char* a = nullptr;
    char* b = nullptr;
    ZVUDID(&a);
    ZVUDID(&b);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_STREQ(a, b);
    EXPECT_EQ(std::string(a).size(), 40u);  // the digest of the device's address
    std::free(a);
    std::free(b);
}

TEST(TextBuilder, AppendsAroundTheRoomKeepWholeTexts) {
    // Pieces of every length from 0 to 80 land on every free room the block
    // passes through, the exact fit among them.
    ZVStrBuilderZV builder;
    std::string expected;
    for (int n = 0; n <= 80; ++n) {
        const std::string piece(size_t(n), char('a' + n % 26));
        builder.AddFormat("%s|", piece.c_str());
        expected += piece + "|";
        ASSERT_EQ(builder.Text(), expected) << n;
        ASSERT_LT(builder.Length(), builder.Capacity());
    }
    // A short format that expands far beyond its room formats again from a
    // fresh argument list.
    const std::string big(5000, 'z');
    builder.AddFormat("%d:%s:%d", 7, big.c_str(), 9);
    expected += "7:" + big + ":9";
    EXPECT_EQ(builder.Text(), expected);
}

}  // namespace
