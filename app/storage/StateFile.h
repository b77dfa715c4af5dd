// What the state file leaves for the controller's Room Start: the update
// note, noticed while "state.info" is read at game start. Game start runs in
// the start room, which hands over to the login room at once, and leaving a
// room destroys its windows; so the note waits on the controller
// (`update_note_pending`) and is made in the first room that stays.
#pragma once

class CInstance;

namespace tovarin::storage {

// Makes the pending update note in the room that has started, unless it is
// the start room, and clears the mark; nothing when no note is pending.
void ShowPendingUpdateNote(CInstance* controller);

}  // namespace tovarin::storage
