// What the views keep of the texts they draw every frame: text widths in
// the program's fonts, measured once, and the test of whether the month
// and weekday names a text was built from still stand. The fonts are
// resources named by their index and never change while the program runs,
// so a text's width in one of them is the same at every frame.
//
// Invariants: a kept width is exactly what `string_width` gives with that
// font set; the drawing font is as the caller left it; a font given as
// anything but a whole-number index is measured every time; a new run of
// the program (the variable names' registry reset) starts with none kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/values/Array.h"
#include "runtime/core/values/ZVRValue.h"

namespace tovarin::daysview {

// The width of `text` drawn in `font` (a font index, as the font globals hold).
double KeptWidth(const ZVRValue& font, const std::string& text);

// The globals `weekday`, `weekday_3`, `month` and `month_3` as they stood
// when taken: unchanged while every one holds the same array and no array
// changed since the seal taken before they were read (a language's names
// put in place, or one name changed, counts as a change).
class NameTables {
public:
    // Takes the names as they stand now; call before reading them.
    void Take();
    bool Unchanged() const;

private:
    static constexpr size_t kCount = 4;
    uint64_t seal_ = 0;
    const RefDynamicArrayOfRValue* arrays_[kCount] = {};
};

}  // namespace tovarin::daysview
