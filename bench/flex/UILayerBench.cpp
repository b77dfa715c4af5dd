// One GUI UI layer of 200 panels laid out as a drawn frame lays it out: ten
// wrapping columns of 19 panels, each panel holding a sprite and a text leaf,
// measured from its leaves at every layout and its room elements placed. The
// UI layers are laid out every drawn frame; the aim is under 0.3 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/support/MainThread.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/flex/UILayers.h"
#include "runtime/layers/Layer.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/GraphicsText.h"
#include "runtime/world/Room.h"
#include "tests/support/UILayerFile.h"

namespace {

constexpr int32_t kColumns = 10;
constexpr int32_t kCellsPerColumn = 19;

class UILayerBench {
public:
    UILayerBench() {
        SetMainThread();
        room_ = new CRoom();
        Run_Room = room_;
        auto* s = new CSprite();
        s->m_width = 24;
        s->m_height = 24;
        const int sprite = Sprite_Add(s, "spr_bench_icon");
        gamedata::UIContainerProps row;
        row.flexDirection = 2;
        row.flexWrap = 1;
        gamedata::UIPanelProps column;
        column.width = gamedata::uiPercent(10);
        gamedata::UIPanelProps cell;
        cell.marginTop = gamedata::uiPoints(2);
        cell.flexGrow = 1;
        gamedata::UIElementFlex stretched;
        stretched.stretchWidth = true;
        stretched.keepAspect = true;
        std::vector<gamedata::UINode> columns;
        for (int32_t c = 0; c < kColumns; ++c) {
            std::vector<gamedata::UINode> cells;
            for (int32_t i = 0; i < kCellsPerColumn; ++i)
                cells.push_back(gamedata::uiPanel(
                    {gamedata::uiSprite(sprite, stretched), gamedata::uiText("Item " + std::to_string(i), -1)}, cell));
            columns.push_back(gamedata::uiPanel(cells, column));
        }
        gamedata::UILayerRecord layer;
        layer.name = "bench_ui";
        layer.container = row;
        layer.children = columns;
        gamedata::UILayerChunk chunk;
        chunk.layers = {layer};
        file_ = WriteUILayerFile(chunk);
        LoadUILayerFile(file_);
        UILayers_Create();
    }
    ~UILayerBench() {
        UILayers_Unload();
        FLEXPANEL_Reset();
        Run_Room = nullptr;
        delete room_;
        Sprite_Init();
    }
    UILayerBench(const UILayerBench&) = delete;
    UILayerBench& operator=(const UILayerBench&) = delete;

private:
    CRoom* room_;
    std::vector<uint8_t> file_;
};

void BM_UILayerFrameLayout(benchmark::State& state) {
    UILayerBench bench;
    const tagZVRECT gui{0, 0, 1280, 720};
    for (auto _ : state) UILayers_Layout(gui, LAYER_SPACE_GUI);
    state.counters["nodes"] = double(g_flexpanelCount);
    // The texts are measured in the built-in font: their width shows it.
    const auto* column = FLEXPANEL_Get_UILayer_Container(YGNodeGetChild(UILayers_Get(0)->get_flexnode(), 0));
    const auto* cell = FLEXPANEL_Get_UILayer_Container(YGNodeGetChild(column->get_flexnode(), 0));
    state.counters["cell_height"] = double(YGNodeLayoutGetHeight(cell->get_flexnode()));
    float w = 0, h = 0;
    GR_Text_Measure_IDEStyle("Item 12", -1, 0, 0, 0, &w, &h);
    state.counters["text_width"] = double(w);
}
BENCHMARK(BM_UILayerFrameLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
