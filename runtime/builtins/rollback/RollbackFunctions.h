// The rollback_ built-in functions: configuring a rollback game before it is
// created, creating a single-player or local sync test game, starting and
// leaving it, and reading each player's input and information. Online play
// is not reachable from scripts: creating an online game raises an error,
// joining one only warns, and a chat message is read and sent nowhere.
#pragma once

namespace Rollback {
void InitMultiplayerFunctions();
}  // namespace Rollback
