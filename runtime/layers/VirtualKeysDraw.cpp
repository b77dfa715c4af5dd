// The virtual keys drawn over the views.
#include "runtime/layers/VirtualKeysDraw.h"

#include <algorithm>
#include <vector>

#include "runtime/debug/GraphicsPerf.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/platform/input/VirtualKeys.h"

namespace {

// The untextured triangle-list layout the keys are drawn in.
constexpr int kKeyVertexFormat = sizeof(VirtualKeyVertex);

}  // namespace

void IO_Render() {
    const std::vector<VirtualKeyVertex> quads = VirtualKeys_BuildQuads(VirtualKeys_Screen());
    if (quads.empty()) return;
    GraphicsPerf::BeginDebugDraw();
    auto* v = static_cast<VirtualKeyVertex*>(
        Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, kKeyVertexFormat, static_cast<int>(quads.size())));
    if (v) std::copy(quads.begin(), quads.end(), v);
    GraphicsPerf::EndDebugDraw();
}
