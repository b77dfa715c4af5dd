/*
 * Shows one texture at a time with its properties, a scaled preview and a magnifier under the
 * mouse. Render only records draw commands; the static callbacks placed among them run later, when
 * the draw list is executed, and switch filtering and blending around the preview. They hand the
 * previous states to each other through savedSampler and savedBlend in the view, so their order in
 * the list matters. Automatic texture loading is switched off while Render runs.
 */
#include "runtime/debug/overlay/TextureView.h"

#include <algorithm>
#include <cmath>

#include "runtime/debug/GraphicsPerf.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/graphics/TextureLoadManager.h"
#include "runtime/graphics/VertexBatch.h"

namespace {

const ImVec2 kWindowSize{500.0f, 400.0f};
constexpr float kMagnified = 128.0f;  // preview pixels across the pop-up at zoom 0
constexpr int kPopupBase = 64;
constexpr int kPopupMax = 256;
constexpr int kPopupChecker = 16;
constexpr uint32_t kFilterNearest = 0;
// Blend factors.
constexpr uint32_t kBlendZero = 1;
constexpr uint32_t kBlendOne = 2;
constexpr uint32_t kBlendSrcAlpha = 5;

ImU32 Opaque(const float rgb[3]) {
    return IM_COL32(int(rgb[0] * 255.0f) & 0xff, int(rgb[1] * 255.0f) & 0xff, int(rgb[2] * 255.0f) & 0xff, 255);
}

KTTextureView* ViewOf(const ImDrawCmd* cmd) { return static_cast<KTTextureView*>(cmd->UserCallbackData); }

// Restores the automatic loading flags when the window is done.
class NoAutoload {
public:
    // The initialiser copies the global flag before the body clears it, and the manager's flag is
    // likewise read before it is set to 0.
    NoAutoload() : m_global(g_TextureAutoLoad) {
        if (g_pTexLoadMan) m_manager = g_pTexLoadMan->m_AutomaticLoading;
        g_TextureAutoLoad = false;
        if (g_pTexLoadMan) g_pTexLoadMan->m_AutomaticLoading = 0;
    }
    ~NoAutoload() {
        g_TextureAutoLoad = m_global;
        if (g_pTexLoadMan) g_pTexLoadMan->m_AutomaticLoading = m_manager;
    }
    NoAutoload(const NoAutoload&) = delete;
    NoAutoload& operator=(const NoAutoload&) = delete;

private:
    bool m_global;
    // Stays at 1 if there was no manager at construction, so one that appears in the meantime is
    // left with loading on.
    uint8_t m_manager = 1;
};

// Adds the callbacks in the order given. They receive the view as a pointer, so it must outlive
// the execution of the draw list and not just this call.
void AddCallbacks(ImDrawList* list, KTTextureView* view, std::initializer_list<ImDrawCallback> callbacks) {
    for (ImDrawCallback callback : callbacks) list->AddCallback(callback, view);
}

}  // namespace

// Gives the largest power of two below the available width, not equal to it: 500 and 512 both give
// 256, while 513 gives 512. A width of 1 or less gives 0, meaning no preview.
int TextureView_PreviewWidth(int available) {
    if (available <= 1) return 0;
    int next = 1;
    while (next < available) next <<= 1;
    return next / 2;
}

// Works out which part of the preview the pop-up shows, and how large. Zoom 1 shows a region of 64
// preview pixels in a pop-up of 128, and zoom 3 a region of 16 in one of 256, the maximum. Width
// and height must be above zero because they are divisors; Render checks this first.
TextureMagnifier TextureView_Magnifier(int zoom, ImVec2 mouse, float width, float height) {
    const float z = std::pow(2.0f, float(zoom));
    TextureMagnifier m{};
    m.region = kMagnified / z;
    // Centres the region on the mouse but keeps it inside the preview: with a region of 64 in a
    // width of 256, a mouse at 100 gives 68 and one at 10 gives 0. The inner max keeps the upper
    // bound from dropping below the lower one, which std::clamp does not allow.
    m.corner.x = std::clamp(mouse.x - m.region / 2, 0.0f, std::max(width - m.region, 0.0f));
    m.corner.y = std::clamp(mouse.y - m.region / 2, 0.0f, std::max(height - m.region, 0.0f));
    m.uv0 = ImVec2(m.corner.x / width, m.corner.y / height);
    m.uv1 = ImVec2((m.corner.x + m.region) / width, (m.corner.y + m.region) / height);
    m.size = int(std::min(float(kPopupBase) * z, float(kPopupMax)));
    return m;
}

KTTextureView::KTTextureView() : KTDebugWindowBase("Texture", kPerfTextureWindow) {}

void KTTextureView::setNoTexFilter(const ImDrawList*, const ImDrawCmd* cmd) {
    KTTextureView* view = ViewOf(cmd);
    // Flushing first lets what is already batched be drawn with the old filter. The other
    // callbacks that change state do the same.
    Graphics::Flush();
    view->savedSampler[0] = g_States.GetSamplerState(0, eSS_MagFilter);
    view->savedSampler[1] = g_States.GetSamplerState(0, eSS_MinFilter);
    g_States.SetSamplerState(0, eSS_MagFilter, kFilterNearest);
    g_States.SetSamplerState(0, eSS_MinFilter, kFilterNearest);
}

void KTTextureView::restoreTexFilter(const ImDrawList*, const ImDrawCmd* cmd) {
    KTTextureView* view = ViewOf(cmd);
    Graphics::Flush();
    g_States.SetSamplerState(0, eSS_MagFilter, view->savedSampler[0]);
    g_States.SetSamplerState(0, eSS_MinFilter, view->savedSampler[1]);
}

// Only reads the states, so it needs no flush. The order of the four slots must match
// restoreDrawAlphaBlend.
void KTTextureView::storeDrawAlphaBlend(const ImDrawList*, const ImDrawCmd* cmd) {
    KTTextureView* view = ViewOf(cmd);
    view->savedBlend[0] = g_States.GetRenderState(eRS_SrcBlend);
    view->savedBlend[1] = g_States.GetRenderState(eRS_SrcBlendAlpha);
    view->savedBlend[2] = g_States.GetRenderState(eRS_DestBlend);
    view->savedBlend[3] = g_States.GetRenderState(eRS_DestBlendAlpha);
}

void KTTextureView::setDrawAlphaBlend(const ImDrawList*, const ImDrawCmd*) {
    // What was drawn before is multiplied by the texture's alpha.
    Graphics::Flush();
    g_States.SetRenderState(eRS_SrcBlend, kBlendZero);
    g_States.SetRenderState(eRS_SrcBlendAlpha, kBlendZero);
    // Over the white rectangle drawn beforehand this shows alpha as grey: 1 stays white, 0.5
    // becomes mid grey and 0 black. The factor of one in the next line keeps the target's own
    // alpha.
    g_States.SetRenderState(eRS_DestBlend, kBlendSrcAlpha);
    g_States.SetRenderState(eRS_DestBlendAlpha, kBlendOne);
}

void KTTextureView::restoreDrawAlphaBlend(const ImDrawList*, const ImDrawCmd* cmd) {
    KTTextureView* view = ViewOf(cmd);
    Graphics::Flush();
    g_States.SetRenderState(eRS_SrcBlend, view->savedBlend[0]);
    g_States.SetRenderState(eRS_SrcBlendAlpha, view->savedBlend[1]);
    g_States.SetRenderState(eRS_DestBlend, view->savedBlend[2]);
    g_States.SetRenderState(eRS_DestBlendAlpha, view->savedBlend[3]);
}

// Lays light and dark cells in turn, starting with a light one at the top left. The cell size must
// be above zero or the loops would not end.
void KTTextureView::DrawChecker(ImDrawList* list, ImVec2 at, float w, float h, float cell) const {
    const ImU32 l = Opaque(light), d = Opaque(dark);
    for (int j = 0; float(j) * cell < h; ++j) {
        for (int i = 0; float(i) * cell < w; ++i) {
            const ImVec2 a(at.x + float(i) * cell, at.y + float(j) * cell);
            list->AddRectFilled(a, ImVec2(a.x + cell, a.y + cell), (i + j) % 2 == 0 ? l : d);
        }
    }
}

void KTTextureView::Render() {
    // Declared first so that it covers the whole function, including the texture lookup, and
    // restores the flags on return.
    NoAutoload noAutoload;
    ImGui::SetNextWindowSize(kWindowSize, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Textures", &open)) {
        ImGui::Columns(2);
        // Fetched before the slider runs, so a newly chosen index shows its texture from the next
        // frame on.
        RTexture* texture = GR_Texture_Get(textureIndex);
        ImGui::TextUnformatted("Texture Index");
        ImGui::NextColumn();
        // The inner max keeps the range at 0 to 0 when there are no textures.
        ImGui::SliderInt("##1", &textureIndex, 0, std::max(GR_Texture_Count() - 1, 0), "%d");
        ImGui::NextColumn();
        shownNull = texture == nullptr;
        if (!texture) {
            ImGui::TextUnformatted("texture is NULL");
            // Both branches return to a single column before the window ends.
            ImGui::Columns(1);
        } else {
            const int group = texture->groupIndex;
            const char* groupName = "<unknown>";
            // The range test has to come first, since the later conditions index the array. A
            // group that fails a condition keeps the "<unknown>" name.
            if (group >= 0 && size_t(group) < g_TextureGroupInfo.size() && g_TextureGroupInfo[size_t(group)].inUse &&
                g_TextureGroupInfo[size_t(group)].pName)
                groupName = g_TextureGroupInfo[size_t(group)].pName;
            const auto row = [](const char* label) {
                ImGui::TextUnformatted(label);
                ImGui::NextColumn();
            };
            row("width");
            ImGui::Text("%d", int(texture->width));
            ImGui::NextColumn();
            row("height");
            ImGui::Text("%d", int(texture->height));
            ImGui::NextColumn();
            row("group");
            ImGui::Text("%s", groupName);
            ImGui::NextColumn();
            row("index in group");
            ImGui::Text("%d", texture->fileIndex);
            ImGui::NextColumn();
            row("num mips");
            ImGui::Text("%d", texture->mipCount);
            ImGui::NextColumn();
            ImGui::Columns(1);

            ImGui::Checkbox("Grid Enable", &gridEnable);
            ImGui::SameLine();
            ImGui::ColorEdit3("dark", dark, ImGuiColorEditFlags_NoInputs);
            ImGui::SameLine();
            ImGui::ColorEdit3("light", light, ImGuiColorEditFlags_NoInputs);
            ImGui::SameLine();
            ImGui::Checkbox("Draw Alpha Enable", &drawAlphaEnable);
            ImGui::SameLine();
            ImGui::Checkbox("Tooltip Zoom Enable", &tooltipZoomEnable);
            ImGui::TextUnformatted("zoom");
            ImGui::SameLine();
            ImGui::SliderInt("##2", &zoom, kZoomMin, kZoomMax, "%d");

            const int w = TextureView_PreviewWidth(int(ImGui::GetContentRegionAvail().x));
            // Keeps the aspect ratio in whole pixels: a texture of 1024 by 512 shown 256 wide gets
            // a height of 128. A width of zero gives 0 instead of a division by zero.
            const int h = texture->width > 0 ? int(texture->height) * w / int(texture->width) : 0;
            previewWidth = w;
            previewHeight = h;
            ImDrawList* list = ImGui::GetWindowDrawList();
            const ImVec2 p = ImGui::GetCursorScreenPos();
            const ImVec2 q(p.x + float(w), p.y + float(h));
            // The blend states are stored even when alpha drawing is off, because the restore
            // callback below is added in either case and would otherwise write back stale values.
            AddCallbacks(list, this, {setNoTexFilter, storeDrawAlphaBlend});
            if (gridEnable && h > 0 && w > 0) DrawChecker(list, p, float(w), float(h), float(kCheckerCell));
            if (drawAlphaEnable) {
                // Covers the checkerboard and gives the alpha blend a white base to multiply.
                list->AddRectFilled(p, q, IM_COL32_WHITE);
                AddCallbacks(list, this, {setDrawAlphaBlend});
            }
            list->AddImage(texture->pTexture, p, q, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE);
            AddCallbacks(list, this, {restoreDrawAlphaBlend, restoreTexFilter});
            // Drawing through the list does not move the layout cursor, so this reserves the
            // preview's space in the window.
            ImGui::Dummy(ImVec2(float(w), float(h)));

            const ImVec2 mouse = ImGui::GetIO().MousePos;
            if (tooltipZoomEnable && w > 0 && h > 0 && mouse.x >= p.x && mouse.y >= p.y && mouse.x <= q.x &&
                mouse.y <= q.y) {
                const TextureMagnifier m =
                    TextureView_Magnifier(zoom, ImVec2(mouse.x - p.x, mouse.y - p.y), float(w), float(h));
                // The tooltip is a window with its own draw list, so it needs its own full set of
                // callbacks. Each set restores what it saved, so both can share the view's saved
                // values.
                ImGui::BeginTooltip();
                ImDrawList* tip = ImGui::GetWindowDrawList();
                const ImVec2 at = ImGui::GetCursorScreenPos();
                const float s = float(m.size);
                AddCallbacks(tip, this, {setNoTexFilter, storeDrawAlphaBlend});
                if (gridEnable) DrawChecker(tip, at, s, s, float(kPopupChecker));
                if (drawAlphaEnable) {
                    tip->AddRectFilled(at, ImVec2(at.x + s, at.y + s), IM_COL32_WHITE);
                    AddCallbacks(tip, this, {setDrawAlphaBlend});
                }
                // Lands exactly on the checkerboard, since the list calls above left the cursor at
                // that position. It also gives the tooltip its size, so no Dummy is needed here.
                ImGui::Image(texture->pTexture, ImVec2(s, s), m.uv0, m.uv1);
                AddCallbacks(tip, this, {restoreDrawAlphaBlend, restoreTexFilter});
                ImGui::EndTooltip();
            }
        }
    }
    // Runs outside the Begin block because a collapsed window makes Begin answer false, and that
    // is a state that has to be recorded. End must likewise follow whatever Begin answered.
    UpdateWindowState();
    ImGui::End();
}
