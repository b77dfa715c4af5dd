// A frame as the running room last drew it (the application surface read
// back), with the reads tests make of it: the colour at a room point, and
// the box around the pixels of a rectangle that differ from a background.
// It is written as PNG to look at. Colours are the runtime's colour numbers
// (red in the lowest byte, 0xBBGGRR), so they compare with script colours.
// Header-only, so a test folder that adds Harness.cpp has it too.
#pragma once

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct HarnessBox {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // room coordinates, edges included
    bool operator==(const HarnessBox&) const = default;
};

struct HarnessFrame {
    int width = 0, height = 0;  // of the surface, in pixels
    // Room pixels per surface pixel: the room is drawn over the whole surface.
    double roomWidth = 0, roomHeight = 0;
    std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel

    bool Empty() const { return width <= 0 || height <= 0 || rgba.empty(); }
    // The same size and every byte the same, alpha included.
    bool SamePixels(const HarnessFrame& other) const { return width == other.width && rgba == other.rgba; }

    // The surface pixel under a room point; false outside the frame.
    bool PixelAt(double x, double y, int* px, int* py) const {
        if (Empty() || roomWidth <= 0 || roomHeight <= 0) return false;
        *px = int(std::floor(x * width / roomWidth));
        *py = int(std::floor(y * height / roomHeight));
        return *px >= 0 && *py >= 0 && *px < width && *py < height;
    }
    uint32_t ColourOfPixel(int px, int py) const {
        const uint8_t* p = &rgba[(size_t(py) * size_t(width) + size_t(px)) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    // The colour at a room point; none outside the frame.
    std::optional<uint32_t> At(double x, double y) const {
        int px = 0, py = 0;
        if (!PixelAt(x, y, &px, &py)) return std::nullopt;
        return ColourOfPixel(px, py);
    }
    // The smallest box (room coordinates) holding every pixel of the room
    // rectangle (x1, y1)-(x2, y2), edges included, whose colour is not
    // `background`; none when all of them are.
    std::optional<HarnessBox> BoundingBox(const HarnessBox& area, uint32_t background) const {
        std::optional<HarnessBox> box;
        for (int y = area.y1; y <= area.y2; ++y) {
            for (int x = area.x1; x <= area.x2; ++x) {
                const std::optional<uint32_t> c = At(x, y);
                if (!c || *c == background) continue;
                if (!box) box = HarnessBox{x, y, x, y};
                box->x1 = std::min(box->x1, x), box->y1 = std::min(box->y1, y);
                box->x2 = std::max(box->x2, x), box->y2 = std::max(box->y2, y);
            }
        }
        return box;
    }
    // Writes the frame as <temporary folder>/tovarin-frames/<name>.png and
    // returns the path, or "" when it could not be written.
    std::string SavePNG(const std::string& name) const {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tovarin-frames";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const std::string path = (folder / (name + ".png")).string();
        if (Empty()) return "";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return "";
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        bool ok = png && info && !setjmp(png_jmpbuf(png));
        if (ok) {
            png_init_io(png, file);
            png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            for (int y = 0; y < height; ++y)
                png_write_row(png, const_cast<png_bytep>(&rgba[size_t(y) * size_t(width) * 4]));
            png_write_end(png, nullptr);
        }
        png_destroy_write_struct(&png, &info);
        ok = std::fclose(file) == 0 && ok;
        return ok ? path : "";
    }
};
