// String operands of the interpreter's arithmetic read as doubles.
#include "runtime/core/code/VMStringConvert.h"

#include <cstring>

#include "runtime/core/support/Error.h"
#include "runtime/core/values/NumberParse.h"
#include "runtime/core/values/String.h"

void ConvertStackEntryStringToDouble(uint8_t** stack, double* slot, uint8_t* type1, uint8_t* type2, uint8_t type,
                                     VMExec* exec, const char* message) {
    RefString* record = nullptr;
    std::memcpy(&record, *stack, sizeof record);
    // The stack's reference goes also when the error below unwinds.
    struct DropReference {
        RefString* record;
        ~DropReference() {
            if (record) record->dec();
        }
    } drop{record};
    const char* text = record && record->m_thing ? record->m_thing : "";
    double value = 0.0;
    if (tryParseDouble(text, value)) {
        // The slot may overlap the entry: the record was read out first.
        std::memcpy(slot, &value, sizeof value);
        *stack = reinterpret_cast<uint8_t*>(slot);
        *type1 = type;
        *type2 = type;
        return;
    }
    ZVError("unable to convert string \"%s\" to float", ConversionEcho(text).c_str());
    VMError(exec, "%s", message ? message : "");
}
