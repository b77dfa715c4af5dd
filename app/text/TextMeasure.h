// Text widths in the font set for drawing, exactly as `string_width`
// measures them, for the scripts that measure many texts a call: a line
// grown code by code (each step costs only the codes added) and the widths
// of every prefix of a word in one pass.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CFontKT;
struct ZVGlyph2;

namespace tovarin::text {

// How the text layout measures texts given as code points.
class WidthMeasure {
public:
    // A measured text that can be extended: line breaks (CR, LF) split a
    // text as `string_width` splits it, and its width is its widest line.
    struct Run {
        int widest = 0;          // of the lines before the last break
        int width = 0;           // of the line after it
        uint32_t last = kStart;  // the last code of that line
        int Width() const { return widest > width ? widest : width; }
    };
    static constexpr uint32_t kStart = 0xFFFFFFFFu;

    virtual ~WidthMeasure() = default;
    virtual Run Extend(Run run, const uint32_t* codes, size_t count) const = 0;
    Run Measure(const uint32_t* codes, size_t count) const { return Extend(Run{}, codes, count); }
    // Element k: the width of the first k + 1 codes.
    std::vector<int> PrefixWidths(const uint32_t* codes, size_t count) const;
};

// The font set for drawing when it is made (valid while that font stays set).
class CurrentFontWidths final : public WidthMeasure {
public:
    CurrentFontWidths();
    Run Extend(Run run, const uint32_t* codes, size_t count) const override;

private:
    const ZVGlyph2* Glyph(uint32_t code) const;

    CFontKT* m_font;
    // The glyphs of the ASCII codes, looked up once each.
    static constexpr uint32_t kCachedCodes = 128;
    mutable std::array<const ZVGlyph2*, kCachedCodes> m_ascii{};
    mutable std::array<bool, kCachedCodes> m_asciiKnown{};
};

}  // namespace tovarin::text
