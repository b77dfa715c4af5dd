// Prints where two saved game states of the same frame part ways, for a
// game that turned out not to be deterministic: the header, the byte
// position of the first difference, then every managed instance field by
// field and every variable value by value, down through arrays, structs,
// methods and animation curves. With show-all every comparison prints,
// equal or not. Every line goes to the debug console.
//
// Invariants: a value slot of either side is compared at most once per
// report (the seen set spans the whole report), which ends cycles and shows
// a structure shared on one side only; the detached instance copies live
// only during Show.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>

#include "runtime/core/values/RValue.h"

class CInstance;
class CAnimCurve;
class CAnimCurveChannel;
class CCurvePoint;
struct RefDynamicArrayOfRValue;
class StructVarsMap;

namespace Rollback {

class DumpDiff {
public:
    void Show(const uint8_t* base, int baseLength, const uint8_t* rollback, int rollbackLength);
    void ShowAllValues(const uint8_t* state, int length);

    void CheckAndPrintDiffInVariables(int position, const char* name, CInstance* base, CInstance* rollback);
    void CheckAndPrintDiffInHashMap(int position, const char* name, const std::string& label, const StructVarsMap* base,
                                    const StructVarsMap* rollback);
    void CheckAndPrintDiffInVariable(int position, const char* name, const std::string& label, int baseId,
                                     const RValue* base, int rollbackId, const RValue* rollback);
    void CheckAndPrintDiffInRVar(int position, const char* name, const std::string& label, const RValue* base,
                                 const RValue* rollback);
    void CheckAndPrintDiffInArray(int position, const char* name, const std::string& label,
                                  const RefDynamicArrayOfRValue* base, const RefDynamicArrayOfRValue* rollback);
    void CheckAndPrintDiffInObj(int position, const char* name, const std::string& label, const RValue* base,
                                const RValue* rollback);

    void CheckAndPrintDiff(int position, const char* name, const std::string& label, uint32_t base, uint32_t rollback);
    void CheckAndPrintDiff(int position, const char* name, const std::string& label, int32_t base, int32_t rollback);
    void CheckAndPrintDiff(int position, const char* name, const std::string& label, float base, float rollback);
    void CheckAndPrintDiff(int position, const char* name, const std::string& label, uint64_t base, uint64_t rollback);
    void CheckAndPrintDiff(int position, const char* name, const std::string& label, const char* base,
                           const char* rollback);
    void CheckAndPrintDiff(int position, const char* name, const std::string& label, const CAnimCurve* base,
                           const CAnimCurve* rollback);
    void CheckAndPrintDiff(int position, const char* name, const std::string& label, const CAnimCurveChannel* base,
                           const CAnimCurveChannel* rollback);
    void CheckAndPrintDiff(int position, const char* name, const std::string& label, const CCurvePoint* base,
                           const CCurvePoint* rollback);

private:
    void CompareInstances(int position, CInstance* base, CInstance* rollback);
    // What method_get_self gives for a method's bound self (see the .cpp).
    const RValue* MethodSelf(const RValue& bound);

    std::unordered_set<const RValue*> m_seen;
    // Values made for the report (a method's self that is not a struct of the
    // state), each in a slot of its own for the whole report, so that the
    // seen set never mistakes one for another.
    std::deque<RValue> m_selves;
    bool m_showAll = false;
};

}  // namespace Rollback
