// The upload queue's posts in flight and their answers. A drain keeps, per
// post, its request id and queue entry in the controller's map
// "uploads_in_flight" (and, for a file that keeps a base, the text posted).
// An upload stays until the service has kept it or can never keep it:
// - a post that failed (no connection, an HTTP status outside 200-299) is
//   queued again for the next drain;
// - "SYNC:NO ACCOUNT" (a password changed elsewhere, a sign-in lockout, a
//   link ended) is queued again, but its credential is not sent again on
//   its own: the upload goes under the account's current credential, or
//   waits for a sign-in with one try only now and then (SignInVerdicts.h),
//   since every refused try counts towards locking the person out; the
//   person is told once, until an upload of that account is kept again;
// - an answer that is none of the service's is queued again and its
//   account's uploads wait a number of drains that doubles with each such
//   answer in a row, up to kMostDrainsHeld;
// - the service's answer that it no longer holds the base an upload named
//   queues it again, to go with its base whole (SyncBases.h);
// - "UPLOADED:ERROR <reason>" (a newer copy stored, the service's limits):
//   the person is told once in a statement window, which names the course
//   by its title and says when it goes again; the local copy stays as it
//   is and is queued again, its file waiting kFirstDrainsRefused drains,
//   twice as many after each refusal in a row, up to kMostDrainsRefused;
// - "UPLOADED:" (or a "SYNC:" list, the answer to a merged upload) is kept:
//   the text posted becomes the file's base.
// The upload post of a "SYNC:" list's UPLOAD item is kept the same way.
// A drain sends many files under one credential at once only when the
// service accepted that credential since the last drain; otherwise one post
// under it goes first and the others stay queued, in their order, for its
// answer: taken, they go with the next drain (at the program's end, at once);
// refused, they wait as above. A password changed on another computer then
// costs one refused check, however many files the drain holds.
#pragma once

#include <chrono>
#include <string>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::sync {

inline constexpr const char* kUploadQueue = "upload_array";
inline constexpr const char* kUploadsInFlight = "uploads_in_flight";
// The most drains (of 90 steps each) uploads wait after answers that are
// none of the service's.
inline constexpr int kMostDrainsHeld = 64;
// The drains (of 90 steps each) a refused file waits: about a minute at
// first, at most about an hour and a half.
inline constexpr double kFirstDrainsRefused = 40, kMostDrainsRefused = 40 * 64;

// The file's whole text, every line with its break, as the text-file
// built-ins read it; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string* text);

// The controller's map in the named instance variable, made when it has
// none (or the one it names is gone).
ZVRValue ControllerMap(CInstance* controller, const char* name);

// The controller's map of posts in flight, made when it has none.
ZVRValue UploadsInFlight(CInstance* controller);

// Appends the entry to the controller's queue unless it is queued already.
void RequeueUpload(CInstance* controller, const ZVRValue& entry);

// Whether the file at the local path (account name, separator, file name)
// waits in the queue or in a post still on its way: its local copy holds
// changes the service has not acknowledged yet.
bool AwaitingUpload(CInstance* controller, const std::string& localPath);

// Whether an upload of the file waits (AwaitingUpload) with something in it
// the service has not acknowledged. A course file whose local copy is its
// base, and whose posts still on their way carry only that base, holds
// nothing unsent whatever waits (a second entry of the same file under a
// credential the service refuses, an upload queued again after another
// entry's was kept): what the service holds may take its place, and that
// upload then sends the service's own copy back, which changes nothing.
bool AwaitingChanges(CInstance* controller, const std::string& localPath);

// A copy the service holds was put in place of the file: it is the base
// from now on, and the answers to posts made before it (which carried the
// base it replaced) leave the base as it is.
void TakeServiceCopyAsBase(CInstance* controller, const std::string& localPath, const std::string& text);

// The local path of a queue entry (account(password)/file): the entry
// without its "(...)", with the platform's separator.
std::string UploadLocalPath(const std::string& entry);

// Posts the file's text as an upload of the entry (account(password)/file)
// and keeps the post in flight; with `queued`, as the drain posts (its
// sync id and override fields). False when the post could not be made.
bool PostUpload(CInstance* controller, const std::string& entry, const std::string& text, bool queued);

// What becomes of the uploads waiting for the answer to a first post under
// their credential when it does not come within the bound: kept in the queue
// (their files stay, and go again from their newer stamps), or sent (their
// files may be gone before the next drain: "Forget Account" deletes them).
enum class UnansweredFirstPost { kKeepTheRest, kSendTheRest };

// Drains the queue at once, as signing out does: uploads that wait for the
// answer to a first post under their credential go once it is in and
// taken, for at most `bound` (the program waits for those answers).
void SendUploadsNow(CInstance* controller, std::chrono::milliseconds bound, UnansweredFirstPost unanswered);

// For a program that is ending: drains the queue (its posts, the files the
// ending just saved among them) and waits, for a bounded time, until they
// have reached the service; uploads that wait for the answer to a first
// post under their credential go once it is in and taken, within the same
// bound. What does not arrive is sent again from its newer stamp at the
// next sign-in.
void SendUploadsBeforeEnd(CInstance* controller);

// For the controller's HTTP event: true when `async_load` is the reply of
// an upload, which it then handles whole (its text read once): a failure or
// a refusal that may pass later is queued again; an answer the service
// kept or can never keep is settled, then dispatched as any reply. False
// for any other result.
bool SettleUploadReply(CInstance* controller, const ZVRValue& asyncLoad);

}  // namespace tovarin::sync
