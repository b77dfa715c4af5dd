// What the events of the text fields' context menu `ob_context_menu` share:
// the objects and events it names, its panels' geometry and the hit tests
// over them.
//
// Invariants the events keep together: element 0 of `context_menu_path` and
// of `context_menu_path_new` is always the top menu 0; the layout gives
// `context_menu_path_sizes` one rectangle [x, y, w, h] per menu of
// `context_menu`, indexed by menu index (never by path position); a menu of
// n entries is n rows of `global.event_height_max` high.
#pragma once

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::pickers {

// A panel's rectangle in room coordinates.
struct Panel {
    double x = 0, y = 0, w = 0, h = 0;
};

// The menu tree as texts: menu i's title is element 0, its labels follow.
using Menus = std::vector<std::vector<std::string>>;
Menus MenusOf(CInstance* menu);
// The row height of the application (also the menus' horizontal margin).
double RowHeight();
Panel PanelOf(CInstance* menu, int menuIndex);
// The open path or the pending path as menu indices.
std::vector<int> PathOf(CInstance* menu, const char* name);
void SetPath(CInstance* menu, const char* name, const std::vector<int>& path);

// The pointer lies in the panel: left and right edges included, the bottom
// edge belonging to what lies below.
bool PanelHolds(const Panel& panel, double mx, double my);
// The 1-based row under the pointer, clamped to the menu's entries.
int RowUnder(const Panel& panel, double my, int entries);
// The first open position whose panel holds the pointer, or -1.
int OpenPositionUnder(CInstance* menu, double mx, double my);

// The pointer in room coordinates (defined with the pickers' shared helpers).
double MouseX(CInstance* self);
double MouseY(CInstance* self);

// The numbering entries: the chip's smart code of a label, "" for any other.
std::string SmartCodeOf(const std::string& label);
// Inserts a numbering placeholder into the menu's field and creates its
// chip with `code` (read-only and vanished fields get nothing).
void InsertNumbering(CInstance* menu, const std::string& code);

}  // namespace tovarin::pickers
