// Shared set-up of the room-drawing tests.
#include "tests/runtime/layers/draw/DrawFixture.h"

#include <cstring>

#include "runtime/data/GameHeader.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerDraw.h"
#include "runtime/layers/LayerText.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/layers/WindowViews.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

// Builds and takes down the surroundings of the room-drawing tests: the world fixture, a recording
// graphics device, a default camera and a running room made by hand. SetUp comes first, then
// MakeRoom, since AddLayer and AddInstance work on the room it stores. Event code made with Ev
// leaves its runs in g_runs, which Recorded turns into plain triples for comparison.
gamedata::ObjectEvent Ev(int type, int number) { return {type, number, kCodeRecord}; }

void DrawTest::SetUp() {
    WorldTest::SetUp();
    m_device = std::make_unique<RecordingGraphicsDevice>();
    ResetGraphicsForTest();
    // Viewports are recorded only once the device counts as open; without a
    // context the OpenGL calls themselves do nothing.
    g_GraphicsInitialised = 1;
    g_DeviceWidth = 640;
    g_DeviceHeight = 480;
    g_DisplayWidth = 1920;
    g_DisplayHeight = 1080;
    g_ApplicationWidth = 640;
    g_ApplicationHeight = 480;
    // Drawing goes straight to the window unless a test switches the application surface on.
    g_AppSurfaceEnabled = 0;
    g_bUsingAppSurface = 0;
    g_CM.Clean();
    // Made after Clean, which would otherwise clear it away with the old cameras.
    CreateDefaultCamera();
    RoomDrawHooks hooks;
    // The hook points into this fixture, so TearDown resets the room drawing before the fixture
    // goes.
    hooks.currentView = &m_currentView;
    RoomDraw_SetHooks(hooks);
}

void DrawTest::TearDown() {
    // The layer scripts' instance goes while its object still exists.
    LayerDraw_ResetForTest();
    WorldTest::TearDown();
    m_room = nullptr;
    LayerText_ResetForTest();
    RoomDraw_ResetForTest();
    WindowViews_ResetForTest();
    g_CM.Clean();
    g_GraphicsInitialised = 0;
    g_DeviceWidth = g_DeviceHeight = 0;
    g_DisplayWidth = g_DisplayHeight = 0;
    m_device.reset();
    ResetGraphicsForTest();
    DrawSetup_ResetForTest();
}

CRoom* DrawTest::MakeRoom(int width, int height) {
    // An earlier room is not freed here; a test that makes several deletes each one itself.
    m_room = new CRoom();
    m_room->m_width = width;
    m_room->m_height = height;
    Run_Room = m_room;
    return m_room;
}

CLayer* DrawTest::AddLayer(int depth, int space) { return CLayerManager::AddLayer(m_room, depth, nullptr, space); }

int DrawTest::AddInstance(CLayer* layer, int objectIndex, float x, float y) {
    return m_room->AddInstance(x, y, layer, objectIndex)->i_id;
}

std::vector<std::vector<int>> DrawTest::Recorded() const {
    std::vector<std::vector<int>> out;
    for (const RunRecord& r : g_runs) out.push_back({r.type, r.number, r.self});
    return out;
}

CLayerElementBase* DrawTest::ElementAt(CLayer* layer, int index) {
    // Index 0 is the first element, and an index past the end gives null.
    CLayerElementBase* e = layer->m_pFirstElement;
    while (e && index-- > 0) e = e->m_pNext;
    return e;
}
