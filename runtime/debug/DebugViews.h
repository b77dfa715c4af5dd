// The script-built panels of the debug overlay: a table of variable
// references, and views holding sections holding controls bound to those
// references. This is the model the overlay's "DebugView" window draws;
// scripts reach it through the dbg_* built-ins and ref_create.
//
// Handles that come back from scripts (views, sections, controls) are plain
// addresses a script could forge or keep after a delete, so every operation
// taking one looks it up among the live objects before reading it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/values/RValue.h"

class CWeakRef;
class ZVObjectBase;

// The element index that means "the whole variable".
constexpr int32_t kDbgNoIndex = INT32_MIN;
// The bits adding anything sets in GraphicsPerf::ms_DisplayFlags: the
// overlay shown, with its "DebugView" window.
constexpr uint32_t kDbgViewDisplayFlags = 0x40000100u;

// Where a value lives: a variable (slot) of an object, or something reached
// through another reference (parent), optionally one element of it, whose
// index may itself be read through a reference (indexRef).
struct DBGRef {
    int32_t parent = -1;
    int32_t indexRef = -1;
    CWeakRef* target = nullptr;  // the object holding the variable; cleared when it goes
    int32_t slot = -1;
    int32_t index = kDbgNoIndex;
    std::string name;  // the default label of controls bound to it
};

enum class DBGControlKind {
    Slider,
    DropDown,
    Watch,
    CheckBox,
    Colour,
    TextInput,
    Text,
    TextSeparator,
    Sprite,
    Button,
    SpriteButton,
    SameLine,
};

// Text-input kinds.
enum : int32_t { DBG_TEXT_INPUT_TEXT = 1, DBG_TEXT_INPUT_INTEGER = 2, DBG_TEXT_INPUT_REAL = 3 };

class DBGSection;
class DBGView;

class DBGControl {
public:
    DBGControl(DBGControlKind kind, bool fullWidth);
    ~DBGControl();
    DBGControl(const DBGControl&) = delete;
    DBGControl& operator=(const DBGControl&) = delete;

    DBGControlKind kind;
    int32_t id;      // unique over the run
    bool fullWidth;  // one column instead of a label column and a value column
    std::string label;
    int32_t ref = -1;        // the value; a button's function; a sprite's sprite
    int32_t spriteRef = -1;  // a sprite button's sprite
    int32_t imageRef = -1;   // a sprite's or sprite button's frame
    // Sliders (an integer slider keeps its whole numbers as doubles).
    double minimum = 0, maximum = 0, step = 0;
    bool integer = false;
    // Drop-downs: the element text the drop-down parses, or names and values.
    std::string elements;
    std::vector<std::string> names;
    std::vector<RValue> values;
    // Objects of those values (arrays and structs) the control keeps rooted
    // for the collector while it holds them.
    std::vector<ZVObjectBase*> rooted;
    int32_t inputKind = DBG_TEXT_INPUT_TEXT;
    std::string editBuffer;  // a text input's 1,024-byte edit buffer
    float alignment = 0;     // a separator's: 0 left, 0.5 centre, 1 right
    int32_t width = 0, height = 0;
    int32_t extra[4] = {0, 0, 0, 0};  // a sprite button's further integers
    uint32_t background = 0, tint = 0;
    DBGSection* section = nullptr;

    static int32_t ms_globalID;
};

class DBGSection {
public:
    std::string name;
    bool open = true;
    DBGView* view = nullptr;
    std::vector<std::unique_ptr<DBGControl>> controls;
};

class DBGView {
public:
    std::string name;
    bool shown = true;
    bool collapsed = false;
    int32_t x = -1, y = -1, width = 500, height = 400;  // x, y -1: no position given
    std::vector<std::unique_ptr<DBGSection>> sections;
    DBGSection* currentSection = nullptr;
};

// References. Each creation returns the new reference's index in the table;
// references live until Debug_ResetViews.
int Debug_CreateRef(const char* name, ZVObjectBase* object, int slot, int index);
int Debug_CreateRefDBIndex(const char* name, ZVObjectBase* object, int slot, int indexRef);
int Debug_CreateRef(int parent, int index);
int Debug_CreateRef(int parent, int slot, int index);
int Debug_CreateRef2(int parent, int indexRef);
// Stores a reference (taken over) in the first free slot, growing the table
// by half (at least to 15) when full.
int SetDbgRefSlot(DBGRef* ref);
// The reference at an index in use, else null.
const DBGRef* Debug_GetRef(int index);
int Debug_RefCount();
int Debug_RefCapacity();

// Views and sections. A new view or section becomes the current one; new
// controls go into the current view's current section, "Default" ones being
// made when there are none.
DBGView* Debug_AddView(const char* name, bool shown, int x, int y, int width, int height);
DBGSection* Debug_AddSection(const char* name, bool open);
bool Debug_ViewExists(const void* handle);
bool Debug_SetView(const void* handle);
bool Debug_DeleteView(const void* handle);
bool Debug_SectionExists(const void* handle);
bool Debug_SetSection(const void* handle);
bool Debug_DeleteSection(const void* handle);
bool Debug_ControlExists(const void* handle);
bool Debug_DeleteControl(const void* handle);
const std::vector<std::unique_ptr<DBGView>>& Debug_Views();
DBGView* Debug_CurrentView();

// Controls: each returns the new control, or null (nothing made) when a
// reference it needs is not in use. A null label takes the reference's name.
DBGControl* Debug_AddSlider(const char* label, int ref, double minimum, double maximum, double step);
DBGControl* Debug_AddSliderInt(const char* label, int ref, int minimum, int maximum, int step);
DBGControl* Debug_AddDropDown(const char* label, int ref, const char* elements);
// The names and values are copied.
DBGControl* Debug_AddDropDown(const char* label, int ref, int count, const char** names, const RValue* values);
DBGControl* Debug_AddWatch(const char* label, int ref);
DBGControl* Debug_AddCheckBox(const char* label, int ref);
DBGControl* Debug_AddColour(const char* label, int ref);
DBGControl* Debug_AddSameLine();
DBGControl* Debug_AddButton(const char* label, int ref, int width, int height);
DBGControl* Debug_AddSpriteButton(const char* label, int actionRef, int spriteRef, int imageRef, int width, int height,
                                  int a, int b, int c, int d, uint32_t background, uint32_t tint);
// The kind's first letter: "d" or "i" an integer, "f", "g" or "r" a real, else text.
DBGControl* Debug_AddTextInput(const char* label, int ref, const char* kind);
// For texts and separators the reference is optional; null only when there
// is neither a label nor a reference in use.
DBGControl* Debug_AddText(const char* label, int ref);
// Alignment kind 1 centres, 2 aligns right, anything else left.
DBGControl* Debug_AddTextSeparator(const char* label, int ref, int alignment);
DBGControl* Debug_AddSprite(const char* label, int spriteRef, int imageRef, int width, int height);

// Fonts the overlay loads at its next start: the file's bytes (copied), the
// size and the glyph range.
struct DebugFontRequest {
    std::vector<uint8_t> data;
    int size = 8;
    int range = -1;
};
void Debug_AddFont(const uint8_t* data, int length, int size, int range);
const std::vector<DebugFontRequest>& Debug_FontRequests();
// Hands the queued requests over (oldest first) and empties the queue.
std::vector<DebugFontRequest> Debug_TakeFontRequests();

// Frees every view, section, control, reference and font request (the end
// of the run).
void Debug_ResetViews();
