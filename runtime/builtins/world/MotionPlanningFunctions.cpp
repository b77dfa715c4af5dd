/*
 * Unpacks script arguments for the motion planners and the planning grids and turns their answers
 * into script numbers. The step and path built-ins come in pairs: the plain form tests against
 * target -3 with a flag from the script, the object form against a given target with that flag
 * fixed at false. Path forms resolve their path first and give up if it does not exist. Grid
 * built-ins pass a grid number as their first argument, which mp_grid_create returns, so a grid
 * has to be created before the others can use it.
 */
#include "runtime/builtins/world/MotionPlanningFunctions.h"

#include "runtime/collision/MotionGrid.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Path.h"
#include "runtime/world/WithIterator.h"

namespace {

using resultset::SetNumber;

// A path argument (a reference or an index).
int PathArg(RValue* args, int i) { return KIND_OF(&args[i]) == KIND_REF ? args[i].v32 : ZVGetInt32(args, i); }

// The path of argument 0, null (after the report) when it does not exist.
CPath* ExistingPath(RValue* args) {
    // Argument 0 is the path in each caller, so the other arguments of the path forms start at 1.
    const int path = PathArg(args, 0);
    // Existence is settled before Path_Data is asked. The raise can return while errors are
    // suppressed, and the null then tells the caller to stop.
    if (!Path_Exists(path)) {
        ZVError("Trying to assign to a non-existing path.");
        return nullptr;
    }
    return Path_Data(path);
}

// The planners move the caller, which must be an instance.
CInstance* Mover(CInstance* self) { return self && self->m_kind == OBJECT_KIND_INSTANCE ? self : nullptr; }

// The same rule as PathArg: a reference gives its 32-bit payload, anything else is converted to an
// integer. Negative targets such as -3 therefore pass through unchanged.
int ObjectArg(RValue* args, int i) { return KIND_OF(&args[i]) == KIND_REF ? args[i].v32 : ZVGetInt32(args, i); }

}  // namespace

void F_MpLinearStep(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // -3 names all instances. The planner's yes or no becomes 1 or 0, as in the other step and
    // path forms.
    SetNumber(result, Motion_Linear_Step(Mover(self), ZVGetFloat(args, 0), ZVGetFloat(args, 1), ZVGetFloat(args, 2), -3,
                                         ZVGetBool(args, 3))
                          ? 1.0
                          : 0.0);
}

// Argument 3 is the target here, where the plain form has its flag, so the two forms cannot be
// swapped without changing the arguments.
void F_MpLinearStepObject(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, Motion_Linear_Step(Mover(self), ZVGetFloat(args, 0), ZVGetFloat(args, 1), ZVGetFloat(args, 2),
                                         ObjectArg(args, 3), false)
                          ? 1.0
                          : 0.0);
}

void F_MpLinearPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CPath* path = ExistingPath(args);
    // Leaves result untouched and reads no further argument, so nothing is planned for a missing
    // path.
    if (!path) return;
    SetNumber(result, Motion_Linear_Path(Mover(self), path, ZVGetFloat(args, 1), ZVGetFloat(args, 2),
                                         ZVGetFloat(args, 3), -3, ZVGetBool(args, 4))
                          ? 1.0
                          : 0.0);
}

void F_MpLinearPathObject(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CPath* path = ExistingPath(args);
    if (!path) return;
    SetNumber(result, Motion_Linear_Path(Mover(self), path, ZVGetFloat(args, 1), ZVGetFloat(args, 2),
                                         ZVGetFloat(args, 3), ObjectArg(args, 4), false)
                          ? 1.0
                          : 0.0);
}

// None of the potential step and path calls below passes these four values, so a script that wants
// other settings has to make this call before them.
void F_MpPotentialSettings(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Motion_Potential_Settings(ZVGetFloat(args, 0), ZVGetFloat(args, 1), ZVGetFloat(args, 2), ZVGetBool(args, 3));
}

void F_MpPotentialStep(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, Motion_Potential_Step(Mover(self), ZVGetFloat(args, 0), ZVGetFloat(args, 1), ZVGetFloat(args, 2),
                                            -3, ZVGetBool(args, 3))
                          ? 1.0
                          : 0.0);
}

void F_MpPotentialStepObject(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, Motion_Potential_Step(Mover(self), ZVGetFloat(args, 0), ZVGetFloat(args, 1), ZVGetFloat(args, 2),
                                            ObjectArg(args, 3), false)
                          ? 1.0
                          : 0.0);
}

// Takes one number more than the linear path (argument 4), which moves the flag to argument 5, and
// the target of the object form likewise.
void F_MpPotentialPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CPath* path = ExistingPath(args);
    if (!path) return;
    SetNumber(result, Motion_Potential_Path(Mover(self), path, ZVGetFloat(args, 1), ZVGetFloat(args, 2),
                                            ZVGetFloat(args, 3), ZVGetFloat(args, 4), -3, ZVGetBool(args, 5))
                          ? 1.0
                          : 0.0);
}

void F_MpPotentialPathObject(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CPath* path = ExistingPath(args);
    if (!path) return;
    SetNumber(result, Motion_Potential_Path(Mover(self), path, ZVGetFloat(args, 1), ZVGetFloat(args, 2),
                                            ZVGetFloat(args, 3), ZVGetFloat(args, 4), ObjectArg(args, 5), false)
                          ? 1.0
                          : 0.0);
}

// The number returned is what the other grid built-ins expect as their grid argument.
void F_MpGridCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, Motion_Grid_Create(ZVGetInt32(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2),
                                         ZVGetInt32(args, 3), ZVGetInt32(args, 4), ZVGetInt32(args, 5)));
}

void F_MpGridDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) { Motion_Grid_Destroy(ZVGetInt32(args, 0)); }

void F_MpGridClearAll(RValue&, CInstance*, CInstance*, int, RValue* args) { Motion_Grid_ClearAll(ZVGetInt32(args, 0)); }

void F_MpGridClearCell(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Motion_Grid_ClearCell(ZVGetInt32(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2));
}

void F_MpGridAddCell(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Motion_Grid_AddCell(ZVGetInt32(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2));
}

// The cell's value is passed on as a number and not reduced to 0 or 1 as the planners' answers
// are.
void F_MpGridGetCell(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, Motion_Grid_GetCell(ZVGetInt32(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2)));
}

void F_MpGridClearRectangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Motion_Grid_ClearRectangle(ZVGetInt32(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2), ZVGetInt32(args, 3),
                               ZVGetInt32(args, 4));
}

void F_MpGridAddRectangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Motion_Grid_AddRectangle(ZVGetInt32(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2), ZVGetInt32(args, 3),
                             ZVGetInt32(args, 4));
}

void F_MpGridAddInstances(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    const int grid = ZVGetInt32(args, 0);
    // Checked before the iterator exists, so an unknown grid ends the call with nothing to clean
    // up.
    if (!Motion_Grid_Get(grid)) return;
    const bool precise = ZVGetBool(args, 2);
    SWithIterator it;
    // The iterator moves self and other through these pointers, so it works on copies and the
    // caller's own two stay as they were.
    ZVObjectBase* s = self;
    ZVObjectBase* o = other;
    const ZVRValue target{double(ObjectArg(args, 1))};
    // The start already puts s on the first match, hence a do loop. A count of zero or less means
    // there is no match and the body must not run.
    if (ZVKTL_NewWithIterator(&it, &s, &o, target) > 0) {
        do {
            // In a do loop, continue jumps to the condition, so the iterator still moves on to the
            // next match. The kind test has to come before the cast below, since a match may not
            // be an instance.
            if (!s || s->m_kind != OBJECT_KIND_INSTANCE) continue;
            CInstance* inst = static_cast<CInstance*>(s);
            if (inst->m_InstFlags & INSTANCE_SKIP_MASK) continue;
            Motion_Grid_AddInstance(grid, inst, precise);
        } while (ZVKTL_WithIteratorNext(&it, &s, &o));
    }
    // Stands outside the if, so the iterator is closed after an empty walk as well.
    ZVKTL_DeleteWithIterator(&it, &s, &o);
}

void F_MpGridPath(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int path = KIND_OF(&args[1]) == KIND_REF ? args[1].v32 : ZVGetInt32(args, 1);
    // Unlike ExistingPath, a missing path raises no error here: the search gets null in its place
    // and result is still set.
    CPath* p = Path_Exists(path) ? Path_Data(path) : nullptr;
    SetNumber(result, Motion_Grid_Path(ZVGetInt32(args, 0), p, ZVGetInt32(args, 2), ZVGetInt32(args, 3),
                                       ZVGetInt32(args, 4), ZVGetInt32(args, 5), ZVGetBool(args, 6))
                          ? 1.0
                          : 0.0);
}

void F_MpGridDraw(RValue&, CInstance*, CInstance*, int, RValue* args) { Motion_Grid_Draw(ZVGetInt32(args, 0)); }

void F_MpGridToDsGrid(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The data grid may come as a reference or an index, while the planning grid in argument 0 is
    // read as a plain number.
    const int dsGrid = KIND_OF(&args[1]) == KIND_REF ? args[1].v32 : ZVGetInt32(args, 1);
    Motion_Grid_to_dsGrid(ZVGetInt32(args, 0), dsGrid);
}
