// The built-in shader texts and their variations, the choice of program per
// draw with its uniforms and attribute arrays, and the device's draw of an
// array through that program.
#include "runtime/graphics/opengl/BuiltinShaders.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/VertexFormat.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLHeaders.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/graphics/opengl/LinePixelBias.h"
#include "runtime/graphics/opengl/ShaderManager.h"

int g_SVShaders[4] = {-1, -1, -1, -1};
int g_SVNShaders[4] = {-1, -1, -1, -1};
int g_SVNLitShaders[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int g_SVSShaders[4] = {-1, -1, -1, -1};

// ---- the texts ------------------------------------------------------------------------

const char* const VS_Preamble_GL = "#version 120\n#define LOWPREC \n";
const char* const PS_Preamble_GL = "#version 120\n#define HIGHPREC \n#define LOWPREC \n";

const char* const VS_Common = R"(#define MATRIX_VIEW 0
#define MATRIX_PROJECTION 1
#define MATRIX_WORLD 2
#define MATRIX_WORLD_VIEW 3
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5

uniform mat4 kt_Matrices[MATRICES_MAX];
uniform bool kt_LightingEnabled;
uniform bool kt_VS_FogEnabled;
uniform float kt_FogStart;
uniform float kt_RcpFogRange;

#ifndef MAX_VS_LIGHTS
#define MAX_VS_LIGHTS 8
#endif
#define MIRROR_WIN32_LIGHTING_EQUATION

struct LightEnv
{
    vec4 ambientcol;
    vec4 m_dirLights_dir[MAX_VS_LIGHTS];
    vec4 m_dirLights_diffusecol[MAX_VS_LIGHTS];
    vec4 m_pointLights_posrange[MAX_VS_LIGHTS];
    vec4 m_pointLights_diffusecol[MAX_VS_LIGHTS];
};
uniform LightEnv u_LightEnv;

float CalcFogFactor(vec4 pos)
{
#ifdef USE_FOG
    vec4 viewpos = kt_Matrices[MATRIX_WORLD_VIEW] * pos;
    return (viewpos.z - kt_FogStart) * kt_RcpFogRange;
#else
    return 0.0;
#endif
}

vec4 DoDirLight(vec3 ws_normal, vec4 dir, vec4 diffusecol)
{
    return max(0.0, dot(ws_normal, dir.xyz)) * diffusecol;
}

vec4 DoPointLight(vec3 ws_pos, vec3 ws_normal, vec4 posrange, vec4 diffusecol)
{
    vec3 diffvec = ws_pos - posrange.xyz;
    float len = length(diffvec);
    diffvec /= len;
#ifdef MIRROR_WIN32_LIGHTING_EQUATION
    float atten = len < posrange.w ? 1.0 : 0.0;
#else
    float atten = clamp(1.0 - len / posrange.w, 0.0, 1.0);
#endif
    return max(0.0, dot(ws_normal, diffvec)) * atten * diffusecol;
}

vec4 DoLighting(vec4 vertexcolour, vec4 objectspacepos, vec3 vertexnormal)
{
    vec3 ws_normal = -normalize((kt_Matrices[MATRIX_WORLD] * vec4(vertexnormal, 0.0)).xyz);
    vec3 ws_pos = (kt_Matrices[MATRIX_WORLD] * objectspacepos).xyz;
    vec4 accumcol = vec4(0.0);
    for (int i = 0; i < MAX_VS_LIGHTS; i++)
        accumcol += DoDirLight(ws_normal, u_LightEnv.m_dirLights_dir[i], u_LightEnv.m_dirLights_diffusecol[i]);
    for (int i = 0; i < MAX_VS_LIGHTS; i++)
        accumcol += DoPointLight(ws_pos, ws_normal, u_LightEnv.m_pointLights_posrange[i],
                                 u_LightEnv.m_pointLights_diffusecol[i]);
    accumcol *= vertexcolour;
    accumcol += u_LightEnv.ambientcol;
    accumcol = min(vec4(1.0), accumcol);
    accumcol.a = vertexcolour.a;
    return accumcol;
}
)";

const char* const PS_Common = R"(uniform sampler2D kt_BaseTexture;
uniform bool kt_PS_FogEnabled;
uniform vec4 kt_FogColour;
uniform bool kt_AlphaTestEnabled;
uniform float kt_AlphaRefValue;

void DoAlphaTest(vec4 SrcColour)
{
#ifdef USE_ALPHATEST
    if (SrcColour.a <= kt_AlphaRefValue)
        discard;
#endif
}

vec4 DoFog(vec4 SrcColour, float fogval)
{
#ifdef USE_FOG
    return vec4(mix(SrcColour.rgb, kt_FogColour.rgb, clamp(fogval, 0.0, 1.0)), SrcColour.a);
#else
    return SrcColour;
#endif
}
)";

const char* const SV_VertexShader = R"(attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;

varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 objectspacepos = vec4(in_Position, 1.0);
    v_fFog = CalcFogFactor(objectspacepos);
    gl_Position = kt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * objectspacepos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
    v_vTexcoord = in_TextureCoord;
}
)";

const char* const SV_PixelShader = R"(varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 col = v_vColour * texture2D(kt_BaseTexture, v_vTexcoord);
    DoAlphaTest(col);
    gl_FragColor = DoFog(col, v_fFog);
}
)";

// Unlit drawing with normals ignores them: the same texts as the SV family.
const char* const SVN_VertexShader = SV_VertexShader;
const char* const SVN_PixelShader = SV_PixelShader;

const char* const SVN_Lit_VertexShader = R"(attribute vec3 in_Position;
attribute vec3 in_Normal;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;

varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 objectspacepos = vec4(in_Position, 1.0);
    v_fFog = CalcFogFactor(objectspacepos);
    gl_Position = kt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * objectspacepos;
    gl_PointSize = 1.0;
    v_vColour = DoLighting(in_Colour, objectspacepos, in_Normal);
    v_vTexcoord = in_TextureCoord;
}
)";

const char* const SVN_Lit_PixelShader = SV_PixelShader;

const char* const SVS_VertexShader = R"(attribute vec3 in_Position;
attribute vec4 in_Colour;

varying vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 objectspacepos = vec4(in_Position, 1.0);
    v_fFog = CalcFogFactor(objectspacepos);
    gl_Position = kt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * objectspacepos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
}
)";

const char* const SVS_PixelShader = R"(varying vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 col = v_vColour;
    DoAlphaTest(col);
    gl_FragColor = DoFog(col, v_fFog);
}
)";

namespace {

// Attribute arrays by location (bit n for location n; OpenGL offers far
// fewer than 64): those the device has on, and those the draw being set up
// reads. Inside a scene the arrays a draw read stay on for the next draw,
// which turns off only those it does not read: every draw still finds
// exactly its own arrays on, each pointed by that draw. The scene's end (and
// every draw outside a scene) turns them all off, so that anything else
// drawing with OpenGL finds none on.
uint64_t s_AttribsOn = 0;
uint64_t s_AttribsWanted = 0;

void EnableAttrib(int location) {
    if (location >= 0 && location < 64) s_AttribsWanted |= uint64_t(1) << location;
}

// Where the arrays of the scene's last built-in draw of client vertices
// point, so that the next one of the same program and format may read its
// vertices through them: in a held run, the offset of the copy they point at
// (the next copy goes a whole number of vertices past it, and the draw starts
// that many vertices on); otherwise the client memory itself (the batch
// fills the same memory each time). Any other draw, and the scene's end,
// forgets it.
struct PointedVertices {
    const GLSLShader* shader = nullptr;  // null: nothing kept
    int format = 0;
    uint64_t run = 0;  // the held run of the copy, 0 for client memory
    size_t from = 0;
    const void* data = nullptr;
};
PointedVertices s_Pointed;

// The device's arrays made those the draw reads.
void SwitchToWantedAttribs() {
    const uint64_t wanted = s_AttribsWanted;
    if (wanted == s_AttribsOn) return;
    for (uint64_t off = s_AttribsOn & ~wanted; off != 0; off &= off - 1)
        glDisableVertexAttribArray(GLuint(std::countr_zero(off)));
    for (uint64_t on = wanted & ~s_AttribsOn; on != 0; on &= on - 1)
        glEnableVertexAttribArray(GLuint(std::countr_zero(on)));
    s_AttribsOn = wanted;
}

bool HasUsageInfo(const GLSLShader* shader) { return shader->m_pAttribUsage && shader->m_pAttribUsageIndex; }

bool HasAttribTable(const GLSLShader* shader) { return shader->m_NumAttribs > 0 && shader->m_pAttribLocations; }

// The first element of a custom format with this usage and usage index, or -1.
int FindElement(const VertexFormat* format, int usage, int usageIndex) {
    if (!format->m_pNative) return -1;
    for (int i = 0; i < format->m_NumElements; ++i)
        if (int(format->m_pElements[i].usage) == usage && int(format->m_pNative[i].usageIndex) == usageIndex) return i;
    return -1;
}

int BuiltInLocationOfUsage(const GLSLShader* shader, uint32_t usage) {
    switch (usage) {
        case eVU_Position:
            return shader->m_PositionLoc;
        case eVU_Colour:
            return shader->m_ColourLoc;
        case eVU_Normal:
            return shader->m_NormalLoc;
        case eVU_TexCoord:
            return shader->m_TexCoordLoc;
        default:
            return -1;
    }
}

// Set by the device's draw while it picks the program for lines or points:
// that draw sends the moved matrices itself, so the plain ones are not sent first.
bool s_DrawSendsMovedMatrices = false;

void UploadMatrices(GLSLShader* shader) {
    if (s_DrawSendsMovedMatrices) return;
    if (shader->m_MatrixSetID == g_MatrixSetID && !shader->m_MatricesMoved) return;
    if (shader->m_MatricesLoc != -1)
        glUniformMatrix4fv(shader->m_MatricesLoc, MATRIX_MAX, GL_FALSE, Graphics::GetMatrixPtr(MATRIX_VIEW));
    shader->m_MatrixSetID = g_MatrixSetID;
    shader->m_MatricesMoved = false;
}

// A built-in program's matrices moved for a line or point draw in this
// viewport. Outlines alternate a line strip and the point list of its
// corners, so the moved set stays in the program for the draws after it and
// is sent again only when the matrices or the viewport changed; the next fill
// sends the plain set back (UploadMatrices).
void UploadMovedMatrices(GLSLShader* shader, const GLint viewport[4]) {
    if (shader->m_MatricesMoved && shader->m_MatrixSetID == g_MatrixSetID &&
        shader->m_MovedViewportWidth == viewport[2] && shader->m_MovedViewportHeight == viewport[3])
        return;
    float moved[16 * MATRIX_MAX];
    LinePixelBias_Matrices(Graphics::GetMatrixPtr(MATRIX_VIEW), viewport[2], viewport[3], kLinePixelBias, moved);
    glUniformMatrix4fv(shader->m_MatricesLoc, MATRIX_MAX, GL_FALSE, moved);
    shader->m_MatrixSetID = g_MatrixSetID;
    shader->m_MatricesMoved = true;
    shader->m_MovedViewportWidth = viewport[2];
    shader->m_MovedViewportHeight = viewport[3];
}

void Pointer(int location, int components, GLenum type, bool normalised, int stride, const void* data, int offset) {
    if (location < 0) return;
    const auto at = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(data) + uintptr_t(offset));
    glVertexAttribPointer(GLuint(location), components, type, normalised ? GL_TRUE : GL_FALSE, stride, at);
}

void ElementPointer(int location, const VertexFormat* format, int element, const void* data) {
    const NativeVertexElement& native = format->m_pNative[element];
    Pointer(location, int(native.count), native.glType, native.normalised != 0, int(format->m_Stride), data,
            int(format->m_pElements[element].offset));
}

// The attribute pointers of a draw, from the format's layout to the program's locations.
void SetAttributePointers(const GLSLShader* shader, int format, const void* data) {
    if ((format & VERTEX_FORMAT_ID_FLAG) == 0) {
        if (format == 16) {
            Pointer(shader->m_PositionLoc, 3, GL_FLOAT, false, 16, data, 0);
            Pointer(shader->m_ColourLoc, 4, GL_UNSIGNED_BYTE, true, 16, data, 12);
        } else if (format == 24) {
            Pointer(shader->m_PositionLoc, 3, GL_FLOAT, false, 24, data, 0);
            Pointer(shader->m_ColourLoc, 4, GL_UNSIGNED_BYTE, true, 24, data, 12);
            Pointer(shader->m_TexCoordLoc, 2, GL_FLOAT, false, 24, data, 16);
        } else {
            Pointer(shader->m_PositionLoc, 3, GL_FLOAT, false, 36, data, 0);
            Pointer(shader->m_NormalLoc, 3, GL_FLOAT, false, 36, data, 12);
            Pointer(shader->m_ColourLoc, 4, GL_UNSIGNED_BYTE, true, 36, data, 24);
            Pointer(shader->m_TexCoordLoc, 2, GL_FLOAT, false, 36, data, 28);
        }
        return;
    }
    const VertexFormat* f = GetVertexFormat(format);
    if (!f || !f->m_pNative) return;
    if (!HasAttribTable(shader)) {
        for (int i = f->m_NumElements - 1; i >= 0; --i)
            ElementPointer(BuiltInLocationOfUsage(shader, f->m_pElements[i].usage), f, i, data);
    } else if (HasUsageInfo(shader)) {
        for (uint32_t a = 0; a < shader->m_NumAttribs; ++a) {
            const int element = FindElement(f, shader->m_pAttribUsage[a], shader->m_pAttribUsageIndex[a]);
            if (element >= 0) ElementPointer(shader->m_pAttribLocations[a], f, element, data);
        }
    } else {
        const int n = f->m_NumElements < int(shader->m_NumAttribs) ? f->m_NumElements : int(shader->m_NumAttribs);
        for (int i = 0; i < n; ++i) ElementPointer(shader->m_pAttribLocations[i], f, i, data);
    }
}

// A texture made or uploaded while a stage is the active one binds itself on
// that stage's unit and leaves the stage marked stale: every stage the
// program samples gets the texture set on it back before the draw.
void RebindStaleStages(const GLSLShader* shader) {
    const int stages = shader->m_NumSamplers < kTextureStageCount ? shader->m_NumSamplers : kTextureStageCount;
    for (int stage = 0; stage < stages; ++stage) {
        if (!g_LastTextureDirty[stage]) continue;
        g_ForceTextureSet = true;
        GLTexture_Bind(stage, static_cast<Texture*>(g_States.GetTexture(stage)));
        g_ForceTextureSet = false;
        g_LastTextureDirty[stage] = 0;
    }
}

}  // namespace

// ---- building -------------------------------------------------------------------------

char* GenerateShaderVariation(int variation, const char* preamble, const char* common, const char* body, bool lit) {
    char lights[64] = "";
    if (lit) std::snprintf(lights, sizeof lights, "%s%d\n", "#define MAX_VS_LIGHTS ", 1 << ((variation >> 2) & 3));
    const char* fog = (variation & 1) ? "#define USE_FOG\n" : "";
    const char* alphaTest = (variation & 2) ? "#define USE_ALPHATEST\n" : "";
    const char* parts[] = {preamble ? preamble : "", fog, alphaTest, lights, common ? common : "", body ? body : ""};
    size_t length = 1;
    for (const char* part : parts) length += std::strlen(part);
    char* text = static_cast<char*>(std::malloc(length));
    if (!text) return nullptr;
    char* at = text;
    for (const char* part : parts) {
        const size_t n = std::strlen(part);
        std::memcpy(at, part, n);
        at += n;
    }
    *at = '\0';
    return text;
}

void InitShaderVariations(int* ids, const char* vertexBody, const char* fragmentBody, bool lit) {
    if (!ids || ids[0] != -1) return;
    const int count = lit ? 16 : 4;
    for (int v = 0; v < count; ++v) {
        char* vertex = GenerateShaderVariation(v, VS_Preamble_GL, VS_Common, vertexBody, lit);
        char* fragment = GenerateShaderVariation(v, PS_Preamble_GL, PS_Common, fragmentBody, lit);
        // Compiled when a draw first picks it: most runs use a handful of the variations.
        ids[v] = Shader_AddOnFirstUse(vertex, fragment);
        std::free(vertex);
        std::free(fragment);
    }
}

void InitVertexBuilderResources() {
    ForgetVertexArrays();
    InitShaderVariations(g_SVShaders, SV_VertexShader, SV_PixelShader, false);
    InitShaderVariations(g_SVNShaders, SVN_VertexShader, SVN_PixelShader, false);
    InitShaderVariations(g_SVNLitShaders, SVN_Lit_VertexShader, SVN_Lit_PixelShader, true);
    InitShaderVariations(g_SVSShaders, SVS_VertexShader, SVS_PixelShader, false);
}

// A context lost or made anew holds no array on.
void FreeVertexBuilderResources() { ForgetVertexArrays(); }

void DeleteVertexBuilderResources() {
    ForgetVertexArrays();
    for (int& id : g_SVShaders) id = -1;
    for (int& id : g_SVNShaders) id = -1;
    for (int& id : g_SVNLitShaders) id = -1;
    for (int& id : g_SVSShaders) id = -1;
}

// ---- choosing and feeding the program -------------------------------------------------

uint32_t FormatElementMask(int format) {
    if ((format & VERTEX_FORMAT_ID_FLAG) == 0) {
        if (format == 16) return 3;
        if (format == 24) return 7;
        return 15;
    }
    const VertexFormat* f = GetVertexFormat(format);
    if (!f) return 0;
    uint32_t mask = 0;
    for (int i = 0; i < f->m_NumElements; ++i) {
        switch (f->m_pElements[i].usage) {
            case eVU_Position:
                mask |= 1;
                break;
            case eVU_Colour:
                mask |= 2;
                break;
            case eVU_Normal:
                mask |= 8;
                break;
            case eVU_TexCoord:
                mask |= 4;
                break;
            default:
                break;
        }
    }
    return mask;
}

int LightGroupOf(int lightsInUse) {
    if (lightsInUse <= 1) return 0;
    if (lightsInUse == 2) return 1;
    if (lightsInUse <= 4) return 2;
    return 3;
}

GLSLShader* StartShaderBlock(int format) {
    s_AttribsWanted = 0;
    const bool custom = (format & VERTEX_FORMAT_ID_FLAG) != 0;
    const uint32_t mask = FormatElementMask(format);
    const VertexFormat* customFormat = custom ? GetVertexFormat(format) : nullptr;

    GLSLShader* shader = nullptr;
    int lightsPerType = 0;
    GLSLShader* user = g_ActiveUserShaderM != -1 ? Shader_Get(g_ActiveUserShaderM) : nullptr;
    if (user && user->m_Program != 0 && user->m_Program != kLostGLObject) {
        // Bound by the commit at the last flush.
        shader = user;
    } else {
        const int variation = (g_FogState ? 1 : 0) + 2 * (g_AlphaTestEnable ? 1 : 0);
        int id = -1;
        if (mask == 15 && g_LightingEnable) {
            const int group = LightGroupOf(g_MaxUsedLights);
            lightsPerType = 1 << group;
            id = g_SVNLitShaders[variation + 4 * group];
        } else if (mask == 15) {
            id = g_SVNShaders[variation];
        } else if (mask == 7) {
            id = g_SVShaders[variation];
        } else if (mask == 3) {
            id = g_SVSShaders[variation];
        } else {
            return nullptr;
        }
        shader = Shader_Get(id);
        if (!shader || shader->m_Program == 0 || shader->m_Program == kLostGLObject) return nullptr;
        BindShader(shader->m_Program);
        UploadMatrices(shader);
    }

    if (g_FogState) SetFogUniforms(shader);
    if (g_AlphaTestEnable) SetAlphaTestUniforms(shader);
    if (lightsPerType > 0) SetLightingUniforms(shader, lightsPerType);

    if (custom && HasAttribTable(shader)) {
        if (!customFormat) {
            SwitchToWantedAttribs();
            return shader;
        }
        if (HasUsageInfo(shader)) {
            for (uint32_t a = 0; a < shader->m_NumAttribs; ++a)
                if (FindElement(customFormat, shader->m_pAttribUsage[a], shader->m_pAttribUsageIndex[a]) >= 0)
                    EnableAttrib(shader->m_pAttribLocations[a]);
        } else {
            const int n = customFormat->m_NumElements < int(shader->m_NumAttribs) ? customFormat->m_NumElements
                                                                                  : int(shader->m_NumAttribs);
            for (int i = 0; i < n; ++i) EnableAttrib(shader->m_pAttribLocations[i]);
        }
    } else {
        if (mask & 1) EnableAttrib(shader->m_PositionLoc);
        if (mask & 8) EnableAttrib(shader->m_NormalLoc);
        if (mask & 2) EnableAttrib(shader->m_ColourLoc);
        if (mask & 4) EnableAttrib(shader->m_TexCoordLoc);
    }
    SwitchToWantedAttribs();
    return shader;
}

// Inside a scene the arrays are left on for the next draw rather than
// turned off after each one: a resting frame makes some fifty draws, most of
// the same format, and turning the same arrays off and on again between them
// was about an eighth of each draw's cost. The next draw turns off what it does not
// read, and the scene's end turns off the rest, so nothing drawing outside a
// scene finds an array on.
void EndShaderBlock() {
    if (!begin_end) TurnOffVertexArrays();
}

void TurnOffVertexArrays() {
    s_AttribsWanted = 0;
    SwitchToWantedAttribs();
    s_Pointed = PointedVertices();
}

void ForgetVertexArrays() {
    s_AttribsOn = s_AttribsWanted = 0;
    s_Pointed = PointedVertices();
}

void SetFogUniforms(GLSLShader* shader) {
    if (!shader) return;
    if (shader->m_VSFogEnabledLoc != -1) glUniform1i(shader->m_VSFogEnabledLoc, g_FogState ? 1 : 0);
    if (shader->m_PSFogEnabledLoc != -1) glUniform1i(shader->m_PSFogEnabledLoc, g_FogState ? 1 : 0);
    if (shader->m_FogStartLoc != -1) glUniform1f(shader->m_FogStartLoc, g_FogStart);
    const float range = g_FogEnd - g_FogStart;
    if (shader->m_RcpFogRangeLoc != -1) glUniform1f(shader->m_RcpFogRangeLoc, range > 0.0f ? 1.0f / range : 1.0f);
    if (shader->m_FogColourLoc != -1) glUniform4fv(shader->m_FogColourLoc, 1, g_FogCol);
}

void SetAlphaTestUniforms(GLSLShader* shader) {
    if (!shader) return;
    if (shader->m_AlphaTestEnabledLoc != -1) glUniform1i(shader->m_AlphaTestEnabledLoc, g_AlphaTestEnable ? 1 : 0);
    if (shader->m_AlphaRefValueLoc != -1) glUniform1f(shader->m_AlphaRefValueLoc, float(g_AlphaRef) / 255.0f);
}

void SetTransformUniforms(GLSLShader* shader) {
    if (shader) UploadMatrices(shader);
}

void SetLightingUniforms(GLSLShader* shader, int lightsPerType) {
    if (!shader) return;
    const int n = lightsPerType < 0 ? 0 : lightsPerType > 8 ? 8 : lightsPerType;
    float dirs[8][4], dirColours[8][4], points[8][4], pointColours[8][4];
    int usedDirs = 0, usedPoints = 0;
    for (int light = 0; light < 8; ++light) {
        if ((g_LightFlags & (1u << light)) == 0) continue;
        float(*slot)[4] = nullptr;
        float(*colour)[4] = nullptr;
        if (g_LightTypes[light] == 0 && usedDirs < 8) {
            slot = &dirs[usedDirs];
            colour = &dirColours[usedDirs++];
        } else if (g_LightTypes[light] == 1 && usedPoints < 8) {
            slot = &points[usedPoints];
            colour = &pointColours[usedPoints++];
        } else {
            continue;
        }
        (*slot)[0] = g_LightPos[light][0];
        (*slot)[1] = g_LightPos[light][1];
        (*slot)[2] = g_LightPos[light][2];
        (*slot)[3] = g_LightRange[light];
        std::memcpy(*colour, g_LightColour[light], sizeof *colour);
    }
    // Unused slots light nothing.
    for (int i = usedDirs; i < 8; ++i) {
        dirs[i][0] = 0, dirs[i][1] = 1, dirs[i][2] = 0, dirs[i][3] = 1;
        dirColours[i][0] = dirColours[i][1] = dirColours[i][2] = dirColours[i][3] = 0;
    }
    for (int i = usedPoints; i < 8; ++i) {
        points[i][0] = 0, points[i][1] = 1, points[i][2] = 0, points[i][3] = 1;
        pointColours[i][0] = pointColours[i][1] = pointColours[i][2] = pointColours[i][3] = 0;
    }
    if (shader->m_AmbientColLoc != -1) glUniform4fv(shader->m_AmbientColLoc, 1, g_LightAmbient);
    if (n == 0) return;
    if (shader->m_DirLightsDirLoc != -1) glUniform4fv(shader->m_DirLightsDirLoc, n, dirs[0]);
    if (shader->m_DirLightsColLoc != -1) glUniform4fv(shader->m_DirLightsColLoc, n, dirColours[0]);
    if (shader->m_PointLightsPosRangeLoc != -1) glUniform4fv(shader->m_PointLightsPosRangeLoc, n, points[0]);
    if (shader->m_PointLightsColLoc != -1) glUniform4fv(shader->m_PointLightsColLoc, n, pointColours[0]);
}

// ---- the device's draw ----------------------------------------------------------------

void OpenGLDevice::DrawArray(ePrimType, uint32_t glMode, int count, int first, const void* data, int format) {
    if (count <= 0) return;
    const bool moved = LinePixelBias_Applies(glMode);
    s_DrawSendsMovedMatrices = moved;
    GLSLShader* shader = StartShaderBlock(format);
    s_DrawSendsMovedMatrices = false;
    if (!shader) return;
    // A user shader's matrices are sent from outside this draw as they change,
    // so its moved set does not outlive the draw.
    const bool userShader = g_ActiveUserShaderM != -1 && shader == Shader_Get(g_ActiveUserShaderM);
    // With a buffer object bound, data is an offset into it. Client vertices
    // are copied while the frame is held: the batch is refilled before the
    // held draw runs.
    const int stride = GetVertexSize(format);
    const size_t bytes = size_t(first + count) * size_t(stride);
    // Inside a scene a built-in program reads client vertices through the
    // pointers the last such draw of its format set, when its vertices can
    // lie a whole number of vertices past theirs: the vertices it reads are
    // the same, and it sets no pointer (three pointer calls a draw, about a
    // tenth of its cost, saved). The draw then starts that many vertices
    // further on, which built-in programs cannot see; user shaders, which
    // could read the vertex number, always get their own pointers. Only the scene's own draws touch the
    // pointers until it ends.
    const void* pointed = nullptr;
    size_t strides = 0;
    const PointedVertices& p = s_Pointed;
    if (begin_end && !userShader && data && p.shader == shader && p.format == format) {
        const uint64_t run = GLCommandLog::HeldRun();
        if (run != 0 && p.run == run) {
            if (GLCommandLog::KeepClientArrayPast(data, bytes, p.from, size_t(stride), &strides))
                pointed = GLCommandLog::ArenaPointer(p.from);
        } else if (run == 0 && p.run == 0 && p.data == data) {
            pointed = data;
        }
    }
    if (!pointed) {
        pointed = GLCommandLog::KeepClientArray(data, bytes);
        SetAttributePointers(shader, format, pointed);
        s_Pointed = PointedVertices();
        const uint64_t run = GLCommandLog::HeldRun();
        size_t from = 0;
        if (begin_end && !userShader && data && (run == 0 || GLCommandLog::ArenaOffset(pointed, &from))) {
            s_Pointed.shader = shader;
            s_Pointed.format = format;
            s_Pointed.run = run;
            s_Pointed.from = from;
            s_Pointed.data = pointed;
        }
    }
    RebindStaleStages(shader);
    const bool biased = shader->m_MatricesLoc != -1 && moved;
    if (biased) {
        // The held frame answers the viewport from its own record: asking
        // OpenGL would send the frame early and keep it from being skipped.
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        if (userShader) {
            float movedSet[16 * MATRIX_MAX];
            LinePixelBias_Matrices(Graphics::GetMatrixPtr(MATRIX_VIEW), viewport[2], viewport[3], kLinePixelBias,
                                   movedSet);
            glUniformMatrix4fv(shader->m_MatricesLoc, MATRIX_MAX, GL_FALSE, movedSet);
        } else {
            UploadMovedMatrices(shader, viewport);
        }
    }
    // A built-in shader takes the position (the first three floats of each
    // native layout) through the world-view-projection matrix alone, so the
    // frame's log can tell where the draw lands.
    if (!userShader && (format & VERTEX_FORMAT_ID_FLAG) == 0)
        GLCommandLog::NoteDrawPositions(pointed, stride,
                                        Graphics::GetMatrixPtr(MATRIX_VIEW) + 16 * MATRIX_WORLD_VIEW_PROJECTION);
    glDrawArrays(glMode, first + GLint(strides), count);
    // The user shader keeps the matrices it was given for the draws that follow.
    if (biased && userShader)
        glUniformMatrix4fv(shader->m_MatricesLoc, MATRIX_MAX, GL_FALSE, Graphics::GetMatrixPtr(MATRIX_VIEW));
    EndShaderBlock();
}
