// What the two ways of forgetting the signed-in account (the account
// selector's entry and the File menu's) share: the marker that has
// sc_clean_accounts remove the account's folder, and the return to the
// login screen with the account list read again.
#pragma once

class CInstance;

namespace tovarin::accounts {

// Writes the empty marker into the signed-in account's folder before
// anything is closed. A marker that cannot be stored (a refused name, a file
// that cannot be opened or whose close fails) is reported through
// sc_corrupt and kept out of the file index; false then, and the account
// stays signed in and open rather than half forgotten.
bool WriteForgetMarker(CInstance* self);

// The account folders read again and the login room next.
void ReloadAccountsAtLogin(CInstance* self);

}  // namespace tovarin::accounts
