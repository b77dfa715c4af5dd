// The persistent controller's HTTP event: every HTTP result of the
// application arrives there. Results whose request id stands in one of the
// controller's two download lists are account-file downloads, placed here;
// every other finished request is a reply of the web service, whose leading
// keyword alone selects its handling.
//
// Invariants:
// - `list_of_downloads` holds one entry per account file of the current
//   batch that has not ended: a request id (>= 0) once its GET is in
//   flight, a negative placeholder while it waits for a free slot. At most
//   kMaxFetchesInFlight GETs are in flight; waiting fetches start in the
//   order they were asked for. The batch ends (`sc_done_downloading`, once)
//   when the list becomes empty, whether its files arrived or failed.
// - A failed download (status < 0, or an HTTP status outside 200-299)
//   leaves no file behind and places nothing.
// - A name taken from a reply becomes part of a local path only when it is
//   bare (BareFileName); account names only when they pass the e-mail rules.
//   Every local path written here stays inside the save area.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::sync {

inline constexpr int kMaxFetchesInFlight = 8;
inline constexpr const char* kDownloadsFolder = "downloads";

// The whole event for one result (`async_load`, or a map a test made).
void AnswerHttpResult(CInstance* controller, const ZVRValue& asyncLoad);

// Steps of the event, in their order.
// The tracked downloads; true when the result's id stood in neither list.
bool HandleTrackedDownloads(CInstance* controller, const ZVRValue& asyncLoad);
// The keyword tests on a finished reply's text.
void DispatchReply(CInstance* controller, const std::string& reply, const ZVRValue& requestId);
// Tests 1 to 7 (update, sign-up, sign-in); true when one matched.
bool AnswerSignInReply(CInstance* controller, const std::string& reply, const ZVRValue& requestId);
// Tests 8 to 12 (sync and transfer); true when one matched.
bool AnswerTransferReply(CInstance* controller, const std::string& reply, const ZVRValue& requestId);
// Tests 13 to 18 (invitations, library, ready-made calendars, student
// creation); true when one matched.
bool AnswerDialogReply(CInstance* controller, const std::string& reply);

// Posts the sign-in request for the login screen and remembers the
// credentials with its request id: "LOGIN" signs in with what was posted.
ZVRValue PostSignIn(CInstance* self, const std::string& email, const std::string& password);
// Posts "action=download" for an account address and remembers it with the
// request id, so that the reply is fetched for that account.
void PostDownloadRequest(CInstance* controller, const std::string& address);
// The account address a download post was made for; false when unknown.
bool DownloadPostAddress(CInstance* controller, const ZVRValue& requestId, std::string* address);

// Queues one account-file fetch of the current batch (url into the save
// area's path) and starts as many waiting fetches as free slots allow.
void FetchAccountFile(CInstance* controller, const std::string& url, const std::string& path);

// Ends the batch when nothing of it is left: the index file written, then
// `sc_done_downloading` on the controller.
void EndBatchIfEmpty(CInstance* controller);
// A student's "account.info" just put in place (path: the student's account
// name, the separator, "account.info"): the display name the student chose
// (its "main" value 1, when not empty) becomes the name of the teacher's
// record of that student and of its sidebar row, and the teacher's sidebar
// file keeps it. A newer account file is the student's newer choice, so it
// wins over the name held so far; nothing happens without such a record.
void TakeStudentDisplayName(CInstance* controller, const std::string& path);

// The GET address of an account file: every character of the account name,
// password and file name other than letters, digits, "@", ".", "_" and "-"
// percent-encoded.
std::string AccountFileUrl(const std::string& account, const std::string& password, const std::string& file);
// The feed of a public calendar id, every "#" of the id as "%23": public
// calendar ids hold "#", and a raw one would end the address there (the
// HTTP client sends no fragment), so the fetch would ask for another feed.
std::string CalendarFeedUrl(const std::string& calendarId);
// The calendar id of an iCalendar feed at an http(s) address that is not a
// Google feed: "w_" and the address, every character other than letters,
// digits, ".", "-" and "@" written "_" and two hexadecimal digits, so the id
// names a bare file and gives the address back (FeedOfCalendarId).
std::string FeedCalendarId(const std::string& address);
// The address of such an id; false for any other id.
bool FeedOfCalendarId(const std::string& id, std::string* address);
// A file name as a reply may name it: [A-Za-z0-9@._#-] only, no "..",
// not starting with ".".
bool BareFileName(std::string_view name);
// An account name a reply may name: accepted by the e-mail rules and bare.
bool AcceptableAccountName(CInstance* self, const std::string& name);
// The extension kinds fetched from the service.
bool FetchedKind(std::string_view name);

// Writes a statement window (title and text) on "la_11".
void ShowStatement(CInstance* self, const std::string& title, const std::string& text);
// `sc_show_debug_message` with the text.
void DebugMessage(CInstance* self, const std::string& text);

}  // namespace tovarin::sync
