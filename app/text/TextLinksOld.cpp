// The earlier link-aware drawing (`sc_draw_text_links_old`), kept in the
// script table though nothing calls it: it finds the web addresses of the
// raw text itself (an address ends only at a space or a line feed, and has
// no label), places them on the lines laid out from that text as typed by
// character offsets, and draws, underlines and opens them in one pass. With
// six or more arguments the address under the mouse is underlined (on every
// line it covers) and a left press opens it at once; with exactly seven the
// addresses are tinted from the entry colour and the seventh argument is
// the strike flag.
#include <string>
#include <vector>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/text/TextChars.h"
#include "app/text/WordWrap.h"

using namespace tovarin::rt;
using tovarin::text::CharacterCount;
using tovarin::text::CopyCharacters;

namespace {

constexpr double kAddressBlue = 16711680;  // pure blue
constexpr double kTintShare = 0.75;        // of the entry colour in the tinted blue
constexpr double kUnderlineDepth = 0.85;   // line heights below the line's top
constexpr int kMouseArguments = 6;
constexpr int kTintArguments = 7;
constexpr int kPlain = -1;

struct Segment {
    std::string text;
    bool address = false;
};

// The raw text cut at every address, in order.
std::vector<Segment> CutAtAddresses(std::string rest) {
    std::vector<Segment> segments;
    for (size_t w = tovarin::text::FindAddressStart(rest, 0); w != std::string::npos;
         w = tovarin::text::FindAddressStart(rest, 0)) {
        size_t v = rest.find_first_of(" \n", w);
        if (v == std::string::npos) v = rest.size();
        if (w > 0) segments.push_back({rest.substr(0, w), false});
        segments.push_back({rest.substr(w, v - w), true});
        rest.erase(0, v);  // the rest begins with the separator
    }
    if (!rest.empty()) segments.push_back({rest, false});
    return segments;
}

// An address: its first and last character (0-based offsets in the raw text).
struct Address {
    int first = 0, last = 0;
    std::string text;
};

std::vector<Address> AddressesOf(const std::vector<Segment>& segments) {
    std::vector<Address> addresses;
    int at = 0;
    for (const Segment& s : segments) {
        const int length = CharacterCount(s.text);
        if (s.address) addresses.push_back({at, at + length - 1, s.text});
        at += length;
    }
    return addresses;
}

// A line cut into segments: boundaries b0 < b1 < ... (0-based offsets in the
// line's text) and, per segment between two, an address index or kPlain.
struct LineLayout {
    std::vector<int> bounds;
    std::vector<int> kinds;
};

LineLayout LayOutLine(const std::vector<Address>& addresses, int start, int length) {
    LineLayout out;
    for (size_t j = 0; j < addresses.size(); ++j) {
        const int a = addresses[j].first, b = addresses[j].last;
        int from = 0, to = 0;
        if (a >= start && b <= start + length) {  // inside the line
            from = a - start, to = b - start + 1;
        } else if (a >= start && a < start + length) {  // starts in the line
            from = a - start, to = length;
        } else if (b >= start && b < start + length) {  // ends in the line
            from = 0, to = b - start + 1;
        } else if (a < start && b >= start + length) {  // covers the line
            from = 0, to = length;
        } else {
            continue;
        }
        if (!out.kinds.empty()) out.kinds.push_back(kPlain);
        out.kinds.push_back(int(j));
        out.bounds.push_back(from);
        out.bounds.push_back(to);
    }
    if (out.kinds.empty()) return {{0, length}, {kPlain}};
    if (out.bounds.front() != 0) {
        out.bounds.insert(out.bounds.begin(), 0);
        out.kinds.insert(out.kinds.begin(), kPlain);
    }
    if (out.bounds.back() != length) {
        out.bounds.push_back(length);
        out.kinds.push_back(kPlain);
    }
    return out;
}

struct DrawnLine {
    std::vector<std::string> texts;  // per segment
    std::vector<int> kinds;
};

// What an address opens: "https://" before "www.", and only the part
// before a "<" that some ">" follows.
std::string OpenedTarget(const std::string& address) {
    std::string target = tovarin::text::LinkTarget(address);
    const size_t open = target.find('<');
    if (open != std::string::npos && target.find('>', open) != std::string::npos) target.resize(open);
    return target;
}

}  // namespace

// Arguments: x, y, the raw text, its `line` laid out as typed, what turns
// drawing coordinates into room coordinates (x, y), and (with seven) the
// strike flag.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_text_links_old) {
    (void)other;
    const double x = Number(Argument(argc, args, 0)), y = Number(Argument(argc, args, 1));
    const ZVRValue& lineValues = Argument(argc, args, 3);
    const double offsetX = Number(Argument(argc, args, 4)), offsetY = Number(Argument(argc, args, 5));
    const bool mouse = argc >= kMouseArguments, tinted = argc == kTintArguments;
    const bool strike = tinted && Truthy(Argument(argc, args, 6));
    const double h = Number(Global("event_height_max"_held));

    const std::vector<Address> addresses = AddressesOf(CutAtAddresses(TextOf(Argument(argc, args, 2))));
    std::vector<DrawnLine> lines;
    for (int k = 0; k < Length(lineValues); ++k) {
        const ZVRValue entry = Element(lineValues, k);
        const std::string text = TextOf(Element(entry, 0));
        const LineLayout layout =
            LayOutLine(addresses, tovarin::text::WholePosition(Number(Element(entry, 1))), CharacterCount(text));
        DrawnLine line{{}, layout.kinds};
        for (size_t i = 0; i < layout.kinds.size(); ++i)
            line.texts.emplace_back(
                CopyCharacters(text, layout.bounds[i] + 1, layout.bounds[i + 1] - layout.bounds[i]));
        lines.push_back(std::move(line));
    }
    const auto width = [&](const std::string& text) { return Number(Call(g_Func_string_width, {Text(text)}, self)); };

    int hovered = kPlain;
    if (mouse) {
        const double mx = Number(BuiltinVariable("mouse_x"_held, self)),
                     my = Number(BuiltinVariable("mouse_y"_held, self));
        for (size_t k = 0; k < lines.size(); ++k) {
            double left = x;
            for (size_t i = 0; i < lines[k].kinds.size(); ++i) {
                const double w = width(lines[k].texts[i]);
                const double top = y + double(k) * h + offsetY;
                if (lines[k].kinds[i] != kPlain && ZVNumbersLessEqual(left + offsetX, mx) &&
                    ZVNumbersLessEqual(mx, left + w + offsetX) && ZVNumbersLessEqual(top, my) &&
                    ZVNumbersLessEqual(my, top + h)) {
                    hovered = lines[k].kinds[i];
                    const std::string target = OpenedTarget(addresses[size_t(hovered)].text);
                    // Only web addresses reach the browser.
                    if (Truthy(Call(g_Func_mouse_check_button_pressed, {Num(kLeftButton)})) &&
                        tovarin::text::OpensInBrowser(target))
                        Call(g_Func_url_open_ext, {Text(target), Text("_blank")});
                    break;
                }
                left += w;
            }
        }
    }

    const ZVRValue entryColour = Call(g_Func_draw_get_colour, {}, self);
    const ZVRValue addressColour =
        tinted ? Call(g_Func_merge_colour, {Num(kAddressBlue), entryColour, Num(kTintShare)}) : Num(kAddressBlue);
    for (size_t k = 0; k < lines.size(); ++k) {
        double left = x;
        const double top = y + double(k) * h;
        for (size_t i = 0; i < lines[k].kinds.size(); ++i) {
            const std::string& text = lines[k].texts[i];
            const double w = width(text);
            const bool address = lines[k].kinds[i] != kPlain;
            Call(g_Func_draw_set_colour, {address ? addressColour : entryColour}, self);
            if (mouse && address && lines[k].kinds[i] == hovered) {
                const double under = top + h * kUnderlineDepth;
                Call(g_Func_draw_line, {Num(left), Num(under), Num(left + w), Num(under)}, self);
            }
            if (strike)
                RunScript(ktl_Script_sc_draw_text_strikethrough, self, {Num(left), Num(top), Text(text)});
            else
                Call(g_Func_draw_text, {Num(left), Num(top), Text(text)}, self);
            left += w;
        }
    }
    Call(g_Func_draw_set_colour, {entryColour}, self);
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_text_links_old)
