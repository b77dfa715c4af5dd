// Where a course editor tab's head stands: beside the tab bar when it keeps
// clear of it, else under it (see EditorHead.h).
#include "app/dialog/EditorHead.h"

#include <algorithm>
#include <sstream>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"

using namespace tovarin::rt;

namespace tovarin::dialog {

namespace {

constexpr double kMargin = 5;    // from the window's left edge to the head
constexpr double kBarGap = 10;   // the least gap between the head and the bar
constexpr double kUnderGap = 5;  // from the bar's bottom to a head under it
constexpr int kTabGenerate = 1, kTabImport = 2, kTabShare = 3;

double TextWidth(CInstance* self, const std::string& text) {
    return Number(Call(g_Func_string_width, {Text(text)}, self));
}
double TextHeight(CInstance* self, const std::string& text, double wrap) {
    return Number(Call(g_Func_string_height_ext, {Text(text), Num(-1), Num(wrap)}, self));
}

// The widest of the text's own lines.
double WidestLine(CInstance* self, const std::string& text) {
    std::istringstream lines(text);
    double widest = 0;
    for (std::string line; std::getline(lines, line);) widest = std::max(widest, TextWidth(self, line));
    return widest;
}

EditorHead UnderBar(CInstance* bar, double y, double mid) {
    EditorHead head;
    head.y = NumberField(bar, "y"_held) + NumberField(bar, "h"_held) + kUnderGap;
    head.drop = head.y - (y + mid + kMargin);
    return head;
}

}  // namespace

std::string EditorHeadText(CInstance* self, int tab, const std::string& word) {
    const std::string lower = TextOf(Call(g_Func_string_lower, {Text(word)}, self));
    if (tab == kTabGenerate)
        return "To add incrementing text right click in a text box and add it using the context menu";
    if (tab == kTabImport) return "Import " + lower + "s generously published by other users:";
    if (tab == kTabShare)
        return "You can share this " + lower +
               " with your students. Sharing can not be undone.\nTo remove it you must go to their account and "
               "delete the course\nso don't share it before it is a finished product.";
    return "";
}

EditorHead TextHead(CInstance* self, CInstance* bar, double x, double y, double w, double mid,
                    const std::string& text) {
    const double beside = (bar ? NumberField(bar, "x"_held) : x + w) - (x + kMargin) - kBarGap;
    if (!bar || WidestLine(self, text) <= beside) return {y + mid + kMargin, std::max(beside, 1.0), 0};
    EditorHead head = UnderBar(bar, y, mid);
    head.wrap = w - 2 * kMargin;
    // Lines the narrower width adds push everything under the text down too.
    head.drop += TextHeight(self, text, head.wrap) - TextHeight(self, text, -1);
    return head;
}

EditorHead RowHead(CInstance* bar, double x, double y, double mid, double width) {
    if (!bar || x + kMargin + width + kBarGap <= NumberField(bar, "x"_held)) return {y + mid + kMargin, width, 0};
    EditorHead head = UnderBar(bar, y, mid);
    head.wrap = width;
    return head;
}

}  // namespace tovarin::dialog
