// The steady beat on which a signed-in program takes in what the other
// side of a course file wrote while it runs (a teacher's grade, a
// student's ticks, the same person on another computer). Every kBeatSeconds
// it asks the service, for each course file of the signed-in account (and,
// while a teacher's dashboard is shown, each course file of the teacher's
// students), whether the stored copy is still the one it last exchanged
// (the file's base, SyncBases.h): "action=download" for the file's address
// with "&base=" and the base's digest. The service answers an empty
// "DOWNLOAD:" list when nothing changed, so an unchanged file costs one
// short exchange and never travels; a changed one is named, fetched into
// the downloads folder as any account file is and placed against its base
// (Downloads.cpp), and what was placed is read into its record once a view
// shows it (PlacedCourses.h). The toolbar's "Sync" asks at once.
//
// Invariants:
// - a file is asked for at most once at a time, and only when it has a
//   base and no upload of it waits with changes in it (its upload's answer
//   brings back what the service made of it; an upload that would send only
//   the base, such as one the service keeps refusing, brings nothing);
// - nothing is asked while no account is open, while a sign-in downloads
//   (the controller's alarm 1 runs) or while a batch of downloads is under
//   way (its end shows what it brought);
// - the answers are told apart by their request ids, never by their text,
//   so a beat's answer starts no other reply's handling;
// - an account whose credential the service refused ("SYNC:NO ACCOUNT": a
//   password changed on another computer, a sign-in lockout, a teacher's
//   link that ended) is not asked about on every beat: every refused
//   question counts as a failed sign-in from this computer, and a question
//   each beat would soon lock out even the right password typed here. One
//   question under it goes only now and then, shared with the uploads'
//   tries (SignInVerdicts.h); an answered question ends the refusal;
// - in each beat one question under a credential goes first and the others
//   once it is answered, so that a password changed elsewhere since the
//   last beat costs one refused question, not one per course file.
#pragma once

#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::sync {

inline constexpr double kBeatSeconds = 4;
inline constexpr const char* kBeatStepsLeft = "beat_steps_left";
inline constexpr const char* kBeatPosts = "beat_posts";  // map: request id -> local path

// Run by the controller every step: asks when the beat comes round.
void BeatStep(CInstance* controller);
// Asks now (the "Sync" icon), and the beat starts again from here.
void BeatNow(CInstance* controller);
// For the controller's HTTP event: true when `async_load` answers a beat's
// question, which it then handles whole.
bool SettleBeatReply(CInstance* controller, const ZVRValue& asyncLoad);

}  // namespace tovarin::sync
