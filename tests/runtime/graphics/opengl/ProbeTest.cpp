// The capability probe fed with the strings of an OpenGL 2.1 driver (the
// headless driver reports a newer version), version parsing and the
// whole-word extension search.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "tests/support/core/CapturedOutput.h"

namespace {

// Each test feeds made-up driver strings to GetOpenGLInfoFrom or a parser and then reads the
// global flags and the captured text. Those globals outlive a test, so they are reset on both
// sides of it and the tests can run in any order.
class Probe : public ::testing::Test, public CapturedOutput {
protected:
    void SetUp() override {
        GLDevice_ResetForTest();
        StartCapture();
    }
    void TearDown() override {
        // A faked version or texture limit left in the globals would otherwise reach whatever test
        // runs next in this process.
        GLDevice_ResetForTest();
        StopCapture();
    }
    // Overlapping matches count too, since the search resumes one character after the last hit:
    // "aa" is found twice in "aaa".
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    // The flags the probe may set, cleared so that each shows what the probe did.
    static void ClearFlags() {
        // Flags not listed here, such as g_SupportPackedDepthStencil, rely on
        // GLDevice_ResetForTest or on the probe itself to be 0 where a test expects that.
        g_SupportVBOs = g_SupportNPOT = 0;
        g_SupportMinMaxBlending = 0;
    }
};

}  // namespace

TEST_F(Probe, VersionTwoOneWithoutExtensions) {
    ClearFlags();
    // A null extension list must be accepted. What is set below therefore follows from version 2.1
    // alone, and the last argument comes back as MAX_TEXTURE_SIZE.
    GetOpenGLInfoFrom("2.1 Mesa 22.3.6", "Mesa", "1.20", nullptr, 8192);
    const std::string& out = Output();
    EXPECT_NE(out.find("OpenGL version - detected 2.1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("OpenGL: VBOs supported\n"), std::string::npos);
    EXPECT_NE(out.find("OpenGL: Non-power-of-two textures supported\n"), std::string::npos);
    EXPECT_EQ(g_SupportVBOs, 1);
    EXPECT_EQ(g_SupportNPOT, 1);
    EXPECT_EQ(g_SupportSeparate8bitStencil, 1);
    EXPECT_EQ(g_SupportPackedDepthStencil, 0);
    EXPECT_EQ(g_SupportMinMaxBlending, 0) << "min/max blending needs 3.0 or the extension";
    EXPECT_EQ(g_SupportFloatSurfs, 0);
    EXPECT_EQ(g_SupportHalfFloatSurfs, 0);
    EXPECT_EQ(g_SupportSubFourChannelIntSurfs, 0);
    EXPECT_EQ(g_MaxLODBias, 16.0f);
    EXPECT_EQ(MAX_TEXTURE_SIZE, 8192);
    EXPECT_STREQ(g_GLSLVersionString, "1.20");
    // Unsupported surface formats are passed over in silence, so not even a partial line may
    // appear.
    EXPECT_EQ(out.find("surface formats supported"), std::string::npos);
}

TEST_F(Probe, VersionTwoOneTakesItsCapabilitiesFromExtensions) {
    // The floats column is checked against three flags, which must change together.
    struct Case {
        const char* extensions;
        uint8_t packed, minmax, floats, halfFloats;
    };
    // GL_ARB_texture_float alone enables nothing; float surfaces also need
    // GL_ARB_color_buffer_float, and the half-float row adds its extension to both. The last row
    // has to be one with half floats, because the check after the loop reads the output of that
    // row only.
    const Case cases[] = {
        {"GL_EXT_packed_depth_stencil", 1, 0, 0, 0},
        {"GL_OES_packed_depth_stencil GL_EXT_blend_minmax", 1, 1, 0, 0},
        {"GL_ARB_texture_float", 0, 0, 0, 0},
        {"GL_ARB_color_buffer_float GL_ARB_texture_float", 0, 0, 1, 0},
        {"GL_ARB_half_float_pixel GL_ARB_color_buffer_float GL_ARB_texture_float", 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        // Without a reset for each row, the packed flag set by the second row could still be 1 in
        // the third, which expects 0.
        GLDevice_ResetForTest();
        ClearFlags();
        Output().clear();
        GetOpenGLInfoFrom("2.1 Mesa", "Mesa", "1.20", c.extensions, 4096);
        EXPECT_EQ(g_SupportPackedDepthStencil, c.packed) << c.extensions;
        EXPECT_EQ(g_SupportMinMaxBlending, c.minmax) << c.extensions;
        EXPECT_EQ(g_SupportFloatSurfs, c.floats) << c.extensions;
        EXPECT_EQ(g_SupportSubFourChannelFloatSurfs, c.floats) << c.extensions;
        EXPECT_EQ(g_FloatSurfsUseSizedFormats, c.floats) << c.extensions;
        EXPECT_EQ(g_SupportHalfFloatSurfs, c.halfFloats) << c.extensions;
        EXPECT_EQ(g_SupportSubFourChannelIntSurfs, 0) << c.extensions;
    }
    EXPECT_NE(Output().find("OpenGL: 4 channel half-float surface formats supported (through extensions)\n"),
              std::string::npos);
}

TEST_F(Probe, VersionFourOneSetsEverySurfaceFlag) {
    GetOpenGLInfoFrom("4.1 Vendor", "Vendor", "4.10", "", 16384);
    // The list copies the flags when the loop starts, so it must come after the probe. A failure
    // here does not tell which flag was wrong.
    for (uint8_t flag : {g_SupportHalfFloatSurfs, g_SupportSubFourChannelHalfFloatSurfs, g_SupportFloatSurfs,
                         g_SupportSubFourChannelFloatSurfs, g_SupportSubFourChannelIntSurfs,
                         g_HalfFloatSurfsUseSizedFormats, g_FloatSurfsUseSizedFormats, g_IntSurfsUseSizedFormats})
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(g_SupportPackedDepthStencil, 1);
    // Eight flags are set but five lines are expected, as many as there are g_Support flags in the
    // list. The newline in the searched text matters: lines ending in "(through extensions)" do
    // not match it.
    EXPECT_EQ(Count(Output(), "surface formats supported\n"), 5) << Output();
}

TEST_F(Probe, AVersionWithoutMinorKeepsMajorAndCountsAsPointZero) {
    GetOpenGLInfoFrom("4", "Vendor", "4.00", "", 4096);
    // The message alone does not mean that the version was dropped: the major number 4 is still
    // stored and used for the capabilities.
    EXPECT_NE(Output().find("OpenGL version - could not detect\n"), std::string::npos) << Output();
    EXPECT_EQ(g_GLVersionMajor, 4);
    EXPECT_EQ(g_GLVersionMinor, 0);
    EXPECT_TRUE(CheckGLVersion(3, 0));
    EXPECT_EQ(g_SupportFloatSurfs, 1) << "4.0 counts as 3.0 or later";
}

TEST_F(Probe, ParsingVersions) {
    struct Case {
        const char* text;
        bool found;
        int major, minor;
    };
    // The number may stand anywhere in the text, and digits after it are ignored: "OpenGL ES 3.0
    // (build 12)" gives 3.0. A major number that saturates does not stop the minor from being
    // read.
    const Case cases[] = {
        {"2.1 Mesa 22.3.6", true, 2, 1},
        {"OpenGL ES 3.0 (build 12)", true, 3, 0},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true, 4, 5},
        {"no digits", false, 1, 0},
        {"", false, 1, 0},
        {"99999999999999999999.2", true, 2147483647, 2},  // saturates, never overflows
    };
    for (const Case& c : cases) {
        // Seeded for each row, because a failed parse is expected to end at 1.0. If it leaves the
        // globals alone, "no digits" would otherwise be compared with the 4.5 of the row before.
        g_GLVersionMajor = 1, g_GLVersionMinor = 0;
        EXPECT_EQ(ParseVersionString(c.text), c.found) << c.text;
        EXPECT_EQ(g_GLVersionMajor, c.major) << c.text;
        EXPECT_EQ(g_GLVersionMinor, c.minor) << c.text;
    }
    EXPECT_FALSE(ParseVersionString(nullptr));
}

TEST_F(Probe, AVersionWithoutDigitsAnnouncesNothing) {
    ClearFlags();
    GetOpenGLInfoFrom("unknown", "Vendor", nullptr, "GL_EXT_blend_minmax", 0);
    EXPECT_EQ(g_GLVersionMajor, 1);
    EXPECT_EQ(g_SupportVBOs, 0);
    EXPECT_EQ(g_SupportSeparate8bitStencil, 0);
    // The bias limit depends on the version too: it is 16 for 2.1 in the first test and 4 here.
    EXPECT_EQ(g_MaxLODBias, 4.0f);
    EXPECT_EQ(g_SupportMinMaxBlending, 1) << "extensions still count";
    EXPECT_NE(Output().find("Error finding GLSL version, using 0\n"), std::string::npos);
    EXPECT_STREQ(g_GLSLVersionString, "0");
}

TEST_F(Probe, ExtensionsMatchOnlyWholeNames) {
    struct Case {
        const char* extensions;
        const char* name;
        bool found;
    };
    // A hit inside a longer name must not end the search: in the second row the first hit is
    // followed by "_x", and the real name comes after it. A digit after the name also makes it a
    // different one.
    const Case cases[] = {
        {"GL_EXT_texture_filter_anisotropic_x", "GL_EXT_texture_filter_anisotropic", false},
        {"GL_EXT_texture_filter_anisotropic_x GL_EXT_texture_filter_anisotropic", "GL_EXT_texture_filter_anisotropic",
         true},
        {"GL_EXT_texture_filter_anisotropic2 GL_A", "GL_EXT_texture_filter_anisotropic", false},
        {"GL_A GL_EXT_blend_minmax GL_B", "GL_EXT_blend_minmax", true},
        {"", "GL_A", false},
        {"GL_A", "", false},
        {nullptr, "GL_A", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasExtension(c.extensions, c.name), c.found)
            << (c.extensions ? c.extensions : "(null)") << " / " << c.name;
}
