// Shared set-up of the UI layer tests.
#include "tests/runtime/flex/UILayerFixture.h"

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/Console.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/RoomList.h"
#include "tests/support/UILayerFile.h"

namespace {

// Both GUI offsets get this value in SetUp and again in TearDown, so an offset set by one test
// does not carry into the next.
constexpr float kNoGUIOffset = 2147483648.0f;
ConsoleOutputFunc g_savedOutput = nullptr;
std::string g_console;

// Takes the place of the console output function between SetUp and TearDown. It appends, so the
// text of a whole test stays available until the next SetUp clears it.
void Collect(const char* text) { g_console += text; }

}  // namespace

std::string& UILayerTest::Console() { return g_console; }

void UILayerTest::SetUp() {
    WorldTest::SetUp();
    Sprite_Init();
    Console().clear();
    // The current function must be saved before the next line replaces it, because TearDown puts
    // this saved one back.
    g_savedOutput = g_pOutputFunc;
    g_pOutputFunc = Collect;
    g_GUI_Xoffset = g_GUI_Yoffset = kNoGUIOffset;
    // Member names come from the registry, as in current data files.
    m_savedSubFunctions = g_subFunctionsOption;
    g_subFunctionsOption = true;
}

void UILayerTest::TearDown() {
    g_subFunctionsOption = m_savedSubFunctions;
    // The UI layers leave the room before it goes.
    UILayers_Unload();
    FLEXPANEL_Reset();
    g_pOutputFunc = g_savedOutput;
    g_GUI_Xoffset = g_GUI_Yoffset = kNoGUIOffset;
    Sprite_Init();
    m_room = nullptr;
    WorldTest::TearDown();
    // The file bytes go last, since loaded UI layers point into them until UILayers_Unload has
    // run.
    m_files.clear();
}

CRoom* UILayerTest::MakeRoom(int width, int height) {
    // An earlier room is not deleted here. A test that makes several rooms unloads its layers,
    // deletes the room and clears both pointers before the next call.
    m_room = new CRoom();
    m_room->m_width = width;
    m_room->m_height = height;
    Run_Room = m_room;
    return m_room;
}

int UILayerTest::AddSprite(int width, int height, int xorigin, int yorigin) {
    auto* s = new CSprite();
    s->m_width = width;
    s->m_height = height;
    s->m_xOrigin = xorigin;
    s->m_yOrigin = yorigin;
    return Sprite_Add(s, nullptr);
}

std::vector<uint8_t> UILayerTest::WriteFile(const gamedata::UILayerChunk& chunk) { return WriteUILayerFile(chunk); }

bool UILayerTest::LoadFile(std::vector<uint8_t> file) {
    // Files loaded earlier in the test stay alive: their UI layers point into them.
    m_files.push_back(std::move(file));
    // Loads from the stored copy, as the parameter has been moved from. A std::list never moves
    // its elements when it grows, so earlier files keep their addresses.
    return LoadUILayerFile(m_files.back());
}

bool UILayerTest::LoadUILayers(const gamedata::UILayerChunk& chunk) { return LoadFile(WriteFile(chunk)); }

gamedata::UILayerRecord GuiLayer(const std::string& name, std::vector<gamedata::UINode> children, uint32_t drawSpace) {
    gamedata::UILayerRecord r;
    r.name = name;
    r.drawSpace = drawSpace;
    r.children = std::move(children);
    return r;
}

tagZVRECT BoxOf(const kt::uilayer::UILayerContainer& container) {
    const YGNode* n = container.get_flexnode();
    float left = 0, top = 0;
    // Yoga gives left and top relative to the parent node, so the offsets of the node and its
    // ancestors are added up to the root.
    for (const YGNode* p = n; p; p = YGNodeGetParent(p)) {
        left += YGNodeLayoutGetLeft(p);
        top += YGNodeLayoutGetTop(p);
    }
    // Right and bottom are inclusive: a node 100 wide at left 600 spans 600 to 699.
    return {left, top, left + YGNodeLayoutGetWidth(n) - 1, top + YGNodeLayoutGetHeight(n) - 1};
}
