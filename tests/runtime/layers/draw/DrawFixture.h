// Shared set-up of the room-drawing tests: the world tests' recording
// routines as event code, a running room built by hand with layers and
// instances, and drawing recorded by the recording back end.
#pragma once

#include <memory>
#include <vector>

#include "runtime/layers/Camera.h"
#include "runtime/layers/WindowViews.h"
#include "tests/runtime/world/WorldFixture.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/RecordingGraphicsDevice.h"
#include "tests/support/TilesetChunk.h"

class CLayer;
class CRoom;
struct CLayerElementBase;

class DrawTest : public WorldTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The running room (width x height) with no layers yet.
    CRoom* MakeRoom(int width = 640, int height = 480);
    CLayer* AddLayer(int depth, int space);
    // An instance of the object on the layer; its id.
    int AddInstance(CLayer* layer, int objectIndex, float x = 0, float y = 0);
    // (type, number, self) of every recorded run, in order.
    std::vector<std::vector<int>> Recorded() const;
    static CLayerElementBase* ElementAt(CLayer* layer, int index);

    std::unique_ptr<RecordingGraphicsDevice> m_device;
    int32_t m_currentView = 0;
    CRoom* m_room = nullptr;
};

// DrawTest on the suite's headless OpenGL context of Width x Height: the
// cameras made again once the graphics layer is up, then the suite's own
// SetUpDrawing (not reached when the test was skipped or failed).
template <int Width, int Height>
class DrawGLFixture : public HeadlessDrawingTest<DrawTest, Width, Height> {
protected:
    void SetUp() override {
        HeadlessDrawingTest<DrawTest, Width, Height>::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        g_CM.Clean();
        CreateDefaultCamera();
        SetUpDrawing();
    }
    virtual void SetUpDrawing() {}
};

// An event that runs the recording routine.
gamedata::ObjectEvent Ev(int type, int number);
