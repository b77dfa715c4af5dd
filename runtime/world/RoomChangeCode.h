// The pending room change: a room index to go to, or one of the codes below.
// Room commands set it; the frame loop acts on it at its next check.
#pragma once

// No room change is pending.
constexpr int kRoomChangeNone = -1;
// The game ends.
constexpr int kRoomChangeEndGame = -100;
// The game restarts from its first room.
constexpr int kRoomChangeRestartGame = -200;
// A saved game is loaded.
constexpr int kRoomChangeLoadGame = -300;
// The game ends after an error (or a request for a room that does not exist).
constexpr int kRoomChangeEndGameByError = -400;

extern int New_Room;
// True while the events of a room's end that is also the game's end run (its
// Room End, then the Game End): the room and every instance in it go with
// the game right after, so code that takes a screen down at every room end
// may leave it standing for the Game End events.
extern bool g_RoomEndsWithGame;
