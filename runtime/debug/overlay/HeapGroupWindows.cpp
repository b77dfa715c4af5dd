/*
 * Draws two overlay windows: one plots heap use and garbage collector activity, the other lists
 * texture groups with buttons to load and unload them. The memory window takes one sample per
 * Render, even while collapsed, and advances its frame counter at the end, so the histories and
 * the graphs' frame axis move together. The texture window keeps one prefetch flag per group
 * index, resized to the group count before the rows read it. Both act on the engine's global state
 * directly, and their buttons take effect in the middle of the frame being drawn.
 */
#include "runtime/debug/overlay/HeapGroupWindows.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/DebugHeap.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/debug/overlay/OverlayPlot.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/graphics/TextureLoadManager.h"

namespace {

constexpr double kBytesPerMB = 1048576.0;
constexpr int kForcedGeneration = 3;
constexpr float kPlotHeight = 200.0f;
constexpr float kFillAlpha = 0.5f;
const ImVec2 kWindowSize{500.0f, 400.0f};
constexpr int kGroupColumns = 4;
constexpr ImGuiTableFlags kGroupTableFlags =
    ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable | ImGuiTableFlags_Hideable | ImGuiTableFlags_BordersOuterH |
    ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_BordersOuterV | ImGuiTableFlags_SizingFixedFit;
// How many characters Listed compares; a change to the prefix has to be matched here.
constexpr size_t kInternalPrefixLength = 6;

// Compared with the numbers TextureGroupInfo_GetStatus returns, so the two numberings have to
// agree.
enum GroupStatus { kUnloaded = 0, kLoading = 1, kLoaded = 2, kFetched = 3 };

// Drops the oldest entry of a full history before a new one goes in.
template <class T>
void Append(ImVector<T>& history, T value) {
    if (history.Size >= KTMemoryView::kHistoryKept) history.erase(history.begin());
    history.push_back(value);
}

// A graph of two histories, point i at x = low + i.
template <class T>
void Graph(const char* title, const char* yLabel, const char* a, const ImVector<T>& first, const char* b,
           const ImVector<T>& second, int frameCounter) {
    if (!KTPlot::BeginPlot(title, ImVec2(-1.0f, kPlotHeight))) return;
    // The axis starts at 0 until frameCounter exceeds kHistoryReserved, then slides on by one each
    // frame.
    const int low = std::max(frameCounter - KTMemoryView::kHistoryReserved, 0);
    KTPlot::SetupLegendNorthEastHorizontal();
    const int axis = KTPlot::kAxisAutoFit | KTPlot::kAxisNoHighlight;
    KTPlot::SetupAxes("frames", yLabel, axis, axis);
    KTPlot::SetupAxesLimits(low, low + KTMemoryView::kHistoryReserved, 0, 1);
    KTPlot::SetNextFillStyle(KTPlot::kAutoColour, kFillAlpha);
    struct Series {
        const ImVector<T>* values;
        int low;
    };
    // Captures nothing; the history and its offset arrive through the data pointer. The Series
    // locals it points to live until after EndPlot.
    const auto getter = [](int i, void* data) {
        const auto* s = static_cast<const Series*>(data);
        return ImVec2(float(s->low + i), float((*s->values)[i]));
    };
    Series sa{&first, low}, sb{&second, low};
    KTPlot::PlotLineG(a, getter, &sa, first.Size);
    KTPlot::PlotLineG(b, getter, &sb, second.Size);
    KTPlot::EndPlot();
}

// Fills one column and steps to the next, so it serves for a label or a plain text value. Each
// label needs exactly one value after it, or later rows shift sideways.
void Row(const char* label) {
    ImGui::TextUnformatted(label);
    ImGui::NextColumn();
}

}  // namespace

// ---- Memory ----

KTMemoryView::KTMemoryView() : KTDebugWindowBase("Memory", kPerfMemoryWindow) {
    allocated.reserve(kHistoryReserved);
    freeMemory.reserve(kHistoryReserved);
    touched.reserve(kHistoryReserved);
    collected.reserve(kHistoryReserved);
}

void KTMemoryView::Sample() {
    unsigned long long inUse = 0, free = 0, total = 0;
    Debug_QueryHeapMem(inUse, free, total);
    // Tested before Append changes allocated's size: with one entry short of full, a later test
    // would see a full history and drop a free-memory entry too early. This way the pair stays
    // equally long. The collected history below follows the same order.
    if (allocated.Size >= kHistoryKept && freeMemory.Size > 0) freeMemory.erase(freeMemory.begin());
    Append(allocated, double(inUse) / kBytesPerMB);
    freeMemory.push_back(double(free) / kBytesPerMB);
    int32_t t = 0, c = 0;
    // The range test guards the index into g_GCGens. Frames without a collection record zeros,
    // which keeps one point per frame.
    if (g_fDidGC && g_LastGenCollected >= 0 && g_LastGenCollected < GC_NUM_GENERATIONS) {
        t = g_GCGens[g_LastGenCollected].m_touched;
        c = g_GCGens[g_LastGenCollected].m_freed;
    }
    if (touched.Size >= kHistoryKept && collected.Size > 0) collected.erase(collected.begin());
    Append(touched, t);
    collected.push_back(c);
}

// Only leaves a request in the collector's globals; nothing is collected during this call.
void KTMemoryView::ForceCollection() {
    g_fForceSingleGC = true;
    g_GenToCollect = kForcedGeneration;
}

void KTMemoryView::ToggleCollector() { g_fDoGC = !g_fDoGC; }

// Walks the slot table and stops once every used slot has been seen: with three used slots at 0, 4
// and 9, it ends after slot 9 whatever the capacity. Visited therefore counts used slots of any
// generation, even those holding no object.
int KTMemoryView::CountGeneration(int generation) {
    int count = 0, visited = 0;
    for (int32_t slot = 0; slot < g_slotObjects.m_capacity && visited < g_slotObjects.m_count; ++slot) {
        if (!g_slotObjects.IsUsed(slot)) continue;
        ++visited;
        const ZVObjectBase* object = g_slotObjects.Get(slot);
        if (object && object->m_generation == generation) ++count;
    }
    return count;
}

void KTMemoryView::Render() {
    unsigned long long inUse = 0, free = 0, total = 0;
    Debug_QueryHeapMem(inUse, free, total);
    // Runs before Begin and regardless of its result, so a collapsed window leaves no gap in the
    // graphs. It also guarantees an entry for the back() calls further down.
    Sample();
    ImGui::SetNextWindowSize(kWindowSize, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Memory", &open)) {
        ImGui::Columns(1);
        if (ImGui::CollapsingHeader("Memory##header", ImGuiTreeNodeFlags_DefaultOpen)) {
            ImGui::Columns(2);
            Row("Allocated memory");
            // For example, 2621440 bytes show as 2621440 (0x00280000) bytes 2.50MB.
            ImGui::Text("%lld (0x%08llx) bytes %.2fMB", (long long)inUse, inUse, double(inUse) / kBytesPerMB);
            ImGui::NextColumn();
            Row("Free memory");
            ImGui::Text("%lld (0x%08llx) bytes %.2fMB", (long long)free, free, double(free) / kBytesPerMB);
            ImGui::NextColumn();
            ImGui::Columns(1);
            Graph("Memory Graph", "MB", "alloc", allocated, "free", freeMemory, frameCounter);
        }
        if (ImGui::CollapsingHeader("Garbage Collector##header", ImGuiTreeNodeFlags_DefaultOpen)) {
            if (ImGui::Button("Force Collection")) ForceCollection();
            ImGui::SameLine();
            if (ImGui::Button("Toggle GC")) ToggleCollector();
            // The same test as in Sample; it keeps the traversal time from indexing with an
            // invalid generation and shows 0 instead.
            const bool ran = g_fDidGC && g_LastGenCollected >= 0 && g_LastGenCollected < GC_NUM_GENERATIONS;
            ImGui::Columns(2);
            Row("GC Enabled");
            Row(g_fDoGC ? "true" : "false");
            Row("Objects Touched");
            ImGui::Text("%d", touched.back());
            ImGui::NextColumn();
            Row("Objects Collected");
            ImGui::Text("%d", collected.back());
            ImGui::NextColumn();
            Row("Traversal Time");
            ImGui::Text("%lld", ran ? (long long)g_GCGens[g_LastGenCollected].m_time : 0LL);
            ImGui::NextColumn();
            Row("Collection Time");
            ImGui::Text("%d", int(g_GCThreadExecutionTime.load()));
            ImGui::NextColumn();
            Row("GC Frame");
            ImGui::Text("%d", g_GCframe);
            ImGui::NextColumn();
            Row("Generation Collected");
            ImGui::Text("%d", g_LastGenCollected);
            ImGui::NextColumn();
            // Each pass scans the slot table again, so an open header costs one scan per
            // generation every frame.
            for (int g = 0; g < GC_NUM_GENERATIONS; ++g) {
                ImGui::Text("Generation %d", g);
                ImGui::NextColumn();
                ImGui::Text("%d", CountGeneration(g));
                ImGui::NextColumn();
            }
            ImGui::Columns(1);
            Graph("GC graph", "num objects", "touched", touched, "collected", collected, frameCounter);
        }
    }
    UpdateWindowState();
    ImGui::End();
    ++frameCounter;
}

// ---- Texture groups ----

KTTextureGroupView::KTTextureGroupView() : KTDebugWindowBase("Texture Groups", kPerfTextureGroupWindow) {}

// Loading, and any status not known here, gets no button, so a group cannot be requested again
// while it is still loading.
KTTextureGroupView::GroupButton KTTextureGroupView::ButtonFor(int status) {
    if (status == kLoaded || status == kFetched) return GroupButton::Unload;
    if (status == kUnloaded) return GroupButton::Load;
    return GroupButton::None;
}

// The comparison ignores case. A group without a name is listed, and Render shows it with empty
// text.
bool KTTextureGroupView::Listed(const char* name) {
    return !(name && strncasecmp(name, kInternalGroupPrefix, kInternalPrefixLength) == 0);
}

// New groups start with prefetch on and existing choices survive: flags 1, 0, 1 grown to five
// groups become 1, 0, 1, 1, 1. Shrinking drops the flags at the end, and a negative count changes
// nothing.
void KTTextureGroupView::SyncPrefetchFlags(int groups) {
    if (groups >= 0 && size_t(groups) != prefetch.size()) prefetch.resize(size_t(groups), 1);
}

void KTTextureGroupView::Render() {
    ImGui::SetNextWindowSize(kWindowSize, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("TextureGroup", &open)) {
        if (g_pTexLoadMan) {
            // ImGui edits a bool in place, so the settings go through local copies and are written
            // back only on a click.
            bool autoload = g_pTexLoadMan->m_AutomaticLoading != 0, async = g_pTexLoadMan->m_AsyncByDefault != 0;
            if (ImGui::Checkbox("Autoload textures", &autoload)) g_pTexLoadMan->m_AutomaticLoading = autoload;
            if (ImGui::Checkbox("Async textures", &async)) g_pTexLoadMan->m_AsyncByDefault = async;
            ImGui::Text("Default Sprite : %d", g_pTexLoadMan->m_PlaceholderSprite);
        }
        if (ImGui::BeginTable("Texture Groups", kGroupColumns, kGroupTableFlags)) {
            ImGui::TableSetupColumn("Name  ");
            ImGui::TableSetupColumn("Status");
            ImGui::TableHeadersRow();
            const int groups = int(g_TextureGroupInfo.size());
            // Has to come before the loop, which indexes prefetch by group number without a check.
            SyncPrefetchFlags(groups);
            for (int i = 0; i < groups; ++i) {
                const STextureGroupInfo& group = g_TextureGroupInfo[size_t(i)];
                if (!group.inUse || !Listed(group.pName)) continue;
                // Every row repeats the same checkbox and button labels, so the group index keeps
                // their ImGui ids apart. Skipped groups leave the loop before this push, which
                // keeps it paired with PopID.
                ImGui::PushID(i);
                const int status = TextureGroupInfo_GetStatus(i);
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::Text("%s", group.pName ? group.pName : "");
                ImGui::TableNextColumn();
                ImGui::Text("%s", TextureGroupInfo_StatusName(status));
                ImGui::TableNextColumn();
                bool flag = prefetch[size_t(i)] != 0;
                if (ImGui::Checkbox("prefetch", &flag)) prefetch[size_t(i)] = flag;
                ImGui::TableNextColumn();
                switch (ButtonFor(status)) {
                    case GroupButton::Unload:
                        if (ImGui::Button("Unload")) TextureLoadManager::UnloadGroup(i);
                        break;
                    case GroupButton::Load:
                        // Uses the flag as the checkbox above just left it. Without a load manager
                        // the request is passed as not asynchronous.
                        if (ImGui::Button("Load"))
                            TextureLoadManager::LoadGroup(i, prefetch[size_t(i)] != 0,
                                                          g_pTexLoadMan && g_pTexLoadMan->m_AsyncByDefault);
                        break;
                    case GroupButton::None:
                        break;
                }
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
    }
    UpdateWindowState();
    ImGui::End();
}
