// One run of the saved-game loader over arbitrary bytes.
#include "tools/fuzz/savegame/FuzzSaveGame.h"

#include <vector>

#include "runtime/data/Buffer.h"
#include "runtime/run/savegame/SaveGame.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomList.h"

namespace {

constexpr int kSaveBufferStart = 1024;

// What a refused load must not change.
struct Shape {
    int room = -1;
    CRoom* roomObject = nullptr;
    std::vector<CInstance*> instances;
    std::vector<float> xs, ys;

    // Walks the active list; without a room the lists stay empty. Instances are compared by
    // address and in list order, so one rebuilt at the same place still counts as a change.
    static Shape Take() {
        Shape s;
        s.room = Current_Room;
        s.roomObject = Run_Room;
        for (CInstance* i = Run_Room ? Run_Room->m_pFirstActive : nullptr; i; i = i->m_pNextActive) {
            s.instances.push_back(i);
            s.xs.push_back(i->i_x);
            s.ys.push_back(i->i_y);
        }
        return s;
    }
    bool operator==(const Shape&) const = default;
};

// The load check; a raise out of it would end a running game.
bool LoadCheck() {
    try {
        return Check_LoadGameState();
    } catch (...) {
        __builtin_trap();
    }
}

}  // namespace

int FuzzSaveGameOnce(const uint8_t* data, size_t size) {
    // The cap of 4 MiB keeps int(size) + 1 below from overflowing. A run skipped here returns 0,
    // the same as a refused load.
    if (!Run_Room || size > (1u << 22)) return 0;
    const int good = CreateBuffer(kSaveBufferStart, eBuffer_Format_Grow, 1);
    if (good < 0 || !Command_SaveGame(good)) __builtin_trap();
    const Shape before = Shape::Take();

    // The extra byte gives an empty input a buffer of size 1.
    const int damaged = CreateBuffer(int(size) + 1, eBuffer_Format_Grow, 1);
    if (damaged < 0) __builtin_trap();
    if (size > 0) GetIBuffer(damaged)->WriteBytes(data, int(size));
    if (!Command_LoadGame(damaged)) __builtin_trap();
    const bool loaded = LoadCheck();
    // The load command only queues the buffer, so it has to live until the load check has run.
    FreeIBuffer(damaged);

    if (!loaded) {
        if (!(Shape::Take() == before)) __builtin_trap();
    } else {
        // An accepted load has replaced the game, so the first save is loaded to put it back for
        // the next input.
        if (!Command_LoadGame(good) || !LoadCheck()) __builtin_trap();
    }
    FreeIBuffer(good);
    return loaded ? 1 : 0;
}
