/*
 * Turns the JSON typed into an editor into a tree of flex panels and paints it as nested boxes.
 * Render drives the rest: an edit, or the initial dirty flag, triggers a conversion, then the tree
 * is laid out, measured, scaled to the column and drawn. Text that does not parse never reaches
 * the root, so the boxes of the last applied text stay on screen beside the error. Both tree walks
 * read geometry through Rect and Children, which answer zero where a hook is absent.
 */
#include "runtime/debug/overlay/FlexPanelView.h"

#include <json-c/json.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "runtime/debug/GraphicsPerf.h"

const ImU32 g_colours[KTFlexPanelView::kPaletteSize] = {
    IM_COL32(128, 128, 128, 255), IM_COL32(128, 0, 0, 255),   IM_COL32(0, 128, 0, 255),   IM_COL32(0, 0, 128, 255),
    IM_COL32(128, 128, 0, 255),   IM_COL32(0, 128, 128, 255), IM_COL32(128, 0, 128, 255), IM_COL32(192, 192, 192, 255),
    IM_COL32(192, 0, 0, 255),     IM_COL32(0, 192, 0, 255),   IM_COL32(0, 0, 192, 255),   IM_COL32(192, 192, 0, 255),
    IM_COL32(0, 192, 192, 255),   IM_COL32(192, 0, 192, 255)};

namespace {

FlexPanelViewHooks g_hooks;
const ImVec2 kWindowSize{500.0f, 400.0f};

// The text the view starts with: a phone-like column with a tab bar.
constexpr const char kDefaultSource[] =
    "{\r\n"
    "  \"width\": 250,\r\n"
    "  \"height\": 475,\r\n"
    "  \"padding\": 10,\r\n"
    "  \"nodes\": [\r\n"
    "    {\r\n"
    "      \"flex\": 1,\r\n"
    "      \"rowGap\": 10,\r\n"
    "      \"nodes\": [\r\n"
    "        { \"height\": 60 },\r\n"
    "        { \"flex\": 1, \"marginInline\": 10 },\r\n"
    "        { \"flex\": 2, \"marginInline\": 10 },\r\n"
    "        {\r\n"
    "          \"position\": \"absolute\",\r\n"
    "          \"width\": \"100%\",\r\n"
    "          \"bottom\": 0,\r\n"
    "          \"height\": 64,\r\n"
    "          \"flexDirection\": \"row\",\r\n"
    "          \"alignItems\": \"center\",\r\n"
    "          \"justifyContent\": \"space-around\",\r\n"
    "          \"nodes\": [\r\n"
    "            { \"width\": 40, \"height\": 40 },\r\n"
    "            { \"width\": 40, \"height\": 40 },\r\n"
    "            { \"width\": 40, \"height\": 40 },\r\n"
    "            { \"width\": 40, \"height\": 40 }\r\n"
    "          ]\r\n"
    "        }\r\n"
    "      ]\r\n"
    "    }\r\n"
    "  ]\r\n"
    "}\r\n";

constexpr int kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3;

// Clears the result first, so without the rect hook a node is an empty box, not leftover stack
// values.
void Rect(void* node, float out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (g_hooks.rect) g_hooks.rect(node, out);
}

// Zero without a hook ends both recursions at the root, so the child hook is needed only once
// childCount is installed.
int Children(void* node) { return g_hooks.childCount ? g_hooks.childCount(node) : 0; }

}  // namespace

void FlexPanelView_SetHooks(const FlexPanelViewHooks& hooks) { g_hooks = hooks; }

KTFlexPanelView::KTFlexPanelView() : KTDebugWindowBase("FlexPanel", kPerfFlexPanelWindow) {
    // The buffer keeps its full length for ImGui to edit in place; the zero fill terminates the
    // text wherever it ends.
    source.assign(kSourceBytes, '\0');
    std::memcpy(source.data(), kDefaultSource, sizeof kDefaultSource);
}

bool KTFlexPanelView::ConvertJSONToFLEXPANEL() {
    if (!root && g_hooks.createNode) root = g_hooks.createNode();
    const char* text = source.c_str();
    enum json_tokener_error code = json_tokener_success;
    // Only a syntax check: the parsed tree is released below and the hook receives the raw text.
    json_object* tree = json_tokener_parse_verbose(text, &code);
    error.clear();
    hasError = false;
    if (!tree) {
        if (code != json_tokener_success) {
            error = json_tokener_error_desc(code);
            hasError = true;
        }
        return hasError;  // the literal null: nothing to build
    }
    json_object_put(tree);
    if (root && g_hooks.apply) {
        const char* reason = nullptr;
        if (!g_hooks.apply(root, text, &reason)) {
            // A rejection without a reason still counts as an error; the status line is then
            // blank.
            error = reason ? reason : "";
            hasError = true;
        }
    }
    return hasError;
}

// Rectangles are relative to the parent, so offset sums the ancestors' corners. The root's size is
// left out but its position counts: root at 5, child at left 10 and width 230.5 give 245.5, stored
// as 245.
void KTFlexPanelView::GetFlexPanelChildMaxContentXY(void* node, ImVec2 offset, float* maxX, float* maxY, bool isRoot) {
    float r[4];
    Rect(node, r);
    if (!isRoot) {
        const float right = offset.x + r[kLeft] + r[kWidth];
        const float bottom = offset.y + r[kTop] + r[kHeight];
        if (right > *maxX) *maxX = std::trunc(right);
        if (bottom > *maxY) *maxY = std::trunc(bottom);
    }
    const ImVec2 inner(offset.x + r[kLeft], offset.y + r[kTop]);
    const int n = Children(node);
    for (int i = 0; i < n; ++i) GetFlexPanelChildMaxContentXY(g_hooks.child(node, i), inner, maxX, maxY, false);
}

// Parents are painted before children, so nested boxes land on top. The counter rises in that
// order and wraps at the palette size: box 14 is grey again, like box 0.
void KTFlexPanelView::DrawFlexPanel(void* node, ImVec2 origin, ImDrawList* list, float scale, int* counter) {
    float r[4];
    Rect(node, r);
    const ImVec2 a(origin.x + r[kLeft] * scale, origin.y + r[kTop] * scale);
    const ImVec2 b(a.x + r[kWidth] * scale, a.y + r[kHeight] * scale);
    list->AddRectFilled(a, b, g_colours[*counter % kPaletteSize]);
    list->AddRect(a, b, IM_COL32(0, 0, 0, 255), 0.0f, 0, 1.0f);
    ++*counter;
    const int n = Children(node);
    for (int i = 0; i < n; ++i) DrawFlexPanel(g_hooks.child(node, i), a, list, scale, counter);
}

// The two factors multiply: 800 by 600 in a space of 400 by 300 gives 0.5 times 0.5, so 0.25. An
// extent of -1, from a root without children, gives 1.
float KTFlexPanelView::FitScale(ImVec2 avail, float maxX, float maxY) {
    float scale = maxX > avail.x && maxX > 0.0f ? avail.x / maxX : 1.0f;
    if (avail.y < maxY && maxY > 0.0f) scale *= avail.y / maxY;
    return scale;
}

void KTFlexPanelView::Render() {
    ImGui::SetNextWindowSize(kWindowSize, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("FlexPanel", &open)) {
        ImGui::Columns(2);
        ImGui::BeginGroup();
        bool changed = false;
        // A dirty frame leaves the editor out and converts the stored text; the editor appears on
        // the next frame.
        if (!dirty) {
            const ImVec2 size(-FLT_MIN, ImGui::GetContentRegionAvail().y - ImGui::GetTextLineHeightWithSpacing());
            changed = ImGui::InputTextMultiline("##flexpanelsource", source.data(), source.size(), size,
                                                ImGuiInputTextFlags_AllowTabInput);
        }
        if (dirty || changed) {
            ConvertJSONToFLEXPANEL();
            dirty = false;
        }
        ImGui::TextUnformatted(hasError ? error.c_str() : "ok");
        ImGui::EndGroup();
        ImGui::NextColumn();
        if (root && g_hooks.layout) {
            const ImVec2 avail = ImGui::GetContentRegionAvail();
            // Must precede the measuring, because the rect hook reports the last layout.
            g_hooks.layout(root, kLayoutWidth, kLayoutHeight);
            float maxX = -1.0f, maxY = -1.0f;
            GetFlexPanelChildMaxContentXY(root, ImVec2(0, 0), &maxX, &maxY, true);
            const float scale = FitScale(avail, maxX, maxY);
            int counter = 0;
            drawnAt = ImGui::GetCursorScreenPos();
            drawnScale = scale;
            DrawFlexPanel(root, drawnAt, ImGui::GetWindowDrawList(), scale, &counter);
        }
        ImGui::Columns(1);
    }
    // Also reached when the window is collapsed: ImGui wants an End for every Begin, whatever it
    // returned.
    UpdateWindowState();
    ImGui::End();
}
