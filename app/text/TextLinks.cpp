// Drawing of wrapped text with its links (`sc_draw_text_links`): the lines
// of `line` one under the other, each link part in the link colour (a quoted
// label laid out as typed in red), optionally struck through; when live, the
// link under the mouse is underlined on all its lines, the controller's
// `url_link` names its target, and a left press opens it in the browser,
// unless a message window or the sidebar's settings pop-up is open. And the
// struck-through text every piece of it may be drawn with.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/Scripts.h"
#include "app/text/TextChars.h"
#include "app/text/WordWrap.h"

using namespace tovarin::rt;
using tovarin::text::CharacterCount;
using tovarin::text::CopyCharacters;
using tovarin::text::WholePosition;

namespace {

constexpr double kLabelColour = 255;      // pure red
constexpr double kUnderlineDepth = 0.85;  // line heights below the line's top
constexpr int kWholeRest = 0x7FFFFFFF;

double Width(CInstance* self, const std::string& text) { return Number(Call(g_Func_string_width, {Text(text)}, self)); }

void DrawPiece(CInstance* self, double x, double y, const std::string& text, bool strike) {
    if (strike)
        RunScript(ktl_Script_sc_draw_text_strikethrough, self, {Num(x), Num(y), Text(text)});
    else
        Call(g_Func_draw_text, {Num(x), Num(y), Text(text)}, self);
}

// Links neither name themselves to the cursor nor open while one of these is open.
bool LinksBlocked() {
    for (int object : {kObjectSidebarSettings, kObjectWindowQuestion, kObjectWindowStatement})
        if (InstanceExists(Num(object))) return true;
    return false;
}

struct LinkPart {
    std::string target;
    int first = 0, end = 0;  // 1-based positions in the line's text
    double link = -1;
};

struct Underline {
    double link, x1, y, x2;
};

// The parts of argument 3 by line index, each line's in array order.
std::vector<std::vector<LinkPart>> PartsByLine(const ZVRValue& parts, int lines) {
    std::vector<std::vector<LinkPart>> byLine(size_t(lines > 0 ? lines : 0));
    for (int k = 0; k < Length(parts); ++k) {
        const ZVRValue part = Element(parts, k);
        double line = -1;
        if (!NumberOf(Element(part, 0), &line) || line < 0 || line >= lines) continue;
        byLine[size_t(line)].push_back({TextOf(Element(part, 1)), WholePosition(Number(Element(part, 2))),
                                        WholePosition(Number(Element(part, 3))), Number(Element(part, 4), -1)});
    }
    return byLine;
}

// The controller learns the hovered target; a left press in this step opens it.
void HoverLink(const std::string& target) {
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!controller) return;
    const ZVRValue id = Me(controller);
    SetInstanceVariable(id, "url_link"_held, Text(target));
    if (!Truthy(Call(g_Func_mouse_check_button_pressed, {Num(kLeftButton)}))) return;
    const ZVRValue url = InstanceVariable(id, "url_link"_held);
    // Only web addresses reach the browser: the detector yields nothing else.
    if (tovarin::text::OpensInBrowser(TextOf(url))) Call(g_Func_url_open_ext, {url, Text("_blank")});
}

}  // namespace

// Arguments: x, y, `line`, `line_links`, what turns drawing coordinates into
// room coordinates (x, y), link colour, strike flag, live flag.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_text_links) {
    (void)other;
    const double x = Number(Argument(argc, args, 0)), y = Number(Argument(argc, args, 1));
    const ZVRValue& lines = Argument(argc, args, 2);
    const double offsetX = Number(Argument(argc, args, 4)), offsetY = Number(Argument(argc, args, 5));
    const ZVRValue& linkColour = Argument(argc, args, 6);
    const bool strike = Truthy(Argument(argc, args, 7)), live = Truthy(Argument(argc, args, 8));

    const ZVRValue entryColour = Call(g_Func_draw_get_colour, {}, self);
    const double h = Number(Global("event_height_max"_held));
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    double hovered = -1;
    std::vector<Underline> underlines;
    const int count = Length(lines);
    const std::vector<std::vector<LinkPart>> parts = PartsByLine(Argument(argc, args, 3), count);
    for (int i = 0; i < count; ++i) {
        const std::string text = TextOf(Element(Element(lines, i), 0));
        const double top = y + i * h;
        std::string drawn;  // the line's characters drawn so far
        int drawnLength = 0;
        for (const LinkPart& part : parts[size_t(i)]) {
            if (part.first > drawnLength) {
                const std::string plain(CopyCharacters(text, drawnLength + 1, part.first - drawnLength - 1));
                Call(g_Func_draw_set_colour, {entryColour}, self);
                DrawPiece(self, x + Width(self, drawn), top, plain, strike);
                drawn += plain;
                drawnLength += CharacterCount(plain);
            }
            const std::string link(CopyCharacters(text, drawnLength + 1, part.end - drawnLength - 1));
            const double left = x + Width(self, drawn);
            Call(g_Func_draw_set_colour, {part.target.empty() ? Num(kLabelColour) : linkColour}, self);
            DrawPiece(self, left, top, link, strike);
            if (live) {
                const double width = Width(self, link), under = top + h * kUnderlineDepth;
                underlines.push_back({part.link, left, under, left + width});
                const double roomLeft = left + offsetX, roomTop = y + offsetY + i * h;
                if (ZVNumbersGreaterEqual(mx, roomLeft) && ZVNumbersLessEqual(mx, roomLeft + width) &&
                    ZVNumbersGreaterEqual(my, roomTop) && ZVNumbersLessEqual(my, roomTop + h)) {
                    hovered = part.link;
                    if (!LinksBlocked()) HoverLink(part.target);
                }
            }
            drawn += link;
            drawnLength += CharacterCount(link);
        }
        Call(g_Func_draw_set_colour, {entryColour}, self);
        DrawPiece(self, x + Width(self, drawn), top, std::string(CopyCharacters(text, drawnLength + 1, kWholeRest)),
                  strike);
    }
    if (live) {
        Call(g_Func_draw_set_colour, {linkColour}, self);
        for (const Underline& u : underlines)
            if (ZVNumbersEqual(u.link, hovered))
                Call(g_Func_draw_line, {Num(u.x1), Num(u.y), Num(u.x2), Num(u.y)}, self);
    }
    Call(g_Func_draw_set_colour, {entryColour}, self);
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_text_links)

// The text at (x, y) with a line through the middle of its first line of
// characters: half the height of "M" below y, as wide as the text.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_text_strikethrough) {
    (void)other;
    const ZVRValue x = Argument(argc, args, 0), y = Argument(argc, args, 1), text = Argument(argc, args, 2);
    Call(g_Func_draw_text, {x, y, text}, self);
    const double middle = Number(y) + Number(Call(g_Func_string_height, {Text("M")}, self)) / 2;
    const double end = Number(x) + Number(Call(g_Func_string_width, {text}, self));
    Call(g_Func_draw_line, {x, Num(middle), Num(end), Num(middle)}, self);
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_text_strikethrough)
