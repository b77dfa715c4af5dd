// The kept text widths: what string_width gives in the font, whatever was
// measured before, in this run or in a run on other fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/daysview/KeptTexts.h"
#include "tests/app/daysview/DaysRoom.h"

namespace {

using namespace daysroom;

// Each run measures the same texts in every button and main font, twice
// (the second time from the kept widths), against the built-in's answers.
struct Measured {
    std::vector<double> kept, again, builtin;
};

Measured MeasureIn(const std::string& fixture) {
    Measured m;
    Harness_Run(fixture, [&](const HarnessFrames&) {
        for (const char* font : {"font_main", "font_main_bold", "font_button", "font_button_bold"})
            for (const char* text : {"12PM", "Zoom:", "September 7 - 13, 2026", ""}) {
                m.kept.push_back(tovarin::daysview::KeptWidth(tovarin::rt::Global(font), text));
                m.again.push_back(tovarin::daysview::KeptWidth(tovarin::rt::Global(font), text));
                m.builtin.push_back(Width(font, text));
            }
    });
    return m;
}

TEST(KeptWidths, AWidthIsTheFontsOwnInEveryRunWhateverWasMeasuredBefore) {
    const Measured usual = MeasureIn("{}");
    // A run on a data file whose fonts measure "M" at another height.
    const Measured taller = MeasureIn(R"({"m_height": 30})");
    const Measured usualAgain = MeasureIn("{}");
    EXPECT_EQ(usual.kept, usual.builtin);
    EXPECT_EQ(usual.again, usual.builtin);
    EXPECT_EQ(taller.kept, taller.builtin);
    EXPECT_EQ(taller.again, taller.builtin);
    EXPECT_EQ(usualAgain.kept, usual.builtin);
}

TEST(KeptWidths, TheDrawingFontStaysTheCallers) {
    double before = 0, after = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        apptest::Builtin("draw_set_font", {tovarin::rt::Global("font_button")});
        before = Number(apptest::Builtin("draw_get_font", {}));
        tovarin::daysview::KeptWidth(tovarin::rt::Global("font_main_bold"), "a text measured once");
        tovarin::daysview::KeptWidth(tovarin::rt::Global("font_main_bold"), "a text measured once");
        after = Number(apptest::Builtin("draw_get_font", {}));
    });
    EXPECT_EQ(after, before);
}

}  // namespace
