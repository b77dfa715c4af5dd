// Drawing and editing the script-built debug views (DebugViews.h) inside the
// overlay frame: references read and written every frame, each control kind
// drawn as its widget, and a section's values copied to and pasted from the
// clipboard as JSON.
//
// A reference that cannot be read (its object freed, a parent of the wrong
// kind, an unreadable index) disables its control, shows the fallback and
// writes nothing. Main thread only, between the overlay's NewFrame and Render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/debug/DebugViews.h"

struct RValue;

// Reading and writing through a reference (its target, slot, index, parent
// chain and index reference); false when the variable cannot be reached.
bool DBGRef_Get(const DBGRef* ref, RValue* out);
bool DBGRef_Set(const DBGRef* ref, RValue* value);

// A stepped slider's positions: min, min + step ... up to max (a step of
// exactly 0, or negative, is a plain slider: 0 positions).
int DbgSlider_Positions(double minimum, double maximum, double step);
double DbgSlider_PositionValue(double minimum, double step, int position);
int DbgSlider_ValuePosition(double minimum, double step, int positions, double value);

// A drop-down's text form parsed: "a,b:5,c" gives a 0, b 5, c 6.
struct DbgDropDownElements {
    std::vector<std::string> names;
    std::vector<int64_t> numbers;
};
DbgDropDownElements DbgDropDown_Parse(const std::string& text);

// The element a drop-down shows for a value (the first whose number, or
// value, matches; else the first).
int DbgDropDown_Selection(const DBGControl& control, const RValue* value);
// What a watch, text or separator shows: its label without a reference, the
// variable's text, or "Unable to evaluate".
std::string DbgControl_Text(const DBGControl& control);

// The colour a colour control writes after editing red, green and blue of
// the old one (its alpha byte kept).
uint32_t DbgColour_Compose(const float rgb[3], uint32_t old);

// The frame a sprite control shows of a sprite of `count` frames: the value
// modulo the count, frame 0 for a negative value.
int DbgSprite_Frame(int value, int count);
// Where a sprite frame's image comes from on its page and how big it shows.
struct DbgSpriteImage {
    float width, height;     // on screen
    float u0, v0, u1, v1;    // on the page
    float offsetX, offsetY;  // from the cursor (trim, and a button's region)
};
// `region` is a sprite button's x, y, width, height (width or height 0 or
// less: the whole frame); null for a plain sprite.
DbgSpriteImage DbgSprite_Layout(const struct ZVTPageEntry& entry, float texelW, float texelH, int width, int height,
                                const int* region);

// The views, sections and controls.
void DBGView_Render(DBGView& view);
void DBGSection_Render(DBGSection& section);
void DBGControl_Render(DBGControl& control);

// The section's values as json-c's pretty text ("{ }" when none reads), and
// a text pasted back (ignored unless a JSON object).
std::string DBGSection_CopyText(const DBGSection& section);
void DBGSection_PasteText(const DBGSection& section, const char* text);
// Through the system clipboard.
void DBGSection_CopyToClipboard(const DBGSection& section);
void DBGSection_CopyFromClipboard(const DBGSection& section);
