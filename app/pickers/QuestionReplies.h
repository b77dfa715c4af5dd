// The two confirmed actions that look done before the web service has
// answered: removing a course from the library and deleting a student.
// Each request's id is kept on the persistent controller with what went
// (the library row and its place; the student's record and row), and the
// controller's reply event hands every reply here first: a refusal, any
// other text or a failed request puts back what went and says so in a
// statement window.
//
// Invariants: an entry lives from its post to its final reply (progress
// reports leave it); a reply is matched by its request id alone; a row is
// put back only into the same library list, and only when the list does
// not hold that course again.
#pragma once

#include <string>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::pickers {

// A library removal posted for `viewer`: the grid row's values (an array,
// or undefined when the grid held no such row) at `rowIndex`, and whether
// the open course's `is_in_library` was cleared with it.
void TrackLibraryRemoval(const ZVRValue& requestId, const ZVRValue& viewer, const ZVRValue& rowValues, double rowIndex,
                         bool clearedInLibrary);
// A student deletion posted for `student` (its record is destroyed after
// this), whose sidebar row was `row` at `rowIndex`.
void TrackStudentDeletion(const ZVRValue& requestId, CInstance* student, const ZVRValue& row, double rowIndex);

// Whether a deletion of the student is waiting for the service's answer.
bool StudentDeletionPending(CInstance* controller, const std::string& username);

// What a request that could not even be sent shows (nothing was removed).
void ShowFailedLibraryRemoval(CInstance* self);
void ShowFailedStudentDeletion(CInstance* self);

// The reply event's first test: true when the reply (async_load) belongs
// to a tracked request and has been dealt with here.
bool AnswerTrackedReply(CInstance* controller, const ZVRValue& asyncLoad);

// At the start of every room: a statement kept back because its room was
// restarting (a restart ends every window of the room).
void ShowStatementAfterRestart(CInstance* controller);

}  // namespace tovarin::pickers
