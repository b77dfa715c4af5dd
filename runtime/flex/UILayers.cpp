// The list of UI layers and their life with the rooms, the lookups, and the
// UI layers' part of the debugger's game structure.
#include "runtime/flex/UILayers.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/VMBuffer.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/Buffer.h"
#include "runtime/flex/UILayerElements.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerDraw.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/world/Room.h"

using kt::uilayer::UILayer;
namespace records = kt::uilayer::records;

// Validates a UILR chunk, builds one UILayer per non-zero record offset and owns those layers in
// g_UILayers. The calls follow a cycle: a load fills the list, UILayers_Create gives the layers
// their room layers and first layout, and UILayers_Destroy empties the list but keeps the chunk
// pointers, so UILayers_Reload can fill it again. The chunk is kept by pointer, not copied, so its
// image must stay in memory until UILayers_Unload. The debug output walks the raw records of that
// chunk instead of the live layers, and finds code blocks through g_instanceCodeEntries.
int32_t g_next_element_creation_order = kFirstElementCreationOrder;
const uint8_t* g_pUILayers_wad = nullptr;
uint32_t g_szUILayers_wad = 0;

namespace {

std::vector<std::unique_ptr<UILayer>> g_UILayers;
// The image the kept chunk's offsets count from, and its size.
const uint8_t* g_pUILayersBase = nullptr;
size_t g_UILayersImageSize = 0;
bool g_created = false;
UILayerDebugNamesFn g_debugNames = nullptr;

// The size of the image a chunk lies in: the loaded game data's, else up to
// the chunk's end.
size_t ImageSize(const uint8_t* chunk, uint32_t size, const uint8_t* base) {
    // Without the loaded game data's bounds the image is taken to end with the chunk: a chunk 100
    // bytes past base with size 40 gives 140.
    if (base == g_pWADBaseAddress && g_pWADEndAddress && chunk >= base && chunk <= g_pWADEndAddress)
        return size_t(g_pWADEndAddress - base);
    return size_t(chunk + size - base);
}

// Deletes a UI layer with its node tree: the root's link to the layer goes
// first, so the node table destroys only the panels below it.
void DeleteUILayer(std::unique_ptr<UILayer>& layer) {
    if (!layer) return;
    YGNode* root = layer->get_flexnode();
    if (ZVContext* context = FLEXPANEL_Get_Context(root)) context->pContainer = nullptr;
    FLEXPANEL_Delete_Node(root, true);
    layer.reset();
}

void LayoutHook(const float* rect, int32_t space) { UILayers_Layout({rect[0], rect[1], rect[2], rect[3]}, space); }

// ---- debug data ----

void WriteU32(IBuffer* buffer, uint32_t v) {
    RValue r{};
    r.kind = KIND_NUMBER;
    r.val = double(v);
    buffer->Write(eBuffer_U32, &r);
}

// Travels as an integer kind because a double holds only 53 bits exactly; the cast to int64_t
// keeps the bit pattern.
void WriteU64(IBuffer* buffer, uint64_t v) {
    RValue r{};
    r.kind = KIND_INT64;
    r.v64 = int64_t(v);
    buffer->Write(eBuffer_U64, &r);
}

// The debugger's string form: a u32 length counting the terminating zero, then the text.
void WriteDebugString(IBuffer* buffer, const char* text) {
    // A null name still yields a well-formed string: length 7, then the six characters and their
    // zero.
    if (!text) text = "<null>";
    const size_t length = std::strlen(text) + 1;
    WriteU32(buffer, uint32_t(length));
    buffer->Write(text, 1, int(length));
}

// The creation code entry each instance record was given at load, by record offset.
std::vector<std::pair<uint32_t, int32_t>> g_instanceCodeEntries;

// Walks node records depth first and writes one entry per instance record that has both an object
// and a code block. The running count numbers the written entries, not the records visited, so
// skipped records use up no name.
class DebugWriter {
public:
    DebugWriter(IBuffer* buffer, int32_t firstName) : m_buffer(buffer), m_firstName(firstName) {
        if (g_debugNames) m_names = g_debugNames();
    }
    void Node(const records::NodeRecord& node) {
        if (node.type() == records::kFlexPanel) {
            for (uint32_t i = 0; i < node.child_count(); ++i)
                if (node.child_offset(i) != 0) Node(node.child(i));
            return;
        }
        if (node.type() != records::kInstance) return;
        const int32_t object = records::ReadI32(node.element() + 8);
        const CCode* block = Code_GetEntry(EntryOf(node.offset()));
        // Tested before the first write, so a skipped record leaves neither a partial entry nor a
        // gap in the count.
        if (object < 0 || !block) return;
        WriteU32(m_buffer, uint32_t(block->m_index));
        const uint8_t* bytecode = block->m_pVM ? block->m_pVM->m_pBuffer : nullptr;
        WriteU64(m_buffer, uint64_t(reinterpret_cast<uintptr_t>(bytecode)));
        // Added in 64 bits so that a large first index cannot overflow. With firstName 5, the
        // third entry (m_count 2) takes names[7]; an index outside the table gives a null name.
        const int64_t at = int64_t(m_firstName) + m_count;
        const char* name = m_names.names && at >= 0 && at < m_names.count ? m_names.names[at] : nullptr;
        WriteDebugString(m_buffer, name);
        WriteU32(m_buffer, uint32_t(object));
        ++m_count;
    }
    int32_t count() const { return m_count; }

private:
    static int32_t EntryOf(uint32_t offset) {
        for (const auto& [at, entry] : g_instanceCodeEntries)
            if (at == offset) return entry;
        return -1;
    }
    IBuffer* m_buffer;
    int32_t m_firstName;
    UILayerDebugNames m_names;
    int32_t m_count = 0;
};

}  // namespace

void UILayers_NoteInstanceCode(uint32_t recordOffset, int32_t creationCodeEntry) {
    // Updating in place keeps one pair per record offset, so building the same records again after
    // a restart replaces the entries instead of piling them up.
    for (auto& [at, entry] : g_instanceCodeEntries)
        if (at == recordOffset) {
            entry = creationCodeEntry;
            return;
        }
    g_instanceCodeEntries.emplace_back(recordOffset, creationCodeEntry);
}

namespace {

bool LoadFromImage(const uint8_t* chunk, uint32_t size, const uint8_t* base, size_t imageSize) {
    std::string why;
    // Comes before the subtraction below, where a chunk before base would wrap to a huge offset.
    if (!chunk || !base || chunk < base) {
        why = "the chunk lies outside the file";
    } else if (records::UILRCheck(base, imageSize, uint32_t(chunk - base), size, &why)) {
        // Stored only after the check has passed, so a refused chunk leaves the previously kept
        // one in place.
        g_pUILayers_wad = chunk;
        g_szUILayers_wad = size;
        g_pUILayersBase = base;
        g_UILayersImageSize = imageSize;
        const uint32_t count = records::ReadU32(chunk);
        for (uint32_t i = 0; i < count; ++i) {
            // The offsets follow the u32 count, so the third (i = 2) is read at chunk + 12. Each
            // counts from base, not from the chunk, and 0 marks an empty slot.
            const uint32_t at = records::ReadU32(chunk + 4 + 4 * i);
            if (at == 0) continue;
            g_UILayers.push_back(std::make_unique<UILayer>(records::NodeRecord(base, at)));
            // Reset after each layer is built, so the leaves of the next one start at 10 again.
            g_next_element_creation_order = kFirstElementCreationOrder;
        }
        return true;
    }
    rel_csol.Output("Error loading the UI layers (UILR chunk): %s; no UI layer is built\n", why.c_str());
    return false;
}

}  // namespace

bool UILayers_Load(const uint8_t* chunk, uint32_t size, const uint8_t* base) {
    return LoadFromImage(chunk, size, base, chunk && base ? ImageSize(chunk, size, base) : 0);
}

void UILayers_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* base) { UILayers_Load(chunk, size, base); }

void UILayers_Reload() {
    KESTOVA_ASSERT(g_pUILayers_wad != nullptr);
    // Loading appends to g_UILayers, so the list must have been emptied first or every layer would
    // appear twice.
    if (g_pUILayers_wad) LoadFromImage(g_pUILayers_wad, g_szUILayers_wad, g_pUILayersBase, g_UILayersImageSize);
}

void UILayers_Create() {
    if (g_created) return;
    const tagZVRECT gui = UILayers_GUI_Rect();
    const tagZVRECT view = UILayers_Calculate_Initial_View_Rect();
    int32_t depth = 1;
    for (size_t i = 0; i < g_UILayers.size(); ++i) {
        UILayer* layer = g_UILayers[i].get();
        layer->create_layer(depth++);
        // Any draw space other than view space gets the GUI rectangle here, whereas
        // UILayers_LayoutAsAtStart leaves such a layer alone.
        if (layer->get_drawspace() == UILayer::kViewSpace)
            layer->layout(view, LAYER_SPACE_VIEW);
        else
            layer->layout(gui, LAYER_SPACE_GUI);
    }
    g_created = true;
}

void UILayers_Destroy() {
    // All room layers are removed in a first pass, before any UI layer or node is deleted; the
    // deletion then runs from the last layer to the first.
    for (auto& layer : g_UILayers) layer->destroy_layer();
    for (auto it = g_UILayers.rbegin(); it != g_UILayers.rend(); ++it) DeleteUILayer(*it);
    // DeleteUILayer leaves null pointers in the list, which the lookups would dereference.
    g_UILayers.clear();
    g_next_element_creation_order = kFirstElementCreationOrder;
    g_created = false;
}

void UILayers_Layout(const tagZVRECT& rect, int32_t flags) {
    for (size_t i = 0; i < g_UILayers.size(); ++i) g_UILayers[i]->layout(rect, flags);
}

void UILayer_UpdateLayout(UILayer* layer) {
    if (layer) layer->layout(layer->last_rect(), layer->last_flags());
}

UILayer* UILayers_Get_By_Name(const char* name) {
    if (!name) return nullptr;
    for (auto& layer : g_UILayers)
        if (layer->get_name() == name) return layer.get();
    return nullptr;
}

UILayer* UILayers_Get_By_Layer(const CLayer* layer) {
    if (!layer) return nullptr;
    for (auto& ui : g_UILayers)
        if (ui->get_layer() == layer) return ui.get();
    return nullptr;
}

int32_t UILayers_Count() { return int32_t(g_UILayers.size()); }

UILayer* UILayers_Get(int32_t index) {
    return index >= 0 && index < UILayers_Count() ? g_UILayers[size_t(index)].get() : nullptr;
}

bool UILayers_Created() { return g_created; }

tagZVRECT UILayers_Calculate_Initial_View_Rect() {
    const CRoom* room = Run_Room;
    if (!room) return {0, 0, 0, 0};
    const tagZVRECT whole{0, 0, float(room->m_width), float(room->m_height)};
    if (!room->m_enableViews) return whole;
    for (const CViewKT* v : room->m_Views) {
        // The first visible view alone decides; later ones are not looked at. Its camera comes
        // first, then its surface, then its port.
        if (!v || !v->visible) continue;
        if (CCamera* c = g_CM.GetCamera(v->cameraID)) return {0, 0, c->GetViewWidth(), c->GetViewHeight()};
        // The field named reserved is used as a surface id; a negative id or a surface that no
        // longer exists falls through to the port size.
        if (v->reserved >= 0 && GR_Surface_Exists(v->reserved))
            return {0, 0, float(GR_Surface_Get_Width(v->reserved)), float(GR_Surface_Get_Height(v->reserved))};
        return {0, 0, float(v->wport), float(v->hport)};
    }
    return whole;
}

tagZVRECT UILayers_GUI_Rect() {
    float r[4];
    Calc_GUI_Matrices_And_Rect(nullptr, nullptr, r);
    return {r[0], r[1], r[2], r[3]};
}

void UILayers_LayoutAsAtStart(UILayer* layer) {
    if (!layer) return;
    if (layer->get_drawspace() == UILayer::kGuiSpace)
        layer->layout(UILayers_GUI_Rect(), LAYER_SPACE_GUI);
    else if (layer->get_drawspace() == UILayer::kViewSpace)
        layer->layout(UILayers_Calculate_Initial_View_Rect(), LAYER_SPACE_VIEW);
}

void UILayers_SetDebugNames(UILayerDebugNamesFn fn) { g_debugNames = fn; }

void UILayers_WriteInstCreationCodeDebugData(IBuffer* buffer, int32_t firstNameIndex) {
    if (!buffer) return;
    if (!g_pUILayers_wad) {
        WriteU32(buffer, 0);
        return;
    }
    const int start = buffer->Position();
    // Holds the place of the count, which is known only after the walk. With three entries
    // written, the 0 is overwritten by 3, and the final seek returns to the end so that later
    // writes append.
    WriteU32(buffer, 0);
    DebugWriter writer(buffer, firstNameIndex);
    const uint32_t count = records::ReadU32(g_pUILayers_wad);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = records::ReadU32(g_pUILayers_wad + 4 + 4 * i);
        if (at == 0) continue;
        const records::NodeRecord layer(g_pUILayersBase, at);
        KESTOVA_ASSERT(layer.type() == records::kUILayer);
        // The layer's children are passed rather than the layer itself, because Node descends only
        // into flex panels and would ignore a UI layer record.
        for (uint32_t c = 0; c < layer.child_count(); ++c)
            if (layer.child_offset(c) != 0) writer.Node(layer.child(c));
    }
    const int end = buffer->Position();
    buffer->Seek(start);
    WriteU32(buffer, uint32_t(writer.count()));
    buffer->Seek(end);
}

void UILayers_Link() {
    // The current hooks are read, changed in one member and set again, so hooks installed by
    // others survive.
    LayerDrawHooks hooks = LayerDraw_Hooks();
    hooks.layoutUILayers = LayoutHook;
    LayerDraw_SetHooks(hooks);
}

void UILayers_Unload() {
    // Destroying alone keeps the chunk pointers and the code entries for a reload; clearing them
    // here makes the debug output write a plain count of 0. The function set by
    // UILayers_SetDebugNames stays installed.
    UILayers_Destroy();
    g_pUILayers_wad = nullptr;
    g_szUILayers_wad = 0;
    g_pUILayersBase = nullptr;
    g_UILayersImageSize = 0;
    g_instanceCodeEntries.clear();
}
