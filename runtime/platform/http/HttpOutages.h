// What the console says about failed requests: a server that cannot be
// reached is named once when its requests start failing and once when one
// of them completes again, not at every request a program keeps sending
// (a planner that syncs every second and a half would fill the console).
//
// Servers are told apart by their origin (scheme, host and port; user names
// and passwords in a URL are never kept or shown). A failure with another
// description than the one already reported is reported too.
#pragma once

#include <string>

// The console line for a failed request to `url`, or "" when the same
// failure of the same server has already been reported.
std::string HTTP_NoteFailure(const std::string& url, const std::string& description);
// The console line for a completed request to `url` whose server was
// failing, or "" when it was not.
std::string HTTP_NoteAnswer(const std::string& url);
// The origin of a URL as the lines show it ("http://127.0.0.1:8471").
std::string HTTP_Origin(const std::string& url);
// Forgets every server's state (a new run in tests).
void HTTP_ForgetOutages();
