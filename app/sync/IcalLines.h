// The content lines of ".ics" calendar text, as the calendar reader and the
// reader of a file's own zone definitions both take them, and the
// fixed-width digit fields of their values (dates, times, offsets).
// Invariants kept:
// - lines end at a line feed, a carriage return and line feed, or a
//   carriage return alone (as the text-file reading ends them); a line
//   starting with a blank or a tab continues the line before it;
// - a property's value starts after the first ":" outside a quoted
//   parameter value, and its name ends at the first ";" or ":" before that;
// - a parameter's value ends at the first ";" outside quotes, and its
//   surrounding quotes are taken off.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovarin::sync {

struct IcalProperty {
    std::string name;
    std::string params;  // ";A=B;C=D" as written, without the name
    std::string value;
};

// Hands out the lines of a text one at a time, without their ends, folded
// lines joined to the line before: a file's lines are never all held at once.
class IcalLineReader {
public:
    explicit IcalLineReader(std::string_view text) : text_(text) {}
    // The next line into `line`; false past the last one.
    bool Next(std::string* line);
    // The number (from 1) of the text's own line the last line handed out
    // began on.
    size_t LineNumber() const { return lineNumber_; }
    // How far into the text the lines handed out reach.
    size_t Offset() const { return at_; }

private:
    // The physical line at `at_` (without its end), moving past it.
    std::string_view Physical();

    std::string_view text_;
    size_t at_ = 0;
    size_t physical_ = 0;    // physical lines taken so far
    size_t lineNumber_ = 0;  // of the last line handed out
};

// Lines without their ends, folded lines joined to the line before.
std::vector<std::string> UnfoldedIcalLines(std::string_view text);

// The name, parameters and value of a content line; nullopt without a ":".
std::optional<IcalProperty> SplitIcalLine(const std::string& line);

// A parameter's value ("" when absent), quotes taken off.
std::string IcalParam(const std::string& params, const std::string& name);

// A text value with "\n", "\N", "\,", "\;" and "\\" undone.
std::string UnescapeIcalText(const std::string& text);

// `count` characters of `text` from `from` are there and are all digits.
bool Digits(const std::string& text, size_t from, size_t count);
// Their value in decimal; for a run Digits has passed.
int Field(const std::string& text, size_t from, size_t count);

}  // namespace tovarin::sync
