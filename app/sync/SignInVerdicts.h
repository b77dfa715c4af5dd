// What the service last said of each credential (account address,
// "name(password)") this program sends with its uploads and questions.
// Every request the service refuses for its credential counts as a failed
// sign-in from this computer, and enough of them in the service's window
// lock that name out at this address: then even the right password typed
// here is refused. So a refused credential is not sent again on its own:
// - an upload under it goes under the credential this program now holds for
//   the same account (a sign-in since, a student's record), when that one
//   differs and has not been refused;
// - otherwise it waits in the queue, its file untouched, and one request
//   under the refused credential goes every kDrainsBetweenProbes drains,
//   far apart enough that these tries alone never add up to a lockout
//   (the service forgives failures after its window, a quarter hour);
// - a sign-in the service accepts, or any request it answers under the
//   credential, ends the refusal.
// What the service accepted is known only as of its answer: a password
// changed on another computer since makes the next request under the old
// one a refused check. So the register also keeps the credentials accepted
// since the upload queue's last drain, which may send many files under one
// credential at once only when its acceptance is that fresh.
#pragma once

#include <string>
#include <unordered_set>

class CInstance;

namespace tovarin::sync {

inline constexpr const char* kRefusedSignIns = "refused_sign_ins";  // address -> drains until a try
inline constexpr const char* kAcceptedSignIn = "accepted_sign_in";  // [name, password]
inline constexpr const char* kFreshSignIns = "fresh_sign_ins";      // address -> true, since the last drain
// About half an hour of drains of 90 steps at 60 steps a second: twice the
// service's window for failed sign-ins.
inline constexpr double kDrainsBetweenProbes = 1200;

// The account address of an upload entry or file address: its text up to
// and with its first ")".
std::string EntryAddress(const std::string& entry);

void NoteSignInRefused(CInstance* controller, const std::string& address);
void NoteSignInAccepted(CInstance* controller, const std::string& address);
bool SignInRefused(CInstance* controller, const std::string& address);
// The credentials the service accepted since the last call (and not
// refused after): the drain takes them, and the next drain starts afresh.
std::unordered_set<std::string> TakeFreshSignIns(CInstance* controller);
// One drain has passed for every refused credential.
void CountDownSignInProbes(CInstance* controller);
// True when a refused credential may be tried once now; the next try is
// then a whole wait away, whoever (an upload, the beat) takes this one.
bool TakeSignInProbe(CInstance* controller, const std::string& address);

// The credential of the last sign-in the service accepted in this run. The
// account file read at the account's load may hold another password (a
// copy saved before the password changed, a damaged file): the accepted
// one wins, or every upload of the session would go under a refused one.
void RememberAcceptedSignIn(CInstance* controller, const std::string& name, const std::string& password);
bool AcceptedSignIn(const std::string& name, std::string* password);

// The address this program now holds for the account: its row in the
// account table (row 0 first), else a teacher's record of that student;
// empty when it knows none.
std::string CurrentAddress(const std::string& accountName);

}  // namespace tovarin::sync
