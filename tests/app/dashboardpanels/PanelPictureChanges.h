// What the dashboard panels' kept-picture tests share: changes every panel
// paints from (the theme, the text size) and a paint of the panel from
// scratch to compare the kept picture with.
#pragma once

#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/HarnessFrame.h"

namespace apptest {

// The dark theme switched on, and the frames it takes to show.
inline void SwitchToTheDarkTheme(const HarnessFrames& frames) {
    tovarin::rt::SetGlobal("dark_mode", ZVRValue::Bool(true));
    Script(ktl_Script_sc_dark_mode);
    frames(2);
}

// The next row of the fonts' table as the main and bold button fonts.
inline void UseTheNextTextSize(const HarnessFrames& frames) {
    // The fonts' table holds row r's main font as font 2r.
    const int next = int(tovarin::rt::Number(tovarin::rt::Global("font_main"))) / 2 + 1;
    const ZVRValue larger = tovarin::rt::Element(tovarin::rt::Global("fonts"), next);
    tovarin::rt::SetGlobal("font_main", tovarin::rt::Element(larger, 0));
    tovarin::rt::SetGlobal("font_button_bold", tovarin::rt::Element(larger, 3));
    frames(2);
}

// The frame with the panel's kept surface dropped, so that it paints anew.
inline HarnessFrame PaintedFromScratch(const ZVRValue& panel, const HarnessFrames& frames) {
    Builtin("surface_free", {tovarin::rt::InstanceVariable(panel, "surface")});
    frames(1);
    return Harness_Frame();
}

}  // namespace apptest
