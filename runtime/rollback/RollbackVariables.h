// The read-only built-in variables of rollback multiplayer, registered with
// the other global rows at start-up.
#pragma once

namespace Rollback {
void InitMultiplayerVariables();
}  // namespace Rollback
