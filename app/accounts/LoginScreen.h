// The login screen `ob_login` (object 46 in room 11): the saved accounts as
// circles, and three pages (0 sign-in, 1 registration, 2 the new account's
// greeting and picture). Its units: LoginScreen.cpp (Create, Destroy, the
// alarms and room events, the saved accounts' pictures and downloads),
// LoginActions.cpp (the Step: what each page's buttons ask for),
// LoginEvents.cpp (page switch, saved-account sign-in, clicks, keys, the
// picked picture), LoginLayout.cpp (`sc_rm_login_arrange_objects`) and
// LoginDrawing.cpp (Draw and Draw End).
//
// Invariants: the widgets exist from Create to the end of the room and are
// never replaced; `list` has one row per row of `accounts` as Create found
// it; only the widgets of the page `mode` names are active after user
// event 0; nothing is posted for input that changes under escaping.
#pragma once

#include <string>

#include "app/core/AppIndices.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::accounts {

// The fixed dark red of the screen's shape and controls, and the dark blue
// of the download dots (red in the lowest byte).
inline constexpr double kDarkRed = 170;
inline constexpr double kDarkBlue = 11141120;

inline constexpr double kRadius = 130;
// The discs hold every page's form, texts and buttons, whose sizes follow
// the text: a line height H needs a radius of this many H (the page after
// registration, with its greeting, notice, picture and Finish button, needs
// the most). Below 130 / 7 (the usual text sizes) the radius stays 130.
inline constexpr double kRadiusPerLine = 7;
inline constexpr int kAccountFields = 6;
// More saved accounts than this give the circles a scroll bar.
inline constexpr int kAccountsWithoutScrollbar = 14;

inline constexpr int kPageSignIn = 0, kPageRegister = 1, kPageWelcome = 2;
inline constexpr int kUserShowPage = 0, kUserSignInSaved = 1;
inline constexpr int kFallbackAlarm = 1;
inline constexpr double kFallbackSteps = 30000;
inline constexpr double kSignUpRetrySteps = 300;
inline constexpr int kCirclePrecision = 64;
inline constexpr double kPictureSide = 100;

// A widget of the screen by its variable, as an instance id.
ZVRValue Widget(CInstance* login, const char* name);
// The typed text of a text field of the screen.
std::string TypedText(CInstance* login, const char* field);
// The rows of the screen's `list` (0 when it is no array).
int SavedRows(CInstance* login);
// The number of rows of the global `accounts` (0 when it is no array).
int AccountRows();
// Exchanges rows 0 and `row` of `accounts` over their six fields.
void SwapWithFirstAccount(int row);
// A question or statement window is open.
bool MessageWindowOpen();
// The band of saved-account row i: top y (its bottom is top + 2H).
double RowTop(CInstance* login, int row);
// The pointer lies in the band of row i (edges included).
bool PointerInRow(CInstance* login, int row);
// A picture's save, shared by every screen that stores one as the account's
// "profile.png": the square surface kept in `surface_to_save` (made again,
// side by side, when it is gone), set as the drawing target and cleared to
// transparent.
ZVRValue PictureSurfaceAsTarget(CInstance* self, double side);

// The save's end: the surface freed and `surface_to_save` emptied; when the
// picture was written, the first account row marked as having its own
// picture (field 0) and the picture and account file queued.
void FinishPictureSave(CInstance* self, const ZVRValue& surface, bool written);

// Marks the first row of `accounts` as having its own picture (field 0).
void MarkFirstAccountPictured();

// The statement window of a refusal or notice, on "la_11".
void Statement(CInstance* self, const std::string& title, const std::string& text);

}  // namespace tovarin::accounts
