// Course files put in place by a download while the account is open. The
// account reads its course files only when it is loaded: a newer copy
// placed later (the service's merge of the student's upload with the
// teacher's grade, which its answer to that upload asks the program to
// download) would stay on disk while the screen and the next save went on
// with the record's older rows. Each such file is read again into its
// record, and the plan is made again, as soon as a calendar view or the
// dashboard is shown (at once when one is: the download's own event reads
// it, so that no press comes between).
//
// Invariants: only files of the signed-in account's folder whose record
// exists are read, into that record (what holds it keeps it); a file that
// does not decode leaves its record as it was. Files placed during a
// sign-in are read by the account's load itself and are forgotten there.
#pragma once

#include <string>

class CInstance;

namespace tovarin::sync {

// A download just put the course file at path (account name, separator,
// course id + ".course").
void NoteCoursePlaced(CInstance* controller, const std::string& path);

// The account was loaded: what was placed before is in its records.
void ForgetPlacedCourses(CInstance* controller);

// Run by the controller every step and after each download is placed:
// while a calendar view or the dashboard is shown and the account is open
// (not being signed in), reads the noted files of the signed-in account into
// their records and plans again. True when a record was read again.
bool TakeInPlacedCourses(CInstance* controller);

}  // namespace tovarin::sync
