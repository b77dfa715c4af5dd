// Path built-ins over the path table. A path argument is checked against the
// table's length only: an emptied slot inside it reaches the built-in, which
// answers for a missing path itself.
#include "runtime/builtins/world/PathFunctions.h"

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/world/Path.h"

namespace {

using namespace assetresults;

// Reads argument i as a path reference checked against the current table length. Path_Number() is
// asked on each call, so the bound follows the table as it grows. Both trailing flags are false
// here, unlike in path_exists and path_get_name.
int32_t StrictPath(RValue* args, int i) {
    return ZVGetRef(args, i, reftag::kPath, Path_Number(), nullptr, false, false);
}

// The path of a strict argument, or null for an emptied slot.
CPath* PathArg(RValue* args, int i) { return Path_Data(StrictPath(args, i)); }

// A number read from the path, or -1 without one.
template <typename Read>
void PathQuery(RValue& result, RValue* args, Read read) {
    // Takes the reader as a callable so that the missing-path answer of -1 is written once. The
    // reader gets a const reference and runs only when the slot holds a path.
    const CPath* path = PathArg(args, 0);
    SetNumber(result, path ? read(*path) : -1.0);
}

}  // namespace

// Passes true for both trailing ZVGetRef flags, where StrictPath passes false, and leaves the
// verdict to Path_Exists. An emptied slot is therefore a normal question here, answered with 0.
void F_PathExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZVGetRef(args, 0, reftag::kPath, Path_Number(), nullptr, true, true);
    SetNumber(result, Path_Exists(index) ? 1 : 0);
}

// Works from the index alone and doesn't fetch the path, so the text for an emptied slot is
// whatever Path_Name gives for it.
void F_PathGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZVGetRef(args, 0, reftag::kPath, Path_Number(), nullptr, true, false);
    SetText(result, Path_Name(index));
}

void F_PathGetLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    PathQuery(result, args, [](const CPath& p) { return double(p.GetPathLength()); });
}

void F_PathGetKind(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    PathQuery(result, args, [](const CPath& p) { return double(p.GetKind()); });
}

// Doesn't use PathQuery, because a missing path answers 0 here, the same as an open one, and not
// -1.
void F_PathGetClosed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = PathArg(args, 0);
    SetNumber(result, path && path->GetClosed() ? 1 : 0);
}

void F_PathGetPrecision(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    PathQuery(result, args, [](const CPath& p) { return double(p.GetPrecision()); });
}

void F_PathGetNumber(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    PathQuery(result, args, [](const CPath& p) { return double(p.GetCount()); });
}

// The point index is read only when the path exists and goes to GetPoint unchecked, so handling of
// an index outside the points rests with GetPoint. The y and speed readers below work the same
// way. As -1 can also be a real coordinate, the result alone doesn't prove that the path is
// missing.
void F_PathGetPointX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = PathArg(args, 0);
    SetNumber(result, path ? double(path->GetPoint(ZVGetInt32(args, 1)).x) : -1.0);
}

void F_PathGetPointY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = PathArg(args, 0);
    SetNumber(result, path ? double(path->GetPoint(ZVGetInt32(args, 1)).y) : -1.0);
}

void F_PathGetPointSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = PathArg(args, 0);
    SetNumber(result, path ? double(path->GetPoint(ZVGetInt32(args, 1)).speed) : -1.0);
}

// Takes a position along the path as a float, where the path_get_point_ readers take a whole point
// index. The y and speed versions below follow the same pattern.
void F_PathGetX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = PathArg(args, 0);
    SetNumber(result, path ? double(path->XPosition(ZVGetFloat(args, 1))) : -1.0);
}

void F_PathGetY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = PathArg(args, 0);
    SetNumber(result, path ? double(path->YPosition(ZVGetFloat(args, 1))) : -1.0);
}

void F_PathGetSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = PathArg(args, 0);
    SetNumber(result, path ? double(path->Speed(ZVGetFloat(args, 1))) : -1.0);
}

// The setters and the point and transform edits below share one pattern: an emptied slot makes the
// call do nothing, with no error, and the remaining arguments are then not read. They also leave
// the result untouched.
void F_PathSetKind(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->SetKind(ZVGetInt32(args, 1));
}

void F_PathSetClosed(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->SetClosed(ZVGetBool(args, 1));
}

void F_PathSetPrecision(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->SetPrecision(ZVGetInt32(args, 1));
}

// Returns the new path as a tagged reference, while path_duplicate returns its index as a plain
// number.
void F_PathAdd(RValue& result, CInstance*, CInstance*, int, RValue*) { SetRef(result, reftag::kPath, Path_Add()); }

void F_PathDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictPath(args, 0);
    // Tested before the copy so that a missing source raises the error and leaves the result
    // unset.
    if (!Path_Exists(index)) {
        ZVError("Trying to duplicate non-existing path.");
        return;
    }
    SetNumber(result, Path_Duplicate(index));
}

// The destination comes first and the source second, as in path_append. Both are passed on as
// indices, and Path_Assign reports through its return value whether the copy succeeded.
void F_PathAssign(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t destination = StrictPath(args, 0);
    const int32_t source = StrictPath(args, 1);
    if (!Path_Assign(destination, source)) ZVError("Error assigning a path.");
}

void F_PathAppend(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Both arguments are converted before either is tested, so the source is still read when the
    // destination is missing.
    CPath* destination = PathArg(args, 0);
    const CPath* source = PathArg(args, 1);
    if (!destination) {
        ZVError("Appending to non-existing path.");
        return;
    }
    // A missing source is skipped without an error, unlike a missing destination. Both arguments
    // may name the same path, in which case Append receives its own object as the source.
    if (source) destination->Append(source);
}

void F_PathDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictPath(args, 0);
    // The return value of Path_Delete doubles as the existence test, so no separate lookup is
    // made. The result is set to 1 only after a successful delete.
    if (!Path_Delete(index)) {
        ZVError("Trying to delete non-existing path.");
        return;
    }
    SetNumber(result, 1);
}

// Arguments 1 to 3 become the new point's values in the order AddPoint takes them. Inserting and
// changing a point put the point index in front, which moves those values to arguments 2 to 4.
void F_PathAddPoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->AddPoint(ZVGetFloat(args, 1), ZVGetFloat(args, 2), ZVGetFloat(args, 3));
}

void F_PathInsertPoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0))
        path->InsertPoint(ZVGetInt32(args, 1), ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4));
}

void F_PathChangePoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0))
        path->ChangePoint(ZVGetInt32(args, 1), ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4));
}

// The index is passed through as given; the bounds are left to DeletePoint.
void F_PathDeletePoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->DeletePoint(ZVGetInt32(args, 1));
}

// Empties the path but keeps its slot, so the index stays valid, unlike after path_delete.
void F_PathClearPoints(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Clear();
}

// Reverse, mirror and flip edit the path in place and take nothing but the path itself.
void F_PathReverse(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Reverse();
}

void F_PathMirror(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Mirror();
}

void F_PathFlip(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Flip();
}

// One float for the rotation, while rescale and shift below each take two, one per axis. All three
// change the stored path, so repeated calls add up.
void F_PathRotate(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Rotate(ZVGetFloat(args, 1));
}

void F_PathReScale(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Scale(ZVGetFloat(args, 1), ZVGetFloat(args, 2));
}

void F_PathShift(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPath* path = PathArg(args, 0)) path->Shift(ZVGetFloat(args, 1), ZVGetFloat(args, 2));
}

// Binds each script name to its handler. The number is the argument count and has to cover the
// highest index the handler reads: F_PathInsertPoint reads up to args[4], so path_insert_point is
// registered with 5. A handler that gains an argument needs its count raised here too, since the
// handlers don't check argc themselves.
void InitPathFunctions() {
    Function_Add("path_exists", F_PathExists, 1, false);
    Function_Add("path_get_name", F_PathGetName, 1, false);
    Function_Add("path_get_length", F_PathGetLength, 1, false);
    Function_Add("path_get_kind", F_PathGetKind, 1, false);
    Function_Add("path_get_closed", F_PathGetClosed, 1, false);
    Function_Add("path_get_precision", F_PathGetPrecision, 1, false);
    Function_Add("path_get_number", F_PathGetNumber, 1, false);
    Function_Add("path_get_point_x", F_PathGetPointX, 2, false);
    Function_Add("path_get_point_y", F_PathGetPointY, 2, false);
    Function_Add("path_get_point_speed", F_PathGetPointSpeed, 2, false);
    Function_Add("path_get_x", F_PathGetX, 2, false);
    Function_Add("path_get_y", F_PathGetY, 2, false);
    Function_Add("path_get_speed", F_PathGetSpeed, 2, false);
    Function_Add("path_set_kind", F_PathSetKind, 2, false);
    Function_Add("path_set_closed", F_PathSetClosed, 2, false);
    Function_Add("path_set_precision", F_PathSetPrecision, 2, false);
    Function_Add("path_add", F_PathAdd, 0, false);
    Function_Add("path_duplicate", F_PathDuplicate, 1, false);
    Function_Add("path_assign", F_PathAssign, 2, false);
    Function_Add("path_append", F_PathAppend, 2, false);
    Function_Add("path_delete", F_PathDelete, 1, false);
    Function_Add("path_add_point", F_PathAddPoint, 4, false);
    Function_Add("path_insert_point", F_PathInsertPoint, 5, false);
    Function_Add("path_change_point", F_PathChangePoint, 5, false);
    Function_Add("path_delete_point", F_PathDeletePoint, 2, false);
    Function_Add("path_clear_points", F_PathClearPoints, 1, false);
    Function_Add("path_reverse", F_PathReverse, 1, false);
    Function_Add("path_mirror", F_PathMirror, 1, false);
    Function_Add("path_flip", F_PathFlip, 1, false);
    Function_Add("path_rotate", F_PathRotate, 2, false);
    Function_Add("path_rescale", F_PathReScale, 3, false);
    Function_Add("path_shift", F_PathShift, 3, false);
}
