// One run of the container text and stream readers over arbitrary bytes.
#include "tools/fuzz/dstext/FuzzDsText.h"

#include <string>
#include <vector>

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/Stream.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsPriority.h"
#include "runtime/data/containers/DsQueue.h"
#include "runtime/data/containers/DsStack.h"
#include "runtime/data/containers/DsText.h"

namespace {

// Writing back what was read must give a text that reads again.
template <typename C, typename... Size>
int ReadAndRewrite(const char* text, bool legacy, Size... size) {
    C container(size...);
    if (!container.ReadFromString(text, legacy)) return 0;
    const char* written = nullptr;
    container.WriteToString(written);
    C again(size...);
    if (written && !again.ReadFromString(written, false)) __builtin_trap();
    MemoryManager::Free(const_cast<char*>(written));
    return 1;
}

void ReadRawStream(const uint8_t* data, size_t size) {
    if (size == 0) return;
    // A block of exactly the given length, so reading past it is caught.
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    std::copy(data, data + size, block);
    CStream s(0);
    s.LoadFromMemory(block, static_cast<long long>(size));
    MemoryManager::Free(s.ReadString());
    if (CStream* nested = s.ReadStream()) nested->Free();
    if (CStream* inflated = s.ReadCompressedStream()) inflated->Free();
    s.SetPosition(0);
    s.SkipCompressedStream();
    for (int layout = 0; layout < 4; ++layout) {
        s.SetPosition(0);
        RValue v{};
        SET_UNDEFINED(&v);
        while (s.GetPosition() < s.GetSize()) ReadValue(&v, &s, layout);
        FREE_RValue(&v);
    }
}

}  // namespace

int FuzzDsTextOnce(const uint8_t* data, size_t size) {
    // Arrays read from a text take collector slots, which belong to the main thread.
    static const bool s_mainThread = (SetMainThread(), true);
    (void)s_mainThread;
    if (size > (1u << 20)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    int accepted = 0;
    for (bool legacy : {false, true}) {
        accepted += ReadAndRewrite<CDS_Stack>(text.c_str(), legacy);
        accepted += ReadAndRewrite<CDS_Queue>(text.c_str(), legacy);
        accepted += ReadAndRewrite<CDS_List>(text.c_str(), legacy);
        accepted += ReadAndRewrite<CDS_Priority>(text.c_str(), legacy);
        accepted += ReadAndRewrite<CDS_Grid>(text.c_str(), legacy, 0, 0);
    }
    accepted += ReadAndRewrite<CDS_Map>(text.c_str(), false);
    ReadRawStream(data, size);
    // Arrays read from a text belong to the collector once their containers
    // are gone: a full collection frees them, so one input leaves nothing
    // behind for the next or for the leak check at exit.
    DoFullGC();
    return accepted;
}
