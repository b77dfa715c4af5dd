// The surface built-ins on the headless context: the size and format checks,
// freeing a target, the application surface's deferred resize, pixels and
// saved images keeping their alpha, copies without blending, and clipping.
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

#include "runtime/builtins/drawing/ColourFunctions.h"
#include "runtime/builtins/drawing/SurfaceFunctions.h"
#include "runtime/builtins/values/HandleFunctions.h"
#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/platform/Platform.h"
#include "tests/runtime/builtins/drawing/SavedImages.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using builtincall::Call;
using builtincall::ErrorOf;

// Each test runs against a live headless context with a clean error state, no leftover debug tags
// and a temporary save area. Built-ins are called the way a script calls them, with arguments
// packed into RValues.
class SurfaceBuiltins : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be tested again
        // here. Without the check the lines below would start surface drawing with no context.
        if (IsSkipped()) return;
        RestartScriptErrors();
        g_fNoErrorWindow = true;
        StartSurfaceDrawing();
        g_GLCoordFixScaleY = 1.0f;
        g_MarkVerts = 0;
        HeadlessDrawing::SetViews(kWidth, kHeight);
        // Taking the tags also empties the list, so tags left by start-up don't reach tests that
        // count them exactly.
        Debug_TakeTags();
        m_saveArea.Open("surface-builtins");
    }
    // GoogleTest calls this even after a skipped SetUp, so the clean-up that needs a context is
    // guarded by s_context, while the error window flag and the base class are restored either
    // way.
    void TearDown() override {
        if (s_context) {
            HeadlessDrawing::StopSurfacesAndTargets();
            Error_Reset();
            Code_Variable_Reset();
            m_saveArea.Close();
        }
        g_fNoErrorWindow = false;
        GLTest::TearDown();
    }
    // Wraps each double as a number value, which is how a script's plain numeric arguments arrive.
    // Arguments of other kinds go through Call directly.
    static RValue Run(BuiltinFn f, std::vector<double> args) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(Num(a));
        return Call(f, values);
    }
    static std::string Error(BuiltinFn f, std::vector<double> args) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(Num(a));
        return ErrorOf(f, values);
    }
    // A reference keeps its kind in the upper 32 bits of v64 and its id in the lower 32. Going
    // through uint32_t first drops the kind, and int32_t then turns 0xFFFFFFFF back into -1.
    static int Id(const RValue& ref) { return int32_t(uint32_t(uint64_t(ref.v64))); }
    // EXPECT is used instead of ASSERT because ASSERT returns without a value and so doesn't
    // compile in a function that returns int.
    int Create(int w, int h) {
        RValue r = Run(F_SurfaceCreate, {double(w), double(h)});
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_REF));
        return Id(r);
    }
    // Gives the whole pixel with alpha in the top byte, still as a double. Callers cast it to
    // uint32_t to compare it in hexadecimal.
    static double Pixel(int s, int x, int y) {
        RValue r = Run(F_SurfaceGetPixelExt, {double(s), double(x), double(y)});
        return r.val;
    }
    TemporarySaveArea m_saveArea;
};

// Create and resize word a non-positive size differently: create has its own message for it, while
// resize reports the same "Invalid surface dimensions" as for a size that is too large.
TEST_F(SurfaceBuiltins, SizesAndFormatsAreChecked) {
    EXPECT_EQ(Error(F_SurfaceCreate, {0, 10}),
              "Can't create a surface with either a width or height with a value less than or equal to zero");
    EXPECT_EQ(Error(F_SurfaceCreate, {10, -1}),
              "Can't create a surface with either a width or height with a value less than or equal to zero");
    EXPECT_EQ(Error(F_SurfaceCreate, {10, 10, 7}), "Surface can't be created with format 7\n");
    // 8192 is the largest side accepted: 8193 fails here and in resize, while the 8192 by 8192
    // resize below succeeds.
    EXPECT_EQ(Error(F_SurfaceCreate, {8193, 10}), "Invalid surface dimensions");
    const int s = Create(10, 10);
    EXPECT_EQ(Error(F_SurfaceResize, {double(s), 8193, 10}), "Invalid surface dimensions");
    EXPECT_EQ(Error(F_SurfaceResize, {double(s), 0, 10}), "Invalid surface dimensions");
    EXPECT_EQ(Run(F_SurfaceResize, {double(s), 8192, 8192}).val, 1);
    EXPECT_EQ(GR_Surface_Get_Width(s), 8192);
    EXPECT_EQ(Run(F_SurfaceResize, {double(s), 20, 30}).val, 1);
    EXPECT_EQ(Run(F_SurfaceGetHeight, {double(s)}).val, 30);
    EXPECT_EQ(Error(F_SurfaceResize, {999, 20, 30}), "Surface does not exist");
    // Three tags for three successes: the 10x10 create, the resize to 8192x8192 and the resize to
    // 20x30. The refused calls leave no tag, so an extra one here would mean a failed call was
    // logged as done.
    const auto tags = Debug_TakeTags();
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].text, "Create 10x10 surface (id " + std::to_string(s) + ")");
    EXPECT_EQ(tags[0].kind, 4);
    EXPECT_EQ(tags[2].text, "Resize surface to 20x30 (id " + std::to_string(s) + ")");
}

// Resizing the application surface reports success at once but leaves the surface at its old
// width. The new size is only stored in the three g_NewApplication globals, to be applied later.
TEST_F(SurfaceBuiltins, TheApplicationSurfaceResizesNextFrame) {
    const int app = Create(64, 48);
    const int saved = g_ApplicationSurface;
    g_ApplicationSurface = app;
    g_NewApplicationSize = false;
    EXPECT_EQ(Run(F_SurfaceResize, {double(app), 100, 50}).val, 1);
    EXPECT_EQ(GR_Surface_Get(app)->width, 64);
    EXPECT_TRUE(g_NewApplicationSize);
    EXPECT_EQ(g_NewApplicationWidth, 100);
    EXPECT_EQ(g_NewApplicationHeight, 50);
    // These globals outlive the test, so the pending flag and the surface id are put back.
    // Otherwise a later test would start with a resize waiting for a surface that belonged to this
    // one.
    g_NewApplicationSize = false;
    g_ApplicationSurface = saved;
}

// Shows the order a script has to follow: reset the target, then free. The refused free must leave
// the surface alive, which the exists check after the reset confirms.
TEST_F(SurfaceBuiltins, ATargetCannotBeFreedAndFreeIgnoresNothing) {
    const int s = Create(8, 8);
    EXPECT_EQ(Run(F_SurfaceSetTarget, {double(s)}).val, 1);
    EXPECT_EQ(Error(F_SurfaceFree, {double(s)}),
              "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
              "surface stack.");
    EXPECT_EQ(Run(F_SurfaceResetTarget, {}).val, 1);
    // Undefined and a negative id name no surface, and freeing them raises no error.
    EXPECT_EQ(ErrorOf(F_SurfaceFree, {Undef()}), "");
    EXPECT_EQ(Error(F_SurfaceFree, {-5}), "");
    EXPECT_EQ(Run(F_SurfaceExists, {double(s)}).val, 1);
    Run(F_SurfaceFree, {double(s)});
    EXPECT_EQ(Run(F_SurfaceExists, {double(s)}).val, 0);
    EXPECT_EQ(Call(F_SurfaceExists, {Str("x")}).val, 0);
    EXPECT_EQ(Call(F_SurfaceExists, {Undef()}).val, 0);
}

// A surface is named by its reference, its id as a number, or anything else
// (which names none): each form must reach the surface it names, and a
// reference of another kind with the surface's id must not.
TEST_F(SurfaceBuiltins, ExistsAndSizesReadEachFormOfTheirArgument) {
    const RValue keptRef = Run(F_SurfaceCreate, {6, 4});  // a reference as the built-in makes it
    const int kept = Id(keptRef);
    const int gone = Create(9, 9);
    Run(F_SurfaceFree, {double(gone)});
    // The variants start as copies of a real reference, so they carry whatever kind bits the
    // built-in produces and differ only in the id.
    RValue goneRef = keptRef, noneRef = keptRef, spriteRef = keptRef;
    goneRef.v64 = (keptRef.v64 & ~int64_t(0xFFFFFFFF)) | uint32_t(gone);
    // The mask clears the low 32 bits and keeps the kind. The cast to uint32_t matters for -1:
    // OR-ing in a signed -1 would widen to all ones and overwrite the kind as well.
    noneRef.v64 = (keptRef.v64 & ~int64_t(0xFFFFFFFF)) | uint32_t(-1);
    // Same id, different kind: a built-in that looked at the low 32 bits alone would take this for
    // the kept surface.
    spriteRef.v64 = (int64_t(reftag::kSprite) << 32) | uint32_t(kept);
    // Width and height are -1 where the argument has an acceptable type but names no live surface.
    // For refused rows those two columns are not read, because the size call raises an error
    // instead.
    const struct {
        const char* what;
        RValue arg;
        const char* text;  // the argument is this text instead, made anew for each call
        double exists;
        double width, height;
        bool refused;  // the size built-ins report a wrong type
    } cases[] = {
        {"its reference", keptRef, nullptr, 1, 6, 4, false},
        {"its id as a number", Num(kept), nullptr, 1, 6, 4, false},
        {"a sprite reference with its id", spriteRef, nullptr, 0, -1, -1, true},
        {"a freed surface's reference", goneRef, nullptr, 0, -1, -1, false},
        {"no surface's reference", noneRef, nullptr, 0, -1, -1, false},
        {"a text", Undef(), "x", 0, -1, -1, true},
    };
    for (const auto& c : cases) {
        const auto arg = [&c] { return c.text ? Str(c.text) : c.arg; };
        EXPECT_EQ(Call(F_SurfaceExists, {arg()}).val, c.exists) << c.what;
        EXPECT_EQ(ErrorOf(F_SurfaceExists, {arg()}), "") << c.what;
        // Exists answers 0 for a wrong type without complaint, whereas the size built-ins raise an
        // error, so these rows check for the error and skip the values.
        if (c.refused) {
            EXPECT_NE(ErrorOf(F_SurfaceGetWidth, {arg()}), "") << c.what;
            continue;
        }
        EXPECT_EQ(Call(F_SurfaceGetWidth, {arg()}).val, c.width) << c.what;
        EXPECT_EQ(Call(F_SurfaceGetHeight, {arg()}).val, c.height) << c.what;
    }
}

// The direct free takes only a surface reference that is free to go, with
// the same effect and debug tag as the two built-ins; everything else is
// left to them untouched.
TEST_F(SurfaceBuiltins, FreeIfExistsDoesWhatExistsThenFreeDoOrLeavesItToThem) {
    // Three surfaces for three situations: one alive and unused, one set as the target, and one
    // already freed. The first two must outlive every case below.
    const int loose = Create(8, 8), target = Create(8, 8), gone = Create(8, 8);
    Run(F_SurfaceFree, {double(gone)});
    EXPECT_EQ(Run(F_SurfaceSetTarget, {double(target)}).val, 1);
    Debug_TakeTags();
    const RValue looseRef = Run(F_SurfaceCreate, {1, 1});  // a reference as the built-in makes it
    const int made = Id(looseRef);
    RValue goneRef = looseRef, targetRef = looseRef, otherTag = looseRef;
    goneRef.v64 = (looseRef.v64 & ~int64_t(0xFFFFFFFF)) | uint32_t(gone);
    targetRef.v64 = (looseRef.v64 & ~int64_t(0xFFFFFFFF)) | uint32_t(target);
    // Carries the id of a live surface under a different kind. If the kind were ignored, loose
    // would be freed and the check at the end of the loop would catch it.
    otherTag.v64 = (int64_t(0x08000001) << 32) | uint32_t(loose);
    // A true handled means the caller has nothing left to do. That includes a reference to a
    // surface already gone, which is handled although nothing is freed.
    struct Case {
        const char* what;
        RValue value;
        bool handled;
        int freed;  // the surface gone afterwards, -1 for none
    } cases[] = {
        {"a live surface's reference", looseRef, true, made},
        {"a freed surface's reference", goneRef, true, -1},
        {"the target's reference", targetRef, false, -1},
        {"another kind's reference", otherTag, false, -1},
        {"a plain number", Num(loose), false, -1},
        {"undefined", Undef(), false, -1},
    };
    for (const Case& c : cases) {
        Debug_TakeTags();
        EXPECT_EQ(SurfaceFreeIfExists(c.value), c.handled) << c.what;
        const auto tags = Debug_TakeTags();
        // A real free must leave exactly one tag, with the same text as the ordinary free. Every
        // other case must leave none, so a handled call that did nothing isn't logged as a free.
        if (c.freed >= 0) {
            EXPECT_FALSE(GR_Surface_Exists(c.freed)) << c.what;
            ASSERT_EQ(tags.size(), 1u) << c.what;
            EXPECT_EQ(tags[0].text, "Free surface (id " + std::to_string(c.freed) + ")");
        } else {
            EXPECT_TRUE(tags.empty()) << c.what;
        }
        EXPECT_TRUE(GR_Surface_Exists(loose)) << c.what;
        EXPECT_TRUE(GR_Surface_Exists(target)) << c.what;
    }
    EXPECT_EQ(Run(F_SurfaceResetTarget, {}).val, 1);
}

TEST_F(SurfaceBuiltins, PixelsSavedImagesAndCopiesKeepAlpha) {
    const int s = Create(16, 8);
    ASSERT_TRUE(ZVKTL_surface_set_target(s, -1));
    GR_Draw_Clear_Alpha(0x000000, 0.0f);
    ZVKTL_draw_set_colour(0x0000FF);
    ZVKTL_draw_rectangle(0, 0, 7, 3, false);  // opaque red in the top-left quarter
    // Flushed while s is still the target, so the rectangle lands in s and not in whatever is
    // bound after the reset.
    Graphics::Flush();
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    // Colours are written with red in the low byte, so 0x0000FF is red, and the extended read adds
    // alpha on top: opaque red is 0xFF0000FF. The plain read further down returns the colour
    // without alpha.
    EXPECT_EQ(uint32_t(Pixel(s, 2, 1)), 0xFF0000FFu);
    EXPECT_EQ(uint32_t(Pixel(s, 12, 6)), 0x00000000u);
    EXPECT_EQ(Run(F_SurfaceGetPixel, {double(s), 2, 1}).val, double(0x0000FF));
    // Outside the surface: the number 0 and no error.
    EXPECT_EQ(Error(F_SurfaceGetPixelExt, {double(s), 16, 0}), "");
    EXPECT_EQ(Pixel(s, -1, 0), 0);

    {
        std::vector<RValue> args{Num(double(s)), Str("shot.png")};
        Call(F_SurfaceSave, args);
    }
    int w = 0, h = 0;
    std::vector<uint32_t> png = ReadSavedPng("shot.png", &w, &h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    // Rows are packed without padding, so pixel x, y is at y * 16 + x: 2, 1 is entry 18 and 12, 6
    // is entry 108.
    EXPECT_EQ(png[size_t(1 * 16 + 2)], 0xFF0000FFu);
    EXPECT_EQ(png[size_t(6 * 16 + 12)] >> 24, 0u) << "cleared to alpha 0 stays transparent";

    // A part that runs off the surface is clipped to it.
    {
        std::vector<RValue> args{Num(double(s)), Str("part.png"), Num(-4), Num(-4), Num(10), Num(10)};
        Call(F_SurfaceSavePart, args);
    }
    png = ReadSavedPng("part.png", &w, &h);
    // The part spans -4 to 5 on both axes. Clipping at 0 leaves 0 to 5, so a 10 by 10 request is
    // saved as 6 by 6.
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 6);

    // A half-transparent source replaces, not blends.
    const int half = Create(4, 4);
    ASSERT_TRUE(ZVKTL_surface_set_target(half, -1));
    // Half alpha is stored as 0x7F, since 0.5 * 255 is 127.5 and the fraction is dropped. With the
    // colour 0xFF0000 each pixel reads 0x7FFF0000.
    GR_Draw_Clear_Alpha(0xFF0000, 0.5f);
    Graphics::Flush();
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    Run(F_SurfaceCopy, {double(s), 0, 0, double(half)});
    // This pixel was opaque red before the copy. Blending would have mixed the two colours, so
    // finding the source value unchanged shows a plain replacement.
    EXPECT_EQ(uint32_t(Pixel(s, 1, 1)), 0x7FFF0000u);
    EXPECT_EQ(uint32_t(Pixel(s, 5, 1)), 0xFF0000FFu) << "outside the copy";
    // Copy parts that overhang either surface land only where both exist.
    Run(F_SurfaceCopyPart, {double(s), 14, 6, double(half), -2, -2, 8, 8});
    // From 14, 6 only columns 14 and 15 and rows 6 and 7 remain of a 16 by 8 surface. The source
    // start of -2, -2 doesn't move the landing point by 2, or the copy would begin at 16, 8 and
    // miss the surface entirely. Pixel 13, 5 lies just before the start and stays clear.
    EXPECT_EQ(uint32_t(Pixel(s, 15, 7)), 0x7FFF0000u);
    EXPECT_EQ(uint32_t(Pixel(s, 13, 5)), 0x00000000u);
    EXPECT_EQ(Error(F_SurfaceCopy, {double(s), 0, 0, 999}), "Trying to use non-existing surface.");

    // Only rgba8unorm surfaces are saved.
    RValue r8 = Run(F_SurfaceCreate, {4, 4, 12});
    // The surface itself is created without trouble in format 12. It is the save that refuses it,
    // naming the format it found and the one it needs.
    std::vector<RValue> args{Num(double(Id(r8))), Str("r8.png")};
    EXPECT_EQ(ErrorOf(F_SurfaceSave, args),
              "F_SurfaceSave: surface format is surface_r8unorm but must be "
              "surface_rgba8unorm");
}

TEST_F(SurfaceBuiltins, AnExistingSurfaceIsAValidReference) {
    int id = -1;
    // Registers handle_parse only if it isn't there yet, because adding the same name twice raises
    // an error.
    if (!Code_Function_Find("handle_parse", &id)) Function_Add("handle_parse", F_Handle, 1, false);
    ASSERT_TRUE(Code_Function_Find("handle_parse", &id));
    const int first = Create(4, 4);
    const int second = Create(4, 4);
    auto parsed = [&](const std::string& text) {
        RValue r = Call(the_functions[id].f_routine, {Str(text.c_str())});
        EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_REF)) << text;
        return Id(r);
    };
    EXPECT_EQ(parsed("ref surface " + std::to_string(first)), first);
    EXPECT_EQ(parsed("ref surface " + std::to_string(second)), second);
    // An id that names no surface still parses to a reference, but one with id -1. The test relies
    // on second being the highest id handed out so far.
    EXPECT_EQ(parsed("ref surface " + std::to_string(second + 1)), -1) << "not handed out yet";
    // The quotes are part of the text, which makes it a JSON string. For id 1 the decoder receives
    // "@ref surface(1)" in quotes and must turn it into a reference, not leave it as text.
    const std::string json = "\"@ref surface(" + std::to_string(second) + ")\"";
    RValue decoded = Call(F_JsonDecodeExt, {Str(json.c_str())});
    EXPECT_EQ(Id(decoded), second);
}

}  // namespace
