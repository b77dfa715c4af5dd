// The high-score table: the ten best (name, score) pairs, kept in descending
// order and stored in the save area as "hiscore.dat".
#pragma once

#include <cstdint>

inline constexpr int kHighScoreCount = 10;
// Names are cut to this many bytes when they enter the table, so that every
// record written can be read back.
inline constexpr uint32_t kHighScoreMaxName = 256;

// The name of an empty entry.
extern const char* const HighScore_Nobody;
// Set when an entry was added since the last load or write.
extern bool g_HighScore_Changed;

namespace HighScore {
// The position, from 0, of the entry added last (-1 before any).
extern int newind;

// Name and score of a position 1 to 10; "<nobody>" and 0 outside.
void GetAll(int position, const char** name, int* score);
const char* GetName(int position);
int GetScore(int position);
// Replaces the entry at a position 1 to 10 (a null name gives ""); nothing outside.
void SetAll(int position, const char* name, int score);
}  // namespace HighScore

void INITIALIZE_Score();
void FINALIZE_Score();
// Every entry ("<nobody>", 0).
void HighScore_Clear();
// Inserts after the entries of equal or higher score; nothing when no entry is lower.
void HighScore_Add(const char* name, int score);
int HighScore_Value(int position);
const char* HighScore_Name(int position);
void HighScore_Show(int position);
// Loads "hiscore.dat" from the save area; a missing, short, foreign or
// damaged file leaves the table as it was.
void HighScore_InitLoad();
// The same over the bytes of such a file.
void HighScore_LoadFromMemory(const uint8_t* data, uint32_t size);
