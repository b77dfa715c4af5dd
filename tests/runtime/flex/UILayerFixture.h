// Shared set-up of the UI layer tests: a running room, sprites of known
// sizes, and "UILR" chunks written with the data-file writer and loaded as
// the game data's own, with the console lines they print collected.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "runtime/flex/UILayerElements.h"
#include "runtime/flex/UILayers.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tools/gamedata/UILayerChunk.h"

class UILayerTest : public WorldTest {
public:
    // The room element a leaf made.
    template <typename T>
    static T* ElementOf(const kt::uilayer::UILayerElement* leaf);

protected:
    void SetUp() override;
    void TearDown() override;

    // The running room (width x height) with no layers.
    CRoom* MakeRoom(int width = 640, int height = 480);
    // A bitmap sprite of that size and origin (no frames drawn); its index.
    static int AddSprite(int width, int height, int xorigin = 0, int yorigin = 0);
    // A data file holding the chunk and its strings, loaded through UILayers_Load.
    bool LoadUILayers(const gamedata::UILayerChunk& chunk);
    // Loads a data file already written (its "UILR" chunk).
    bool LoadFile(std::vector<uint8_t> file);
    // The written file of a chunk.
    static std::vector<uint8_t> WriteFile(const gamedata::UILayerChunk& chunk);

    // The console lines printed since the test began.
    static std::string& Console();

    std::list<std::vector<uint8_t>> m_files;
    bool m_savedSubFunctions = false;
    CRoom* m_room = nullptr;
};

// A GUI layer record with these children.
gamedata::UILayerRecord GuiLayer(const std::string& name, std::vector<gamedata::UINode> children,
                                 uint32_t drawSpace = 1);
// The box a laid-out container's node has, relative to the layout rectangle.
tagZVRECT BoxOf(const kt::uilayer::UILayerContainer& container);

template <typename T>
T* UILayerTest::ElementOf(const kt::uilayer::UILayerElement* leaf) {
    if (!leaf || !Run_Room) return nullptr;
    return static_cast<T*>(CLayerManager::GetElementFromID(Run_Room, leaf->get_element_id()));
}
