// The account selector `ob_account_selector` (object 0 in the calendar rooms
// and the dashboard): a header strip with the signed-in account's picture and
// name, and a drop-down panel with the large picture, a greeting and the
// buttons "Switch Users" (or "Return to teacher account"), "Forget account"
// and "Change name". Its units: AccountSelector.cpp (Create, Destroy, the
// global left press, opening, closing and layout), AccountSelectorActions.cpp
// (the Step's buttons and name field, the picked picture's load and save) and
// AccountSelectorDrawing.cpp (Draw Begin and Draw End).
//
// Invariants: the widget variables hold an instance or -4, never a destroyed
// one; the buttons exist exactly while `dropdown` is true; `list` has one row
// per row of `accounts` as Create found it, column 0 a sprite the selector
// owns (deleted by Destroy) or the default picture (never deleted); the
// name field never puts an empty name into `list`[0][1].
#pragma once

#include <string>

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::accounts {

inline constexpr double kMenuClosed = -1;
inline constexpr int kUserOpen = 0, kUserClose = 1, kUserLayout = 2;
inline constexpr int kUploadAlarm = 2, kReloadAlarm = 11;

inline constexpr const char* kWidgetLayerTop = "la_11";
inline constexpr const char* kPictureFilter = "Image|*.jpg;*.png";
inline constexpr const char* kProfileFile = "profile.png";
inline constexpr const char* kMarkerFile = "delete.info";

// A menu of the text menu bar is open: the selector takes no press then.
bool TextMenuOpen();
// The instance a widget variable of the selector names, when it still exists.
CInstance* LiveWidget(CInstance* selector, const char* name);
// The pointer (room coordinates) on the header's clickable part, on the
// drop-down panel, on the large picture; every edge included.
bool PointerOnHeader(CInstance* selector);
bool PointerOnPanel(CInstance* selector);
bool PointerOnBigPicture(CInstance* selector);
// The greeting the open panel draws under the large picture: "Hi, " and the
// first word of the shown name.
std::string Greeting(CInstance* selector);
// The open panel's width: the header's, or wider where a button or the
// greeting needs it (a side margin each), up to the room's right edge.
double PanelWidth(CInstance* selector);
// The picture shown for the signed-in account: `list`[0][0] when it is a
// sprite of its own that exists, else the default picture.
ZVRValue ShownPicture(CInstance* selector);
// Ends the name field: a typed name (never an empty one) goes to
// `list`[0][1], the field is destroyed and its variable set to -4.
void CommitNameField(CInstance* selector);
// `accounts`[0][1] takes the shown name (nothing without a row 0).
void StoreShownName(CInstance* selector);
// Writes a picture that finished loading as the account's "profile.png"
// (100 x 100 raw pixels) and queues its copies; nothing when none waits.
void SavePendingPicture(CInstance* selector);

}  // namespace tovarin::accounts
