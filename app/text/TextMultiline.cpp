// `sc_text_multiline`, as far as the course-work blocks need it: the text
// broken at its line breaks and wrapped at spaces to the width in the
// current font, left on the caller as `line` ([text, start offset] per line)
// with an empty `line_links`.
#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

double Width(const std::string& text) { return Number(Call(g_Func_string_width, {Text(text)}), 0); }

// Offsets count characters, not bytes.
int Characters(const std::string& text, size_t end) {
    int count = 0;
    for (size_t i = 0; i < end && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_text_multiline) {
    (void)other;
    const std::string text = TextOf(Argument(argc, args, 0));
    const double width = Number(Argument(argc, args, 1), 0);
    ZVRValue lines = Array({});
    int count = 0;
    auto add = [&](size_t from, size_t to) {
        SetElement(lines, count++, Array({Text(text.substr(from, to - from)), Num(Characters(text, from))}));
    };
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        // Greedy wrap of one paragraph at spaces.
        size_t lineStart = start, lastSpace = std::string::npos;
        for (size_t i = start; i < stop; ++i) {
            if (text[i] != ' ') continue;
            if (width > 0 && Width(text.substr(lineStart, i - lineStart)) > width && lastSpace != std::string::npos) {
                add(lineStart, lastSpace);
                lineStart = lastSpace + 1;
            }
            lastSpace = i;
        }
        if (width > 0 && lastSpace != std::string::npos && lastSpace >= lineStart &&
            Width(text.substr(lineStart, stop - lineStart)) > width) {
            add(lineStart, lastSpace);
            lineStart = lastSpace + 1;
        }
        add(lineStart, stop);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const ZVRValue me = BuiltinVariable("id", self);
    SetInstanceVariable(me, "line", lines);
    SetInstanceVariable(me, "line_links", Array({}));
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(sc_text_multiline)
