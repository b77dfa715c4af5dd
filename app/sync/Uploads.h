// The upload queue's posts in flight. A drain keeps, per post, its request
// id and queue entry in the controller's map "uploads_in_flight"; the reply
// of a post that failed (no connection, or an HTTP status outside 200-299)
// puts its entry back into "upload_array" for the next drain, so a failed
// post never loses the change it carried. An answer of the service, whatever
// it says, takes the entry out of the map for good.
#pragma once

#include <string>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::sync {

inline constexpr const char* kUploadQueue = "upload_array";
inline constexpr const char* kUploadsInFlight = "uploads_in_flight";

// The file's whole text, every line with its break, as the text-file
// built-ins read it; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string* text);

// The controller's map of posts in flight, made when it has none.
ZVRValue UploadsInFlight(CInstance* controller);

// Appends the entry to the controller's queue unless it is queued already.
void RequeueUpload(CInstance* controller, const ZVRValue& entry);

// Whether the file at the local path (account name, separator, file name)
// waits in the queue or in a post still on its way: its local copy holds
// changes the service has not acknowledged yet.
bool AwaitingUpload(CInstance* controller, const std::string& localPath);

// For a program that is ending: drains the queue (its posts, the files the
// ending just saved among them) and waits, for a bounded time, until they
// have reached the service; what does not arrive is sent again from its
// newer stamp at the next sign-in.
void SendUploadsBeforeEnd(CInstance* controller);

// For the controller's HTTP event: true when `async_load` is the reply of
// an upload and the event has nothing more to do with it (a failure, now
// queued again, or a reply still arriving); false otherwise, also for an
// upload the service answered, whose text the event then reads as any other.
bool SettleUploadReply(CInstance* controller, const ZVRValue& asyncLoad);

}  // namespace tovarin::sync
