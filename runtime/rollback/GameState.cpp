// Saving and loading whole game states.
#include "runtime/rollback/GameState.h"

#include <cstring>

#include "runtime/data/Buffer.h"
#include "runtime/rollback/InputDefinition.h"
#include "runtime/rollback/ManagedInstances.h"
#include "runtime/rollback/StateFormat.h"

namespace Rollback {

// Writes the header, the managed instances, the input state and the random state in the order in
// which LoadGameState takes them back. The input and random parts are appended even when the
// instance block reports failure, so only the result, not the buffer's length, tells the caller
// whether the state is usable.
bool SaveGameState(IBuffer* buffer, const GameStateHeader& header, const RndState& random, uint8_t** idList,
                   int* idListSize, int* instanceCount) {
    StateWriter w(buffer);
    w.U64(uint64_t(header.frame));
    w.S32(header.room);
    const bool ok = SaveManagedInstances(buffer, idList, idListSize, instanceCount);
    const InputBuffer* input = GetInputState();
    if (input->GetSize() > 0) w.Raw(input->GetBuffer(), input->GetSize());
    w.Raw(&random, kRandomStateBytes);
    return ok;
}

bool ReadGameStateHeader(const uint8_t* data, int size, GameStateHeader* header) {
    if (!data || size < kStateHeaderBytes) return false;
    uint64_t frame = 0;
    std::memcpy(&frame, data, 8);
    std::memcpy(&header->room, data + 8, 4);
    header->frame = int64_t(frame);
    return true;
}

bool LoadGameState(const uint8_t* data, int size, const uint8_t* idList, int idListSize, RndState* random) {
    GameStateHeader header;
    if (!ReadGameStateHeader(data, size, &header)) return false;
    IBuffer view(data, size);
    view.Seek(kStateHeaderBytes);
    if (!LoadManagedInstances(&view, idList, idListSize)) return false;
    InputBuffer* input = GetInputState();
    const int tail = input->GetSize() + kRandomStateBytes;
    // What follows the instance block must be exactly the tail: with 2 input bytes that is 2 + 72
    // = 74. The input size is that of the buffers now, so they must be set up for the same
    // definition and player count as when the state was saved.
    if (view.Remaining() != tail) return false;
    const uint8_t* at = data + view.Position();
    if (input->GetSize() > 0) std::memcpy(input->GetBuffer(), at, size_t(input->GetSize()));
    if (random) std::memcpy(random, at + input->GetSize(), kRandomStateBytes);
    return true;
}

}  // namespace Rollback
