// `sc_text_multiline`: a text laid out for a box width in the font set for
// drawing, left on the instance it runs for as `line` ([text, start offset]
// per line) and `line_links` ([line index, target, first, end, link index]
// per part of a link on a line), both new arrays at every call.
#include <limits>
#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/text/TextMeasure.h"
#include "app/text/WordWrap.h"
#include "runtime/core/values/String.h"

using namespace tovarin::rt;

namespace {

// A new array of n elements, made whole at once (an array grown element by
// element is grown once per element).
ZVRValue Sized(size_t n) { return Call(g_Func_array_create, {Num(double(n))}); }

// A text value made straight from the string (no copy on the way).
ZVRValue TextValue(const std::string& text) {
    ZVRValue v;
    ZVCreateString(&v, text.c_str());
    return v;
}

ZVRValue LinesValue(const std::vector<tovarin::text::WrapLine>& lines) {
    ZVRValue out = Sized(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        ZVRValue entry = Sized(2);
        SetElement(entry, 0, TextValue(lines[i].text));
        SetElement(entry, 1, Num(lines[i].start));
        SetElement(out, int(i), entry);
    }
    return out;
}

ZVRValue PartsValue(const std::vector<tovarin::text::WrapLinkPart>& parts) {
    ZVRValue out = Sized(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const tovarin::text::WrapLinkPart& p = parts[i];
        ZVRValue entry = Sized(5);
        SetElement(entry, 0, Num(p.line));
        SetElement(entry, 1, TextValue(p.target));
        SetElement(entry, 2, Num(p.first));
        SetElement(entry, 3, Num(p.end));
        SetElement(entry, 4, Num(p.link));
        SetElement(out, int(i), entry);
    }
    return out;
}

}  // namespace

// Arguments: the text, the box width in pixels, and the label mode (true:
// an address with a quoted label shows the label).
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_text_multiline) {
    (void)other;
    double width = std::numeric_limits<double>::quiet_NaN();
    NumberOf(Argument(argc, args, 1), &width);
    const tovarin::text::Wrapped wrapped = tovarin::text::WrapWithLinks(
        TextOf(Argument(argc, args, 0)), width, Truthy(Argument(argc, args, 2)), tovarin::text::CurrentFontWidths());
    if (self) {
        Set(self, "line"_held, LinesValue(wrapped.lines));
        Set(self, "line_links"_held, PartsValue(wrapped.parts));
    }
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(sc_text_multiline)
