// The flex panel view: JSON text built into the panels' nodes through the
// functions the built-ins hand it, drawn as boxes where the layout puts
// them, scaled down to fit; parse and build errors shown as their text.
#include "runtime/debug/overlay/FlexPanelView.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <string>

#include "runtime/builtins/drawing/DebugViewFunctions.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/flex/layout/FlexApi.h"

namespace {

// The three children fill the row's width exactly, so nothing has to shrink or grow and they start
// at 0, 100 and 200.
constexpr const char* kRow =
    R"({"width": 300, "height": 50, "flexDirection": "row", "nodes": [)"
    R"({"width": 100, "height": 50}, {"width": 100, "height": 50}, {"width": 100, "height": 50}]})";

// Each test gets its own view, so source text, error and root start fresh. The sub-function option
// is global, which is why it is saved and put back.
class FlexPanelView : public ::testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        DebugOverlay_Link();
        // Member names come from the registry, as in current data files.
        m_savedSubFunctions = g_subFunctionsOption;
        g_subFunctionsOption = true;
    }
    void TearDown() override { g_subFunctionsOption = m_savedSubFunctions; }
    // Clearing the whole buffer first leaves no tail of a longer earlier text and ends the new one
    // with a zero. The text must be shorter than the buffer, as its length is not checked here.
    void SetText(const char* text) {
        std::memset(view.source.data(), 0, view.source.size());
        std::memcpy(view.source.data(), text, std::strlen(text));
    }
    YGNode* Root() { return static_cast<YGNode*>(view.root); }
    KTFlexPanelView view;
    bool m_savedSubFunctions = false;
};

TEST_F(FlexPanelView, TheDefaultTextBuildsWithoutError) {
    // The conversion returns true when it fails, so EXPECT_FALSE is the success case throughout
    // these tests.
    EXPECT_FALSE(view.ConvertJSONToFLEXPANEL()) << view.error;
    ASSERT_NE(view.root, nullptr);
    EXPECT_EQ(YGNodeGetChildCount(Root()), 1u);
    EXPECT_EQ(YGNodeGetChildCount(YGNodeGetChild(Root(), 0)), 4u);
}

TEST_F(FlexPanelView, ARowOfThreeIsDrawnWhereTheLayoutPutsIt) {
    SetText(kRow);
    ASSERT_FALSE(view.ConvertJSONToFLEXPANEL()) << view.error;
    // Converting only builds the nodes. Measuring and drawing read calculated positions, so the
    // layout has to run before both.
    YGNodeCalculateLayout(Root(), KTFlexPanelView::kLayoutWidth, KTFlexPanelView::kLayoutHeight, YGDirection::LTR);
    float maxX = -1, maxY = -1;
    // The furthest edges are those of the row and its last child: 200 + 100 across and 50 down.
    KTFlexPanelView::GetFlexPanelChildMaxContentXY(view.root, ImVec2(0, 0), &maxX, &maxY, true);
    EXPECT_EQ(maxX, 300.0f);
    EXPECT_EQ(maxY, 50.0f);

    // The test draws in a context of its own and afterwards puts back whichever was current, so
    // other ImGui users in the process are not disturbed.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGui::GetIO().DisplaySize = ImVec2(800, 600);
    // Without a file name ImGui neither loads nor saves window settings on disk.
    ImGui::GetIO().IniFilename = nullptr;
    unsigned char* pixels;
    int w, h;
    // Asking for the pixels builds the font atlas, which must exist before NewFrame when no
    // renderer backend does it. The pixels themselves are not used.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetForegroundDrawList();
    int counter = 0;
    for (const float scale : {1.0f, 0.5f}) {
        // Empties the vertex buffer, so that the second pass does not also find the boxes of the
        // first scale. This drops the clip rectangles too, hence the push that follows.
        list->_ResetForNewFrame();
        list->PushClipRectFullScreen();
        counter = 0;
        KTFlexPanelView::DrawFlexPanel(view.root, ImVec2(10, 20), list, scale, &counter);
        // One for the row and one for each of its three children. The boxes take their colours in
        // the same order, so child 0 has g_colours[1].
        EXPECT_EQ(counter, 4);
        for (int child = 0; child < 3; ++child) {
            const ImU32 fill = g_colours[child + 1];
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
            for (const ImDrawVert& v : list->VtxBuffer) {
                // The fill colour tells the boxes apart in the shared vertex buffer; the extremes
                // of the matching vertices are the child's rectangle.
                if (v.col != fill) continue;
                x0 = std::min(x0, v.pos.x), x1 = std::max(x1, v.pos.x);
                y0 = std::min(y0, v.pos.y), y1 = std::max(y1, v.pos.y);
            }
            const YGNode* node = YGNodeGetChild(Root(), size_t(child));
            const float r[2] = {YGNodeLayoutGetLeft(node), YGNodeLayoutGetTop(node)};
            EXPECT_EQ(r[0], 100.0f * float(child)) << "side by side";
            // Only the layout is scaled, not the origin: at 0.5 the last child runs from 10 + 100
            // = 110 to 10 + 150 = 160 across and from 20 to 45 down.
            EXPECT_FLOAT_EQ(x0, 10 + r[0] * scale) << child << " at " << scale;
            EXPECT_FLOAT_EQ(x1, 10 + (r[0] + 100) * scale) << child;
            EXPECT_FLOAT_EQ(y0, 20 + r[1] * scale) << child;
            EXPECT_FLOAT_EQ(y1, 20 + (r[1] + 50) * scale) << child;
        }
    }
    ImGui::EndFrame();
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
}

TEST(FlexPanelViewScale, WiderIsScaledToTheColumnAndTallerByBothRatios) {
    EXPECT_EQ(KTFlexPanelView::FitScale(ImVec2(400, 400), 300, 50), 1.0f) << "never scaled up";
    EXPECT_EQ(KTFlexPanelView::FitScale(ImVec2(150, 400), 300, 50), 0.5f);
    // The two ratios are multiplied: 150 / 300 times 25 / 50 gives 0.25.
    EXPECT_EQ(KTFlexPanelView::FitScale(ImVec2(150, 25), 300, 50), 0.25f);
}

TEST_F(FlexPanelView, ErrorsShowTheirTextAndATopLevelArrayChangesNothing) {
    SetText(kRow);
    ASSERT_FALSE(view.ConvertJSONToFLEXPANEL());
    void* const root = view.root;

    // This is valid JSON and fails only while the nodes are built, so the message names the key.
    // The next text already fails in the parser, and its wording is left open.
    SetText(R"({"width": 10, "sizzle": 3})");
    EXPECT_TRUE(view.ConvertJSONToFLEXPANEL());
    EXPECT_EQ(view.error, "unknown flexpanel style key sizzle");

    SetText(R"({"width": 10, )");
    EXPECT_TRUE(view.ConvertJSONToFLEXPANEL());
    EXPECT_FALSE(view.error.empty());
    EXPECT_EQ(view.error.find("unknown"), std::string::npos) << view.error;

    // An array parses but describes no panel: no error is reported, the message of the failed text
    // before is cleared, and the children are still the three from kRow.
    SetText("[1, 2, 3]");
    EXPECT_FALSE(view.ConvertJSONToFLEXPANEL()) << view.error;
    EXPECT_TRUE(view.error.empty());
    EXPECT_EQ(view.root, root) << "the root is reused";
    EXPECT_EQ(YGNodeGetChildCount(Root()), 3u);
}

}  // namespace
