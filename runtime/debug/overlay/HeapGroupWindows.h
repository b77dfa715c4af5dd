// Overlay windows that look into and poke the runtime: the memory view (heap
// use and the collector's figures, with graphs, and buttons that force a
// collection or switch the collector off) and the texture group view (each
// group's load status with Load, Unload and prefetch controls).
//
// Invariants: each memory history holds at most kHistoryKept entries and
// never reallocates (its storage is reserved once); prefetch flags persist
// across frames and start on for groups seen for the first time; internal
// groups (names starting "__ZV__" in any case) are never listed. Main thread
// only, inside the overlay frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

#include "runtime/debug/overlay/OverlayWindows.h"

class KTMemoryView : public KTDebugWindowBase {
public:
    static constexpr int kHistoryReserved = 1000;
    static constexpr int kHistoryKept = kHistoryReserved - 1;

    KTMemoryView();
    void Render() override;

    // The frame's measurements appended to the histories (heap, and the
    // collection of this frame, 0 and 0 without one).
    void Sample();
    // What the "Force Collection" and "Toggle GC" buttons do.
    static void ForceCollection();
    static void ToggleCollector();
    // Live collectable objects of a generation (0 to 4).
    static int CountGeneration(int generation);

    ImVector<double> allocated;
    ImVector<double> freeMemory;
    ImVector<int32_t> touched;
    ImVector<int32_t> collected;
    int frameCounter = 0;
};

class KTTextureGroupView : public KTDebugWindowBase {
public:
    KTTextureGroupView();
    void Render() override;

    // The button a group's row shows for its status.
    enum class GroupButton { None, Load, Unload };
    static GroupButton ButtonFor(int status);
    // Whether a group in use is listed (internal groups are not).
    static bool Listed(const char* name);
    // Grows the prefetch flags to the group count, new ones on.
    void SyncPrefetchFlags(int groups);

    std::vector<uint8_t> prefetch;
};
