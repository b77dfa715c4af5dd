// Smart-text chips (`ob_smart_text`) and their placeholders. A chip stands
// in a field's text for one smart code; the field's text holds the chip's
// placeholder, " SmCoDe[" + the chip's number (three digits at least) + "] ",
// which is also the chip's `title`. Every lookup of a chip's place and the
// hosts' turning of a text back into codes find a chip by its title, so
// titles stay unique among the room's chips: a new chip takes the count of
// chips as its number unless a living chip already holds that number, and
// then the smallest number no chip holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::text {

std::string SmartTextPlaceholder(int64_t number);
// The number a placeholder names; -1 for any other text.
int64_t SmartTextNumberOf(std::string_view title);

// Makes a chip at (0, 0) on "la_10" holding `code` for the field `field`
// (an instance id): its `code`, `parent`, `title` and `w_original` (the
// title's width in the font the field draws with). Returns the chip's id.
ZVRValue CreateSmartTextChip(const ZVRValue& field, const ZVRValue& code);

// The font a field draws its text with, in which its chips measure and
// draw: a single-line field's own `font` when it has one, else the main font.
ZVRValue SmartTextFieldFont(const ZVRValue& field);

// A field's `text` with each of its chips' placeholders turned back into the
// chip's code (the field itself is left as it is).
ZVRValue TextWithChipCodes(CInstance* field);

}  // namespace tovarin::text
