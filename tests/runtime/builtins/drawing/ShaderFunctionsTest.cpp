// The shader built-ins' argument checks and the selection with an empty
// shader table: the errors raised before anything is flushed or set.
#include <string>
#include <vector>

#include "runtime/builtins/drawing/ShaderFunctions.h"
#include "runtime/data/Buffer.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Shader.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/builtins/BuiltinCall.h"

using namespace assetcall;

namespace {

// Calls the shader built-ins with no shader loaded, which leaves their argument checks, the
// selection of the built-in shaders and the texture stages to be tested. The shader table is
// global, so the fixture frees it before and after each test. Errors are compared as the text
// ErrorOf returns, where an empty string means that the call raised nothing.
class ShaderBuiltins : public builtincall::WithFamilies<AssetTest, InitShaderFunctions> {
protected:
    void SetUp() override {
        WithFamilies::SetUp();
        Shader_FreeAll();
    }
    void TearDown() override {
        Shader_FreeAll();
        WithFamilies::TearDown();
    }
};

}  // namespace

TEST_F(ShaderBuiltins, WithoutShadersTheSelectionStaysOnTheBuiltInShaders) {
    EXPECT_EQ(ErrorOf("shader_set", {Num(0)}), "Illegal shader handle") << "one past the last slot";
    EXPECT_EQ(ErrorOf("shader_set", {Num(-2)}), "Illegal shader handle");
    // -1 is the one negative handle accepted: it selects no user shader, and shader_current
    // reports the same -1.
    EXPECT_EQ(ErrorOf("shader_set", {Num(-1)}), "");
    EXPECT_EQ(g_NextActiveUserShader, nullptr);
    EXPECT_EQ(Number("shader_current", {}), -1);
    EXPECT_EQ(ErrorOf("shader_reset", {}), "");
    EXPECT_EQ(ZVKTL_shader_current(), -1);
}

TEST_F(ShaderBuiltins, BadArgumentsRaiseTheirErrorsBeforeAnyUpload) {
    static float floats[4] = {1, 2, 3, 4};
    // Sixteen bytes hold exactly four floats, and the offsets and counts below are measured
    // against that size.
    const int slot = AllocateIBuffer(floats, 16, false, eBuffer_Format_Fixed, 1);
    ASSERT_GE(slot, 0);
    struct Case {
        const char* name;
        std::vector<RValue> args;
        std::string error;
    };
    // The cases cover wrong types, wrong element counts and ranges outside the buffer. In the last
    // one 8 + 4 x 1073741823 is 4294967300, which cut to 32 bits is 4 and would look like a range
    // inside the 16 bytes.
    std::vector<Case> cases;
    cases.push_back({"shader_set_uniform_f_array", {Num(0), Num(3)}, "Illegal argument type"});
    cases.push_back({"shader_set_uniform_i_array", {Num(0), Num(3)}, "Illegal argument type"});
    cases.push_back({"shader_set_uniform_matrix_array", {Num(0), Num(3)}, "Illegal argument type"});
    cases.push_back({"shader_set_uniform_f_array", {Num(0), builtincall::Array({})}, "Illegal array count"});
    cases.push_back({"shader_set_uniform_matrix_array",
                     {Num(0), builtincall::Array(std::vector<RValue>(15, Num(1)))},
                     "Illegal array count"});
    // Five floats need 20 bytes, one float more than the buffer holds.
    cases.push_back({"shader_set_uniform_f_buffer",
                     {Num(0), Ref(REFTAG_BUFFER, slot), Num(0), Num(5)},
                     "Illegal Buffer Count 5. Trying to read outside of the buffer."});
    cases.push_back({"shader_set_uniform_f_buffer",
                     {Num(0), Ref(REFTAG_BUFFER, slot), Num(-1), Num(1)},
                     "Illegal Buffer Offset -1"});
    // The offset is valid here, so the zero count alone is refused.
    cases.push_back({"shader_set_uniform_f_buffer",
                     {Num(0), Ref(REFTAG_BUFFER, slot), Num(4), Num(0)},
                     "Illegal Buffer Count 0. Trying to read outside of the buffer."});
    // offset + 4 x count wraps in 32 bits; the check must still refuse it.
    cases.push_back({"shader_set_uniform_f_buffer",
                     {Num(0), Ref(REFTAG_BUFFER, slot), Num(8), Num(1073741823)},
                     "Illegal Buffer Count 1073741823. Trying to read outside of the buffer."});
    for (Case& c : cases) {
        const std::string error = ErrorOf(c.name, std::move(c.args));
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    // 0 + 4 x 4 = 16 equals the buffer size, so a range ending exactly at the end must pass. No
    // shader is selected, and that raises no error either.
    EXPECT_EQ(ErrorOf("shader_set_uniform_f_buffer", {Num(0), Ref(REFTAG_BUFFER, slot), Num(0), Num(4)}), "")
        << "the whole buffer is in range";
    FreeIBuffer(slot);
}

TEST_F(ShaderBuiltins, TextureArgumentsResolveOnlyToWhatTheRuntimeHolds) {
    // The error counts arguments from one, so the texture, second in the list, is argument 2.
    EXPECT_EQ(ErrorOf("texture_set_stage", {Num(0), Ref(0x1000008, 0)}),
              "texture_set_stage argument 2 incorrect type (ref) expecting a Number or Pointer");
    // With no texture the texel size is 1, a harmless factor for a script that multiplies or
    // divides by it.
    EXPECT_EQ(Number("texture_get_texel_width", {Num(-1)}), 1);
    EXPECT_EQ(Number("texture_get_texel_height", {Num(-1)}), 1);
    // A large number that is no registered page entry is never read as one.
    const double stray = double(int64_t(1) << 40);
    // The low 32 bits of this number are all zero, so cutting it to an int would turn it into
    // index 0 instead of an unknown texture.
    EXPECT_EQ(Number("texture_get_texel_width", {Num(stray)}), 1);
    // Starting at 0 shows that the call itself writes the -1 expected below.
    int id = 0;
    EXPECT_EQ(ResolveTextureArgument(int64_t(1) << 40, &id), TextureArgument::Unknown);
    EXPECT_EQ(id, -1);
    // Nothing and Unknown are kept apart because texture_set_stage unbinds for the first and
    // leaves the stage alone for the second.
    EXPECT_EQ(ResolveTextureArgument(-1, &id), TextureArgument::Nothing);

    static int marker;
    // Only the address of marker matters. It puts a known pointer in stage 2, so a stage left
    // alone can be told from one that was cleared.
    g_States.SetTexture(2, &marker);
    EXPECT_EQ(ErrorOf("texture_set_stage", {Num(2), Num(stray)}), "");
    EXPECT_EQ(g_States.GetTexture(2), &marker) << "an unknown texture changes nothing";
    EXPECT_EQ(ErrorOf("texture_set_stage", {Num(2), Num(-1)}), "");
    EXPECT_EQ(g_States.GetTexture(2), nullptr) << "-1 unbinds the stage";
}

TEST_F(ShaderBuiltins, UnsupportedFunctionsRaiseAndGiveMinusOne) {
    RValue result = Undef();
    try {
        // Called directly because the result has to be inspected after the exception, and ErrorOf
        // hands back only the text.
        F_Function_Not_Supported(result, nullptr, nullptr, 0, nullptr);
        ADD_FAILURE() << "no error raised";
    } catch (const ZVKTLException& e) {
        EXPECT_NE(e.message().find("Function not supported on this platform"), std::string::npos);
    }
    // The result started undefined, so finding a number proves that it was written before the
    // error was raised.
    EXPECT_EQ(KIND_OF(&result), uint32_t(KIND_NUMBER));
    EXPECT_EQ(result.val, -1);
}
