/*
 * Measures text one code at a time by carrying a Run forward, so each longer prefix costs one more
 * step instead of a fresh measurement.
 */
#include "app/text/TextMeasure.h"

#include "runtime/text/Font.h"
#include "runtime/text/GraphicsText.h"

namespace tovarin::text {

namespace {

constexpr uint32_t kCarriageReturn = 13, kLineFeed = 10;

}  // namespace

// Extend hands kStart to the font as the previous code, so both constants must agree.
static_assert(WidthMeasure::kStart == CFontKT::kLineStart);

std::vector<int> WidthMeasure::PrefixWidths(const uint32_t* codes, size_t count) const {
    std::vector<int> widths;
    widths.reserve(count);
    Run run;
    for (size_t i = 0; i < count; ++i) {
        // The run carries over, so entry i covers codes 0 to i.
        run = Extend(run, codes + i, 1);
        widths.push_back(run.Width());
    }
    return widths;
}

CurrentFontWidths::CurrentFontWidths() : m_font(SetFont()) {}

WidthMeasure::Run CurrentFontWidths::Extend(Run run, const uint32_t* codes, size_t count) const {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t code = codes[i];
        if (code == kCarriageReturn || code == kLineFeed) {
            // Keeps the width so far before the next line restarts at 0.
            run.widest = run.Width();
            run.width = 0;
            run.last = kStart;
            continue;
        }
        run.width = m_font->TextWidthStep(run.width, run.last, Glyph(code));
        run.last = code;
    }
    return run;
}

const ZVGlyph2* CurrentFontWidths::Glyph(uint32_t code) const {
    if (code >= kCachedCodes) return m_font->GetGlyph(code, false);
    // The flag marks a code as looked up, so even a null glyph is remembered.
    if (!m_asciiKnown[code]) {
        m_ascii[code] = m_font->GetGlyph(code, false);
        m_asciiKnown[code] = true;
    }
    return m_ascii[code];
}

}  // namespace tovarin::text
