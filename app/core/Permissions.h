// What a student signed in to his own account may do, as his teacher set it
// in "permissions". A teacher, an account of one's own making with every
// permission, and a teacher working in a student's account are not limited.
#pragma once

namespace tovarin::core {

// Whether the user may change an item's due (pinned) date: drag it to
// another day, remove it, or unpin it. Only a student in his own account
// needs the teacher's "Change due dates" permission for that.
bool MayChangeDueDates();

}  // namespace tovarin::core
