// The sprite table: every sprite by its integer id, with names and the
// lookup by name. Slots are never reused: a deleted sprite leaves an empty
// slot and the table never shrinks.
#pragma once

#include <cstdint>
#include <vector>

class CSprite;

// Deletes every sprite and name (count 0) and empties the lookup.
void Sprite_Init();
// Reads the "SPRT" chunk into the table. A damaged chunk throws
// DataFileError and leaves the table as it was.
void Sprite_Load(uint8_t* data, uint32_t length, uint8_t* base);
// The textures of every sprite, once graphics are up.
void Sprite_InitTextures();
int Sprite_Number();
bool Sprite_Exists(int id);
// "<undefined>" for a bad id or an empty slot.
const char* Sprite_Name(int id);
// The id of the sprite of that name (letter case counts), -1 when none.
int Sprite_Find(const char* name);
CSprite* Sprite_Data(int id);
// A number that changes whenever the picture sprite `id` draws may have
// changed: its frames or their pixels (added, replaced, merged, loaded in the
// background, deleted), its origin or nine-slice settings, or the pixels of
// any texture (pages loaded or flushed). 0 for an empty slot or a bad id; an
// unchanged number means the same frames draw the same pixels.
uint64_t Sprite_PixelGeneration(int id);
// The frame a draw of sprite `id` at `imageIndex` shows (a draw with an
// image index below 0 passes the drawing instance's); -1 when it draws none.
int Sprite_FrameShown(int id, float imageIndex);
void Sprite_List(std::vector<int>& out);
int CountSprites();
bool Sprite_Delete(int id);
void Sprite_Free();
void Sprite_FreeTextures();
// The number of sprites the data file defined (ids below it are its own).
int Sprite_OriginalNumber();
// Appends a sprite made at run time under a name; returns its id.
int Sprite_Add(CSprite* sprite, const char* name);
// Appends a slot holding a new empty sprite, named `name` or, without one,
// "__newsprite" and the new id; returns the id.
int Sprite_AddEmpty(const char* name);
// Gives the last slot back (an add that failed): its sprite and name go.
void Sprite_RemoveLast();
// Puts a new empty sprite named "__newsprite<id>" into the emptied slot
// `id`; the slot's sprite, or null for an id outside the table.
CSprite* Sprite_FillSlot(int id);
void FINALIZE_Sprite_Main();
void FINALIZE_Sprite_Class();
