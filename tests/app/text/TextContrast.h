// The contrast of every text in a picture against what it is drawn on, read
// from two pictures of the same frame: one as the program draws it and one
// with every text left out (the text built-ins swallowed from the start, so
// no cached surface holds a text either). The pixels that differ are the
// texts' ink; each run of ink (pixels a few apart, a word or a line) is
// measured between the background under it (the commonest colour there in
// the picture without texts) and the ink pixel that stands out from that
// background most (a glyph's core, the text's own colour).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/HarnessFrame.h"

namespace textcontrast {

// The relative luminance of a colour number (red in the lowest byte).
inline double Luminance(uint32_t colour) {
    const auto channel = [](uint32_t v) {
        const double c = double(v & 0xFF) / 255;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour) + 0.7152 * channel(colour >> 8) + 0.0722 * channel(colour >> 16);
}

// The contrast ratio of two colours, 1 to 21.
inline double Ratio(uint32_t a, uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Run {
    HarnessBox box;
    uint32_t ink = 0, background = 0;
    int pixels = 0;
    double ratio = 21;
};

// Ink pixels at most this far apart belong to one run.
constexpr int kReach = 3;
// Fewer ink pixels than this are no text (a stray pixel of a glyph's edge).
constexpr int kLeastInk = 6;

// The runs of text ink: where `with` differs from `without` (same size).
inline std::vector<Run> Runs(const HarnessFrame& with, const HarnessFrame& without) {
    std::vector<Run> runs;
    if (with.Empty() || with.width != without.width || with.height != without.height) return runs;
    const int w = with.width, h = with.height;
    std::vector<uint8_t> ink(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ink[size_t(y) * size_t(w) + size_t(x)] = with.ColourOfPixel(x, y) != without.ColourOfPixel(x, y);
    std::vector<int> label(ink.size(), -1);
    for (int start = 0; start < w * h; ++start) {
        if (!ink[size_t(start)] || label[size_t(start)] >= 0) continue;
        const int id = int(runs.size());
        std::vector<int> queue{start}, members;
        label[size_t(start)] = id;
        while (!queue.empty()) {
            const int at = queue.back();
            queue.pop_back();
            members.push_back(at);
            const int ax = at % w, ay = at / w;
            for (int dy = -kReach; dy <= kReach; ++dy)
                for (int dx = -kReach; dx <= kReach; ++dx) {
                    const int nx = ax + dx, ny = ay + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const int n = ny * w + nx;
                    if (!ink[size_t(n)] || label[size_t(n)] >= 0) continue;
                    label[size_t(n)] = id;
                    queue.push_back(n);
                }
        }
        Run run;
        run.pixels = int(members.size());
        run.box = {w, h, -1, -1};
        std::map<uint32_t, int> under;
        for (int m : members) {
            const int x = m % w, y = m / w;
            run.box.x1 = std::min(run.box.x1, x), run.box.y1 = std::min(run.box.y1, y);
            run.box.x2 = std::max(run.box.x2, x), run.box.y2 = std::max(run.box.y2, y);
            ++under[without.ColourOfPixel(x, y)];
        }
        run.background = std::max_element(under.begin(), under.end(), [](const auto& a, const auto& b) {
                             return a.second < b.second;
                         })->first;
        run.ratio = 1;
        for (int m : members) {
            const uint32_t c = with.ColourOfPixel(m % w, m / w);
            const double r = Ratio(c, run.background);
            if (r > run.ratio) run.ratio = r, run.ink = c;
        }
        runs.push_back(run);
    }
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const Run& r) { return r.pixels < kLeastInk; }), runs.end());
    return runs;
}

// While alive, the text built-ins draw nothing.
class NoTexts {
public:
    NoTexts() {
        for (const char* name : {"draw_text", "draw_text_ext", "draw_text_transformed", "draw_text_ext_transformed"})
            m_spies.push_back(std::make_unique<apptest::BuiltinSpy>(name));
    }

private:
    std::vector<std::unique_ptr<apptest::BuiltinSpy>> m_spies;
};

inline std::string Hex(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

// "at (x1, y1)-(x2, y2): ink #RRGGBB on #RRGGBB, 2.1:1" for each run below
// the least ratio.
inline std::vector<std::string> Unreadable(const std::vector<Run>& runs, double least) {
    std::vector<std::string> out;
    for (const Run& r : runs) {
        if (r.ratio >= least) continue;
        char text[160];
        std::snprintf(text, sizeof text, "at (%d, %d)-(%d, %d): ink %s on %s, %.2f:1", r.box.x1, r.box.y1, r.box.x2,
                      r.box.y2, Hex(r.ink).c_str(), Hex(r.background).c_str(), r.ratio);
        out.push_back(text);
    }
    return out;
}

}  // namespace textcontrast
