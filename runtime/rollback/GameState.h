// A whole saved game state: the frame and room header, the managed-instance
// block, every player's input state and the random generator's state, as
// the session's save and load of a frame move them.
//
// Layout: u64 frame, s32 room, the managed-instance block, the input state
// (its size fixed by the input definition and the player count), then the
// 72 bytes of the random generator's state. A state with no managed
// instances is therefore 12 + 4 + input state + 72 bytes.
#pragma once

#include <cstdint>

#include "runtime/core/support/Random.h"

class IBuffer;

namespace Rollback {

struct GameStateHeader {
    int64_t frame = 0;
    int32_t room = 0;
};

// Appends a whole state at the buffer's position; the id list is handed
// back as SaveManagedInstances gives it.
bool SaveGameState(IBuffer* buffer, const GameStateHeader& header, const RndState& random, uint8_t** idList,
                   int* idListSize, int* instanceCount);
// The header of a state; false when the bytes are too few for one.
bool ReadGameStateHeader(const uint8_t* data, int size, GameStateHeader* header);
// Loads the managed instances of a state into the current room, restores
// the input state and hands back the random state. The header is read and
// not applied (the caller sets frame and room first). False, with the
// input state unchanged, when the state is damaged or its tail does not
// hold exactly the input state and the random state.
bool LoadGameState(const uint8_t* data, int size, const uint8_t* idList, int idListSize, RndState* random);

}  // namespace Rollback
