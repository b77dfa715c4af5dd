// What the sidebar's events and its settings pop-up share: the objects,
// rooms and sprites they name, the layer widgets are made on, the account
// checks that decide what a user may change, and the row geometry every hit
// test and the drawing agree on. Widgets are made at (0, 0); the room
// layout and the sidebar's drawing place them.
//
// Invariant: row i of the sidebar spans, in room pixels, from
// RowTop(sidebar, i) to RowTop(sidebar, i) + `item_height`; the view list
// sits above the rows and takes ViewBlock(sidebar) pixels, the section gap
// included when the list is not empty.
#pragma once

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::sidebar {

constexpr const char* kWidgetLayer = "la_10";
constexpr double kNothingSelected = -1;

// The student permissions the sidebar reads (entries of `permissions`).
constexpr int kPermissionAddCourses = 0;
constexpr int kPermissionEditCourses = 1;
constexpr int kPermissionCalendars = 7;
constexpr int kPermissionReorder = 8;
constexpr int kPermissionShowHide = 9;

// A new widget of the object on the widget layer at (0, 0).
ZVRValue MakeWidget(CInstance* self, int object);

// The signed-in account (row 0 of `accounts`) is a student's.
bool StudentAccount();
// A student signed in to their own account: no teacher is working in it.
bool Restricted();
// A restricted account may use the control only with the permission.
bool Permitted(int permission);

double Room(CInstance* self);
bool InRoom(CInstance* self, int room);

// The view list's height above the rows: its entries and, when it has
// any, the section gap.
double ViewBlock(CInstance* sidebar);
// The top of row i in room pixels, scroll offset included.
double RowTop(CInstance* sidebar, int row);

// Runs user event n of the instance, or of every instance of an object.
void UserEvent(const ZVRValue& target, int n);
// sc_ai_change with its two flags.
void Replan(CInstance* self, bool freeTime, bool timeLeft);

}  // namespace tovarin::sidebar
