// The view's OpenGL services.
#include "runtime/graphics/view/OpenGLUtility.h"

// Has to come before the OpenGL headers: extension headers declare the prototypes of newer
// functions, such as the shader calls below, only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include "runtime/graphics/opengl/GLHeaders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/images/GifReader.h"
#include "runtime/graphics/images/ImageLimits.h"
#include "runtime/graphics/images/JpegReader.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/images/QoifReader.h"
#include "runtime/platform/Platform.h"

namespace {

// A reader of the runtime's for an image that is not a PNG: RGBA pixels, and
// how they are given back.
struct OtherImageReader {
    // A null return means the image could not be decoded. Pixels that do come back must go to the
    // release function of the same entry, since each reader has its own.
    uint8_t* (*read)(const void* data, int length, int* width, int* height);
    void (*release)(void* pixels);
};

// A lambda without captures converts to a plain function pointer; it fixes the reader's trailing
// flags so that all three readers fit one signature.
constexpr OtherImageReader kJpegReader = {
    [](const void* d, int n, int* w, int* h) { return ReadJPEGFile(d, n, w, h, false); }, FreeJPEGFile};
constexpr OtherImageReader kGifReader = {
    [](const void* d, int n, int* w, int* h) { return ReadGIFFile(d, n, w, h, false, false); }, FreeGIFFile};
constexpr OtherImageReader kQoifReader = {
    [](const void* d, int n, int* w, int* h) { return ReadQOIFFile(d, n, w, h, false); }, FreeQOIFFile};

// The reader for the image's signature (JPEG's FF D8 FF, "GIF8", the two
// QOIF magics), or null.
const OtherImageReader* OtherReaderFor(const void* data, int length) {
    // Every signature test below reads at most four bytes, so this one length check covers them
    // all.
    if (!data || length < 4) return nullptr;
    const auto* b = static_cast<const uint8_t*>(data);
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return &kJpegReader;
    if (std::memcmp(b, "GIF8", 4) == 0) return &kGifReader;
    // Built byte by byte, lowest first, so the value does not depend on the machine's byte order:
    // bytes 01 02 03 04 give 0x04030201.
    const uint32_t magic = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    if (magic == kQoifMagic || magic == kQoifBzip2Magic) return &kQoifReader;
    return nullptr;
}

// The splash program: made once, kept for the whole run.
GLuint s_vertexShader = 0;
GLuint s_fragmentShader = 0;
GLuint s_program = 0;
GLint s_linked = 0;
GLint s_positionLocation = -1;
GLint s_texcoordLocation = -1;
GLint s_samplerLocation = -1;

// Positions pass through as clip coordinates, so the shader path needs no matrices and its quad
// must already lie within -1 to 1.
const char* const kVertexSource =
    "#version 120\n"
    "attribute vec2 i_vPosition;\n"
    "attribute vec2 i_vTexcoord;\n"
    "varying vec2 v_vTexcoord;\n"
    "void main() {\n"
    "    v_vTexcoord = i_vTexcoord;\n"
    "    gl_Position = vec4(i_vPosition, 0.0, 1.0);\n"
    "}\n";
const char* const kFragmentSource =
    "#version 120\n"
    "uniform sampler2D s_TexSampler;\n"
    "varying vec2 v_vTexcoord;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(s_TexSampler, v_vTexcoord);\n"
    "}\n";

// glGetError may report an error raised by any earlier call, so the label says where it was
// noticed, not which call caused it.
void CheckError(const char* where) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) dbg_csol.Output("OpenGL Error Check: %s: 0x%04X\n", where, static_cast<unsigned>(error));
}

// Compile status is not queried here; a shader that failed to compile shows up as a failed link in
// EnsureSplashProgram.
GLuint Compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Needs a current context. After the first successful link it returns at once; after a failure the
// next call links a new program from the shader objects already made.
bool EnsureSplashProgram() {
    if (s_program && s_linked) return true;
    if (!s_vertexShader) s_vertexShader = Compile(GL_VERTEX_SHADER, kVertexSource);
    if (!s_fragmentShader) s_fragmentShader = Compile(GL_FRAGMENT_SHADER, kFragmentSource);
    s_program = glCreateProgram();
    glAttachShader(s_program, s_vertexShader);
    glAttachShader(s_program, s_fragmentShader);
    glLinkProgram(s_program);
    glGetProgramiv(s_program, GL_LINK_STATUS, &s_linked);
    if (!s_linked) {
        GLint length = 0;
        glGetProgramiv(s_program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(size_t(length > 0 ? length : 1));
        glGetProgramInfoLog(s_program, GLsizei(log.size()), nullptr, log.data());
        // The name is zeroed along with the deletion, so a later call cannot take the dead program
        // for a usable one.
        glDeleteProgram(s_program);
        s_program = 0;
        return false;
    }
    // Locations are assigned by linking, so they can be asked for only after it has succeeded.
    s_positionLocation = glGetAttribLocation(s_program, "i_vPosition");
    s_texcoordLocation = glGetAttribLocation(s_program, "i_vTexcoord");
    s_samplerLocation = glGetUniformLocation(s_program, "s_TexSampler");
    return true;
}

// An orthographic projection of the view's frame with y growing downwards;
// the matrices are restored by PopPixelMatrices.
void PushPixelMatrices(double width, double height) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Passing the height as bottom and 0 as top flips the y axis: in a 640 x 480 frame (0, 0) is
    // the top left corner and (640, 480) the bottom right.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

// Must match one PushPixelMatrices call, or the matrix stacks go out of step. The matrix mode is
// left at modelview, whatever it was before the push.
void PopPixelMatrices() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void TexturedQuad(unsigned texture, double x0, double y0, double x1, double y1) {
    glDisable(GL_DEPTH_TEST);
    // Behind the state cache's back: its next flush sends every state again.
    g_States.MarkAllDirty();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The bind above bypassed the renderer's own texture tracking, so its remembered texture can
    // no longer be relied on.
    SetLastTextureDirty();
    // The fixed pipeline by default multiplies the texture by the current colour; white keeps a
    // colour left by earlier drawing from tinting the picture.
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    // The first uploaded row has texture coordinate 0, so pairing it with y0 puts the picture's
    // top at y0, which is the upper edge when y grows downwards.
    glTexCoord2f(0, 0);
    glVertex2d(x0, y0);
    glTexCoord2f(1, 0);
    glVertex2d(x1, y0);
    glTexCoord2f(1, 1);
    glVertex2d(x1, y1);
    glTexCoord2f(0, 1);
    glVertex2d(x0, y1);
    glEnd();
}

// An empty file still counts as read; loadTextureFile tests for that itself.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

namespace ZVOpenGLUtility {

// Makes a new texture name on every call and overwrites the record, so a name the record already
// holds must be dealt with by the caller beforehand. The new texture stays bound.
bool loadTextureData(const void* pixels, int width, int height, int bpp, ZVTextureRecord& record) {
    record.width = width;
    record.height = height;
    glGenTextures(1, &record.tid);
    glBindTexture(GL_TEXTURE_2D, record.tid);
    const GLenum format = bpp == 1 ? GL_LUMINANCE : bpp == 2 ? GL_LUMINANCE_ALPHA : bpp == 4 ? GL_RGBA : GL_RGB;
    // Rows are tightly packed. With the default alignment of 4, a row of three RGB pixels (9
    // bytes) would be taken as 12 and the picture would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    // Only level 0 is uploaded, while the default minifying filter expects mipmaps; without this
    // line the texture would be incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Stretched with linear filtering, a repeating texture would bleed its
    // opposite edge into the picture's border.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SetLastTextureDirty();
    return true;
}

// The record is written only on success, so after a false return it still holds what it held
// before.
bool loadTextureEncoded(const void* bytes, int length, ZVTextureRecord& record) {
    int w = 0, h = 0;
    if (uint8_t* pixels = ReadPNGFile(bytes, length, &w, &h, false)) {
        loadTextureData(pixels, w, h, 4, record);
        // The release takes no pointer, so the reader keeps track of the buffer itself. It must
        // follow the upload, which copies the pixels into the texture.
        FreePNGFile();
        return true;
    }
    // Not a PNG: the runtime's other readers, chosen by the image's signature.
    const OtherImageReader* reader = OtherReaderFor(bytes, length);
    if (!reader) return false;
    uint8_t* pixels = reader->read(bytes, length, &w, &h);
    if (!pixels) return false;
    // A decoded image without a positive size is not uploaded, but its pixels are still released
    // before false is returned.
    const bool sized = w > 0 && h > 0;
    if (sized) loadTextureData(pixels, w, h, 4, record);
    reader->release(pixels);
    return sized;
}

bool loadTextureFile(const char* path, ZVTextureRecord& record) {
    if (!path) return false;
    std::string file = path;
    // With an error code the existence test does not throw; a path that cannot be examined counts
    // as absent. Then "art/splash.png" becomes the bundle prefix directly followed by
    // "splash.png", with no separator added.
    std::error_code ec;
    // No file there: the bundle's file of the same name.
    if (!std::filesystem::exists(file, ec))
        file = std::string(GetBundlePrePend()) + std::filesystem::path(path).filename().string();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file, bytes) || bytes.empty()) return false;
    return loadTextureEncoded(bytes.data(), static_cast<int>(bytes.size()), record);
}

// Stretches the texture to the frame without regard to aspect. Projection and quad use the same
// frame units, so the backing scale does not enter here.
void renderFullScreen(const ZVTextureRecord& record, const ZVGLView& view) {
    const double w = view.frame().width, h = view.frame().height;
    PushPixelMatrices(w, h);
    TexturedQuad(record.tid, 0, 0, w, h);
    PopPixelMatrices();
}

// Compares the aspects of view (v) and texture (t) and shrinks one axis. An 800 x 400 view (v = 2)
// with a square texture (t = 1) gives x = 0.5, y = 1, leaving bars left and right. Heights must
// not be zero; renderFullScreenProportional checks that first.
Extent ProportionalExtent(double viewWidth, double viewHeight, int textureWidth, int textureHeight) {
    const float v = static_cast<float>(viewWidth / viewHeight);
    const float t = static_cast<float>(textureWidth) / static_cast<float>(textureHeight);
    if (t > v) return {1.0f, v / t};
    if (t < v) return {t / v, 1.0f};
    return {1.0f, 1.0f};
}

// The pixel counterpart of ProportionalExtent. For an 800 x 400 view and a square texture the
// picture is 1 * 800 / 2 = 400 wide, so the margin is (800 - 400) * 0.5 = 200 on each side.
// Fractions are cut off, both in the picture's size and in the margin.
Margins ProportionalMargins(double viewWidth, double viewHeight, int textureWidth, int textureHeight) {
    const float v = static_cast<float>(viewWidth / viewHeight);
    const float t = static_cast<float>(textureWidth) / static_cast<float>(textureHeight);
    if (t < v) return {static_cast<int>((viewWidth - static_cast<int>(t * viewWidth / v)) * 0.5), 0};
    if (t > v) return {0, static_cast<int>((viewHeight - static_cast<int>(v * viewHeight / t)) * 0.5)};
    return {0, 0};
}

void renderFullScreenProportional(const ZVTextureRecord& record, const ZVGLView& view) {
    const double w = view.frame().width, h = view.frame().height;
    // Both aspect helpers divide by these sizes, so empty frames and records without a picture are
    // turned away first.
    if (record.width <= 0 || record.height <= 0 || w <= 0 || h <= 0) return;
    // Only the values 1 (shaders) and 0 (fixed pipeline) draw; with any other value nothing
    // appears.
    if (g_UsingGL2 == 1) {
        if (!EnsureSplashProgram()) return;
        glUseProgram(s_program);
        CheckError("RenderSplash 3");
        const Extent e = ProportionalExtent(w, h, record.width, record.height);
        // Top left, top right, bottom left, bottom right: position, then texture coordinate.
        const float vertices[16] = {-e.x, e.y, 0, 0, e.x, e.y, 1, 0, -e.x, -e.y, 0, 1, e.x, -e.y, 1, 1};
        glBindTexture(GL_TEXTURE_2D, record.tid);
        SetLastTextureDirty();
        // While a buffer is bound, the pointers passed below would be read as offsets into it;
        // unbinding makes them addresses of the local array.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(GLuint(s_positionLocation));
        glEnableVertexAttribArray(GLuint(s_texcoordLocation));
        // Each vertex is four floats, hence the stride of 16 bytes; texture coordinates start two
        // floats in. The array must stay alive until glDrawArrays has read it.
        glVertexAttribPointer(GLuint(s_positionLocation), 2, GL_FLOAT, GL_FALSE, 16, vertices);
        glVertexAttribPointer(GLuint(s_texcoordLocation), 2, GL_FLOAT, GL_FALSE, 16, vertices + 2);
        CheckError("RenderSplash 4");
        // Points the sampler at texture unit 0. Uniforms are set on the program in use, so this
        // has to follow glUseProgram.
        glUniform1i(s_samplerLocation, 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Left enabled, these arrays would still be read by later draws, through pointers to a
        // local array that no longer exists.
        glDisableVertexAttribArray(GLuint(s_positionLocation));
        glDisableVertexAttribArray(GLuint(s_texcoordLocation));
        glUseProgram(0);
    } else if (g_UsingGL2 == 0) {
        const Margins m = ProportionalMargins(w, h, record.width, record.height);
        PushPixelMatrices(w, h);
        // The same margin is taken off both ends: 200 in an 800 wide view draws from 200 to 600.
        TexturedQuad(record.tid, m.horizontal, m.vertical, w - m.horizontal, h - m.vertical);
        PopPixelMatrices();
    }
}

// The caller sets up the matrices. Depth testing is left off and the texture bound afterwards.
void renderImage(unsigned texture, const ZVRect& rect) {
    TexturedQuad(texture, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
}

Image imageResizeTo(const Image& image, const ZVSize& size) {
    Image out;
    // Written as a negated test so that NaN is refused as well, along with sizes below one pixel.
    if (!(size.width >= 1 && size.height >= 1)) return out;
    // Limiting the value first keeps the conversion to an integer in range, and one past the limit
    // still lets the check below see an oversized request. Fractions are dropped: 99.9 becomes 99.
    const int64_t w = int64_t(std::min(size.width, double(kMaxImageSide + 1)));
    const int64_t h = int64_t(std::min(size.height, double(kMaxImageSide + 1)));
    // The byte count check guarantees that every source pixel read by the sampling below lies
    // inside the vector.
    if (!ImageSizeAcceptable(w, h) || !ImageSizeAcceptable(image.width, image.height) ||
        image.rgba.size() < ImageBytes(image.width, image.height))
        return out;
    out.width = int(w);
    out.height = int(h);
    out.rgba.assign(ImageBytes(w, h), 0);
    const int sw = image.width, sh = image.height;
    // A source pixel's colour premultiplied by its alpha (all on 0..1).
    auto premultiplied = [&](int x, int y, float* p) {
        const uint8_t* s = &image.rgba[(size_t(y) * size_t(sw) + size_t(x)) * 4];
        const float a = s[3] / 255.0f;
        p[0] = s[0] / 255.0f * a;
        p[1] = s[1] / 255.0f * a;
        p[2] = s[2] / 255.0f * a;
        p[3] = a;
    };
    // Where the centre of destination pixel i falls on the source, clamped
    // to the centres of its edge pixels: the two pixels and the weight of the second.
    auto sample = [](int64_t i, int64_t count, int source, int* first, int* second, float* weight) {
        // Doubling 2 pixels to 4: pixel 1 falls at 1.5 * 2 / 4 - 0.5 = 0.25, so it takes pixels 0
        // and 1 with weight 0.25 on the second. Pixel 3 falls at 1.25 and is clamped to 1, where
        // both indices are 1 and the weight is 0.
        const double at = (double(i) + 0.5) * double(source) / double(count) - 0.5;
        const double clamped = std::clamp(at, 0.0, double(source - 1));
        *first = int(std::floor(clamped));
        *second = std::min(*first + 1, source - 1);
        *weight = float(clamped - *first);
    };
    for (int64_t y = 0; y < h; ++y) {
        int y0 = 0, y1 = 0;
        float fy = 0;
        // The vertical position is the same for the whole row, so it is worked out once outside
        // the inner loop.
        sample(y, h, sh, &y0, &y1, &fy);
        for (int64_t x = 0; x < w; ++x) {
            int x0 = 0, x1 = 0;
            float fx = 0;
            sample(x, w, sw, &x0, &x1, &fx);
            float c00[4], c10[4], c01[4], c11[4], c[4];
            premultiplied(x0, y0, c00);
            premultiplied(x1, y0, c10);
            premultiplied(x0, y1, c01);
            premultiplied(x1, y1, c11);
            // Blends along x in the upper and lower source rows, then between the two along y;
            // alpha goes through the same steps as the colours.
            for (int k = 0; k < 4; ++k) {
                const float top = c00[k] + (c10[k] - c00[k]) * fx;
                const float bottom = c01[k] + (c11[k] - c01[k]) * fx;
                c[k] = top + (bottom - top) * fy;
            }
            uint8_t* d = &out.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // Dividing by the blended alpha undoes the premultiplication. Halfway between opaque
            // red and a transparent pixel, red and alpha are both 0.5, so the result is full red
            // (255) with alpha 128. Where alpha is 0 the colour is written as 0, which avoids
            // dividing by zero.
            const float a = c[3];
            for (int k = 0; k < 3; ++k)
                d[k] = a > 0 ? uint8_t(std::lround(std::clamp(c[k] / a, 0.0f, 1.0f) * 255.0f)) : 0;
            d[3] = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
        }
    }
    return out;
}

}  // namespace ZVOpenGLUtility
