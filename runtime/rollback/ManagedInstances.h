// The managed instances of a rollback game (instances of objects marked for
// rollback) saved into and loaded from a game state. Saving writes the
// room's live managed instances and hands back the instance id list beside
// the state; loading keeps and overwrites the instances the list names,
// revives those marked for removal after the loaded frame, destroys the ones
// the state does not know, re-creates the listed ones that are gone and puts
// each kept instance back on its layer.
//
// Invariants: the id list is an s32 count N followed by N s32 ids in record
// order (4 x N + 4 bytes); a state loaded without it came from another
// player, so every record makes a new instance.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class IBuffer;

namespace Rollback {

class InstanceDeserializingContext;

// The room's live managed instances, in the order of its active list:
// managed, not removed and not marked for removal.
std::vector<CInstance*> CollectManagedInstances();

// Appends the managed-instance block at the buffer's position. The id list
// is a new array (free with delete[]) of *idListSize bytes.
bool SaveManagedInstances(IBuffer* buffer, uint8_t** idList, int* idListSize, int* instanceCount);
// Reads the managed-instance block at the buffer's position into the
// current room. False when the state is damaged (the room may then be
// partly loaded; the game cannot go on from it).
bool LoadManagedInstances(IBuffer* buffer, const uint8_t* idList, int idListSize);
// Reads the block into new instances that belong to no room (diagnostics);
// the caller destroys them. False when the state is damaged.
bool DeserializeInstances(IBuffer* buffer, std::vector<CInstance*>& out);
// A new instance in the current room with the next record read into it
// (its stored object applied); null when the record is damaged (the new
// instance is then removed again).
CInstance* ResurrectManagedInstance(IBuffer* buffer, InstanceDeserializingContext& context);
// Puts an instance whose layer id names a layer of the room back on it when
// the layer manager has it elsewhere or nowhere.
void RestoreInstanceLayer(CInstance* instance);

}  // namespace Rollback
