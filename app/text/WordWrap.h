// Word wrap with link detection: finds the web addresses of a text (in label
// mode replacing an address that carries a quoted label by the label),
// breaks the text into lines for a box width at spaces, line feeds and inside
// words wider than the box, and places every address's characters on the
// lines. Pure: the widths come from the measure handed in.
//
// Invariants of the result: at least one line; the lines' texts joined give
// the processed text with each line feed written as a space, and line i + 1
// starts where line i's text ends; link parts come ordered by link and,
// within one link, by line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/text/TextMeasure.h"

namespace tovarin::text {

// A line: its text and the offset (characters) at which it starts in the
// processed text.
struct WrapLine {
    std::string text;
    int start = 0;
};

// The piece of one link on one line: `first` and `end` are 1-based character
// positions within the line's text (end one past the last character; equal
// for an empty part). `target` is "" for a quoted label reported on its own.
struct WrapLinkPart {
    int line = 0;
    std::string target;
    int first = 0;
    int end = 0;
    int link = 0;
};

struct Wrapped {
    std::vector<WrapLine> lines;
    std::vector<WrapLinkPart> parts;
};

// Lays `text` out for a box `width` pixels wide. Widths are compared as the
// scripts compare numbers (within 0.0001); a width that is no number (NaN)
// cuts no word and joins no pieces, so every piece becomes a line.
Wrapped WrapWithLinks(std::string text, double width, bool labelMode, const WidthMeasure& measure);

// The first web-address marker ("www.", "http://", "https://") at or after
// byte `from`; npos when there is none.
size_t FindAddressStart(std::string_view text, size_t from);
// What an address opens: "https://" put before one that begins "www.".
std::string LinkTarget(std::string_view address);
// Whether a target may be handed to the browser: "http://" and "https://" only.
bool OpensInBrowser(std::string_view target);

}  // namespace tovarin::text
